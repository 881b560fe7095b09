// The simulated BIOS: data area, timer handler, keyboard buffer and services, system
// hooks, printer service; see bios.h. The keyboard interrupt handler is in
// bios_keyboard.cpp.
#include "platform/sim/bios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/pc.h"
#include "platform/sim/pic_regs.h"
#include "platform/sim/stop.h"

namespace sim {
namespace {

using namespace bda;
using namespace bios;

// The machine-wide state behind the handlers. The vec_ fields hold what bios_install got for each
// handler; they are 0 until then and are kept across resets, so install_vectors can put the same
// values back into a vector table that a program has changed.
struct Bios {
    uint32_t vec_timer = 0, vec_keyboard = 0, vec_system = 0, vec_kbd_service = 0, vec_printer = 0;
    uint32_t vec_nothing = 0; // print screen, Ctrl+Break, user tick: return at once
    // A listener removed while the listeners run is only marked, and erased after.
    struct Listener {
        std::function<void()> fn;
        bool removed = false;
    };
    // Ids only grow and the map is ordered by id, so listeners run in the order they were added.
    // Inserting into a map leaves its iterators valid, so a listener may add another one while
    // input_asked walks the map; the new one has the highest id and is reached in the same pass.
    std::map<int, Listener> listeners;
    int next_listener = 1;
    int asking = 0; // input_asked() calls under way
    uint64_t wait_limit = DEFAULT_INPUT_WAIT_LIMIT;
};

Bios &B() {
    static Bios b;
    return b;
}

// ---- keyboard buffer ---------------------------------------------------------------

struct Ring {
    uint16_t start, end;
};

// The buffer's bounds as the data area gives them; nonsense there (a program may
// write anything) falls back to the standard buffer.
Ring ring() {
    uint16_t start = bda_word(KB_BUF_START), end = bda_word(KB_BUF_END);
    // At least two words are needed because one slot stays empty, and the length must be even so
    // that stepping by 2 lands exactly on the end. Bounds 0x1E and 0x3E give 32 bytes, 16 slots,
    // room for 15 keystrokes.
    if (start >= end || end - start < 4 || ((end - start) & 1)) return {KB_BUFFER, KB_BUFFER_LIMIT};
    return {start, end};
}

// A pointer outside the ring, or off its word grid, counts as the start. Only the value in use is
// corrected here; the data area keeps what it held until a store or a take writes the pointer
// back.
uint16_t clamp_pointer(uint16_t p, Ring r) {
    if (p < r.start || p >= r.end || ((p - r.start) & 1)) return r.start;
    return p;
}

uint16_t advance(uint16_t p, Ring r) {
    p = uint16_t(p + 2);
    return p >= r.end ? r.start : p;
}

// ---- data area at power-on --------------------------------------------------------------

void init_data_area() {
    set_bda_word(LPT1_PORT, 0);
    set_bda_word(EQUIPMENT, EQUIPMENT_AT);
    set_bda_word(MEMORY_KB, MEMORY_640K);
    set_bda_byte(KB_FLAGS, 0);
    set_bda_byte(KB_FLAGS2, 0);
    set_bda_byte(KB_ALT_INPUT, 0);
    // Head equal to tail is the empty buffer.
    set_bda_word(KB_HEAD, KB_BUFFER);
    set_bda_word(KB_TAIL, KB_BUFFER);
    set_bda_word(KB_BUF_START, KB_BUFFER);
    set_bda_word(KB_BUF_END, KB_BUFFER_LIMIT);
    set_bda_byte(KB_FLAGS3, F3_KBX);
    set_bda_byte(KB_LEDS, 0);
    // Text mode 3 on a colour adapter, as the BIOS leaves it.
    set_bda_byte(VIDEO_MODE, 3);
    set_bda_word(VIDEO_COLUMNS, 80);
    set_bda_word(VIDEO_PAGE_SIZE, 4096);
    set_bda_word(VIDEO_PAGE_START, 0);
    set_bda_word(CURSOR_SHAPE, 0x0607);
    set_bda_byte(VIDEO_PAGE, 0);
    set_bda_word(CRTC_PORT, 0x3D4);
    set_bda_byte(CRT_MODE_SELECT, 0x29);
    set_bda_byte(CRT_PALETTE, 0x30);
    // The data area holds the number of the last row, so 24 stands for 25 rows.
    set_bda_byte(VIDEO_ROWS, 24);
    set_bda_word(VIDEO_CHAR_HEIGHT, 16);
    set_bda_byte(VIDEO_EGA_MISC, 0x60);
    set_bda_byte(VIDEO_EGA_SWITCHES, 0xF9);
    set_bda_byte(VIDEO_VGA_FLAGS, 0x51);
    set_bda_word(TIMER_TICKS, 0);
    set_bda_word(TIMER_TICKS + 2, 0);
    set_bda_byte(TIMER_ROLLOVER, 0);
    set_bda_byte(BREAK_FLAG, 0);
    set_bda_word(RESET_FLAG, 0);
}

// ---- interrupt 8: the timer tick -------------------------------------------------------------

void timer_interrupt() {
    SavedRegs keep;
    uint32_t ticks = uint32_t(bda_word(TIMER_TICKS)) | uint32_t(bda_word(TIMER_TICKS + 2)) << 16;
    ticks++;
    // The count runs from 0 to TICKS_PER_DAY - 1. The rollover byte is set to 1, not counted up,
    // so two midnights without a reader look like one.
    if (ticks >= TICKS_PER_DAY) {
        ticks = 0;
        set_bda_byte(TIMER_ROLLOVER, 1);
    }
    set_bda_word(TIMER_TICKS, uint16_t(ticks));
    set_bda_word(TIMER_TICKS + 2, uint16_t(ticks >> 16));
    software_interrupt(INT_USER_TICK);
    // The end-of-interrupt comes last, so a program's user tick handler runs while the timer
    // interrupt is still in service.
    bios_out(pic::PORT_COMMAND, pic::OCW2_EOI);
}

// ---- interrupt 0x16: keyboard service ----------------------------------------------------------

// A keystroke as the compatible functions 00h/01h give it: gray keys lose their 0xE0,
// keystrokes only the extended functions know are dropped (false).
bool compatible(uint16_t &word) {
    uint8_t high = uint8_t(word >> 8), low = uint8_t(word);
    // This test has to come before the one against 0x84, which would drop these keys as well. Gray
    // Enter 0xE00D becomes 0x1C0D and gray / 0xE02F becomes 0x352F.
    if (high == 0xE0) {
        high = (low == 0x0D || low == 0x0A) ? 0x1C : 0x35; // gray Enter, gray /
    } else if (high > 0x84) {
        return false; // F11, F12 and the Ctrl/Alt combinations of the 101-key keyboard
    } else if (low == 0xF0) {
        // With a zero high byte, 0xF0 is a character in its own right (0x00F0) and passes
        // unchanged.
        if (high != 0) return false; // the BIOS's fill-in for an Alt combination
    } else if (low == 0xE0 && high != 0) {
        // Gray left arrow 0x4BE0 becomes 0x4B00, while 0x00E0 is the character 0xE0 and keeps its
        // low byte.
        low = 0;
    }
    word = uint16_t(high << 8 | low);
    return true;
}

// The next keystroke the compatible functions can give (others are thrown away).
bool compatible_peek(uint16_t *word) {
    uint16_t w;
    while (kbd_buffer_peek(&w)) {
        if (compatible(w)) {
            *word = w;
            return true;
        }
        // Peeking therefore changes the buffer: a keystroke that cannot be expressed is removed
        // for good, also for a later extended read. One that can stays in the buffer in its raw
        // form.
        kbd_buffer_take(&w);
    }
    return false;
}

void keyboard_service() {
    Regs &r = regs();
    uint16_t word = 0;
    switch (r.ah()) {
    case KBD_READ:
        // The wait ends on any keystroke, but compatible_peek may throw that one away and leave
        // the buffer empty, so the wait has to start again.
        for (;;) {
            wait_for_keystroke();
            if (compatible_peek(&word)) break;
        }
        kbd_buffer_take(&word);
        // The take returned the raw word, so it is converted again. This cannot fail, since
        // compatible_peek has just accepted the same word.
        compatible(word);
        r.ax = word;
        break;
    case KBD_PEEK:
        // A program that polls instead of waiting gives the listeners their turn here.
        input_asked();
        r.zero = !compatible_peek(&word);
        // With no keystroke the zero flag is set and AX keeps the caller's value.
        if (!r.zero) r.ax = word;
        break;
    case KBD_SHIFT: r.set_al(bda_byte(KB_FLAGS)); break;
    case KBD_STORE: r.set_al(kbd_buffer_store(r.cx) ? 0 : 1); break;
    case KBD_EXT_READ:
        wait_for_keystroke();
        kbd_buffer_take(&word);
        r.ax = word;
        break;
    case KBD_EXT_PEEK:
        input_asked();
        r.zero = !kbd_buffer_peek(&word);
        if (!r.zero) r.ax = word;
        break;
    case KBD_EXT_SHIFT: r.ax = bios_extended_shift(); break;
    default: break;
    }
}

// ---- interrupt 0x15: system services ---------------------------------------------------------------

void system_service() {
    Regs &r = regs();
    switch (r.ah()) {
    case SYS_KBD_INTERCEPT: break; // no one intercepts: carry stays set, the code unchanged
    case SYS_SYSREQ:
    case SYS_DEVICE_BUSY:
    case SYS_DEVICE_POST:
        r.set_ah(0);
        r.carry = false;
        break;
    default:
        r.set_ah(SYS_UNSUPPORTED);
        r.carry = true;
        break;
    }
}

// ---- interrupt 0x17: printer service (no printer is attached) ---------------------------------------

void printer_service() { regs().set_ah(PRINTER_TIMEOUT); }

void install_vectors() {
    Bios &b = B();
    set_vector(INT_PRINT_SCREEN, b.vec_nothing);
    set_vector(INT_TIMER, b.vec_timer);
    set_vector(INT_KEYBOARD, b.vec_keyboard);
    set_vector(INT_SYSTEM, b.vec_system);
    set_vector(INT_KBD_SERVICE, b.vec_kbd_service);
    set_vector(INT_PRINTER, b.vec_printer);
    set_vector(INT_CTRL_BREAK, b.vec_nothing);
    set_vector(INT_USER_TICK, b.vec_nothing);
}

// Interrupts are enabled only after the data area and the vectors are in place, since a timer tick
// uses both.
void reset() {
    init_data_area();
    install_vectors();
    // POST ends with interrupts enabled.
    set_interrupt_flag(true);
}

[[noreturn]] void abort_no_input(uint64_t waited) {
    // Flushed first so that the program's own output appears before the message.
    fflush(stdout);
    fprintf(stderr,
            "\nkbprog (simulated PC): the program waits for a key, but no input script or window feeds the "
            "keyboard; stopped after %llu s of machine time with no key.\n",
            (unsigned long long)(waited / 1000000000ull));
    power_off();
    std::exit(EXIT_NO_INPUT);
}

} // namespace

// ---- keyboard buffer ------------------------------------------------------------------------------

bool kbd_buffer_store(uint16_t word) {
    Ring r = ring();
    uint16_t tail = clamp_pointer(bda_word(KB_TAIL), r);
    uint16_t next = advance(tail, r);
    // A full buffer is one whose next tail would meet the head. Filling the last slot would make
    // head equal tail, which means empty.
    if (next == clamp_pointer(bda_word(KB_HEAD), r)) return false;
    // The word goes in before the tail moves, so the slot is filled by the time it counts as
    // waiting.
    set_bda_word(tail, word);
    set_bda_word(KB_TAIL, next);
    return true;
}

bool kbd_buffer_peek(uint16_t *word) {
    Ring r = ring();
    uint16_t head = clamp_pointer(bda_word(KB_HEAD), r);
    if (head == clamp_pointer(bda_word(KB_TAIL), r)) return false;
    *word = bda_word(head);
    return true;
}

bool kbd_buffer_take(uint16_t *word) {
    Ring r = ring();
    uint16_t head = clamp_pointer(bda_word(KB_HEAD), r);
    if (head == clamp_pointer(bda_word(KB_TAIL), r)) return false;
    *word = bda_word(head);
    // Only the head moves; the word itself stays in memory until a later store overwrites it.
    set_bda_word(KB_HEAD, advance(head, r));
    return true;
}

int kbd_buffer_count() {
    Ring r = ring();
    int head = clamp_pointer(bda_word(KB_HEAD), r), tail = clamp_pointer(bda_word(KB_TAIL), r);
    // Once the tail has wrapped, the two pieces are added. In a ring from 0x1E to 0x3E with head
    // 0x3A and tail 0x22 that is 4 + 4 = 8 bytes, or 4 keystrokes.
    int bytes = tail >= head ? tail - head : (r.end - head) + (tail - r.start);
    return bytes / 2;
}

// The raw tail is copied without a check. Even if it is nonsense, both pointers are then clamped
// to the same place, and the buffer reads as empty.
void kbd_buffer_flush() { set_bda_word(KB_HEAD, bda_word(KB_TAIL)); }

// ---- the keyboard asked ----------------------------------------------------------------------------

int add_input_listener(std::function<void()> listener) {
    Bios &b = B();
    int id = b.next_listener++;
    b.listeners[id].fn = std::move(listener);
    return id;
}

void remove_input_listener(int id) {
    Bios &b = B();
    auto it = b.listeners.find(id);
    if (it == b.listeners.end()) return;
    // Erasing during a pass could invalidate the iterator input_asked stands on, or destroy a
    // function that is still running when a listener removes itself.
    if (b.asking) it->second.removed = true;
    else b.listeners.erase(it);
}

void input_asked() {
    stop_at_key_wait(); // between two commands: the machine may be switched off here
    Bios &b = B();
    // A counter and not a flag, because a listener may itself cause another input_asked; only the
    // outermost call erases the marked entries.
    b.asking++;
    for (auto &entry : b.listeners)
        if (!entry.second.removed) entry.second.fn();
    if (--b.asking == 0)
        for (auto it = b.listeners.begin(); it != b.listeners.end();)
            it = it->second.removed ? b.listeners.erase(it) : std::next(it);
}

static bool has_listeners() {
    for (auto &entry : B().listeners)
        if (!entry.second.removed) return true;
    return false;
}

void set_input_wait_limit(uint64_t ns) { B().wait_limit = ns; }

void wait_for_keystroke() {
    input_asked();
    if (kbd_buffer_count() > 0) return;
    bool saved = interrupt_flag();
    // With interrupts off, a keyboard interrupt could not fill the buffer and the wait would not
    // end. The caller's flag is put back afterwards.
    set_interrupt_flag(true); // the BIOS waits with interrupts enabled
    uint64_t since = now();
    auto key_waiting = [] { return kbd_buffer_count() > 0; };
    while (!key_waiting()) {
        uint64_t step = INPUT_ASK_INTERVAL;
        if (!has_listeners()) {
            // Time counts from the start of this wait, including any part during which a listener
            // was still present.
            uint64_t waited = now() - since;
            if (waited >= B().wait_limit) abort_no_input(waited);
            // The last step is cut so the wait ends at the limit: with 3 ms left, it is at most 3
            // ms. The subtraction cannot go below zero, because reaching the limit has already
            // ended the program.
            step = std::min(step, B().wait_limit - waited);
        }
        if (wait_until(key_waiting, step)) break;
        input_asked();
    }
    set_interrupt_flag(saved);
}

void bios_install() {
    // A second call would register the handlers and the reset hook again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Bios &b = B();
    b.vec_timer = register_bios_handler(timer_interrupt, "bios.timer");
    b.vec_keyboard = register_bios_handler(bios_keyboard_interrupt, "bios.keyboard");
    b.vec_system = register_bios_handler(system_service, "bios.system");
    b.vec_kbd_service = register_bios_handler(keyboard_service, "bios.keyboard_service");
    b.vec_printer = register_bios_handler(printer_service, "bios.printer");
    b.vec_nothing = register_bios_handler([] {}, "bios.iret");
    on_reset(reset);
}

uint16_t bios_extended_shift() {
    uint8_t f2 = bda_byte(KB_FLAGS2), f3 = bda_byte(KB_FLAGS3);
    // AH: bit 0 left Ctrl, 1 left Alt, 2 right Ctrl, 3 right Alt, 4..6 Scroll/Num/Caps
    // held, 7 SysRq held.
    uint8_t held = uint8_t((f2 & (F2_LCTRL | F2_LALT | F2_SCROLL_HELD | F2_NUM_HELD | F2_CAPS_HELD)) |
                           (f3 & (F3_RCTRL | F3_RALT)) | ((f2 & F2_SYSREQ) ? 0x80 : 0));
    // The masks are combined without shifting, so those flag bits must already sit where AH wants
    // them; only SysRq is moved, to bit 7. Left Ctrl alone, with 0x04 in KB_FLAGS, gives 0x0104.
    return uint16_t(held << 8 | bda_byte(KB_FLAGS));
}

} // namespace sim

