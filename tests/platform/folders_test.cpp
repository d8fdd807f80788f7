#include "framework/platform/folders.h"
#include "framework/platform/folders_internal.h"

#include "framework/platform/product_identity.h"
#include "framework/platform/last_error.h"
#include "platform_test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

std::string narrow(const String& wide)
{
    std::u16string units = std_of_wide(wide);
    return std::string(units.begin(), units.end());
}

// A fresh home with no XDG settings at all; the variables are restored afterwards.
class FreshHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : VARIABLES) {
            const char* value = getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", m_folder.path().c_str(), 1);
    }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    std::string home(const std::string& rest) const { return m_folder.path() + rest; }

    static constexpr const char* VARIABLES[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                 "XDG_CONFIG_DIRS" };
    TestFolder m_folder;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

struct FolderCase {
    const char* what;
    std::function<String()> lookup;
    std::string fallback; // below the home folder, when nothing is set
    const char* variable; // the setting that takes precedence, or null
    std::string user_dirs_key;
};

std::vector<FolderCase> folder_cases()
{
    return {
        { "app data", app_data_directory_get_wide, "/.config", "XDG_CONFIG_HOME", "" },
        { "data", data_directory_get_wide, "/.local/share", "XDG_DATA_HOME", "" },
        { "cache", cache_directory_get_wide, "/.cache", "XDG_CACHE_HOME", "" },
        { "documents", documents_directory_get_wide, "/Documents", nullptr, "XDG_DOCUMENTS_DIR" },
        { "all users' documents", common_documents_directory_get_wide, "/Documents", nullptr, "XDG_DOCUMENTS_DIR" },
        { "music", music_directory_get_wide, "/Music", nullptr, "XDG_MUSIC_DIR" },
        { "all users' music", common_music_directory_get_wide, "/Music", nullptr, "XDG_MUSIC_DIR" },
        { "desktop", desktop_directory_get_wide, "/Desktop", nullptr, "XDG_DESKTOP_DIR" },
        { "start menu", start_menu_directory_get_wide, "/.local/share/applications", nullptr, "" },
        { "programs", programs_directory_get_wide, "/.local/share/applications", nullptr, "" },
        { "start-up", startup_directory_get_wide, "/.config/autostart", nullptr, "" },
        { "profile", profile_directory_get_wide, "", nullptr, "" },
    };
}

TEST_F(FreshHome, EveryFolderFallsBackToItsDefaultUnderTheHomeFolder)
{
    for (const FolderCase& row : folder_cases()) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(narrow(row.lookup()), home(row.fallback));
    }
    EXPECT_EQ(narrow(common_app_data_directory_get_wide()), "/etc/xdg");
    EXPECT_EQ(narrow(profiles_directory_get_wide()), std::filesystem::path(m_folder.path()).parent_path().string());
}

TEST_F(FreshHome, WithoutAHomeVariableTheAccountsHomeFolderIsUsed)
{
    unsetenv("HOME");
    std::string home = narrow(profile_directory_get_wide());
    EXPECT_EQ(home.front(), '/');
    EXPECT_NE(home, m_folder.path());
    EXPECT_EQ(narrow(app_data_directory_get_wide()), (home == "/" ? "" : home) + "/.config");
    setenv("HOME", "relative", 1);
    EXPECT_EQ(narrow(profile_directory_get_wide()), home);
}

TEST_F(FreshHome, AnAbsoluteSettingWinsAndARelativeOneIsIgnored)
{
    for (const FolderCase& row : folder_cases()) {
        if (!row.variable)
            continue;
        SCOPED_TRACE(row.what);
        setenv(row.variable, "relative/place", 1);
        EXPECT_EQ(narrow(row.lookup()), home(row.fallback));
        setenv(row.variable, (m_folder.path() + "/chosen/").c_str(), 1);
        EXPECT_EQ(narrow(row.lookup()), home("/chosen"));
        unsetenv(row.variable);
    }
    setenv("XDG_CONFIG_DIRS", "relative:/opt/xdg/:/etc/xdg", 1);
    EXPECT_EQ(narrow(common_app_data_directory_get_wide()), "/opt/xdg");
}

TEST_F(FreshHome, ShellFolderValuesAnswerFromTheSameFolders)
{
    EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"appdata"), false)), home("/.config"));
    EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"My Music"), false)), home("/Music"));
    EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"Startup"), false)), home("/.config/autostart"));
    EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"CommonMusic"), true)), home("/Music"));
    EXPECT_TRUE(shell_folder_registry_get_wide(String(u"Fonts"), false).is_empty());
    EXPECT_EQ(narrow(windows_setting_registry_get_wide(String(u"CommonFilesDir"))),
              narrow(program_files_directory_get_wide(PROGRAM_FILES_NATIVE)) + "/share");
    EXPECT_TRUE(windows_setting_registry_get_wide(String(u"SystemRoot")).is_empty());
}

