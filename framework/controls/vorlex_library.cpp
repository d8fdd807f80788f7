// vorlex_library: the spelling engine binding, its folders, language list and error texts.

#include "framework/controls/vorlex_library.h"

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/message_window.h"
#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Binds the spelling engine, a module loaded at run time, and answers with fallbacks where an
// entry point is absent. vorlex_open drives the sequence: it picks the language, checks that the
// module file exists, loads the module, then loads the language and reports failures. The folder
// functions decide where the module and "vorlex.ini" are looked for, and the ini readers list the
// languages by number. One shared library object and one shared set of counters serve all callers,
// so a language loaded by one caller is in force for the others too.
constexpr const char* MODULE_FILE = "libvorlex.so";
constexpr int32_t SPELL_LANGUAGE_SETTING = 85;

// Overrides for the two folders; while one is empty, its getter works the folder out on each call.
String g_library_folder;
String g_data_folder;

// The word in the system code page; false when a character has no mapping there.
bool narrow_word(const String& wide, String& narrow)
{
    narrow.clear();
    if (!string_wide_to_multibyte(wide, narrow, 0, "?", 0))
        return false;
    // The conversion writes '?' for a character it cannot map, so a '?' in the result means false;
    // one typed in the word itself has the same effect. The narrow text stays filled in either
    // case, which similar_find_wide relies on.
    return !(narrow.data() && std::strchr(narrow.data(), '?'));
}

int32_t length_of(const String& text)
{
    return text.length();
}

} // namespace

VorlexLibrary& vorlex_library()
{
    static VorlexLibrary library;
    return library;
}

VorlexCounters& vorlex_counters()
{
    static VorlexCounters counters;
    return counters;
}

void vorlex_counters_reset()
{
    vorlex_counters() = VorlexCounters {};
}

String vorlex_library_folder_get()
{
    if (!g_library_folder.is_empty())
        return g_library_folder;
    // For a program in /opt/app/bin this gives /opt/app/lib/tembrola.
    String folder = program_directory_get();
    path_parent(folder);
    return path_join3(folder, String("lib"), String("tembrola"));
}

void vorlex_library_folder_set(const String& folder)
{
    g_library_folder = folder;
}

String vorlex_module_path_get()
{
    return path_join(vorlex_library_folder_get(), String(MODULE_FILE));
}

String vorlex_folder_get()
{
    if (!g_data_folder.is_empty())
        return g_data_folder;
    const String common = path_join(common_files_directory_get(PROGRAM_FILES_32), String("Corvane/Vorlex"));
    // Tested on each call, so the answer changes as soon as the common folder appears or goes
    // away.
    if (directory_exists(common))
        return common;
    return path_join(shared_data_directory_get(), String("Vorlex"));
}

void vorlex_folder_set(const String& folder)
{
    g_data_folder = folder;
}

String vorlex_ini_path_get()
{
    return path_join(vorlex_folder_get(), String("vorlex.ini"));
}

namespace {

// The "Language<n>" lines that hold a ':', trimmed, with their n.
template <typename Take> void language_lines_visit(Take take)
{
    const String ini = vorlex_ini_path_get();
    // NumLanguages=3 reads Language0 to Language2; a missing file or key gives 0 and visits
    // nothing.
    const int32_t count = ini_read_int("Languages", "NumLanguages", 0, ini);
    for (int32_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Language%d", i);
        String line = ini_read_string("Languages", key, "", ini);
        line.trim_start();
        line.trim_end();
        // Skipped lines still use up their number: if Language1 has no ':', the visitor gets 0 and
        // 2. The engine is given these numbers, so they must not be closed up.
        if (!line.is_empty() && std::strchr(line.data(), ':'))
            take(i, line);
    }
}

} // namespace

void vorlex_languages_get(std::vector<String>& list)
{
    // Appends to the list; entries the caller already had stay in it.
    language_lines_visit([&](int32_t, const String& line) { list.push_back(line); });
}

std::vector<VorlexLanguage> vorlex_language_names_get()
{
    std::vector<VorlexLanguage> out;
    language_lines_visit([&](int32_t index, const String& line) {
        VorlexLanguage language;
        language.index = index;
        // The visitor passes only lines with a ':', so strchr cannot return null here. For
        // "English : us.dic" the ':' is at offset 8, so 8 bytes are taken and the trim leaves
        // "English".
        language.name.assign_bytes(line.data(), int32_t(std::strchr(line.data(), ':') - line.data()));
        language.name.trim_end();
        out.push_back(language);
    });
    return out;
}

String vorlex_error_text(int32_t code)
{
    switch (code) {
    case -1:
        return String("Vorlex.ini is missing.");
    case -2:
        return String("The spell checking language ID does not exist.");
    case -3:
        return String("The language configuration string is empty.");
    case -4:
        return String("The language configuration string must contain a colon.");
    case -5:
        return String("The language configuration does not list any files.");
    case -6:
        return String("The vorlex.dll function link does not exist.");
    case -7:
        return String("Failed to load the language file.");
    case -8:
        return String("The dictionary file is corrupt.");
    default:
        break;
    }
    // Negative codes belong to the engine; zero and above are looked up as system error codes.
    if (code < 0)
        return String("Unknown Error!");
    return last_error_text(uint32_t(code));
}

