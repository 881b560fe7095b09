// A layout as text: what a code file holds, as a host-side value that goes to and
// from the layout model, JSON text and a list of differences.
//
// A saved code file is fully given by this value: WRITE_KEY fills every byte after a
// terminating zero with zeros and stores no other byte of the model, so a Layout
// read from a code file and written back gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/layout.h"

namespace layouttext {

constexpr int SYMBOL_MAX = SYMBOL_SIZE - 1;  // 12 characters
constexpr int CODES_MAX = KEYSTR_CODES - 1;  // 16 codes
constexpr int TEXT_MAX = REALSTR_SIZE - 1;   // 79 characters

// A key or a key-lock position: a code-file record.
struct Record {
    std::string symbol;  // code page 437, no zero byte, at most SYMBOL_MAX
    uint8_t code = 0;
    uint8_t attribute = 0;
};

// A key-string slot as the code file keeps it (bytes 0..17 and the display text).
struct Slot {
    std::string codes;  // the code bytes before the terminating zero, at most CODES_MAX
    uint8_t in_use = 0;
    std::string text;   // code page 437, no zero byte, at most TEXT_MAX
    bool blank() const { return codes.empty() && in_use == 0 && text.empty(); }
};

struct Layout {
    const KBCONFIG *config = nullptr;
    std::vector<Record> keys;  // by key index, N of them
    std::vector<Record> lock;  // by key-lock index, LOCK_POSITIONS of them
    std::vector<Slot> slots;   // by key index, N of them
};

bool operator==(const Record &a, const Record &b);
bool operator==(const Slot &a, const Slot &b);
bool operator==(const Layout &a, const Layout &b);

// A layout of CFG with every field empty or zero.
Layout blank_layout(const KBCONFIG *cfg);

// The layout model of the active configuration, and back into it.
Layout from_model();
void to_model(const Layout &layout);

// What a key's code and attribute make it: "code", "string" (attribute 1..N, the slot
// number), "null" (attribute 129) or "none" (code 0 with any other attribute).
const char *kind_of(const KBCONFIG *cfg, const Record &key);

// The words of an attribute byte's bits 0..7, and the byte of a list of them.
std::vector<std::string> modifier_words(uint8_t attribute);
bool modifier_byte(const std::vector<std::string> &words, uint8_t *attribute, std::string *unknown);

// The codes of a key string that types TEXT (code page 437) on the US PC keyboard:
// each character's key (set 2 make code) as the key-string field records it, Shift
// pressed (0x12) before a run of shifted characters and released (0x99) after it.
// False, with *WHY naming the first character no key types, when there is one, when
// TEXT is empty or when it takes more than CODES_MAX codes.
bool codes_of_text(const std::string &text, std::string *codes, std::string *why);

// LAYOUT as pretty-printed JSON, one key, key-lock position or slot per line.
std::string to_json(const Layout &layout);

// JSON TEXT as a layout of CFG into *LAYOUT; false, with one message naming the key or
// field in *ERROR, when TEXT is not a complete and valid layout of CFG.
bool from_json(const std::string &text, const KBCONFIG *cfg, Layout *layout, std::string *error);

// ---- files ----
// Every name may also be one that stands for a stream (host/files/files.h: "-",
// /dev/stdin, /dev/stdout, /dev/fd/N): read or written as that stream.

// The largest layout text read: a full layout's is under 100 KB.
constexpr size_t TEXT_LIMIT = 4u << 20;

// Results of reading a file: READ_OK, READ_FAILED (it cannot be read), READ_INVALID
// (it holds no layout of the build, or is longer than TEXT_LIMIT); *ERROR says why,
// as the one line of a message ("cannot read NAME: no such file").
enum ReadResult { READ_OK = 0, READ_FAILED = 1, READ_INVALID = 2 };

// Code file PATH through READ_KEY, which takes this build's size, or that size and
// padding after it, as a code file.
ReadResult read_code_file(const std::string &path, Layout *layout, std::string *error);

// LAYOUT into code file PATH through WRITE_KEY, the code file's own safe save: true
// when the file holds it (false for a layout of another build than the active one),
// else the message in *ERROR.
bool write_code_file(const Layout &layout, const std::string &path, std::string *error = nullptr);
// The layout in memory into code file PATH, the same way.
bool write_model_file(const std::string &path, std::string *error);

// Either kind of layout file, told by what it holds: a layout's text begins with "{"
// (after white space) and holds no zero byte; anything else is taken as a code file.
ReadResult read_layout_file(const std::string &path, Layout *layout, std::string *error);
// Such a file as the layout in memory, as the program holds a code file it read (the
// 120-key builds' right-arrow names in force first, as READ_CODEFILE puts them).
ReadResult read_layout_into_model(const std::string &path, std::string *error);

// The whole of file PATH, when it is no longer than TEXT_LIMIT (that is found before
// it is read). TEXT into PATH by the program's own safe replace (WORK_CREATE with
// SAFE_KEEP: a read-only PATH, or one that is no plain file, is never replaced, and
// it stays what it is); "" when done, else the message.
ReadResult read_text_file(const std::string &path, std::string *bytes, std::string *error);
std::string write_text_file(const std::string &path, const std::string &text);

// UTF8 in quotes, as JSON writes a text.
std::string quoted_text(const std::string &utf8);

// The differences from A to B (one configuration), one line each, in key order.
std::vector<std::string> differences(const Layout &a, const Layout &b);

} // namespace layouttext
