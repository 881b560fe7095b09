// A layout as JSON text. Written one entry per line, so that a change to a key is a
// one-line change of the file; read back with every value checked.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "host/layouttext/cp437.h"
#include "host/layouttext/layouttext.h"

namespace layouttext {

namespace {

using json = nlohmann::ordered_json;

constexpr const char *FORMAT = "kbprog-layout";
constexpr int VERSION = 1;

// A value on one line: ", " between members and elements, ": " after a name.
std::string one_line(const json &v) {
    std::string out;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            out += (out.empty() ? "" : ", ") + json(it.key()).dump() + ": " + one_line(it.value());
        return "{" + out + "}";
    }
    if (v.is_array()) {
        for (const json &e : v) out += (out.empty() ? "" : ", ") + one_line(e);
        return "[" + out + "]";
    }
    return v.dump(-1, ' ', false);
}

std::string list_member(const char *name, const std::vector<json> &entries, bool last) {
    std::string out = std::string("  \"") + name + "\": [";
    for (size_t i = 0; i < entries.size(); i++) out += (i ? ",\n    " : "\n    ") + one_line(entries[i]);
    out += entries.empty() ? "]" : "\n  ]";
    return out + (last ? "\n" : ",\n");
}

json record_json(const char *id, int number, const Record &r) {
    json e;
    e[id] = number;
    e["symbol"] = cp437_to_utf8(r.symbol);
    e["code"] = r.code;
    e["attribute"] = r.attribute;
    return e;
}

} // namespace

std::string to_json(const Layout &l) {
    const KBCONFIG *cfg = l.config;
    std::vector<json> keys, lock, strings;
    for (int i = 0; i < cfg->KEYS; i++) {
        json e = record_json("key", i + 1, l.keys[i]);
        const char *kind = kind_of(cfg, l.keys[i]);
        e["kind"] = kind;
        if (std::string(kind) == "code") e["modifiers"] = modifier_words(l.keys[i].attribute);
        e["matrix"] = cfg->MATRIXTBL[i];
        keys.push_back(e);
    }
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        json e = record_json("position", p + 1, l.lock[p]);
        e["modifiers"] = modifier_words(l.lock[p].attribute);
        lock.push_back(e);
    }
    for (int i = 0; i < cfg->KEYS; i++) {
        const Slot &s = l.slots[i];
        if (s.blank()) continue;
        json e;
        e["slot"] = i + 1;
        e["in_use"] = s.in_use;
        e["codes"] = json::array();
        for (char c : s.codes) e["codes"].push_back(uint8_t(c));
        e["text"] = cp437_to_utf8(s.text);
        strings.push_back(e);
    }
    return std::string("{\n") + "  \"format\": " + json(FORMAT).dump() + ",\n" +
           "  \"version\": " + std::to_string(VERSION) + ",\n" + "  \"build\": " + json(cfg->NAME).dump() + ",\n" +
           list_member("keys", keys, false) + list_member("key_lock", lock, false) + list_member("strings", strings, true) +
           "}\n";
}

// ---- reading ------------------------------------------------------------------

namespace {

// Builds the parsed value from the parser's events, in time linear in the text, and
// watches the parse: it ends the parse at a depth no layout needs, refuses a number
// beyond what a double holds, and finds the first field that an object of the text
// holds twice: the path of the object, the field's name and, when the object is an
// entry of a list at the top or lies inside one, that entry as the text gave it (the
// value keeps a field's first value only, so the entry is kept as it ends).
class Builder : public nlohmann::json_sax<json> {
public:
    // A layout nests four deep; the parse ends at this depth, before anything
    // (messages, the value's own copy) recurses through a deeper text.
    static constexpr size_t MAX_DEPTH = 16;

    // One step of a path: a member's name, or an array's element by its position.
    struct Step {
        bool position = false;
        std::string name;  // a member
        size_t index = 0;  // an element
    };

    explicit Builder(const std::string &text) : text_(text) {}

