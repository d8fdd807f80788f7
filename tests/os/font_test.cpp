#include "framework/os/drawing/font.h"
#include "framework/os/utf.h"
#include "tests/os/gdi_test_support.h"

#include <cmath>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>
#include <numeric>
#include <string>
#include <vector>

namespace font_test {

using namespace os;
using os::test::TestSurface;

namespace {

    LogFont description(const std::u16string& face, int height, int weight = FW_NORMAL)
    {
        LogFont d;
        d.height = height;
        d.weight = weight;
        d.quality = ANTIALIASED_QUALITY;
        std::copy(face.begin(), face.end(), d.face);
        return d;
    }

    // A font selected into a surface for the length of a test.
    class Selected {
    public:
        Selected(TestSurface& s, const LogFont& d)
            : m_dc(s.dc())
            , m_font(font_create(d))
        {
            m_previous = object_select(m_dc, object_of(m_font));
        }
        ~Selected()
        {
            object_select(m_dc, m_previous);
            object_delete(object_of(m_font));
        }

    private:
        DeviceContextHandle m_dc;
        FontHandle m_font;
        ObjectHandle m_previous {};
    };

} // namespace

TEST(Font, FaceNamesResolveThroughSubstitution)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"Arial", -16));
    EXPECT_EQ(text_face_get(s.dc()), u"Liberation Sans");
    // The installed-family question matches exactly: the substituted name is not a family.
    EXPECT_TRUE(font_family_is_installed(u"Liberation Sans"));
    EXPECT_TRUE(font_family_is_installed(u"DejaVu Sans Mono"));
    EXPECT_FALSE(font_family_is_installed(u"Arial"));
    EXPECT_FALSE(font_family_is_installed(u""));
    auto families = font_families_list();
    bool mono = false;
    for (const FontFamily& family : families)
        if (family.name == u"Liberation Mono")
            mono = family.pitch == FIXED_PITCH;
    EXPECT_TRUE(mono);
}

TEST(Font, PositiveHeightIsTheCellNegativeTheEm)
{
    TestSurface s(10, 10);
    TextMetrics cell, em;
    {
        Selected f(s, description(u"Liberation Serif", 40));
        ASSERT_TRUE(text_metrics_get(s.dc(), cell));
    }
    {
        Selected f(s, description(u"Liberation Serif", -40));
        ASSERT_TRUE(text_metrics_get(s.dc(), em));
    }
    EXPECT_EQ(cell.height, 40);
    EXPECT_EQ(cell.height, cell.ascent + cell.descent);
    EXPECT_GT(em.height, 40); // the em plus the internal leading
    EXPECT_EQ(em.height - em.internal_leading, 40);
    EXPECT_TRUE(cell.pitch_and_family & TMPF_FIXED_PITCH); // set for a proportional font
}

TEST(Font, WidthsAddUpToTheAdvance)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"Liberation Sans", -20));
    std::u16string const text = u"Hello, World: 0123";
    Size extent;
    ASSERT_TRUE(text_extent_get(s.dc(), text.data(), int(text.size()), extent));
    int sum = 0, abc_sum = 0;
    for (char16_t c : text) {
        int w = 0;
        AbcWidths abc;
        ASSERT_TRUE(char_widths_get(s.dc(), c, c, &w));
        ASSERT_TRUE(char_abc_widths_get(s.dc(), c, c, &abc));
        sum += w;
        abc_sum += abc.a + abc.b + abc.c;
    }
    EXPECT_EQ(extent.width, sum);
    EXPECT_EQ(abc_sum, sum);
    TextMetrics m;
    text_metrics_get(s.dc(), m);
    EXPECT_EQ(extent.height, m.height);
    // Justification adds the extra space over the break characters.
    text_justification_set(s.dc(), 7, 2);
    Size justified;
    text_extent_get(s.dc(), text.data(), int(text.size()), justified);
    EXPECT_EQ(justified.width, extent.width + 7);
}

TEST(Font, ASurrogatePairIsOneCharacter)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"DejaVu Sans", -20));
    std::u16string const pair = u"\U0001D400"; // a character outside the basic plane
    Size both;
    ASSERT_TRUE(text_extent_get(s.dc(), pair.data(), 2, both));
    int w = 0;
    char_widths_get(s.dc(), 0x1D400, 0x1D400, &w);
    EXPECT_EQ(both.width, w);
}

