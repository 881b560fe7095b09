// The BIOS's keyboard interrupt handler (vector 9), as an AT BIOS with a 101/102-key
// keyboard does it: scan code set 1 from port 0x60 to keystroke words in the
// keyboard buffer, the shift bytes 0040:0017/0018/0096, Alt+keypad codes, the hooks of
// interrupt 0x15, and the LED command when a lock state changed.
//
// Kept out on purpose: Ctrl+Alt+Del does not restart the machine, Pause sets the hold
// bit without stopping the machine (the next key press clears it and is swallowed),
// Print Screen calls interrupt 5 (which does nothing), a full buffer does not beep.
#include <cstdint>

#include "platform/sim/bios.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/pic_regs.h"

namespace sim {
namespace {

using namespace bda;
using namespace bios;

constexpr uint16_t NONE = 0xFFFF; // the key gives no keystroke in this state

struct Keystrokes {
    uint16_t normal, shift, ctrl, alt;
};

// Keystroke words of the US layout by set 1 make code (0x01..0x58). The low byte
// 0xF0 marks a combination that only the extended read gives (the compatible read
// drops it); modifier and lock keys have no words, they change the shift bytes.
constexpr uint8_t LAST_CODE = 0x58;
constexpr Keystrokes MAIN_KEYS[LAST_CODE + 1] = {
    /* 00        */ {NONE, NONE, NONE, NONE},
    /* 01 Esc    */ {0x011B, 0x011B, 0x011B, 0x01F0},
    /* 02 1 !    */ {0x0231, 0x0221, NONE, 0x7800},
    /* 03 2 @    */ {0x0332, 0x0340, 0x0300, 0x7900},
    /* 04 3 #    */ {0x0433, 0x0423, NONE, 0x7A00},
    /* 05 4 $    */ {0x0534, 0x0524, NONE, 0x7B00},
    /* 06 5 %    */ {0x0635, 0x0625, NONE, 0x7C00},
    /* 07 6 ^    */ {0x0736, 0x075E, 0x071E, 0x7D00},
    /* 08 7 &    */ {0x0837, 0x0826, NONE, 0x7E00},
    /* 09 8 *    */ {0x0938, 0x092A, NONE, 0x7F00},
    /* 0A 9 (    */ {0x0A39, 0x0A28, NONE, 0x8000},
    /* 0B 0 )    */ {0x0B30, 0x0B29, NONE, 0x8100},
    /* 0C - _    */ {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    /* 0D = +    */ {0x0D3D, 0x0D2B, NONE, 0x8300},
    /* 0E Bksp   */ {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},
    /* 0F Tab    */ {0x0F09, 0x0F00, 0x9400, 0xA500},
    /* 10 q      */ {0x1071, 0x1051, 0x1011, 0x1000},
    /* 11 w      */ {0x1177, 0x1157, 0x1117, 0x1100},
    /* 12 e      */ {0x1265, 0x1245, 0x1205, 0x1200},
    /* 13 r      */ {0x1372, 0x1352, 0x1312, 0x1300},
    /* 14 t      */ {0x1474, 0x1454, 0x1414, 0x1400},
    /* 15 y      */ {0x1579, 0x1559, 0x1519, 0x1500},
    /* 16 u      */ {0x1675, 0x1655, 0x1615, 0x1600},
    /* 17 i      */ {0x1769, 0x1749, 0x1709, 0x1700},
    /* 18 o      */ {0x186F, 0x184F, 0x180F, 0x1800},
    /* 19 p      */ {0x1970, 0x1950, 0x1910, 0x1900},
    /* 1A [ {    */ {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},
    /* 1B ] }    */ {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},
    /* 1C Enter  */ {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},
    /* 1D Ctrl   */ {NONE, NONE, NONE, NONE},
    /* 1E a      */ {0x1E61, 0x1E41, 0x1E01, 0x1E00},
    /* 1F s      */ {0x1F73, 0x1F53, 0x1F13, 0x1F00},
    /* 20 d      */ {0x2064, 0x2044, 0x2004, 0x2000},
    /* 21 f      */ {0x2166, 0x2146, 0x2106, 0x2100},
    /* 22 g      */ {0x2267, 0x2247, 0x2207, 0x2200},
    /* 23 h      */ {0x2368, 0x2348, 0x2308, 0x2300},
    /* 24 j      */ {0x246A, 0x244A, 0x240A, 0x2400},
    /* 25 k      */ {0x256B, 0x254B, 0x250B, 0x2500},
    /* 26 l      */ {0x266C, 0x264C, 0x260C, 0x2600},
    /* 27 ; :    */ {0x273B, 0x273A, NONE, 0x27F0},
    /* 28 ' "    */ {0x2827, 0x2822, NONE, 0x28F0},
    /* 29 ` ~    */ {0x2960, 0x297E, NONE, 0x29F0},
    /* 2A LShift */ {NONE, NONE, NONE, NONE},
    /* 2B \ |    */ {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},
    /* 2C z      */ {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    /* 2D x      */ {0x2D78, 0x2D58, 0x2D18, 0x2D00},
    /* 2E c      */ {0x2E63, 0x2E43, 0x2E03, 0x2E00},
    /* 2F v      */ {0x2F76, 0x2F56, 0x2F16, 0x2F00},
    /* 30 b      */ {0x3062, 0x3042, 0x3002, 0x3000},
    /* 31 n      */ {0x316E, 0x314E, 0x310E, 0x3100},
    /* 32 m      */ {0x326D, 0x324D, 0x320D, 0x3200},
    /* 33 , <    */ {0x332C, 0x333C, NONE, 0x33F0},
    /* 34 . >    */ {0x342E, 0x343E, NONE, 0x34F0},
    /* 35 / ?    */ {0x352F, 0x353F, NONE, 0x35F0},
    /* 36 RShift */ {NONE, NONE, NONE, NONE},
    /* 37 KP *   */ {0x372A, 0x372A, 0x9600, 0x37F0},
    /* 38 Alt    */ {NONE, NONE, NONE, NONE},
    /* 39 Space  */ {0x3920, 0x3920, 0x3920, 0x3920},
    /* 3A Caps   */ {NONE, NONE, NONE, NONE},
    /* 3B F1     */ {0x3B00, 0x5400, 0x5E00, 0x6800},
    /* 3C F2     */ {0x3C00, 0x5500, 0x5F00, 0x6900},
    /* 3D F3     */ {0x3D00, 0x5600, 0x6000, 0x6A00},
    /* 3E F4     */ {0x3E00, 0x5700, 0x6100, 0x6B00},
    /* 3F F5     */ {0x3F00, 0x5800, 0x6200, 0x6C00},
    /* 40 F6     */ {0x4000, 0x5900, 0x6300, 0x6D00},
    /* 41 F7     */ {0x4100, 0x5A00, 0x6400, 0x6E00},
    /* 42 F8     */ {0x4200, 0x5B00, 0x6500, 0x6F00},
    /* 43 F9     */ {0x4300, 0x5C00, 0x6600, 0x7000},
    /* 44 F10    */ {0x4400, 0x5D00, 0x6700, 0x7100},
    /* 45 Num    */ {NONE, NONE, NONE, NONE},
    /* 46 Scroll */ {NONE, NONE, NONE, NONE},
    /* 47 KP 7   */ {0x4700, 0x4737, 0x7700, NONE},
    /* 48 KP 8   */ {0x4800, 0x4838, 0x8D00, NONE},
    /* 49 KP 9   */ {0x4900, 0x4939, 0x8400, NONE},
    /* 4A KP -   */ {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},
    /* 4B KP 4   */ {0x4B00, 0x4B34, 0x7300, NONE},
    /* 4C KP 5   */ {0x4CF0, 0x4C35, 0x8F00, NONE},
    /* 4D KP 6   */ {0x4D00, 0x4D36, 0x7400, NONE},
    /* 4E KP +   */ {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},
    /* 4F KP 1   */ {0x4F00, 0x4F31, 0x7500, NONE},
    /* 50 KP 2   */ {0x5000, 0x5032, 0x9100, NONE},
    /* 51 KP 3   */ {0x5100, 0x5133, 0x7600, NONE},
    /* 52 KP 0   */ {0x5200, 0x5230, 0x9200, NONE},
    /* 53 KP .   */ {0x5300, 0x532E, 0x9300, NONE},
    /* 54 SysRq  */ {NONE, NONE, NONE, NONE},
    /* 55        */ {NONE, NONE, NONE, NONE},
    /* 56 \ |    */ {0x565C, 0x567C, NONE, NONE},
    /* 57 F11    */ {0x8500, 0x8700, 0x8900, 0x8B00},
    /* 58 F12    */ {0x8600, 0x8800, 0x8A00, 0x8C00},
};

// The gray keys: the same codes after an 0xE0 prefix. Shift does not change them.
struct GrayKey {
    uint8_t code;
    uint16_t normal, ctrl, alt;
};
constexpr GrayKey GRAY_KEYS[] = {
    {0x1C, 0xE00D, 0xE00A, 0xA600}, // gray Enter
    {0x35, 0xE02F, 0x9500, 0xA400}, // gray /
    {0x47, 0x47E0, 0x77E0, 0x9700}, // Home
    {0x48, 0x48E0, 0x8DE0, 0x9800}, // Up
    {0x49, 0x49E0, 0x84E0, 0x9900}, // Page Up
    {0x4B, 0x4BE0, 0x73E0, 0x9B00}, // Left
    {0x4D, 0x4DE0, 0x74E0, 0x9D00}, // Right
    {0x4F, 0x4FE0, 0x75E0, 0x9F00}, // End
    {0x50, 0x50E0, 0x91E0, 0xA000}, // Down
    {0x51, 0x51E0, 0x76E0, 0xA100}, // Page Down
    {0x52, 0x52E0, 0x92E0, 0xA200}, // Insert
    {0x53, 0x53E0, 0x93E0, 0xA300}, // Delete
};

// Set 1 make codes with a job of their own.
constexpr uint8_t CODE_CTRL = 0x1D;
constexpr uint8_t CODE_LSHIFT = 0x2A;
constexpr uint8_t CODE_RSHIFT = 0x36;
constexpr uint8_t CODE_PRTSC = 0x37;    // keypad * ; Print Screen after 0xE0
constexpr uint8_t CODE_ALT = 0x38;
constexpr uint8_t CODE_CAPS = 0x3A;
constexpr uint8_t CODE_NUM = 0x45;      // Pause after 0xE1 0x1D
constexpr uint8_t CODE_SCROLL = 0x46;   // Break after 0xE0
constexpr uint8_t CODE_KEYPAD_FIRST = 0x47;
constexpr uint8_t CODE_KEYPAD_MINUS = 0x4A;
constexpr uint8_t CODE_KEYPAD_PLUS = 0x4E;
constexpr uint8_t CODE_KEYPAD_LAST = 0x53;
constexpr uint8_t CODE_INSERT = 0x52;
constexpr uint8_t CODE_DELETE = 0x53;
constexpr uint8_t CODE_SYSREQ = 0x54;
constexpr uint16_t WORD_CTRL_PRTSC = 0x7200;
constexpr uint16_t WORD_BREAK = 0x0000;

// Keypad digits for Alt+keypad, by code - 0x47 (0xFF: not a digit).
constexpr uint8_t KEYPAD_DIGIT[CODE_KEYPAD_LAST - CODE_KEYPAD_FIRST + 1] = {
    7, 8, 9, 0xFF, 4, 5, 6, 0xFF, 1, 2, 3, 0, 0xFF};

// The handler's working copies of the shift bytes, written back at the end.
struct State {
    uint8_t f1 = 0, f2 = 0, f3 = 0;
    bool eoi_sent = false;
};

bool is_letter(uint16_t word) {
    uint8_t c = uint8_t(word);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Polls the controller until it has taken the last byte (at most 65536 reads).
void wait_input_empty() {
    for (int i = 0; i < 65536 && (bios_in(kbc::PORT_STATUS) & kbc::STAT_IBF); i++) {
    }
}

void kbc_command(uint8_t cmd) {
    wait_input_empty();
    bios_out(kbc::PORT_COMMAND, cmd);
}

void end_of_interrupt(State &s) {
    if (s.eoi_sent) return;
    s.eoi_sent = true;
    bios_out(pic::PORT_COMMAND, pic::OCW2_EOI);
}

void store(uint16_t word) {
    if (!kbd_buffer_store(word)) return; // full: the keystroke is lost
    SavedRegs keep;
    regs().ax = POST_KEYBOARD;
    software_interrupt(INT_SYSTEM);
}

void system_call(uint16_t ax) {
    SavedRegs keep;
    regs().ax = ax;
    software_interrupt(INT_SYSTEM);
}

// Sends one byte to the keyboard and waits for its answer (the answer comes in as a
// nested keyboard interrupt that sets L_ACK or L_RESEND).
bool send_to_keyboard(uint8_t byte) {
    for (int attempt = 0; attempt < LED_ATTEMPTS; attempt++) {
        set_bda_byte(KB_LEDS, uint8_t(bda_byte(KB_LEDS) & ~(L_ACK | L_RESEND)));
        wait_input_empty();
        bios_out(kbc::PORT_DATA, byte);
        wait_until([] { return (bda_byte(KB_LEDS) & (L_ACK | L_RESEND)) != 0; }, LED_ANSWER_NS);
        if (bda_byte(KB_LEDS) & L_ACK) return true;
    }
    return false;
}

// The LED command, when the lock states differ from what the keyboard shows.
void update_leds() {
    uint8_t leds = bda_byte(KB_LEDS);
    uint8_t wanted = (bda_byte(KB_FLAGS) >> 4) & L_STATE;
    if ((leds & L_UPDATE) || (leds & L_STATE) == wanted) return;
    set_bda_byte(KB_LEDS, uint8_t(leds | L_UPDATE));
    bool saved = interrupt_flag();
    set_interrupt_flag(true);
    bool ok = send_to_keyboard(kbd::CMD_LED) && send_to_keyboard(wanted);
    if (!ok) {
        wait_input_empty();
        bios_out(kbc::PORT_DATA, kbd::CMD_ENABLE);
    }
    set_interrupt_flag(false);
    leds = bda_byte(KB_LEDS);
    leds = uint8_t((leds & ~(L_STATE | L_UPDATE | L_ERROR)) | wanted | (ok ? 0 : L_ERROR));
    set_bda_byte(KB_LEDS, leds);
    set_interrupt_flag(saved);
}

// A lock key's make: toggles its state once per press (typematic repeats do nothing).
void lock_make(State &s, uint8_t held_bit, uint8_t on_bit) {
    if (s.f2 & held_bit) return;
    s.f2 |= held_bit;
    s.f1 ^= on_bit;
}

void ctrl_break(State &s) {
    kbd_buffer_flush();
    set_bda_byte(BREAK_FLAG, uint8_t(bda_byte(BREAK_FLAG) | 0x80));
    end_of_interrupt(s);
    software_interrupt(INT_CTRL_BREAK);
    store(WORD_BREAK);
}

// The keystroke word of a make code in the current shift state (NONE for none).
uint16_t keystroke(const State &s, uint8_t code, bool gray) {
    bool alt = s.f1 & F_ALT, ctrl = s.f1 & F_CTRL, shift = s.f1 & F_SHIFTS;
    if (gray) {
        for (const GrayKey &g : GRAY_KEYS)
            if (g.code == code) return alt ? g.alt : ctrl ? g.ctrl : g.normal;
    }
    if (code > LAST_CODE) return NONE;
    const Keystrokes &k = MAIN_KEYS[code];
    if (alt) return k.alt;
    if (ctrl) return k.ctrl;
    bool upper = shift;
    bool keypad = code >= CODE_KEYPAD_FIRST && code <= CODE_KEYPAD_LAST && code != CODE_KEYPAD_MINUS &&
                  code != CODE_KEYPAD_PLUS;
    if (keypad) upper = shift != bool(s.f1 & F_NUM_ON);
    else if (is_letter(k.normal)) upper = shift != bool(s.f1 & F_CAPS_ON);
    return upper ? k.shift : k.normal;
}

// A make code (bit 7 clear) that is not a prefix.
void make_code(State &s, uint8_t code, bool e0, bool e1) {
    if (e1 && code == CODE_CTRL) { // the Pause sequence 0xE1 0x1D 0x45
        s.f3 |= F3_E1;
        return;
    }
    if ((e1 && code == CODE_NUM) || (code == CODE_NUM && (s.f1 & F_CTRL))) {
        s.f2 |= F2_HOLD;
        return;
    }
    switch (code) {
    case CODE_CTRL:
        if (e0) s.f3 |= F3_RCTRL;
        else s.f2 |= F2_LCTRL;
        s.f1 |= F_CTRL;
        return;
    case CODE_ALT:
        if (!(s.f1 & F_ALT)) set_bda_byte(KB_ALT_INPUT, 0);
        if (e0) s.f3 |= F3_RALT;
        else s.f2 |= F2_LALT;
        s.f1 |= F_ALT;
        return;
    case CODE_LSHIFT:
    case CODE_RSHIFT:
        if (!e0) s.f1 |= code == CODE_LSHIFT ? F_LSHIFT : F_RSHIFT; // after 0xE0: the keyboard's added shift
        return;
    case CODE_CAPS: lock_make(s, F2_CAPS_HELD, F_CAPS_ON); return;
    case CODE_NUM: lock_make(s, F2_NUM_HELD, F_NUM_ON); return;
    case CODE_SCROLL:
        if (e0 || (s.f1 & F_CTRL)) ctrl_break(s);
        else lock_make(s, F2_SCROLL_HELD, F_SCROLL_ON);
        return;
    case CODE_SYSREQ:
        if (s.f2 & F2_SYSREQ) return;
        s.f2 |= F2_SYSREQ;
        end_of_interrupt(s);
        system_call(uint16_t(SYS_SYSREQ << 8 | 0));
        return;
    default: break;
    }
    if (s.f2 & F2_HOLD) { // the key that ends a pause is swallowed
        s.f2 &= uint8_t(~F2_HOLD);
        return;
    }
    if (code == CODE_DELETE && (s.f1 & F_CTRL) && (s.f1 & F_ALT)) return; // no restart
    if (code == CODE_PRTSC && e0) {
        if (s.f1 & F_CTRL) {
            store(WORD_CTRL_PRTSC);
        } else {
            end_of_interrupt(s);
            software_interrupt(INT_PRINT_SCREEN);
        }
        return;
    }
    bool keypad = code >= CODE_KEYPAD_FIRST && code <= CODE_KEYPAD_LAST;
    if (keypad && !e0 && (s.f1 & F_ALT)) { // Alt+keypad digits build a character code
        uint8_t digit = KEYPAD_DIGIT[code - CODE_KEYPAD_FIRST];
        if (digit != 0xFF) {
            set_bda_byte(KB_ALT_INPUT, uint8_t(bda_byte(KB_ALT_INPUT) * 10 + digit));
            return;
        }
    }
    uint16_t word = keystroke(s, code, e0);
    if (word == NONE) return;
    if (code == CODE_INSERT && !(s.f1 & (F_ALT | F_CTRL)) && (word >> 8) == CODE_INSERT && uint8_t(word) != '0') {
        if (s.f2 & F2_INSERT_HELD) return; // typematic repeat of Insert: ignored
        s.f2 |= F2_INSERT_HELD;
        s.f1 ^= F_INSERT_ON;
    }
    store(word);
}

void break_code(State &s, uint8_t code, bool e0, bool e1) {
    switch (code) {
    case CODE_CTRL:
        if (e1) { // the Pause sequence's second half: 0xE1 0x9D 0xC5
            s.f3 |= F3_E1;
            return;
        }
        if (e0) s.f3 &= uint8_t(~F3_RCTRL);
        else s.f2 &= uint8_t(~F2_LCTRL);
        if (!(s.f3 & F3_RCTRL) && !(s.f2 & F2_LCTRL)) s.f1 &= uint8_t(~F_CTRL);
        return;
    case CODE_ALT: {
        if (e0) s.f3 &= uint8_t(~F3_RALT);
        else s.f2 &= uint8_t(~F2_LALT);
        if ((s.f3 & F3_RALT) || (s.f2 & F2_LALT)) return;
        s.f1 &= uint8_t(~F_ALT);
        uint8_t typed = bda_byte(KB_ALT_INPUT);
        set_bda_byte(KB_ALT_INPUT, 0);
        if (typed != 0) store(typed);
        return;
    }
    case CODE_LSHIFT:
    case CODE_RSHIFT:
        if (!e0) s.f1 &= uint8_t(~(code == CODE_LSHIFT ? F_LSHIFT : F_RSHIFT));
        return;
    case CODE_CAPS: s.f2 &= uint8_t(~F2_CAPS_HELD); return;
    case CODE_NUM:
        if (!e1) s.f2 &= uint8_t(~F2_NUM_HELD); // 0xE1 0xC5 ends the Pause sequence
        return;
    case CODE_SCROLL: s.f2 &= uint8_t(~F2_SCROLL_HELD); return;
    case CODE_INSERT: s.f2 &= uint8_t(~F2_INSERT_HELD); return;
    case CODE_SYSREQ:
        s.f2 &= uint8_t(~F2_SYSREQ);
        end_of_interrupt(s);
        system_call(uint16_t(SYS_SYSREQ << 8 | 1));
        return;
    default: return;
    }
}

// One byte from the controller, after the intercept.
void process(State &s, uint8_t byte) {
    bool e0 = s.f3 & F3_E0, e1 = s.f3 & F3_E1;
    s.f3 &= uint8_t(~(F3_E0 | F3_E1));
    switch (byte) {
    case kbd::SET1_PREFIX_E0: s.f3 |= F3_E0; return;
    case kbd::SET1_PREFIX_E1: s.f3 |= F3_E1; return;
    default: break;
    }
    if (byte & kbd::SET1_BREAK_BIT) break_code(s, uint8_t(byte & ~kbd::SET1_BREAK_BIT), e0, e1);
    else make_code(s, byte, e0, e1);
}

} // namespace

void bios_keyboard_interrupt() {
    SavedRegs keep;
    State s;
    kbc_command(kbc::CCMD_KBD_DISABLE);
    uint8_t byte = bios_in(kbc::PORT_DATA);
    set_interrupt_flag(true);
    bool intercept = true;
    switch (byte) {
    case kbd::ANS_ACK: set_bda_byte(KB_LEDS, uint8_t(bda_byte(KB_LEDS) | L_ACK)); intercept = false; break;
    case kbd::ANS_RESEND: set_bda_byte(KB_LEDS, uint8_t(bda_byte(KB_LEDS) | L_RESEND)); intercept = false; break;
    case kbd::ANS_OVERRUN:
    case kbd::ANS_OVERRUN_SET2: intercept = false; break;
    default: break;
    }
    if (intercept) {
        regs().ax = uint16_t(SYS_KBD_INTERCEPT << 8 | byte);
        regs().carry = true;
        software_interrupt(INT_SYSTEM);
        if (regs().carry) {
            byte = regs().al();
            s.f1 = bda_byte(KB_FLAGS);
            s.f2 = bda_byte(KB_FLAGS2);
            s.f3 = bda_byte(KB_FLAGS3);
            process(s, byte);
            set_bda_byte(KB_FLAGS, s.f1);
            set_bda_byte(KB_FLAGS2, s.f2);
            set_bda_byte(KB_FLAGS3, s.f3);
        }
    }
    set_interrupt_flag(false);
    end_of_interrupt(s);
    kbc_command(kbc::CCMD_KBD_ENABLE);
    update_leds();
}

} // namespace sim
