/*
 * Lets skin tests run against a throwaway folder and look afterwards at what the skin layer did.
 * The fixture copies the skin set, installs the spy and resets the colours; the code under test
 * then calls the spy, which appends to lists or raises counters that the test compares. The
 * settings map works both ways: a test can fill it beforehand, and written settings land in it.
 * The spy must stay alive as long as it is installed, which the fixture's destructor sees to.
 */
#pragma once
// A skin host for tests: the user and shared folders inside a test folder, the default skin set copied
// into the shared folder, and a record of what the skin layer asked of the settings store and the
// window system.

#include "framework/drawing/command_image.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/ini_file.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class SpySkinHost : public SkinHost {
public:
    // Keeps a reference to the folder, which therefore has to outlive the host.
    explicit SpySkinHost(const TestFolder& folder)
        : m_folder(folder)
    {
    }

    String user_folder() override { return m_folder.narrow("user"); }
    String shared_folder() override { return m_folder.narrow("shared"); }
    String settings_ini_path() override { return m_folder.narrow("user/settings.ini"); }
    String global_ini_path() override { return m_folder.narrow("user/globals.ini"); }

    // Keeps one value of the document as proof of which file was loaded. A document without the
    // key leaves the earlier value standing, so call clear() between loads that must be told
    // apart.
    void settings_load(INI_File& document, uint32_t flags) override
    {
        load_flags.push_back(flags);
        String value;
        if (document.value_get("Corvane", "MenuBorderType", value))
            loaded_menu_border = std::string(value.data());
    }
    void settings_reset_all() override { ++resets_all; }
    void settings_reset_for_interface() override { ++resets_for_interface; }
    void default_fonts_set() override { ++default_fonts; }
    // Records the request as the path followed by " skin" or " all"; no file is written.
    void settings_store_plain(const String& path, bool skin_only) override
    {
        ini_stores.push_back(std::string(path.data()) + (skin_only ? " skin" : " all"));
    }
    // A key that was never set gives an empty text.
    String setting_text_get(const char* key) override
    {
        auto found = settings.find(key);
        return found == settings.end() ? String() : String(found->second.c_str());
    }
    // writes keeps the order and the repeats, while settings keeps the last value for a key.
    // Writing ControlIconQuality=2 twice gives two entries in writes and one in settings.
    void setting_write(const char* key, const String& text) override
    {
        writes.push_back(std::string(key) + "=" + text.data());
        settings[key] = text.data();
    }
    void change_broadcast(uint32_t code, int64_t) override { broadcasts.push_back(code); }
    void global_hotkey_add(uint32_t key, uint32_t modifiers, int32_t command) override
    {
        // The command is cast so that all three numbers fit one vector of unsigned values.
        hotkeys.push_back({ key, modifiers, uint32_t(command) });
    }
    void pending_input_discard() override { ++input_discards; }
    void first_run_set() override { first_run = true; }
    bool first_run_get() override { return first_run; }

    // Forgets everything recorded.
    void clear()
    {
        // Empties the settings map too, so values a test prepares must be set after this call.
        // Files in the folder and the colour table stay as they are.
        load_flags.clear();
        loaded_menu_border.clear();
        resets_all = resets_for_interface = default_fonts = input_discards = 0;
        ini_stores.clear();
        settings.clear();
        writes.clear();
        broadcasts.clear();
        hotkeys.clear();
        errors.clear();
        first_run = false;
    }
    void error_show(const String& text) override { errors.push_back(text.data()); }

    std::vector<uint32_t> load_flags;
    std::string loaded_menu_border;
    int resets_all = 0;
    int resets_for_interface = 0;
    int default_fonts = 0;
    int input_discards = 0;
    std::vector<std::string> ini_stores;
    std::map<std::string, std::string> settings;
    std::vector<std::string> writes;
    std::vector<uint32_t> broadcasts;
    std::vector<std::vector<uint32_t>> hotkeys;
    std::vector<std::string> errors;
    bool first_run = false;

private:
    const TestFolder& m_folder;
};

// Installs a spy host over a fresh folder with the default skin set in its shared folder; the colours
// start at the built-in defaults.
class SkinTest : public ::testing::Test {
protected:
    // The host is installed before the colours and textures are set up, so whatever those calls
    // ask of a host reaches the spy.
    SkinTest()
        : host(folder)
    {
        std::filesystem::create_directories(folder.at("user"));
        std::filesystem::copy(
            TEMBROLA_SKIN_SET_DIR, folder.at("shared"), std::filesystem::copy_options::recursive);
        skin_host_install(&host);
        skin_colors_install();
        stock_textures_load();
        colours_builtin();
    }
    ~SkinTest() override
    {
        // Runs before the members are destroyed, so the skin layer is not left with a pointer to a
        // dead host.
        skin_host_install(nullptr);
        stock_textures_load();
    }

    String shared(const std::string& name) const { return folder.narrow("shared/" + name); }
    String user(const std::string& name) const { return folder.narrow("user/" + name); }
    // The surface is dereferenced without a check, so the index must lie between 0 and
    // INTERFACE_COLOR_COUNT - 1.
    static std::string colour_text(int32_t index) { return surface_text(*colour_surface_get(index)).data(); }
    static std::vector<std::string> all_colour_texts()
    {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
            texts.push_back(colour_text(i));
        return texts;
    }
    // The colour texts the skin file holds, in table order (a fixed entry gives its default's text).
    std::vector<std::string> skin_file_texts(const std::string& name)
    {
        INI_File document;
        // A failed load marks the test as failed but does not stop it, as gtest's fatal asserts
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(document.load(shared(name), 0));
        std::vector<std::string> texts;
        // Adds exactly one text per table entry, so the result lines up index by index with
        // all_colour_texts().
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
            const InterfaceColorEntry* entry = interface_color_entry_get(i);
            String value;
            // An entry with a null key is a fixed one. A key that the file lacks takes the default
            // as well.
            if (entry->key && document.value_get("Colors", entry->key, value)) {
                texts.push_back(value.data());
            } else {
                // Goes through a surface so that the default is spelled by surface_text(), just as
                // colour_text() does it.
                Surface solid;
                surface_plain_set(solid, entry->default_color);
                texts.push_back(surface_text(solid).data());
            }
        }
        return texts;
    }
    std::string skin_name() { return skin_name_get().data(); }

    // Declared before host, so it is built first and destroyed last; host refers to it.
    TestFolder folder;
    SpySkinHost host;
};
