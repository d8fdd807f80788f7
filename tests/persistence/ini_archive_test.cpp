/*
 * Checks an archive that stores named values as text lines of an INI file and reads them back, and
 * a second archive that stores nothing. One INI_Archive object serves both directions: the file is
 * set once, entering a path chooses the section, and storing_set switches between writing and
 * reading. The tests compare the exact bytes on disk as well as the values read back, so a change
 * to the stored format fails here even if the round trip still works.
 */
#include "framework/core/var.h"
#include "framework/persistence/discard_archive.h"
#include "framework/persistence/ini_archive.h"
#include "framework/persistence/ini_profile.h"
#include "tests/platform/platform_test_folder.h"

#include <gtest/gtest.h>

namespace ini_archive_test {

namespace {

    TEST(INI_ArchiveTest, GroupsExtendAndShortenTheSection)
    {
        INI_Archive archive;
        EXPECT_TRUE(archive.enter_path("Window"));
        EXPECT_TRUE(archive.group_enter("Grid"));
        // Nested groups share one section name, joined by a backslash. Each leave cuts off the
        // last part, so the calls must pair up with the enters.
        EXPECT_STREQ(archive.path().data(), "Window\\Grid");
        archive.group_leave();
        EXPECT_STREQ(archive.path().data(), "Window");
        archive.group_leave();
        EXPECT_STREQ(archive.path().data(), "");
    }

    TEST(INI_ArchiveTest, ValuesTravelAsTextAndMissingOnesKeepTheCallersValue)
    {
        TestFolder folder;
        INI_Archive archive;
        archive.file_set(folder.narrow("tool.ini"));
        archive.storing_set(true);
        ASSERT_TRUE(archive.enter_path("Settings"));
        ASSERT_TRUE(archive.int_write("Width", 640));
        ASSERT_TRUE(archive.bool_write("Visible", true));
        ASSERT_TRUE(archive.string_write("Title", String("Main")));
        EXPECT_EQ(folder.read("tool.ini"), "[Settings]\r\nWidth=640\r\nVisible=1\r\nTitle=Main\r\n");

        archive.storing_set(false);
        int32_t width = 0;
        EXPECT_TRUE(archive.int_read("Width", width));
        EXPECT_EQ(width, 640);
        int32_t height = 480;
        EXPECT_FALSE(archive.int_read("Height", height));
        EXPECT_EQ(height, 480);
        // A failed exchange still converts the caller's Var to text: the integer 12 comes back as
        // VAR_STRING holding "12".
        Var missing;
        missing.set_int(12);
        EXPECT_FALSE(archive.exchange("Height", missing));
        EXPECT_EQ(missing.kind(), VAR_STRING);
        EXPECT_STREQ(missing.text(), "12");
    }

    TEST(INI_ArchiveTest, EscapedValuesRoundTrip)
    {
        TestFolder folder;
        INI_Archive archive;
        archive.file_set_wide(folder.wide("tool.ini"));
        archive.escape_set(true);
        archive.storing_set(true);
        ASSERT_TRUE(archive.enter_path("S"));
        ASSERT_TRUE(archive.string_write("Pattern", String(" 10% \"off\"")));
        // The percent sign becomes %25 and each inner quote %22. The plain outer quotes are there
        // to protect the leading blank.
        EXPECT_EQ(folder.read("tool.ini"), "[S]\r\nPattern=\" 10%25 %22off%22\"\r\n");
        String back;
        archive.storing_set(false);
        ASSERT_TRUE(archive.string_read("Pattern", back));
        EXPECT_STREQ(back.data(), " 10% \"off\"");
    }

    // Without escaping, a text comes back whole as well: blanks at its ends and quotes around it.
    TEST(INI_ArchiveTest, PlainTextsComeBackWhole)
    {
        TestFolder folder;
        INI_Archive archive;
        archive.file_set(folder.narrow("tool.ini"));
        ASSERT_TRUE(archive.enter_path("S"));
        // The same key is used for each text, so from the second round on the write replaces an
        // existing line.
        for (const char* text : { " /music/Song ", "\"Caf\xe9\"", "'a'", "plain" }) {
            SCOPED_TRACE(text);
            archive.storing_set(true);
            ASSERT_TRUE(archive.string_write("Folder", String(text)));
            String back;
            archive.storing_set(false);
            ASSERT_TRUE(archive.string_read("Folder", back));
            EXPECT_STREQ(back.data(), text);
        }
    }

    TEST(DiscardArchiveTest, EveryExchangeSucceedsAndChangesNothing)
    {
        DiscardArchive archive;
        int32_t value = 7;
        EXPECT_TRUE(archive.int_read("Anything", value));
        EXPECT_EQ(value, 7);
        archive.storing_set(true);
        EXPECT_TRUE(archive.int_write("Anything", 3));
        // Entering a group reports false although reads and writes report true, so a caller that
        // descends only on success skips the group.
        EXPECT_FALSE(archive.group_enter("Group"));
    }

} // namespace

} // namespace ini_archive_test
