// Window classes, the window procedure and the message table: creation and destruction messages go to
// the default procedure, stale handles and freed objects are never touched, and each message family
// reaches its operation with the result the table gives.

#include "framework/window/window_class.h"

#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "tests/window/window_fixture.h"

#include <memory>

namespace {

int g_other_calls = 0;
os::LResult counting_procedure(os::WindowHandle w, uint32_t m, os::WParam wp, os::LParam lp)
{
    ++g_other_calls;
    return os::default_window_procedure(w, m, wp, lp);
}

os::LParam point(int16_t x, int16_t y) { return os::LParam(uint16_t(x)) | (os::LParam(uint16_t(y)) << 16); }

} // namespace

using WindowClassTest = FrameworkTest;
using WindowProcedureTest = FrameworkTest;

TEST_F(WindowClassTest, RegisteringAnExistingNameChangesNothing)
{
    EXPECT_TRUE(window_class_register(counting_procedure, "Test Class", {}, CLASS_STYLE_DEFAULT));
    EXPECT_FALSE(window_class_register(window_procedure, "Test Class", {}, CLASS_STYLE_POPUP));
    std::optional<os::WindowClass> found = os::window_class_find(u"Test Class");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->procedure, counting_procedure);
    EXPECT_EQ(found->style, 0x23u);
    EXPECT_FALSE(found->unicode);
    EXPECT_FALSE(window_class_register_wide(window_procedure, FRAMEWORK_WINDOW_CLASS, {}, CLASS_STYLE_DEFAULT));
    EXPECT_TRUE(os::window_class_find(u"Corvane Window/W")->unicode);
}

TEST_F(WindowClassTest, AClassThatCannotBeRegisteredEndsTheProgram)
{
    EXPECT_EXIT(window_class_register(nullptr, "Broken Class", {}, CLASS_STYLE_DEFAULT), ::testing::ExitedWithCode(1),
                "Failed to register window class 'Broken Class', code 87: ");
}

TEST_F(WindowProcedureTest, MessagesOfCreationReachTheDefaultProcedure)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    // WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE and the first WM_SIZE came before the object was tied.
    for (uint32_t message : { os::WM_NCCREATE, os::WM_CREATE, os::WM_NCCALCSIZE, os::WM_GETMINMAXINFO })
        EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "other " + std::to_string(message)), 0) << message;
    EXPECT_EQ(window_from_handle(window.handle_get()), &window);
    EXPECT_TRUE(window.is_unicode());
}

TEST_F(WindowProcedureTest, AfterDestructionNothingReachesTheObject)
{
    auto window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window->open());
    os::WindowHandle handle = window->handle_get();
    const WindowBase* address = window.get();
    window.reset();
    EXPECT_FALSE(WindowBase::is_valid(address));
    EXPECT_FALSE(os::window_is_valid(handle));
    EXPECT_EQ(window_from_handle(handle), nullptr);
    EXPECT_EQ(os::message_send(handle, os::WM_COMMAND, 5, 0), 0);
}