// ---- pc.h: the BIOS calls, through the vectors ------------------------------------------------------


UINT8 BIOS_KBD_STORE(UINT16 WORD) {
    sim::spend_call();
    sim::regs().ax = sim::bios::KBD_STORE << 8;
    sim::regs().cx = WORD;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    return sim::regs().al();
}

UINT16 BIOS_KBD_READ(void) {
    sim::spend_call();
    sim::regs().ax = sim::bios::KBD_EXT_READ << 8;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    return sim::regs().ax;
}

INT16 BIOS_KBD_PEEK(UINT16 *WORD) {
    sim::spend_call();
    sim::regs().ax = sim::bios::KBD_EXT_PEEK << 8;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    // When nothing waits, *WORD is left untouched.
    if (sim::regs().zero) return 0;
    *WORD = sim::regs().ax;
    return 1;
}

UINT16 BIOS_KBD_SHIFT(void) {
    sim::spend_call();
    sim::regs().ax = sim::bios::KBD_EXT_SHIFT << 8;
    sim::software_interrupt(sim::bios::INT_KBD_SERVICE);
    return sim::regs().ax;
}

INT16 BIOS_KBD_INTERCEPT(UINT8 *CODE) {
    sim::spend_call();
    sim::regs().ax = UINT16(sim::bios::SYS_KBD_INTERCEPT << 8 | *CODE);
    // Carry has to be set before the call, because system_service leaves it alone for this
    // function and a clear carry would mean that the key is dropped.
    sim::regs().carry = true;
    sim::software_interrupt(sim::bios::INT_SYSTEM);
    *CODE = sim::regs().al();
    return sim::regs().carry ? 1 : 0;
}

void BIOS_SYSREQ(UINT8 AL) {
    sim::spend_call();
    sim::regs().ax = UINT16(sim::bios::SYS_SYSREQ << 8 | AL);
    sim::software_interrupt(sim::bios::INT_SYSTEM);
}

void BIOS_DEVICE_POST(UINT16 AX) {
    sim::spend_call();
    // The caller supplies the function number too: 0x9102 puts 0x91 in AH and 0x02 in AL.
    sim::regs().ax = AX;
    sim::software_interrupt(sim::bios::INT_SYSTEM);
}
