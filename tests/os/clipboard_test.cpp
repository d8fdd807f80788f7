// The clipboard on the headless backend: the formats in the order offered, the text format made from
// the other, and adding a format without emptying the clipboard.

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace clipboard_test {

using namespace os;

namespace {

    class ClipboardTest : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_TRUE(window_system_start(BackendKind::Headless)); }
        void TearDown() override { window_system_stop(); }
    };

    TEST_F(ClipboardTest, FormatsComeInTheOrderOfferedWithTheMadeTextFormatLast)
    {
        EXPECT_TRUE(clipboard_formats_get().empty());
        std::uint32_t own = clipboard_format_register("Tembrola Song List");
        ASSERT_NE(own, 0u);
        ASSERT_TRUE(clipboard_set({ { own, "songs" }, { CF_UNICODETEXT, utf16_to_le_bytes(u"x") },
            { CF_HDROP, file_list_to_drop_files({ u"/a" }) } }));
        EXPECT_EQ(
            clipboard_formats_get(), (std::vector<std::uint32_t> { own, CF_UNICODETEXT, CF_HDROP, CF_TEXT }));
        ASSERT_TRUE(clipboard_clear());
        EXPECT_TRUE(clipboard_formats_get().empty());
    }

    TEST_F(ClipboardTest, AddingAFormatKeepsTheOthers)
    {
        std::uint32_t own = clipboard_format_register("Tembrola Song List");
        ASSERT_TRUE(clipboard_text_set(u"first"));
        ASSERT_TRUE(clipboard_item_add({ own, "songs" }));
        EXPECT_EQ(clipboard_text_get(), u"first");
        EXPECT_EQ(clipboard_get(own), "songs");
        // A new text replaces both text formats: the narrow one is made again from it.
        ASSERT_TRUE(clipboard_item_add({ CF_UNICODETEXT, utf16_to_le_bytes(u"second \u00e9") }));
        EXPECT_EQ(clipboard_text_get(), u"second \u00e9");
        EXPECT_EQ(clipboard_get(CF_TEXT), std::string("second \xe9", 8) + '\0');
        EXPECT_EQ(clipboard_get(own), "songs");
        // The same format again replaces its earlier data.
        ASSERT_TRUE(clipboard_item_add({ own, "other songs" }));
        EXPECT_EQ(clipboard_get(own), "other songs");
        EXPECT_EQ(clipboard_formats_get(), (std::vector<std::uint32_t> { CF_UNICODETEXT, CF_TEXT, own }));
    }

} // namespace

} // namespace clipboard_test
