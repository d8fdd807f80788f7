// The clipboard over the headless window system's clipboard: block sizes, locales added to an open
// clipboard, texts cut at their zero, format names, checked bitmaps and expanded file lists.

#include "framework/desktop/clipboard.h"
#include "framework/drawing/color.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace drawing_clipboard_test {

namespace {

    using namespace wnd;

    // Takes an explicit length, so zeros inside the data survive, which a string built from a
    // plain pointer would lose.
    String bytes(const char* data, size_t n)
    {
        String s;
        std::memcpy(s.set_length(int32_t(n)), data, n);
        return s;
    }

    String wide(const char16_t* text)
    {
        return String(text);
    }

    // A packed 32-bit DIB of w x h.
    std::string dib(int32_t w, int32_t h, size_t pixel_bytes)
    {
        // Fields not written below stay zero, among them the compression, where zero means plain
        // uncompressed pixels.
        std::string d(40, '\0');
        const uint32_t header = 40;
        const uint16_t planes = 1;
        const uint16_t bits = 32;
        std::memcpy(&d[0], &header, 4);
        std::memcpy(&d[4], &w, 4);
        std::memcpy(&d[8], &h, 4);
        std::memcpy(&d[12], &planes, 2);
        std::memcpy(&d[14], &bits, 2);
        // The amount of pixel data is independent of the size claimed in the header, which lets a
        // case claim more than it carries.
        d.append(pixel_bytes, '\x7f');
        return d;
    }

