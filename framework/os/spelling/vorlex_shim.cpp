// The spelling engine's module (libvorlex.so): the engine entry points the framework's spell check
// calls, over Hunspell. The framework loads it from the program's own library folder.
//
// Languages: "vorlex.ini" in the engine's folder lists them in section [Languages] ("NumLanguages" and
// "Language0", "Language1", ...), each a name, a colon and the language's files separated by ';': the
// Hunspell affix file and dictionary file. The words the user adds go to a personal list, one word a
// line in UTF-8, in the user's folder ("vorlex-personal-<index>.dic"); ignored words last until the
// language is loaded again.
//
// Narrow texts are in the Windows-1252 code page the framework uses; UTF-16 texts are taken from
// version "4.0" on. Words are runs of letters, apostrophes and hyphens; a word's leading and trailing
// apostrophes and hyphens are not part of it.

#include "framework/os/utf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Engine {
    std::mutex lock;
    std::string folder; // where vorlex.ini is
    std::string user_folder; // where the personal lists go
    std::unique_ptr<Hunspell> speller;
    bool utf8 = true;
    int language = -1;
    std::string personal_path;
    std::unordered_set<std::string> ignored;
};

Engine& engine()
{
    static Engine e;
    return e;
}

// Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

char32_t cp1252_to_code(uint8_t b)
{
    return b >= 0x80 && b < 0xA0 ? char32_t(CP1252_HIGH[b - 0x80]) : char32_t(b);
}

// 0 when the code point has no Windows-1252 byte.
uint8_t code_to_cp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return uint8_t(c);
    for (int i = 0; i < 32; ++i)
        if (CP1252_HIGH[i] && CP1252_HIGH[i] == c)
            return uint8_t(0x80 + i);
    return 0;
}

bool letter_is(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    if (c < 0xC0)
        return false;
    if (c == 0xD7 || c == 0xF7)
        return false;
    // Latin, Greek, Cyrillic and the other alphabets from Latin-1 on; no punctuation blocks.
    return c < 0x2000 || (c >= 0x2C00 && c < 0x2E00) || (c >= 0xA640 && c < 0xA800)
        || (c >= 0xFB00 && c < 0xFB50);
}

bool word_char(char32_t c)
{
    return c == '\'' || c == '-' || c == 0x2019 || letter_is(c);
}

// A word in the dictionary's encoding (the typographic apostrophe as the plain one).
std::string dictionary_word(std::u16string word)
{
    std::replace(word.begin(), word.end(), u'\u2019', u'\'');
    if (engine().utf8)
        return os::utf16_to_utf8(word);
    std::string out;
    for (char16_t c : word)
        out += char(c < 0x100 ? c : '?');
    return out;
}

bool known(const std::u16string& word)
{
    Engine& e = engine();
    const std::string w = dictionary_word(word);
    return e.ignored.count(w) != 0 || e.speller->spell(w);
}

// The next word of a text from *position: [start, end) without the edge apostrophes and hyphens.
template <typename Decode> bool next_word(int length, int& position, int& start, int& end, Decode decode)
{
    while (position < length && !word_char(decode(position)))
        ++position;
    if (position >= length)
        return false;
    start = position;
    while (position < length && word_char(decode(position)))
        ++position;
    end = position;
    while (start < end && !letter_is(decode(start)))
        ++start;
    while (end > start && !letter_is(decode(end - 1)))
        --end;
    return true;
}

template <typename Decode> int find_misspelling(int length, int* position, int* count, Decode decode)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!position || !e.speller || *position < 0)
        return 0;
    int at = *position;
    int examined = 0;
    int found = 0;
    int start = 0, end = 0;
    while (next_word(length, at, start, end, decode)) {
        if (start == end)
            continue;
        ++examined;
        std::u16string word;
        for (int i = start; i < end; ++i)
            word += char16_t(decode(i));
        if (!known(word)) {
            *position = start;
            found = end - start;
            break;
        }
    }
    if (!found)
        *position = length; // nothing left: the search went to the end
    if (count)
        *count += examined;
    return found;
}

std::u16string narrow_word(const char* word, int length)
{
    std::u16string out;
    for (int i = 0; word && i < length; ++i)
        out += char16_t(cp1252_to_code(uint8_t(word[i])));
    return out;
}

std::string ini_value(
    const std::string& path, const std::string& section, const std::string& key, bool& found)
{
    found = false;
    std::ifstream in(path);
    if (!in)
        return std::string();
    std::string line;
    bool inside = false;
    const auto trim = [](std::string s) {
        const size_t a = s.find_first_not_of(" \t\r\n");
        const size_t b = s.find_last_not_of(" \t\r\n");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s;
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            inside = lower(line) == "[" + lower(section) + "]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inside && eq != std::string::npos && lower(trim(line.substr(0, eq))) == lower(key)) {
            found = true;
            return trim(line.substr(eq + 1));
        }
    }
    return std::string();
}

