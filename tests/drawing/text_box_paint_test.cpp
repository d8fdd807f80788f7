/*
 * Paints text boxes and checks what came out: the runs the box recorded, its highlight rectangles
 * and the pixels on a test surface. Run limits, scrolling and selection are tested with made-up
 * fonts, whose fixed widths make the expected numbers exact. Passwords, wrapping and right-to-left
 * text use Liberation Sans, with measured widths or the same text drawn straight to a second
 * canvas as the reference. A box needs a canvas to measure with before it is painted; without one
 * it lays out and draws nothing.
 */
#include "framework/drawing/canvas.h"
#include "framework/drawing/text_box.h"
#include "tests/drawing/text_box_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace text_box_paint_test {

namespace {

    using drawing_test::FakeFonts;

    constexpr os::Color WHITE = 0xFFFFFF;
    constexpr os::Color HIGHLIGHT = 0x0000FF;

    // Reduces the recorded runs to their lengths, in the order they were recorded, so that a test
    // can compare them in one go.
    std::vector<int32_t> run_lengths(const TextBox& box)
    {
        std::vector<int32_t> out;
        for (const TextBox::RunRecord& r : box.runs_drawn())
            out.push_back(r.characters);
        return out;
    }

    TEST(TextBoxPaint, LongLinesGoOutInRunsOf500Characters)
    {
        FakeFonts fonts;
        TextBox box;
        fonts.attach(box);
        const std::string line(1200, 'x');
        // 1200 characters of 10 pixels make 12,000, well below the pixel limit of a run, so only
        // the character limit cuts here.
        box.text_set_narrow(line.c_str(), int32_t(line.size()));
        box.paint(fonts.canvas, 0, 0);
        EXPECT_EQ(run_lengths(box), (std::vector<int32_t> { 500, 500, 200 }));

        // UTF-16 text: 510 units a run.
        TextBox wide;
        wide.encoding_set(TEXT_BOX_WIDE);
        fonts.attach(wide);
        const std::u16string units(1200, u'x');
        wide.text_set_wide(units.c_str(), int32_t(units.size()));
        wide.paint(fonts.canvas, 0, 0);
        EXPECT_EQ(run_lengths(wide), (std::vector<int32_t> { 510, 510, 180 }));
    }

    TEST(TextBoxPaint, RunsEndAt30000Pixels)
    {
        FakeFonts fonts;
        FontData* wide_font
            = fonts.canvas.font_table_get().find(FontSpec(String("Fake"), 11, 0).key_get(false, 3));
        ASSERT_NE(wide_font, nullptr);
        // Widens the characters in the canvas's font table before the box is attached, so the box
        // measures 70 pixels for each from the start.
        for (AbcWidth& w : wide_font->abc)
            w = AbcWidth { 0, 70, 0 };
        TextBox box;
        fonts.attach(box);
        const std::string line(1200, 'x');
        box.text_set_narrow(line.c_str(), int32_t(line.size()));
        box.paint(fonts.canvas, 0, 0);
        ASSERT_FALSE(box.runs_drawn().empty());
        // A run ends with the character that reaches 30,000 pixels: 428 x 70 = 29,960 is still
        // short, so one more goes in.
        EXPECT_EQ(box.runs_drawn()[0].characters, 429); // 429 x 70 = 30,030
        // The next run starts at 30,030, inside the 32,700-pixel clip; the third would start beyond it.
        EXPECT_EQ(box.runs_drawn().size(), 2u);
    }

    // A character is skipped only when it lies wholly left of the edge. Scrolled by 105, the one
    // covering 100 to 109 still shows, so 10 are skipped as at 100; scrolled by 95, the one
    // covering 90 to 99 shows and only 9 are skipped. The text is 300 pixels wide on a surface of
    // 400, so nothing is cut on the right.
    TEST(TextBoxPaint, HorizontallyScrolledTextStartsAtTheFirstCharacterReachingIn)
    {
        struct Row {
            int32_t scroll;
            int32_t drawn;
        } const rows[] = { { 0, 30 }, { 100, 20 }, { 105, 20 }, { 95, 21 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.scroll);
            FakeFonts fonts(400, 40);
            TextBox box;
            fonts.attach(box);
            box.text_set_narrow(std::string(30, 'x').c_str(), 30);
            box.scroll_x = row.scroll;
            box.paint(fonts.canvas, 0, 0);
            ASSERT_EQ(box.runs_drawn().size(), 1u);
            EXPECT_EQ(box.runs_drawn()[0].characters, row.drawn);
        }
    }

