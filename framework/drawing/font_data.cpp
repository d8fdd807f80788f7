// Metrics and width arithmetic of a realised font.

#include "framework/drawing/font_data.h"

#include "framework/containers/flat_vector.h"
#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/core/numeric.h"
#include "framework/drawing/drawing_internal.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/font_kerning.h"
#include "framework/os/drawing/gdi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t FONT_DATA_TABLE_START_ENTRIES = 50;
constexpr double FONT_DATA_TABLE_LOAD = 4;
constexpr double FONT_DATA_TABLE_GROWTH = 2.5;
constexpr int32_t KERNING_PAIRS_MAX = 32768;

int32_t narrow_length(const char* text, int32_t max_length)
{
    return cstr_length_max(text, max_length);
}
int32_t wide_length(const char16_t* text, int32_t max_length)
{
    return wcstr_length_max(text, max_length);
}

bool is_high_surrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The kerning pairs buffer shared by every metrics fill.
struct KerningBuffer {
    std::unique_ptr<os::KerningPair[]> pairs;
    int32_t capacity = 0;
};
KerningBuffer& kerning_buffer()
{
    static KerningBuffer buffer;
    return buffer;
}

void table_start(HashTable<int32_t, int32_t>& table)
{
    table.ensure_bucket_count(FONT_DATA_TABLE_START_ENTRIES);
}

} // namespace

// The table is built on the first call with the code page of that moment and is not rebuilt
// afterwards. A byte that has no wide character keeps its own value.
const char16_t* drawing_internal::ansi_units()
{
    static const struct Table {
        char16_t units[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                if (!char_to_wide_char(i, &units[i], ansi_code_page_get()))
                    units[i] = char16_t(i);
        }
    } table;
    return table.units;
}

bool kerning_buffer_resize(int32_t count)
{
    KerningBuffer& b = kerning_buffer();
    if (count <= 0) {
        b.pairs.reset();
        b.capacity = 0;
        return true;
    }
    if (b.capacity >= count)
        return true;
    // Old pairs are not carried over, so the caller has to fill the buffer again. The new block is
    // allocated before the old one is freed.
    b.pairs.reset(new (std::nothrow) os::KerningPair[size_t(count)]);
    b.capacity = b.pairs ? count : 0;
    return b.pairs != nullptr;
}

int32_t kerning_buffer_capacity()
{
    return kerning_buffer().capacity;
}

// ---- Lifetime ------------------------------------------------------------------------------------------

void FontData::clear()
{
    // The spec, the metrics and the narrow widths stay as they are; reset() is what zeroes those.
    if (resource)
        font_resource_release(resource);
    resource = nullptr;
    kerning.clear();
    wide_widths.clear();
    m_kerning_firsts.reset();
    m_positioning_kerning = false;
    m_positioning_dc = os::DeviceContextHandle {};
    m_positioning_pairs.clear();
}

void FontData::reset()
{
    clear();
    spec = FontSpec();
    metrics_filled = false;
    fixed_width = max_char_width = ave_char_width = height = 0;
    internal_leading = external_leading = descent = ascent = 0;
    for (int i = 0; i < 256; ++i) {
        abc[i] = AbcWidth {};
        widths[i] = 0;
    }
}

// Takes over one use of the shared font: clear() will release it later, so the caller must already
// have acquired it. The font held before is released first.
void FontData::resource_set(FontResource* shared)
{
    clear();
    resource = shared;
}

// ---- Metrics -------------------------------------------------------------------------------------------

void FontData::fixed_widths_fill()
{
    // Needs ave_char_width to be set already. An average of 7 gives 0/7/0 for all 256 characters,
    // and the nonzero fixed_width lets text_width_get answer 35 for five characters without a
    // loop.
    fixed_width = ave_char_width;
    for (int i = 0; i < 256; ++i) {
        abc[i] = AbcWidth { 0, fixed_width, 0 };
        widths[i] = fixed_width;
    }
}

