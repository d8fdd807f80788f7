// Fonts and text on fontconfig, FreeType and Cairo.
//
// A font description is realised per device size: fontconfig picks the file, FreeType opens it once
// per process, and Cairo renders from it with integer (hinted) advances. All widths come from the
// realised font's glyph extents rounded to whole pixels (A = floor of the left bearing, B the inked
// width, C what is left of the advance), and text output places each glyph at the sum of the
// advances before it, so measuring and drawing agree to the pixel. Kerning pairs are read from the
// font's 'kern' table.
//
// A character the font lacks is drawn and measured in the first font of fontconfig's fallback list
// for the description (FcFontSort: the fonts in order of likeness, each adding characters) that has
// it, at the same em size on the same baseline. The list is sorted once per description, and the
// font found for each such character is remembered with the realised font; only a character that no
// installed font has is drawn as the font's missing-glyph box.

#include "framework/os/drawing/font_internal.h"
#include "framework/os/drawing/gdi_internal.h"
#include "framework/os/utf.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace os {

using namespace gdi;

namespace {

    std::size_t face_length(const char16_t* face)
    {
        std::size_t n = 0;
        while (n < 32 && face[n])
            ++n;
        return n;
    }

    // One font file opened by FreeType, shared by every size of it.
    struct FaceEntry {
        FT_Face face = nullptr;
        cairo_font_face_t* cairo_face = nullptr;
        bool kern_loaded = false;
        std::map<std::pair<FT_UInt, FT_UInt>, int> kern; // font units
        std::unordered_multimap<FT_UInt, char16_t> chars_of_glyph;
        bool chars_loaded = false;
        ~FaceEntry()
        {
            if (cairo_face)
                cairo_font_face_destroy(cairo_face);
            if (face)
                FT_Done_Face(face);
        }
    };

    struct Library {
        FT_Library ft = nullptr;
        std::map<std::pair<std::string, int>, std::unique_ptr<FaceEntry>> faces;
        Library() { FT_Init_FreeType(&ft); }
    };

    // The library and its faces live for the whole process: Cairo's caches may use a face until exit.
    Library& library()
    {
        static Library* lib = new Library();
        return *lib;
    }

    FaceEntry* face_open(const std::string& file, int index)
    {
        Library& lib = library();
        auto key = std::make_pair(file, index);
        auto it = lib.faces.find(key);
        if (it != lib.faces.end())
            return it->second.get();
        auto entry = std::make_unique<FaceEntry>();
        if (FT_New_Face(lib.ft, file.c_str(), index, &entry->face) != 0)
            return nullptr;
        entry->cairo_face = cairo_ft_font_face_create_for_ft_face(entry->face, 0);
        FaceEntry* out = entry.get();
        lib.faces.emplace(key, std::move(entry));
        return out;
    }

