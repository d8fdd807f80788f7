// Any bytes as the texts that go into the desktop entries the program writes: a shortcut (the autostart
// entry's kind) and an "Open With" entry (the "Play with" verb's kind), in a home folder of the target's
// own. Byte 0 chooses the kind; the texts are separated by 0x1E and the items of a list by 0x1F; each
// byte is a character, and a byte from 0xF0 up makes one UTF-16 unit of the two bytes after it.
//
// An entry that is written must read back by the desktop-entry rules as exactly what was asked: one
// "[Desktop Entry]" group of the expected keys, each once; UTF-8 text without control characters; the
// name as given; and an Exec line whose arguments, unquoted, are the program and the arguments as given
// (the opened file's field code in its place). A call that refuses writes nothing.
#include "framework/platform/folders.h"
#include "framework/platform/path_internal.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

std::vector<std::u16string> fields_of(const uint8_t* data, size_t size)
{
    std::vector<std::u16string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (c == 0x1E)
            fields.emplace_back();
        else if (c >= 0xF0 && i + 2 < size) {
            fields.back().push_back(char16_t((data[i + 1] << 8) | data[i + 2]));
            i += 2;
        } else
            fields.back().push_back(char16_t(c));
    }
    return fields;
}

Texts items_of(const std::u16string& field)
{
    Texts items;
    if (field.empty())
        return items;
    items.emplace_back();
    for (char16_t c : field) {
        if (c == 0x1F)
            items.emplace_back();
        else
            items.back().push_back(c);
    }
    return items;
}

String string_of(const std::u16string& text)
{
    return path_detail::string_of(text);
}

bool valid_utf8(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// A value with the escapes of a desktop entry's strings taken out; false for an escape there is none of.
bool value_unescaped(const std::string& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out.push_back(value[i]);
            continue;
        }
        if (++i == value.size())
            return false;
        switch (value[i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            return false;
        }
    }
    return true;
}

// The arguments of an Exec value by its own rules: blanks separate them; a double-quoted one has '"',
// '`', '$' and '\' escaped by a backslash; "%%" is a percent sign, and any other field code than %f is
// refused. The field code stays in its argument as "%f".
bool exec_arguments(const std::string& exec, std::vector<std::string>& out)
{
    out.clear();
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (exec[i] == '"') {
            for (++i;; ++i) {
                if (i >= exec.size())
                    return false;
                const char c = exec[i];
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (++i >= exec.size())
                        return false;
                    const char next = exec[i];
                    if (next != '"' && next != '`' && next != '$' && next != '\\')
                        return false;
                    argument.push_back(next);
                } else if (c == '`' || c == '$') {
                    return false;
                } else if (c == '%') {
                    if (++i >= exec.size() || exec[i] != '%')
                        return false;
                    argument.push_back('%');
                } else {
                    argument.push_back(c);
                }
            }
            ++i;
            if (i < exec.size() && exec[i] != ' ')
                return false;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                const char c = exec[i];
                if (c == '%') {
                    if (++i >= exec.size() || (exec[i] != '%' && exec[i] != 'f'))
                        return false;
                    argument += exec[i] == 'f' ? "%f" : "%";
                } else if (std::string("\"'\\><~|&;$*?#`\t").find(c) != std::string::npos) {
                    return false;
                } else {
                    argument.push_back(c);
                }
            }
        }
        out.push_back(argument);
    }
    return true;
}

std::string native(const std::u16string& text)
{
    std::string out;
    if (!path_detail::native_of(string_of(text), out))
        std::abort();
    return out;
}