void FontData::kerning_add(char16_t first, char16_t second, int32_t amount)
{
    if (amount == 0)
        return;
    table_start(kerning);
    // The first unit takes the upper half of the key: 0x41 followed by 0x56 is stored under
    // 0x410056. kerning_find builds its key the same way.
    kerning.set(int32_t(uint32_t(first) << 16 | second), amount);
    if (!m_kerning_firsts) {
        // One bit for each of the 65536 possible first units makes 1024 words, or 8192 bytes, so
        // the set is allocated only when a font really has a pair.
        m_kerning_firsts.reset(new uint64_t[0x10000 / 64]);
        std::memset(m_kerning_firsts.get(), 0, 0x10000 / 8);
    }
    // Unit 65 sets bit 1 of word 1. Without this bit kerning_get would answer 0 and the stored
    // pair would not be found.
    m_kerning_firsts[first >> 6] |= uint64_t(1) << (first & 63);
}

// A null context turns the mode off. Cached answers are dropped because they belong to the
// previous context.
void FontData::kerning_positioning_use(os::DeviceContextHandle hdc)
{
    m_positioning_kerning = !os::is_null(hdc);
    m_positioning_dc = hdc;
    m_positioning_pairs.clear();
}

int32_t FontData::kerning_positioning_find(uint32_t first, uint32_t second) const
{
    // Only 16-bit units fit the two halves of the key; a larger value would run into the other
    // half.
    if (first > 0xFFFF || second > 0xFFFF)
        return 0;
    const int32_t key = int32_t(first << 16 | second);
    m_positioning_pairs.ensure_bucket_count(FONT_DATA_TABLE_START_ENTRIES);
    if (const int32_t* known = m_positioning_pairs.find(key))
        return *known;
    int amount = 0;
    if (!os::kerning_pair_positioning_get(
            m_positioning_dc, font_get(), char16_t(first), char16_t(second), amount))
        return 0; // not cached: the context may come back
    m_positioning_pairs.set(key, amount);
    m_positioning_pairs.grow_if_needed(FONT_DATA_TABLE_LOAD, FONT_DATA_TABLE_GROWTH);
    return amount;
}

int32_t FontData::kerning_find(uint32_t first, uint32_t second) const
{
    // The cast is there only to call find; nothing is added to the table.
    const int32_t* amount
        = const_cast<HashTable<int32_t, int32_t>&>(kerning).find(int32_t(first << 16 | second));
    return amount ? *amount : 0;
}

