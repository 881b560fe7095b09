// Byte lists written as hex text, for tables of expected bytes and for messages:
// {0xEA, 0x00, 0xE9} <-> "EA 00 E9".
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace kbtest {

// "EA 00 E9" -> {0xEA, 0x00, 0xE9}
inline std::vector<uint8_t> hex_bytes(const std::string &text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(uint8_t(std::stoul(word, nullptr, 16)));
    return out;
}

// {0xEA, 0x00, 0xE9} -> "EA 00 E9" ("" for none)
inline std::string hex_text(const std::vector<uint8_t> &bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        snprintf(b, sizeof b, "%02X", v);
        if (!out.empty()) out += ' ';
        out += b;
    }
    return out;
}

} // namespace kbtest
