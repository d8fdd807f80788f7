// The main window under a window manager (openbox, on an X server of the test's own): minimised with its
// caption's button and given back as a task bar gives a window back (_NET_ACTIVE_WINDOW), its caption
// offers minimise, maximise and close again and its menu bar shows as before; maximised by the window
// manager, it is painted whole.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/os/utf.h"
#include "framework/persistence/user_notice.h"
#include "framework/window/window_frame.h"
#include "tests/app/x11_managed_app_fixture.h"
#include "tests/app/x11_window_manager.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace x11_main_window_manager_test {

namespace {

    using x11_managed::picture_keep;
    using x11_managed::settle;

    // What a person does while a question of the program waits over the main window: a look at what it
    // stands above, a click on the main window beside it, then the answer (Return, or a click on Yes).
    struct QuestionVisit {
        os::WindowHandle main {};
        bool click_yes = false;
        std::string owner_title; // the window the question is transient for
        std::string main_title;
        bool keeps_activation = false; // after the click beside it, active, focused and on top
        bool answered = false;
    };
    QuestionVisit g_visit;

    void question_visit(MessageWindow& question)
    {
        const os::WindowHandle handle = question.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000))
            return;
        settle(handle, 300);
        const os::Rect box = os::window_rect_get(handle);
        const os::Point centre { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
        const os::Rect main = os::window_rect_get(g_visit.main);
        const os::Point beside { main.left + 40, main.bottom - 60 };
        g_visit.owner_title = x11_window_manager::transient_owner_title_at(centre.x, centre.y);
        g_visit.main_title = os::utf16_to_utf8(os::window_text_get(g_visit.main));
        const std::string title = x11_dialog::server_title_at(centre);
        (void)x11_dialog::click_at(beside);
        settle(handle, 600);
        picture_keep(g_visit.main, "question-after-click-beside");
        g_visit.keeps_activation = os::window_active_get() == handle && x11_dialog::server_focus_in(handle)
            && x11_dialog::server_title_at(centre) == title;
        if (g_visit.click_yes) {
            (void)x11_dialog::click_at(x11_dialog::control_centre_screen(question, *question.answer_get(0)));
        } else {
            (void)os::input_key_send(os::VK_RETURN, false);
            (void)os::input_key_send(os::VK_RETURN, true);
        }
        g_visit.answered = x11_dialog::await(
            g_visit.main, [&] { return !question.has_handle() || question.is_closing(); }, 5000);
        if (!g_visit.answered && question.has_handle())
            question.answer_close(MESSAGE_ANSWER_CANCELLED); // the answer did not reach it
    }

    using X11MainWindowManagerTest = X11ManagedAppTest;

    TEST_F(X11MainWindowManagerTest, MinimisedAndGivenBackItKeepsItsCaptionButtonsAndPaintsWholeWhenMaximised)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        settle(handle, 500);
        const os::Rect frame = os::window_rect_get(handle);
        const uint64_t native
            = x11_window_manager::window_at((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        ASSERT_NE(native, 0u);
        const CaptionLayout before = app.caption_layout_get();
        ASSERT_GT(before.minimize.width(), 0);
        ASSERT_GT(before.maximize.width(), 0);
        picture_keep(handle, "wm-before");
        const os::Rect menu_bar { frame.left + before.menu_bar.left, frame.top + before.menu_bar.top,
            frame.left + before.menu_bar.right, frame.top + before.menu_bar.bottom };
        const std::vector<uint32_t> menu_bar_before = x11_dialog::screen_read(menu_bar).pixels;

        // Minimised with the caption's button.
        ASSERT_TRUE(
            x11_dialog::click_at(os::Point { frame.left + (before.minimize.left + before.minimize.right) / 2,
                frame.top + (before.minimize.top + before.minimize.bottom) / 2 }));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_is_minimized(handle); }, 20000));
        settle(handle, 300);

        // Given back as a task bar does it.
        ASSERT_TRUE(x11_window_manager::activate_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return !os::window_is_minimized(handle) && os::window_is_visible(handle); },
            20000));
        settle(handle, 500);
        picture_keep(handle, "wm-restored");
        const CaptionLayout after = app.caption_layout_get();
        EXPECT_GT(after.close.width(), 0);
        EXPECT_GT(after.minimize.width(), 0) << "the minimise button is gone";
        EXPECT_GT(after.maximize.width(), 0) << "the maximise button is gone";
        EXPECT_FALSE(app.is_minimized());
        // The menu bar shows as before: the toolbar stays under it.
        EXPECT_EQ(x11_dialog::screen_read(menu_bar).pixels, menu_bar_before) << "the menu bar is covered";

        // Maximised by the window manager: the whole window is painted, also where it was not before.
        ASSERT_TRUE(x11_window_manager::maximize_ask(native));
        ASSERT_TRUE(x11_dialog::await(
            handle, [&] { return os::window_rect_get(handle).width() > 1800; }, 20000))
            << os::window_rect_get(handle).width();
        settle(handle, 800);
        picture_keep(handle, "wm-maximised");
        const os::Rect whole = os::window_rect_get(handle);
        const x11_dialog::ScreenImage shown = x11_dialog::screen_read(whole);
        ASSERT_GT(shown.width(), 0);
        // Where the window was not before: its lower right part, with the bottom of the open page and
        // the window's own border in it.
        const os::Rect grown { whole.left + whole.width() / 2, whole.top + whole.height() / 2, whole.right,
            whole.bottom };
        const int32_t area = (grown.right - grown.left) * (grown.bottom - grown.top);
        const int32_t black = area - shown.count_other_than(grown, 0x000000);
        EXPECT_LT(black, area / 20) << "the part the window grew into is not painted";
        EXPECT_GT(shown.colours_in(grown), 1u);
        main_window_close(app);
    }

    // "Save changes?" asked from the project's close stands above the main window (transient for it)
    // as its modal window. A click on the main window beside it gives the activation back to the
    // question, which stays on top; Return, or a click on Yes, then answers it.
    TEST_F(X11MainWindowManagerTest, AQuestionStaysAboveTheMainWindowAndAClickThereGivesItBackTheKeys)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        settle(app.handle_get(), 500);
        user_notices_display_install();
        message_window_shown_hook_set(question_visit);
        for (const bool click_yes : { false, true }) {
            SCOPED_TRACE(click_yes ? "a click on Yes" : "Return");
            g_visit = {};
            g_visit.main = app.handle_get();
            g_visit.click_yes = click_yes;
            const int32_t answer = user_notice_show(
                String("Save the changes to the project?"), String("Save changes?"), NOTICE_YES_NO_CANCEL);
            EXPECT_FALSE(g_visit.main_title.empty());
            EXPECT_EQ(g_visit.owner_title, g_visit.main_title)
                << "the question is not kept above the main window";
            EXPECT_TRUE(g_visit.keeps_activation)
                << "a click on the main window took the activation from the question";
            EXPECT_TRUE(g_visit.answered) << "the answer did not reach the question";
            EXPECT_EQ(answer, NOTICE_ANSWER_YES);
        }
        message_window_shown_hook_set(nullptr);
        user_notice_hook_set(&NoticeSpy::hook, &notices);
        main_window_close(app);
    }

} // namespace

} // namespace x11_main_window_manager_test
