// The message table: each message family reaches its operation with the result the table gives,
// refusals are the window's to make, blocked input goes nowhere, and an own frame shapes the client area.

#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "tests/window/window_fixture.h"

#include <algorithm>

namespace message_table_test {

namespace {

    // Packs x into the low word and y into the high word, as mouse messages carry a point. The
    // casts through uint16_t keep a negative x from sign-extending over y: point(-3, 4) becomes
    // 0x0004FFFD, not a value whose high word is all ones.
    os::LParam point(int16_t x, int16_t y)
    {
        return os::LParam(uint16_t(x)) | (os::LParam(uint16_t(y)) << 16);
    }

} // namespace

using MessageTableTest = FrameworkTest;

// One window serves the whole table, so the order of the rows matters: "same point again" is
// silent because the row before it already moved the mouse to 7,8. Each row sends one message
// synchronously and then compares the whole log and the result.
TEST_F(MessageTableTest, EachMessageFamilyReachesItsOperation)
{
    RecordingWindow window;
    // The two close rows stand in the middle of the table, and the rows after them send to the
    // same handle, so the window has to survive being asked to close.
    window.closes = false;
    ASSERT_TRUE(window.open());
    os::WindowHandle w = window.handle_get();
    // The moving and notify rows pass the addresses of these two locals in lparam, so both must
    // outlive the loop below.
    os::Rect moved { 10, 10, 60, 60 };
    NotifyHeader header { w, 3, 77 };
    // An empty heard list means that no operation may be reached, not that the row is unchecked.
    // The key state numbers in the mouse rows add up: shift alone gives 1, the right button 16 and
    // the middle button 256, so the app command row with shift and middle button hears 257. A
    // button counts in its own message even when wparam is 0.
    struct Case {
        const char* what;
        uint32_t message;
        os::WParam wparam;
        os::LParam lparam;
        std::vector<std::string> heard;
        os::LResult result;
    } cases[] = {
        { "command", os::WM_COMMAND, 0x10000 | 1007, 3, { "command 1007" }, 0 },
        { "app command", os::WM_APPCOMMAND, 0, (os::LParam(8) << 16) | os::MK_SHIFT | os::MK_MBUTTON,
            { "app 8 257" }, 1 },
        { "character", os::WM_CHAR, 'a', 0, { "char 97" }, 0 },
        { "control character", os::WM_CHAR, 9, 0, {}, 0 },
        { "delete character", os::WM_CHAR, 127, 0, {}, 0 },
        { "system backspace", os::WM_SYSCHAR, 8, 0, {}, 0 },
        { "key down", os::WM_KEYDOWN, os::VK_F5, 0, { "key down 116" }, 0 },
        { "key up", os::WM_KEYUP, os::VK_F5, 0, { "key up 116" }, 0 },
        { "framework key down", key_down_message_get(), os::VK_F6, 0, { "key down 117" }, 0 },
        { "left button", os::WM_LBUTTONDOWN, os::MK_LBUTTON | os::MK_CONTROL, point(5, 6),
            { "button 0 down 5,6 10" }, 0 },
        { "right button", os::WM_RBUTTONUP, 0, point(-3, 4), { "button 1 up -3,4 16" }, 0 },
        { "middle button", os::WM_MBUTTONDOWN, 0, point(1, 1), { "button 2 down 1,1 256" }, 0 },
        { "mouse move", os::WM_MOUSEMOVE, os::MK_SHIFT, point(7, 8), { "mouse enter", "mouse move 7,8 1" },
            0 },
        { "same point again", os::WM_MOUSEMOVE, 0, point(7, 8), {}, 0 },
        { "wheel toward the user", os::WM_MOUSEWHEEL, os::WParam(uint16_t(-240)) << 16, 0, { "wheel 2" }, 1 },
        { "horizontal wheel", os::WM_MOUSEHWHEEL, os::WParam(120) << 16, 0, { "hwheel 1" }, 0 },
        { "activate", os::WM_ACTIVATE, os::WA_CLICKACTIVE, 0, { "activated" }, 0 },
        { "application deactivated", os::WM_ACTIVATEAPP, 0, 0, { "transients close" }, 0 },
        { "close", os::WM_CLOSE, 0, 0, { "close 0" }, 0 },
        { "system close", os::WM_SYSCOMMAND, os::SC_CLOSE | 0x3, 0, { "close 0" }, 0 },
        { "keyboard menu", os::WM_SYSCOMMAND, os::SC_KEYMENU, 0, { "menu keyboard" }, 0 },
        { "context menu by keyboard", os::WM_CONTEXTMENU, 0, -1, { "menu keyboard" }, 0 },
        { "shown by parent", os::WM_SHOWWINDOW, 1, os::SW_PARENTOPENING, { "shown 4" }, 0 },
        { "erase background", os::WM_ERASEBKGND, 0, 0, {}, 1 },
        { "menu character", os::WM_MENUCHAR, 'x', 0, {}, 0x10000 },
        { "init menu", os::WM_INITMENU, 0, 0, {}, 0 },
        { "end-session query", os::WM_QUERYENDSESSION, 0, 0, { "end session query" }, 1 },
        { "suspend query allowed", os::WM_POWERBROADCAST, 0, 0, { "suspend query" }, 0 },
        { "power event", os::WM_POWERBROADCAST, 7, 0, { "power 7" }, 0 },
        { "device change", os::WM_DEVICECHANGE, 0x8000, 0, { "device" }, 1 },
        { "display change", os::WM_DISPLAYCHANGE, 32, 0, { "settings changed" }, 0 },
        { "tray", tray_message_get(), 4, os::WM_LBUTTONUP, { "tray left up 4" }, 0 },
        { "tray right", tray_message_get(), 4, os::WM_RBUTTONDOWN, { "tray right down 4" }, 0 },
        { "broadcast", settings_broadcast_message_get(), 0x46053173, 0, { "broadcast 1174745459 0" }, 0 },
        { "print", os::WM_PRINT, 99, 0, { "print 99" }, 0 },
        { "moving", os::WM_MOVING, 0, reinterpret_cast<os::LParam>(&moved), { "moving" }, 1 },
        { "moving without a rectangle", os::WM_MOVING, 0, 0, {}, 0 },
        { "notify", os::WM_NOTIFY, 3, reinterpret_cast<os::LParam>(&header), { "notify 77" }, 55 },
        { "anything else", os::WM_USER + 5, 0, 0, { "other 1029" }, 0 },
    };
    // Some rows hide a conversion. The command keeps the low word of 0x10001007-style packing,
    // here decimal 1007. The vertical wheel divides by 120 and turns the sign, so -240 is heard as
    // 2, while the horizontal wheel keeps its sign and 120 is heard as 1. SC_CLOSE | 0x3 must
    // still close, as the system uses the low four bits of that wparam itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening and the earlier rows write to the same log, so it is emptied before each send.
        window.log.clear();
        EXPECT_EQ(os::message_send(w, c.message, c.wparam, c.lparam), c.result);
        EXPECT_EQ(window.log, c.heard);
    }
    EXPECT_TRUE(session_ending_get()); // the query was not refused
}