// Works down through fallbacks. A fixed-pitch font gets one width for all characters; otherwise
// A/B/C widths are read, then plain widths, then the average is used. Kerning comes last, from the
// pair list or, when that is empty, from the positioning table.
void FontData::metrics_fill(os::DeviceContextHandle hdc)
{
    if (os::is_null(hdc))
        return;
    metrics_filled = true;
    kerning.clear();
    m_kerning_firsts.reset();
    m_positioning_kerning = false;
    os::TextMetrics tm;
    if (!os::text_metrics_get(hdc, tm))
        return;
    height = tm.height;
    // At least 1, because fixed_widths_fill copies this into fixed_width, where 0 means a
    // proportional font.
    ave_char_width = std::max(tm.ave_char_width, 1);
    internal_leading = tm.internal_leading;
    external_leading = tm.external_leading;
    descent = tm.descent;
    ascent = tm.ascent;
    max_char_width = tm.max_char_width;
    // The platform's flag reads backwards: the bit is set for a variable-pitch font and clear for
    // a fixed-pitch one.
    if (!(tm.pitch_and_family & os::TMPF_FIXED_PITCH)) {
        fixed_widths_fill();
        return;
    }
    fixed_width = 0;
    const char16_t* units = drawing_internal::ansi_units();
    bool measured = true;
    for (int i = 0; i < 256 && measured; ++i) {
        os::AbcWidths w;
        measured = os::char_abc_widths_get(hdc, units[i], units[i], &w);
        abc[i] = AbcWidth { w.a, w.b, w.c };
        widths[i] = w.a + w.b + w.c;
    }
    // The platform gives A/B/C widths only for some kinds of font. This second pass starts again
    // at 0 and so overwrites what the first one stored before it failed; the whole width goes into
    // B.
    if (!measured) {
        measured = true;
        for (int i = 0; i < 256 && measured; ++i) {
            int w = 0;
            measured = os::char_widths_get(hdc, units[i], units[i], &w);
            abc[i] = AbcWidth { 0, w, 0 };
            widths[i] = w;
        }
        if (!measured) {
            fixed_widths_fill();
            return;
        }
    }
    if (spec.flags & FONT_NO_KERNING)
        return;
    // Without a buffer the call only reports how many pairs there are.
    const int32_t available = os::kerning_pairs_get(hdc, nullptr, 0);
    if (available <= 0) {
        if (!os::is_null(font_get()) && os::font_kerning_is_positioning_only(hdc, font_get()))
            kerning_positioning_use(hdc);
        return;
    }
    const int32_t count = std::min(available, KERNING_PAIRS_MAX);
    if (!kerning_buffer_resize(count))
        return;
    os::KerningPair* pairs = kerning_buffer().pairs.get();
    // A short answer would leave part of the shared buffer holding pairs of an earlier font, so
    // the font then goes without kerning.
    if (os::kerning_pairs_get(hdc, pairs, count) != count)
        return;
    // Slightly more buckets than pairs, set before the inserts: 100 pairs ask for 126 buckets.
    kerning.set_bucket_count(int32_t((count + 1) * 1.25));
    for (int32_t i = 0; i < count; ++i)
        kerning_add(pairs[i].first, pairs[i].second, pairs[i].amount);
}

// ---- Widths --------------------------------------------------------------------------------------------

int32_t FontData::text_width_get(const char* text, int32_t max_length) const
{
    const int32_t n = narrow_length(text, max_length);
    if (n <= 0)
        return 0;
    // Fixed-pitch text is not kerned, so the count alone decides.
    if (fixed_width > 0)
        return n * fixed_width;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    int32_t width = 0;
    for (int32_t i = 0; i < n; ++i)
        width += widths[bytes[i]];
    // Skips the second loop when there is nothing to kern. It covers n - 1 neighbouring pairs, so
    // a single character gets none.
    if (m_kerning_firsts || m_positioning_kerning)
        for (int32_t i = 0; i + 1 < n; ++i)
            width += kerning_get(bytes[i], bytes[i + 1]);
    return width;
}

int32_t FontData::text_extent_get(const char* text, int32_t max_length) const
{
    const int32_t n = narrow_length(text, max_length);
    int32_t width = text_width_get(text, n);
    if (n <= 0 || fixed_width > 0)
        return width;
    const AbcWidth& first = abc[uint8_t(text[0])];
    const AbcWidth& last = abc[uint8_t(text[n - 1])];
    // A negative A means ink to the left of the origin, and a negative C ink beyond the advance.
    // Subtracting them widens the result: a width of 40 with A -2 and C -1 becomes 43.
    if (first.a < 0)
        width -= first.a;
    if (last.c < 0)
        width -= last.c;
    return width;
}

int32_t FontData::text_lines_width_get(const char* text, int32_t max_length) const
{
    const int32_t n = narrow_length(text, max_length);
    int32_t widest = 0;
    int32_t i = 0;
    while (i < n) {
        // Takes a whole run of line ends at once, so CR LF counts as one break and blank lines add
        // nothing to the result.
        while (i < n && (text[i] == '\r' || text[i] == '\n'))
            ++i;
        const int32_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n')
            ++i;
        if (i > start)
            widest = std::max(widest, text_extent_get(text + start, i - start));
    }
    return widest;
}

