// The framework's modal windows and tools on the X server, tried as a new user tries them: the caption of
// the colour picker and of a Yes/No/Cancel question offers Close (which cancels) and no Minimise, and
// Escape closes the tool windows. Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/dialogs/tools/calculator.h"
#include "framework/dialogs/tools/calendar.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/dialogs/tools/clipboard_inspector.h"
#include "framework/dialogs/tools/unicode_character_map.h"
#include "framework/window/window_frame.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace x11_tool_windows_test {

namespace {

    using x11_dialog::await;

    // What the modal window showed in its caption, and whether its close button was clicked or Escape
    // typed into it.
    struct CaptionSeen {
        std::string title;
        bool close = false;
        bool minimize = false;
        bool clicked = false;
        bool escaped = false;
    };
    CaptionSeen g_seen;
    // Escape instead of the close button.
    bool g_escape = false;

    // Run when a modal window's loop starts: reads its caption buttons and clicks Close (or types
    // Escape), as a user does; without a Close button the window is closed by force so that the test goes
    // on.
    void caption_close_click(WindowBase& window, void*)
    {
        g_seen.title = window.title_get().data() ? window.title_get().data() : "";
        const os::WindowHandle handle = window.handle_get();
        await(
            handle, [] { return false; }, 300);
        window.update_now();
        if (g_escape) {
            x11_dialog::screenshot_save(os::window_rect_get(handle), ("escape-" + g_seen.title).c_str());
            g_seen.escaped = x11_dialog::type(handle, "Esc");
            return;
        }
        const CaptionLayout layout = window.caption_layout_get();
        g_seen.close = layout.close.width() > 0;
        g_seen.minimize = layout.minimize.width() > 0;
        const os::Rect frame = os::window_rect_get(handle);
        x11_dialog::screenshot_save(frame, ("caption-" + g_seen.title).c_str());
        if (!g_seen.close) {
            window.close(CLOSE_FORCED);
            return;
        }
        g_seen.clicked
            = x11_dialog::click_at(os::Point { frame.left + (layout.close.left + layout.close.right) / 2,
                frame.top + (layout.close.top + layout.close.bottom) / 2 });
    }

