/*
 * Checks what skins_startup() does to a user's colours, settings and files, depending on the
 * version stamped in user/globals.ini. A test writes that file, runs the start, then reads the
 * outcome from the spy host's records, the colour table and the ini files. Since a start replaces
 * an older stamp with 15.0, globals.ini has to be written again before each start that should
 * upgrade. The last test runs without the spy and reads the program's own first-run flag, hot-key
 * table and files instead.
 */
#include "framework/desktop/window_services.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_files.h"
#include "tests/persistence/persistence_test_home.h"
#include "tests/skins/skin_test_support.h"

#include <gtest/gtest.h>

namespace skin_startup_test {

namespace {

    class SkinStartupTest : public SkinTest {
    protected:
        void globals_write(const std::string& version, const std::string& skin_name)
        {
            std::string text = "[ConfigEditor]\r\nSkinName=" + skin_name + "\r\n";
            if (version != "<none>")
                text += "[Corvane]\r\nVersion=" + version + "\r\n";
            folder.write("user/globals.ini", text);
        }
        std::string version_stamp()
        {
            return ini_read_string("Corvane", "Version", "", user("globals.ini")).data();
        }
    };

    TEST_F(SkinStartupTest, HotKeysForInterfaceSizeAndSkinSteps)
    {
        // Version 15.0 needs no upgrade step, so the start does not touch the skin here.
        globals_write("15.0", "");
        skins_startup();
        // Each entry is key, modifiers and command, in order of registration. The whole list is
        // compared, so an extra, missing or reordered hot key fails the test.
        const std::vector<std::vector<uint32_t>> expected
            = { { FRAMEWORK_KEY_F11, 0, 11121 }, { FRAMEWORK_KEY_F12, 0, 11122 },
                  { FRAMEWORK_KEY_F11, 2, 11098 }, { FRAMEWORK_KEY_F12, 2, 11099 } };
        EXPECT_EQ(host.hotkeys, expected);
    }

    // Which upgrade steps run for each version found in globals.ini.
    TEST_F(SkinStartupTest, UpgradeStepsByVersion)
    {
        struct Row {
            const char* version;
            std::vector<std::string> writes;
            bool first_run;
            int interface_resets;
            bool default_skin;
            int default_fonts;
            const char* skin_name_after; // from "Default.SKIN"
            const char* stamp;
        };
        // The steps run oldest first, so a newer version expects only the tail of this list: 6.0
        // the last four writes, 7.0 the last two, 9.0 the last one. ControlIconQuality is there
        // twice because 6.0 expects it written both before and after the timeout.
        const std::vector<std::string> all_writes = { "Use_OS_DNS=1", "ControlIconQuality=2",
            "DNS_Timeout=30000", "ControlIconQuality=2", "BA_Dropdown_S=25" };
        // The effects add up with age: 14.9 only changes the skin name, 13.1 also sets the default
        // fonts, 11.9 also applies the default skin. A stamp of 15.0 or later stays as it is. A
        // missing or empty version is taken for a first run, not for a very old one: no setting is
        // written, but the default skin and fonts are set.
        const Row rows[] = {
            { "15.0", {}, false, 0, false, 0, "Default.SKIN", "15.0" },
            { "16.2", {}, false, 0, false, 0, "Default.SKIN", "16.2" },
            { "14.9", {}, false, 0, false, 0, "Coherence.skin", "15.0" },
            { "13.1", {}, false, 0, false, 1, "Coherence.skin", "15.0" },
            { "11.9", {}, false, 0, true, 1, "Hyperborean.skin", "15.0" },
            { "9.0", { "BA_Dropdown_S=25" }, false, 0, true, 1, "Hyperborean.skin", "15.0" },
            { "7.0", { "ControlIconQuality=2", "BA_Dropdown_S=25" }, false, 0, true, 1, "Hyperborean.skin",
                "15.0" },
            { "6.0",
                { "ControlIconQuality=2", "DNS_Timeout=30000", "ControlIconQuality=2", "BA_Dropdown_S=25" },
                false, 1, true, 1, "Hyperborean.skin", "15.0" },
            { "3.3", all_writes, false, 1, true, 1, "Hyperborean.skin", "15.0" },
            { "1.9", all_writes, true, 1, true, 2, "Hyperborean.skin", "15.0" },
            { "", {}, true, 0, true, 1, "Hyperborean.skin", "15.0" },
            { "<none>", {}, true, 0, true, 1, "Hyperborean.skin", "15.0" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.version);
            host.clear();
            // clear() resets only the host's records, not the colour table. Without this other
            // colour, a row that follows an applied default skin would still show 240,240,240.
            colour_set(0, Color(0x030201u));
            globals_write(row.version, "Default.SKIN");
            skins_startup();
            EXPECT_EQ(host.writes, row.writes);
            EXPECT_EQ(host.first_run_get(), row.first_run);
            EXPECT_EQ(host.resets_for_interface, row.interface_resets);
            // Compares two truth values, so it also fails when the default skin is applied to a
            // version that should keep its colours, such as 14.9.
            EXPECT_EQ(colour_text(0) == "240,240,240", row.default_skin);
            EXPECT_EQ(host.default_fonts, row.default_fonts);
            EXPECT_EQ(skin_name(), row.skin_name_after);
            EXPECT_EQ(version_stamp(), row.stamp);
        }
    }