TEST(Font, KerningPairsOfTheFixtureFont)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"Liberation Sans", -100));
    const int count = kerning_pairs_get(s.dc(), nullptr, 0);
    ASSERT_GT(count, 0);
    std::vector<KerningPair> pairs(static_cast<std::size_t>(count));
    ASSERT_EQ(kerning_pairs_get(s.dc(), pairs.data(), count), count);
    bool found = false;
    for (const KerningPair& p : pairs)
        if (p.first == u'A' && p.second == u'V') {
            found = true;
            EXPECT_LT(p.amount, 0); // the pair is drawn closer together
        }
    EXPECT_TRUE(found);
    // A fixed-pitch font has none.
    Selected mono(s, description(u"DejaVu Sans Mono", -100));
    EXPECT_EQ(kerning_pairs_get(s.dc(), nullptr, 0), 0);
}

TEST(Font, TextFitsItsMeasuredBox)
{
    TestSurface s(300, 80);
    Selected f(s, description(u"Liberation Serif", -30));
    bk_mode_set(s.dc(), TRANSPARENT);
    std::u16string const text = u"Hamburgefonstiv";
    Size extent;
    text_extent_get(s.dc(), text.data(), int(text.size()), extent);
    ASSERT_TRUE(text_out(s.dc(), 20, 10, text.data(), int(text.size())));
    const Rect ink = s.bounds_not(0xFFFFFF);
    ASSERT_FALSE(ink.is_empty());
    EXPECT_GE(ink.left, 20 - 2);
    EXPECT_LE(ink.right, 20 + extent.width + 2);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + extent.height);
    // Right alignment ends the run at x.
    TestSurface r(300, 80);
    Selected g(r, description(u"Liberation Serif", -30));
    bk_mode_set(r.dc(), TRANSPARENT);
    text_align_set(r.dc(), TA_RIGHT | TA_TOP);
    text_out(r.dc(), 250, 10, text.data(), int(text.size()));
    EXPECT_LE(r.bounds_not(0xFFFFFF).right, 250 + 2);
    EXPECT_GE(r.bounds_not(0xFFFFFF).left, 250 - extent.width - 2);
}

TEST(Font, OpaqueBackgroundAndClipping)
{
    TestSurface s(200, 60);
    Selected f(s, description(u"Liberation Sans", -20));
    bk_color_set(s.dc(), 0x00FF00);
    std::u16string const text = u"Clipped text";
    Size extent;
    text_extent_get(s.dc(), text.data(), int(text.size()), extent);
    // Opaque mode fills exactly the text cell behind the glyphs.
    ASSERT_TRUE(text_out(s.dc(), 10, 5, text.data(), int(text.size())));
    EXPECT_EQ(s.bounds(0x00FF00), (Rect { 10, 5, 10 + extent.width, 5 + extent.height }));
    // A clipped, opaque rectangle: the rectangle is filled and nothing is drawn outside it.
    TestSurface c(200, 60);
    Selected g(c, description(u"Liberation Sans", -20));
    bk_color_set(c.dc(), 0x00FF00);
    const Rect box { 10, 5, 40, 25 };
    ASSERT_TRUE(
        ext_text_out(c.dc(), 10, 5, ETO_OPAQUE | ETO_CLIPPED, &box, text.data(), int(text.size()), nullptr));
    EXPECT_EQ(c.bounds_not(0xFFFFFF), box);
}

TEST(Font, GivenAdvancesPlaceTheGlyphs)
{
    TestSurface s(200, 40);
    Selected f(s, description(u"Liberation Sans", -20));
    bk_mode_set(s.dc(), TRANSPARENT);
    std::u16string const text = u"ll";
    const int advances[2] = { 100, 10 };
    ext_text_out(s.dc(), 0, 0, 0, nullptr, text.data(), 2, advances);
    const Rect ink = s.bounds_not(0xFFFFFF);
    EXPECT_GE(ink.right, 100); // the second l starts 100 pixels along
    EXPECT_LT(ink.left, 10);
}

