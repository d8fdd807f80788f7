/*
 * Checks which folders the platform layer reports on Linux and what it writes into desktop
 * entries. The folder tests mostly run on a fixture that points HOME at a temporary folder and
 * clears the XDG variables, so expected paths are built from that folder. They change the
 * environment or user-dirs.dirs and ask again in the same process, so a lookup has to answer from
 * the settings of the moment, not from an earlier result. The shortcut tests need no such home:
 * they write into a TestFolder of their own and compare the file's text and the last error.
 */
#include "framework/platform/environment.h"
#include "framework/platform/folders.h"
#include "framework/platform/folders_internal.h"
#include "framework/platform/last_error.h"
#include "framework/platform/product_identity.h"
#include "platform_test_folder.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace folders_test {

namespace {

    // Takes each UTF-16 unit down to one char, so the comparison holds for ASCII paths alone; a
    // temporary folder with other characters in its path would not match.
    std::string narrow(const String& wide)
    {
        std::u16string units = std_of_wide(wide);
        return std::string(units.begin(), units.end());
    }

    // A fresh home with no XDG settings at all; the variables are restored afterwards.
    class FreshHome : public ::testing::Test {
    protected:
        // Records every variable before touching it. A variable that was absent is kept as
        // nullopt, which TearDown needs to tell it from one that was set to an empty text.
        void SetUp() override
        {
            for (const char* name : VARIABLES) {
                const char* value = getenv(name);
                // The value is copied before unsetenv runs, because the pointer from getenv need
                // not survive a change of the environment.
                m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                unsetenv(name);
            }
            // HOME is itself in VARIABLES, so it can be set only after the loop has saved and
            // removed it.
            setenv("HOME", m_folder.path().c_str(), 1);
        }
        void TearDown() override
        {
            for (auto& [name, value] : m_saved) {
                // Tests the optional, not the text: a variable saved as empty is set to empty
                // again, and only an absent one is removed.
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
        }
        // Joins without a separator, so the rest has to start with a slash or be empty; home("")
        // is the home folder itself.
        std::string home(const std::string& rest) const { return m_folder.path() + rest; }

        // A fixture test that sets a further variable has to list it here, or its value stays
        // behind for the tests that follow.
        static constexpr const char* VARIABLES[]
            = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS" };
        // GoogleTest builds a new fixture object for each test, so files written by one test are
        // not seen by the next.
        TestFolder m_folder;
        // Keeps bare name pointers, which is enough because they point to the literals in
        // VARIABLES.
        std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    };

    // One row of the folder table: the lookup to call and what it has to answer. The tests use the
    // label only in the failure trace.
    struct FolderCase {
        const char* what;
        std::function<String()> lookup;
        std::string fallback; // below the home folder, when nothing is set
        const char* variable; // the setting that takes precedence, or null
        std::string user_dirs_key;
    };

    // Rows with a null variable have no environment setting of their own and are passed over by
    // the precedence test. The rows for all users expect the same folder as the user's own rows,
    // and the empty fallback of the profile row stands for the home folder itself.
    std::vector<FolderCase> folder_cases()
    {
        return {
            { "app data", app_data_directory_get_wide, "/.config", "XDG_CONFIG_HOME", "" },
            { "data", data_directory_get_wide, "/.local/share", "XDG_DATA_HOME", "" },
            { "cache", cache_directory_get_wide, "/.cache", "XDG_CACHE_HOME", "" },
            { "documents", documents_directory_get_wide, "/Documents", nullptr, "XDG_DOCUMENTS_DIR" },
            { "all users' documents", common_documents_directory_get_wide, "/Documents", nullptr,
                "XDG_DOCUMENTS_DIR" },
            { "music", music_directory_get_wide, "/Music", nullptr, "XDG_MUSIC_DIR" },
            { "all users' music", common_music_directory_get_wide, "/Music", nullptr, "XDG_MUSIC_DIR" },
            { "desktop", desktop_directory_get_wide, "/Desktop", nullptr, "XDG_DESKTOP_DIR" },
            { "start menu", start_menu_directory_get_wide, "/.local/share/applications", nullptr, "" },
            { "programs", programs_directory_get_wide, "/.local/share/applications", nullptr, "" },
            { "start-up", startup_directory_get_wide, "/.config/autostart", nullptr, "" },
            { "profile", profile_directory_get_wide, "", nullptr, "" },
        };
    }