// Reads the entry written at path and checks it against the keys and the Exec arguments expected.
void entry_check(const std::string& path, const std::map<std::string, std::string>& keys,
    const std::vector<std::string>& arguments)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!valid_utf8(text))
        std::abort();
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            std::abort();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            std::abort(); // every line ends with its line break
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty() || lines[0] != "[Desktop Entry]")
        std::abort();
    std::map<std::string, std::string> found;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t equals = lines[i].find('=');
        if (equals == std::string::npos || equals == 0)
            std::abort();
        const std::string key = lines[i].substr(0, equals);
        for (char c : key)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                std::abort();
        std::string value;
        if (!value_unescaped(lines[i].substr(equals + 1), value) || !found.emplace(key, value).second)
            std::abort();
    }
    std::vector<std::string> exec;
    if (found.size() != keys.size() + 1 || !exec_arguments(found["Exec"], exec) || exec != arguments)
        std::abort();
    for (const auto& [key, value] : keys) {
        const auto at = found.find(key);
        if (at == found.end() || at->second != value)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    std::vector<std::u16string> fields = fields_of(data + 1, size - 1);
    fields.resize(6);
    const std::string folder = fuzz_home_at("entries");
    const std::string path = folder + "/fuzz entry.desktop";
    std::remove(path.c_str());
    String path_wide;
    path_wide.assign_widened_cstr(path.c_str());

    if (data[0] & 1) {
        // An "Open With" entry: name, program, arguments before, file prefix, arguments after, types.
        const Texts before = items_of(fields[2]), after = items_of(fields[4]);
        std::vector<String> before_strings, after_strings;
        for (const std::u16string& text : before)
            before_strings.push_back(string_of(text));
        for (const std::u16string& text : after)
            after_strings.push_back(string_of(text));
        std::vector<std::string> types;
        for (const std::u16string& text : items_of(fields[5])) {
            std::string type;
            for (char16_t c : text)
                type.push_back(char(c));
            types.push_back(type);
        }
        const bool written = open_with_entry_create(path_wide, string_of(fields[0]), string_of(fields[1]),
            before_strings, string_of(fields[3]), after_strings, types);
        if (!written) {
            if (std::ifstream(path).good())
                std::abort();
            return 0;
        }
        std::string type_list;
        for (const std::string& type : types)
            type_list += type + ";";
        std::vector<std::string> arguments { native(fields[1]) };
        for (const std::u16string& text : before)
            arguments.push_back(native(text));
        arguments.push_back(native(fields[3]) + "%f");
        for (const std::u16string& text : after)
            arguments.push_back(native(text));
        entry_check(path,
            { { "Type", "Application" }, { "Name", native(fields[0]) }, { "NoDisplay", "true" },
                { "MimeType", type_list } },
            arguments);
    } else {
        // A shortcut: program, arguments (blank-separated, none holding a blank or a quote), working
        // folder, icon.
        Texts arguments_given;
        std::u16string argument_text;
        for (const std::u16string& item : items_of(fields[1])) {
            std::u16string plain;
            for (char16_t c : item)
                if (c != u' ' && c != u'\t' && c != u'"')
                    plain.push_back(c);
            if (plain.empty())
                continue;
            arguments_given.push_back(plain);
            argument_text += (argument_text.empty() ? u"" : u" ") + plain;
        }
        String link = String((folder + "/fuzz entry").c_str());
        String link_wide;
        link_wide.assign_widened_cstr(link.data());
        const bool written = shortcut_create(link_wide, string_of(fields[0]), string_of(argument_text),
            string_of(fields[2]), string_of(fields[3]), 0);
        if (!written) {
            if (std::ifstream(path).good())
                std::abort();
            return 0;
        }
        std::vector<std::string> arguments { native(fields[0]) };
        for (const std::u16string& text : arguments_given)
            arguments.push_back(native(text));
        std::map<std::string, std::string> keys { { "Type", "Application" }, { "Name", "fuzz entry" },
            { "Icon", native(fields[3].empty() ? fields[0] : fields[3]) } };
        // The working folder as written: blanks around it and closing slashes taken off.
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        std::u16string working = fields[2];
        while (!working.empty() && blank(working.front()))
            working.erase(working.begin());
        while (!working.empty() && blank(working.back()))
            working.pop_back();
        while (working.size() > 1 && working.back() == u'/')
            working.pop_back();
        if (!working.empty())
            keys["Path"] = native(working);
        entry_check(path, keys, arguments);
    }
    return 0;
}