int32_t FontData::text_width_wide_get(const char16_t* text, int32_t max_length, os::DeviceContextHandle hdc)
{
    const int32_t n = wide_length(text, max_length);
    if (n <= 0)
        return 0;
    // Tested before the fixed-width shortcut, since shaping can join or reorder units even in a
    // fixed-pitch font.
    if (!os::is_null(hdc) && os::text_needs_shaping(text, n))
        return advances_wide_get(text, n, nullptr, nullptr, hdc);
    if (fixed_width > 0)
        return n * fixed_width;
    int32_t width = 0;
    for (int32_t i = 0; i < n; ++i) {
        width += char_width_wide_get(text[i], hdc);
        if (i + 1 < n)
            width += kerning_get(text[i], text[i + 1]);
    }
    return width;
}

int32_t FontData::advances_get(
    const char* text, int32_t count, int32_t* advances, int32_t* leading_overhang) const
{
    if (leading_overhang)
        *leading_overhang = 0;
    if (!text || count <= 0)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const AbcWidth& w = abc[bytes[i]];
        const bool last = i + 1 == count;
        int32_t advance = w.a + w.b;
        // A negative C pulls the next character closer, but after the last one it would cut off
        // ink. Two characters of 1/6/-1 without kerning advance 6 and 7, 13 in all.
        if (!last || w.c > 0)
            advance += w.c;
        if (!last)
            advance += kerning_get(bytes[i], bytes[i + 1]);
        if (advances)
            advances[i] = advance;
        sum += advance;
    }
    if (leading_overhang && abc[bytes[0]].a < 0)
        *leading_overhang = -abc[bytes[0]].a;
    return sum;
}

int32_t FontData::advances_wide_get(const char16_t* text, int32_t count, int32_t* advances,
    int32_t* leading_overhang, os::DeviceContextHandle hdc)
{
    if (leading_overhang)
        *leading_overhang = 0;
    if (!text || count <= 0)
        return 0;
    if (!os::is_null(hdc) && os::text_needs_shaping(text, count)) {
        // Joined and reordered: the units take their parts of the shaped run.
        std::vector<os::TextUnitPlace> places(static_cast<size_t>(count));
        // When placing fails, control falls through to the unit-by-unit sum below. When it
        // succeeds, leading_overhang stays 0.
        if (os::text_units_place(hdc, text, count, nullptr, places.data())) {
            int32_t sum = 0;
            for (int32_t i = 0; i < count; ++i) {
                if (advances)
                    advances[i] = places[size_t(i)].advance;
                sum += places[size_t(i)].advance;
            }
            return sum;
        }
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        // A high surrogate that ends the text or has no low one after it is measured as a single
        // unit.
        const bool pair = is_high_surrogate(text[i]) && i + 1 < count && is_low_surrogate(text[i + 1]);
        const AbcWidth w
            = pair ? pair_abc_wide_get(text[i], text[i + 1], hdc) : char_abc_wide_get(text[i], hdc);
        const int32_t next = i + (pair ? 2 : 1);
        const bool last = next >= count;
        int32_t advance = w.a + w.b;
        if (!last || w.c > 0)
            advance += w.c;
        // Kerning keys hold 16-bit units, so a surrogate pair is not kerned with what follows.
        if (!last && !pair)
            advance += kerning_get(text[i], text[i + 1]);
        if (i == 0 && leading_overhang && w.a < 0)
            *leading_overhang = -w.a;
        if (advances) {
            advances[i] = advance;
            if (pair)
                advances[i + 1] = 0;
        }
        sum += advance;
        // The loop's own increment then lands on next, stepping over the low surrogate.
        i = next - 1;
    }
    return sum;
}

