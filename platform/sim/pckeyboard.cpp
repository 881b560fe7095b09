// The external PC keyboard; see pckeyboard.h.
#include "platform/sim/pckeyboard.h"

#include <cstring>

#include "platform/sim/kbd_regs.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"

namespace sim {
namespace {

constexpr uint8_t LED_NUMLOCK = 0x02;   // bit of the LED byte

// How a key sends its codes.
enum class Kind : uint8_t {
    Plain,     // code / F0 code
    Extended,  // E0 code / E0 F0 code (right Ctrl and Alt, keypad Enter)
    Gray,      // extended, with the added Shift codes (cursor block)
    PadSlash,  // extended, with the added Shift release while a Shift is held
    PrtSc,     // Print Screen / SysRq
    Pause,     // Pause / Break, no release
};

// Which keys the special cases look at.
enum class Role : uint8_t { Other, LShift, RShift, LCtrl, RCtrl, LAlt, RAlt };

// One row per physical key. The code alone does not identify a key: Home and KP7 share 0x6C, and
// only the kind, which decides on the 0xE0 prefix, tells them apart on the wire.
struct KeyDef {
    const char *name;
    uint8_t code; // set 2 make code without prefix
    Kind kind;
    Role role;
};

// A row's index is the key number that the functions below take and that the arrays in PcKeyboard
// are indexed by. Inserting or moving a row renumbers the keys after it, so look numbers up by
// name with pckey_find.
const KeyDef KEYS[] = {
    {"Esc", 0x76, Kind::Plain, Role::Other},
    {"F1", 0x05, Kind::Plain, Role::Other},
    {"F2", 0x06, Kind::Plain, Role::Other},
    {"F3", 0x04, Kind::Plain, Role::Other},
    {"F4", 0x0C, Kind::Plain, Role::Other},
    {"F5", 0x03, Kind::Plain, Role::Other},
    {"F6", 0x0B, Kind::Plain, Role::Other},
    {"F7", 0x83, Kind::Plain, Role::Other},
    {"F8", 0x0A, Kind::Plain, Role::Other},
    {"F9", 0x01, Kind::Plain, Role::Other},
    {"F10", 0x09, Kind::Plain, Role::Other},
    {"F11", 0x78, Kind::Plain, Role::Other},
    {"F12", 0x07, Kind::Plain, Role::Other},
    {"Backquote", 0x0E, Kind::Plain, Role::Other},
    {"1", 0x16, Kind::Plain, Role::Other},
    {"2", 0x1E, Kind::Plain, Role::Other},
    {"3", 0x26, Kind::Plain, Role::Other},
    {"4", 0x25, Kind::Plain, Role::Other},
    {"5", 0x2E, Kind::Plain, Role::Other},
    {"6", 0x36, Kind::Plain, Role::Other},
    {"7", 0x3D, Kind::Plain, Role::Other},
    {"8", 0x3E, Kind::Plain, Role::Other},
    {"9", 0x46, Kind::Plain, Role::Other},
    {"0", 0x45, Kind::Plain, Role::Other},
    {"Minus", 0x4E, Kind::Plain, Role::Other},
    {"Equals", 0x55, Kind::Plain, Role::Other},
    {"Backspace", 0x66, Kind::Plain, Role::Other},
    {"Tab", 0x0D, Kind::Plain, Role::Other},
    {"Q", 0x15, Kind::Plain, Role::Other},
    {"W", 0x1D, Kind::Plain, Role::Other},
    {"E", 0x24, Kind::Plain, Role::Other},
    {"R", 0x2D, Kind::Plain, Role::Other},
    {"T", 0x2C, Kind::Plain, Role::Other},
    {"Y", 0x35, Kind::Plain, Role::Other},
    {"U", 0x3C, Kind::Plain, Role::Other},
    {"I", 0x43, Kind::Plain, Role::Other},
    {"O", 0x44, Kind::Plain, Role::Other},
    {"P", 0x4D, Kind::Plain, Role::Other},
    {"LBracket", 0x54, Kind::Plain, Role::Other},
    {"RBracket", 0x5B, Kind::Plain, Role::Other},
    {"Backslash", 0x5D, Kind::Plain, Role::Other},
    {"CapsLock", 0x58, Kind::Plain, Role::Other},
    {"A", 0x1C, Kind::Plain, Role::Other},
    {"S", 0x1B, Kind::Plain, Role::Other},
    {"D", 0x23, Kind::Plain, Role::Other},
    {"F", 0x2B, Kind::Plain, Role::Other},
    {"G", 0x34, Kind::Plain, Role::Other},
    {"H", 0x33, Kind::Plain, Role::Other},
    {"J", 0x3B, Kind::Plain, Role::Other},
    {"K", 0x42, Kind::Plain, Role::Other},
    {"L", 0x4B, Kind::Plain, Role::Other},
    {"Semicolon", 0x4C, Kind::Plain, Role::Other},
    {"Quote", 0x52, Kind::Plain, Role::Other},
    {"Enter", 0x5A, Kind::Plain, Role::Other},
    {"LShift", kbd::SET2_LSHIFT, Kind::Plain, Role::LShift},
    {"Key102", 0x61, Kind::Plain, Role::Other},
    {"Z", 0x1A, Kind::Plain, Role::Other},
    {"X", 0x22, Kind::Plain, Role::Other},
    {"C", 0x21, Kind::Plain, Role::Other},
    {"V", 0x2A, Kind::Plain, Role::Other},
    {"B", 0x32, Kind::Plain, Role::Other},
    {"N", 0x31, Kind::Plain, Role::Other},
    {"M", 0x3A, Kind::Plain, Role::Other},
    {"Comma", 0x41, Kind::Plain, Role::Other},
    {"Period", 0x49, Kind::Plain, Role::Other},
    {"Slash", 0x4A, Kind::Plain, Role::Other},
    {"RShift", kbd::SET2_RSHIFT, Kind::Plain, Role::RShift},
    {"LCtrl", kbd::SET2_CTRL, Kind::Plain, Role::LCtrl},
    {"LAlt", 0x11, Kind::Plain, Role::LAlt},
    {"Space", 0x29, Kind::Plain, Role::Other},
    {"RAlt", 0x11, Kind::Extended, Role::RAlt},
    {"RCtrl", kbd::SET2_CTRL, Kind::Extended, Role::RCtrl},
    {"PrtSc", kbd::SET2_PRTSC, Kind::PrtSc, Role::Other},
    {"ScrollLock", 0x7E, Kind::Plain, Role::Other},
    {"Pause", kbd::SET2_NUMLOCK, Kind::Pause, Role::Other},
    {"Ins", 0x70, Kind::Gray, Role::Other},
    {"Home", 0x6C, Kind::Gray, Role::Other},
    {"PgUp", 0x7D, Kind::Gray, Role::Other},
    {"Del", 0x71, Kind::Gray, Role::Other},
    {"End", 0x69, Kind::Gray, Role::Other},
    {"PgDn", 0x7A, Kind::Gray, Role::Other},
    {"Up", 0x75, Kind::Gray, Role::Other},
    {"Left", 0x6B, Kind::Gray, Role::Other},
    {"Down", 0x72, Kind::Gray, Role::Other},
    {"Right", 0x74, Kind::Gray, Role::Other},
    {"NumLock", kbd::SET2_NUMLOCK, Kind::Plain, Role::Other},
    {"KPSlash", 0x4A, Kind::PadSlash, Role::Other},
    {"KPStar", kbd::SET2_PRTSC, Kind::Plain, Role::Other},
    {"KPMinus", 0x7B, Kind::Plain, Role::Other},
    {"KP7", 0x6C, Kind::Plain, Role::Other},
    {"KP8", 0x75, Kind::Plain, Role::Other},
    {"KP9", 0x7D, Kind::Plain, Role::Other},
    {"KPPlus", 0x79, Kind::Plain, Role::Other},
    {"KP4", 0x6B, Kind::Plain, Role::Other},
    {"KP5", 0x73, Kind::Plain, Role::Other},
    {"KP6", 0x74, Kind::Plain, Role::Other},
    {"KP1", 0x69, Kind::Plain, Role::Other},
    {"KP2", 0x72, Kind::Plain, Role::Other},
    {"KP3", 0x7A, Kind::Plain, Role::Other},
    {"KPEnter", 0x5A, Kind::Extended, Role::Other},
    {"KP0", 0x70, Kind::Plain, Role::Other},
    {"KPDot", 0x71, Kind::Plain, Role::Other},
};
constexpr int KEY_COUNT = int(sizeof KEYS / sizeof KEYS[0]);

// The functions below check a key number against KEY_COUNT only, so this is what keeps them inside
// the arrays of MAX_KEYS entries.
static_assert(KEY_COUNT <= PcKeyboard::MAX_KEYS, "the key table fits the keyboard's state");
using Added = PcKeyAdded;

// Searches by role instead of by a fixed index, so the table can be reordered without touching the
// modifier logic.
bool held(const PcKeyboard &k, Role role) {
    for (int i = 0; i < KEY_COUNT; i++)
        if (KEYS[i].role == role && k.down[i]) return true;
    return false;
}

// Right Ctrl, for example, gives E0 14 and left Ctrl just 14.
void make_of(std::vector<uint8_t> &out, uint8_t code, bool e0) {
    if (e0) out.push_back(kbd::SET2_PREFIX_E0);
    out.push_back(code);
}

// The prefix goes before the break code, not between it and the key code: right Ctrl released is
// E0 F0 14.
void break_of(std::vector<uint8_t> &out, uint8_t code, bool e0) {
    if (e0) out.push_back(kbd::SET2_PREFIX_E0);
    out.push_back(kbd::SET2_BREAK);
    out.push_back(code);
}

} // namespace

int pckey_find(const std::string &name) {
    // The match is exact, including case. The -1 for an unknown name can be handed on as it is:
    // pckeyboard_down and pckeyboard_up answer it with no bytes, pckey_name with an empty string.
    for (int i = 0; i < KEY_COUNT; i++)
        if (name == KEYS[i].name) return i;
    return -1;
}

const char *pckey_name(int key) { return key >= 0 && key < KEY_COUNT ? KEYS[key].name : ""; }
int pckey_count() { return KEY_COUNT; }
bool pckey_is_down(const PcKeyboard &k, int key) { return key >= 0 && key < KEY_COUNT && k.down[key]; }

std::vector<uint8_t> pckeyboard_down(PcKeyboard &k, int key) {
    std::vector<uint8_t> out;
    if (key < 0 || key >= KEY_COUNT) return out;
    const KeyDef &d = KEYS[key];
    // The two Shifts are looked up separately because each one held needs its own added release
    // code, 12 for the left and 59 for the right.
    bool lshift = held(k, Role::LShift), rshift = held(k, Role::RShift);
    bool shift = lshift || rshift;
    bool ctrl = held(k, Role::LCtrl) || held(k, Role::RCtrl);
    bool alt = held(k, Role::LAlt) || held(k, Role::RAlt);
    // Asked only when a key's codes depend on it. A keyboard without a num_lock callback behaves
    // as if Num Lock were off.
    auto num_lock_on = [&k] { return k.wiring.num_lock && k.wiring.num_lock(); };
    switch (d.kind) {
    case Kind::Plain: make_of(out, d.code, false); break;
    case Kind::Extended: make_of(out, d.code, true); break;
    case Kind::Gray:
    case Kind::PadSlash:
        // A Shift held: the keyboard lets it go first, so the key reads as unshifted.
        // Num Lock on (no Shift): it presses a Shift first, so the key reads as a
        // cursor key. Both together cancel out. Keypad / knows only the first case.
        k.added[key] = Added::None;
        // With left Shift held and Num Lock off, Home sends E0 F0 12 E0 6C. With both Shift and
        // Num Lock on, neither branch applies and it sends plain E0 6C. Keypad / takes this branch
        // whatever Num Lock says.
        if (shift && (d.kind == Kind::PadSlash || !num_lock_on())) {
            // What was added is remembered per key, because the release has to undo exactly this,
            // even if Num Lock or the Shifts have changed by then.
            k.added[key] = Added::ShiftsUp;
            k.lshift_at[key] = lshift;
            k.rshift_at[key] = rshift;
            if (lshift) break_of(out, kbd::SET2_LSHIFT, true);
            if (rshift) break_of(out, kbd::SET2_RSHIFT, true);
        } else if (!shift && d.kind == Kind::Gray && num_lock_on()) {
            // With Num Lock on and no Shift, Up sends E0 12 E0 75, and its release later sends E0
            // F0 75 E0 F0 12.
            k.added[key] = Added::ShiftDown;
            make_of(out, kbd::SET2_LSHIFT, true);
        }
        make_of(out, d.code, true);
        break;
    case Kind::PrtSc:
        // Alt is tested first, so Alt with Shift or Ctrl still gives SysRq: the single code 84
        // without a prefix.
        if (alt) {
            make_of(out, kbd::SET2_SYSRQ, false);
            k.added[key] = Added::SysRq;
        } else if (shift || ctrl) {
            // A held Shift or Ctrl makes the added Shift unnecessary: only E0 7C is sent, and None
            // tells the release to add nothing either.
            make_of(out, kbd::SET2_PRTSC, true);
            k.added[key] = Added::None;
        } else {
            // Without modifiers the press is E0 12 E0 7C. ShiftDown makes the release take the
            // added Shift back after the key's own break code.
            make_of(out, kbd::SET2_LSHIFT, true);
            make_of(out, kbd::SET2_PRTSC, true);
            k.added[key] = Added::ShiftDown;
        }
        break;
    case Kind::Pause:
        // Pause sends its make and break codes together at the press, since its release sends
        // nothing: E0 7E E0 F0 7E with Ctrl held, otherwise E1 14 77 E1 F0 14 F0 77.
        if (ctrl) {
            out = {kbd::SET2_PREFIX_E0, kbd::SET2_BREAKKEY, kbd::SET2_PREFIX_E0, kbd::SET2_BREAK, kbd::SET2_BREAKKEY};
        } else {
            out = {kbd::SET2_PREFIX_E1, kbd::SET2_CTRL, kbd::SET2_NUMLOCK, kbd::SET2_PREFIX_E1, kbd::SET2_BREAK, kbd::SET2_CTRL, kbd::SET2_BREAK, kbd::SET2_NUMLOCK};
        }
        break;
    }
    // Pause is marked down as well, so its release finds it held and clears the mark although it
    // sends no bytes.
    k.down[key] = true;
    return out;
}

std::vector<uint8_t> pckeyboard_up(PcKeyboard &k, int key) {
    std::vector<uint8_t> out;
    // A key that is not down sends nothing. This covers a release that comes twice, an unknown key
    // number, and a key whose press was forgotten in a power-on.
    if (!pckey_is_down(k, key)) return out;
    const KeyDef &d = KEYS[key];
    k.down[key] = false;
    switch (d.kind) {
    case Kind::Plain: break_of(out, d.code, false); break;
    case Kind::Extended: break_of(out, d.code, true); break;
    case Kind::Gray:
    case Kind::PadSlash:
        break_of(out, d.code, true);
        // Undoing runs in the reverse order of the press, the key's own break first. A Shift is
        // pressed again only if it was down at the press and still is: with left Shift held
        // throughout, Home ends with E0 F0 6C E0 12. If Shift was let go in between, it has sent
        // its own release, and another make code would leave it stuck down at the receiver.
        if (k.added[key] == Added::ShiftsUp) {
            // the Shifts still held go down again
            if (k.lshift_at[key] && held(k, Role::LShift)) make_of(out, kbd::SET2_LSHIFT, true);
            if (k.rshift_at[key] && held(k, Role::RShift)) make_of(out, kbd::SET2_RSHIFT, true);
        } else if (k.added[key] == Added::ShiftDown) {
            break_of(out, kbd::SET2_LSHIFT, true);
        }
        break;
    case Kind::PrtSc:
        // The recorded state decides, not whether Alt is held now. If Alt goes up before Print
        // Screen, the release is still F0 84 and matches the 84 sent at the press.
        if (k.added[key] == Added::SysRq) {
            break_of(out, kbd::SET2_SYSRQ, false);
        } else {
            break_of(out, kbd::SET2_PRTSC, true);
            // For an unmodified press the whole release is E0 F0 7C E0 F0 12.
            if (k.added[key] == Added::ShiftDown) break_of(out, kbd::SET2_LSHIFT, true);
        }
        break;
    case Kind::Pause: break; // no release
    }
    return out;
}

void pckeyboard_power_on(PcKeyboard &k) {
    // The wiring is set aside while everything else is replaced by a fresh PcKeyboard, so a field
    // added to that struct is reset here without further code as long as it has an initial value.
    // Held keys are forgotten without sending their releases.
    PcKeyboardWiring wiring = std::move(k.wiring);
    k = PcKeyboard();
    k.wiring = std::move(wiring);
}

// ---- the machine's PC keyboard ------------------------------------------------------------

std::vector<uint8_t> pckeyboard_down(int key) { return pckeyboard_down(machine_pckeyboard(), key); }
std::vector<uint8_t> pckeyboard_up(int key) { return pckeyboard_up(machine_pckeyboard(), key); }
bool pckey_is_down(int key) { return pckey_is_down(machine_pckeyboard(), key); }

void pckeyboard_press(int key) {
    PcKeyboard &k = machine_pckeyboard();
    // The state changes before the bytes go out. send must be set by then, since calling an empty
    // std::function throws; it is called even when there are no bytes, as for an invalid key
    // number.
    k.wiring.send(pckeyboard_down(k, key));
}
void pckeyboard_release(int key) {
    PcKeyboard &k = machine_pckeyboard();
    k.wiring.send(pckeyboard_up(k, key));
}

bool pckey_for_char(char c, int *key, bool *shift) {
    // US layout: the unshifted and shifted character of each key that types one.
    static const struct { const char *name; char normal, shifted; } CHARS[] = {
        {"Backquote", '`', '~'}, {"1", '1', '!'}, {"2", '2', '@'}, {"3", '3', '#'},
        {"4", '4', '$'}, {"5", '5', '%'}, {"6", '6', '^'}, {"7", '7', '&'},
        {"8", '8', '*'}, {"9", '9', '('}, {"0", '0', ')'}, {"Minus", '-', '_'},
        {"Equals", '=', '+'}, {"LBracket", '[', '{'}, {"RBracket", ']', '}'},
        {"Backslash", '\\', '|'}, {"Semicolon", ';', ':'}, {"Quote", '\'', '"'},
        {"Comma", ',', '<'}, {"Period", '.', '>'}, {"Slash", '/', '?'},
        {"Space", ' ', 0}, {"Tab", '\t', 0},
    };
    // Letter keys are named by their capital in the table, so 'q' is looked up as "Q" without
    // Shift and 'Q' as the same key with Shift. Caps Lock is not considered.
    if (c >= 'a' && c <= 'z') {
        *key = pckey_find(std::string(1, char(c - 'a' + 'A')));
        *shift = false;
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *key = pckey_find(std::string(1, c));
        *shift = true;
        return true;
    }
    for (const auto &e : CHARS) {
        // A shifted entry of 0 means the key has no second character. Without the test for it, a
        // NUL character would match Space. '!' is found as the shifted form of key 1 and so
        // reports Shift.
        if (c == e.normal || (e.shifted && c == e.shifted)) {
            *key = pckey_find(e.name);
            *shift = c != e.normal;
            return true;
        }
    }
    // Characters outside the table, such as a newline, end here with key and shift left unwritten,
    // so the caller must check the result before using them.
    return false;
}

void pckeyboard_install() {
    static bool installed = false;
    // A second call must not get through, or the reset hook would be registered twice. One
    // installation lasts across power cycles because pckeyboard_power_on keeps the wiring.
    if (installed) return;
    installed = true;
    PcKeyboard &k = machine_pckeyboard();
    k.wiring.send = [](const std::vector<uint8_t> &bytes) { progkbd_send(bytes); };
    // Num Lock is read off the LED byte, bit 1; while no LED state is available it counts as off.
    k.wiring.num_lock = [] { return (progkbd_leds().value_or(0) & LED_NUMLOCK) != 0; };
    on_reset([] { pckeyboard_power_on(machine_pckeyboard()); });
}

} // namespace sim
