// The programmable keyboard's matrix keys and key lock; see progkbd_keys.h.
#include "platform/sim/progkbd_keys.h"

#include <array>

#include "platform/sim/kbd_regs.h"
#include "platform/sim/machine.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/progkbd_regs.h"

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- attribute byte ------------------------------------------------------------------
//
//    7    6     5     4    3    2    1    0
//  +----+-----+-----+----+----+----+----+----+
//  | E0 |Pause|PrtSc|Caps|RAlt|Alt |Shft|Ctrl|
//  +----+-----+-----+----+----+----+----+----+
constexpr uint8_t AT_CTRL = 0x01;
constexpr uint8_t AT_SHIFT = 0x02;
constexpr uint8_t AT_ALT = 0x04;
constexpr uint8_t AT_RALT = 0x08;
constexpr uint8_t AT_CAPS = 0x10;
constexpr uint8_t AT_PRTSC = 0x20;
constexpr uint8_t AT_PAUSE = 0x40;
constexpr uint8_t AT_E0 = 0x80;
constexpr uint8_t NULL_KEY = 0x81; // code 0 with this attribute: sends nothing

// ---- key-string bytes other than plain make codes ------------------------------------------
constexpr uint8_t STR_SHIFT_DOWN = 0x12, STR_CTRL_DOWN = 0x14, STR_LALT_DOWN = 0x11, STR_RALT_DOWN = 0xA0;
constexpr uint8_t STR_SHIFT_UP = 0x99, STR_CTRL_UP = 0x9A, STR_LALT_UP = 0x9B, STR_RALT_UP = 0xA1;
constexpr uint8_t STR_GRAY_SLASH = 0x9C, STR_PRTSC = 0x9D, STR_PAUSE = 0x9E;
// These string bytes stand for E0-prefixed keys: subtracting the offset gives the set 2 code, so
// 0x84 becomes 0x69 and 0x98 becomes 0x7D.
constexpr uint8_t STR_GRAY_FIRST = 0x84, STR_GRAY_LAST = 0x98, STR_GRAY_OFFSET = 0x1B; // code + 0x1B
constexpr uint8_t GRAY_SLASH_CODE = 0x4A;

void add(Bytes &out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
void make(Bytes &out, uint8_t code, bool e0) {
    if (e0) out.push_back(kbd::SET2_PREFIX_E0);
    out.push_back(code);
}
// The prefix has to come before the break byte: an extended key's release is E0 F0 code, a plain
// one's F0 code.
void brk(Bytes &out, uint8_t code, bool e0) {
    if (e0) out.push_back(kbd::SET2_PREFIX_E0);
    add(out, {kbd::SET2_BREAK, code});
}
void tap(Bytes &out, uint8_t code, bool e0) {
    make(out, code, e0);
    brk(out, code, e0);
}

// Print Screen and Pause as a PC keyboard sends them with the modifiers held.
KeySequence prtsc(bool shift_or_ctrl, bool alt) {
    KeySequence s;
    // Alt is tested first, so it wins when Shift or Ctrl is held as well. The Alt form is a plain
    // code; the other two carry the E0 prefix.
    if (alt) {
        make(s.press, kbd::SET2_SYSRQ, false);
        brk(s.release, kbd::SET2_SYSRQ, false);
    } else if (shift_or_ctrl) {
        make(s.press, kbd::SET2_PRTSC, true);
        brk(s.release, kbd::SET2_PRTSC, true);
    } else {
        // With no modifier held the key is wrapped in an E0-prefixed left Shift: that Shift goes
        // down before the key and comes up after it, so the release undoes the press in reverse.
        add(s.press, {kbd::SET2_PREFIX_E0, kbd::SET2_LSHIFT, kbd::SET2_PREFIX_E0, kbd::SET2_PRTSC});
        add(s.release, {kbd::SET2_PREFIX_E0, kbd::SET2_BREAK, kbd::SET2_PRTSC, kbd::SET2_PREFIX_E0, kbd::SET2_BREAK, kbd::SET2_LSHIFT});
    }
    return s;
}

// Both forms already hold the make and the break, so Pause has no release of its own and callers
// put everything into the press.
Bytes pause(bool ctrl, bool as_break) {
    if (ctrl || as_break) return {kbd::SET2_PREFIX_E0, kbd::SET2_BREAKKEY, kbd::SET2_PREFIX_E0, kbd::SET2_BREAK, kbd::SET2_BREAKKEY};
    return {kbd::SET2_PREFIX_E1, kbd::SET2_CTRL, kbd::SET2_NUMLOCK, kbd::SET2_PREFIX_E1, kbd::SET2_BREAK, kbd::SET2_CTRL, kbd::SET2_BREAK, kbd::SET2_NUMLOCK};
}

// One matrix key's state: the release bytes are fixed when the key goes down and are used up when
// it comes up.
struct Pressed {
    bool down = false;
    Bytes release;
};

std::array<Pressed, progkbd::MATRIX_CODES> &pressed() {
    static std::array<Pressed, progkbd::MATRIX_CODES> p;
    return p;
}

} // namespace

