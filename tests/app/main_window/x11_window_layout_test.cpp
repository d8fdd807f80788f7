// The main window's tool windows as a person meets them at 96 and 144 dpi, on an X server of the test's
// own: Multiply Ratings and the Copy Ratings question open centred on the main window; a Top 25 line whose
// name is written right to left still reads left to right, its figures where the other lines have them;
// the number fields of the Details and Repetition tabs keep to the width of a number; the sliders' tracks
// stand out from the window.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/commands/command_ids.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/controls/image_control.h"
#include "framework/controls/message_window.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/windows/about_window.h"
#include "framework/drawing/font_data.h"
#include "framework/os/window/screen.h"
#include "tests/app/x11_app_dpi_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace x11_window_layout_test {

namespace {

    using x11_dialog::ScreenImage;

    constexpr int32_t AWAIT_MS = 20000;

    using x11_app_dpi::picture_keep;
    using x11_app_dpi::settle;

    std::string describe(const os::Rect& r)
    {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width())
            + "x" + std::to_string(r.height()) + ")";
    }

    class X11WindowLayoutTest : public x11_app_dpi::X11AppAtDpiTest {
    protected:
        void TearDown() override
        {
            library_dialog_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            x11_app_dpi::X11AppAtDpiTest::TearDown();
        }
        std::string picture_name(const char* what) const
        {
            return std::string(what) + "-" + std::to_string(GetParam());
        }
    };

    // What a hook saw of the window it was given.
    struct Seen {
        os::WindowHandle handle {};
        os::Rect rect {};
        std::string picture;
        bool done = false;
    };
    Seen g_seen;

    // Waits for the window to show and settle, keeps its rectangle and picture, and closes it with the
    // command.
    void window_seen(WindowBase& window, int32_t close_command)
    {
        const os::WindowHandle handle = window.handle_get();
        g_seen.handle = handle;
        if (x11_dialog::await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS))
            settle(handle, 300);
        g_seen.rect = os::window_rect_get(handle);
        picture_keep(handle, g_seen.picture);
        g_seen.done = true;
        window.command_post(close_command, 0);
    }

    // Every tool window and message opens centred on the window it belongs to, which stands away from the
    // screen's centre here.
    TEST_P(X11WindowLayoutTest, ToolWindowAndMessageOpenCentredOnTheMainWindow)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app, { "/music/A/B/one.mp3", "/music/A/B/two.mp3" }));
        settle(handle, 300);
        const os::Rect owner = os::window_rect_get(handle);
        const os::Size screen = os::screen_size_get();
        // Centred on the owner, moved only as far as it takes to stay on the screen.
        const auto centred = [&](const os::Rect& r) {
            const int32_t left = std::clamp(
                (owner.left + owner.right - r.width()) / 2, 0, std::max(0, screen.width - r.width()));
            const int32_t top = std::clamp(
                (owner.top + owner.bottom - r.height()) / 2, 0, std::max(0, screen.height - r.height()));
            return std::abs(r.left - left) <= 1 && std::abs(r.top - top) <= 1;
        };

        g_seen = Seen {};
        g_seen.picture = picture_name("multiply-ratings");
        library_dialog_hook_set([](DialogWindow& dialog) { window_seen(dialog, COMMAND_CANCEL); });
        app.command_post(main_command::RATINGS_MULTIPLY, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [] { return g_seen.done; }, AWAIT_MS));
        EXPECT_TRUE(centred(g_seen.rect))
            << "Multiply Ratings at " << describe(g_seen.rect) << ", the main window at " << describe(owner);

        g_seen = Seen {};
        g_seen.picture = picture_name("copy-ratings");
        // The question of the two rating columns; its third answer is Cancel.
        app.project.user.one_rating = false;
        message_window_shown_hook_set(
            [](MessageWindow& message) { window_seen(message, COMMAND_MESSAGE_ANSWER_FIRST + 2); });
        app.command_post(main_command::RATINGS_COPY, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [] { return g_seen.done; }, AWAIT_MS));
        EXPECT_TRUE(centred(g_seen.rect)) << "the Copy Ratings question at " << describe(g_seen.rect)
                                          << ", the main window at " << describe(owner);
        main_window_close(app);
    }

    // The columns of a band of the screen that hold ink (dark text), as true/false from left to right.
    std::vector<bool> ink_columns(const ScreenImage& image, int32_t top, int32_t bottom)
    {
        std::vector<bool> ink(size_t(image.width()), false);
        for (int32_t x = image.rect.left; x < image.rect.right; ++x)
            for (int32_t y = std::max(top, image.rect.top); y < std::min(bottom, image.rect.bottom); ++y) {
                const uint32_t p = image.at(x, y);
                const int32_t light
                    = int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF);
                if (light < 3 * 128) {
                    ink[size_t(x - image.rect.left)] = true;
                    break;
                }
            }
        return ink;
    }

    // A line's ink from its right end back to the first gap of at least `gap` columns: the figures at the
    // end of a report line. Its pixels, column by column from the left.
    std::vector<uint32_t> last_ink_run(const ScreenImage& image, int32_t top, int32_t bottom, int32_t gap)
    {
        const std::vector<bool> ink = ink_columns(image, top, bottom);
        int32_t right = int32_t(ink.size()) - 1;
        while (right >= 0 && !ink[size_t(right)])
            --right;
        int32_t left = right, empty = 0;
        for (int32_t x = right; x >= 0 && empty < gap; --x) {
            if (ink[size_t(x)]) {
                left = x;
                empty = 0;
            } else {
                ++empty;
            }
        }
        std::vector<uint32_t> pixels;
        for (int32_t x = left; x <= right && right >= 0; ++x)
            for (int32_t y = top; y < bottom; ++y)
                pixels.push_back(image.at(image.rect.left + x, y));
        return pixels;
    }

    int32_t first_ink(const ScreenImage& image, int32_t top, int32_t bottom)
    {
        const std::vector<bool> ink = ink_columns(image, top, bottom);
        for (size_t x = 0; x < ink.size(); ++x)
            if (ink[x])
                return int32_t(x);
        return -1;
    }

    // Two artists of the same total, one with a Hebrew name listed first: both lines begin with their rank
    // at the left and end with the same figures at the right, as a reader of the report expects.
    TEST_P(X11WindowLayoutTest, ReportLineWithRightToLeftNameReadsLeftToRight)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        app.project.library.songs.add(wide_from_utf8("/music/עומר אדם/אלבום/שיר.mp3"), 69);
        app.project.library.songs.add(wide_from_utf8("/music/Zed/Album/Song.mp3"), 69);
        app.song_table_fill();
        app.command_states_refresh();

        static std::string line_first, line_second;
        static int32_t first_left = -1, second_left = -1, gap = 0;
        static std::vector<uint32_t> first_figures, second_figures;
        static bool seen = false;
        static std::string picture;
        picture = picture_name("top25");
        seen = false;
        text_view_shown_hook_set([](TextViewWindow& window) {
            const os::WindowHandle view = window.handle_get();
            EditboxControl& pane = window.pane();
            if (x11_dialog::await(
                    view, [&] { return os::window_is_visible(view) && pane.text_rect.bottom > 0; }, AWAIT_MS))
                settle(view, 300);
            picture_keep(view, picture);
            // The lines of the Total Artist Rating list: the first two lines that begin " 1. " and " 2. "
            // after its title.
            const String bytes = window.text_bytes_get();
            const std::string text(bytes.data(), size_t(bytes.length()));
            const size_t title = text.find("Total Artist Rating");
            std::vector<std::string> lines;
            size_t start = 0;
            while (start <= text.size()) {
                const size_t end = text.find("\r\n", start);
                lines.push_back(
                    text.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
            int32_t first = -1, second = -1;
            size_t at = 0;
            for (size_t i = 0; i < lines.size(); at += lines[i].size() + 2, ++i) {
                if (title == std::string::npos || at < title)
                    continue;
                if (first < 0 && lines[i].rfind(" 1. ", 0) == 0)
                    first = int32_t(i);
                else if (first >= 0 && second < 0 && lines[i].rfind(" 2. ", 0) == 0)
                    second = int32_t(i);
            }
            if (first >= 0 && second >= 0) {
                line_first = lines[size_t(first)];
                line_second = lines[size_t(second)];
                const int32_t height = pane.text_box.line_height_get();
                const int32_t scroll = pane.text_box.first_line_get();
                const ScreenImage image = x11_dialog::screen_read(x11_dialog::screen_rect_of(view,
                    Rect(pane.text_rect.left, pane.text_rect.top, pane.text_rect.right,
                        pane.text_rect.bottom)));
                const auto band_top = [&](int32_t line) { return image.rect.top + (line - scroll) * height; };
                gap = std::max(2, height / 3);
                first_left = first_ink(image, band_top(first), band_top(first) + height);
                second_left = first_ink(image, band_top(second), band_top(second) + height);
                first_figures = last_ink_run(image, band_top(first), band_top(first) + height, gap);
                second_figures = last_ink_run(image, band_top(second), band_top(second) + height, gap);
            }
            seen = true;
            window.command_post(COMMAND_CANCEL, 0);
        });
        app.command_post(main_command::TOP_25, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [] { return seen; }, AWAIT_MS));
        ASSERT_FALSE(line_first.empty()) << "no ranked lines";
        EXPECT_NE(line_first.find("עומר אדם"), std::string::npos) << line_first;
        EXPECT_NE(line_second.find("Zed"), std::string::npos) << line_second;
        ASSERT_GE(first_left, 0);
        EXPECT_NEAR(first_left, second_left, 1) << "both lines begin with their rank";
        EXPECT_FALSE(first_figures.empty());
        EXPECT_TRUE(first_figures == second_figures) << "both lines end with the same figures";
        main_window_close(app);
    }

    // The contrast of two colours as the accessibility guidelines reckon it (1 to 21).
    double contrast(uint32_t a, uint32_t b)
    {
        const auto luminance = [](uint32_t p) {
            const auto channel = [](uint32_t c) {
                const double v = double(c & 0xFF) / 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(p >> 16) + 0.7152 * channel(p >> 8) + 0.0722 * channel(p);
        };
        const double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    }

    // The Details and Repetition tabs in a wide window: a number field is as wide as a number, not as its
    // row; a slider's track has an edge that stands out from the window (3:1 at least).
    TEST_P(X11WindowLayoutTest, NumberFieldsKeepToANumberAndSliderTracksStandOut)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 10, 10, 1880, 1000, 0);
        const struct {
            int32_t tab;
            std::vector<const char*> fields;
        } tabs[] = { { TAB_DETAILS, { "ListLength", "MinimumRating", "UnratedRating" } },
            { TAB_REPETITION, { "Norepeat", "ArtistRepetition", "AlbumRepetition", "NameRepetition" } } };
        for (const auto& tab : tabs) {
            app.drawer.folder_set(tab.tab);
            ASSERT_TRUE(x11_dialog::await(
                handle, [&] { return app.drawer.current_get() == tab.tab; }, AWAIT_MS));
            settle(handle, 500);
            app.update_now();
            picture_keep(handle, picture_name(tab.tab == TAB_DETAILS ? "details" : "repetition"));
            for (const char* key : tab.fields) {
                SCOPED_TRACE(key);
                Control* field = app.option_controls.control_get(key);
                ASSERT_NE(field, nullptr);
                const Rect r = field->bounds_get();
                EXPECT_GT(r.width(), r.height()) << "room for a number";
                EXPECT_LE(r.width(), 5 * r.height()) << "the field stretches across its row";
            }
        }
        app.drawer.folder_set(TAB_DETAILS);
        settle(handle, 300);
        app.update_now();
        for (const char* key : { "RatingFactor", "Freshness" }) {
            SCOPED_TRACE(key);
            auto* slider = dynamic_cast<ScrollbarControl*>(app.option_controls.control_get(key));
            ASSERT_NE(slider, nullptr);
            const Rect bounds = slider->bounds_get(), track = slider->track_get();
            ASSERT_GT(track.width(), 20);
            // The window around the slider, just above it, and the track's top edge left of the thumb.
            const ScreenImage above = x11_dialog::screen_read(x11_dialog::screen_rect_of(
                handle, Rect(bounds.left, bounds.top - 3, bounds.right, bounds.top - 2)));
            const uint32_t window_colour = above.dominant(above.rect);
            const ScreenImage edge = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle,
                Rect(track.left + track.width() / 16, track.top, track.left + track.width() / 4, track.top)));
            const uint32_t edge_colour = edge.dominant(edge.rect);
            EXPECT_GE(contrast(edge_colour, window_colour), 3.0)
                << std::hex << "track edge " << edge_colour << " on " << window_colour;
        }
        main_window_close(app);
    }

    // Song Table Statistics: the values of the table's lines stand in one column on the screen, whatever the
    // length of their names, and the buttons keep a gap to the bottom of the frame.
    TEST_P(X11WindowLayoutTest, StatisticsValuesStandInOneColumnAndButtonsClearTheFrame)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(songs_shown_first_focused(app, { "/music/A/B/one.mp3", "/music/A/B/two.mp3" }));

        static std::vector<int32_t> value_lefts;
        static int32_t bottom_gap = -1, character = 0;
        static bool seen = false;
        static std::string picture, lines_seen;
        picture = picture_name("statistics");
        seen = false;
        value_lefts.clear();
        lines_seen.clear();
        text_view_shown_hook_set([](TextViewWindow& window) {
            const os::WindowHandle view = window.handle_get();
            EditboxControl& pane = window.pane();
            if (x11_dialog::await(
                    view, [&] { return os::window_is_visible(view) && pane.text_rect.bottom > 0; }, AWAIT_MS))
                settle(view, 300);
            window.update_now();
            picture_keep(view, picture);
            const os::Rect client = os::window_client_rect_get(view);
            if (window.button_count() > 0)
                bottom_gap = (client.bottom - client.top - 1) - window.button_get(0)->bounds_get().bottom;
            // The table's own lines: those before the first empty line, each a name, a tab and a value.
            const String bytes = window.text_bytes_get();
            const std::string text(bytes.data(), size_t(bytes.length()));
            const int32_t height = pane.text_box.line_height_get();
            const ScreenImage image
                = x11_dialog::screen_read(x11_dialog::screen_rect_of(view, pane.text_rect));
            int32_t space = 0;
            if (FontData* font = window.measuring_canvas_get().font_push(pane.font_get(), true)) {
                space = int32_t(font->typical_char_width_get());
                window.measuring_canvas_get().font_pop();
            }
            character = space;
            size_t start = 0;
            for (int32_t line = 0; start < text.size(); ++line) {
                const size_t end = std::min(text.find('\n', start), text.size());
                std::string content = text.substr(start, end - start);
                if (!content.empty() && content.back() == '\r')
                    content.pop_back();
                start = end + 1;
                if (content.empty())
                    break;
                if (content.find('\t') == std::string::npos)
                    continue;
                lines_seen += content + "\n";
                // The value begins at the first ink after a gap wider than a character and a half (the
                // names have single blanks only).
                const int32_t top = image.rect.top + (line - pane.text_box.first_line_get()) * height;
                const std::vector<bool> ink = ink_columns(image, top, top + height);
                int32_t x = 0, empty = 0, found = -1;
                while (x < int32_t(ink.size()) && !ink[size_t(x)])
                    ++x;
                for (; x < int32_t(ink.size()) && found < 0; ++x) {
                    if (ink[size_t(x)]) {
                        if (empty > space * 3 / 2)
                            found = x;
                        empty = 0;
                    } else {
                        ++empty;
                    }
                }
                value_lefts.push_back(found);
            }
            seen = true;
            window.command_post(COMMAND_CANCEL, 0);
        });
        app.command_post(main_command::STATISTICS, 0);
        ASSERT_TRUE(x11_dialog::await(
            handle, [] { return seen; }, AWAIT_MS));
        ASSERT_GE(value_lefts.size(), 3u) << lines_seen;
        for (size_t i = 1; i < value_lefts.size(); ++i)
            EXPECT_NEAR(value_lefts[i], value_lefts[0], character / 2) << "line " << i << " of\n"
                                                                       << lines_seen;
        EXPECT_GT(bottom_gap, 1) << "the buttons touch the bottom of the frame";
        main_window_close(app);
    }

    // The About box: its picture fills the band it is given, with no empty square around a small icon.
    TEST_P(X11WindowLayoutTest, AboutPictureFillsItsBand)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        static int32_t band = 0, ink_rows = 0, ink_columns_seen = 0;
        static bool seen = false;
        static std::string picture;
        picture = picture_name("about");
        seen = false;
        WindowBase::modal_start_hook_set(
            [](WindowBase& window, void*) {
                auto* about = dynamic_cast<AboutWindow*>(&window);
                if (!about || seen)
                    return;
                const os::WindowHandle box = about->handle_get();
                settle(box, 300);
                about->update_now();
                picture_keep(box, picture);
                for (Control* control : about->controls_get())
                    if (auto* image = dynamic_cast<CommandImageControl*>(control)) {
                        const Rect r = image->bounds_get();
                        band = r.height();
                        const ScreenImage shot = x11_dialog::screen_read(x11_dialog::screen_rect_of(box, r));
                        const uint32_t back = x11_dialog::screen_read(
                            x11_dialog::screen_rect_of(box, Rect(r.left, r.top - 3, r.right, r.top - 2)))
                                                  .dominant(os::Rect { -100000, -100000, 100000, 100000 });
                        int32_t top = shot.rect.bottom, bottom = shot.rect.top, left = shot.rect.right,
                                right = shot.rect.left;
                        for (int32_t y = shot.rect.top; y < shot.rect.bottom; ++y)
                            for (int32_t x = shot.rect.left; x < shot.rect.right; ++x)
                                if (shot.at(x, y) != back) {
                                    top = std::min(top, y);
                                    bottom = std::max(bottom, y);
                                    left = std::min(left, x);
                                    right = std::max(right, x);
                                }
                        ink_rows = bottom >= top ? bottom - top + 1 : 0;
                        ink_columns_seen = right >= left ? right - left + 1 : 0;
                    }
                seen = true;
                about->command_post(COMMAND_CANCEL, 0);
            },
            nullptr);
        app.command_post(main_command::ABOUT, 0);
        const bool shown = x11_dialog::await(
            handle, [] { return seen; }, AWAIT_MS);
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        ASSERT_TRUE(shown);
        ASSERT_GT(band, 0);
        EXPECT_GE(ink_rows * 10, band * 8) << "the picture's height " << ink_rows << " in a band of " << band;
        EXPECT_GE(ink_columns_seen * 10, band * 8) << "the picture's width " << ink_columns_seen;
        main_window_close(app);
    }

    INSTANTIATE_TEST_SUITE_P(Resolutions, X11WindowLayoutTest, ::testing::Values(96, 144));

} // namespace

} // namespace x11_window_layout_test
