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
//
// A text with letters of a right-to-left script or of one whose letters join (see SHAPED_UNITS) is laid
// out apart: ICU's bidirectional algorithm splits it into runs in visual order, each run into pieces of
// one font, and HarfBuzz shapes the pieces that hold such letters (the others keep the glyph-by-glyph
// layout above). Its glyphs stand at HarfBuzz's fractional positions; its units get whole-pixel parts
// of the run, which measuring reports and which given advances move.

#include "framework/os/drawing/font_internal.h"
#include "framework/os/drawing/gdi_internal.h"
#include "framework/os/utf.h"
#include "framework/os/window/window_system.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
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

    // What a realised font is made from: the description's face, its device size and style. Text calls
    // look their font up many times a paint, so the key is built without allocating.
    struct RealisedKey {
        char16_t face[32] = {};
        int height = 0, width = 0, weight = 0, italic = 0, quality = 0, pitch = 0;
        bool operator==(const RealisedKey&) const = default;
    };
    struct RealisedKeyHash {
        std::size_t operator()(const RealisedKey& k) const
        {
            std::size_t h
                = std::hash<std::u16string_view>()(std::u16string_view(k.face, face_length(k.face)));
            for (int v : { k.height, k.width, k.weight, k.italic, k.quality, k.pitch })
                h = (h ^ std::size_t(unsigned(v))) * 0x100000001B3ull;
            return h;
        }
    };

    std::unordered_map<RealisedKey, std::unique_ptr<Realised>, RealisedKeyHash>& realised_cache()
    {
        static auto* cache
            = new std::unordered_map<RealisedKey, std::unique_ptr<Realised>, RealisedKeyHash>();
        return *cache;
    }

    int quality_of(const LogFont& d)
    {
        return d.quality;
    }

    // A font's height and width (0: the face's own) in the context's device pixels.
    struct DeviceSize {
        int height = 0;
        int width = 0;
    };
    DeviceSize device_size_of(const Dc& dc, const LogFont& d)
    {
        const double sy = std::abs(dc.scale_y()), sx = std::abs(dc.scale_x());
        return { d.height == 0 ? 16 : std::max(1, int(std::lround(std::abs(d.height) * sy))),
            d.width == 0 ? 0 : std::max(1, int(std::lround(std::abs(d.width) * sx))) };
    }

    Realised* realise(const Dc& dc, const LogFont& d)
    {
        const auto [device_height, device_width] = device_size_of(dc, d);
        RealisedKey key;
        std::copy_n(d.face, face_length(d.face), key.face);
        key.height = d.height > 0 ? device_height : -device_height;
        key.width = device_width;
        key.weight = d.weight;
        key.italic = d.italic;
        key.quality = quality_of(d);
        key.pitch = d.pitch_and_family & 3;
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

    // ---- Shaping and the bidirectional order ----------------------------------------------------------

    // The UTF-16 units that make a text shaped: letters of the right-to-left scripts and of the scripts
    // whose letters join or change with their neighbours, and the direction controls. Sorted.
    constexpr std::pair<char16_t, char16_t> SHAPED_UNITS[] = {
        { 0x0590, 0x08FF }, // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic
        { 0x0900, 0x0DFF }, // the Indic scripts
        { 0x0E00, 0x0FFF }, // Thai, Lao, Tibetan
        { 0x1000, 0x109F }, // Myanmar
        { 0x1780, 0x18AF }, // Khmer, Mongolian
        { 0x200E, 0x200F }, // the left-to-right and right-to-left marks
        { 0x202A, 0x202E }, // embeddings and overrides
        { 0x2066, 0x2069 }, // isolates
        { 0xD802, 0xD803 }, // high surrogates of the right-to-left scripts at U+10800..U+10FFF
        { 0xD83A, 0xD83B }, // Adlam and the Arabic mathematical letters at U+1E800..U+1EFFF
        { 0xFB1D, 0xFDFF }, // Hebrew and Arabic presentation forms
        { 0xFE70, 0xFEFE },
    };

    bool unit_is_shaped(char16_t u)
    {
        if (u < SHAPED_UNITS[0].first)
            return false;
        for (const auto& [first, last] : SHAPED_UNITS) {
            if (u < first)
                return false;
            if (u <= last)
                return true;
        }
        return false;
    }

    bool is_low_surrogate_after_high(const char16_t* text, int i)
    {
        return i > 0 && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800
            && text[i - 1] < 0xDC00;
    }

    // A glyph of a shaped text at its place from the run's start (device pixels, y down from the
    // baseline), with the units of its cluster.
    struct ShapedGlyph {
        Realised* font = nullptr;
        FT_UInt index = 0;
        double x = 0, y = 0;
        int first = 0, count = 1;
    };

    // A text laid out in its visual order: the glyphs from left to right and, per unit in logical order,
    // the part of the run it has.
    struct ShapedText {
        std::vector<ShapedGlyph> glyphs;
        std::vector<double> left, width;
        std::vector<std::uint8_t> right_to_left;
        double total = 0;
    };

    // The font a character of a shaped text is drawn in: a mark or a joiner stays in the font of the
    // character before it when that font has it, so that the two are shaped together.
    Realised* shaped_font_of(Realised& f, Realised* previous, std::uint32_t c)
    {
        if (previous) {
            const auto category = u_charType(UChar32(c));
            const bool joins = category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK
                || category == U_COMBINING_SPACING_MARK || c == 0x200C || c == 0x200D;
            if (joins && FT_Get_Char_Index(previous->entry->face, c) != 0)
                return previous;
        }
        return glyph_of(f, c).font;
    }

    // Lays out the characters text[start, end) of one font and one direction at the pen, glyph by
    // glyph from their own advances (a right-to-left piece reversed, its brackets mirrored).
    void piece_place_plain(ShapedText& out, Realised& f, const char16_t* text, int length, int start, int end,
        bool rtl, double& pen)
    {
        std::vector<std::pair<int, std::uint32_t>> chars;
        for (int i = start; i < end; ++i) {
            const int at = i;
            chars.emplace_back(at, code_point_at(text, length, i));
        }
        if (rtl)
            std::reverse(chars.begin(), chars.end());
        for (const auto& [at, c] : chars) {
            const Glyph g = glyph_of(f, rtl ? std::uint32_t(u_charMirror(UChar32(c))) : c);
            const int units = c >= 0x10000 ? 2 : 1;
            out.glyphs.push_back({ g.font, g.index, pen, 0, at, units });
            const double advance = g.font->advance(g.index);
            out.left[std::size_t(at)] = pen;
            out.width[std::size_t(at)] = advance;
            if (units == 2)
                out.left[std::size_t(at + 1)] = pen;
            pen += advance;
        }
    }

    // Shapes the characters text[start, end) in one font and one direction with HarfBuzz (the whole
    // text is the context, so letters join across the piece's ends) and lays them out at the pen. The
    // units of a cluster share its width, placed in the piece's direction.
    void piece_place_shaped(ShapedText& out, Realised& font, const char16_t* text, int length, int start,
        int end, bool rtl, double& pen)
    {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(
            buffer, reinterpret_cast<const std::uint16_t*>(text), length, unsigned(start), end - start);
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_internal::hb_font_of(font.entry->face), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Each cluster runs from its first unit to the first unit of the next cluster in logical order.
        std::vector<int> firsts;
        for (unsigned i = 0; i < count; ++i)
            firsts.push_back(int(infos[i].cluster));
        std::sort(firsts.begin(), firsts.end());
        firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
        auto cluster_end = [&](int first) {
            auto next = std::upper_bound(firsts.begin(), firsts.end(), first);
            return next == firsts.end() ? end : *next;
        };
        const double sx = font.units * font.x_scale, sy = font.units;
        unsigned i = 0;
        while (i < count) {
            const int first = int(infos[i].cluster), last = cluster_end(first);
            const double cluster_left = pen;
            for (; i < count && int(infos[i].cluster) == first; ++i) {
                out.glyphs.push_back({ &font, infos[i].codepoint, pen + positions[i].x_offset * sx,
                    -positions[i].y_offset * sy, first, last - first });
                pen += positions[i].x_advance * sx;
            }
            // The width goes to the units a caret can stand before: not to the second half of a pair.
            int stops = 0;
            for (int u = first; u < last; ++u)
                stops += !is_low_surrogate_after_high(text, u);
            const double share = (pen - cluster_left) / std::max(stops, 1);
            int k = 0;
            for (int u = first; u < last; ++u) {
                const bool stop = !is_low_surrogate_after_high(text, u);
                const int slot = rtl ? stops - k - (stop ? 1 : 0) : k - (stop ? 0 : 1);
                out.left[std::size_t(u)] = cluster_left + share * std::max(slot, 0);
                out.width[std::size_t(u)] = stop ? share : 0;
                k += stop;
            }
        }
        hb_buffer_destroy(buffer);
    }

    // Lays a text out in the bidirectional order of a paragraph read left to right, the program's own
    // direction (a line that begins with a right-to-left name keeps its rank and figures where a reader
    // of the program looks for them; text that wants the other direction says so with the embedding and
    // isolate controls), and shapes the pieces that need it; the other pieces keep the glyph-by-glyph
    // layout.
    ShapedText text_shape(Realised& f, const char16_t* text, int length)
    {
        ShapedText out;
        const auto n = std::size_t(length);
        out.left.assign(n, 0);
        out.width.assign(n, 0);
        out.right_to_left.assign(n, 0);
        struct Run {
            int start = 0, length = 0;
            bool rtl = false;
        };
        std::vector<Run> runs;
        UErrorCode status = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(length, 0, &status);
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text), length, UBIDI_LTR, nullptr, &status);
        const int run_count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
        for (int i = 0; U_SUCCESS(status) && i < run_count; ++i) {
            Run r;
            r.rtl = ubidi_getVisualRun(bidi, i, &r.start, &r.length) == UBIDI_RTL;
            runs.push_back(r);
        }
        if (bidi)
            ubidi_close(bidi);
        if (U_FAILURE(status) || runs.empty())
            runs = { Run { 0, length, false } };

        double pen = 0;
        for (const Run& run : runs) {
            // The run's pieces in logical order: characters of one font, shaped or not.
            struct Piece {
                int start = 0, end = 0;
                Realised* font = nullptr;
                bool shaped = false;
            };
            std::vector<Piece> pieces;
            Realised* previous = nullptr;
            for (int i = run.start; i < run.start + run.length; ++i) {
                const int at = i;
                const bool shaped = unit_is_shaped(text[i]);
                const std::uint32_t c = code_point_at(text, length, i);
                Realised* font = shaped_font_of(f, previous, c);
                if (pieces.empty() || pieces.back().font != font)
                    pieces.push_back({ at, at, font, false });
                pieces.back().end = i + 1;
                pieces.back().shaped = pieces.back().shaped || shaped;
                previous = font;
            }
            if (run.rtl)
                std::reverse(pieces.begin(), pieces.end());
            for (const Piece& p : pieces) {
                if (p.shaped)
                    piece_place_shaped(out, *p.font, text, length, p.start, p.end, run.rtl, pen);
                else
                    piece_place_plain(out, f, text, length, p.start, p.end, run.rtl, pen);
            }
            for (int i = run.start; i < run.start + run.length; ++i)
                out.right_to_left[std::size_t(i)] = run.rtl;
        }
        out.total = pen;
        return out;
    }

    // Advances a caller gives in logical units, in device pixels.
    std::vector<int> device_advances(const Dc& dc, const int* advances, int length)
    {
        std::vector<int> out(advances, advances + length);
        if (dc.is_scaled())
            for (int& a : out)
                a = int(std::lround(a * dc.scale_x()));
        return out;
    }

    // Whole-pixel widths of the units of a shaped text, in logical order, that add up to its rounded
    // width; and the left edges these widths give the units laid side by side in their visual order.
    std::vector<int> shaped_advances(const ShapedText& s)
    {
        std::vector<int> out(s.width.size());
        double sum = 0;
        for (std::size_t u = 0; u < out.size(); ++u) {
            const double next = sum + s.width[u];
            out[u] = int(std::lround(next) - std::lround(sum));
            sum = next;
        }
        return out;
    }

    std::vector<int> visual_lefts(const ShapedText& s, const std::vector<int>& advances)
    {
        std::vector<std::size_t> order(s.left.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (s.left[a] != s.left[b])
                return s.left[a] < s.left[b];
            return s.right_to_left[a] ? a > b : a < b;
        });
        std::vector<int> lefts(order.size());
        int pen = 0;
        for (std::size_t u : order) {
            lefts[u] = pen;
            pen += advances[u];
        }
        return lefts;
    }

    // How far each unit of a shaped text moves when its units take the widths a caller gives (device
    // pixels): from its place under the text's own whole-pixel widths to its place under those. A
    // cluster moves with its first unit, so that the text's own widths draw it as shaped.
    std::vector<int> shaped_shifts(const ShapedText& s, const std::vector<int>& given)
    {
        const std::vector<int> own = visual_lefts(s, shaped_advances(s));
        std::vector<int> shifts = visual_lefts(s, given);
        for (std::size_t u = 0; u < shifts.size(); ++u)
            shifts[u] -= own[u];
        return shifts;
    }

    // The layouts of the shaped texts drawn and measured last, per font: a window measures a name before
    // it draws it, and repaints the same names. Fonts live for the process, so they are safe keys.
    constexpr std::size_t SHAPED_KEPT_MAX = 256;

    const ShapedText& text_shape_kept(Realised& f, const char16_t* text, int length)
    {
        static auto* kept
            = new std::unordered_map<const Realised*, std::unordered_map<std::u16string, ShapedText>>();
        auto& of_font = (*kept)[&f];
        std::u16string key(text, std::size_t(length));
        auto it = of_font.find(key);
        if (it != of_font.end())
            return it->second;
        if (of_font.size() >= SHAPED_KEPT_MAX)
            of_font.clear();
        return of_font.emplace(std::move(key), text_shape(f, text, length)).first->second;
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
    if (window_system_is_unseen())
        return false; // the nominal face of windows nobody sees has no face file (nor kerning)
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

namespace {

    // A font's measures as a nominal face of its size would have them, found without opening a face: for
    // windows nobody sees, whose text is laid out but never drawn (every character as wide as the average
    // one, no kerning). The proportions are those of a common
    // sans-serif face (ascent and descent of the em, average and widest character).
    TextMetrics nominal_metrics(const Dc& dc, const LogFont& d)
    {
        constexpr double ASCENT_OF_EM = 0.905, DESCENT_OF_EM = 0.212, LINE_GAP_OF_EM = 0.033;
        constexpr double AVERAGE_WIDTH_OF_EM = 0.441, WIDEST_OF_EM = 2.0;
        const auto [device_height, device_width] = device_size_of(dc, d);
        // A positive height is the cell (ascent plus descent), a negative one the em.
        const double em = d.height > 0 ? device_height / (ASCENT_OF_EM + DESCENT_OF_EM) : device_height;
        TextMetrics m;
        m.ascent = int(std::lround(em * ASCENT_OF_EM));
        m.descent = int(std::lround(em * DESCENT_OF_EM));
        m.height = m.ascent + m.descent;
        m.internal_leading = std::max(0, m.height - int(std::lround(em)));
        m.external_leading = int(std::lround(em * LINE_GAP_OF_EM));
        const double x_scale = device_width > 0 ? device_width / (em * AVERAGE_WIDTH_OF_EM) : 1.0;
        m.ave_char_width = std::max(1, int(std::lround(em * AVERAGE_WIDTH_OF_EM * x_scale)));
        m.max_char_width = int(std::lround(em * WIDEST_OF_EM * x_scale));
        m.weight = d.weight == 0 ? FW_NORMAL : d.weight;
        m.italic = d.italic;
        m.charset = d.charset;
        m.first_char = 0x20;
        m.last_char = 0xFFFC;
        m.default_char = 0x1F;
        const bool fixed = (d.pitch_and_family & 3) == FIXED_PITCH;
        m.pitch_and_family = std::uint8_t((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
        return m;
    }

} // namespace

bool text_metrics_get(DeviceContextHandle handle, TextMetrics& out)
{
    Selected s;
    if (window_system_is_unseen()) {
        s.dc = dc_find(handle);
        if (!s.dc || !s.dc->state.font)
            return false;
        s.object = s.dc->state.font.get();
        out = nominal_metrics(*s.dc, s.object->description);
    } else {
        s = selected_font(handle);
        if (!s.font)
            return false;
        out = s.font->metrics;
    }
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
    if (window_system_is_unseen()) {
        TextMetrics nominal;
        if (!out || last < first || last > 0x10FFFF || !text_metrics_get(handle, nominal))
            return false;
        std::fill(out, out + (last - first + 1), AbcWidths { 0, nominal.ave_char_width, 0 });
        return true;
    }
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
    if (window_system_is_unseen()) {
        TextMetrics nominal;
        if (!out || last < first || last > 0x10FFFF || !text_metrics_get(handle, nominal))
            return false;
        std::fill(out, out + (last - first + 1), nominal.ave_char_width);
        return true;
    }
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
    if (window_system_is_unseen())
        return 0; // the nominal face has no pairs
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
    if (window_system_is_unseen()) {
        TextMetrics nominal;
        if (!text || length < 0 || !text_metrics_get(handle, nominal))
            return false;
        out = { length * nominal.ave_char_width, nominal.height };
        return true;
    }
    Selected s = selected_font(handle);
    if (!s.font || !text || length < 0)
        return false;
    if (text_needs_shaping(text, length)) {
        const ShapedText& shaped = text_shape_kept(*s.font, text, length);
        out = { to_logical(*s.dc, int(std::lround(shaped.total)), false),
            to_logical(*s.dc, s.font->metrics.height, true) };
        return true;
    }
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

bool text_needs_shaping(const char16_t* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (unit_is_shaped(text[i]))
            return true;
    return false;
}

bool text_units_place(
    DeviceContextHandle handle, const char16_t* text, int length, const int* advances, TextUnitPlace* out)
{
    Selected s = selected_font(handle);
    if (!s.font || !text || !out || length < 0)
        return false;
    const ShapedText& shaped = text_shape_kept(*s.font, text, length);
    const std::vector<int> widths
        = advances ? device_advances(*s.dc, advances, length) : shaped_advances(shaped);
    const std::vector<int> lefts = visual_lefts(shaped, widths);
    for (int i = 0; i < length; ++i) {
        const auto u = std::size_t(i);
        out[i] = { advances ? advances[i] : to_logical(*s.dc, widths[u], false),
            to_logical(*s.dc, lefts[u], false), shaped.right_to_left[u] != 0 };
    }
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
    const bool shaping = text_needs_shaping(text, length);
    if (shaping) {
        // Shaped and in visual order; given advances move the clusters to the units' widths.
        const ShapedText& shaped = text_shape_kept(f, text, length);
        std::vector<int> shifts;
        if (advances) {
            const std::vector<int> given = device_advances(dc, advances, length);
            shifts = shaped_shifts(shaped, given);
            pen = int(std::accumulate(given.begin(), given.end(), std::int64_t(0)));
        } else {
            pen = int(std::lround(shaped.total));
        }
        for (const ShapedGlyph& g : shaped.glyphs) {
            glyphs.push_back({ g.index, g.x + (advances ? shifts[std::size_t(g.first)] : 0), g.y });
            fonts.push_back(g.font);
        }
    }
    for (int i = 0; i < length && !shaping; ++i) {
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
        g.y += baseline;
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
