/*
 * Runs the settings code in the home that TempHome supplies and looks at what ends up on disk:
 * paths, modes, file contents and the notices shown. Each test calls settings_startup first, which
 * settles the paths, and then global_ini_check, which creates or tidies globals.ini; only after
 * both do the helpers read and write keys. The cipher test runs startup again, because that is
 * when the key setting is taken up.
 */
#include "framework/core/var.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_archive.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"
#include "persistence_test_home.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace framework_folders_test {

namespace {

    // Gives the permission bits alone, without the file type, or -1 when the path cannot be
    // examined, which equals no expected mode. A link is followed to its target.
    int mode_of(const std::string& path)
    {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }

    using FrameworkFolders = TempHome;

    TEST_F(FrameworkFolders, StartupInAnEmptyHomeCreatesTheFolderAndGlobalsIni)
    {
        settings_startup();
        EXPECT_EQ(std::string(global_ini_path().data()), user("globals.ini"));
        EXPECT_EQ(std::string(settings_ini_path().data()), user("settings.ini"));
        EXPECT_EQ(std::string(zuvadodi_ini_path().data()), user("zuvadodi.ini"));
        EXPECT_EQ(std::string(unicode_favorites_path().data()), user("unicode_favorites.dat"));
        EXPECT_EQ(std::string(user_data_directory_get().data()), home.at(".config/Corvane"));
        // Startup settles the paths without making globals.ini; the file appears only with the
        // check that follows.
        EXPECT_FALSE(home.exists(user_relative("globals.ini")));

        global_ini_check();
        EXPECT_TRUE(notices.shown.empty());
        EXPECT_TRUE(home.exists(user_relative("globals.ini")));
        EXPECT_EQ(mode_of(user("globals.ini")), 0600);
        EXPECT_EQ(mode_of(home.at(".config/Corvane")), 0700);

        const uint32_t messages[]
            = { end_idle_message_get(), tray_message_get(), settings_broadcast_message_get() };
        for (uint32_t id : messages)
            EXPECT_GE(id, 0xC000u);
        EXPECT_NE(messages[0], messages[1]);
        EXPECT_NE(messages[1], messages[2]);
    }

    TEST_F(FrameworkFolders, ByteOrderMarkIsRemovedAndTheRestKept)
    {
        home.write(user_relative("globals.ini"), "\xEF\xBB\xBF[Corvane]\r\nVersion=24\r\n");
        ::chmod(user("globals.ini").c_str(), 0600);
        settings_startup();
        global_ini_check();
        EXPECT_EQ(home.read(user_relative("globals.ini")), "[Corvane]\r\nVersion=24\r\n");
        // Removing the mark puts a new file in the old one's place, so the mode is looked at
        // again: it must not widen on the way.
        EXPECT_EQ(mode_of(user("globals.ini")), 0600);
        String version;
        EXPECT_TRUE(global_ini_read_string("Corvane", "Version", version));
        EXPECT_STREQ(version.data(), "24");
    }

    // The new file that replaces a settings file is written through the descriptor that made it: a
    // link put at its name just after it was made receives nothing, and the file stays as it was,
    // whether its byte-order mark is being removed or a key written.
    TEST_F(FrameworkFolders, ALinkSwappedInForTheNewSettingsFileReceivesNothing)
    {
        const std::string before = "\xEF\xBB\xBF[Corvane]\r\nVersion=24\r\n";
        home.write(user_relative("globals.ini"), before);
        ::chmod(user("globals.ini").c_str(), 0600);
        home.write("victim", "keep me");
        LinkSwap::victim = home.at("victim");
        settings_startup();
        // Installed after startup, so that both replacements below, the one that drops the mark
        // and the one that writes the key, run under the hook.
        file_failure_hook_set(LinkSwap::hook);
        global_ini_check();
        const bool written = global_ini_write_string("Corvane", "Version", String("25"));
        file_failure_hook_set(nullptr);
        EXPECT_FALSE(written);
        EXPECT_EQ(home.read("victim"), "keep me");
        // The mark is still there and the version is still 24, so neither replacement took effect,
        // not even in part.
        EXPECT_EQ(home.read(user_relative("globals.ini")), before);
        // The folder is listed to show that a failed replacement cleans up: neither the new file
        // nor the link put at its name may stay behind.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home.at(".config/Corvane")))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> { "globals.ini" });
    }

