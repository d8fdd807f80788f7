#pragma once
// VorlexLibrary: the binding to the spelling engine's module. The module (libvorlex.so) is taken from
// the program's own library folder, never from a data folder; the language list "vorlex.ini" and the
// spell check window's placement live in the engine's data folder. One global binding holds the module
// and its entry points and wraps every call the framework makes; a missing entry point answers as the
// engine would when it has nothing to say.

#include "framework/core/string.h"
#include "framework/platform/dynamic_library.h"

#include <cstdint>
#include <vector>

class WindowBase;

class VorlexLibrary {
public:
    using LoadLanguage = int (*)(int, int);
    using GetLanguage = int (*)();
    using Version = const char* (*)();
    using FindMisspelling = int (*)(const char*, int, int*, int*, int);
    using FindMisspellingWide = int (*)(const char16_t*, int, int*, int*, int);
    using FindSimilar = char* (*)(const char*, int, int);
    using Free = void (*)(void*);
    using IsMisspelled = bool (*)(const char*, int, int);
    using AddWord = void (*)(const char*, int, int);
    using SetFolders = void (*)(const char*, const char*);

    VorlexLibrary() = default;
    VorlexLibrary(const VorlexLibrary&) = delete;
    VorlexLibrary& operator=(const VorlexLibrary&) = delete;

    // The module is loaded, or its file is in the library folder.
    bool available() const;
    bool is_loaded() const { return m_module.is_loaded(); }
    // Loads the module and resolves its entry points; false (unloaded) without sc_load_language.
    bool load();
    void unload();

    // Engine calls; without the entry point: -6, -1, "1.0", 0, true, nothing.
    int32_t language_load(int32_t language);
    int32_t language_get();
    String version_get();
    // 4.0 and later take UTF-16 text.
    bool wide_supported();
    // The next misspelling from position: its length (position set to its start), 0 or less for none.
    // Adds the words the engine examined to the words-checked counter.
    int32_t misspelling_find(const char* text, int32_t length, int32_t& position);
    int32_t misspelling_find_wide(const char16_t* text, int32_t length, int32_t& position);
    std::vector<String> similar_find(const String& word);
    bool is_misspelled(const String& word);
    void word_add(const String& word);
    void ignore_add(const String& word);
    // The same for UTF-16 words, converted to the system code page: a word with a character outside it
    // is never added, and counts as misspelled.
    std::vector<String> similar_find_wide(const String& wide_word);
    bool is_misspelled_wide(const String& wide_word);
    void word_add_wide(const String& wide_word);
    void ignore_add_wide(const String& wide_word);

    // The 18 entry points, null when the module does not export them.
    void* sc_load = nullptr;
    void* sc_save = nullptr;
    IsMisspelled sc_is_misspelled = nullptr;
    FindMisspelling sc_find_misspelling = nullptr;
    FindMisspellingWide sc_find_misspelling_w = nullptr;
    FindSimilar sc_find_similar = nullptr;
    void* sc_import = nullptr;
    void* sc_export = nullptr;
    AddWord sc_add_word = nullptr;
    AddWord sc_add_ignore = nullptr;
    Free sc_free = nullptr;
    LoadLanguage sc_load_language = nullptr;
    void* sc_set_char_inclusion = nullptr;
    GetLanguage sc_get_language = nullptr;
    void* sc_spell_check = nullptr;
    Version sc_version = nullptr;
    void* sc_anagrams_build = nullptr;
    void* sc_words_count = nullptr;
    // Where our engine finds its language list and keeps the personal word lists.
    SetFolders sc_set_folders = nullptr;

private:
    DynamicLibrary m_module;
};

VorlexLibrary& vorlex_library();

// The counters of the current spell check.
struct VorlexCounters {
    int32_t words_fixed = 0;
    int32_t words_checked = 0;
    int32_t misspellings_found = 0;
};
VorlexCounters& vorlex_counters();
void vorlex_counters_reset();

// The program's library folder: lib/tembrola beside the program's bin folder (tests may point it
// elsewhere; empty restores it).
String vorlex_library_folder_get();
void vorlex_library_folder_set(const String& folder);
String vorlex_module_path_get();
// The engine's data folder (the language list): Common Files joined with "Corvane/Vorlex" when that
// folder exists, otherwise the framework's shared data folder joined with "Vorlex". Tests may set it.
String vorlex_folder_get();
void vorlex_folder_set(const String& folder);
String vorlex_ini_path_get();
// The language lines of "vorlex.ini" that hold a ':', trimmed, in order.
void vorlex_languages_get(std::vector<String>& list);
// The languages of "vorlex.ini" as the engine numbers them: the index of each "Language<n>" line that
// holds a ':' and its name (the trimmed part before the ':'), in order.
struct VorlexLanguage {
    int32_t index = 0;
    String name;
};
std::vector<VorlexLanguage> vorlex_language_names_get();
String vorlex_error_text(int32_t code);

// The framework's spell-check entry: loads the module and the language (-1: the language setting),
// asking to open the download page when the module is missing and reporting failures. True when the
// engine is ready.
bool vorlex_open(WindowBase* owner, int32_t language);
