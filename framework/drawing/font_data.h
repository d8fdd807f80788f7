#pragma once
// A font as one canvas has realised it: the requested spec, the shared font it holds, and every
// measure needed to size text without asking the device context again (metrics, A/B/C widths of the
// 256 narrow characters, kerning pairs, widths of wide characters met so far). Only the first use of a
// wide character of 128 or above (or a surrogate pair) asks the context, which must then have this
// font selected.
//
// Narrow text is bytes in the ANSI code page; wide text is UTF-16. All measures are in the canvas's
// logical units. The fields are plain data so that a test can fill in a font of its own.

#include "framework/containers/hash_table.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/font_spec.h"
#include "framework/os/types.h"

#include <cstdint>
#include <memory>

template <typename T> class FlatVector;

struct AbcWidth {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t total() const { return a + b + c; }
};

// A length meaning "up to the terminating zero".
inline constexpr int32_t FONT_TEXT_TO_TERMINATOR = 0x7FFFFFFF;

class FontData {
public:
    FontData() = default;
    ~FontData() { clear(); }
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    // ---- Lifetime ----
    // Back to the state of a new FontData: metrics zeroed, tables emptied, resource released.
    void reset();
    // Gives the shared font back and empties the kerning and wide-width tables.
    void clear();
    void resource_set(FontResource* shared);
    os::FontHandle font_get() const { return resource ? resource->font : os::FontHandle {}; }

    // ---- Metrics ----
    // Reads metrics, widths and kerning pairs of the font selected in the context; once per FontData.
    void metrics_fill(os::DeviceContextHandle hdc);
    // Every character ave_char_width wide.
    void fixed_widths_fill();
    // Adds a kerning pair (stored only when the amount is not 0).
    void kerning_add(char16_t first, char16_t second, int32_t amount);
    int32_t kerning_get(uint32_t first, uint32_t second) const
    {
        if (m_positioning_kerning)
            return kerning_positioning_find(first, second);
        if (!m_kerning_firsts || first > 0xFFFF || !(m_kerning_firsts[first >> 6] >> (first & 63) & 1))
            return 0;
        return kerning_find(first, second);
    }
    int32_t kerning_count() const { return kerning.count(); }
    // Looks kerning pairs up one at a time in the font's positioning table through the context (which
    // must stay valid while the FontData is used), caching every answer. metrics_fill turns this on for
    // a font that keeps its pairs there and has no 'kern' table.
    void kerning_positioning_use(os::DeviceContextHandle hdc);
    bool is_kerning_positioning() const { return m_positioning_kerning; }

    // ---- Widths ----
    int32_t text_width_get(const char* text, int32_t max_length) const;
    // The width plus the overhang of the first character's negative A and the last one's negative C.
    int32_t text_extent_get(const char* text, int32_t max_length) const;
    // The widest extent of the lines (split at CR and LF).
    int32_t text_lines_width_get(const char* text, int32_t max_length) const;
    int32_t text_width_wide_get(const char16_t* text, int32_t max_length, os::DeviceContextHandle hdc);
    // Per-character advances (A + B, plus C except for a last character with C <= 0, plus the kerning
    // with the next); `leading_overhang` gets -A of the first character when negative. Returns the sum.
    int32_t advances_get(const char* text, int32_t count, int32_t* advances, int32_t* leading_overhang) const;
    // The same per UTF-16 unit: a surrogate pair's advance is at its high unit and 0 at its low unit. A
    // text that text output shapes (os::text_needs_shaping) has its units' parts of the shaped run, as
    // the context's selected font lays it out; the wide width is their sum.
    int32_t advances_wide_get(const char16_t* text, int32_t count, int32_t* advances,
        int32_t* leading_overhang, os::DeviceContextHandle hdc);
    int32_t widths_list_fill(FlatVector<int32_t>& list, const char* text, int32_t length) const;
    // Fills the list and spreads the difference between its sum and the target over the entries.
    void widths_list_stretch(
        FlatVector<int32_t>& list, int32_t target, const char* text, int32_t length) const;
    int32_t max_char_width_get();
    float typical_char_width_get() const;
    AbcWidth char_abc_wide_get(char16_t unit, os::DeviceContextHandle hdc);
    // The widths of a surrogate pair as one character; any other pair measures the first unit.
    AbcWidth pair_abc_wide_get(char16_t high, char16_t low, os::DeviceContextHandle hdc);
    int32_t char_width_wide_get(char16_t unit, os::DeviceContextHandle hdc)
    {
        return char_abc_wide_get(unit, hdc).total();
    }

    // ---- Data ----
    FontSpec spec;
    FontResource* resource = nullptr; // shared; its font may be none
    bool metrics_filled = false;
    int32_t fixed_width = 0; // the advance of every character of a fixed-pitch font, else 0
    int32_t max_char_width = 0;
    int32_t ave_char_width = 0;
    int32_t height = 0;
    int32_t internal_leading = 0;
    int32_t leading_third_get() const { return internal_leading / 3; }
    int32_t external_leading = 0;
    int32_t descent = 0;
    int32_t ascent = 0;
    AbcWidth abc[256];
    int32_t widths[256] = {};
    HashTable<int32_t, int32_t> kerning; // first << 16 | second -> amount
    HashTable<int32_t, int32_t> wide_widths; // code point -> width

private:
    int32_t kerning_find(uint32_t first, uint32_t second) const;
    int32_t kerning_positioning_find(uint32_t first, uint32_t second) const;
    int32_t wide_width_measure(
        int32_t code_point, const char16_t* units, int32_t count, os::DeviceContextHandle hdc);

    // One bit per first unit that starts a kerning pair, so most lookups end without the table.
    std::unique_ptr<uint64_t[]> m_kerning_firsts;
    bool m_positioning_kerning = false;
    os::DeviceContextHandle m_positioning_dc {};
    mutable HashTable<int32_t, int32_t> m_positioning_pairs; // every answer so far, zeros included
};
CONTAINER_ELEMENT_NAME(FontData, "class FontData");

// The kerning pairs buffer of the platform's kerning queries (8-byte pairs). For 0 or less it is
// emptied; when short it is reallocated to exactly count pairs (false, and empty, when that fails);
// otherwise the block is kept.
bool kerning_buffer_resize(int32_t count);
int32_t kerning_buffer_capacity();
