// Inserting dropped files into a multi-line editbox: contents with a failure reported inside the text,
// names of a dropped folder's files (never a link that leads out of the folder), links, and refusals.
#include "framework/desktop/drop_info.h"
#include "tests/controls/editbox_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace editbox_files_test {

namespace {

    // Runs an editbox against real files on disk and compares the text it ends up with. The
    // fixture switches the box to multi-line and lays out two sibling folders, one holding links
    // that lead both inside and outside itself. Tests choose the outcome through a number in
    // files_insert_mode, or leave the mode alone and let a registered chooser return that number.
    // The last test needs no files and checks which hyperlink is found around a position in a
    // text.
    class EditboxFilesTest : public EditboxFixture {
    protected:
        void SetUp() override
        {
            EditboxFixture::SetUp();
            box->multi_line_set(true);
            std::filesystem::create_directories(folder.at("picked"));
            std::filesystem::create_directories(folder.at("elsewhere"));
            // Each stream is a temporary, so the file is flushed and closed before the next
            // statement. b.txt is written before a.txt, so a list that merely followed creation
            // order would not match the expected a, b.
            std::ofstream(folder.at("picked/b.txt")) << "second";
            std::ofstream(folder.at("picked/a.txt")) << "first";
            std::ofstream(folder.at("elsewhere/secret.txt")) << "not picked";
            std::filesystem::create_symlink(
                folder.at("elsewhere/secret.txt"), folder.at("picked/link-out.txt"));
            std::filesystem::create_symlink(folder.at("picked/a.txt"), folder.at("picked/link-in.txt"));
        }
        String path(const char* name) { return String(folder.at(name).c_str()); }

        TestFolder folder;
    };

    TEST_F(EditboxFilesTest, NamesOfAFolderNeverFollowALinkOutOfIt)
    {
        box->files_insert_mode = 6; // names at the caret
        ASSERT_TRUE(box->files_insert({ path("picked") }, String("Drop Files"), String()));
        // link-out.txt is missing because its target lies in "elsewhere", while link-in.txt is
        // listed under its own name, not that of its target a.txt.
        EXPECT_EQ(text(), "a.txt\r\nb.txt\r\nlink-in.txt");
        // Paths at the end follow the text on a line of their own.
        box->text_set("Songs:  \r\n");
        box->files_insert_mode = 4;
        ASSERT_TRUE(box->files_insert({ path("picked/a.txt") }, String("Drop Files"), String()));
        // The two blanks and the line break after "Songs:" are replaced by a single break, so no
        // empty line appears before the path.
        EXPECT_EQ(text(), "Songs:\r\n" + folder.at("picked/a.txt"));
        EXPECT_EQ(box->caret, box->length_get());
    }

    TEST_F(EditboxFilesTest, ContentsReportAFailureInsideTheText)
    {
        box->files_insert_mode = 2; // contents replace everything
        // The literal is split because a hex escape takes every hex digit that follows: in
        // "\xBFcaf" the letters c, a and f would become part of the escape.
        std::ofstream(folder.at("utf8.txt")) << "\xEF\xBB\xBF"
                                                "caf\xC3\xA9";
        ASSERT_TRUE(box->files_insert(
            { path("picked/a.txt"), path("missing.txt"), path("utf8.txt") }, String(), String()));
        const std::string t = text();
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // The number after "Error code " is left out of the comparison because it depends on the
        // system.
        EXPECT_EQ(t.rfind("first\r\n\r\n\r\nFailed to open file \"" + folder.at("missing.txt")
                          + "\"\r\nError code ",
                      0),
            0u)
            << t;
        // Ten characters are three line breaks (6) plus "caf\xE9" (4). The byte order mark must be
        // gone, or it would stand between the breaks and the "c".
        EXPECT_EQ(t.substr(t.size() - 10), "\r\n\r\n\r\ncaf\xE9") << "the last file, UTF-8 in the code page";
    }

