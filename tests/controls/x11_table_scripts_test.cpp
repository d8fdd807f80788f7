// Names in other scripts in a table on the X server: Chinese and Japanese, Latin with accents, Arabic and
// Hebrew are drawn with real glyphs from whichever installed font has them, never as the control font's
// missing-glyph box (which a character that no font has still shows); Arabic letters joined, Hebrew and
// Arabic read from the right, also in an edit field that a click puts the caret in.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/table/table.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_table_scripts_test {

namespace {

    using x11_dialog::await;

    // The ink of a cell as the screen shows it: which pixels differ from the cell's background, inside
    // the cell less a margin (the grid lines stay out).
    struct Ink {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<bool> on;
        bool at(int32_t x, int32_t y) const { return on[size_t(y) * size_t(width) + size_t(x)]; }
        int32_t count() const { return int32_t(std::count(on.begin(), on.end(), true)); }
    };

    constexpr int32_t CELL_MARGIN = 2;

    Ink ink_read(os::WindowHandle handle, const Rect& cell)
    {
        const Rect inside(cell.left + CELL_MARGIN, cell.top + CELL_MARGIN, cell.right - CELL_MARGIN,
            cell.bottom - CELL_MARGIN);
        const x11_dialog::ScreenImage image
            = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, inside));
        const uint32_t background = image.dominant(image.rect);
        Ink ink;
        ink.width = image.width();
        ink.height = image.height();
        for (uint32_t pixel : image.pixels)
            ink.on.push_back(pixel != background);
        return ink;
    }

    // The ink cut to its bounding box.
    Ink ink_cut(const Ink& ink)
    {
        int32_t left = ink.width, top = ink.height, right = -1, bottom = -1;
        for (int32_t y = 0; y < ink.height; ++y)
            for (int32_t x = 0; x < ink.width; ++x)
                if (ink.at(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        Ink cut;
        if (right < 0)
            return cut;
        cut.width = right - left + 1;
        cut.height = bottom - top + 1;
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x)
                cut.on.push_back(ink.at(x, y));
        return cut;
    }

    // Whether the pattern shows pixel for pixel with its left edge at column `left` of the ink.
    bool ink_contains_at(const Ink& ink, const Ink& pattern, int32_t left)
    {
        if (left < 0 || left + pattern.width > ink.width)
            return false;
        for (int32_t top = 0; top + pattern.height <= ink.height; ++top) {
            bool same = true;
            for (int32_t y = 0; y < pattern.height && same; ++y)
                for (int32_t x = 0; x < pattern.width && same; ++x)
                    same = ink.at(left + x, top + y) == pattern.at(x, y);
            if (same)
                return true;
        }
        return false;
    }

    // Whether the pattern shows anywhere in the ink, pixel for pixel.
    bool ink_contains(const Ink& ink, const Ink& pattern)
    {
        for (int32_t left = 0; left + pattern.width <= ink.width; ++left)
            if (ink_contains_at(ink, pattern, left))
                return true;
        return false;
    }

    // The runs of columns of the ink with a pixel on, as [first, last).
    std::vector<std::pair<int32_t, int32_t>> ink_spans(const Ink& ink)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t x = 0; x < ink.width; ++x) {
            bool on = false;
            for (int32_t y = 0; y < ink.height && !on; ++y)
                on = ink.at(x, y);
            if (on && !out.empty() && out.back().second == x)
                out.back().second = x + 1;
            else if (on)
                out.push_back({ x, x + 1 });
        }
        return out;
    }

    class X11TableScriptsTest : public X11DialogTest { };

    TEST_F(X11TableScriptsTest, NamesInOtherScriptsAreDrawnWithRealGlyphs)
    {
        struct Row {
            const char* name;
            const char16_t* text;
        };
        const Row rows[] = {
            { "Japanese", u"坂本 龍一" },
            { "Latin", u"Björk" },
            { "Arabic", u"فيروز" },
            { "Hebrew", u"עופרה חזה" },
        };
        constexpr int32_t NAMES = int32_t(std::size(rows));
        TableControl table;
        table.window_set(&main_window);
        table.column_text_add(String("Artist"), 0, 0, 4.0);
        table.row_count_set(NAMES + 1);
        for (int32_t r = 0; r < NAMES; ++r)
            ASSERT_TRUE(table.cell_text_set_wide(r, 0, String(rows[r].text)));
        // U+0378 is no character, in no font: the control font's missing-glyph box.
        ASSERT_TRUE(table.cell_text_set_wide(NAMES, 0, String(u"\u0378")));
        table.shown_set(true);
        table.rect_set(Rect(20, 20, 419, 259));
        table.layout();
        main_window.invalidate();
        const os::WindowHandle handle = main_window.handle_get();
        const Rect box_cell = table.cell_rect_get(NAMES, 0);
        ASSERT_TRUE(await(handle, [&] { return ink_read(handle, box_cell).count() > 10; }))
            << "the table is drawn";
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::screen_png_write(x11_dialog::screen_rect_of(handle, table.bounds_get()),
                std::string(shot) + ".table-scripts.png");
        const Ink box = ink_cut(ink_read(handle, box_cell));
        for (int32_t r = 0; r < NAMES; ++r) {
            SCOPED_TRACE(rows[r].name);
            const Ink ink = ink_read(handle, table.cell_rect_get(r, 0));
            // Joined Arabic letters are compact: a five-letter name has about three boxes' ink.
            EXPECT_GT(ink.count(), 2 * box.count()) << "the name is drawn";
            EXPECT_FALSE(ink_contains(ink, box)) << "a character is drawn as the missing-glyph box";
        }
        table.window_set(nullptr);
    }

    TEST_F(X11TableScriptsTest, ArabicNamesAreJoinedAndHebrewNamesReadFromTheRight)
    {
        const char16_t* const names[] = {
            u"فيروز", // 0: Fairuz
            u"فير", // 1: its first three letters, which join
            u"עומר אדם", // 2
            u"ע", // 3: its first letter
            u"ם", // 4: its last letter
            u"Fairuz فيروز 1975", // 5
            u"Fairuz 1975", // 6: how it reads from the left
        };
        constexpr int32_t NAMES = int32_t(std::size(names));
        TableControl table;
        table.window_set(&main_window);
        table.column_text_add(String("Artist"), 0, 0, 4.0);
        table.row_count_set(NAMES);
        for (int32_t r = 0; r < NAMES; ++r)
            ASSERT_TRUE(table.cell_text_set_wide(r, 0, String(names[r])));
        table.shown_set(true);
        table.rect_set(Rect(20, 20, 419, 299));
        table.layout();
        main_window.invalidate();
        const os::WindowHandle handle = main_window.handle_get();
        ASSERT_TRUE(await(handle, [&] {
            return ink_read(handle, table.cell_rect_get(NAMES - 1, 0)).count() > 10;
        })) << "the table is drawn";
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::screen_png_write(x11_dialog::screen_rect_of(handle, table.bounds_get()),
                std::string(shot) + ".table-shaped.png");
        std::vector<Ink> ink;
        for (int32_t r = 0; r < NAMES; ++r)
            ink.push_back(ink_cut(ink_read(handle, table.cell_rect_get(r, 0))));

        // Fairuz: Feh, Yeh and Reh in one stroke at the right end, as the three alone; Waw and Zain left of
        // it.
        // (The three stand at a fraction of a pixel in the name, so their pixels may differ a little.)
        const auto arabic = ink_spans(ink[0]);
        ASSERT_GE(arabic.size(), 2u);
        EXPECT_EQ(ink_spans(ink[1]).size(), 1u) << "joining letters leave no gap";
        EXPECT_NEAR(arabic.back().second - arabic.back().first, ink[1].width, 1)
            << "the joined letters at the right end";

        // Hebrew: the first letter at the right end, the last at the left end.
        EXPECT_TRUE(ink_contains_at(ink[2], ink[3], ink[2].width - ink[3].width));
        EXPECT_TRUE(ink_contains_at(ink[2], ink[4], 0));

        // Mixed: "Fairuz 1975" from the left as it is alone, then the Arabic name at the right end.
        ASSERT_GT(ink[5].width, ink[6].width + ink[0].width);
        EXPECT_TRUE(ink_contains_at(ink[5], ink[6], 0));
        EXPECT_TRUE(ink_contains_at(ink[5], ink[0], ink[5].width - ink[0].width));
        table.window_set(nullptr);
    }

    TEST_F(X11TableScriptsTest, AClickInAHebrewNamePutsTheCaretWhereItReads)
    {
        EditboxControl edit;
        edit.window_set(&main_window);
        edit.shown_set(true);
        edit.rect_set(Rect(20, 20, 319, 47));
        edit.layout();
        ASSERT_TRUE(edit.text_set_wide(u"עומר אדם"));
        main_window.invalidate();
        const os::WindowHandle handle = main_window.handle_get();
        const Rect text = edit.text_rect_get();
        ASSERT_TRUE(await(handle, [&] { return ink_read(handle, text).count() > 20; }))
            << "the name is drawn";
        if (const char* shot = std::getenv("TEMBROLA_SCREENSHOT"))
            x11_dialog::screen_png_write(x11_dialog::screen_rect_of(handle, edit.bounds_get()),
                std::string(shot) + ".edit-hebrew.png");
        // The ink spans the name's measured width from the field's left.
        const Ink ink = ink_read(handle, text);
        const auto spans = ink_spans(ink);
        ASSERT_FALSE(spans.empty());
        const int32_t width = edit.text_box.line_get(0)->width;
        EXPECT_NEAR(spans.back().second, width - CELL_MARGIN, 2);

        // A click on the right end (the first letter) puts the caret before it; one on the left end
        // (the last letter), after it. Each starts from a caret in the middle of the name.
        const int32_t middle = (text.top + text.bottom) / 2;
        auto caret_after_click = [&](int32_t x) {
            edit.selection_set(4, 4);
            int32_t anchor = -1, at = -1;
            if (!x11_dialog::click_at(os::window_client_to_screen(handle, os::Point { x, middle })))
                return -1;
            await(handle, [&] {
                edit.selection_get(anchor, at);
                return at != 4;
            });
            return anchor == -1 ? at : -1; // a caret, nothing selected
        };
        // The first click gives the field the focus, which may select the whole text.
        ASSERT_TRUE(x11_dialog::click_at(
            os::window_client_to_screen(handle, os::Point { text.left + width / 2, middle })));
        ASSERT_TRUE(await(handle, [&] { return edit.has_focus(); }));
        EXPECT_EQ(caret_after_click(text.left + width - 2), 0);
        EXPECT_EQ(caret_after_click(text.left + 2), 8);
        edit.window_set(nullptr);
    }

} // namespace

} // namespace x11_table_scripts_test