// Plain widths without kerning. Unlike text_width_get, an explicit length is taken as given and
// not cut at a terminating zero, so the text must really have that many bytes; a negative length
// gives an empty list.
int32_t FontData::widths_list_fill(FlatVector<int32_t>& list, const char* text, int32_t length) const
{
    list.clear();
    if (!text)
        return 0;
    const int32_t n = length == FONT_TEXT_TO_TERMINATOR ? int32_t(std::strlen(text)) : std::max(length, 0);
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        list.add(widths[uint8_t(text[i])]);
        sum += widths[uint8_t(text[i])];
    }
    return sum;
}

void FontData::widths_list_stretch(
    FlatVector<int32_t>& list, int32_t target, const char* text, int32_t length) const
{
    const int32_t sum = widths_list_fill(list, text, length);
    // An empty list has no entries to share the difference, so the divider is not started with a
    // count of 0.
    if (list.count() == 0 || sum == target)
        return;
    EvenDivider divider;
    // The difference is negative when the target is below the sum, and the entries then shrink.
    divider.start(target - sum, list.count());
    for (int32_t i = 0; i < list.count(); ++i)
        *list.at(i) += divider.next();
}

// 0 stands for not known yet, so the answer is worked out once and kept in the field.
int32_t FontData::max_char_width_get()
{
    if (max_char_width != 0)
        return max_char_width;
    if (fixed_width > 0)
        return max_char_width = fixed_width;
    int32_t widest = 0;
    // Negative A and C are ignored, since overhang does not make a character narrower: -1/9/2
    // counts as 11.
    for (const AbcWidth& w : abc)
        widest = std::max(widest, std::max(w.a, 0) + w.b + std::max(w.c, 0));
    return max_char_width = widest;
}

float FontData::typical_char_width_get() const
{
    int32_t sum = ave_char_width;
    for (char c : { 'a', 'c', 'e', 'n', 'r', 's', 't', 'D' })
        sum += abc[uint8_t(c)].total();
    // The average width and eight letters make nine values, and the factor is about 1/9.
    return float(sum * 0.111111);
}

// Shared by single units and surrogate pairs. Both can use one table because a pair's code point
// starts at 0x10000, above any single unit.
int32_t FontData::wide_width_measure(
    int32_t code_point, const char16_t* units, int32_t count, os::DeviceContextHandle hdc)
{
    table_start(wide_widths);
    if (const int32_t* known = wide_widths.find(code_point))
        return *known;
    int32_t width = 0;
    if (!os::is_null(hdc)) {
        // Extra justification space left in the context would be counted in the measured extent.
        os::text_justification_set(hdc, 0, 0);
        os::Size size;
        if (os::text_extent_get(hdc, units, count, size))
            width = size.width;
    }
    wide_widths.set(code_point, width);
    wide_widths.grow_if_needed(FONT_DATA_TABLE_LOAD, FONT_DATA_TABLE_GROWTH);
    return width;
}

AbcWidth FontData::char_abc_wide_get(char16_t unit, os::DeviceContextHandle hdc)
{
    // The first 128 units are the same in ANSI code pages, so the narrow table answers without a
    // context. Other units report their whole width as B and so have no overhang.
    if (unit < 128)
        return abc[unit];
    return AbcWidth { 0, wide_width_measure(unit, &unit, 1, hdc), 0 };
}

AbcWidth FontData::pair_abc_wide_get(char16_t high, char16_t low, os::DeviceContextHandle hdc)
{
    if (!is_high_surrogate(high) || !is_low_surrogate(low))
        return char_abc_wide_get(high, hdc);
    // Each surrogate carries ten bits: 0xD83D and 0xDE00 give 0x3D and 0x200, joined as 0xF600,
    // and adding 0x10000 makes 0x1F600.
    const int32_t code_point = int32_t(((uint32_t(high) & 0x3FF) << 10 | (uint32_t(low) & 0x3FF)) + 0x10000);
    const char16_t units[2] = { high, low };
    return AbcWidth { 0, wide_width_measure(code_point, units, 2, hdc), 0 };
}