// Builds press and release as mirror images around the key. Code 0x1C with attribute 0x03 (Ctrl
// and Shift) presses 14 12 1C and releases F0 1C F0 12 F0 14. Code 0 gives two empty sequences
// whatever the attribute says, because then the attribute is not a set of modifier bits;
// progkbd_matrix_sequence handles that case.
KeySequence progkbd_code_sequence(uint8_t code, uint8_t atri) {
    KeySequence s;
    if (code == 0) return s;
    // modifiers down, in bit order; a Caps Lock tap turns Caps Lock on for the key
    if (atri & AT_CTRL) make(s.press, kbd::SET2_CTRL, false);
    if (atri & AT_SHIFT) make(s.press, kbd::SET2_LSHIFT, false);
    if (atri & AT_ALT) make(s.press, kbd::SET2_ALT, false);
    if (atri & AT_RALT) make(s.press, kbd::SET2_ALT, true);
    if (atri & AT_CAPS) tap(s.press, kbd::SET2_CAPS, false);

    Bytes body_release;
    // Pause takes precedence over Print Screen, and either one over sending the code itself. Here
    // the code only selects which of the two Pause forms goes out, and body_release stays empty,
    // so the release holds just the modifiers.
    if (atri & AT_PAUSE) {
        Bytes b = pause(false, code == kbd::SET2_BREAKKEY);
        s.press.insert(s.press.end(), b.begin(), b.end());
    } else if (atri & AT_PRTSC) {
        // The modifiers pressed above are down by now, so the form of Print Screen must match
        // them; left and right Alt count alike.
        KeySequence p = prtsc((atri & (AT_SHIFT | AT_CTRL)) != 0, (atri & (AT_ALT | AT_RALT)) != 0);
        s.press.insert(s.press.end(), p.press.begin(), p.press.end());
        body_release = p.release;
    } else {
        make(s.press, code, (atri & AT_E0) != 0);
        brk(body_release, code, (atri & AT_E0) != 0);
    }

    // the key up, Caps Lock back off, the modifiers up in reverse order
    s.release = body_release;
    if (atri & AT_CAPS) tap(s.release, kbd::SET2_CAPS, false);
    if (atri & AT_RALT) brk(s.release, kbd::SET2_ALT, true);
    if (atri & AT_ALT) brk(s.release, kbd::SET2_ALT, false);
    if (atri & AT_SHIFT) brk(s.release, kbd::SET2_LSHIFT, false);
    if (atri & AT_CTRL) brk(s.release, kbd::SET2_CTRL, false);
    return s;
}

