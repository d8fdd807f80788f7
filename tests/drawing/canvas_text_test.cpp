/*
 * Checks text output by its ink: a test draws on a white surface, takes the bounding box of the
 * pixels that are no longer white, and compares it with widths and heights measured from the font.
 * The fixture's attach has to come before any drawing that is meant to succeed, as it binds the
 * surface, fixes the point scale and pushes the font. Rectangles passed to the canvas include
 * their right and bottom edges, whereas the ink bounds exclude them. Line counting is tested apart
 * from this, without a surface.
 */
#include "framework/drawing/canvas.h"
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace canvas_text_test {

namespace {

    constexpr os::Color WHITE = 0xFFFFFF;

    class CanvasText : public ::testing::Test {
    protected:
        void attach(os::test::TestSurface& surface, Canvas& canvas, double points = 12)
        {
            canvas.hdc_set(surface.dc());
            // The point scale is fixed at 96 / 72, so 12 points are 16 pixels and the sizes do not
            // depend on the screen.
            canvas.point_scale_set(96 / 72.0);
            font = canvas.font_push(FontSpec(String("Liberation Sans"), points, 0), true);
            ASSERT_NE(font, nullptr);
        }
        // Set anew by each attach, so a test with several canvases measures with the font pushed
        // last.
        FontData* font = nullptr;
    };

    TEST(TextLines, BreaksCountAsOneLineEachAndAPairAsOneBreak)
    {
        // CR LF and LF CR are each one break, while two equal characters are two. A break at the
        // very end opens no further line: "ab\r\r" has two breaks but 2 lines, and "a\r\n\r\nb"
        // has two breaks and 3 lines.
        struct Row {
            const char* text;
            int32_t lines;
        } const rows[] = {
            { "", 0 },
            { "abc", 1 },
            { "ab\r\ncd", 2 },
            { "ab\n\rcd", 2 },
            { "ab\r\rcd", 3 },
            { "ab\r\r", 2 },
            { "ab\r\n", 1 },
            { "\n", 1 },
            { "a\n\nb", 3 },
            { "a\r\n\r\nb", 3 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(text_lines_count(row.text, TEXT_LENGTH_TO_TERMINATOR), row.lines);
            // Copying char by char is enough because the rows are plain ASCII. The wide call gets
            // an explicit length, so both ways of giving the length are covered.
            const std::u16string wide(row.text, row.text + std::char_traits<char>::length(row.text));
            EXPECT_EQ(text_lines_count_wide(wide.c_str(), int32_t(wide.size())), row.lines);
        }
    }

    TEST_F(CanvasText, TextLongerThanOneRunIsDrawnWhole)
    {
        os::test::TestSurface surface(1900, 30);
        Canvas canvas;
        attach(surface, canvas);
        const std::u16string text(600, u'H');
        const std::vector<int32_t> advances(600, 3);
        // With 3 pixels per character the last one starts at 599 * 3 = 1797, which still fits on
        // the 1900 pixel surface.
        EXPECT_TRUE(canvas.text_out_wide(0, 0, text.c_str(), Rect(), TEXT_NO_CLIP, 600, advances.data()));
        const os::Rect ink = surface.bounds_not(WHITE);
        EXPECT_GT(ink.right, 599 * 3); // the last H is drawn, far past the first 512
        EXPECT_LE(ink.right, 600 * 3 + font->widths['H'] + 1);

        // Narrow text without advances goes on where the first run ended.
        os::test::TestSurface wide_surface(1900, 30);
        Canvas narrow;
        // At 6 points the 600 characters stay narrower than the surface. Otherwise the ink would
        // be cut off and its right end would prove nothing.
        attach(wide_surface, narrow, 6);
        const std::string dots(600, 'i');
        EXPECT_TRUE(narrow.text_out(0, 0, dots.c_str(), Rect(), TEXT_NO_CLIP, 600, nullptr));
        const int32_t width = font->text_width_get(dots.c_str(), 600);
        ASSERT_LT(width, 1900);
        EXPECT_GT(wide_surface.bounds_not(WHITE).right, width - font->widths['i'] - 1);
        // The ink must reach well beyond the first 512 characters, which fails if the second run
        // is drawn over the first.
        EXPECT_GT(wide_surface.bounds_not(WHITE).right, font->text_width_get(dots.c_str(), 512) + 20);
    }

    TEST_F(CanvasText, AlignedTextNeverStartsLeftOfTheRectangle)
    {
        os::test::TestSurface surface(200, 40);
        Canvas canvas;
        attach(surface, canvas);
        const Rect rect(50, 5, 90, 35);
        // The caption is wider than the 40 pixels available, so centring alone would start it left
        // of 50. The start is held at the left edge and the excess is cut off on the right.
        EXPECT_TRUE(canvas.text_draw(rect, "A very long caption", TEXT_CENTER | TEXT_CENTER_VERTICAL,
            TEXT_LENGTH_TO_TERMINATOR, nullptr));
        const os::Rect ink = surface.bounds_not(WHITE);
        EXPECT_GE(ink.left, 50);
        EXPECT_LE(ink.left, 52);
        EXPECT_LE(ink.right, 91); // clipped at the inclusive right edge
    }

    TEST_F(CanvasText, RightAlignedTextEndsOneShortOfTheRightEdge)
    {
        os::test::TestSurface surface(200, 40);
        Canvas canvas;
        attach(surface, canvas);
        const Rect rect(10, 0, 150, 39);
        const int32_t width = canvas.text_width_gdi_get("HH", 2);
        EXPECT_TRUE(canvas.text_draw(rect, "HH", TEXT_RIGHT, 2, nullptr));
        const os::Rect ink = surface.bounds_not(WHITE);
        EXPECT_LE(ink.right, 150); // the last inked column is at most right - 1
        // The ink may not begin further left than the measured width allows, counted back from the
        // right edge.
        EXPECT_GE(ink.left, 150 - width);
    }

    TEST_F(CanvasText, LinesAreDrawnAFontHeightApartAndCentredAsABlock)
    {
        os::test::TestSurface surface(200, 100);
        Canvas canvas;
        attach(surface, canvas);
        const Rect rect(0, 0, 199, 99);
        EXPECT_TRUE(canvas.text_lines_draw(rect, "H\r\nH", TEXT_CENTER_VERTICAL, TEXT_LENGTH_TO_TERMINATOR));
        const os::Rect ink = surface.bounds_not(WHITE);
        const int32_t block = 2 * font->height;
        // Centring uses the inclusive bottom edge, 99, and not the height of 100. With a font
        // height of 18 the block is 36 and starts at (99 - 36) / 2 = 31.
        const int32_t top = (99 - block) / 2;
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + block);
        EXPECT_GT(ink.bottom - ink.top, font->height); // two lines
    }

    TEST_F(CanvasText, AcceleratorsAreUnderlinedAndATrailingAmpersandEndsTheCaption)
    {
        os::test::TestSurface with(120, 30), plain(120, 30);
        Canvas a, b;
        attach(with, a);
        EXPECT_TRUE(a.text_out_accelerated(2, 2, "&File"));
        // The underline lies in the second row from the bottom of the character cell, which starts
        // at y = 2.
        const int32_t row = 2 + font->height - 2;
        int32_t underlined = 0;
        for (int32_t x = 2; x < 2 + font->widths['F']; ++x)
            underlined += with.at(x, row) != WHITE;
        // A full count means that the line runs under the whole width of F without a gap.
        EXPECT_EQ(underlined, font->widths['F']);

        os::test::TestSurface save(120, 30);
        Canvas c;
        attach(save, c);
        EXPECT_TRUE(c.text_out_accelerated(2, 2, "Save &"));
        attach(plain, b);
        EXPECT_TRUE(b.text_out_at(2, 2, "Save ", 5));
        // Equal bounds and an equal number of black pixels show that the last ampersand adds
        // neither a character nor an underline.
        EXPECT_EQ(save.bounds_not(WHITE), plain.bounds_not(WHITE));
        EXPECT_EQ(save.count(0), plain.count(0));
    }

    TEST_F(CanvasText, NothingIsDrawnForEmptyInput)
    {
        os::test::TestSurface surface(40, 20);
        Canvas canvas;
        attach(surface, canvas);
        EXPECT_FALSE(canvas.text_out(0, 0, "", Rect(0, 0, 39, 19), 0, TEXT_LENGTH_TO_TERMINATOR, nullptr));
        EXPECT_FALSE(canvas.text_out(0, 0, "abc", Rect(10, 0, 5, 19), 0, 3, nullptr)); // inverted clip
        EXPECT_FALSE(canvas.text_out(0, 0, nullptr, Rect(0, 0, 39, 19), 0, 3, nullptr));
        EXPECT_FALSE(canvas.text_draw(Rect(0, 0, 39, 19), nullptr, 0, 3, nullptr));
        // Both surrogates lack their partner. The text is still accepted and drawn with kerning
        // on, and the 0 at the end is needed because the length is left to the terminator.
        const char16_t lone[] = { 0xD800, u'a', 0xDC00, 0 };
        EXPECT_TRUE(canvas.text_out_wide(
            0, 0, lone, Rect(), TEXT_NO_CLIP | TEXT_KERNING, TEXT_LENGTH_TO_TERMINATOR, nullptr));
        Canvas blind;
        EXPECT_FALSE(blind.text_out_at(0, 0, "abc", 3));
        EXPECT_FALSE(blind.text_out_accelerated(0, 0, "&abc"));
    }

} // namespace

} // namespace canvas_text_test