    // The fontconfig pattern of a description, substituted and ready to match (the caller destroys it).
    FcPattern* pattern_of(const LogFont& d)
    {
        FcPattern* pattern = FcPatternCreate();
        std::string const family = utf16_to_utf8(std::u16string_view(d.face, face_length(d.face)));
        FcPatternAddString(pattern, FC_FAMILY,
            reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
        const int weight = d.weight == 0 ? FW_NORMAL : d.weight;
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
        FcPatternAddInteger(pattern, FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        if ((d.pitch_and_family & 3) == FIXED_PITCH)
            FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        return pattern;
    }

    // The face a fontconfig font pattern names; null when it has no file or the file cannot be opened.
    FaceEntry* face_of(FcPattern* font)
    {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            return nullptr;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        return face_open(reinterpret_cast<const char*>(file), index);
    }

    FaceEntry* face_match(const LogFont& d)
    {
        FcPattern* pattern = pattern_of(d);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return nullptr;
        FaceEntry* entry = face_of(match);
        FcPatternDestroy(match);
        return entry;
    }

    // The fallback list of a description: every scalable font in fontconfig's order of likeness, kept
    // to those that add characters to the ones before. Sorted once per description, for the process.
    FcFontSet* fallback_fonts(const LogFont& d)
    {
        static auto* lists = new std::map<std::string, FcFontSet*>();
        std::string key = utf16_to_utf8(std::u16string_view(d.face, face_length(d.face)));
        key += '\x1f' + std::to_string(d.weight) + '\x1f' + std::to_string(int(d.italic)) + '\x1f'
            + std::to_string(d.pitch_and_family & 3);
        auto it = lists->find(key);
        if (it != lists->end())
            return it->second;
        FcPattern* pattern = pattern_of(d);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        lists->emplace(std::move(key), set);
        return set;
    }

    // A font at one device size and quality.
    struct Realised {
        LogFont description;
        FaceEntry* entry = nullptr;
        cairo_scaled_font_t* scaled = nullptr;
        double em = 0; // pixels per em
        double x_scale = 1; // horizontal stretch of a description with a width
        double units = 1; // pixels per font unit
        TextMetrics metrics;
        // The widths of the glyphs measured so far, by glyph index in pages of 256 made when one of
        // their glyphs is first measured: a face of tens of thousands of glyphs, of which a run uses a
        // few hundred, does not have a table of them all allocated and cleared.
        struct AbcPage {
            AbcWidths abc[256];
            std::uint8_t filled[256] = {};
        };
        std::vector<std::unique_ptr<AbcPage>> abc_pages;
        FT_UInt glyph_count = 0;
        int underline_position = 0, underline_thickness = 1, strike_position = 0, strike_thickness = 1;
        // The fonts that stand in for characters this one lacks (null: no installed font has it), and
        // those fonts realised at this one's size.
        std::unordered_map<std::uint32_t, Realised*> fallback_of;
        std::map<FaceEntry*, std::unique_ptr<Realised>> fallbacks;

        ~Realised()
        {
            if (scaled)
                cairo_scaled_font_destroy(scaled);
        }

        const AbcWidths& glyph_abc(FT_UInt glyph)
        {
            if (glyph >= glyph_count) {
                static AbcWidths none;
                return none;
            }
            std::unique_ptr<AbcPage>& page = abc_pages[glyph / 256];
            if (!page)
                page = std::make_unique<AbcPage>();
            const FT_UInt slot = glyph % 256;
            if (!page->filled[slot]) {
                cairo_glyph_t g { glyph, 0, 0 };
                cairo_text_extents_t e;
                cairo_scaled_font_glyph_extents(scaled, &g, 1, &e);
                const int advance = int(std::lround(e.x_advance));
                AbcWidths w;
                if (e.width <= 0) {
                    w = { 0, advance, 0 };
                } else {
                    w.a = int(std::floor(e.x_bearing));
                    w.b = int(std::ceil(e.x_bearing + e.width)) - w.a;
                    w.c = advance - w.a - w.b;
                }
                page->abc[slot] = w;
                page->filled[slot] = 1;
            }
            return page->abc[slot];
        }
        int advance(FT_UInt glyph)
        {
            const AbcWidths& w = glyph_abc(glyph);
            return w.a + w.b + w.c;
        }
    };

    // Makes the Cairo font of a realised font from its face, em and stretch, and sizes its width table;
    // false when Cairo cannot make it.
    bool scaled_font_make(Realised& r)
    {
        cairo_matrix_t font_matrix, ctm;
        cairo_matrix_init_scale(&font_matrix, r.em * r.x_scale, r.em);
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        const bool aliased = r.description.quality == NONANTIALIASED_QUALITY;
        cairo_font_options_set_antialias(options, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, aliased ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_SLIGHT);
        r.scaled = cairo_scaled_font_create(r.entry->cairo_face, &font_matrix, &ctm, options);
        cairo_font_options_destroy(options);
        if (cairo_scaled_font_status(r.scaled) != CAIRO_STATUS_SUCCESS)
            return false;
        r.glyph_count = FT_UInt(std::max<FT_Long>(r.entry->face->num_glyphs, 1));
        r.abc_pages.clear();
        r.abc_pages.resize((r.glyph_count + 255) / 256);
        return true;
    }

    std::unordered_map<std::string, std::unique_ptr<Realised>>& realised_cache()
    {
        static auto* cache = new std::unordered_map<std::string, std::unique_ptr<Realised>>();
        return *cache;
    }

    int quality_of(const LogFont& d)
    {
        return d.quality;
    }

    Realised* realise(const Dc& dc, const LogFont& d)
    {
        const double sy = std::abs(dc.scale_y()), sx = std::abs(dc.scale_x());
        const int device_height = d.height == 0 ? 16 : std::max(1, int(std::lround(std::abs(d.height) * sy)));
        const int device_width = d.width == 0 ? 0 : std::max(1, int(std::lround(std::abs(d.width) * sx)));
        std::string key = utf16_to_utf8(std::u16string_view(d.face, face_length(d.face)));
        key += '\x1f' + std::to_string(d.height > 0 ? device_height : -device_height) + '\x1f'
            + std::to_string(device_width) + '\x1f' + std::to_string(d.weight) + '\x1f'
            + std::to_string(int(d.italic)) + '\x1f' + std::to_string(quality_of(d)) + '\x1f'
            + std::to_string(d.pitch_and_family & 3);
        auto& cache = realised_cache();
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second.get();
        FaceEntry* entry = face_match(d);
        if (!entry)
            return nullptr;
        auto r = std::make_unique<Realised>();
        r->description = d;
        r->entry = entry;
        FT_Face face = entry->face;
        const double upem = face->units_per_EM ? face->units_per_EM : 2048;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        double win_ascent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
        double win_descent = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
        if (win_ascent + win_descent <= 0) {
            win_ascent = upem * 0.8;
            win_descent = upem * 0.2;
        }
        // A positive height is the cell (ascent plus descent), a negative one the em.
        r->em = d.height > 0 ? device_height * upem / (win_ascent + win_descent) : device_height;
        r->units = r->em / upem;
        TextMetrics& m = r->metrics;
        m.ascent = int(std::lround(win_ascent * r->units));
        m.descent = int(std::lround(win_descent * r->units));
        m.height = m.ascent + m.descent;
        m.internal_leading = std::max(0, m.height - int(std::lround(r->em)));
        if (hhea) {
            const double line = double(hhea->Ascender) - hhea->Descender + hhea->Line_Gap;
            m.external_leading = std::max(0, int(std::lround((line - win_ascent - win_descent) * r->units)));
        }
        const double natural_average = os2 ? os2->xAvgCharWidth * r->units : r->em / 2;
        if (device_width > 0 && natural_average > 0)
            r->x_scale = device_width / natural_average;
        m.ave_char_width = std::max(1, int(std::lround(natural_average * r->x_scale)));
        m.max_char_width = int(std::lround((face->bbox.xMax - face->bbox.xMin) * r->units * r->x_scale));
        m.weight = d.weight == 0 ? FW_NORMAL : d.weight;
        m.italic = d.italic;
        m.underlined = d.underline;
        m.struck_out = d.strike_out;
        m.charset = d.charset;
        m.first_char = 0x20;
        m.last_char = 0xFFFC;
        m.default_char = 0x1F;
        const bool fixed = FT_IS_FIXED_WIDTH(face);
        m.pitch_and_family = std::uint8_t((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
        r->underline_position = std::max(1, int(std::lround(-face->underline_position * r->units)));
        r->underline_thickness = std::max(1, int(std::lround(face->underline_thickness * r->units)));
        r->strike_position = os2 ? int(std::lround(os2->yStrikeoutPosition * r->units)) : m.ascent / 3;
        r->strike_thickness = std::max(1, os2 ? int(std::lround(os2->yStrikeoutSize * r->units)) : 1);

        if (!scaled_font_make(*r))
            return nullptr;
        Realised* out = r.get();
        cache.emplace(std::move(key), std::move(r));
        return out;
    }

    // A fallback font realised at the size of the font it stands in for: the same em and stretch, so
    // that its glyphs sit on the same baseline at the same size; null when Cairo cannot make it.
    Realised* fallback_realise(Realised& base, FaceEntry* entry)
    {
        std::unique_ptr<Realised>& slot = base.fallbacks[entry];
        if (slot)
            return slot.get();
        auto r = std::make_unique<Realised>();
        r->description = base.description;
        r->entry = entry;
        r->em = base.em;
        r->x_scale = base.x_scale;
        r->units = r->em / (entry->face->units_per_EM ? entry->face->units_per_EM : 2048);
        r->metrics = base.metrics;
        if (!scaled_font_make(*r))
            return nullptr;
        slot = std::move(r);
        return slot.get();
    }

    // The font that draws a character the realised font lacks: the first of the description's fallback
    // list that has it; null when no installed font has it. Remembered per character.
    Realised* fallback_for(Realised& base, std::uint32_t c)
    {
        auto known = base.fallback_of.find(c);
        if (known != base.fallback_of.end())
            return known->second;
        Realised* found = nullptr;
        FcFontSet* set = fallback_fonts(base.description);
        for (int i = 0; set && i < set->nfont && !found; ++i) {
            FcPattern* font = set->fonts[i];
            FcCharSet* chars = nullptr;
            FcBool scalable = FcTrue;
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            if (!scalable || FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch
                || !FcCharSetHasChar(chars, c))
                continue;
            FaceEntry* entry = face_of(font);
            if (entry && entry != base.entry && FT_Get_Char_Index(entry->face, c) != 0)
                found = fallback_realise(base, entry);
        }
        base.fallback_of.emplace(c, found);
        return found;
    }

    // A glyph of a text and the realised font it is drawn and measured in.
    struct Glyph {
        Realised* font = nullptr;
        FT_UInt index = 0;
    };

    // The glyph of a character: the font's own, else a fallback font's, else the font's missing-glyph
    // box (index 0). Control characters are never looked for elsewhere.
    Glyph glyph_of(Realised& f, std::uint32_t c)
    {
        const FT_UInt own = FT_Get_Char_Index(f.entry->face, c);
        if (own != 0 || c < 0x20)
            return { &f, own };
        if (Realised* other = fallback_for(f, c))
            return { other, FT_Get_Char_Index(other->entry->face, c) };
        return { &f, 0 };
    }

    struct Selected {
        Dc* dc = nullptr;
        Realised* font = nullptr;
        const FontObject* object = nullptr;
    };

    Selected selected_font(DeviceContextHandle handle)
    {
        Selected s;
        s.dc = dc_find(handle);
        if (!s.dc || !s.dc->state.font)
            return s;
        s.object = s.dc->state.font.get();
        s.font = realise(*s.dc, s.object->description);
        return s;
    }

    int to_logical(const Dc& dc, int device_length, bool vertical)
    {
        const double s = std::abs(vertical ? dc.scale_y() : dc.scale_x());
        return s == 1.0 ? device_length : int(std::lround(device_length / s));
    }

    std::uint32_t code_point_at(const char16_t* text, int length, int& i)
    {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        return c;
    }

    void kern_load(FaceEntry& e)
    {
        if (e.kern_loaded)
            return;
        e.kern_loaded = true;
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(e.face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
            return;
        std::vector<FT_Byte> t(length);
        if (FT_Load_Sfnt_Table(e.face, TTAG_kern, 0, t.data(), &length) != 0)
            return;
        auto u16 = [&](std::size_t o) {
            return o + 2 <= t.size() ? std::uint16_t(t[o] << 8 | t[o + 1]) : std::uint16_t(0);
        };
        if (u16(0) != 0)
            return; // only the common version-0 table
        std::size_t const tables = u16(2);
        std::size_t offset = 4;
        for (std::size_t n = 0; n < tables && offset + 6 <= t.size(); ++n) {
            std::size_t const sub_length = u16(offset + 2);
            std::uint16_t const coverage = u16(offset + 4);
            const bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
            if ((coverage >> 8) == 0 && horizontal && !minimum && !cross) {
                std::size_t const pairs = u16(offset + 6);
                std::size_t p = offset + 14;
                for (std::size_t i = 0; i < pairs && p + 6 <= t.size(); ++i, p += 6)
                    e.kern[{ u16(p), u16(p + 2) }] += std::int16_t(u16(p + 4));
            }
            if (sub_length < 6)
                break;
            offset += sub_length;
        }
    }

    void chars_load(FaceEntry& e)
    {
        if (e.chars_loaded)
            return;
        e.chars_loaded = true;
        FT_UInt glyph = 0;
        FT_ULong c = FT_Get_First_Char(e.face, &glyph);
        while (glyph != 0 && c < 0x10000) {
            e.chars_of_glyph.emplace(glyph, char16_t(c));
            c = FT_Get_Next_Char(e.face, c, &glyph);
        }
    }

    // Hands each run of glyphs drawn in one font to `draw`, in order.
    template <typename Draw>
    void runs_of_one_font(
        const std::vector<cairo_glyph_t>& glyphs, const std::vector<Realised*>& fonts, Draw draw)
    {
        std::size_t start = 0;
        for (std::size_t i = 1; i <= glyphs.size(); ++i) {
            if (i < glyphs.size() && fonts[i] == fonts[start])
                continue;
            draw(*fonts[start], glyphs.data() + start, int(i - start));
            start = i;
        }
    }

    void font_cairo_color_set(cairo_t* cr, Color c)
    {
        cairo_set_source_rgb(cr, color_red(c) / 255.0, color_green(c) / 255.0, color_blue(c) / 255.0);
    }

} // namespace

bool font_internal::realised_face_get(
    DeviceContextHandle handle, FontHandle font, FT_Face& face, double& logical_per_unit)
{
    Dc* dc = dc_find(handle);
    auto object = object_find_as<FontObject>(handle_value(font), Kind::Font);
    if (!dc || !object)
        return false;
    Realised* r = realise(*dc, object->description);
    if (!r)
        return false;
    face = r->entry->face;
    const double sx = std::abs(dc->scale_x());
    logical_per_unit = r->units * r->x_scale / (sx == 0 ? 1 : sx);
    return true;
}

FontHandle font_create(const LogFont& description)
{
    auto f = std::make_shared<FontObject>();
    f->description = description;
    return FontHandle(object_register(f));
}

bool font_get(FontHandle font, LogFont& out)
{
    auto f = object_find_as<FontObject>(handle_value(font), Kind::Font);
    if (!f)
        return false;
    out = f->description;
    return true;
}

bool text_metrics_get(DeviceContextHandle handle, TextMetrics& out)
{
    Selected s = selected_font(handle);
    if (!s.font)
        return false;
    out = s.font->metrics;
    const Dc& dc = *s.dc;
    for (int* v : { &out.height, &out.ascent, &out.descent, &out.internal_leading, &out.external_leading })
        *v = to_logical(dc, *v, true);
    out.ave_char_width = std::max(1, to_logical(dc, out.ave_char_width, false));
    out.max_char_width = to_logical(dc, out.max_char_width, false);
    out.underlined = s.object->description.underline;
    out.struck_out = s.object->description.strike_out;
    out.digitized_aspect_x = dc.dpi_x;
    out.digitized_aspect_y = dc.dpi_y;
    return true;
}

std::u16string text_face_get(DeviceContextHandle handle)
{
    Selected s = selected_font(handle);
    if (!s.font || !s.font->entry->face->family_name)
        return {};
    return utf8_to_utf16(s.font->entry->face->family_name);
}

bool char_abc_widths_get(DeviceContextHandle handle, std::uint32_t first, std::uint32_t last, AbcWidths* out)
{
    Selected s = selected_font(handle);
    if (!s.font || !out || last < first || last > 0x10FFFF)
        return false;
    for (std::uint32_t c = first; c <= last; ++c) {
        const Glyph g = glyph_of(*s.font, c);
        AbcWidths w = g.font->glyph_abc(g.index);
        if (s.dc->is_scaled()) {
            w.a = to_logical(*s.dc, w.a, false);
            w.b = to_logical(*s.dc, w.b, false);
            w.c = to_logical(*s.dc, w.c, false);
        }
        out[c - first] = w;
    }
    return true;
}

bool char_widths_get(DeviceContextHandle handle, std::uint32_t first, std::uint32_t last, int* out)
{
    Selected s = selected_font(handle);
    if (!s.font || !out || last < first || last > 0x10FFFF)
        return false;
    for (std::uint32_t c = first; c <= last; ++c) {
        const Glyph g = glyph_of(*s.font, c);
        out[c - first] = to_logical(*s.dc, g.font->advance(g.index), false);
    }
    return true;
}

int kerning_pairs_get(DeviceContextHandle handle, KerningPair* out, int capacity)
{
    Selected s = selected_font(handle);
    if (!s.font)
        return 0;
    FaceEntry& e = *s.font->entry;
    kern_load(e);
    if (e.kern.empty())
        return 0;
    chars_load(e);
    int n = 0;
    for (const auto& [pair, value] : e.kern) {
        auto firsts = e.chars_of_glyph.equal_range(pair.first);
        for (auto a = firsts.first; a != firsts.second; ++a) {
            auto seconds = e.chars_of_glyph.equal_range(pair.second);
            for (auto b = seconds.first; b != seconds.second; ++b) {
                if (out) {
                    if (n >= capacity)
                        return n;
                    const int device = int(std::lround(value * s.font->units * s.font->x_scale));
                    out[n] = { a->second, b->second, to_logical(*s.dc, device, false) };
                }
                ++n;
            }
        }
    }
    return n;
}

bool text_extent_get(DeviceContextHandle handle, const char16_t* text, int length, Size& out)
{
    out = {};
    Selected s = selected_font(handle);
    if (!s.font || !text || length < 0)
        return false;
    int width = 0, breaks = 0;
    for (int i = 0; i < length; ++i) {
        std::uint32_t const c = code_point_at(text, length, i);
        const Glyph g = glyph_of(*s.font, c);
        width += g.font->advance(g.index);
        breaks += c == ' ';
    }
    if (s.dc->state.justify_count > 0 && breaks > 0)
        width += int(std::int64_t(s.dc->state.justify_extra) * std::min(breaks, s.dc->state.justify_count)
            / s.dc->state.justify_count);
    out = { to_logical(*s.dc, width, false), to_logical(*s.dc, s.font->metrics.height, true) };
    return true;
}

bool unicode_ranges_get(DeviceContextHandle handle, std::vector<UnicodeRange>& out, int& glyph_count)
{
    out.clear();
    glyph_count = 0;
    Selected s = selected_font(handle);
    if (!s.font)
        return false;
    // The characters fontconfig counts as present in the face: mapped to a glyph that draws something.
    FcCharSet* set = FcFreeTypeCharSet(s.font->entry->face, nullptr);
    if (!set)
        return false;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE && base < 0x10000;
         base = FcCharSetNextPage(set, map, &next)) {
        for (unsigned word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
            for (unsigned bit = 0; bit < 32; ++bit) {
                if (!(map[word] >> bit & 1))
                    continue;
                const FcChar32 c = base + word * 32 + bit;
                if (c >= 0x10000)
                    break;
                if (!out.empty() && out.back().first + out.back().count == c && out.back().count < 0xFFFF)
                    ++out.back().count;
                else
                    out.push_back({ char16_t(c), 1 });
                ++glyph_count;
            }
        }
    }
    FcCharSetDestroy(set);
    return true;
}

bool text_out(DeviceContextHandle dc, int x, int y, const char16_t* text, int length)
{
    return ext_text_out(dc, x, y, 0, nullptr, text, length, nullptr);
}

bool ext_text_out(DeviceContextHandle handle, int x, int y, unsigned options, const Rect* rect,
    const char16_t* text, int length, const int* advances)
{
    Selected s = selected_font(handle);
    if (!s.dc || length < 0 || (length > 0 && !text))
        return false;
    Dc& dc = *s.dc;
    const DcState& st = dc.state;
    Rect device_rect {};
    if (rect)
        device_rect = dc.rect_to_device(*rect);
    if ((options & ETO_OPAQUE) && rect && !device_rect.is_empty() && !dc.path_open) {
        BrushObject bk;
        bk.color = st.bk_color;
        area_paint(dc, Region(device_rect), &bk, 0xF0);
    }
    if (length == 0 || !s.font)
        return s.font != nullptr || length == 0;
    Realised& f = *s.font;
    const bool update_position = st.text_align & TA_UPDATECP;
    const Point origin = dc.to_device(update_position ? st.position : Point { x, y });

    // Glyphs and their advances in device pixels, and the font of each (a fallback font draws the
    // characters the selected one lacks).
    std::vector<cairo_glyph_t> glyphs;
    std::vector<Realised*> fonts;
    glyphs.reserve(std::size_t(length));
    fonts.reserve(std::size_t(length));
    int pen = 0, breaks_seen = 0;
    const int breaks_total = st.justify_count;
    for (int i = 0; i < length; ++i) {
        const int start = i;
        std::uint32_t const c = code_point_at(text, length, i);
        const Glyph g = glyph_of(f, c);
        glyphs.push_back({ g.index, double(pen), 0 });
        fonts.push_back(g.font);
        int step;
        if (advances) {
            int logical = advances[start];
            if (i > start)
                logical += advances[i];
            step = dc.is_scaled() ? int(std::lround(logical * dc.scale_x())) : logical;
        } else {
            step = g.font->advance(g.index);
            if (c == ' ' && breaks_total > 0 && breaks_seen < breaks_total) {
                // The extra space is spread over the break characters, the first ones taking the rest.
                const int share = st.justify_extra / breaks_total, rest = st.justify_extra % breaks_total;
                step += share + (breaks_seen < rest ? 1 : 0);
                ++breaks_seen;
            }
        }
        pen += step;
    }
    const int width = pen;
    const double angle = s.object->description.escapement * 3.14159265358979323846 / 1800.0;
    int ox = 0;
    switch (st.text_align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT:
        ox = -width;
        break;
    case TA_CENTER:
        ox = -width / 2;
        break;
    default:
        break;
    }
    int baseline = 0;
    switch (st.text_align & TA_VERTICAL_MASK) {
    case TA_BASELINE:
        baseline = 0;
        break;
    case TA_BOTTOM:
        baseline = -f.metrics.descent;
        break;
    default:
        baseline = f.metrics.ascent;
        break;
    }
    for (auto& g : glyphs) {
        g.x += ox;
        g.y = baseline;
    }
    if (update_position) {
        const int logical = to_logical(dc, width, false);
        dc.state.position.x += (st.text_align & TA_HORIZONTAL_MASK) == TA_RIGHT ? -logical : logical;
    }

    if (dc.path_open) {
        cairo_t* cr = dc.path_cr;
        cairo_save(cr);
        cairo_translate(cr, origin.x, origin.y);
        cairo_rotate(cr, -angle);
        runs_of_one_font(glyphs, fonts, [&](Realised& font, const cairo_glyph_t* run, int count) {
            cairo_set_scaled_font(cr, font.scaled);
            cairo_glyph_path(cr, run, count);
        });
        cairo_restore(cr);
        return true;
    }
    // An opaque background behind an upright text cell.
    if (st.bk_mode == OPAQUE && !(options & ETO_OPAQUE) && angle == 0) {
        BrushObject bk;
        bk.color = st.bk_color;
        Region cell(Rect { origin.x + ox, origin.y + baseline - f.metrics.ascent, origin.x + ox + width,
            origin.y + baseline + f.metrics.descent });
        if ((options & ETO_CLIPPED) && rect)
            cell.intersect(device_rect);
        area_paint(dc, cell, &bk, 0xF0);
    }
    cairo_t* cr = dc.vector;
    const bool own = !cr;
    if (own)
        cr = cairo_for(dc,
            s.object->description.quality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE
                                                                    : CAIRO_ANTIALIAS_GRAY);
    if (!cr)
        return true;
    cairo_save(cr);
    if (!own && dc.state.clip) {
        for (const Rect& r : dc.state.clip->rects_get())
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_clip(cr);
    }
    if ((options & ETO_CLIPPED) && rect) {
        cairo_rectangle(cr, device_rect.left, device_rect.top, device_rect.width(), device_rect.height());
        cairo_clip(cr);
    }
    cairo_translate(cr, origin.x, origin.y);
    cairo_rotate(cr, -angle);
    font_cairo_color_set(cr, st.text_color);
    runs_of_one_font(glyphs, fonts, [&](Realised& font, const cairo_glyph_t* run, int count) {
        cairo_set_scaled_font(cr, font.scaled);
        cairo_show_glyphs(cr, run, count);
    });
    // Underline and strike-out as solid bars under and through the run.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (s.object->description.underline) {
        cairo_rectangle(cr, ox, baseline + f.underline_position, width, f.underline_thickness);
        cairo_fill(cr);
    }
    if (s.object->description.strike_out) {
        cairo_rectangle(cr, ox, baseline - f.strike_position, width, f.strike_thickness);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (own)
        cairo_destroy(cr);
    return true;
}

bool font_family_is_installed(const std::u16string& family)
{
    if (family.empty())
        return false;
    std::string const name = utf16_to_utf8(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    bool found = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::vector<FontFamily> font_families_list()
{
    std::vector<FontFamily> out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_SCALABLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::u16string, FontFamily> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        FontFamily f;
        f.name = utf8_to_utf16(reinterpret_cast<const char*>(name));
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        f.pitch = spacing >= FC_MONO ? FIXED_PITCH : VARIABLE_PITCH;
        FcBool scalable = FcTrue;
        FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
        f.font_type = scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        families.emplace(f.name, f);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (auto& [name, f] : families)
        out.push_back(f);
    return out;
}

} // namespace os