    json root;
    std::string error;       // why the parse ended: the place and the fault
    bool found = false;      // a field given twice
    std::vector<Step> path;  // from the top, of the object that holds it
    std::string name;
    bool have_entry = false;
    json entry;  // the top-level member's element that holds the field given twice

    bool null() override { return value(json(nullptr)); }
    bool boolean(bool v) override { return value(json(v)); }
    bool number_integer(number_integer_t v) override { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return value(json(v)); }
    bool string(string_t &v) override { return value(json(std::move(v))); }
    bool binary(binary_t &) override { return fail(0, "binary data"); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &k) override {
        Frame &f = frames_.back();
        f.skip = !f.names.insert(k).second;
        if (f.skip && !found) {
            found = true;
            for (size_t i = 1; i < frames_.size(); i++) path.push_back(frames_[i].step);
            name = k;
        }
        f.name = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string &token, const nlohmann::detail::exception &ex) override {
        if (!error.empty()) return false; // the depth, already said
        if (ex.id == 406) return fail(position, "number " + token + " is out of range"); // beyond a double
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
        std::string what = ex.what();
        size_t at = what.find(" at line ");
        error = at == std::string::npos ? what : what.substr(at + 4);
        return false;
    }

    // "line L, column C: WHAT" at byte POSITION, counted as the parser counts.
    bool fail(size_t position, const std::string &what) {
        size_t line = 1, start = 0;
        for (size_t i = 0; i < position && i < text_.size(); i++)
            if (text_[i] == '\n') line++, start = i + 1;
        error = "line " + std::to_string(line) + ", column " + std::to_string(position - start) + ": " + what;
        return false;
    }

private:
    struct Frame {
        json *value = nullptr;
        size_t next = 0;                        // position of the next element of an array
        std::string name;                       // the member being read in an object
        bool skip = false;                      // it is given twice: its value is dropped
        std::unordered_set<std::string> names;  // the members seen in an object
        Step step;                              // this container's place in its parent
        std::unique_ptr<json> own;              // a member given twice holds its value here
    };
    const std::string &text_;
    std::vector<Frame> frames_;

    // V into the container being read: the element of an array, or the member of an
    // object (put at the object's end without a search: a name given twice is never
    // put in again). A pointer to where it now is, or nullptr when it is dropped.
    json *place(json v, Step *step) {
        if (frames_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame &f = frames_.back();
        if (f.value->is_array()) {
            step->position = true;
            step->index = f.next++;
            f.value->get_ref<json::array_t &>().push_back(std::move(v));
            return &f.value->get_ref<json::array_t &>().back();
        }
        step->name = f.name;
        if (f.skip) return nullptr;
        json::object_t::Container &members = f.value->get_ref<json::object_t &>();
        members.emplace_back(f.name, std::move(v));
        return &members.back().second;
    }

    bool value(json v) {
        Step step;
        place(std::move(v), &step);
        return true;
    }

    bool open(json container) {
        if (frames_.size() >= MAX_DEPTH) {
            error = "values nested more than " + std::to_string(MAX_DEPTH) + " deep";
            return false;
        }
        Frame f;
        f.value = place(container, &f.step);
        if (!f.value) { // a member given twice: read into a value of its own, then forgotten
            f.own = std::make_unique<json>(std::move(container));
            f.value = f.own.get();
        }
        frames_.push_back(std::move(f));
        return true;
    }

    bool close() {
        // The third level is an element of a top-level member: the entry.
        if (found && !have_entry && frames_.size() == 3 && path.size() >= 2) {
            entry = *frames_.back().value;
            have_entry = true;
        }
        frames_.pop_back();
        return true;
    }
};

// The three lists of entries and how their entries are named.
struct List {
    enum Which { KEYS, LOCK, STRINGS } which;
    const char *member;  // "keys"
    const char *id;      // the field that numbers an entry: "key"
    const char *word;    // an entry in messages: "key 5"
    int count;           // entries are numbered 1..count
};

class Reader {
public:
    Reader(const KBCONFIG *cfg, Layout *out) : cfg(cfg), out(out) {}