    TEST(TextBoxPaint, SelectionOnOneLineHighlightsOnlyBetweenItsUnits)
    {
        FakeFonts fonts(200, 60);
        TextBox box;
        fonts.attach(box);
        box.width_set(150);
        box.text_set_narrow("abcdef\nghij", -1);
        box.selection_start = 2;
        box.selection_end = 3;
        box.paint(fonts.canvas, 0, 0);
        // Units 2 and 3, both included, cover x 20 to 39. The surface's rectangle ends one past
        // the last pixel, at 40 and 20, while the box's Rect holds the last pixel itself, 39 and
        // 19.
        EXPECT_EQ(fonts.surface.bounds(HIGHLIGHT), (os::Rect { 20, 0, 40, 20 }));
        EXPECT_EQ(box.highlight_rects[0], Rect(20, 0, 39, 19));

        // Across two lines: to the right edge on the first, from the left on the last.
        FakeFonts two(200, 60);
        TextBox across;
        two.attach(across);
        across.width_set(150);
        across.text_set_narrow("abcdef\nghij", -1);
        across.selection_start = 4;
        across.selection_end = 8;
        across.paint(two.canvas, 0, 0);
        // The first line is lit from 'e' at x 40 up to the box width of 150, far past the end of
        // its text at 60. The last line is lit from 0 through 'h', which is unit 8 and ends at x
        // 19.
        EXPECT_EQ(two.surface.at(149, 5), HIGHLIGHT);
        EXPECT_EQ(two.surface.at(150, 5), WHITE);
        EXPECT_EQ(two.surface.at(39, 5), WHITE);
        EXPECT_EQ(two.surface.at(0, 25), HIGHLIGHT);
        EXPECT_EQ(two.surface.at(19, 25), HIGHLIGHT);
        EXPECT_EQ(two.surface.at(20, 25), WHITE);
    }

    // The box hides "secret", and six stars drawn directly with the same font at the same place
    // serve as the reference.
    TEST(TextBoxPaint, PasswordBoxesDrawOneStarPerCharacter)
    {
        os::test::TestSurface shown(200, 40), stars(200, 40);
        Canvas a, b;
        a.hdc_set(shown.dc());
        b.hdc_set(stars.dc());
        // Turns points into pixels at 96 per inch: 14 points are about 18.7 pixels. Both canvases
        // need the same scale for their pixels to match.
        a.point_scale_set(96 / 72.0);
        b.point_scale_set(96 / 72.0);
        TextBox box;
        box.canvas_set(&a);
        box.font_set(FontSpec(String("Liberation Sans"), 14, 0));
        box.password_set(true);
        box.text_set_narrow("secret", -1);
        box.paint(a, 2, 2);
        ASSERT_EQ(run_lengths(box), std::vector<int32_t> { 6 });

        FontData* font = b.font_push(FontSpec(String("Liberation Sans"), 14, 0), true);
        ASSERT_NE(font, nullptr);
        const int32_t star = font->abc['*'].total();
        // The star's own advance is given for each place, so both surfaces space the stars alike.
        const std::vector<int32_t> advances(6, star);
        b.text_out(2, 2, "******", Rect(), TEXT_NO_CLIP, 6, advances.data());
        b.font_pop();
        // Compares the extent of the ink and the number of black pixels, not each pixel.
        EXPECT_EQ(shown.bounds_not(WHITE), stars.bounds_not(WHITE));
        EXPECT_EQ(shown.count(0), stars.count(0));
    }

