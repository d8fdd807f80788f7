// The help window on the X server with the program's own help document: a click on a link shows its
// topic (a table under a blue heading, read back from the screen), Back returns, and a search typed into
// the Search page lists the topic that mentions the word, which a click then shows with the word marked;
// text dragged over is selected and copied; a favourite added by its button comes back with the
// document; a second launch under the same caption hands its keyword to the open window.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/windows/about_window.h"
#include "framework/help/yrf_help_window.h"
#include "framework/help/yrf_viewer_mode.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace x11_yrf_help_window_test {

namespace {

    using x11_dialog::await;

    constexpr uint32_t HEADING = 0x1F4E79;
    constexpr uint32_t TEXT_BLACK = 0x000000;
    constexpr uint32_t MARK = 0xFFFF6E; // the first search word's mark
    constexpr uint32_t SELECTION = 0xB4D6F5; // the selection band under the text

    // Copies by length instead of stopping at a terminator, so the result has as many bytes as the
    // String reports.
    std::string std_text(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    // The viewer's pixels of one colour, as the server shows them, once the view has been painted (0 before).
    int32_t viewer_pixels_of(YRFHelpWindow& window, os::WindowHandle handle, uint32_t colour)
    {
        const x11_dialog::ScreenImage shown
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, window.viewer().bounds_get()));
        // The image helper counts the pixels that differ from a colour, so the matches are the
        // area minus that count. An unpainted view also gives 0, so a caller waiting for a colour
        // to disappear must check separately that the view has a width, as the search test does.
        return shown.width() * shown.height() - shown.count_other_than(shown.rect, colour);
    }

    // All three channels must lie below 0x60. Black text passes, while the heading colour 0x1F4E79
    // fails on its blue channel, 0x79. Headings therefore stay out of the text height and the dark
    // pixel count.
    bool is_dark(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
    }

    // The tallest band of rows holding dark text pixels: a line of text with ascenders and descenders.
    int32_t tallest_text_line(const x11_dialog::ScreenImage& image)
    {
        // One dark pixel is enough to make a row dark, and a row without any ends the band. Rows
        // that read dark, dark, blank, dark give bands of 1, 2, 0 and 1, so the result is 2. A
        // vertical dark line inside the image would join all the rows it crosses into one band, so
        // callers crop borders and scroll bars first.
        int32_t tallest = 0, band = 0;
        for (int32_t y = image.rect.top; y < image.rect.bottom; ++y) {
            bool dark = false;
            for (int32_t x = image.rect.left; x < image.rect.right && !dark; ++x)
                dark = is_dark(image.at(x, y));
            band = dark ? band + 1 : 0;
            tallest = std::max(tallest, band);
        }
        return tallest;
    }

    // The pixels of grey between black text and the white page: the edges of anti-aliased glyphs.
    int32_t grey_edges(const x11_dialog::ScreenImage& image)
    {
        int32_t count = 0;
        for (uint32_t pixel : image.pixels) {
            // Grey here means that red and green, and green and blue, each differ by less than 8,
            // with red strictly between 0x20 and 0xE0. Pure black and white fall outside that
            // range, and the heading colour fails because its red and green are 47 apart.
            const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            count += std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 0x20 && r < 0xE0;
        }
        return count;
    }

    // Gives each test an open help window that shows the help document and has the keyboard focus,
    // on top of the main window of the base fixture. Tests drive it with real clicks and keys and
    // then poll with await, because the effect of an input arrives some time after it is sent.
    class X11HelpWindowTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            // A fatal failure inside the base SetUp returns from that function alone, so it has to
            // be tested here. Without the check the help window would be built on a fixture that
            // is half set up.
            if (HasFatalFailure())
                return;
            window = std::make_unique<YRFHelpWindow>();
            ASSERT_TRUE(window->create());
            window->caption_show(String("Tembrola Help"));
            String path;
            path.assign_widened(HELP_DOCUMENT_PATH, int32_t(std::strlen(HELP_DOCUMENT_PATH)));
            ASSERT_TRUE(window->viewer().document_open(path));
            handle = window->handle_get();
            // Typed keys go where the server has its focus, so no test may start before the focus
            // has arrived in this window.
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 20000));
        }
        void TearDown() override
        {
            // The help window goes first, while what the base fixture set up still exists. Left to
            // the member's destructor, it would outlive the base TearDown. Resetting is also fine
            // when SetUp stopped before the window was made, as the pointer is then null.
            window.reset();
            X11DialogTest::TearDown();
        }
        // Looks the topic up through the table of contents, so tests need no fixed topic numbers.
        // A missing entry gives -1. Tests pass the entry in lower case, even where the link or
        // title is written with a capital.
        int32_t topic_of(const char* entry)
        {
            const YRFTOCKeyword* keyword = window->viewer().document().toc_keyword_find(String(entry));
            return keyword ? keyword->topic : -1;
        }
        // The screen point at the middle of a link of the current topic that leads to the target.
        bool link_point(const char* target, os::Point& at)
        {
            YRFViewer& viewer = window->viewer();
            YRFDocument& document = viewer.document();
            const int32_t topic = viewer.topic_current();
            // The first link with this exact target wins. When none matches, the result is false
            // and the output point keeps its old value. The point is not compared with the
            // viewer's bounds, so the link must lie in the visible part of the page.
            for (const YRFLink& link : *document.topic_links_get(topic)) {
                if (!link.target.equals_cstr(target))
                    continue;
                const Rect r = document.link_bounds(link, topic);
                const Point inside = { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
                // Layout units to the viewer's pixels: the inverse of point_to_layout.
                const Point origin
                    = viewer.point_to_layout(Point { viewer.bounds_get().left, viewer.bounds_get().top });
                // The scale comes from mapping two points that are 100 pixels apart. If they land
                // 780 layout units apart, per_x is 7.8, and a link 390 units right of the origin
                // lies 50 pixels from the viewer's left edge. Subtracting the origin cancels any
                // offset that point_to_layout adds.
                const Point unit = viewer.point_to_layout(
                    Point { viewer.bounds_get().left + 100, viewer.bounds_get().top + 100 });
                const double per_x = (unit.x - origin.x) / 100.0, per_y = (unit.y - origin.y) / 100.0;
                const int32_t x = viewer.bounds_get().left + int32_t((inside.x - origin.x) / per_x);
                const int32_t y = viewer.bounds_get().top + int32_t((inside.y - origin.y) / per_y);
                at = os::window_client_to_screen(handle, os::Point { x, y });
                return true;
            }
            return false;
        }
        x11_dialog::ScreenImage viewer_screen()
        {
            return x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, window->viewer().bounds_get()));
        }

        std::unique_ptr<YRFHelpWindow> window;
        os::WindowHandle handle {};
    };

    // Escape closes the help window.
    TEST_F(X11HelpWindowTest, EscapeClosesTheWindow)
    {
        ASSERT_TRUE(x11_dialog::type(handle, "Esc"));
        // The wait is tied to the main window because the help window's own handle is expected to
        // become invalid while waiting.
        EXPECT_TRUE(await(
            main_window.handle_get(), [&] { return !os::window_is_valid(handle); }, 8000))
            << "the help window stayed open after Escape";
    }

    TEST_F(X11HelpWindowTest, AClickedLinkShowsItsTopicAndBackReturns)
    {
        YRFViewer& viewer = window->viewer();
        ASSERT_EQ(viewer.topic_current(), topic_of("welcome to tembrola"));
        EXPECT_FALSE(window->back_button().enabled_get()) << "nothing visited yet";
        EXPECT_TRUE(window->next_button().enabled_get());
        // Comparing words instead of a pointer makes a failure print "none" against "selected".
        EXPECT_EQ(window->toc().current_get() ? std::string("selected") : std::string("none"), "selected")
            << "the Contents tree shows where the viewer is";

        // The welcome page: the heading in its colour on a white page.
        ASSERT_TRUE(await(
            handle,
            [&] {
                // An empty read has an area of 0 and keeps the wait going. After that, more than
                // 50 heading pixels and white as the most frequent colour show that the page
                // itself has been drawn, beyond the viewer merely knowing its topic.
                const x11_dialog::ScreenImage shown = viewer_screen();
                const int32_t all = shown.width() * shown.height();
                return all > 0 && all - shown.count_other_than(shown.rect, HEADING) > 50
                    && shown.dominant(shown.rect) == 0xFFFFFFu;
            },
            20000))
            << "the first topic is painted";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_welcome"));

        os::Point at;
        ASSERT_TRUE(link_point("toc:The main window", at));
        ASSERT_TRUE(x11_dialog::click_at(at));
        const int32_t main_window_topic = topic_of("the main window");
        ASSERT_TRUE(await(
            handle, [&] { return viewer.topic_current() == main_window_topic; }, 20000))
            << "the click on the link shows its topic";

        // The topic's table and heading are on the screen: black borders and text, the heading's blue.
        ASSERT_TRUE(await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = viewer_screen();
                return image.width() > 0 && image.colours_in(image.rect) > 2
                    && image.count_other_than(image.rect, HEADING) < image.width() * image.height();
            },
            20000));
        // The image inside the wait is local to its lambda, so the screen is read again for the
        // stricter counts below. The wait asks for at least one heading pixel, the checks for more
        // than 50.
        const x11_dialog::ScreenImage image = viewer_screen();
        const int32_t all = image.width() * image.height();
        EXPECT_GT(all - image.count_other_than(image.rect, HEADING), 50) << "the heading in its colour";
        EXPECT_GT(all - image.count_other_than(image.rect, TEXT_BLACK), 500)
            << "the table's borders and its text";
        EXPECT_EQ(image.dominant(image.rect), 0xFFFFFFu) << "on a white page";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_main_window"));
        EXPECT_TRUE(window->back_button().enabled_get());

        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->back_button())));
        EXPECT_TRUE(await(
            handle, [&] { return viewer.topic_current() == topic_of("welcome to tembrola"); }, 20000))
            << "Back returns to the welcome page";
        // The Forward button gets a wait of its own, so the test does not depend on the topic and
        // the button changing in the same step.
        EXPECT_TRUE(await(
            handle, [&] { return window->forward_button().enabled_get(); }, 20000));
    }

    // The topic's text is the program's normal text: as tall as the Contents tree's lines beside it, and
    // anti-aliased as they are.
    TEST_F(X11HelpWindowTest, TopicTextIsDrawnLikeTheProgramsOtherText)
    {
        ASSERT_EQ(window->viewer().topic_current(), topic_of("welcome to tembrola"));
        const Rect tree = window->toc().tree_content_get();
        // Two pixels are cut from each side to keep the tree's edge out of the measurement, since
        // a dark vertical edge would turn every row into one tall band.
        const Rect lines(tree.left + 2, tree.top + 2, tree.right - 2, tree.bottom - 2);
        // The page left of the viewer's scroll bar.
        const Rect viewer = window->viewer().bounds_get();
        const Rect page(
            viewer.left, viewer.top, window->viewer().scrollbar_get().bounds_get().left - 1, viewer.bottom);
        // Declared outside the wait so that the images measured afterwards are the very ones that
        // met its condition, with no further read in between.
        x11_dialog::ScreenImage contents, topic;
        ASSERT_TRUE(await(
            handle,
            [&] {
                contents = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, lines));
                topic = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, page));
                return topic.width() > 0 && topic.dominant(topic.rect) == 0xFFFFFFu
                    && tallest_text_line(contents) > 0 && tallest_text_line(topic) > 0;
            },
            20000))
            << "both are painted";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_text"));
        EXPECT_GE(tallest_text_line(topic), tallest_text_line(contents) - 1)
            << "the topic's lines are as tall as the Contents tree's";
        // The threshold scales with the amount of text: 1000 dark pixels require more than 500
        // grey ones. Text drawn in plain black on white has no grey edges and would fail. A grey
        // such as 0x404040 counts on both sides.
        int32_t dark = 0;
        for (uint32_t pixel : topic.pixels)
            dark += is_dark(pixel);
        EXPECT_GT(grey_edges(topic), dark / 2) << "the topic's text is anti-aliased";
    }

    TEST_F(X11HelpWindowTest, ATypedSearchListsTheTopicAndAClickShowsIt)
    {
        // The drawer's pages are chosen by index: 1 is the Index, 2 the Search page and 3 the
        // Favorites. The switch has to show before the field can be clicked, hence the wait for
        // its visibility.
        window->drawer().folder_set(2, 2);
        ASSERT_TRUE(await(
            handle, [&] { return window->search_field().visible_get(); }, 20000));
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->search_field())));
        // The keys must not be sent before the click has moved the focus, or the first letters
        // could go to another control and the field would not read "resolve".
        ASSERT_TRUE(await(
            handle, [&] { return window->focus_control_get() == &window->search_field(); }, 20000));
        ASSERT_TRUE(x11_dialog::type(handle, "r, e, s, o, l, v, e, Enter"));
        ListboxControl& results = window->search_results();
        ASSERT_TRUE(await(
            handle, [&] { return results.count_get() == 1; }, 20000))
            << "one topic mentions it";
        EXPECT_STREQ(results.entry_text_get(0).data(), "The remote control");
        EXPECT_STREQ(window->search_field().text_get().data(), "resolve");

        // The entry is shown in the list: dark text on the list's light background.
        EXPECT_TRUE(await(
            handle,
            [&] {
                const x11_dialog::ScreenImage list
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, results.bounds_get()));
                // The most frequent colour is taken as the background, and its lowest channel
                // above 0xC0 counts as light. More than two colours mean that something has been
                // drawn on it, so an empty list does not pass.
                const uint32_t background = list.dominant(list.rect);
                return list.width() > 0 && (background & 0xFF) > 0xC0 && list.colours_in(list.rect) > 2;
            },
            20000))
            << "the result list is painted";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_search"));

        const Rect b = results.bounds_get();
        // The click goes to the middle of the first row plus 3 pixels. With a font height of 16
        // that is 8 + 3 = 11 pixels below the top of the list. The minimum of 8 keeps the point
        // inside the list even for a tiny or zero font height.
        const int32_t row = std::max(8, window->control_font_height_get());
        ASSERT_TRUE(x11_dialog::click_at(
            os::window_client_to_screen(handle, os::Point { (b.left + b.right) / 2, b.top + row / 2 + 3 })));
        const int32_t remote = topic_of("the remote control");
        EXPECT_TRUE(await(
            handle, [&] { return window->viewer().topic_current() == remote; }, 20000))
            << "a click on the result shows its topic";
        EXPECT_TRUE(window->viewer().highlight_active());
        EXPECT_TRUE(await(
            handle, [&] { return viewer_pixels_of(*window, handle, MARK) > 40; }, 20000))
            << "the searched word is marked on the page";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_search_marks"));

        // Unchecking "Highlight occurrences" takes the marks away.
        ASSERT_TRUE(
            x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->highlight_box())));
        // A view that has not been painted also has 0 marked pixels, so the width is checked
        // first. Otherwise the wait could end before the page had been redrawn without marks.
        EXPECT_TRUE(await(
            handle,
            [&] { return viewer_screen().width() > 0 && viewer_pixels_of(*window, handle, MARK) == 0; },
            20000));
    }

    TEST_F(X11HelpWindowTest, DraggedTextIsCopiedAndAFavoriteComesBackWithTheDocument)
    {
        YRFViewer& viewer = window->viewer();
        ASSERT_TRUE(await(
            handle,
            [&] {
                const x11_dialog::ScreenImage shown = viewer_screen();
                return shown.width() > 0 && shown.count_other_than(shown.rect, 0xFFFFFF) > 200;
            },
            20000))
            << "the welcome page is painted";

        // A drag across the first lines of the page, held long enough to count as one.
        const Rect b = viewer.bounds_get();
        const os::Point from = os::window_client_to_screen(handle, os::Point { b.left + 8, b.top + 12 });
        const os::Point to = os::window_client_to_screen(handle, os::Point { b.right - 40, b.top + 70 });
        ASSERT_TRUE(os::input_mouse_move_send(from));
        // The second argument tells release from press: false presses the button here, and true
        // lets it go below. The moves must wait until the viewer reports the drag, so that they
        // extend a selection that has already begun.
        ASSERT_TRUE(os::input_mouse_button_send(0, false));
        ASSERT_TRUE(await(
            handle, [&] { return viewer.dragging_get(); }, 20000));
        // The pointer travels in quarters, as a hand would move it, not in one jump. Multiplying
        // before dividing makes the last step land exactly on the end point: over 301 pixels the
        // steps are 75, 150, 225 and 301.
        for (int step = 1; step <= 4; ++step)
            ASSERT_TRUE(os::input_mouse_move_send(
                os::Point { from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4 }));
        // The clock starts after the last move, and the button stays down for more than 400 ms
        // from there. A steady clock is used so that a change of the system time cannot shorten or
        // stretch the hold.
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(await(
            handle,
            [&] { return std::chrono::steady_clock::now() - pressed > std::chrono::milliseconds(400); },
            20000));
        ASSERT_TRUE(os::input_mouse_button_send(0, true));
        ASSERT_TRUE(await(
            handle, [&] { return !viewer.dragging_get(); }, 20000));
        ASSERT_TRUE(viewer.has_selection());
        String selected;
        ASSERT_TRUE(viewer.selection_text_get(selected));
        EXPECT_FALSE(selected.is_empty());
        EXPECT_TRUE(await(
            handle, [&] { return viewer_pixels_of(*window, handle, SELECTION) > 100; }, 20000))
            << "the selection is painted under the text";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_selection"));

        ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+c"));
        String copied;
        // The copy takes effect some time after the keys are sent, so the clipboard is polled
        // until it returns text that is not empty.
        EXPECT_TRUE(await(
            handle, [&] { return wnd::clipboard_get(copied, 1) && !copied.is_empty(); }, 20000));
        EXPECT_NE(std_text(copied).find("Tembrola"), std::string::npos) << std_text(copied);

        // The favourite: the current topic's entry added by the button beside it, kept when the window
        // closes.
        auto column = [&] {
            return x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, window->drawer().bounds_get()));
        };
        // Taken before the tab is clicked, as the reference for the pixel comparison further down.
        // Reading it later would compare the new page with itself.
        const x11_dialog::ScreenImage before = column();
        const Rect tab = window->drawer().folder_get(3)->tab.rect;
        ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
            handle, os::Point { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 })));
        ASSERT_TRUE(await(
            handle, [&] { return window->drawer().current_get() == 3; }, 20000))
            << "the tab opens the page";
        EditboxControl& topic_field = window->favorite_topic_field();
        ASSERT_TRUE(await(
            handle, [&] { return topic_field.visible_get(); }, 20000));
        EXPECT_STREQ(topic_field.text_get().data(), "Welcome to Tembrola");
        ButtonControl* add = topic_field.feature_button_get(0);
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, *add)));
        ASSERT_TRUE(await(
            handle, [&] { return window->favorites().count_get() == 1; }, 20000));
        EXPECT_STREQ(window->favorites().entry_text_get(0).data(), "Welcome to Tembrola");
        EXPECT_TRUE(await(
            handle,
            [&] {
                // The column shows the new page: painted, not only chosen.
                const x11_dialog::ScreenImage now = column();
                int32_t changed = 0;
                // The loop stops at the shorter image, so two reads of different size are compared
                // without running past either. An empty read gives 0 changes and the wait goes on.
                for (size_t i = 0; i < now.pixels.size() && i < before.pixels.size(); ++i)
                    changed += now.pixels[i] != before.pixels[i];
                return changed > 2000;
            },
            20000))
            << "the Favorites page shows its entry";
        EXPECT_TRUE(x11_dialog::screenshot_save(os::window_rect_get(handle), "help_favorites"));

        // The old window has to close before the new one opens the document, because the favourite
        // is kept at closing and read back at opening. From here on the fixture's handle still
        // names the closed window, so the checks below go through the window object.
        ASSERT_TRUE(window->close(0));
        window = std::make_unique<YRFHelpWindow>();
        ASSERT_TRUE(window->create());
        window->caption_show(String("Tembrola Help"));
        String path;
        path.assign_widened(HELP_DOCUMENT_PATH, int32_t(std::strlen(HELP_DOCUMENT_PATH)));
        ASSERT_TRUE(window->viewer().document_open(path));
        ASSERT_EQ(window->favorites().count_get(), 1) << "the side file gave the favourite back";
        EXPECT_STREQ(window->favorites().entry_text_get(0).data(), "Welcome to Tembrola");
    }

    TEST_F(X11HelpWindowTest, TypingIntoTheIndexFieldFindsTheLongestMatchingKeyword)
    {
        window->drawer().folder_set(1, 2);
        ASSERT_TRUE(await(
            handle, [&] { return window->index_field().visible_get(); }, 20000));
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*window, window->index_field())));
        ASSERT_TRUE(await(
            handle, [&] { return window->focus_control_get() == &window->index_field(); }, 20000));
        ListboxControl& list = window->index_list();
        // Reads the list afresh on each call, so the same lambda serves the repeated polls and the
        // failure messages.
        auto current = [&] { return std_text(list.entry_text_get(list.current_index_get())); };
        ASSERT_TRUE(x11_dialog::type(handle, "S, e, r, v"));
        EXPECT_TRUE(await(
            handle, [&] { return current() == "server mode"; }, 20000))
            << "the first of the entries sharing \"serv\": " << current();
        // The field now holds "Server s", which rules out "server mode" and moves the list on to
        // "server setup". The capital S also shows that case does not matter to the match.
        ASSERT_TRUE(x11_dialog::type(handle, "e, r, Space, s"));
        EXPECT_TRUE(await(
            handle, [&] { return current() == "server setup"; }, 20000))
            << current();
        ASSERT_TRUE(x11_dialog::type(handle, "x, y"));
        // The list is expected to stay where it is, so it offers no change to wait for. The
        // field's text shows that both keys have arrived, and after that an unchanged entry means
        // something.
        EXPECT_TRUE(await(
            handle, [&] { return window->index_field().text_get().equals_cstr("Server sxy"); }, 20000));
        EXPECT_EQ(current(), "server setup") << "no longer match keeps the entry";
    }

    // What the print dialog showed when it opened; the test closes it there, so nothing is printed.
    struct PrintDialogSeen {
        // The two vectors run in parallel: chosen[i] tells whether topics[i] was selected when the
        // dialog opened.
        std::vector<std::string> topics;
        std::vector<bool> chosen;
        std::string caption;
    };

    // Runs while the dialog is starting, with the pointer that was registered beside it. It
    // records the caption and the list, then closes the dialog so that the PRINT command can
    // return. If the "Topics" list is not found, the vectors stay empty and the test's size check
    // fails.
    void print_dialog_look(WindowBase& opened, void* data)
    {
        auto* seen = static_cast<PrintDialogSeen*>(data);
        auto* dialog = dynamic_cast<Window*>(&opened);
        if (!dialog)
            return;
        seen->caption = std::string(dialog->title_get().data(), size_t(dialog->title_get().length()));
        if (auto* list = dynamic_cast<ListboxControl*>(dialog->control_find(String("Topics"))))
            for (int32_t i = 0; i < list->count_get(); ++i) {
                seen->topics.push_back(std_text(list->entry_text_get(i)));
                seen->chosen.push_back(list->entry_selected_get(i));
            }
        EXPECT_TRUE(
            x11_dialog::screenshot_save(os::window_rect_get(dialog->handle_get()), "help_print_dialog"));
        (void)dialog->close(0);
    }

    TEST_F(X11HelpWindowTest, PrintOffersEveryPrintableTopicWithTheShownOneChosen)
    {
        ASSERT_TRUE(window->viewer().toc_jump(String("options"), 0));
        PrintDialogSeen seen;
        // The hook must be in place before the command, which returns after the dialog has closed.
        // It is removed straight afterwards because it holds the address of a local variable, and
        // a later dialog would write through a dangling pointer.
        WindowBase::modal_start_hook_set(print_dialog_look, &seen);
        window->command(yrf_command::PRINT, 0);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_EQ(seen.caption, "Print");
        ASSERT_EQ(seen.topics.size(), 15u) << "every topic after the prologue";
        for (size_t i = 0; i < seen.topics.size(); ++i)
            EXPECT_EQ(bool(seen.chosen[i]), seen.topics[i] == "Options") << seen.topics[i];
        EXPECT_FALSE(window->viewer().print_settings().reverse)
            << "a cancelled dialog prints nothing and keeps the settings";
    }

    TEST_F(X11HelpWindowTest, TheHelpMenuShowsTheAboutBox)
    {
        struct Seen {
            std::string caption;
            bool names_the_system = false;
        } seen;
        // The lambda captures nothing and passes its findings through the data pointer, the same
        // way print_dialog_look does. A window of another type is ignored, which leaves the
        // caption empty and makes the check after the command fail.
        WindowBase::modal_start_hook_set(
            [](WindowBase& opened, void* data) {
                auto* seen = static_cast<Seen*>(data);
                auto* box = dynamic_cast<AboutWindow*>(&opened);
                if (!box)
                    return;
                seen->caption = std::string(box->title_get().data(), size_t(box->title_get().length()));
                // The text control is tested for null first, so a box without one leaves the flag
                // false and does not crash the test.
                seen->names_the_system = box->copy_text_get()
                    && box->copy_text_get()->text_get().equals_cstr("Ostrevane Help System 15.0");
                EXPECT_TRUE(
                    x11_dialog::screenshot_save(os::window_rect_get(box->handle_get()), "help_about"));
                (void)box->close(0);
            },
            &seen);
        window->command(yrf_command::ABOUT, 0);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_EQ(seen.caption, "About");
        EXPECT_TRUE(seen.names_the_system);
    }

    TEST_F(X11HelpWindowTest, ASecondLaunchUnderTheCaptionHandsItsKeywordToTheOpenWindow)
    {
        // The launch finds this window by its class and caption, so it opens no second one.
        ASSERT_EQ(os::window_find(u"YRF Help Window", u"Tembrola Help"), handle);
        // The blank launch comes first and the real one second, both with the caption of the open
        // window. "Volume" is no topic title here but a keyword that leads to the "options" topic.
        // With the jump to it as the one visit, the history must hold exactly one entry.
        YRFViewerArguments blank;
        blank.caption = String("Tembrola Help");
        blank.keyword = String(" \t");
        help_viewer_run(blank);
        YRFViewerArguments second = blank;
        second.keyword = String("Volume");
        help_viewer_run(second);
        const int32_t options = topic_of("options");
        EXPECT_TRUE(await(
            handle, [&] { return window->viewer().topic_current() == options; }, 20000))
            << "the open window shows the keyword's topic";
        EXPECT_EQ(window->viewer().history().size(), 1u) << "a blank keyword changed nothing";
    }

} // namespace

} // namespace x11_yrf_help_window_test