TEST(Font, UnderlineAndStrikeOutDrawBars)
{
    TestSurface plain(100, 40), lined(100, 40);
    LogFont d = description(u"Liberation Sans", -20);
    std::u16string const text = u"....";
    {
        Selected f(plain, d);
        bk_mode_set(plain.dc(), TRANSPARENT);
        text_out(plain.dc(), 0, 0, text.data(), 4);
    }
    d.underline = 1;
    d.strike_out = 1;
    {
        Selected f(lined, d);
        bk_mode_set(lined.dc(), TRANSPARENT);
        text_out(lined.dc(), 0, 0, text.data(), 4);
    }
    EXPECT_GT(lined.count(0), plain.count(0) + 20);
}

TEST(Font, EscapementTurnsTheRun)
{
    TestSurface s(120, 120);
    LogFont d = description(u"Liberation Sans", -20);
    d.escapement = 900; // upward
    Selected f(s, d);
    bk_mode_set(s.dc(), TRANSPARENT);
    std::u16string const text = u"Rotated";
    Size extent;
    text_extent_get(s.dc(), text.data(), int(text.size()), extent);
    ASSERT_TRUE(text_out(s.dc(), 10, 110, text.data(), int(text.size())));
    const Rect ink = s.bounds_not(0xFFFFFF);
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LE(ink.bottom, 110 + 2);
    EXPECT_GE(ink.top, 110 - extent.width - 2);
}

TEST(Font, FixedPitchFontsMeasureEveryCharacterAlike)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"Liberation Mono", -20));
    TextMetrics m;
    ASSERT_TRUE(text_metrics_get(s.dc(), m));
    EXPECT_FALSE(m.pitch_and_family & TMPF_FIXED_PITCH);
    int widths[3] = {};
    char_widths_get(s.dc(), 'i', 'i', &widths[0]);
    char_widths_get(s.dc(), 'W', 'W', &widths[1]);
    char_widths_get(s.dc(), 'm', 'm', &widths[2]);
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[1], widths[2]);
}

TEST(Font, NonAntialiasedQualityDrawsOnlyTheTextColour)
{
    TestSurface s(120, 40);
    LogFont d = description(u"Liberation Sans", -20);
    d.quality = NONANTIALIASED_QUALITY;
    Selected f(s, d);
    bk_mode_set(s.dc(), TRANSPARENT);
    std::u16string const text = u"Sharp edges";
    text_out(s.dc(), 2, 2, text.data(), int(text.size()));
    EXPECT_GT(s.count(0), 50);
    EXPECT_EQ(s.count(0) + s.count(0xFFFFFF), 120 * 40);
}

TEST(Font, UnicodeRangesAreFontconfigsCharacterSetOfTheFace)
{
    TestSurface s(10, 10);
    Selected f(s, description(u"Liberation Sans", -16));
    std::vector<UnicodeRange> ranges;
    int glyphs = 0;
    ASSERT_TRUE(unicode_ranges_get(s.dc(), ranges, glyphs));
    const auto covers = [&](char16_t c) {
        for (UnicodeRange const& r : ranges)
            if (c >= r.first && uint32_t(c) < uint32_t(r.first) + r.count)
                return true;
        return false;
    };
    EXPECT_TRUE(covers(u'A'));
    EXPECT_TRUE(covers(u'\u00E9'));
    EXPECT_TRUE(covers(u'\u03A9')) << "Liberation Sans has Greek";
    EXPECT_FALSE(covers(u'\u4E00')) << "and no CJK";
    const int counted = std::accumulate(
        ranges.begin(), ranges.end(), 0, [](int sum, const UnicodeRange& r) { return sum + r.count; });
    EXPECT_EQ(counted, glyphs);
    for (size_t i = 1; i < ranges.size(); ++i)
        EXPECT_GT(uint32_t(ranges[i].first), uint32_t(ranges[i - 1].first) + ranges[i - 1].count - 1)
            << "ascending, apart";
}

namespace {

    // The ink of a surface (pixels other than white) cut to its bounding box, row by row.
    std::vector<Color> ink_of(const TestSurface& s)
    {
        const Rect ink = s.bounds_not(0xFFFFFF);
        std::vector<Color> out { Color(ink.right - ink.left) };
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x)
                out.push_back(s.at(x, y));
        return out;
    }

    constexpr int SURFACE_WIDTH = 400, SURFACE_HEIGHT = 50, TEXT_X = 10, TEXT_Y = 10;

    // One character drawn in black, without a background, at a point of a fresh surface's.
    void character_draw(TestSurface& s, std::u16string_view c, int x)
    {
        bk_mode_set(s.dc(), TRANSPARENT);
        text_out(s.dc(), x, TEXT_Y, c.data(), int(c.size()));
    }

} // namespace