    class X11ToolWindowsTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            g_seen = CaptionSeen();
            g_escape = false;
            WindowBase::modal_start_hook_set(caption_close_click, nullptr);
            // The Clipboard Inspector tells the modal-start hook as every modal run does: no hook of
            // its own here, or it would be clicked twice (the second time on a window already gone).
            message_window_shown_hook_set(
                [](MessageWindow& window) { caption_close_click(window, nullptr); });
        }
        void TearDown() override
        {
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            message_window_shown_hook_set(nullptr);
            X11DialogTest::TearDown();
        }
    };

    // The colour picker, as a chooser and as the Interface menu's viewer: Close, no Minimise; Close
    // leaves the colour as it was.
    TEST_F(X11ToolWindowsTest, ColorPickerCloseButtonCancels)
    {
        for (const int32_t options : { 0, int32_t(COLOR_PICKER_VIEWER) }) {
            SCOPED_TRACE(options);
            g_seen = CaptionSeen();
            Color colour(0x3C78B4u);
            EXPECT_FALSE(color_picker_run(&main_window, colour, options));
            EXPECT_EQ(colour.value(), 0x3C78B4u);
            EXPECT_TRUE(g_seen.close) << "the picker's caption has a close button";
            EXPECT_FALSE(g_seen.minimize) << "the modal picker offers no minimise";
            EXPECT_TRUE(g_seen.clicked);
        }
    }

    // A question with Yes, No and Cancel, built from a list as callers build it and by the stock call:
    // Close, no Minimise; Close answers as cancelled.
    TEST_F(X11ToolWindowsTest, YesNoCancelQuestionCloseButtonCancels)
    {
        MessageWindow window;
        const int32_t answer = window.run_with_answers(String("Question"),
            String("The playlist \"Evening\" has changed since it was saved. Save it before closing?"),
            { String("`Yes"), String("`No"), String("`Cancel") }, message_flags::ICON_QUESTION, &main_window);
        EXPECT_EQ(answer, MESSAGE_ANSWER_CANCELLED);
        EXPECT_TRUE(g_seen.close) << "the question's caption has a close button";
        EXPECT_FALSE(g_seen.minimize);

        g_seen = CaptionSeen();
        EXPECT_EQ(message_box_yes_no_cancel_wide(String(u"Save"), String(u"Save the changes?"), 0,
                      &main_window, message_flags::ICON_QUESTION),
            MESSAGE_ANSWER_CANCELLED);
        EXPECT_TRUE(g_seen.close);
        EXPECT_FALSE(g_seen.minimize);
    }

    // A plain Yes/No question keeps to its two answers: no Close, as before.
    TEST_F(X11ToolWindowsTest, YesNoQuestionHasNoCloseButton)
    {
        EXPECT_FALSE(message_box_yes_no(
            String("Delete"), String("Delete the song?"), 0, &main_window, message_flags::ICON_QUESTION));
        EXPECT_EQ(g_seen.title, "Delete");
        EXPECT_FALSE(g_seen.close);
        EXPECT_FALSE(g_seen.minimize);
    }

    // Escape closes each tool window, whichever of its controls has the focus at the start; a tool that
    // stays open is closed by force after a while and counts as a failure.
    TEST_F(X11ToolWindowsTest, EscapeClosesTheToolWindows)
    {
        struct Tool {
            const char* name;
            std::function<void(Window&)> run;
        };
        const Tool tools[] = {
            { "Calculator", [](Window& owner) { (void)calculator_run(&owner, 0, 12.5); } },
            { "Calendar",
                [](Window& owner) {
                    Date today;
                    today.set_today();
                    (void)calendar_run(&owner, 0, today);
                } },
            { "Character Map",
                [](Window& owner) { (void)character_map_run(&owner, 'A', 0, String(), nullptr, nullptr); } },
            { "Clipboard Inspector", [](Window& owner) { clipboard_inspector_run(owner); } },
            { "Unicode Character Map", [](Window& owner) { unicode_character_map_run(&owner, u'A'); } },
        };
        for (const Tool& tool : tools) {
            SCOPED_TRACE(tool.name);
            g_seen = CaptionSeen();
            g_escape = true;
            main_window.gave_up = false;
            main_window.give_up_arm(6000, [this] {
                if (WindowBase* modal = main_window.modal_child_get(); modal && modal != &main_window)
                    modal->close(CLOSE_FORCED);
            });
            tool.run(main_window);
            main_window.give_up_disarm();
            EXPECT_TRUE(g_seen.escaped) << g_seen.title;
            EXPECT_FALSE(main_window.gave_up) << g_seen.title << " stayed open after Escape";
        }
    }

    // The ink of the font picker's preview: the pixels of the preview that differ from its background,
    // and the height of the band they lie in, read once the picker is on the screen.
    struct PreviewInk {
        int32_t pixels = 0;
        int32_t height = 0;
    };
    PreviewInk g_ink;

    void preview_ink_read(FontPicker& picker)
    {
        const os::WindowHandle handle = picker.handle_get();
        await(
            handle, [] { return false; }, 300);
        picker.update_now();
        const StaticEditbox& preview = picker.preview_get();
        const os::Rect area = x11_dialog::screen_rect_of(handle, preview.bounds_get());
        const x11_dialog::ScreenImage image = x11_dialog::screen_read(area);
        const uint32_t back = image.dominant(area);
        g_ink = PreviewInk();
        int32_t top = area.bottom, bottom = area.top;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t ink = image.count_other_than({ area.left, y, area.right, y + 1 }, back);
            g_ink.pixels += ink;
            if (ink > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        g_ink.height = bottom >= top ? bottom - top + 1 : 0;
        x11_dialog::screenshot_save(os::window_rect_get(handle), "font-picker");
        picker.command_post(COMMAND_CANCEL, 0);
    }

    // The preview shows the font given: the same text at 20 points takes far more ink, and a taller band,
    // than at 8 points, and in bold more ink than in the regular weight.
    TEST_F(X11ToolWindowsTest, FontPickerPreviewShowsTheFontGiven)
    {
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        font_picker_start_hook_set(preview_ink_read);
        auto ink_of = [&](double size, uint32_t flags) {
            FontPicker picker;
            FontSpec spec(String("Liberation Serif"), size, flags);
            (void)picker.run(&main_window, spec, 0);
            return g_ink;
        };
        const PreviewInk small = ink_of(8, 0), large = ink_of(20, 0), bold = ink_of(20, FONT_BOLD);
        font_picker_start_hook_set(nullptr);
        EXPECT_GT(small.pixels, 0);
        EXPECT_GT(large.pixels, small.pixels * 3 / 2) << small.pixels << " against " << large.pixels;
        EXPECT_GT(large.height, small.height * 3 / 2) << small.height << " against " << large.height;
        EXPECT_GT(bold.pixels, large.pixels) << large.pixels << " against " << bold.pixels;
    }

} // namespace

} // namespace x11_tool_windows_test