// The same queries as in the table, now with a window that says no. Power and device queries
// answer with the deny value, whereas the session query answers 0, which is how that message
// refuses.
TEST_F(MessageTableTest, RefusalsAreTheWindowsToMake)
{
    RecordingWindow window;
    window.refuse = true;
    ASSERT_TRUE(window.open());
    os::WindowHandle w = window.handle_get();
    EXPECT_EQ(os::message_send(w, os::WM_POWERBROADCAST, 0, 0), os::BROADCAST_QUERY_DENY);
    EXPECT_EQ(os::message_send(w, os::WM_DEVICECHANGE, 0x8000, 0), os::BROADCAST_QUERY_DENY);
    EXPECT_EQ(os::message_send(w, os::WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_FALSE(session_ending_get());
    // WM_ENDSESSION announces the outcome, so its wparam decides and not the window's earlier
    // refusal: 1 marks the session as ending and the framework as stopping, 0 takes the session
    // mark back.
    EXPECT_EQ(os::message_send(w, os::WM_ENDSESSION, 1, 0), 0);
    EXPECT_TRUE(session_ending_get());
    EXPECT_TRUE(framework_stopping_get());
    EXPECT_EQ(os::message_send(w, os::WM_ENDSESSION, 0, 0), 0);
    EXPECT_FALSE(session_ending_get());
}

TEST_F(MessageTableTest, AnOwnFrameShrinksTheClientAreaAndTheCaretFollowsTheFocus)
{
    RecordingWindow window;
    window.own_frame = true;
    ASSERT_TRUE(window.open());
    os::NonClientSize sizes;
    // On the way in this is the proposed window rectangle, on the way out the client area. The own
    // frame takes 4 from the left, right and bottom and 20 from the top: 100 + 20 = 120 and 200 -
    // 4 = 196.
    sizes.rects[0] = { 100, 100, 300, 200 };
    EXPECT_EQ(
        os::message_send(window.handle_get(), os::WM_NCCALCSIZE, 1, reinterpret_cast<os::LParam>(&sizes)), 0);
    EXPECT_EQ(sizes.rects[0], (os::Rect { 104, 120, 296, 196 }));

    window.state_set(WINDOW_STATE_CARET, true);
    // Takes the focus away first, so that giving it to the window below is a real change, and
    // clears the log so that just one gain and one loss are counted.
    os::window_focus_set({});
    window.log.clear();
    os::window_focus_set(window.handle_get());
    os::window_focus_set({});
    auto heard = [&](const char* what) { return std::count(window.log.begin(), window.log.end(), what); };
    EXPECT_EQ(heard("caret restore"), 1);
    EXPECT_EQ(heard("caret suspend"), 1);
}

TEST_F(MessageTableTest, BlockedInputReachesNoOperation)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    // The block is set for the process, not for one window, and covers the mouse messages as well
    // as the keys.
    keyboard_input_blocked_set(true);
    os::WindowHandle w = window.handle_get();
    for (uint32_t message :
        { os::WM_KEYDOWN, os::WM_KEYUP, os::WM_CHAR, os::WM_LBUTTONDOWN, os::WM_MOUSEMOVE })
        os::message_send(w, message, 'a', point(3, 3));
    // Lifted before the test ends, because the setting would outlive the window and silence the
    // input of later tests.
    keyboard_input_blocked_set(false);
    EXPECT_TRUE(window.log.empty());
}

} // namespace message_table_test