TEST(Font, CharactersTheFontLacksComeFromAFallbackFontAndMeasureAsDrawn)
{
    LogFont d = description(u"Liberation Sans", -20);
    d.quality = NONANTIALIASED_QUALITY; // whole pixels: glyphs drawn apart add up exactly
    // The missing-glyph box: U+0378 is no character, in no font.
    TestSurface box(SURFACE_WIDTH, SURFACE_HEIGHT);
    Selected box_font(box, d);
    character_draw(box, u"\u0378", TEXT_X);
    const std::vector<Color> box_ink = ink_of(box);
    ASSERT_GT(box_ink.size(), 20u);

    // Chinese and Japanese (WenQuanYi), Latin (Liberation itself), Arabic and Hebrew (DejaVu).
    for (std::u16string const text : { u"坂本 龍一", u"Björk", u"فيروز", u"עופרה" }) {
        SCOPED_TRACE(utf16_to_utf8(text));
        TestSurface whole(SURFACE_WIDTH, SURFACE_HEIGHT), apart(SURFACE_WIDTH, SURFACE_HEIGHT);
        Selected whole_font(whole, d), apart_font(apart, d);
        Size extent;
        ASSERT_TRUE(text_extent_get(whole.dc(), text.data(), int(text.size()), extent));
        character_draw(whole, text, TEXT_X);
        // Each character drawn alone at the caret position measuring gives it: together they are the
        // text as drawn at once, and each is a glyph of its own, not the box.
        int caret = TEXT_X;
        for (char16_t c : text) {
            const std::u16string one(1, c);
            character_draw(apart, one, caret);
            int width = 0;
            ASSERT_TRUE(char_widths_get(apart.dc(), c, c, &width));
            caret += width;
            if (c == u' ')
                continue;
            TestSurface alone(SURFACE_WIDTH, SURFACE_HEIGHT);
            Selected alone_font(alone, d);
            character_draw(alone, one, TEXT_X);
            const std::vector<Color> ink = ink_of(alone);
            EXPECT_GT(ink.size(), 10u) << "U+" << std::hex << int(c) << " draws";
            EXPECT_NE(ink, box_ink) << "U+" << std::hex << int(c) << " is drawn as the missing-glyph box";
        }
        if (text_needs_shaping(text.data(), int(text.size())))
            continue; // joined and reordered: see the shaping tests
        EXPECT_EQ(caret - TEXT_X, extent.width) << "the text measures as its characters";
        EXPECT_EQ(ink_of(whole), ink_of(apart)) << "the text is drawn where measuring puts its characters";
    }
}

namespace {

    constexpr int SHAPED_WIDTH = 600, SHAPED_HEIGHT = 80;

    // Whole pixels, so that a glyph drawn anywhere is the same ink.
    LogFont shaped_description()
    {
        LogFont d = description(u"Liberation Sans", -40);
        d.quality = NONANTIALIASED_QUALITY;
        return d;
    }

    // A text drawn in black on a fresh surface at TEXT_X, and its measured width.
    struct Drawn {
        TestSurface surface { SHAPED_WIDTH, SHAPED_HEIGHT };
        int width = 0;
        explicit Drawn(std::u16string_view text)
        {
            Selected f(surface, shaped_description());
            Size extent;
            text_extent_get(surface.dc(), text.data(), int(text.size()), extent);
            width = extent.width;
            character_draw(surface, text, TEXT_X);
        }
        // The columns with ink, as runs of [first, last).
        std::vector<std::pair<int, int>> ink_spans() const
        {
            std::vector<std::pair<int, int>> out;
            for (int x = 0; x < SHAPED_WIDTH; ++x) {
                bool ink = false;
                for (int y = 0; y < SHAPED_HEIGHT && !ink; ++y)
                    ink = surface.at(x, y) != 0xFFFFFF;
                if (ink && !out.empty() && out.back().second == x)
                    out.back().second = x + 1;
                else if (ink)
                    out.push_back({ x, x + 1 });
            }
            return out;
        }
        // The pixels of the columns [left, right) of every row.
        std::vector<Color> columns(int left, int right) const
        {
            std::vector<Color> out;
            for (int y = 0; y < SHAPED_HEIGHT; ++y)
                for (int x = left; x < right; ++x)
                    out.push_back(surface.at(x, y));
            return out;
        }
    };