// ---- The module ----

bool VorlexLibrary::available() const
{
    // A file that is present may still fail to load; vorlex_open reports that case separately.
    return m_module.is_loaded() || file_exists(vorlex_module_path_get());
}

bool VorlexLibrary::load()
{
    if (m_module.is_loaded())
        return true;
    const String path = vorlex_module_path_get();
    if (!m_module.load(path.data(), 0))
        return false;
    // Each row pairs an exported name with the address of the member that receives it, and the
    // null row ends the table. A new entry point needs a row here, a member in the class and a
    // reset in unload().
    const LibraryEntry table[] = {
        { "sc_load", &sc_load, true },
        { "sc_save", &sc_save, true },
        { "sc_is_misspelled", reinterpret_cast<void**>(&sc_is_misspelled), true },
        { "sc_find_misspelling", reinterpret_cast<void**>(&sc_find_misspelling), true },
        { "sc_find_misspelling_w", reinterpret_cast<void**>(&sc_find_misspelling_w), true },
        { "sc_find_similar", reinterpret_cast<void**>(&sc_find_similar), true },
        { "sc_import", &sc_import, true },
        { "sc_export", &sc_export, true },
        { "sc_add_word", reinterpret_cast<void**>(&sc_add_word), true },
        { "sc_add_ignore", reinterpret_cast<void**>(&sc_add_ignore), true },
        { "sc_free", reinterpret_cast<void**>(&sc_free), true },
        { "sc_load_language", reinterpret_cast<void**>(&sc_load_language), true },
        { "sc_set_char_inclusion", &sc_set_char_inclusion, true },
        { "sc_get_language", reinterpret_cast<void**>(&sc_get_language), true },
        { "sc_spell_check", &sc_spell_check, true },
        { "sc_version", reinterpret_cast<void**>(&sc_version), true },
        { "sc_anagrams_build", &sc_anagrams_build, true },
        { "sc_words_count", &sc_words_count, true },
        { "sc_set_folders", reinterpret_cast<void**>(&sc_set_folders), true },
        { nullptr, nullptr, false },
    };
    m_module.entry_points_resolve(table);
    // The one entry point the binding cannot do without. unload() also clears the pointers that
    // were resolved, so none is left pointing into the freed module.
    if (!sc_load_language) {
        unload();
        return false;
    }
    // The engine learns its folders before any language is loaded. This happens once per load: a
    // folder set later with vorlex_folder_set reaches the engine only after unload() and a new
    // load().
    if (sc_set_folders)
        sc_set_folders(vorlex_folder_get().data(), user_data_directory_get().data());
    return true;
}

void VorlexLibrary::unload()
{
    // The pointers are cleared before the module is freed, because the wrappers test them for null
    // to decide whether a call is possible.
    sc_load = sc_save = sc_import = sc_export = sc_set_char_inclusion = nullptr;
    sc_spell_check = sc_anagrams_build = sc_words_count = nullptr;
    sc_is_misspelled = nullptr;
    sc_find_misspelling = nullptr;
    sc_find_misspelling_w = nullptr;
    sc_find_similar = nullptr;
    sc_add_word = sc_add_ignore = nullptr;
    sc_free = nullptr;
    sc_load_language = nullptr;
    sc_get_language = nullptr;
    sc_version = nullptr;
    sc_set_folders = nullptr;
    m_module.free();
}

int32_t VorlexLibrary::language_load(int32_t language)
{
    // -6 is the code that vorlex_error_text words as a missing function link.
    return sc_load_language ? sc_load_language(language, 0) : -6;
}

int32_t VorlexLibrary::language_get()
{
    return sc_get_language ? sc_get_language() : -1;
}

String VorlexLibrary::version_get()
{
    const char* version = sc_version ? sc_version() : nullptr;
    return String(version ? version : "1.0");
}

bool VorlexLibrary::wide_supported()
{
    const String version = version_get();
    // atof reads the leading number: "4.2.1" gives 4.2 and passes, while the "1.0" used when there
    // is no version function does not.
    return std::atof(version.data()) >= 4.0;
}

// The position goes in as the place to start and comes back as the engine left it, also when
// nothing was found. The counters add up over calls until vorlex_counters_reset.
int32_t VorlexLibrary::misspelling_find(const char* text, int32_t length, int32_t& position)
{
    if (!sc_find_misspelling)
        return 0;
    int examined = 0;
    int at = position;
    const int32_t found = sc_find_misspelling(text, length, &at, &examined, 0);
    position = at;
    vorlex_counters().words_checked += examined;
    if (found > 0)
        ++vorlex_counters().misspellings_found;
    return found;
}