    TEST_F(SkinStartupTest, DnsTimeoutIsRaisedOnlyWhenTooShort)
    {
        for (const char* timeout : { "999", "1000" }) {
            SCOPED_TRACE(timeout);
            host.clear();
            // Has to follow clear(), which empties the settings map.
            host.settings["DNS_Timeout"] = timeout;
            // 6.0 is old enough for the timeout step, while 7.0 is not. The previous pass left the
            // stamp at 15.0, so it is set back here.
            globals_write("6.0", "");
            skins_startup();
            // 999 is raised to 30000 and 1000 is kept. An unset timeout counts as too short as
            // well, as the 6.0 row of the upgrade table shows.
            EXPECT_EQ(host.settings["DNS_Timeout"], std::string(timeout) == "999" ? "30000" : "1000");
        }
    }

    TEST_F(SkinStartupTest, OldStockSkinsAreRemovedUnlessTheUserMadeThem)
    {
        folder.write("shared/Aqua.skin", "[Meta]\r\nStockSkin=1\r\n[Colors]\r\nWindowBackground=1,2,3\r\n");
        folder.write("shared/Enhanced Default.skin", "[Meta]\r\nStockSkin=1\r\n");
        folder.write("shared/Rock.skin", "[Colors]\r\nWindowBackground=1,2,3\r\n"); // not stock
        // The name begins with "Aqua", so this also shows that old names are matched whole and not
        // as a prefix.
        folder.write("shared/Aquarius.skin", "[Meta]\r\nStockSkin=1\r\n"); // not an old name
        globals_write("14.0", "");
        skins_startup();
        EXPECT_FALSE(folder.exists("shared/Aqua.skin"));
        EXPECT_FALSE(folder.exists("shared/Enhanced Default.skin"));
        EXPECT_TRUE(folder.exists("shared/Rock.skin"));
        EXPECT_TRUE(folder.exists("shared/Aquarius.skin"));
        EXPECT_TRUE(folder.exists("shared/Hyperborean.skin"));
    }

