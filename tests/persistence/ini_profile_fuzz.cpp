// Treats arbitrary bytes as an INI file on disk: the first line of the input names a section and a key
// (separated by a tab), the rest is the file. Reads of that key and of others must not crash; a write of
// a value under a name the writer accepts must read back as written, and every other value read before
// the write must read the same after it.
#include "framework/persistence/ini_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

std::string g_folder;

std::string folder()
{
    if (g_folder.empty()) {
        char pattern[] = "/tmp/ini-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_folder = pattern;
        std::atexit([] {
            ::unlink((g_folder + "/fuzz.ini").c_str());
            ::rmdir(g_folder.c_str());
        });
    }
    return g_folder;
}

std::string text_of(const String& s)
{
    return std::string(s.data(), size_t(s.length()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line_end = input.find('\n');
    const std::string names = line_end == std::string::npos ? input : input.substr(0, line_end);
    const std::string file = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);
    const size_t tab = names.find('\t');
    std::string section = names.substr(0, tab);
    std::string key = tab == std::string::npos ? std::string("k") : names.substr(tab + 1);
    section.erase(std::strlen(section.c_str()));
    key.erase(std::strlen(key.c_str()));

    const std::string path_text = folder() + "/fuzz.ini";
    std::ofstream(path_text, std::ios::binary | std::ios::trunc) << file;
    const String path(path_text.c_str());

    (void)ini_read_string(section.c_str(), key.c_str(), "default", path);
    (void)ini_read_int(section.c_str(), key.c_str(), 7, path);
    String unescaped;
    (void)ini_read_string_unescaped(&unescaped, section.c_str(), key.c_str(), path);
    String other_before;
    const bool other_present = ini_read_string_if_present(&other_before, "Other", "kept", path);

    const std::string value = "v=" + std::to_string(size) + " [x]";
    if (ini_write_string(section.c_str(), key.c_str(), value.c_str(), path)) {
        String back;
        if (!ini_read_string_if_present(&back, section.c_str(), key.c_str(), path) || text_of(back) != value)
            std::abort();
        // A key of another section that came before the written one keeps its value.
        String other_after;
        const bool still = ini_read_string_if_present(&other_after, "Other", "kept", path);
        const size_t first = section.find_first_not_of(" \t");
        const size_t last = section.find_last_not_of(" \t");
        const std::string trimmed
            = first == std::string::npos ? std::string() : section.substr(first, last - first + 1);
        if (strcasecmp(trimmed.c_str(), "Other") != 0
            && (still != other_present || text_of(other_after) != text_of(other_before)))
            std::abort();
    }
    (void)ini_key_delete(section.c_str(), key.c_str(), path);
    return 0;
}