    // What HarfBuzz makes of a text in a face found by fontconfig: its glyphs and their whole advance,
    // in font units, and the face's units per em.
    struct HarfBuzzRun {
        std::vector<unsigned> glyphs;
        long advance = 0;
        int units_per_em = 0;
    };

    HarfBuzzRun harfbuzz_shape(const char* family, std::u16string_view text)
    {
        HarfBuzzRun out;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            hb_blob_t* blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
            hb_face_t* face = hb_face_create(blob, 0);
            hb_font_t* font = hb_font_create(face);
            out.units_per_em = int(hb_face_get_upem(face));
            hb_font_set_scale(font, out.units_per_em, out.units_per_em);
            hb_buffer_t* buffer = hb_buffer_create();
            hb_buffer_add_utf16(
                buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                out.glyphs.push_back(infos[i].codepoint);
                out.advance += positions[i].x_advance;
            }
            hb_buffer_destroy(buffer);
            hb_font_destroy(font);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return out;
    }

} // namespace

TEST(Font, ArabicLettersAreJoinedAsHarfBuzzShapesThem)
{
    const std::u16string text = u"فيروز";
    ASSERT_TRUE(text_needs_shaping(text.data(), int(text.size())));
    const Drawn whole(text);
    // The letters as DejaVu Sans (the fallback that has them) joins them: the contextual forms, not the
    // letters' own glyphs, and the text measures as their advances at the em of 40 pixels.
    const HarfBuzzRun shaped = harfbuzz_shape("DejaVu Sans", text);
    ASSERT_EQ(shaped.glyphs.size(), text.size());
    EXPECT_EQ(whole.width, int(std::lround(shaped.advance * 40.0 / shaped.units_per_em)));
    int isolated = 0;
    for (char16_t c : text) {
        Drawn alone(std::u16string(1, c));
        isolated += alone.width;
    }
    EXPECT_LT(whole.width, isolated) << "joined letters are narrower than the letters alone";
    // Ink: Feh, Yeh and Reh join into one stroke at the right end, the same as the three alone; Waw and
    // Zain stand apart at its left.
    const Drawn joined(u"فير");
    const auto spans = whole.ink_spans(), joined_spans = joined.ink_spans();
    ASSERT_EQ(joined_spans.size(), 1u) << "three joining letters are one stroke, no gap column";
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans.back().second - spans.back().first, joined_spans[0].second - joined_spans[0].first);
    EXPECT_EQ(whole.columns(spans.back().first, spans.back().second),
        joined.columns(joined_spans[0].first, joined_spans[0].second));
}

TEST(Font, HebrewReadsFromRightToLeft)
{
    const std::u16string text = u"עומר אדם";
    const Drawn whole(text), first(u"ע"), last(u"ם");
    const auto spans = whole.ink_spans();
    ASSERT_GE(spans.size(), 2u);
    // The first letter is the ink at the right end, the last the ink at the left end: each the same
    // ink as the letter drawn alone.
    const auto first_ink = first.ink_spans(), last_ink = last.ink_spans();
    ASSERT_EQ(first_ink.size(), 1u);
    ASSERT_EQ(last_ink.size(), 1u);
    const int first_wide = first_ink[0].second - first_ink[0].first;
    const int last_wide = last_ink[0].second - last_ink[0].first;
    EXPECT_EQ(spans.back().second - spans.back().first, first_wide);
    EXPECT_EQ(spans.front().second - spans.front().first, last_wide);
    EXPECT_EQ(whole.columns(spans.back().first, spans.back().second),
        first.columns(first_ink[0].first, first_ink[0].second));
    EXPECT_EQ(whole.columns(spans.front().first, spans.front().second),
        last.columns(last_ink[0].first, last_ink[0].second));
    EXPECT_LE(spans.back().second, TEXT_X + whole.width + 1) << "within the measured width";
    EXPECT_GE(spans.front().first, TEXT_X - 1);
}