    // The flag is true for a 64-bit system. PROGRAM_FILES_64_WHERE_PRESENT, for instance, becomes
    // PROGRAM_FILES_64 with true and PROGRAM_FILES_NATIVE with false, while PROGRAM_FILES_32
    // becomes the native kind either way.
    TEST(ProgramFilesKinds, KindsFollowTheWidthOfTheSystem)
    {
        struct Case {
            int32_t kind;
            int32_t on_64bit;
            int32_t on_32bit;
        } const cases[] = {
            { PROGRAM_FILES_32, PROGRAM_FILES_NATIVE, PROGRAM_FILES_NATIVE },
            { PROGRAM_FILES_64, PROGRAM_FILES_64, PROGRAM_FILES_NATIVE },
            { PROGRAM_FILES_NATIVE, PROGRAM_FILES_NATIVE, PROGRAM_FILES_NATIVE },
            { PROGRAM_FILES_64_WHERE_PRESENT, PROGRAM_FILES_64, PROGRAM_FILES_NATIVE },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            EXPECT_EQ(program_files_kind_for_system(c.kind, true), c.on_64bit);
            EXPECT_EQ(program_files_kind_for_system(c.kind, false), c.on_32bit);
        }
    }

    // The temporary home starts without a user-dirs.dirs, so the documents, music and desktop rows
    // show their defaults too, not just the rows with a variable.
    TEST_F(FreshHome, EveryFolderFallsBackToItsDefaultUnderTheHomeFolder)
    {
        for (const FolderCase& row : folder_cases()) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(narrow(row.lookup()), home(row.fallback));
        }
        // These two stand outside the table because their answers are not below the home folder.
        EXPECT_EQ(narrow(common_app_data_directory_get_wide()), "/etc/xdg");
        // The folder of all profiles is the parent of the home folder: a home of /tmp/x gives
        // /tmp.
        EXPECT_EQ(narrow(profiles_directory_get_wide()),
            std::filesystem::path(m_folder.path()).parent_path().string());
    }

    // The account's real home is not known to the test, so it checks only that the path is
    // absolute and is not the fixture's folder, then uses it as the expected base for the other
    // lookups.
    TEST_F(FreshHome, WithoutAHomeVariableTheAccountsHomeFolderIsUsed)
    {
        unsetenv("HOME");
        std::string home = narrow(profile_directory_get_wide());
        EXPECT_EQ(home.front(), '/');
        EXPECT_NE(home, m_folder.path());
        // With a home of "/" plain joining would expect "//.config"; dropping the slash gives
        // "/.config".
        EXPECT_EQ(narrow(app_data_directory_get_wide()), (home == "/" ? "" : home) + "/.config");
        // A relative HOME is treated like a missing one, so the account's folder comes back again.
        setenv("HOME", "relative", 1);
        EXPECT_EQ(narrow(profile_directory_get_wide()), home);
    }

    // Each variable is tried with a relative value first, which has to leave the default standing,
    // and then with an absolute one.
    TEST_F(FreshHome, AnAbsoluteSettingWinsAndARelativeOneIsIgnored)
    {
        for (const FolderCase& row : folder_cases()) {
            if (!row.variable)
                continue;
            SCOPED_TRACE(row.what);
            setenv(row.variable, "relative/place", 1);
            EXPECT_EQ(narrow(row.lookup()), home(row.fallback));
            // The closing slash is cut from the answer. The test never creates this folder, so the
            // lookup must not depend on its existence.
            setenv(row.variable, (m_folder.path() + "/chosen/").c_str(), 1);
            EXPECT_EQ(narrow(row.lookup()), home("/chosen"));
            // Puts the environment back to no settings, so that the next row starts from the
            // defaults.
            unsetenv(row.variable);
        }
        // The list is split at its colons and the first absolute entry wins: "relative" is passed
        // over, "/opt/xdg/" is taken without its closing slash, and "/etc/xdg" is not reached.
        setenv("XDG_CONFIG_DIRS", "relative:/opt/xdg/:/etc/xdg", 1);
        EXPECT_EQ(narrow(common_app_data_directory_get_wide()), "/opt/xdg");
    }