// Translates a key string into scan codes in one pass. The flags follow the modifiers the string
// itself has put down, and serve only to choose the forms of Print Screen and Pause. A modifier
// the string does not lift stays down, as nothing is added at the end.
Bytes progkbd_string_sequence(const Bytes &string) {
    Bytes out;
    bool shift = false, ctrl = false, alt = false;
    size_t n = 0;
    for (uint8_t b : string) {
        // The zero ends the string and is not sent. The count is compared before it goes up, so 16
        // bytes pass and a 17th stops the loop.
        if (b == 0 || n++ == progkbd::STRING_BYTES) break;
        switch (b) {
        case STR_SHIFT_DOWN: make(out, kbd::SET2_LSHIFT, false); shift = true; break;
        case STR_CTRL_DOWN: make(out, kbd::SET2_CTRL, false); ctrl = true; break;
        case STR_LALT_DOWN: make(out, kbd::SET2_ALT, false); alt = true; break;
        case STR_RALT_DOWN: make(out, kbd::SET2_ALT, true); alt = true; break;
        case STR_SHIFT_UP: brk(out, kbd::SET2_LSHIFT, false); shift = false; break;
        case STR_CTRL_UP: brk(out, kbd::SET2_CTRL, false); ctrl = false; break;
        case STR_LALT_UP: brk(out, kbd::SET2_ALT, false); alt = false; break;
        case STR_RALT_UP: brk(out, kbd::SET2_ALT, true); alt = false; break;
        case STR_GRAY_SLASH: tap(out, GRAY_SLASH_CODE, true); break;
        case STR_PRTSC: {
            // Press and release go out together, since a string has no later moment for the
            // release.
            KeySequence p = prtsc(shift || ctrl, alt);
            out.insert(out.end(), p.press.begin(), p.press.end());
            out.insert(out.end(), p.release.begin(), p.release.end());
            break;
        }
        case STR_PAUSE: {
            Bytes p = pause(ctrl, false);
            out.insert(out.end(), p.begin(), p.end());
            break;
        }
        default:
            // Values in the gray range become extended taps, 0x84 giving E0 69 E0 F0 69; every
            // value without a case of its own is tapped as it stands.
            if (b >= STR_GRAY_FIRST && b <= STR_GRAY_LAST) tap(out, uint8_t(b - STR_GRAY_OFFSET), true);
            else tap(out, b, false);
        }
    }
    return out;
}

// A nonzero code makes the entry a key with modifiers; with code 0 the attribute is the number of
// a key string instead.
KeySequence progkbd_matrix_sequence(uint8_t matrix) {
    auto key = progkbd_key(matrix);
    if (!key) return {};                          // never programmed: nothing
    if (key->code != 0) return progkbd_code_sequence(key->code, key->atri);
    // This test must precede the string lookup: 0x81 is also the number of the delay record, which
    // would otherwise be typed out as a key string.
    if (key->atri == NULL_KEY) return {};
    auto string = progkbd_string(key->atri);
    if (!string) return {};
    // The release is empty, so letting go of a string key sends nothing.
    return {progkbd_string_sequence(*string), {}};
}

KeySequence progkbd_lock_sequence(uint8_t position) {
    auto lock = progkbd_lock(position);
    if (!lock) return {};
    return progkbd_code_sequence(lock->code, lock->atri);
}

// Sends the press once per stroke: a key already down returns nothing, so there is no auto-repeat.
// The range check guards the array index.
Bytes progkbd_matrix_down(uint8_t matrix) {
    if (matrix >= progkbd::MATRIX_CODES) return {};
    Pressed &p = pressed()[matrix];
    if (p.down) return {};
    KeySequence s = progkbd_matrix_sequence(matrix);
    // The key counts as held even when its sequence is empty, so programming it while it is down
    // has no effect until the next press.
    p.down = true;
    p.release = s.release;   // what this press is undone with, even if reprogrammed meanwhile
    progkbd_send(s.press);
    return s.press;
}

Bytes progkbd_matrix_up(uint8_t matrix) {
    if (matrix >= progkbd::MATRIX_CODES) return {};
    Pressed &p = pressed()[matrix];
    if (!p.down) return {};
    p.down = false;
    Bytes sent = std::move(p.release);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    p.release.clear();
    progkbd_send(sent);
    return sent;
}

// A position has no held state, so turning to the same one again sends its bytes again.
Bytes progkbd_turn_lock(uint8_t position) {
    KeySequence s = progkbd_lock_sequence(position);
    Bytes all = s.press;
    all.insert(all.end(), s.release.begin(), s.release.end());
    progkbd_send(all);
    return all;
}

void progkbd_keys_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Forgets held keys without sending their releases; a matrix_up after the reset then finds the
    // key up and sends nothing.
    on_reset([] { pressed() = {}; });
}

} // namespace sim