TEST(Font, LatinBeforeRightToLeftTextIsDrawnAsItIsAlone)
{
    // "Fairuz فيروز 1975" reads, left to right, "Fairuz 1975" and then the Arabic name: the number
    // follows the Arabic in the reading order and so stands at its left.
    const Drawn mixed(u"Fairuz فيروز 1975"), latin(u"Fairuz 1975"), arabic(u"فيروز");
    EXPECT_FALSE(text_needs_shaping(u"Fairuz 1975", 11));
    EXPECT_EQ(mixed.columns(0, TEXT_X + latin.width), latin.columns(0, TEXT_X + latin.width))
        << "the Latin and the digits as the plain layout draws them";
    const auto arabic_spans = arabic.ink_spans(), mixed_spans = mixed.ink_spans();
    const int arabic_left = arabic_spans.front().first, arabic_right = arabic_spans.back().second;
    const int shift = mixed_spans.back().second - arabic_right;
    EXPECT_EQ(
        mixed.columns(arabic_left + shift, arabic_right + shift), arabic.columns(arabic_left, arabic_right))
        << "the Arabic joined at the right end";
    EXPECT_LE(mixed_spans.back().second, TEXT_X + mixed.width + 1);
}

TEST(Font, UnitsOfShapedTextAreWhereTheyAreDrawn)
{
    TestSurface s(SHAPED_WIDTH, SHAPED_HEIGHT);
    Selected f(s, shaped_description());
    const std::u16string text = u"Fairuz فيروز 1975";
    const int n = int(text.size());
    std::vector<TextUnitPlace> units(text.size());
    ASSERT_TRUE(text_units_place(s.dc(), text.data(), n, nullptr, units.data()));
    Size extent;
    text_extent_get(s.dc(), text.data(), n, extent);
    int sum = 0;
    for (const TextUnitPlace& u : units)
        sum += u.advance;
    EXPECT_EQ(sum, extent.width) << "the units' widths add up to the measured width";
    // Latin from the left, the Arabic from the right end, its first letter rightmost.
    EXPECT_EQ(units[0].left, 0);
    EXPECT_FALSE(units[0].right_to_left);
    EXPECT_TRUE(units[7].right_to_left);
    EXPECT_EQ(units[7].left + units[7].advance, extent.width);
    EXPECT_LT(units[11].left, units[7].left);
    EXPECT_LT(units[13].left, units[11].left) << "the number stands left of the Arabic";
    EXPECT_GT(units[13].left, units[5].left);
    // Given widths move the units in their visual order: a wider last Arabic letter (the leftmost)
    // moves the letters right of it and none left of it.
    std::vector<int> given(text.size());
    for (size_t i = 0; i < given.size(); ++i)
        given[i] = units[i].advance;
    given[11] += 20;
    std::vector<TextUnitPlace> wider(text.size());
    ASSERT_TRUE(text_units_place(s.dc(), text.data(), n, given.data(), wider.data()));
    EXPECT_EQ(wider[11].advance, units[11].advance + 20);
    EXPECT_EQ(wider[11].left, units[11].left);
    EXPECT_EQ(wider[7].left, units[7].left + 20);
    EXPECT_EQ(wider[13].left, units[13].left);
}

TEST(Font, LineBeginningWithRightToLeftNameReadsLeftToRight)
{
    TestSurface s(SHAPED_WIDTH, SHAPED_HEIGHT);
    Selected f(s, shaped_description());
    // A name first and Latin after it: the name at the left (read from its right end), the Latin after
    // it; a report line with the name set apart keeps its rank left of it and its figures right of it.
    struct Case {
        std::u16string text;
        size_t name_first, name_last, after; // the name's first and last unit, a unit after it
    };
    const Case cases[] = {
        { u"עומר אדם - Live", 0, 7, 11 },
        { u" 1. \u2068עומר אדם\u2069.....  6.9", 5, 12, 21 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name_first));
        const int n = int(c.text.size());
        std::vector<TextUnitPlace> units(c.text.size());
        ASSERT_TRUE(text_units_place(s.dc(), c.text.data(), n, nullptr, units.data()));
        EXPECT_TRUE(units[c.name_first].right_to_left);
        EXPECT_FALSE(units[c.after].right_to_left);
        EXPECT_LT(units[c.name_last].left, units[c.name_first].left) << "the name reads from the right";
        EXPECT_LT(units[c.name_first].left, units[c.after].left)
            << "what follows the name stands right of it";
        if (c.name_first > 0) {
            EXPECT_LT(units[1].left, units[c.name_last].left) << "the rank stands left of the name";
        }
    }
}

} // namespace font_test
