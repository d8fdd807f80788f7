// Kerning pairs from the GPOS table through HarfBuzz, one pair at a time.

#include "framework/os/drawing/font_kerning.h"

#include "framework/os/drawing/font_internal.h"

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <map>
#include <vector>

namespace os {

namespace {

    constexpr hb_tag_t KERN = HB_TAG('k', 'e', 'r', 'n');

    // Passing no buffer and a zero length makes FreeType report only the table's size. A table
    // shorter than its 4-byte header counts as absent.
    bool has_kern_table(FT_Face face)
    {
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) == 0 && length >= 4;
    }

    bool has_positioning_kern(hb_font_t* font)
    {
        hb_face_t* face = hb_font_get_face(font);
        // Asked without an array, HarfBuzz just returns the total, which sizes the vector for the
        // second call.
        const unsigned total = hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, 0, nullptr, nullptr);
        std::vector<hb_tag_t> tags(total);
        unsigned count = total;
        hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, 0, &count, tags.data());
        // A listed tag shows that the feature exists for some script, not that a given pair is
        // kerned.
        for (unsigned i = 0; i < count; ++i)
            if (tags[i] == KERN)
                return true;
        return false;
    }

    // Where the second glyph of the pair starts, in font units, or -1 when the pair is not two glyphs.
    long second_origin(hb_font_t* font, char16_t first, char16_t second, bool kern)
    {
        hb_buffer_t* buffer = hb_buffer_create();
        const uint16_t text[2] = { first, second };
        hb_buffer_add_utf16(buffer, text, 2, 0, 2);
        // Shaping needs a direction and script, which are derived here from the two characters.
        hb_buffer_guess_segment_properties(buffer);
        // HarfBuzz applies this feature by default in horizontal text, so the unkerned run must
        // switch it off with an explicit 0.
        const hb_feature_t feature { KERN, kern ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END };
        hb_shape(font, buffer, &feature, 1);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // A font may kern by shortening the first advance or by shifting the second glyph; the sum
        // catches both. Ligatures and surrogate pairs yield one glyph, hence -1.
        const long origin = count == 2 ? long(positions[0].x_advance) + positions[1].x_offset : -1;
        hb_buffer_destroy(buffer);
        return origin;
    }

} // namespace

// One HarfBuzz font per FreeType face, at the face's own units; faces live for the whole process and so do
// these.
hb_font_t* font_internal::hb_font_of(FT_Face face)
{
    static auto* fonts = new std::map<FT_Face, hb_font_t*>();
    auto it = fonts->find(face);
    if (it != fonts->end())
        return it->second;
    hb_face_t* hb_face = hb_ft_face_create_referenced(face);
    hb_font_t* font = hb_font_create(hb_face);
    // The font holds its own reference to the face, so only the local one is dropped.
    hb_face_destroy(hb_face);
    hb_ot_font_set_funcs(font);
    const int upem = face->units_per_EM ? face->units_per_EM : 2048;
    // A scale equal to the units per em makes one position unit one font unit.
    hb_font_set_scale(font, upem, upem);
    fonts->emplace(face, font);
    return font;
}

bool font_kerning_is_positioning_only(DeviceContextHandle dc, FontHandle font)
{
    FT_Face face = nullptr;
    double scale = 0;
    if (!font_internal::realised_face_get(dc, font, face, scale))
        return false;
    return !has_kern_table(face) && has_positioning_kern(font_internal::hb_font_of(face));
}

bool kerning_pair_positioning_get(
    DeviceContextHandle dc, FontHandle font, char16_t first, char16_t second, int& amount)
{
    amount = 0;
    FT_Face face = nullptr;
    double scale = 0;
    if (!font_internal::realised_face_get(dc, font, face, scale))
        return false;
    hb_font_t* hb = font_internal::hb_font_of(face);
    const long kerned = second_origin(hb, first, second, true);
    const long plain = second_origin(hb, first, second, false);
    // With origins 1100 and 1200 and a scale of 0.02, the amount is -2. If either shaping gave -1,
    // it stays 0 and the call still succeeds.
    if (kerned >= 0 && plain >= 0)
        amount = int(std::lround((kerned - plain) * scale));
    return true;
}

} // namespace os
