// Window icons and notification-area icons on the headless backend.

#include "framework/os/window/notify_icon.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace notify_icon_test {

using namespace os;

namespace {

    // Nothing is handled here: the tests read callback messages from the queue themselves instead
    // of dispatching them to the window.
    LResult plain_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Fills size * size pixels with one colour, so the pixel count agrees with the width and
    // height; solid(16, ...) holds 256 pixels.
    IconImage solid(std::int32_t size, std::uint32_t argb)
    {
        return { size, size, std::vector<std::uint32_t>(std::size_t(size * size), argb) };
    }

    // Each test calls start() first, in place of a SetUp, because the notification area is chosen
    // before the window system starts. TearDown stops the system whichever way the test ends.
    class NotifyIconTest : public ::testing::Test {
    protected:
        void start(bool notification_area)
        {
            StartOptions options;
            options.notification_area = notification_area;
            ASSERT_TRUE(window_system_start(BackendKind::Headless, options));
            WindowClass c;
            c.name = u"Icon Window";
            c.procedure = plain_procedure;
            ASSERT_TRUE(window_class_register(c));
            WindowCreate create;
            create.class_name = u"Icon Window";
            create.style = WS_POPUP | WS_VISIBLE;
            create.size = { 100, 100 };
            window = window_create(create);
            // The same description is used again: the child keeps the class and size, while its
            // style replaces the popup and visible bits instead of adding to them. The parent can
            // be filled in only now that the first window exists.
            create.style = WS_CHILD;
            create.parent = window;
            child = window_create(create);
        }
        void TearDown() override { window_system_stop(); }

        NotifyIconData icon_data(std::uint32_t id)
        {
            NotifyIconData data;
            data.window = window;
            data.id = id;
            // The flags say which of the fields below count; tests narrow them to leave a field
            // out even though it is filled in.
            data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            data.callback_message = 0xC123;
            data.icon = solid(16, 0xFFFF0000);
            data.tip = u"Tembrola";
            return data;
        }

        WindowHandle window {}, child {};
    };

    TEST_F(NotifyIconTest, AWindowIconIsKeptForTopLevelWindowsOnly)
    {
        start(true);
        IconImage icon = solid(2, 0x80112233);
        EXPECT_TRUE(window_icon_set(window, icon));
        EXPECT_EQ(window_icon_get(window), icon);
        // 3 x 3 needs 9 pixels and 2 are given. The call still succeeds, and it clears the icon
        // set before rather than keeping it.
        EXPECT_TRUE(window_icon_set(window, IconImage { 3, 3, { 1, 2 } })); // wrong pixel count: no icon
        EXPECT_TRUE(window_icon_get(window).is_empty());
        EXPECT_FALSE(window_icon_set(child, icon));
        EXPECT_FALSE(window_icon_set(WindowHandle(777), icon));
    }

    TEST_F(NotifyIconTest, IconsAreAddedChangedAndDeletedOncePerWindowAndId)
    {
        start(true);
        EXPECT_TRUE(notify_icon(NIM_ADD, icon_data(1)));
        // The window and id together identify an icon, so a second add of the same pair is
        // refused, while id 2 on the same window is a new icon.
        EXPECT_FALSE(notify_icon(NIM_ADD, icon_data(1)));
        EXPECT_TRUE(notify_icon(NIM_ADD, icon_data(2)));
        NotifyIconData change;
        change.window = window;
        change.id = 1;
        change.flags = NIF_TIP;
        change.tip = std::u16string(200, u'x');
        EXPECT_TRUE(notify_icon(NIM_MODIFY, change));
        std::vector<NotifyIconData> icons = notify_icons_get();
        ASSERT_EQ(icons.size(), 2u);
        EXPECT_EQ(icons[0].tip, std::u16string(127, u'x')); // a long tip is cut to 127 units
        EXPECT_EQ(icons[0].icon, solid(16, 0xFFFF0000)); // fields without their flag stay
        // Deleting needs just the window and id, so the leftover change record serves. Afterwards
        // a modify fails too: it does not add the icon anew. Id 2 is untouched, which leaves one
        // icon.
        EXPECT_TRUE(notify_icon(NIM_DELETE, change));
        EXPECT_FALSE(notify_icon(NIM_DELETE, change));
        EXPECT_FALSE(notify_icon(NIM_MODIFY, change));
        EXPECT_EQ(notify_icons_get().size(), 1u);
        NotifyIconData foreign = icon_data(3);
        foreign.window = WindowHandle(777);
        EXPECT_FALSE(notify_icon(NIM_ADD, foreign));
    }

    TEST_F(NotifyIconTest, MouseActionsArePostedToTheWindowAsItsCallbackMessage)
    {
        start(true);
        ASSERT_TRUE(notify_icon(NIM_ADD, icon_data(7)));
        NotifyIconData silent = icon_data(8);
        // The callback message number is still filled in, but without NIF_MESSAGE it does not
        // count.
        silent.flags = NIF_ICON;
        ASSERT_TRUE(notify_icon(NIM_ADD, silent));
        EXPECT_TRUE(notify_icon_mouse_simulate(window, 7, WM_RBUTTONUP));
        EXPECT_TRUE(notify_icon_mouse_simulate(window, 8, WM_LBUTTONUP)); // no NIF_MESSAGE: nothing posted
        // The result tells whether the icon exists, not whether a message was posted: id 8 gives
        // true with nothing posted, id 9 was not added and gives false.
        EXPECT_FALSE(notify_icon_mouse_simulate(window, 9, WM_LBUTTONUP));
        std::vector<Message> callbacks;
        Message m;
        // Lowest and highest message are the same number, so the loop takes out callback messages
        // alone, and other queued messages cannot upset the count.
        while (message_peek(m, {}, 0xC123, 0xC123, PM_REMOVE))
            callbacks.push_back(m);
        ASSERT_EQ(callbacks.size(), 1u);
        EXPECT_EQ(callbacks[0].window, window);
        EXPECT_EQ(callbacks[0].wparam, 7u);
        EXPECT_EQ(callbacks[0].lparam, LParam(WM_RBUTTONUP));
    }

    TEST_F(NotifyIconTest, IconsGoWithTheirWindow)
    {
        start(true);
        ASSERT_TRUE(notify_icon(NIM_ADD, icon_data(1)));
        // No NIM_DELETE is sent: destroying the window alone must take its icons off the list.
        window_destroy(window);
        EXPECT_TRUE(notify_icons_get().empty());
    }

    TEST_F(NotifyIconTest, WithoutANotificationAreaAddingFails)
    {
        start(false);
        // The same data is accepted when the area is there, so the refusal comes from the start
        // option; the failed add must leave no entry behind.
        EXPECT_FALSE(notify_icon(NIM_ADD, icon_data(1)));
        EXPECT_TRUE(notify_icons_get().empty());
        EXPECT_FALSE(taskbar_progress_available());
    }

} // namespace

} // namespace notify_icon_test
