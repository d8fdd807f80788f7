// On the X server: a test client that stands in for a media player (a plain X window with its own class
// and caption, on a connection of its own) logs the key events the keystroke sending types into it, and
// the window chooser lists it.

#include "app/remote/media_player_keys.h"
#include "tests/app/x11_key_log_client.h"
#include "tests/window/x11_window_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_media_player_keys_test {

namespace {

    // Each test starts the framework on the X server, opens a KeyLogClient as the target window
    // and then drives the sending or listing code against it. The sender finds that window by
    // class or caption, and the client's log shows which key events reached it. The client is
    // checked with is_valid first, since without its window no later expectation means anything.
    class X11MediaPlayerKeys : public ::testing::Test {
    protected:
        void SetUp() override { x11_framework_start(true); }
        void TearDown() override { framework_gui_shutdown(); }
    };

} // namespace

TEST_F(X11MediaPlayerKeys, KeysArriveInTheWindowFoundByItsClassInOrder)
{
    KeyLogClient player;
    ASSERT_TRUE(player.is_valid());
    std::string message;
    // The class is given in lower case although the window's is "TembrolaKeyLog", so this also
    // covers matching without regard to case.
    ASSERT_EQ(media_player_keystrokes_send("tembrolakeylog", true, "Ctrl+shift+a,F10,End", message),
        KeystrokeResult::Sent)
        << message;
    // Shift goes down before Control although the text names Ctrl first, and both are released in
    // reverse order before F10 begins.
    const std::vector<std::string> expected = {
        "press Shift_L",
        "press Control_L",
        "press a",
        "release a",
        "release Control_L",
        "release Shift_L",
        "press F10",
        "release F10",
        "press End",
        "release End",
    };
    // Asking for 11 entries when 10 are expected lets a surplus event break the comparison.
    EXPECT_EQ(player.log_read(expected.size() + 1), expected);
}

TEST_F(X11MediaPlayerKeys, CaptionMatchesAPartIgnoringCaseAndFailuresSayWhy)
{
    KeyLogClient player;
    ASSERT_TRUE(player.is_valid());
    std::string message;
    EXPECT_EQ(media_player_keystrokes_send("log PLAYER", false, "x", message), KeystrokeResult::Sent)
        << message;
    EXPECT_EQ(player.log_read(3), (std::vector<std::string> { "press x", "release x" }));

    EXPECT_EQ(
        media_player_keystrokes_send("No Such Player", false, "x", message), KeystrokeResult::WindowNotFound);
    EXPECT_EQ(message, "Window caption \"No Such Player\" not found.");
    EXPECT_EQ(
        media_player_keystrokes_send("nosuchclass", true, "x", message), KeystrokeResult::WindowNotFound);
    EXPECT_EQ(message, "Window class \"nosuchclass\" not found.");
    // The window exists here, but "Shift+" holds a modifier and no key, so the result is NoKeys.
    EXPECT_EQ(
        media_player_keystrokes_send("tembrolakeylog", true, "Shift+", message), KeystrokeResult::NoKeys);
    EXPECT_EQ(message, "No keystrokes are defined for that function.");
}

TEST_F(X11MediaPlayerKeys, ChooserListsTheWindowWithItsProgram)
{
    KeyLogClient player;
    ASSERT_TRUE(player.is_valid());
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    // readlink adds no terminating zero, so the string takes its length from the return value.
    std::string program(self, size_t(length));
    program = program.substr(program.rfind('/') + 1);
    for (uint32_t flags : { WINDOW_CHOOSER_CAPTIONS, WINDOW_CHOOSER_CLASSES }) {
        SCOPED_TRACE(flags);
        std::vector<WindowChooserRow> rows = window_chooser_rows_get(flags);
        int found = 0;
        for (const WindowChooserRow& row : rows) {
            if (row.class_name == "TembrolaKeyLog" && row.caption == "Key Log Player") {
                // Counting, rather than noting a match, makes a window listed twice fail.
                ++found;
                EXPECT_EQ(row.application, program);
            }
            if (flags & WINDOW_CHOOSER_WITH_CAPTION) {
                EXPECT_FALSE(row.caption.empty());
            }
        }
        EXPECT_EQ(found, 1);
        EXPECT_GE(window_handles_list().size(), rows.size());
    }
}

} // namespace x11_media_player_keys_test