    TEST_F(EditboxFilesTest, LinksAndRefusals)
    {
        std::ofstream(folder.at("with blank.txt")) << "x";
        box->files_insert_mode = 10;
        ASSERT_TRUE(box->files_insert({ path("with blank.txt") }, String(), String()));
        const std::string encoded = "file:///" + folder.at("with%20blank.txt").substr(1);
        EXPECT_EQ(text(), encoded);
        EXPECT_FALSE(box->files_insert({}, String(), String())) << "an empty list does nothing";
        box->files_insert_mode = 9;
        EXPECT_FALSE(box->files_insert({ path("picked/a.txt") }, String(), String()))
            << "no chooser: nothing asked";
        box->multi_line_set(false);
        box->files_insert_mode = 0;
        EXPECT_FALSE(box->files_insert({ path("picked/a.txt") }, String(), String()))
            << "single-line editboxes take no files";
    }

    // The chooser is a free function without access to the fixture, so it leaves the words it was
    // given here for the test to compare.
    String g_caption;
    String g_message;

    // Names at the caret, with the question's words kept.
    int32_t names_chosen(Window*, const String& caption, const String& message, bool, bool)
    {
        g_caption = caption;
        g_message = message;
        return 6;
    }

    TEST_F(EditboxFilesTest, PastedAndDroppedFilesAskInTheirOwnWords)
    {
        // The test sets no files_insert_mode, so the mode a new box starts with has to lead to
        // this chooser.
        editbox_files_insert_chooser_set(names_chosen);
        Deque<String> names;
        const std::string picked = folder.at("picked/a.txt");
        String wide;
        wide.assign_widened(picked.data(), int32_t(picked.size())); // an ASCII path
        names.add(wide);
        ASSERT_TRUE(wnd::clipboard_files_set(names));
        EXPECT_TRUE(box->paste());
        EXPECT_EQ(text(), "a.txt");
        EXPECT_STREQ(g_caption.data(), "Paste Files");
        EXPECT_STREQ(g_message.data(), "You have pasted 1 file into an editbox.");

        // Emptied so that the names from the paste do not mix with those from the drop.
        box->text_set("");
        DropInfo drop;
        EXPECT_TRUE(box->files_drop(drop, { path("picked/a.txt"), path("picked/b.txt") }));
        EXPECT_EQ(text(), "a.txt\r\nb.txt");
        EXPECT_STREQ(g_caption.data(), "Drop Files");
        EXPECT_STREQ(g_message.data(), "You have dropped 2 files on an editbox.");
        // The chooser is registered outside the box and would outlive this test, and
        // LinksAndRefusals counts on there being none.
        editbox_files_insert_chooser_set(nullptr);
    }

} // namespace

namespace {

    TEST_F(EditboxFixture, HyperlinkAtTheCaret)
    {
        struct Case {
            const char* text;
            int32_t position;
            uint32_t flags;
            const char* link; // null: none
        } const cases[] = {
            { "see https://example.org/a?b=1 now", 12, 0x2E, "https://example.org/a?b=1" },
            { "see https://example.org/a now", 99, 0x2E, nullptr }, // lowered to the last character: "now"
            { "mail me@example.org today", 6, 0x2E, "mailto:me@example.org" },
            { "mail me@example.org today", 6, 0x2A, nullptr }, // without bare e-mail addresses
            { "go www.example.org", 5, 0x2E, "www.example.org" },
            { "plain words only", 3, 0x2E, nullptr },
        };
        for (const Case& c : cases) {
            String out;
            const bool found = box->hyperlink_at(String(c.text), c.position, &out, c.flags);
            EXPECT_EQ(found, c.link != nullptr) << c.text;
            // c.link is tested as well, so an unexpected link fails the check above without a null
            // being compared here.
            if (found && c.link) {
                String narrow;
                box->wide_to_narrow(out, narrow);
                EXPECT_STREQ(narrow.data(), c.link) << c.text;
            }
        }
        // Nothing to visit: silent visits say nothing and fail.
        box->text_set("plain words");
        EXPECT_FALSE(box->hyperlink_visit(1));
    }

} // namespace

} // namespace editbox_files_test
