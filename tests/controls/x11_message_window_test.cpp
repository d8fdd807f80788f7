// Message windows on the X server: the one-call question answered with a real click on an answer and
// with the keyboard (Enter for the default answer, a plain letter for its mnemonic); the message shows
// on the screen, in a window sized to it, on the screen and with nothing of it cut off.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace x11_message_window_test {

namespace {

    using x11_dialog::await;

    // Each test sets this callback, then makes a blocking message call; the callback runs while
    // the question is open, measures the window, and sends the click, keys or command that ends
    // it. The call's return value is then compared with the expected answer. The callbacks capture
    // a test's locals by reference, so they are valid only while that test body runs. The fixture
    // installs the hook before a test and removes it afterwards.
    std::function<void(MessageWindow&)> g_on_shown;

    void on_shown(MessageWindow& window)
    {
        // An empty std::function throws when called, so a window shown while no test has set a
        // callback is passed over.
        if (g_on_shown)
            g_on_shown(window);
    }

    class X11MessageWindowTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first and torn down last, so the hook is installed only
            // within its lifetime.
            X11DialogTest::SetUp();
            message_window_shown_hook_set(on_shown);
        }
        void TearDown() override
        {
            // The hook goes before the callback it forwards to, and both go before the base
            // fixture is torn down, so no later window reaches a finished test's captured locals.
            message_window_shown_hook_set(nullptr);
            g_on_shown = nullptr;
            X11DialogTest::TearDown();
        }
    };

    // The text's pixels in a screen image: those darker than the window's light background.
    int32_t dark_pixels(const x11_dialog::ScreenImage& image, os::Rect part)
    {
        int32_t count = 0;
        // Both rectangles are in screen coordinates with right and bottom excluded. Looping over
        // their overlap keeps every read inside the image; a part that is empty or lies outside it
        // counts 0.
        for (int32_t y = std::max(part.top, image.rect.top); y < std::min(part.bottom, image.rect.bottom);
             ++y)
            for (int32_t x = std::max(part.left, image.rect.left); x < std::min(part.right, image.rect.right);
                 ++x) {
                const uint32_t p = image.at(x, y);
                // The three channels are summed and compared with 288, not tested one by one: grey
                // 0x404040 gives 192 and counts, 0x606060 gives exactly 288 and does not, while
                // pure red gives 255 and counts as dark.
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60)
                    count++;
            }
        return count;
    }

    // A control's bounds on the screen (right and bottom excluded).
    os::Rect screen_bounds(Window& window, Control& control)
    {
        const Rect b = control.bounds_get();
        os::Point const origin = os::window_client_to_screen(window.handle_get(), os::Point { 0, 0 });
        // Control bounds include their last pixel, so one is added to get an excluded edge: left
        // 10 and right 19 with the client origin at x 100 become 110 and 120, ten pixels wide.
        return { origin.x + b.left, origin.y + b.top, origin.x + b.right + 1, origin.y + b.bottom + 1 };
    }

    // The whole window lies on the screen.
    void expect_on_screen(os::WindowHandle handle)
    {
        os::Rect const placed = os::window_rect_get(handle);
        os::Size const screen = os::screen_size_get();
        EXPECT_GE(placed.left, 0);
        EXPECT_GE(placed.top, 0);
        // The right and bottom edges are excluded, so a window that ends flush with the screen has
        // them equal to the screen's size and still passes.
        EXPECT_LE(placed.right, screen.width);
        EXPECT_LE(placed.bottom, screen.height);
    }

    const char* const QUESTION
        = "The playlist \"Evening\" has changed since it was saved. Save it before closing?";

    TEST_F(X11MessageWindowTest, TheQuestionShowsItsTextInAWindowSizedToIt)
    {
        // Set inside the callback and tested after the call; without it the test could pass
        // although none of the checks in the callback ran.
        bool checked = false;
        g_on_shown = [&](MessageWindow& window) {
            checked = true;
            os::WindowHandle const handle = window.handle_get();
            StaticEditbox& message = window.message_pane();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));

            // The window lies on the screen and holds the message on one line, as wide as it is.
            expect_on_screen(handle);
            Size const client = window.client_size_get();
            Rect const pane = message.bounds_get();
            int32_t const natural = message.width_preferred_get();
            // Guards the next check: a natural width measured as zero or nearly so would let any
            // pane pass as wide enough.
            EXPECT_GT(natural, 20 * window.control_char_width_get())
                << "a line of text is wider than 20 characters";
            EXPECT_GE(pane.width(), natural) << "the message keeps its natural width";
            EXPECT_GE(pane.height(), message.height_preferred_get(pane.width())) << "no line is cut off";
            EXPECT_LE(pane.height(), 3 * message.height_preferred_get(pane.width()))
                << "no room to spare either";
            // Strictly less, since pane.right is the last pixel inside the pane while client.width
            // is a count: in a client 300 wide the last valid column is 299.
            EXPECT_LT(pane.right, client.width);
            for (int32_t i = 0; i < window.answer_count(); ++i) {
                Rect const b = window.answer_get(i)->bounds_get();
                EXPECT_GT(b.top, pane.bottom) << "answers under the message";
                EXPECT_LT(b.bottom, client.height) << "answer " << i << " inside the window";
                EXPECT_LT(b.right, client.width) << "answer " << i << " inside the window";
                EXPECT_GE(b.height(), window.control_font_height_get());
            }

            // The text is on the screen, inside its pane and away from the pane's far edge.
            os::Rect const on_screen = screen_bounds(window, message);
            // Declared outside the polling lambda so that the last image read is kept; the counts
            // below all look at that same picture.
            x11_dialog::ScreenImage image;
            EXPECT_TRUE(await(handle, [&] {
                image = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
                return dark_pixels(image, on_screen) > 200;
            })) << "the message is painted";
            os::Rect const client_screen = x11_dialog::client_screen_rect(handle);
            int32_t const inside = dark_pixels(image, on_screen);
            // The strip from the pane's excluded right edge to the client's right edge, over the
            // pane's rows only, so the answers below do not add dark pixels.
            os::Rect const beside { on_screen.right, on_screen.top, client_screen.right, on_screen.bottom };
            EXPECT_EQ(dark_pixels(image, beside), 0) << "nothing of the text beyond its pane";
            // The pane's last three columns; text clipped by the pane would be likely to leave
            // dark pixels here.
            os::Rect const far_edge { on_screen.right - 3, on_screen.top, on_screen.right, on_screen.bottom };
            EXPECT_EQ(dark_pixels(image, far_edge), 0) << "the last word is not cut at the edge";
            // The two zero counts above would also hold for a blank image, so the same image must
            // show the text too.
            EXPECT_GT(inside, 200);
            // Answer 1 is No, which is why the call below must return false. This ends the
            // question, so it comes after all the measuring.
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + 1, 0);
        };
        EXPECT_FALSE(message_box_yes_no(
            String("Playlist"), String(QUESTION), 0, &main_window, message_flags::ICON_QUESTION));
        EXPECT_TRUE(checked);
    }

    TEST_F(X11MessageWindowTest, TheQuestionIsAnsweredByAClickAndByKeys)
    {
        struct Case {
            const char* name;
            const char* keys; // typed; none: a click on the answer
            // Index of the answer to click, read only when keys is null; the keyboard cases leave
            // it 0.
            int32_t click;
            bool yes;
        };
        // Enter gives Yes, so the false results for "n" and for Right, Space cannot come from the
        // default answer. In the Escape case, the true result needs the question to be still open
        // when "y" arrives.
        const Case cases[] = {
            { "a click on No", nullptr, 1, false },
            { "a click on Yes", nullptr, 0, true },
            { "Enter takes the default answer", "Enter", 0, true },
            { "the letter of No", "n", 0, false },
            { "Escape does not end the question; the letter of Yes does", "Esc, y", 0, true },
            { "Right moves to No, Space presses it", "Right, Space", 0, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            bool shown = false;
            g_on_shown = [&](MessageWindow& window) {
                shown = true;
                os::WindowHandle const handle = window.handle_get();
                // Waits until the server reports the focus in this window, as keys typed earlier
                // could go elsewhere.
                ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
                if (c.keys)
                    ASSERT_TRUE(x11_dialog::type(handle, c.keys));
                else
                    ASSERT_TRUE(x11_dialog::click_at(
                        x11_dialog::control_centre_screen(window, *window.answer_get(c.click))));
                // The answer ends the window's own loop; when none comes, the window is closed.
                main_window.give_up_arm(15000, [&window] { window.answer_close(MESSAGE_ANSWER_CANCELLED); });
            };
            // Cleared for each case, so that one case giving up does not fail the ones after it.
            main_window.gave_up = false;
            EXPECT_EQ(message_box_yes_no(String("Playlist"), String(QUESTION), 0, &main_window, 0), c.yes);
            // The armed action refers to this case's window, so it is disarmed as soon as the call
            // has returned.
            main_window.give_up_disarm();
            EXPECT_TRUE(shown);
            // Giving up closes the window as cancelled, and the returned bool alone need not tell
            // that from a real No.
            EXPECT_FALSE(main_window.gave_up) << "answered, not given up";
        }
    }

    // The Yes/No/Cancel question closes as a person expects: Escape and Alt+F4 answer Cancel.
    TEST_F(X11MessageWindowTest, TheYesNoCancelQuestionClosesOnEscapeAndAltF4)
    {
        struct Case {
            const char* keys;
            int32_t answer;
        };
        // The expected values are the call's results, not positions: Yes is 1 here, whereas
        // Case::click in the test above counts answers from 0.
        const Case cases[]
            = { { "Esc", MESSAGE_ANSWER_CANCELLED }, { "Alt+F4", MESSAGE_ANSWER_CANCELLED }, { "y", 1 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keys);
            bool shown = false;
            g_on_shown = [&](MessageWindow& window) {
                shown = true;
                os::WindowHandle const handle = window.handle_get();
                ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
                ASSERT_TRUE(x11_dialog::type(handle, c.keys));
                // Gives up with a different answer from the test above, because cancelled is the
                // expected result of two cases here and a timeout must not look like one of them.
                main_window.give_up_arm(
                    15000, [&window] { window.answer_close(MESSAGE_ANSWER_SESSION_END); });
            };
            main_window.gave_up = false;
            EXPECT_EQ(message_box_yes_no_cancel_wide(
                          String(u"Playlist"), String(u"Save the playlist?"), 0, &main_window, 0),
                c.answer);
            main_window.give_up_disarm();
            EXPECT_TRUE(shown);
            EXPECT_FALSE(main_window.gave_up) << "answered, not given up";
        }
    }

    // A message taller than the screen: the window stays on the screen, its answers inside it where a
    // click reaches them, and the message pane shows the start of the text with room left for them.
    TEST_F(X11MessageWindowTest, AMessageTallerThanTheScreenKeepsItsAnswersOnIt)
    {
        std::string text;
        // 400 numbered lines plus the closing one make 401, so the height the text asks for
        // exceeds the screen's.
        for (int32_t line = 1; line <= 400; ++line)
            text += "Line " + std::to_string(line) + " of a long message\r\n";
        text += "The end.";
        bool checked = false;
        g_on_shown = [&](MessageWindow& window) {
            checked = true;
            os::WindowHandle const handle = window.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            expect_on_screen(handle);
            os::Rect const placed = os::window_rect_get(handle);
            os::Size const screen = os::screen_size_get();
            os::Rect const client = x11_dialog::client_screen_rect(handle);
            os::Rect const pane = screen_bounds(window, window.message_pane());
            // A pane squeezed to almost nothing would also leave room for the answers, so it must
            // stay taller than ten font heights.
            EXPECT_GT(pane.bottom - pane.top, 10 * window.control_font_height_get())
                << "lines of the message";
            for (int32_t i = 0; i < window.answer_count(); ++i) {
                os::Rect const b = screen_bounds(window, *window.answer_get(i));
                // Equality is allowed here, unlike in the first test: these bounds exclude the
                // bottom edge, so an answer starting at pane.bottom touches the pane without
                // overlapping it.
                EXPECT_GE(b.top, pane.bottom) << "answer " << i << " under the message";
                EXPECT_LE(b.bottom, client.bottom) << "answer " << i << " inside the window";
                EXPECT_LE(b.bottom, screen.height) << "answer " << i << " on the screen";
            }
            // Saved before the answer is posted, while the window is still on the screen.
            x11_dialog::screenshot_save(placed, "message-taller-than-the-screen");
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + 1, 0);
        };
        EXPECT_FALSE(message_box_yes_no(
            String("Playlist"), String(text.c_str()), 0, &main_window, message_flags::ICON_QUESTION));
        EXPECT_TRUE(checked);
    }

} // namespace

} // namespace x11_message_window_test