    // Value names of the Windows registry are answered from the folder lookups, so both ways of
    // asking have to agree.
    TEST_F(FreshHome, ShellFolderValuesAnswerFromTheSameFolders)
    {
        EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"appdata"), false)), home("/.config"));
        EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"My Music"), false)), home("/Music"));
        EXPECT_EQ(
            narrow(shell_folder_registry_get_wide(String(u"Startup"), false)), home("/.config/autostart"));
        // The value for all users, asked with the flag true, gives the same folder as the user's
        // own music.
        EXPECT_EQ(narrow(shell_folder_registry_get_wide(String(u"CommonMusic"), true)), home("/Music"));
        // A name without a counterpart gives an empty text, not some default folder; SystemRoot
        // below behaves alike.
        EXPECT_TRUE(shell_folder_registry_get_wide(String(u"Fonts"), false).is_empty());
        EXPECT_EQ(narrow(windows_setting_registry_get_wide(String(u"CommonFilesDir"))),
            narrow(program_files_directory_get_wide(PROGRAM_FILES_NATIVE)) + "/share");
        EXPECT_TRUE(windows_setting_registry_get_wide(String(u"SystemRoot")).is_empty());
    }

    // The same folder is asked for by id, by folder number and by kind, and the answers have to be
    // equal. The 64-bit rows expect the same folders as the native ones.
    TEST_F(FreshHome, KnownFoldersAnswerAsTheirFolderNumberTwinsAndTheChains)
    {
        // Desktop settings of every kind are present; none of them may move the program's own folders.
        setenv("XDG_CONFIG_HOME", home("/cfg").c_str(), 1);
        setenv("XDG_DATA_HOME", home("/data").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", "/opt/xdg", 1);
        // Written below cfg because XDG_CONFIG_HOME points there; the two lookups at the end of
        // the folder checks succeed only if user-dirs.dirs is searched for in that folder and not
        // in .config.
        m_folder.write(
            "cfg/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
        const std::string prefix = narrow(install_prefix_get_wide());
        // An install prefix of "/" has to give "/share", not "//share"; "/usr" gives "/usr/share".
        const std::string share = (prefix == "/" ? "" : prefix) + "/share";
        struct Row {
            const Guid* id;
            const char* text; // the id's documented text
            int32_t csidl;
            int32_t kind; // the kind whose Program Files or Common Files lookup starts with this id
            std::string folder;
            String (*lookup)(int32_t);
        } rows[] = {
            { &FOLDERID_ProgramFiles, "{905E63B6-C1BF-494E-B29C-65B732D3D21A}", CSIDL_PROGRAM_FILES,
                PROGRAM_FILES_NATIVE, prefix, program_files_directory_get_wide },
            { &FOLDERID_ProgramFilesX64, "{6D809377-6AF0-444B-8957-A3773F02200E}", CSIDL_PROGRAM_FILES,
                PROGRAM_FILES_64, prefix, program_files_directory_get_wide },
            { &FOLDERID_ProgramFilesCommon, "{F7F1ED05-9F6D-47A2-AAAE-29D317C6F066}",
                CSIDL_PROGRAM_FILES_COMMON, PROGRAM_FILES_NATIVE, share, common_files_directory_get_wide },
            { &FOLDERID_ProgramFilesCommonX64, "{6365D5A7-0F0D-45E5-87F6-0DA56B6A4F7D}",
                CSIDL_PROGRAM_FILES_COMMON, PROGRAM_FILES_64, share, common_files_directory_get_wide },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            String text;
            // Comparing the text form ties each constant to its written id, so a mistyped byte in
            // a constant shows up even where the lookup still answers.
            guid_text_get(*row.id, text);
            EXPECT_EQ(std_of(text), row.text);
            EXPECT_EQ(narrow(known_folder_get_wide(*row.id)), row.folder);
            EXPECT_EQ(narrow(shell_folder_get_wide(row.csidl)), row.folder);
            EXPECT_EQ(narrow(row.lookup(row.kind)), row.folder);
        }
        EXPECT_EQ(narrow(windows_setting_registry_get_wide(String(u"ProgramFilesDir"))), prefix);
        // Written in small letters on purpose: the value's name is matched without regard to case.
        EXPECT_EQ(narrow(windows_setting_registry_get_wide(String(u"commonfilesdir"))), share);
        // The desktop's folders stay with their own lookups.
        EXPECT_EQ(narrow(music_directory_get_wide()), home("/Tunes"));
        // An entry that does not start with $HOME is used as the absolute path it is.
        EXPECT_EQ(narrow(documents_directory_get_wide()), "/srv/docs");

        // Ids the system does not answer for (the music folder's, the zero id, one a bit off a listed id)
        // give nothing.
        Guid music { 0x4BD8D571, 0x6D19, 0x48D3, { 0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43 } };
        // Flipping the lowest bit of the last byte turns 1A into 1B, so the lookup has to compare
        // the id to its very end.
        Guid near = FOLDERID_ProgramFiles;
        near.data4[7] ^= 1;
        for (const Guid& id : { music, Guid(), near })
            EXPECT_TRUE(known_folder_get_wide(id).is_empty());
    }

    // With XDG_CONFIG_HOME unset the file is read from .config below the home folder. $HOME is
    // replaced by the home folder, the comment line is passed over, and a closing slash is cut, so
    // "/srv/music/" gives "/srv/music".
    TEST_F(FreshHome, UserDirectoriesComeFromTheUserDirsFile)
    {
        m_folder.write(".config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
            "XDG_MUSIC_DIR=\"/srv/music/\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/\"\n");
        EXPECT_EQ(narrow(documents_directory_get_wide()), home("/Papers"));
        // The documents of all users come from the same entry as the user's own.
        EXPECT_EQ(narrow(common_documents_directory_get_wide()), home("/Papers"));
        EXPECT_EQ(narrow(music_directory_get_wide()), "/srv/music");
        // An entry of the home folder alone turns the folder off: the default stands.
        EXPECT_EQ(narrow(desktop_directory_get_wide()), home("/Desktop"));
    }

    TEST_F(FreshHome, MakerAndProductFoldersAreCreatedUnderTheDataFolder)
    {
        // Has to come before the lookups, since the product folder takes its last part from the
        // identity set here.
        product_identity_product_set("Tembrola", u"Tembrola", "", "rh73105.txt", "24.0", 73105);
        // Lies below the data folder, .local/share, and not below .config, where the plain app
        // data lookup points.
        EXPECT_EQ(narrow(app_data_maker_directory_get_wide()), home("/.local/share/Ostrevane"));
        EXPECT_EQ(narrow(app_data_product_directory_get_wide()), home("/.local/share/Ostrevane/Tembrola"));
        // Nothing in the test makes this folder, so its presence shows that asking for the path
        // creates it, parents included.
        EXPECT_TRUE(m_folder.exists(".local/share/Ostrevane/Tembrola"));
        EXPECT_EQ(narrow(documents_maker_directory_get_wide()), home("/Documents/Ostrevane"));
        EXPECT_TRUE(m_folder.exists("Documents/Ostrevane"));
    }

    // The setup call derives both framework folders from the environment as it is then, so it has
    // to run after the fixture has set HOME.
    TEST_F(FreshHome, FrameworkFoldersAreTheConfigAndShareFolders)
    {
        framework_directories_setup();
        EXPECT_EQ(std_of(user_data_directory_get()), home("/.config/Corvane"));
        std::string shared = std_of(shared_data_directory_get());
        EXPECT_EQ(shared, narrow(common_files_directory_get_wide(PROGRAM_FILES_32)) + "/Corvane");
        EXPECT_EQ(narrow(shared_data_directory_get_wide()), shared);
        // All four kinds end at one common files folder, the share folder below the program files
        // folder.
        for (int32_t kind :
            { PROGRAM_FILES_32, PROGRAM_FILES_64, PROGRAM_FILES_NATIVE, PROGRAM_FILES_64_WHERE_PRESENT })
            EXPECT_EQ(narrow(common_files_directory_get_wide(kind)),
                narrow(program_files_directory_get_wide(1)) + "/share");
        // The user folder set above lies below the fixture's temporary home, so both settings are
        // emptied to keep them from later tests.
        user_data_directory_set(String());
        shared_data_directory_set(String());
    }

    // The path differs between distributions, so the folder is recognised by the C library it
    // holds. The x86 lookup has to name the same folder.
    TEST(SystemFolder, HoldsTheSystemsSharedLibraries)
    {
        std::string folder = narrow(system_directory_get_wide());
        EXPECT_TRUE(std::filesystem::exists(folder + "/libc.so.6")) << folder;
        EXPECT_EQ(std_of(system_x86_directory_get()), folder);
    }

    // The longest accepted value has 65534 units. One more and the result is empty, which a caller
    // cannot tell from a variable that is not set.
    TEST(EnvironmentVariable, AnOverlongValueCountsAsMissing)
    {
        setenv("CV_FOLDERS_TEST", std::string(65534, 'x').c_str(), 1);
        EXPECT_EQ(environment_value_get_wide("CV_FOLDERS_TEST").length_wide(), 65534);
        setenv("CV_FOLDERS_TEST", std::string(65535, 'x').c_str(), 1);
        EXPECT_TRUE(environment_value_get_wide("CV_FOLDERS_TEST").is_empty());
        // This test has no fixture to restore the variable, so it removes it itself.
        unsetenv("CV_FOLDERS_TEST");
    }

    // The extension is searched for in the whole path, not just at its end, which is why
    // "x.Desktop.old" stays as it is. Another extension is kept and added to: "Tembrola.lnk"
    // becomes "Tembrola.lnk.desktop".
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
            // A fresh copy for each row, because the call changes the text it is given.
            String path(row.path);
            shortcut_extension_ensure(path);
            EXPECT_EQ(std_of_wide(path), std::u16string(row.expected));
        }
    }

    // The entry's Name comes from the link's file name, and the icon line repeats the program's
    // path.
    TEST(Shortcut, WritesADesktopEntryWithAQuotedProgramAndATrimmedFolder)
    {
        TestFolder folder;
        String link = folder.wide("autostart/Tembrola");
        ASSERT_TRUE(shortcut_create(link, String(u"/opt/my $app/tembrola"), String(u"--tray 100%"),
            String(u" \t/home/me/music///\r\n"), String(), 0));
        // The caller's link is changed as well: after the call it carries the extension and names
        // the file really written.
        EXPECT_EQ(std_of_wide(link), std_of_wide(folder.wide("autostart/Tembrola.desktop")));
        // In Exec the dollar sign is escaped twice: quoting gives \$, and the escaping of the
        // entry's text doubles the backslash, so the file holds two. A percent sign would start a
        // field code there and is doubled. Icon is no command, so its dollar sign stays plain. The
        // folder loses its outer blanks, line ends and closing slashes.
        EXPECT_EQ(folder.read("autostart/Tembrola.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tembrola\n"
            "Exec=\"/opt/my \\\\$app/tembrola\" \"--tray\" \"100%%\"\n"
            "Icon=/opt/my $app/tembrola\n"
            "Path=/home/me/music\n");
    }

    // The argument text is split at blanks, and double quotes hold a group together, so "two
    // words" stays one argument. The single quote in it's has no such meaning and is kept. Without
    // a working folder there is no Path line.
    TEST(Shortcut, EveryArgumentIsQuotedSoTheValidatorAcceptsTheEntry)
    {
        TestFolder folder;
        String link = folder.wide("Tembrola");
        ASSERT_TRUE(shortcut_create(link, String(u"/usr/bin/tembrola"),
            String(u"a;b x&y \"two words\" p|q it's $HOME"), String(), String(), 0));
        EXPECT_EQ(folder.read("Tembrola.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tembrola\n"
            "Exec=\"/usr/bin/tembrola\" \"a;b\" \"x&y\" \"two words\" \"p|q\" \"it's\" \"\\\\$HOME\"\n"
            "Icon=/usr/bin/tembrola\n");
        // The path stands in single quotes for the shell, so it must not contain one. The error
        // output joins the normal output so that a failure can show what the validator said.
        const std::string command = "desktop-file-validate '" + folder.at("Tembrola.desktop") + "' 2>&1";
        FILE* validator = popen(command.c_str(), "r");
        ASSERT_NE(validator, nullptr);
        std::string said;
        char buffer[512];
        // Reads to the end before closing, so the validator is not cut off while it is still
        // writing.
        while (fgets(buffer, sizeof buffer, validator))
            said += buffer;
        // Zero means a normal exit with code 0. popen succeeds even without the validator
        // installed; the shell then ends with 127 and the test fails here with the shell's
        // message.
        EXPECT_EQ(pclose(validator), 0) << said;
    }

    // A line break in the arguments would end the Exec line and begin a second key in the entry,
    // so the whole call is refused.
    TEST(Shortcut, RefusesAnEmptyTargetAndLineBreaksWithoutWriting)
    {
        TestFolder folder;
        String link = folder.wide("Tembrola");
        EXPECT_FALSE(shortcut_create(link, String(), String(), String(), String(), 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(
            shortcut_create(link, String(u"/bin/true"), String(u"x\nExec=/bin/evil"), String(), String(), 0));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        // The refusal has to come before the file is opened: not even an empty entry may remain.
        EXPECT_EQ(folder.count_entries(), 0u);
    }

    TEST(Shortcut, RefusesControlCharactersAndBytesThatAreNotUtf8InAnyText)
    {
        // Before, these were written into the entry as they stood, and the file was no valid entry.
        TestFolder folder;
        // Passes the length along, so a text with a zero unit in the middle arrives whole.
        auto text_of = [](const std::u16string& text) {
            String out;
            out.assign_wide(text.data(), int32_t(text.size()));
            return out;
        };
        // Three control characters, a zero unit and a low surrogate without its high half, which
        // has no UTF-8 form. The zero text needs its length of 3, or it would end after the "a".
        // The z ends each hexadecimal escape, since it is no hex digit.
        const std::u16string bad[]
            = { u"a\x15z", u"a\x7fz", u"a\x1bz", std::u16string(u"a\0z", 3), u"a\xDC80z" };
        for (const std::u16string& text : bad) {
            String link = folder.wide("Tembrola");
            EXPECT_FALSE(
                shortcut_create(link, String(u"/usr/bin/tembrola"), text_of(text), String(), String(), 0));
            EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
            // The entry for opening files has to refuse the same texts with the same error.
            EXPECT_FALSE(open_with_entry_create(folder.wide("play.desktop"), text_of(text),
                String(u"/usr/bin/tembrola"), {}, String(), {}, { "audio/mpeg" }));
            EXPECT_EQ(last_error_get(), ERROR_INVALID_PARAMETER);
        }
        EXPECT_EQ(folder.count_entries(), 0u);
        // A tab is written as its escape, and a character beyond the first plane keeps its pair.
        String link = folder.wide("Tembrola");
        // The unit DC80, refused above on its own, is accepted here behind D800: together they are
        // U+10080, which is F0 90 82 80 in UTF-8.
        ASSERT_TRUE(shortcut_create(
            link, String(u"/usr/bin/tembrola"), String(u"\"a\tb\" \xD800\xDC80"), String(), String(), 0));
        EXPECT_NE(folder.read("Tembrola.desktop").find("\"a\\tb\" \"\xF0\x90\x82\x80\""), std::string::npos);
    }

} // namespace

} // namespace folders_test