TEST_F(WindowProcedureTest, AHandleWhoseUserDataNamesAFreedObjectGetsTheDefault)
{
    auto window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window->open());
    auto stale = reinterpret_cast<std::intptr_t>(window.get());
    window.reset();
    // A raw window of the framework class whose user data points to the freed object.
    os::WindowCreate create;
    create.class_name = u"Corvane Window/W";
    create.style = os::WS_POPUP;
    create.size = { 10, 10 };
    os::WindowHandle raw = os::window_create(create);
    ASSERT_FALSE(os::is_null(raw));
    os::window_long_set(raw, os::GWL_USERDATA, stale);
    EXPECT_EQ(window_from_handle(raw), nullptr);
    EXPECT_EQ(os::message_send(raw, os::WM_ERASEBKGND, 0, 0), os::default_window_procedure(raw, os::WM_ERASEBKGND, 0, 0));
    EXPECT_EQ(os::message_send(raw, os::WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(os::window_is_valid(raw)); // the default procedure closed it normally
}

TEST_F(WindowProcedureTest, EachMessageFamilyReachesItsOperation)
{
    RecordingWindow window;
    window.closes = false;
    ASSERT_TRUE(window.open());
    os::WindowHandle w = window.handle_get();
    os::Rect moved { 10, 10, 60, 60 };
    NotifyHeader header { w, 3, 77 };
    struct Case {
        const char* what;
        uint32_t message;
        os::WParam wparam;
        os::LParam lparam;
        std::vector<std::string> heard;
        os::LResult result;
    } cases[] = {
        { "command", os::WM_COMMAND, 0x10000 | 1007, 3, { "command 1007" }, 0 },
        { "app command", os::WM_APPCOMMAND, 0, (os::LParam(8) << 16) | os::MK_SHIFT | os::MK_MBUTTON, { "app 8 257" }, 1 },
        { "character", os::WM_CHAR, 'a', 0, { "char 97" }, 0 },
        { "control character", os::WM_CHAR, 9, 0, {}, 0 },
        { "delete character", os::WM_CHAR, 127, 0, {}, 0 },
        { "system backspace", os::WM_SYSCHAR, 8, 0, {}, 0 },
        { "key down", os::WM_KEYDOWN, os::VK_F5, 0, { "key down 116" }, 0 },
        { "key up", os::WM_KEYUP, os::VK_F5, 0, { "key up 116" }, 0 },
        { "framework key down", key_down_message_get(), os::VK_F6, 0, { "key down 117" }, 0 },
        { "left button", os::WM_LBUTTONDOWN, os::MK_LBUTTON | os::MK_CONTROL, point(5, 6), { "button 0 down 5,6 10" }, 0 },
        { "right button", os::WM_RBUTTONUP, 0, point(-3, 4), { "button 1 up -3,4 16" }, 0 },
        { "middle button", os::WM_MBUTTONDOWN, 0, point(1, 1), { "button 2 down 1,1 256" }, 0 },
        { "mouse move", os::WM_MOUSEMOVE, os::MK_SHIFT, point(7, 8), { "mouse enter", "mouse move 7,8 1" }, 0 },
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
        { "broadcast", broadcast_message_get(), 0x46053173, 0, { "broadcast 1174745459 0" }, 0 },
        { "print", os::WM_PRINT, 99, 0, { "print 99" }, 0 },
        { "moving", os::WM_MOVING, 0, reinterpret_cast<os::LParam>(&moved), { "moving" }, 1 },
        { "moving without a rectangle", os::WM_MOVING, 0, 0, {}, 0 },
        { "notify", os::WM_NOTIFY, 3, reinterpret_cast<os::LParam>(&header), { "notify 77" }, 55 },
        { "anything else", os::WM_USER + 5, 0, 0, { "other 1029" }, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        window.log.clear();
        EXPECT_EQ(os::message_send(w, c.message, c.wparam, c.lparam), c.result);
        EXPECT_EQ(window.log, c.heard);
    }
    EXPECT_TRUE(session_ending_get()); // the query was not refused
}

TEST_F(WindowProcedureTest, RefusalsAreTheWindowsToMake)
{
    RecordingWindow window;
    window.refuse = true;
    ASSERT_TRUE(window.open());
    os::WindowHandle w = window.handle_get();
    EXPECT_EQ(os::message_send(w, os::WM_POWERBROADCAST, 0, 0), os::BROADCAST_QUERY_DENY);
    EXPECT_EQ(os::message_send(w, os::WM_DEVICECHANGE, 0x8000, 0), os::BROADCAST_QUERY_DENY);
    EXPECT_EQ(os::message_send(w, os::WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_FALSE(session_ending_get());
    EXPECT_EQ(os::message_send(w, os::WM_ENDSESSION, 1, 0), 0);
    EXPECT_TRUE(session_ending_get());
    EXPECT_TRUE(framework_stopping_get());
    EXPECT_EQ(os::message_send(w, os::WM_ENDSESSION, 0, 0), 0);
    EXPECT_FALSE(session_ending_get());
}

TEST_F(WindowProcedureTest, AnOwnFrameShrinksTheClientAreaAndTheCaretFollowsTheFocus)
{
    RecordingWindow window;
    window.own_frame = true;
    ASSERT_TRUE(window.open());
    os::NonClientSize sizes;
    sizes.rects[0] = { 100, 100, 300, 200 };
    EXPECT_EQ(os::message_send(window.handle_get(), os::WM_NCCALCSIZE, 1, reinterpret_cast<os::LParam>(&sizes)), 0);
    EXPECT_EQ(sizes.rects[0], (os::Rect { 104, 120, 296, 196 }));

    window.state_set(WINDOW_STATE_CARET, true);
    os::window_focus_set({});
    window.log.clear();
    os::window_focus_set(window.handle_get());
    os::window_focus_set({});
    auto heard = [&](const char* what) { return std::count(window.log.begin(), window.log.end(), what); };
    EXPECT_EQ(heard("caret restore"), 1);
    EXPECT_EQ(heard("caret suspend"), 1);
}

TEST_F(WindowProcedureTest, BlockedInputReachesNoOperation)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    keyboard_input_blocked_set(true);
    os::WindowHandle w = window.handle_get();
    for (uint32_t message : { os::WM_KEYDOWN, os::WM_KEYUP, os::WM_CHAR, os::WM_LBUTTONDOWN, os::WM_MOUSEMOVE })
        os::message_send(w, message, 'a', point(3, 3));
    keyboard_input_blocked_set(false);
    EXPECT_TRUE(window.log.empty());
}

TEST_F(WindowProcedureTest, AWindowDestroyedFromOutsideForgetsItsHandle)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    os::window_destroy(window.handle_get());
    EXPECT_FALSE(window.has_handle());
    EXPECT_TRUE(window.is_closing());
    EXPECT_EQ(window.log.back(), "destroyed");
    EXPECT_EQ(window.message_loop_run(), 0);
}