void personal_words_load(Engine& e)
{
    std::ifstream in(e.personal_path);
    std::string word;
    while (std::getline(in, word)) {
        if (!word.empty() && word.back() == '\r')
            word.pop_back();
        if (!word.empty())
            e.speller->add(word);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* sc_version()
{
    return "4.0";
}

// Where the language list is and where the personal lists go; the framework sets both before it
// loads a language.
__attribute__((visibility("default"))) void sc_set_folders(const char* folder, const char* user_folder)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    e.folder = folder ? folder : "";
    e.user_folder = user_folder ? user_folder : "";
}

__attribute__((visibility("default"))) int sc_load_language(int index, int)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    const std::string ini = e.folder + "/vorlex.ini";
    if (e.folder.empty() || !std::ifstream(ini))
        return -1;
    bool found = false;
    const int count = std::atoi(ini_value(ini, "Languages", "NumLanguages", found).c_str());
    if (index < 0 || index >= count)
        return -2;
    const std::string line = ini_value(ini, "Languages", "Language" + std::to_string(index), found);
    if (!found || line.empty())
        return -3;
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return -4;
    std::vector<std::string> files;
    std::string rest = line.substr(colon + 1);
    for (size_t start = 0; start <= rest.size();) {
        size_t semi = rest.find(';', start);
        if (semi == std::string::npos)
            semi = rest.size();
        std::string file = rest.substr(start, semi - start);
        const size_t a = file.find_first_not_of(" \t");
        if (a != std::string::npos)
            files.push_back(file.substr(a, file.find_last_not_of(" \t") - a + 1));
        start = semi + 1;
    }
    if (files.size() < 2)
        return -5;
    for (const std::string& file : files)
        if (!std::ifstream(file))
            return -7;
    auto speller = std::make_unique<Hunspell>(files[0].c_str(), files[1].c_str());
    const char* encoding = speller->get_dict_encoding().c_str();
    if (!encoding || !*encoding)
        return -8;
    e.utf8 = std::strcmp(encoding, "UTF-8") == 0;
    e.speller = std::move(speller);
    e.ignored.clear();
    e.language = index;
    e.personal_path = e.user_folder.empty()
        ? std::string()
        : e.user_folder + "/vorlex-personal-" + std::to_string(index) + ".dic";
    if (!e.personal_path.empty())
        personal_words_load(e);
    return 0;
}

__attribute__((visibility("default"))) int sc_get_language()
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    return e.speller ? e.language : -1;
}

__attribute__((visibility("default"))) int sc_find_misspelling(
    const char* text, int length, int* position, int* count, int)
{
    if (!text || length <= 0)
        return 0;
    return find_misspelling(
        length, position, count, [text](int i) { return cp1252_to_code(uint8_t(text[i])); });
}

__attribute__((visibility("default"))) int sc_find_misspelling_w(
    const char16_t* text, int length, int* position, int* count, int)
{
    if (!text || length <= 0)
        return 0;
    // Surrogates are no letters: a word ends at one.
    return find_misspelling(length, position, count, [text](int i) { return char32_t(text[i]); });
}

__attribute__((visibility("default"))) bool sc_is_misspelled(const char* word, int length, int)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!e.speller || !word || length <= 0)
        return true;
    return !known(narrow_word(word, length));
}

// Suggestions as zero-terminated Windows-1252 texts ending with an empty text; null for none.
__attribute__((visibility("default"))) char* sc_find_similar(const char* word, int length, int)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!e.speller || !word || length <= 0)
        return nullptr;
    std::string block;
    for (const std::string& suggestion : e.speller->suggest(dictionary_word(narrow_word(word, length)))) {
        std::u16string codes;
        if (e.utf8) {
            codes = os::utf8_to_utf16(suggestion);
        } else {
            for (char c : suggestion)
                codes += char16_t(uint8_t(c));
        }
        std::string narrow;
        for (char16_t c : codes) {
            const uint8_t b = code_to_cp1252(c);
            if (!b) {
                narrow.clear();
                break;
            }
            narrow += char(b);
        }
        if (!narrow.empty())
            block += narrow + '\0';
    }
    if (block.empty())
        return nullptr;
    block += '\0';
    char* out = static_cast<char*>(std::malloc(block.size()));
    if (out)
        std::memcpy(out, block.data(), block.size());
    return out;
}

__attribute__((visibility("default"))) void sc_free(void* block)
{
    std::free(block);
}

__attribute__((visibility("default"))) void sc_add_word(const char* word, int length, int)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!e.speller || !word || length <= 0)
        return;
    const std::string w = dictionary_word(narrow_word(word, length));
    if (w.find('\n') != std::string::npos || w.find('\r') != std::string::npos)
        return;
    e.speller->add(w);
    if (!e.personal_path.empty()) {
        std::ofstream out(e.personal_path, std::ios::app);
        out << w << '\n';
    }
}

__attribute__((visibility("default"))) void sc_add_ignore(const char* word, int length, int)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (e.speller && word && length > 0)
        e.ignored.insert(dictionary_word(narrow_word(word, length)));
}

} // extern "C"