    bool read(const std::string &text, std::string *error);

private:
    const KBCONFIG *cfg;
    Layout *out;
    std::string fail;  // the first problem found

    bool problem(const std::string &what) {
        if (fail.empty()) fail = what;
        return false;
    }

    List keys_list() const { return {List::KEYS, "keys", "key", "key", cfg->KEYS}; }
    static List lock_list() { return {List::LOCK, "key_lock", "position", "key-lock", LOCK_POSITIONS}; }
    List strings_list() const { return {List::STRINGS, "strings", "slot", "string", cfg->KEYS}; }

    std::string entry_name(const Builder &watch) const;
    bool only_fields(const json &obj, const std::string &where, std::initializer_list<const char *> names);
    bool integer(const json &obj, const std::string &where, const char *field, long lo, long hi, long *value);
    bool text(const json &obj, const std::string &where, const char *field, int max, std::string *bytes);
    bool entries(const json &doc, const List &list);
    bool record(const json &e, const std::string &where, bool is_key, int index, Record *r);
    bool helpers(const json &e, const std::string &where, int index, const Record &r);
    bool slot(const json &e, const std::string &where, Slot *s);
    bool check_top(const json &doc);
};

// An integer V of the text (signed, or unsigned up to 2^64 - 1) within LO..HI.
bool in_range(const json &v, long lo, long hi) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() >= uint64_t(std::max(lo, 0L)) && v.get<uint64_t>() <= uint64_t(hi);
    return v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
}

std::string hex2(int v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

bool Reader::read(const std::string &text, std::string *error) {
    // A zero byte would end the parser's input there, whatever follows it.
    size_t zero = text.find('\0');
    Builder built(text);
    if (zero != std::string::npos) {
        built.fail(zero + 1, "a zero byte, which no layout text holds");
        *error = built.error;
        return false;
    }
    if (!json::sax_parse(text, &built)) {
        *error = built.error;
        return false;
    }
    if (built.found) {
        std::string where = entry_name(built);
        *error = (where.empty() ? "" : where + ": ") + "field " + quoted_text(built.name) + " given twice";
        return false;
    }
    const json &doc = built.root;
    *out = blank_layout(cfg);
    if (!check_top(doc) || !entries(doc, keys_list()) || !entries(doc, lock_list()) ||
        !entries(doc, strings_list())) {
        *error = fail;
        return false;
    }
    return true;
}

// "key 5" (or "keys entry 3" while its number is unknown) for the entry that holds the
// field given twice, or "field \"keys\"" for a member of the top that is no list of
// entries; "" for the top itself.
std::string Reader::entry_name(const Builder &watch) const {
    const std::vector<Builder::Step> &path = watch.path;
    if (path.empty() || path[0].position) return ""; // the top, or a top that is no object
    for (const List &list : {keys_list(), lock_list(), strings_list()}) {
        if (path[0].name != list.member || path.size() < 2 || !path[1].position || !watch.have_entry) continue;
        const json &e = watch.entry;
        if (e.is_object() && e.contains(list.id) && e[list.id].is_number_integer())
            return std::string(list.word) + " " + e[list.id].dump();
        return std::string(list.member) + " entry " + std::to_string(path[1].index + 1);
    }
    return "field " + quoted_text(path[0].name);
}

bool Reader::only_fields(const json &obj, const std::string &where, std::initializer_list<const char *> names) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char *n : names) known = known || it.key() == n;
        if (!known) return problem(where + (where.empty() ? "" : ": ") + "unknown field " + quoted_text(it.key()));
    }
    return true;
}