TEST_F(FreshHome, UserDirectoriesComeFromTheUserDirsFile)
{
    m_folder.write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                             "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                                             "XDG_MUSIC_DIR=\"/srv/music/\"\n"
                                             "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(narrow(documents_directory_get_wide()), home("/Papers"));
    EXPECT_EQ(narrow(common_documents_directory_get_wide()), home("/Papers"));
    EXPECT_EQ(narrow(music_directory_get_wide()), "/srv/music");
    // An entry of the home folder alone turns the folder off: the default stands.
    EXPECT_EQ(narrow(desktop_directory_get_wide()), home("/Desktop"));
}

TEST_F(FreshHome, MakerAndProductFoldersAreCreatedUnderTheDataFolder)
{
    product_identity_product_set("Tembrola", u"Tembrola", "", "rh73105.txt", "24.0", 73105);
    EXPECT_EQ(narrow(app_data_maker_directory_get_wide()), home("/.local/share/Ostrevane"));
    EXPECT_EQ(narrow(app_data_product_directory_get_wide()), home("/.local/share/Ostrevane/Tembrola"));
    EXPECT_TRUE(m_folder.exists(".local/share/Ostrevane/Tembrola"));
    EXPECT_EQ(narrow(documents_maker_directory_get_wide()), home("/Documents/Ostrevane"));
    EXPECT_TRUE(m_folder.exists("Documents/Ostrevane"));
}

TEST_F(FreshHome, FrameworkFoldersAreTheConfigAndShareFolders)
{
    framework_directories_setup();
    EXPECT_EQ(std_of(user_data_directory_get()), home("/.config/Corvane"));
    std::string shared = std_of(shared_data_directory_get());
    EXPECT_EQ(shared, narrow(common_files_directory_get_wide(PROGRAM_FILES_32)) + "/Corvane");
    EXPECT_EQ(narrow(shared_data_directory_get_wide()), shared);
    for (int32_t kind : { PROGRAM_FILES_32, PROGRAM_FILES_64, PROGRAM_FILES_NATIVE, PROGRAM_FILES_64_WHERE_PRESENT })
        EXPECT_EQ(narrow(common_files_directory_get_wide(kind)), narrow(program_files_directory_get_wide(1)) + "/share");
    user_data_directory_set(String());
    shared_data_directory_set(String());
}

TEST(SystemFolder, HoldsTheSystemsSharedLibraries)
{
    std::string folder = narrow(system_directory_get_wide());
    EXPECT_TRUE(std::filesystem::exists(folder + "/libc.so.6")) << folder;
    EXPECT_EQ(std_of(system_x86_directory_get()), folder);
}

TEST(EnvironmentVariable, AnOverlongValueCountsAsMissing)
{
    setenv("CV_FOLDERS_TEST", std::string(65534, 'x').c_str(), 1);
    EXPECT_EQ(environment_value_get_wide("CV_FOLDERS_TEST").length_wide(), 65534);
    setenv("CV_FOLDERS_TEST", std::string(65535, 'x').c_str(), 1);
    EXPECT_TRUE(environment_value_get_wide("CV_FOLDERS_TEST").is_empty());
    unsetenv("CV_FOLDERS_TEST");
}

TEST(ShortcutExtension, IsAppendedUnlessPresentAnywhereInAnyCase)
{
    struct Row {
        const char16_t* path;
        const char16_t* expected;
    } rows[] = {
        { u"/a/Tembrola", u"/a/Tembrola.desktop" },
        { u"/a/Tembrola.DESKTOP", u"/a/Tembrola.DESKTOP" },
        { u"/a/x.Desktop.old", u"/a/x.Desktop.old" },
        { u"/a/Tembrola.lnk", u"/a/Tembrola.lnk.desktop" },
    };
    for (const Row& row : rows) {
        String path(row.path);
        shortcut_extension_ensure(path);
        EXPECT_EQ(std_of_wide(path), std::u16string(row.expected));
    }
}

TEST(Shortcut, WritesADesktopEntryWithAQuotedProgramAndATrimmedFolder)
{
    TestFolder folder;
    String link = folder.wide("autostart/Tembrola");
    ASSERT_TRUE(shortcut_create(link, String(u"/opt/my $app/tembrola"), String(u"--tray 100%"),
                                String(u" \t/home/me/music///\r\n"), String(), 0));
    EXPECT_EQ(std_of_wide(link), std_of_wide(folder.wide("autostart/Tembrola.desktop")));
    EXPECT_EQ(folder.read("autostart/Tembrola.desktop"), "[Desktop Entry]\n"
                                                         "Type=Application\n"
                                                         "Name=Tembrola\n"
                                                         "Exec=\"/opt/my \\\\$app/tembrola\" --tray 100%%\n"
                                                         "Icon=/opt/my $app/tembrola\n"
                                                         "Path=/home/me/music\n");
}

TEST(Shortcut, RefusesAnEmptyTargetAndLineBreaksWithoutWriting)
{
    TestFolder folder;
    String link = folder.wide("Tembrola");
    EXPECT_FALSE(shortcut_create(link, String(), String(), String(), String(), 0));
    EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(shortcut_create(link, String(u"/bin/true"), String(u"x\nExec=/bin/evil"), String(), String(), 0));
    EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(folder.count_entries(), 0u);
}

} // namespace