int32_t VorlexLibrary::misspelling_find_wide(const char16_t* text, int32_t length, int32_t& position)
{
    if (!sc_find_misspelling_w)
        return 0;
    int examined = 0;
    int at = position;
    // Feeds the same counters as the narrow search, so a check that mixes both keeps one total.
    const int32_t found = sc_find_misspelling_w(text, length, &at, &examined, 0);
    position = at;
    vorlex_counters().words_checked += examined;
    if (found > 0)
        ++vorlex_counters().misspellings_found;
    return found;
}

std::vector<String> VorlexLibrary::similar_find(const String& word)
{
    std::vector<String> list;
    if (!sc_find_similar)
        return list;
    char* block = sc_find_similar(word.data() ? word.data() : "", length_of(word), 0);
    if (!block)
        return list;
    // The block holds zero-terminated words one after another and ends with an empty one: "cat",
    // "car", "" yields two entries, the second starting 4 bytes after the first. An empty first
    // word means no suggestions.
    for (const char* at = block; *at; at += std::strlen(at) + 1)
        list.emplace_back(at);
    // Released only after the loop has read it, and through the engine's own function, since the
    // engine allocated the block.
    if (sc_free)
        sc_free(block);
    return list;
}

bool VorlexLibrary::is_misspelled(const String& word)
{
    // Without the entry point every word counts as misspelled.
    return !sc_is_misspelled || sc_is_misspelled(word.data() ? word.data() : "", length_of(word), 0);
}

void VorlexLibrary::word_add(const String& word)
{
    if (sc_add_word)
        sc_add_word(word.data() ? word.data() : "", length_of(word), 0);
}

void VorlexLibrary::ignore_add(const String& word)
{
    if (sc_add_ignore)
        sc_add_ignore(word.data() ? word.data() : "", length_of(word), 0);
}

std::vector<String> VorlexLibrary::similar_find_wide(const String& wide_word)
{
    String narrow;
    // The result is ignored on purpose: suggestions are still useful for a word with '?' in place
    // of its unmapped characters.
    narrow_word(wide_word, narrow);
    return similar_find(narrow);
}

bool VorlexLibrary::is_misspelled_wide(const String& wide_word)
{
    String narrow;
    // A word that does not convert is reported as misspelled without asking the engine.
    return !narrow_word(wide_word, narrow) || is_misspelled(narrow);
}

void VorlexLibrary::word_add_wide(const String& wide_word)
{
    String narrow;
    // Adding the converted text regardless would store a word with '?' in it, not the one the user
    // meant.
    if (narrow_word(wide_word, narrow))
        word_add(narrow);
}

void VorlexLibrary::ignore_add_wide(const String& wide_word)
{
    String narrow;
    if (narrow_word(wide_word, narrow))
        ignore_add(narrow);
}

// ---- Opening ----

bool vorlex_open(WindowBase* owner, int32_t language)
{
    // A product without a spell checker page gets false at once, with no message.
    const char* page = product_identity().spell_checker_page;
    if (!page || !*page)
        return false;
    if (language == -1)
        language = setting_get_int(SPELL_LANGUAGE_SETTING);
    VorlexLibrary& library = vorlex_library();
    // Repeated calls for the language in force end here, before the wait notice is shown.
    if (library.is_loaded() && library.language_get() == language)
        return true;
    // Returns false whichever way the user answers; after installing the module the caller has to
    // try again.
    if (!library.available()) {
        if (message_box_yes_no(String("Spell Checker"),
                String("The spell checker module is not installed.  Would you like to open the "
                       "website where it can be downloaded?"),
                0, owner, 0))
            ProductIdentity::spell_checker_page_open();
        return false;
    }
    bool loaded = false;
    int32_t result = -6;
    {
        // The block bounds the wait notice's life, so it is gone before any of the message boxes
        // below appears.
        std::unique_ptr<WaitScope> wait
            = wait_scope_open(owner, String("Spell Check"), String("Opening the spell checker..."));
        // Returns at once when the module is already loaded, so switching languages costs only the
        // language_load call.
        loaded = library.load();
        if (loaded)
            result = library.language_load(language);
        wnd::messages_pump();
    }
    if (!loaded) {
        message_box_show(String("Spell Check"), String("Failed to open the spell checker DLL."), 0, owner, 0);
        return false;
    }
    // Zero and positive results count as success. On failure the module stays loaded, and the next
    // call goes on to load a language without resolving entry points again.
    if (result < 0) {
        String text("Failed to load the spell checker language.\r\n");
        text.append(vorlex_error_text(result));
        // -1 means the ini file is missing, so the message also shows the path where it was
        // expected.
        if (result == -1) {
            text.append(String("\r\n"));
            text.append(vorlex_ini_path_get());
        }
        message_box_show(String("Spell Check"), text, 0, owner, 0);
        return false;
    }
    return true;
}
