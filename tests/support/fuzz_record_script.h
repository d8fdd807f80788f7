#pragma once
// Fuzz input for the program's record files (projects, the per-user data file) as a script of keys, so
// that seeds are short texts written by hand and changes to them reach the keys a loader reads. One
// line each:
//   i NAME=-12          an integer            u NAME=4000000000   an unsigned integer
//   d NAME=1.5e3        a double              b NAME=1            a bool
//   s NAME=text         a narrow text         w NAME=text         a UTF-16 text
//   [NAME               enters a group        ]                   leaves it
// In texts "\xHH" is any byte and, in a UTF-16 text, "\uHHHH" any unit. A script that starts with
// "RAW\n" is no script: the bytes after that line are the file itself.

#include "framework/core/var.h"
#include "framework/persistence/record_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzz_record {

inline int hex_digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
        : c >= 'a' && c <= 'f'  ? c - 'a' + 10
        : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                : -1;
}

inline uint32_t hex_at(const std::string& text, size_t at, size_t digits, bool& ok)
{
    uint32_t value = 0;
    ok = at + digits <= text.size();
    for (size_t i = 0; ok && i < digits; ++i) {
        const int d = hex_digit(text[at + i]);
        ok = d >= 0;
        value = value * 16 + uint32_t(d < 0 ? 0 : d);
    }
    return value;
}

inline std::string bytes_of(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool ok = false;
        if (text[i] == '\\' && i + 3 < text.size() + 0 && text[i + 1] == 'x') {
            const uint32_t value = hex_at(text, i + 2, 2, ok);
            if (ok) {
                out.push_back(char(value));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

inline std::u16string units_of(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool ok = false;
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'x')) {
            const size_t digits = text[i + 1] == 'u' ? 4 : 2;
            const uint32_t value = hex_at(text, i + 2, digits, ok);
            if (ok) {
                out.push_back(char16_t(value));
                i += 1 + digits;
                continue;
            }
        }
        out.push_back(char16_t(static_cast<unsigned char>(text[i])));
    }
    return out;
}

// Writes the file the input describes at path (narrow, plain ASCII); false when the record file could
// not be written.
inline bool record_file_write(const std::string& path, const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 4, "RAW\n") == 0) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input.substr(4);
        return true;
    }
    RecordFile file;
    if (!file.create(String(path.c_str())) || !file.record_begin(0))
        return false;
    RecordFileArchive& archive = file.archive();
    archive.storing_set(true);
    int depth = 0;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line == "]") {
            if (depth > 0) {
                archive.group_leave();
                --depth;
            }
            continue;
        }
        if (line.size() > 1 && line[0] == '[') {
            if (depth < 8 && archive.group_enter(line.substr(1).c_str()))
                ++depth;
            continue;
        }
        const size_t equals = line.find('=');
        if (line.size() < 3 || line[1] != ' ' || equals == std::string::npos)
            continue;
        const std::string name = line.substr(2, equals - 2);
        const std::string value = line.substr(equals + 1);
        Var var;
        switch (line[0]) {
        case 'i':
            var.set_int(int32_t(std::strtol(value.c_str(), nullptr, 10)));
            break;
        case 'u':
            var.set_uint(uint32_t(std::strtoul(value.c_str(), nullptr, 10)));
            break;
        case 'd':
            var.set_double(std::strtod(value.c_str(), nullptr));
            break;
        case 'b':
            var.set_bool(value == "1" ? 1 : 0);
            break;
        case 's': {
            const std::string bytes = bytes_of(value);
            var.set_bytes(bytes.data(), int32_t(bytes.size()));
            break;
        }
        case 'w': {
            const std::u16string units = units_of(value);
            var.set_wide(units.data(), int32_t(units.size()));
            break;
        }
        default:
            continue;
        }
        archive.exchange(name.c_str(), var);
    }
    while (depth-- > 0)
        archive.group_leave();
    const bool written = file.record_end();
    file.close();
    return written;
}

} // namespace fuzz_record