// Field FIELD of OBJ, an integer LO..HI, into *VALUE.
bool Reader::integer(const json &obj, const std::string &where, const char *field, long lo, long hi, long *value) {
    std::string at = where + (where.empty() ? "" : ": ");
    if (!obj.contains(field)) return problem(at + "field \"" + field + "\" missing");
    const json &v = obj[field];
    if (!v.is_number_integer()) return problem(at + field + " " + one_line(v) + " is not an integer");
    if (!in_range(v, lo, hi))
        return problem(at + field + " " + v.dump() + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    *value = long(v.get<int64_t>());
    return true;
}

// Field FIELD of OBJ, a text of at most MAX characters of code page 437, into *BYTES.
bool Reader::text(const json &obj, const std::string &where, const char *field, int max, std::string *bytes) {
    if (!obj.contains(field)) return problem(where + ": field \"" + field + "\" missing");
    const json &v = obj[field];
    if (!v.is_string()) return problem(where + ": " + field + " " + one_line(v) + " is not a text");
    std::string why;
    if (!utf8_to_cp437(v.get<std::string>(), bytes, &why)) return problem(where + ": " + field + ": " + why);
    if (int(bytes->size()) > max)
        return problem(where + ": " + field + " has " + std::to_string(bytes->size()) + " characters, at most " +
                       std::to_string(max));
    return true;
}

bool Reader::check_top(const json &doc) {
    if (!doc.is_object()) return problem("not a kbprog-layout file: the text is no JSON object");
    if (!doc.contains("format") || doc["format"] != FORMAT)
        return problem("not a kbprog-layout file: field \"format\" is not \"" + std::string(FORMAT) + "\"");
    long version = 0;
    if (!integer(doc, "", "version", 0, 0x7FFFFFFF, &version)) return false;
    if (version != VERSION)
        return problem("version " + std::to_string(version) + " is not read here (only " + std::to_string(VERSION) + ")");
    if (!only_fields(doc, "", {"format", "version", "build", "keys", "key_lock", "strings"})) return false;
    if (!doc.contains("build")) return problem("field \"build\" missing");
    if (doc["build"] != cfg->NAME)
        return problem("build " + one_line(doc["build"]) + " does not match " + cfg->NAME);
    return true;
}

// The entries of LIST in DOC into the layout: each number 1..count at most once, and
// every one of them in the keys and the key lock.
bool Reader::entries(const json &doc, const List &list) {
    if (!doc.contains(list.member)) return problem(std::string("field \"") + list.member + "\" missing");
    const json &all = doc[list.member];
    if (!all.is_array()) return problem(std::string(list.member) + " is not a list");
    std::vector<bool> seen(size_t(list.count), false);
    for (size_t j = 0; j < all.size(); j++) {
        const json &e = all[j];
        std::string entry = std::string(list.member) + " entry " + std::to_string(j + 1);
        if (!e.is_object()) return problem(entry + " is not an object");
        long number = 0;
        if (!integer(e, entry, list.id, 1, list.count, &number)) return false;
        std::string where = std::string(list.word) + " " + std::to_string(number);
        if (seen[size_t(number - 1)]) return problem(where + " given twice");
        seen[size_t(number - 1)] = true;
        int index = int(number - 1);
        bool ok = list.which == List::KEYS   ? record(e, where, true, index, &out->keys[size_t(index)])
                  : list.which == List::LOCK ? record(e, where, false, index, &out->lock[size_t(index)])
                                             : slot(e, where, &out->slots[size_t(index)]);
        if (!ok) return false;
    }
    for (int n = 0; list.which != List::STRINGS && n < list.count; n++)
        if (!seen[size_t(n)]) return problem(std::string(list.word) + " " + std::to_string(n + 1) + " missing");
    return true;
}

bool Reader::record(const json &e, const std::string &where, bool is_key, int index, Record *r) {
    bool known = is_key ? only_fields(e, where, {"key", "symbol", "code", "attribute", "kind", "modifiers", "matrix"})
                        : only_fields(e, where, {"position", "symbol", "code", "attribute", "modifiers"});
    long code = 0, attribute = 0;
    if (!known || !text(e, where, "symbol", SYMBOL_MAX, &r->symbol) || !integer(e, where, "code", 0, 255, &code) ||
        !integer(e, where, "attribute", 0, 255, &attribute))
        return false;
    r->code = uint8_t(code);
    r->attribute = uint8_t(attribute);
    return helpers(e, where, is_key ? index : -1, *r);
}

// The fields that only help a reader (kind, modifiers, matrix): each may be left out,
// and one that is given must say what the rest of the entry says. INDEX: the key
// index, or -1 for a key-lock position (no kind, no matrix; always modifiers).
bool Reader::helpers(const json &e, const std::string &where, int index, const Record &r) {
    std::string kind = index < 0 ? "code" : kind_of(cfg, r);
    if (e.contains("kind") && e["kind"] != kind)
        return problem(where + ": kind " + one_line(e["kind"]) + " does not match code " + hex2(r.code) +
                       " and attribute " + hex2(r.attribute) + " (kind " + quoted_text(kind) + ")");
    if (e.contains("matrix") && e["matrix"] != cfg->MATRIXTBL[index])
        return problem(where + ": matrix " + one_line(e["matrix"]) + " does not match this build's matrix code " +
                       std::to_string(cfg->MATRIXTBL[index]));
    if (!e.contains("modifiers")) return true;
    if (kind != "code") return problem(where + ": modifiers given for a key of kind " + quoted_text(kind));
    const json &m = e["modifiers"];
    std::vector<std::string> words;
    for (size_t k = 0; m.is_array() && k < m.size() && m[k].is_string(); k++) words.push_back(m[k].get<std::string>());
    if (!m.is_array() || words.size() != m.size())
        return problem(where + ": modifiers " + one_line(m) + " is not a list of words");
    uint8_t bits = 0;
    std::string unknown;
    if (!modifier_byte(words, &bits, &unknown)) return problem(where + ": modifiers: unknown word " + quoted_text(unknown));
    if (bits != r.attribute)
        return problem(where + ": modifiers " + one_line(m) + " do not match attribute " + hex2(r.attribute) + " (" +
                       one_line(json(modifier_words(r.attribute))) + ")");
    return true;
}

// A slot; one given by its "text" alone (no "codes") is the key string that types the
// text on the US keyboard, in use unless "in_use" says otherwise.
bool Reader::slot(const json &e, const std::string &where, Slot *s) {
    long in_use = 1;
    if (!only_fields(e, where, {"slot", "in_use", "codes", "text"})) return false;
    if (!e.contains("codes") && e.contains("text")) {
        std::string why;
        if ((e.contains("in_use") && !integer(e, where, "in_use", 0, 255, &in_use)) ||
            !text(e, where, "text", TEXT_MAX, &s->text))
            return false;
        s->in_use = uint8_t(in_use);
        if (!codes_of_text(s->text, &s->codes, &why)) return problem(where + ": text " + one_line(e["text"]) + ": " + why);
        return true;
    }
    if (!integer(e, where, "in_use", 0, 255, &in_use)) return false;
    s->in_use = uint8_t(in_use);
    if (!e.contains("codes")) return problem(where + ": field \"codes\" missing");
    const json &codes = e["codes"];
    if (!codes.is_array()) return problem(where + ": codes " + one_line(codes) + " is not a list");
    if (int(codes.size()) > CODES_MAX)
        return problem(where + ": codes has " + std::to_string(codes.size()) + " entries, at most " + std::to_string(CODES_MAX));
    for (size_t k = 0; k < codes.size(); k++) {
        const json &c = codes[k];
        std::string entry = " (codes entry " + std::to_string(k + 1) + ")";
        if (!c.is_number_integer()) return problem(where + ": code " + one_line(c) + entry + " is not an integer");
        if (c == 0) return problem(where + ": codes entry " + std::to_string(k + 1) + " is 0; a key string holds no 0");
        if (!in_range(c, 1, 255)) return problem(where + ": code " + c.dump() + entry + " is out of range 1..255");
        s->codes += char(c.get<int>());
    }
    return text(e, where, "text", TEXT_MAX, &s->text);
}

} // namespace

std::string quoted_text(const std::string &utf8) { return json(utf8).dump(-1, ' ', false, json::error_handler_t::replace); }

bool from_json(const std::string &text, const KBCONFIG *cfg, Layout *layout, std::string *error) {
    Layout result;
    if (!Reader(cfg, &result).read(text, error)) return false;
    *layout = result;
    return true;
}

} // namespace layouttext
