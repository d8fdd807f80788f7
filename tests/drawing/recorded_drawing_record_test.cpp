// Recording drawing lists: what each operation appends, the content bottom, font de-duplication,
// right edges, and a recorded list replayed onto a bitmap.

#include "framework/drawing/canvas.h"
#include "framework/drawing/recorded_drawing.h"
#include "framework/os/drawing/gdi.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace recorded_drawing_record_test {

namespace {

    TEST(ArtifactRecording, ANewListHasItsDefaults)
    {
        ArtifactList list;
        EXPECT_EQ(list.item_count(), 0);
        EXPECT_EQ(list.content_bottom, 0);
        EXPECT_STREQ(list.default_font.face.data(), "Arial");
        EXPECT_EQ(list.default_font.size, 10.0);
        EXPECT_EQ(list.default_background, Color(Color::NONE));
        const Artifact* a = list.artifact_add(DRAW_NOTHING);
        EXPECT_EQ(a->link, 1);
        EXPECT_EQ(a->flags, 0);
        EXPECT_EQ(a->brush.kind, BRUSH_KIND_SOLID);
        EXPECT_EQ(a->font.charset, 1);
    }

    TEST(ArtifactRecording, EachOperationAppendsItsKind)
    {
        ArtifactList list;
        const Rect r(1, 2, 3, 4);
        // Braced initialisers run from top to bottom, so building the table does the recording and
        // row i describes item i. A row moved or inserted shifts the indexes 5 and 13 to 16 that
        // are read after the loop.
        struct Case {
            const Artifact* item;
            int32_t kind;
        } const cases[] = {
            { list.line_add(r), DRAW_LINE },
            { list.rectangle_add(r), DRAW_RECT_OUTLINE },
            { list.block_add(r), DRAW_RECT },
            { list.ellipse_add(r), DRAW_ELLIPSE_OUTLINE },
            { list.oval_add(r), DRAW_ELLIPSE },
            { list.fill_add(r, Color(0x123456)), DRAW_FILL },
            { list.bullet_add(r, Color(0)), DRAW_BULLET },
            { list.keep_add(true), DRAW_KEEP_ON },
            { list.keep_add(false), DRAW_KEEP_OFF },
            { list.paragraph_end_add(), DRAW_LINE_BREAK },
            { list.cell_end_add(), DRAW_TAB },
            { list.background_color_add(Color(7)), DRAW_BACKGROUND },
            { list.text_color_add(Color(8)), DRAW_TEXT_COLOR },
            { list.pen_add(2, Color(9), 3), DRAW_PEN },
            { list.brush_add(4, Color(10)), DRAW_BRUSH },
            { list.pattern_brush_add(String("dib")), DRAW_BRUSH },
            { list.image_add(r, String("bits")), DRAW_BITMAP },
        };
        // The loop takes its end from the list but also indexes the table, so unequal counts have
        // to stop the test here; an operation that appended two items would otherwise lead past
        // the last row.
        ASSERT_EQ(list.item_count(), int32_t(std::size(cases)));
        for (int32_t i = 0; i < list.item_count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cases[i].item, &list.item_get(i)); // handed back, and kept in place while the list grew
            EXPECT_EQ(cases[i].item->kind, cases[i].kind);
        }
        EXPECT_EQ(list.item_get(5).color, Color(0x123456));
        EXPECT_EQ(list.item_get(13).pen.style, 2);
        EXPECT_EQ(list.item_get(13).pen.color, Color(9));
        EXPECT_EQ(list.item_get(13).pen.width, 3);
        EXPECT_EQ(list.item_get(14).brush.kind, 4);
        // A brush recorded by kind and colour carries no pattern bytes, while pattern_brush_add
        // sets the kind itself and stores its string in brush_pattern.
        EXPECT_TRUE(list.item_get(14).brush_pattern.is_empty());
        EXPECT_EQ(list.item_get(15).brush.kind, BRUSH_KIND_PATTERN);
        EXPECT_STREQ(list.item_get(15).brush_pattern.data(), "dib");
        EXPECT_STREQ(list.item_get(16).dib.data(), "bits");
        // Items 14 and 15 are both brushes and the later one is returned; a kind that was never
        // recorded, here a font, gives null.
        EXPECT_EQ(list.last_of_kind(DRAW_BRUSH), &list.item_get(15));
        EXPECT_EQ(list.last_of_kind(DRAW_FONT), nullptr);
    }

    TEST(ArtifactRecording, CirclesAndTheContentBottom)
    {
        ArtifactList list;
        // The box reaches the radius to each side of the centre: 10 - 5 = 5 and 10 + 5 = 15
        // across, 20 - 5 = 15 and 20 + 5 = 25 down. Its bottom, 25, becomes the content bottom.
        const Artifact* circle = list.circle_add(Point { 10, 20 }, 5);
        EXPECT_EQ(circle->kind, DRAW_ELLIPSE_OUTLINE);
        EXPECT_EQ(circle->rect, Rect(5, 15, 15, 25));
        EXPECT_EQ(list.disk_add(Point { 0, 0 }, 2)->kind, DRAW_ELLIPSE);
        EXPECT_EQ(list.content_bottom, 25);
        list.line_add(Rect(0, 0, 10, 12)); // lower bottom: unchanged
        EXPECT_EQ(list.content_bottom, 25);
        // content_bottom is a running maximum: a bottom of 12 left it at 25, and 40 raises it.
        list.line_add(Rect(0, 0, 10, 40));
        EXPECT_EQ(list.content_bottom, 40);
        list.pen_add(0, Color(0), 1); // no rectangle
        EXPECT_EQ(list.content_bottom, 40);
        list.extent = 9;
        list.clear();
        EXPECT_EQ(list.content_bottom, 0);
        EXPECT_EQ(list.extent, 0);
        EXPECT_EQ(list.item_count(), 0);
    }

    TEST(ArtifactRecording, TextRunsCopyTheirBytesAndOneWidthPerByte)
    {
        ArtifactList list;
        const int32_t widths[] = { 4, 5, 6, 7, 8 };
        // An explicit length of 0 records nothing although the string holds characters, and an
        // empty string measured to its terminator does the same. The bottom of 99 must not reach
        // content_bottom, as the run was refused.
        EXPECT_EQ(list.text_add(Rect(0, 0, 9, 99), "abc", 0, widths, 0), nullptr);
        EXPECT_EQ(list.text_add(Rect(0, 0, 9, 99), "", TEXT_LENGTH_TO_TERMINATOR, widths, 0), nullptr);
        EXPECT_EQ(list.item_count(), 0);
        EXPECT_EQ(list.content_bottom, 0);

        // The length counts, not the terminator: 3 of the 6 bytes are taken, and the first 3 of
        // the 5 widths with them.
        const Artifact* run = list.text_add(Rect(0, 0, 20, 9), "abcdef", 3, widths, DRAW_TEXT_RIGHT);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->kind, DRAW_TEXT);
        EXPECT_EQ(run->text.length(), 3);
        EXPECT_EQ(run->widths, (std::vector<int32_t> { 4, 5, 6 }));
        EXPECT_EQ(run->flags & DRAW_ITEM_RECORDED_TEXT, DRAW_ITEM_RECORDED_TEXT);
        EXPECT_EQ(run->text_flags, DRAW_TEXT_RIGHT);
        EXPECT_EQ(list.content_bottom, 9);

        const Artifact* bare
            = list.text_add(Rect(0, 10, 20, 19), "xy", TEXT_LENGTH_TO_TERMINATOR, nullptr, 0);
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->text.length(), 2);
        EXPECT_TRUE(bare->widths.empty());
    }

    // A UTF-16 run keeps its units for drawing and a narrow copy of the same length ('?' for a character
    // the ANSI code page lacks), so positions and widths count the same in both.
    TEST(ArtifactRecording, Utf16RunsKeepTheirUnitsAndANarrowCopyUnitForUnit)
    {
        ArtifactList list;
        const int32_t widths[] = { 4, 5, 6, 7, 8 };
        EXPECT_EQ(list.text_add_wide(Rect(0, 0, 9, 99), u"", TEXT_LENGTH_TO_TERMINATOR, widths, 0), nullptr);
        EXPECT_EQ(list.text_add_wide(Rect(0, 0, 9, 99), nullptr, 3, widths, 0), nullptr);
        EXPECT_EQ(list.item_count(), 0);

        const Artifact* run = list.text_add_wide(Rect(0, 0, 20, 9), u"\u03A9\u00E9\u20AC\u65E5x",
            TEXT_LENGTH_TO_TERMINATOR, widths, DRAW_TEXT_CENTRE);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->kind, DRAW_TEXT);
        EXPECT_TRUE(run->is_wide());
        EXPECT_EQ(run->wide, u"\u03A9\u00E9\u20AC\u65E5x");
        // The expected bytes are those of code page 1252, where U+00E9 is E9 and U+20AC is 80; the
        // Greek and the Japanese character have no place there. One unit gives one byte, so
        // widths[i] belongs to wide[i] and text[i] alike.
        EXPECT_EQ(std::string(run->text.data(), size_t(run->text.length())), "?\xE9\x80?x");
        EXPECT_EQ(run->widths, (std::vector<int32_t> { 4, 5, 6, 7, 8 }));
        EXPECT_EQ(run->flags & DRAW_ITEM_RECORDED_TEXT, DRAW_ITEM_RECORDED_TEXT);
        EXPECT_EQ(run->text_flags, DRAW_TEXT_CENTRE);
        EXPECT_EQ(list.content_bottom, 9);

        // The length is counted in UTF-16 units and cuts both copies: 2 of the 3 letters stay in
        // wide and 2 bytes in text.
        const Artifact* part = list.text_add_wide(Rect(0, 10, 20, 19), u"\u03B1\u03B2\u03B3", 2, nullptr, 0);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->wide, u"\u03B1\u03B2");
        EXPECT_EQ(part->text.length(), 2);
        EXPECT_TRUE(part->widths.empty());
        EXPECT_FALSE(
            list.text_add(Rect(0, 20, 20, 29), "narrow", TEXT_LENGTH_TO_TERMINATOR, nullptr, 0)->is_wide());
    }

    TEST(ArtifactRecording, FontsAreRecordedOnlyWhenTheyChange)
    {
        ArtifactList list;
        const FontSpec arial(String("Arial"), 10, 0);
        const FontSpec arial_caps(String("ARIAL"), 10, 0);
        const FontSpec arial_larger(String("Arial"), 10.5, 0);
        EXPECT_NE(list.font_add(arial), nullptr);
        EXPECT_EQ(list.font_add(arial), nullptr);
        // Face names compare without regard to case, so ARIAL is the font already in force and
        // nothing is appended.
        EXPECT_EQ(list.font_add(arial_caps), nullptr);
        list.line_add(Rect(0, 0, 1, 1)); // other artifacts in between do not matter
        EXPECT_EQ(list.font_add(arial), nullptr);
        EXPECT_NE(list.font_add(arial_larger), nullptr);
        // The comparison is with the font recorded last, not with earlier ones: Arial 10.5 has
        // replaced Arial 10 since, and skipping this one would replay later text in the larger
        // size. That leaves three font items: 10, 10.5 and 10 again.
        EXPECT_NE(list.font_add(arial), nullptr);
        int32_t fonts = 0;
        for (int32_t i = 0; i < list.item_count(); ++i)
            fonts += list.item_get(i).kind == DRAW_FONT;
        EXPECT_EQ(fonts, 3);
    }

    TEST(ArtifactRecording, RightEdges)
    {
        ArtifactList list;
        list.line_add(Rect(0, 0, 17, 1));
        // The keep item makes the count 2, so the last check asks for index 2, the first one past
        // the end. Indexes off either end give DRAW_NO_RIGHT_EDGE instead of reading an item.
        list.keep_add(true);
        EXPECT_EQ(list.right_edge_get(0), 17);
        EXPECT_EQ(list.right_edge_get(-1), DRAW_NO_RIGHT_EDGE);
        EXPECT_EQ(list.right_edge_get(list.item_count()), DRAW_NO_RIGHT_EDGE);
    }

    TEST(ArtifactRecording, BrushDescriptionsDifferByWhatTheirKindUses)
    {
        const String none;
        // The pattern bytes travel beside the BrushSpec as a String. What a kind does not draw
        // with is ignored: the colour of a null or pattern brush, the pattern of a solid one. A
        // solid and a hatched brush differ even in the same colour.
        struct Case {
            BrushSpec a;
            String pattern_a;
            BrushSpec b;
            String pattern_b;
            bool differ;
        } const cases[] = {
            { { BRUSH_KIND_NULL, Color(1) }, none, { BRUSH_KIND_NULL, Color(2) }, none, false },
            { { BRUSH_KIND_SOLID, Color(1) }, String("p"), { BRUSH_KIND_SOLID, Color(1) }, String("q"),
                false },
            { { BRUSH_KIND_SOLID, Color(1) }, none, { BRUSH_KIND_SOLID, Color(2) }, none, true },
            { { BRUSH_KIND_SOLID, Color(1) }, none, { BRUSH_KIND_HATCH_FIRST, Color(1) }, none, true },
            { { BRUSH_KIND_PATTERN, Color(1) }, String("p"), { BRUSH_KIND_PATTERN, Color(2) }, String("p"),
                false },
            { { BRUSH_KIND_PATTERN, Color(1) }, String("p"), { BRUSH_KIND_PATTERN, Color(1) }, String("q"),
                true },
            { { BRUSH_KIND_HATCH_LAST, Color(1) }, none, { BRUSH_KIND_HATCH_LAST, Color(3) }, none, true },
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const Case& c = cases[i];
            EXPECT_EQ(brush_specs_differ(c.a, c.pattern_a, c.b, c.pattern_b), c.differ);
        }
    }

    // A 60 x 40 white bitmap with a canvas on it.
    struct Page {
        Page() { canvas.hdc_set(surface.dc()); }
        uint32_t pixel(int x, int y) const { return surface.at(x, y); }
        // The surface is declared before the canvas, so it is built first and destroyed last, and
        // its dc outlives the canvas that draws on it.
        os::test::TestSurface surface { 60, 40 };
        Canvas canvas;
    };

    TEST(ArtifactRecording, ARecordedListReplaysWithItsStateAndOrigin)
    {
        Page page;
        ArtifactList list;
        // State items act on the shapes recorded after them: this pen outlines both blocks, while
        // the second brush changes the filling of the second block alone.
        list.pen_add(0, Color(0x0000FF), 1);
        list.brush_add(BRUSH_KIND_SOLID, Color(0x00FF00));
        list.block_add(Rect(10, 10, 19, 19));
        list.brush_add(BRUSH_KIND_SOLID, Color(0xFF0000));
        list.block_add(Rect(30, 10, 39, 19));
        Artifact* cell = list.fill_add(Rect(), Color(0));
        cell->rect = Rect(45, 25, 49, 29); // filled in after recording, as a table layout does
        cell->color = Color(0x808080);
        list.keep_add(true);
        Artifact* skipped = list.fill_add(Rect(0, 30, 5, 35), Color(0));
        // Changing the kind after recording switches an item off while it keeps its place in the
        // list. Drawn, it would cover rows 25 to 30, and the pixel at (2, 27) would not stay
        // white.
        skipped->kind = DRAW_NOTHING;
        // The offset is subtracted on replay, so the first block covers rows 5 to 14, and the cell
        // recorded at rows 25 to 29 lands on 20 to 24. Its pixel is therefore read at row 22.
        list.offset = Point { 0, 5 };
        list.play(&page.canvas);
        EXPECT_EQ(page.pixel(15, 10), 0x00FF00u);
        EXPECT_EQ(page.pixel(10, 10), 0x0000FFu); // the outline, moved up by the origin
        EXPECT_EQ(page.pixel(35, 10), 0xFF0000u); // the second brush was made and selected
        EXPECT_EQ(page.pixel(47, 22), 0x808080u);
        EXPECT_EQ(page.pixel(2, 27), 0xFFFFFFu);
    }

    // A packed 8 x 8 DIB of one pixel word (0x00RRGGBB).
    String solid_dib(uint32_t word)
    {
        const std::string d = os::test::packed_dib_32(8, 8, std::vector<uint32_t>(64, word));
        String out;
        // The length is passed because the DIB contains zero bytes, such as the top byte of each
        // pixel word, at which a terminated string would end.
        out.assign_bytes(d.data(), int32_t(d.size()));
        return out;
    }

    TEST(ArtifactRecording, APatternBrushWithOtherBytesIsMadeAgain)
    {
        // Two pattern brushes of the same length: the second must be made although only its bytes differ.
        Page page;
        ArtifactList list;
        list.pen_add(5, Color(0), 0); // no outline
        list.pattern_brush_add(solid_dib(0x00FF00));
        list.block_add(Rect(0, 0, 19, 19));
        list.pattern_brush_add(solid_dib(0xFF0000));
        list.block_add(Rect(30, 0, 49, 19));
        list.play(&page.canvas);
        EXPECT_EQ(page.pixel(10, 10), 0x00FF00u);
        // A pixel word holds red in its third byte, a colour value in its lowest, so 0xFF0000 is
        // read back as 0x0000FF; green sits in the middle and reads the same both ways. Had the
        // first brush stayed selected, 0x00FF00 would appear here.
        EXPECT_EQ(page.pixel(40, 10), 0x0000FFu); // red as a colour value
    }

} // namespace

} // namespace recorded_drawing_record_test