    TEST(TextBoxPaint, RealTextStaysInsideTheBoxAndWrapsIntoLines)
    {
        os::test::TestSurface surface(300, 120);
        Canvas canvas;
        canvas.hdc_set(surface.dc());
        canvas.point_scale_set(96 / 72.0);
        TextBox box;
        box.canvas_set(&canvas);
        box.font_set(FontSpec(String("Liberation Sans"), 12, 0));
        box.width_set(150);
        box.height_limit_set(60);
        box.text_set_narrow("The quick brown fox jumps over the lazy dog and runs far away", -1);
        // More than two lines are needed, or the checks on wrapping and height below would prove
        // little.
        EXPECT_GT(box.lines_count(), 2);
        for (int32_t i = 0; i < box.lines_count(); ++i)
            EXPECT_LE(box.line_get(i)->width, 150) << "line " << i;
        box.paint(canvas, 20, 10);
        // The limits are the paint origin plus the box's size, so ink must stay between x 20 and
        // 170.
        const os::Rect ink = surface.bounds_not(WHITE);
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.right, 20 + 150);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + box.max_height_get());
        EXPECT_GT(ink.bottom - ink.top, box.line_height_get()); // more than one line drawn
        // The wrapped lines are far too short to be split, so each visible one goes out as a
        // single run.
        EXPECT_EQ(box.runs_drawn().size(), size_t(box.visible_count_get()));
    }

    // A one-line box of wide text in a real font on a 300 x 40 surface.
    struct ShapedBox {
        // The order of the members matters: the canvas draws on the surface and the box measures
        // with the canvas, so they are destroyed in the reverse order.
        os::test::TestSurface surface { 300, 40 };
        Canvas canvas;
        TextBox box;
        explicit ShapedBox(const char16_t* text)
        {
            canvas.hdc_set(surface.dc());
            canvas.point_scale_set(96 / 72.0);
            box.canvas_set(&canvas);
            // Set before the text, which is handed over as UTF-16 units.
            box.encoding_set(TEXT_BOX_WIDE);
            box.font_set(FontSpec(String("Liberation Sans"), 14, 0));
            box.single_line_set(true);
            box.text_set_wide(text, -1);
        }
    };

    TEST(TextBoxPaint, RightToLeftTextIsDrawnMeasuredAndHitWhereItReads)
    {
        const char16_t* const hebrew = u"עומר אדם";
        ShapedBox shaped(hebrew);
        TextBox& box = shaped.box;
        const int32_t width = box.line_get(0)->width;
        // The box draws the line as the canvas draws the text at once, and measures it as wide.
        shaped.box.paint(shaped.canvas, 10, 5);
        os::test::TestSurface alone(300, 40);
        Canvas plain;
        plain.hdc_set(alone.dc());
        plain.point_scale_set(96 / 72.0);
        plain.font_push(FontSpec(String("Liberation Sans"), 14, 0), true);
        // Keeps the reference free of background boxes, so that only glyph ink is compared.
        os::bk_mode_set(alone.dc(), os::TRANSPARENT);
        // No advances are passed, so the canvas spaces the eight units itself.
        plain.text_out_wide(10, 5, hebrew, Rect(), TEXT_NO_CLIP, 8, nullptr);
        EXPECT_EQ(width, plain.text_size_gdi_wide_get(hebrew, 8).width);
        plain.font_pop();
        ASSERT_EQ(shaped.surface.bounds_not(WHITE), alone.bounds_not(WHITE));
        EXPECT_EQ(shaped.surface.count(0), alone.count(0));
        EXPECT_EQ(box.runs_drawn().size(), 1u);

        // The caret before the first letter stands at the right end, after the last at the left end;
        // the space between the words (the fifth unit) lies between them.
        EXPECT_EQ(box.x_get(0, 0), width);
        EXPECT_EQ(box.x_get(8, 0), 0);
        EXPECT_GT(box.x_get(4, 0), box.x_get(5, 0));
        EXPECT_LT(box.x_get(4, 0), width);
        // A click at the right end puts the caret before the first letter, at the left end after the last.
        EXPECT_EQ(box.position_at_x(0, width - 1), 0);
        EXPECT_EQ(box.position_at_x(0, 1), 8);
        EXPECT_EQ(box.position_at_x(0, width + 50), 0);
        // Steps one pixel from each caret towards the letter that follows it, which lies to the
        // left in this script, and expects the same caret back. After the last letter there is
        // nothing on the left, so the step goes right.
        for (int32_t p = 0; p <= 8; ++p)
            EXPECT_EQ(box.position_at_x(0, box.x_get(p, 0) + (p < 8 ? -1 : 1)), p)
                << "hit next to the caret of " << p;

        // The first letter selected: highlighted at the right end.
        box.stream_selection_set(0, 0, 0, 0);
        box.paint(shaped.canvas, 10, 5);
        const os::Rect lit = shaped.surface.bounds(HIGHLIGHT);
        // The box was painted at x 10 while x_get counts from the box's left edge, hence the 10
        // added on both sides.
        EXPECT_EQ(lit.right, 10 + width);
        EXPECT_EQ(lit.left, 10 + box.x_get(1, 0));
    }

    TEST(TextBoxPaint, MixedTextReadsLatinFromTheLeftAndArabicFromTheRight)
    {
        ShapedBox mixed(u"Fairuz فيروز");
        TextBox& box = mixed.box;
        const int32_t width = box.line_get(0)->width;
        // The canvas measures with its current font, so the box's font is pushed for the two
        // reference widths.
        mixed.canvas.font_push(FontSpec(String("Liberation Sans"), 14, 0), true);
        const int32_t latin = mixed.canvas.text_size_gdi_wide_get(u"Fairuz ", 7).width;
        EXPECT_EQ(width, mixed.canvas.text_size_gdi_wide_get(u"Fairuz فيروز", 12).width);
        mixed.canvas.font_pop();
        EXPECT_EQ(box.x_get(0, 0), 0);
        // Stops at 6, the caret before the space. Caret 7 stands before the first Arabic letter
        // and jumps to the right end, and from there the carets run back to the left.
        for (int32_t p = 1; p <= 6; ++p)
            EXPECT_GT(box.x_get(p, 0), box.x_get(p - 1, 0)) << p;
        // The first Arabic letter at the right end, the last one next to the Latin.
        EXPECT_EQ(box.x_get(7, 0), width);
        // The caret after the last letter meets the Latin part, whose width includes the space.
        EXPECT_EQ(box.x_get(12, 0), latin);
        for (int32_t p = 8; p <= 12; ++p)
            EXPECT_LT(box.x_get(p, 0), box.x_get(p - 1, 0)) << p;
    }

    TEST(TextBoxPaint, BadTextPaintsWithoutHarm)
    {
        FakeFonts fonts(100, 40);
        TextBox empty;
        fonts.attach(empty);
        empty.paint(fonts.canvas, 0, 0);
        EXPECT_TRUE(empty.runs_drawn().empty());

        TextBox lone;
        lone.encoding_set(TEXT_BOX_WIDE);
        fonts.attach(lone);
        // Broken UTF-16: a low surrogate with no high one before it, a letter, a high surrogate
        // followed by another high one, which then pairs with the low one after it. It must still
        // go out as one run.
        const char16_t text[] = { 0xDC00, u'a', 0xD800, 0xD800, 0xDFFF, 0 };
        lone.text_set_wide(text, -1);
        lone.paint(fonts.canvas, 0, 0);
        EXPECT_EQ(lone.runs_drawn().size(), 1u);

        TextBox huge;
        fonts.attach(huge);
        huge.width_set(90);
        huge.height_limit_set(40);
        // 5 MiB without a single place to break. Lines take 90 / 10 = 9 characters, and two lines
        // of 20 pixels fill the height of 40.
        std::string text5(5 * 1024 * 1024, 'y');
        huge.text_set_narrow(text5.c_str(), int32_t(text5.size()));
        huge.paint(fonts.canvas, 0, 0);
        EXPECT_EQ(huge.runs_drawn().size(), 2u); // two visible lines of 9 characters
        // Laying out the whole text would take over 580,000 lines, so a small last line shows that
        // the layout stops soon after the visible part.
        EXPECT_LT(huge.last_line_get(), 10);

        TextBox scrolled;
        fonts.attach(scrolled);
        scrolled.text_set_narrow("a\nb\nc", -1);
        scrolled.scrollable_set(true);
        scrolled.first_line_set(100); // past the last line
        scrolled.paint(fonts.canvas, 0, 0);
        EXPECT_TRUE(scrolled.runs_drawn().empty());

        TextBox blind;
        blind.text_set_narrow("abc", -1);
        blind.paint(fonts.canvas, 0, 0); // no measuring canvas: nothing laid out, nothing drawn
        EXPECT_TRUE(blind.runs_drawn().empty());
    }

} // namespace

} // namespace text_box_paint_test
