// The layout value: comparison, the layout model's arrays, kinds and modifier words.
#include "host/layouttext/layouttext.h"

namespace layouttext {

bool operator==(const Record &a, const Record &b) {
    return a.symbol == b.symbol && a.code == b.code && a.attribute == b.attribute;
}

bool operator==(const Slot &a, const Slot &b) { return a.codes == b.codes && a.in_use == b.in_use && a.text == b.text; }

// The configuration is compared by address, so equal contents under two different KBCONFIG objects
// still count as unequal.
bool operator==(const Layout &a, const Layout &b) {
    return a.config == b.config && a.keys == b.keys && a.lock == b.lock && a.slots == b.slots;
}

// Sizes all three lists up front, since from_model and the JSON reader assign by index and never
// append. A slot that the JSON leaves out keeps the value it gets here.
Layout blank_layout(const KBCONFIG *cfg) {
    Layout l;
    l.config = cfg;
    l.keys.resize(size_t(cfg->KEYS));
    l.lock.resize(LOCK_POSITIONS);
    l.slots.resize(size_t(cfg->KEYS));
    return l;
}

namespace {

// A model text field as WRITE_KEY stores it: up to its zero byte, cut to MAX.
std::string field_text(const char *field, int max) { return std::string(field, size_t(TEXT_LEN(field, INT16(max)))); }

Record record_of(const char *symbol, UINT8 code, UINT8 attribute) {
    return Record{field_text(symbol, SYMBOL_MAX), code, attribute};
}

void put_text(char *field, int size, const std::string &text) { COPY_TEXT(field, INT16(size), text.data(), INT16(text.size())); }

} // namespace

// Copies whatever the global model arrays hold now, so read_code_file calls it only after READ_KEY
// has returned 0. NKEYS must not exceed KBCFG->KEYS, which sizes the lists.
Layout from_model() {
    Layout l = blank_layout(KBCFG);
    for (int i = 0; i < NKEYS; i++) {
        l.keys[i] = record_of(SYMBL[i], FKYCODE[i], KEYATRI[i]);
        // The codes and the in-use byte share one KEYSTR row; CODES_MAX bounds the text part and
        // the in-use byte is fetched by its own index.
        l.slots[i].codes = field_text(reinterpret_cast<const char *>(KEYSTR[i]), CODES_MAX);
        l.slots[i].in_use = KEYSTR[i][KEYSTR_INUSE];
        l.slots[i].text = field_text(KREALSTR[i], TEXT_MAX);
    }
    for (int p = 0; p < LOCK_POSITIONS; p++) l.lock[p] = record_of(LSYMBOL[p], LKYCODE[p], LKEYATRI[p]);
    return l;
}

// Overwrites the global model, and WRITE_KEY then saves from it. The configuration is not checked
// here: write_code_file refuses a layout of another one before calling.
void to_model(const Layout &l) {
    // Only the key list's length is tested, so the slots must be at least as long as the keys.
    for (int i = 0; i < NKEYS && size_t(i) < l.keys.size(); i++) {
        put_text(SYMBL[i], SYMBOL_SIZE, l.keys[i].symbol);
        FKYCODE[i] = l.keys[i].code;
        KEYATRI[i] = l.keys[i].attribute;
        put_text(reinterpret_cast<char *>(KEYSTR[i]), KEYSTR_CODES, l.slots[i].codes);
        KEYSTR[i][KEYSTR_INUSE] = l.slots[i].in_use;
        put_text(KREALSTR[i], REALSTR_SIZE, l.slots[i].text);
    }
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        put_text(LSYMBOL[p], SYMBOL_SIZE, l.lock[p].symbol);
        LKYCODE[p] = l.lock[p].code;
        LKEYATRI[p] = l.lock[p].attribute;
    }
}

// The order of the tests decides. Any nonzero code makes the kind "code", whatever the attribute:
// code 0x0C with attribute 0x05 is a code key with ctrl and alt. Only with code 0 is the attribute
// tried as a number in 1..KEYS, and after that as the null mark.
const char *kind_of(const KBCONFIG *cfg, const Record &key) {
    if (key.code != 0) return "code";
    if (key.attribute >= 1 && key.attribute <= cfg->KEYS) return "string";
    if (key.attribute == NULLKEY_ATRI) return "null";
    return "none";
}

// Bit i of an attribute byte: Ctrl, Shift, Alt, right Alt (or Caps Lock with a
// non-letter), Caps Lock with a capital letter, Print Screen, Pause, 0xE0 prefix.
static const char *const MODIFIERS[8] = {"ctrl", "shift", "alt", "ralt", "caps", "prtsc", "pause", "e0"};

// Words come out from the lowest bit up, so 0x05 gives "ctrl", "alt" and 0 gives an empty list.
std::vector<std::string> modifier_words(uint8_t attribute) {
    std::vector<std::string> words;
    for (int bit = 0; bit < 8; bit++)
        if (attribute & (1 << bit)) words.push_back(MODIFIERS[bit]);
    return words;
}

// The reverse of modifier_words. Bits are merged with OR, so neither order nor a repeated word
// matters; spelling must match exactly, in lower case. On failure *ATTRIBUTE holds the bits of the
// words before the unknown one.
bool modifier_byte(const std::vector<std::string> &words, uint8_t *attribute, std::string *unknown) {
    *attribute = 0;
    for (const std::string &w : words) {
        int bit = 0;
        while (bit < 8 && w != MODIFIERS[bit]) bit++;
        if (bit == 8) {
            *unknown = w;
            return false;
        }
        *attribute = uint8_t(*attribute | (1 << bit));
    }
    return true;
}

} // namespace layouttext