    TEST_F(FrameworkFolders, AnInaccessibleFolderIsReportedAndStartupGoesOn)
    {
        // A plain file where the .config folder belongs makes it impossible to create Corvane
        // below it, whatever rights the test runs with.
        home.write(".config", "not a folder");
        settings_startup();
        global_ini_check();
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].caption, "Error");
        EXPECT_EQ(notices.shown[0].kind, NOTICE_ERROR);
        const std::string& text = notices.shown[0].text;
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins. The number after "Error code " is left out of the comparison below.
        EXPECT_EQ(text.rfind("Failed to access folder:  " + home.at(".config/Corvane"), 0), 0u) << text;
        EXPECT_NE(
            text.find("\r\n\r\nTry reinstalling the application.  Make sure your security settings are not "
                      "preventing access to this folder.\r\n\r\nError code "),
            std::string::npos);
        // Without a file the helpers still answer: the string read reports failure, the integer
        // read hands back its default, 7.
        String out;
        EXPECT_FALSE(global_ini_read_string("Corvane", "Version", out));
        EXPECT_EQ(global_ini_read_int("Corvane", "Missing", 7), 7);
    }

    TEST_F(FrameworkFolders, TypedHelpers)
    {
        settings_startup();
        global_ini_check();
        EXPECT_TRUE(global_ini_write_bool("S", "On", true));
        EXPECT_TRUE(global_ini_write_string("S", "Word", String("true")));
        EXPECT_TRUE(global_ini_write_int("S", "Count", -42));
        EXPECT_TRUE(global_ini_read_bool("S", "On", false));
        EXPECT_FALSE(global_ini_read_bool("S", "Word", true)); // only "1" is true
        EXPECT_TRUE(global_ini_read_bool("S", "Missing", true));
        EXPECT_EQ(global_ini_read_int("S", "Count", 0), -42);
        String word;
        EXPECT_TRUE(global_ini_read_string("S", "Word", word));
        EXPECT_FALSE(global_ini_read_string("S", "Missing", word));

        // A path outside the file's code page survives the round trip.
        const String path("|/m\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC.cvx");
        export_path_set(path);
        EXPECT_TRUE(export_path_get().equals(path));
        export_html_path_set(String("/plain/page.html"));
        EXPECT_STREQ(export_html_path_get().data(), "/plain/page.html");

        EXPECT_FALSE(first_run_get());
        first_run_set(true);
        EXPECT_TRUE(first_run_get());
        // Leaves the flag as the test found it.
        first_run_set(false);
    }

    // Most sections pair a key to be forgotten with one to be kept: Backup has WindowPosition and
    // Other, ImageProps has WindowPosition and Zoom. Dropping a whole section would therefore
    // show, and so would overlooking zuvadodi.ini, which holds the ImageProps keys.
    TEST_F(FrameworkFolders, ForgettingWindowPositionsKeepsEverythingElse)
    {
        settings_startup();
        global_ini_check();
        global_ini_write_string("Backup", "WindowPosition", String("1,2,3,4"));
        global_ini_write_string("Backup", "Other", String("kept"));
        global_ini_write_string("ConfigEditor", "SkinName", String("Blue"));
        global_ini_write_string("ConfigEditor", "HorzSplitter", String("0.5"));
        ini_write_string("ImageProps", "WindowPosition", "9", zuvadodi_ini_path());
        ini_write_string("ImageProps", "Zoom", "2", zuvadodi_ini_path());
        window_positions_forget();
        String out;
        EXPECT_FALSE(global_ini_read_string("Backup", "WindowPosition", out));
        EXPECT_FALSE(global_ini_read_string("ConfigEditor", "HorzSplitter", out));
        EXPECT_TRUE(global_ini_read_string("Backup", "Other", out));
        EXPECT_TRUE(global_ini_read_string("ConfigEditor", "SkinName", out));
        EXPECT_FALSE(ini_read_string_if_present(&out, "ImageProps", "WindowPosition", zuvadodi_ini_path()));
        EXPECT_TRUE(ini_read_string_if_present(&out, "ImageProps", "Zoom", zuvadodi_ini_path()));
    }

    TEST_F(FrameworkFolders, IniArchiveDefaultsToGlobalsIni)
    {
        settings_startup();
        global_ini_check();
        INI_Archive archive;
        EXPECT_TRUE(archive.file().equals(global_ini_path()));
        EXPECT_FALSE(archive.is_storing());
        ASSERT_TRUE(archive.group_enter("Tool"));
        EXPECT_TRUE(archive.bool_write("Flag", true));
        bool flag = false;
        EXPECT_TRUE(archive.bool_read("Flag", flag));
        EXPECT_TRUE(flag);
        // Writing a value does not turn the archive into a storing one, so reads and writes can be
        // mixed on the same object.
        EXPECT_FALSE(archive.is_storing());
        // Read back through the global helper, the flag shows that the group entered is the
        // section name in globals.ini.
        EXPECT_TRUE(global_ini_read_bool("Tool", "Flag", false));
    }

    TEST_F(FrameworkFolders, TheCipherKeyIsASettingWithTheBuiltInDefault)
    {
        settings_startup();
        global_ini_check();
        String with_default("pw");
        setting_value_encipher(with_default, 0);

        // A key that differs from the default in one byte, stored in the setting as hex digits.
        // The test compares cipher texts, which works because the same text, key and second
        // argument give the same result.
        String other;
        other.assign_bytes(settings_key_default(), SETTINGS_KEY_LENGTH);
        other.set_byte_at(5, '#');
        other.to_hex(nullptr);
        global_ini_write_string("Corvane", "SettingsCipherKey", other);
        settings_startup();
        String with_setting("pw");
        setting_value_encipher(with_setting, 0);
        EXPECT_FALSE(with_setting.equals(with_default));

        // A setting that does not hold a usable key is passed over in favour of the default, so
        // "pw" enciphers to the first result again.
        global_ini_write_string("Corvane", "SettingsCipherKey", String("too short"));
        settings_startup();
        String back("pw");
        setting_value_encipher(back, 0);
        EXPECT_TRUE(back.equals(with_default));
    }

} // namespace

} // namespace framework_folders_test