    TEST_F(SkinStartupTest, FrameworkFilesAreCopiedWhenSettingsIniIsMissing)
    {
        folder.write("shared/corvane.ini", "[Colors]\r\nWindowBackground=5,6,7\r\n");
        folder.write("shared/zuvur.ini", "[Z]\r\nk=1\r\n");
        // A start that found no version would apply the default skin and replace the colour 5,6,7
        // that is checked below.
        folder.write("shared/globals.ini", "[Corvane]\r\nVersion=15.0\r\n");
        folder.write("user/zuvur.ini", "[Z]\r\nk=mine\r\n");
        // The user folder itself goes, so the start has to create it again before settings.ini can
        // be put there.
        std::filesystem::remove_all(folder.at("user"));
        skins_startup();
        EXPECT_EQ(folder.read("user/settings.ini").substr(0, 8), "[Colors]");
        EXPECT_FALSE(folder.exists("user/zuvur.ini")
            && folder.read("user/zuvur.ini").find("mine") != std::string::npos);
        ASSERT_TRUE(settings_file_load(SKIN_LOAD_STARTUP));
        EXPECT_EQ(colour_text(0), "5,6,7");

        // An existing settings.ini is left alone.
        folder.write("user/zuvur.ini", "[Z]\r\nk=mine\r\n");
        skins_startup();
        EXPECT_NE(folder.read("user/zuvur.ini").find("mine"), std::string::npos);
    }

    TEST_F(SkinStartupTest, StockSkinRefreshReloadsANewerVersion)
    {
        ASSERT_TRUE(skin_apply_by_name("Nocturne"));
        EXPECT_FALSE(stock_skin_refresh());
        // The refresh compares the file's version with the remembered one, so the new colour alone
        // would not be the sign to reload.
        skin_version_set(shared("Nocturne.skin"), 2);
        ini_write_string("Colors", "WindowBackground", "9,9,9", shared("Nocturne.skin"));
        // Drops what applying the skin broadcast, so that the comparison below counts the refresh
        // alone.
        host.broadcasts.clear();
        EXPECT_TRUE(stock_skin_refresh());
        EXPECT_EQ(colour_text(0), "9,9,9");
        EXPECT_EQ(skin_version_remembered_get(), 2);
        EXPECT_EQ(host.broadcasts, std::vector<uint32_t> { SKIN_CHANGED_BROADCAST });
        EXPECT_FALSE(stock_skin_refresh());
    }

    // The first start of a new user: no framework files at all. Start-up picks the default skin, writes
    // its colours and skin settings into settings.ini and remembers it.
    class SkinFirstStartTest : public TempHome { };

    TEST_F(SkinFirstStartTest, EmptyHomeChoosesTheDefaultSkin)
    {
        // The recursive copy creates share/Corvane but not the folder above it.
        std::filesystem::create_directories(home.at("share"));
        std::filesystem::copy(
            TEMBROLA_SKIN_SET_DIR, home.at("share/Corvane"), std::filesystem::copy_options::recursive);
        settings_startup();
        global_ini_check();
        shared_data_directory_set(home.narrow("share/Corvane"));
        // With no spy installed, the start acts on the program's own state and on files under the
        // temporary home.
        skin_host_install(nullptr);
        skin_colors_install();
        stock_textures_load();
        global_hotkeys_clear();
        colour_set(0, Color(0x010101u));

        // A first run: the upgrade applies the default skin and commits it, so settings.ini is a full skin.
        skins_startup();
        EXPECT_TRUE(first_run_get());
        EXPECT_EQ(global_hotkey_find(FRAMEWORK_KEY_F12, 2), 11099);
        EXPECT_TRUE(settings_file_load(SKIN_LOAD_STARTUP));
        EXPECT_FALSE(stock_skin_refresh());

        EXPECT_STREQ(skin_name_get().data(), "Hyperborean.skin");
        EXPECT_EQ(skin_version_remembered_get(), 1);
        // 0xF0 is 240, so this is the same colour as the 240,240,240 looked for in settings.ini.
        EXPECT_EQ(interface_color_get(0), Color(0xF0F0F0u));
        std::string settings = home.read(".config/Corvane/settings.ini");
        EXPECT_NE(settings.find("WindowBackground=240,240,240"), std::string::npos) << settings;
        EXPECT_NE(settings.find("MenuBorderType=1"), std::string::npos) << settings;
        std::string globals = home.read(".config/Corvane/globals.ini");
        EXPECT_NE(globals.find("Version=15.0"), std::string::npos) << globals;
        // The flag and the hot keys are global to the process and would carry over into later
        // tests.
        first_run_set(false);
        global_hotkeys_clear();
    }

} // namespace

} // namespace skin_startup_test