    // Starts and stops the headless window system around each test, so the clipboard functions
    // have something to work on.
    class ClipboardTest : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless)); }
        void TearDown() override { os::window_system_stop(); }
    };

    TEST_F(ClipboardTest, TextBlocksCarryTheirTerminatingZero)
    {
        ASSERT_TRUE(clipboard_set(String("abc"), CLIPBOARD_TEXT, 0));
        // Read through the layer below, which shows the block as stored: three characters and the
        // zero, 4 bytes.
        EXPECT_EQ(os::clipboard_get(CLIPBOARD_TEXT), std::string("abc\0", 4));
        ASSERT_TRUE(clipboard_unicode_text_set(wide(u"abc"), 0));
        EXPECT_EQ(os::clipboard_get(CLIPBOARD_UNICODETEXT)->size(), 8u);
        String out;
        clipboard_unicode_text_get(out);
        // Reading through the drawing layer takes the zero off again, so the length is 3 and not
        // 4.
        EXPECT_EQ(out.length_wide(), 3);
        EXPECT_EQ(out.wide_at(2), u'c');
    }

    TEST_F(ClipboardTest, ColoursArePastedFromTheClipboardText)
    {
        // The value holds red in the low byte, then green, then blue. 12,34,56 is 0x0C, 0x22, 0x38
        // and so becomes 0x38220C.
        struct Case {
            const char* text;
            bool valid;
            uint32_t value;
        } const cases[] = {
            { " #abc\r\n", true, 0xCCBBAA }, // three digits: each doubled; red is the low byte
            { "ff", true, 0xFF0000 }, // filled from the right: pure blue
            { "\t12,34,56 ", true, 0x38220C },
            { "12,34,256", false, 0 },
            { "#xyz", false, Color::NONE },
            { "", false, Color::NONE },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            ASSERT_TRUE(clipboard_text_set(String(c.text), 0));
            // Starts from a colour that no case expects, so a result that was never written shows
            // up.
            Color color(0x123456);
            EXPECT_EQ(color.from_clipboard_text(), c.valid);
            // For 12,34,256, refused because 256 is above 255, the resulting colour is not
            // checked; the other refused texts must give NONE.
            if (c.valid || c.value == Color::NONE) {
                EXPECT_EQ(color.value(), c.value);
            }
        }
    }

    TEST_F(ClipboardTest, ALocaleJoinsTheTextOfAnOpenClipboard)
    {
        ASSERT_TRUE(clipboard_open());
        // The flag tells the call that the caller has opened the clipboard, so opening and closing
        // stay with the caller and text and locale land in the same session.
        ASSERT_TRUE(clipboard_text_set(String("Hello"), CLIPBOARD_ALREADY_OPEN, 0x409));
        clipboard_close();
        EXPECT_TRUE(clipboard_text_available());
        EXPECT_EQ(clipboard_locale_get(), 0x409u);
        String text;
        clipboard_text_get(text);
        EXPECT_STREQ(text.data(), "Hello");
        // Setting without the keep flag empties first.
        ASSERT_TRUE(clipboard_set(String("x"), CLIPBOARD_TEXT, 0));
        // Zero stands for no locale: the earlier one went away together with the text it belonged
        // to.
        EXPECT_EQ(clipboard_locale_get(), 0u);
    }

    TEST_F(ClipboardTest, TextIsCutAtItsFirstZero)
    {
        // Put in through the lower layer to get zeros in the middle of the block. Of its 7 bytes
        // only the 2 before the first zero are text.
        ASSERT_TRUE(os::clipboard_set({ { CLIPBOARD_TEXT, std::string("ab\0cd\0\0", 7) } }));
        String out;
        ASSERT_TRUE(clipboard_get(out, CLIPBOARD_TEXT));
        EXPECT_EQ(out.length(), 2);
        EXPECT_FALSE(clipboard_get(out, 0));
        EXPECT_FALSE(clipboard_get(out, CLIPBOARD_DIB));
        // The string held "ab" from the first read; the failed reads emptied it.
        EXPECT_TRUE(out.is_empty());
    }

    TEST_F(ClipboardTest, FormatNames)
    {
        String name;
        const uint32_t csv = clipboard_csv_format();
        ASSERT_NE(csv, 0u);
        // Asking again must give the same number, since the format is known by it.
        EXPECT_EQ(clipboard_csv_format(), csv);
        clipboard_format_name(name, csv);
        EXPECT_STREQ(name.data(), "Csv");
        clipboard_format_name(name, CLIPBOARD_DIB);
        EXPECT_STREQ(name.data(), "CF_DIB");
        // Predefined formats have names without being registered, and 17 is the last of them
        // tested here.
        clipboard_format_name(name, 17);
        EXPECT_STREQ(name.data(), "CF_DIBV5");
        clipboard_format_name(name, 18);
        // A number without a name empties the string instead of leaving the previous name in it.
        EXPECT_TRUE(name.is_empty());
        EXPECT_EQ(clipboard_format_register(String("")), 0u);
    }

    TEST_F(ClipboardTest, BitmapsAreCheckedBeforeUse)
    {
        // A 2 x 2 bitmap at 4 bytes a pixel needs 2 * 2 * 4 = 16 bytes after the header, so 15 is
        // one too few. The 60000 x 60000 case claims 14,400,000,000 bytes, more than a 32-bit
        // number can hold.
        struct Case {
            std::string data;
            bool sane;
        } const cases[] = {
            { dib(2, 2, 16), true },
            { dib(2, -2, 16), true }, // top-down
            { dib(2, 2, 15), false }, // pixels cut short
            { dib(60000, 60000, 16), false }, // claims far more than it holds
            { dib(0, 2, 16), false },
            { std::string(10, '\0'), false },
            { "\x28\0\0\0garbage", false },
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(os::clipboard_set({ { CLIPBOARD_DIB, c.data } }));
            String out;
            EXPECT_EQ(clipboard_dib_get(out), c.sane) << c.data.size();
            // A refused bitmap must not reach the caller, not even in part.
            EXPECT_EQ(out.is_empty(), !c.sane);
        }
        EXPECT_FALSE(clipboard_dib_set(String()));
        // One pixel makes the smallest complete block: 40 + 4 = 44 bytes. The temporary lives
        // until the end of this statement, long enough for its bytes to be copied.
        ASSERT_TRUE(clipboard_dib_set(bytes(dib(1, 1, 4).data(), 44)));
        String out;
        EXPECT_TRUE(clipboard_dib_get(out));
        EXPECT_EQ(out.length(), 44);
    }

    TEST_F(ClipboardTest, FileListsAndDroppedFoldersExpand)
    {
        const std::filesystem::path folder
            = std::filesystem::temp_directory_path() / "cv_clipboard_files_test";
        // Clears what an interrupted earlier run may have left, as extra files would show up in
        // the expanded list.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "inner");
        std::ofstream(folder / "a.flac") << "a";
        std::ofstream(folder / "inner" / "b.mp3") << "b";
        // This file lies beside the folder, not in it, so it must not appear when the folder is
        // expanded.
        std::ofstream(folder.string() + ".txt") << "c";

        ASSERT_TRUE(clipboard_file_set(String((folder.string() + ".txt").c_str())));
        EXPECT_TRUE(clipboard_files_available());
        Deque<String> list;
        ASSERT_TRUE(clipboard_files_get(list, 0));
        ASSERT_EQ(list.count(), 1);
        EXPECT_STREQ(list.at(0)->data(), (folder.string() + ".txt").c_str());

        const std::u16string f = folder.u16string();
        ASSERT_TRUE(os::clipboard_set({ { CLIPBOARD_HDROP, os::file_list_to_drop_files({ f }) } }));
        Deque<String> expanded;
        // With flag 0x1 a folder is replaced by the files below it, at any depth tested here:
        // b.mp3 sits one level further down. The folders themselves are not listed.
        ASSERT_TRUE(clipboard_files_get(expanded, 0x1));
        std::vector<std::string> names;
        for (int32_t i = 0; i < expanded.count(); ++i)
            names.emplace_back(expanded.at(i)->data());
        // Directory iteration has no fixed order, so the names are sorted before comparing.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
            (std::vector<std::string> {
                (folder / "a.flac").string(), (folder / "inner" / "b.mp3").string() }));

        Deque<String> wide_list;
        // Flag 0x2 gives the names as UTF-16. Without 0x1 the folder stays a single entry.
        ASSERT_TRUE(clipboard_files_get(wide_list, 0x2));
        ASSERT_EQ(wide_list.count(), 1);
        EXPECT_EQ(std::u16string(wide_list.at(0)->data_wide(), size_t(wide_list.at(0)->length_wide())), f);
        std::filesystem::remove_all(folder);
        std::filesystem::remove(folder.string() + ".txt");
    }

    TEST_F(ClipboardTest, MalformedFileBlocksAreRefused)
    {
        Deque<String> list;
        EXPECT_FALSE(drop_files_expand(String(), list, 0));
        std::string block = os::file_list_to_drop_files({ u"/a" });
        // Changes the low byte of the offset from 20 to 127, while the block for this
        // two-character name is much shorter than that.
        block[0] = '\x7f'; // the names' offset points past the block
        EXPECT_FALSE(drop_files_expand(bytes(block.data(), block.size()), list, 0));
        // Neither refused block may leave a partial entry in the list.
        EXPECT_EQ(list.count(), 0);
    }

    TEST_F(ClipboardTest, CleanTextLosesTypographicDashesAndOuterBlanks)
    {
        // In Windows-1252 these bytes are an en dash, a no-break space and a soft hyphen; they
        // become a hyphen, a blank and a hyphen. The literal is split because a hex escape would
        // otherwise take the following b or c as another digit.
        ASSERT_TRUE(clipboard_text_clean_set(String("\t a\x96"
                                                    "b\xA0"
                                                    "c\xAD \r\n")));
        String out;
        clipboard_text_get(out);
        // Trimming stops at the final hyphen, which is text and not a blank.
        EXPECT_STREQ(out.data(), "a-b c-");
    }

    // Uses no fixture on purpose: the fixture stops the window system after each of its tests, so
    // none is running here and each call has to fail.
    TEST(ClipboardClosed, NothingWithoutAWindowSystem)
    {
        String out;
        EXPECT_FALSE(clipboard_open());
        EXPECT_FALSE(clipboard_set(String("a"), CLIPBOARD_TEXT, 0));
        EXPECT_FALSE(clipboard_get(out, CLIPBOARD_TEXT));
    }

} // namespace

} // namespace drawing_clipboard_test
