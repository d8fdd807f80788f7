// Builds an input mask from the first bytes and formats the rest of the input with it, then types
// every byte into the result. No input may crash or read outside the text; a format either fails and
// leaves the text as it was, or gives one character per position and formats to itself again; typing
// keeps one character per position and the caret on a stop.
#include "framework/controls/editbox/editbox_mask.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t INPUT_SIZE_MAX = 4096;
constexpr size_t MAX_POSITIONS = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > INPUT_SIZE_MAX)
        return 0;
    size_t at = 0;
    const size_t count = std::min<size_t>(data[at++] % (MAX_POSITIONS + 1), size - 1);
    EditboxMask mask;
    mask.reset();
    // Masks are built in code: at most one sign position, whose character is no literal's, no blank and
    // no placeholder's display character.
    bool literal_used[128] = {};
    for (size_t i = 0; i < count && at < size; ++i) {
        const uint8_t b = data[at++];
        int32_t kind = b % 5;
        const char ch = char(32 + (b / 5) % 95);
        if (kind == EDITBOX_FILTER_SIGN
            && (mask.sign_position >= 0 || ch == ' ' || ch == '#' || ch == '0' || ch == '?'
                || literal_used[uint8_t(ch)]))
            kind = EDITBOX_FILTER_PLACEHOLDER;
        if ((kind == EDITBOX_FILTER_LITERAL || kind == EDITBOX_FILTER_OPTIONAL_LITERAL)
            && mask.sign_position >= 0 && ch == mask.sign_character)
            kind = EDITBOX_FILTER_OPTIONAL_PLACEHOLDER;
        if (kind == EDITBOX_FILTER_PLACEHOLDER || kind == EDITBOX_FILTER_OPTIONAL_PLACEHOLDER) {
            mask.position_add(kind, "#0a"[(b / 5) % 3]);
        } else {
            mask.position_add(kind, ch);
            if (kind != EDITBOX_FILTER_SIGN)
                literal_used[uint8_t(ch)] = true;
        }
    }
    if (at < size) {
        const uint8_t d = data[at++];
        mask.decimal_position = d == 0xFF ? -1 : int32_t(d % (mask.length_get() + 1));
    }
    std::u16string text;
    for (; at < size; ++at)
        text += char16_t(data[at]);

    const std::u16string raw = text;
    std::u16string work = text;
    if (!mask.format_units(work)) {
        if (work != raw)
            std::abort();
        work = mask.template_units();
    } else {
        std::u16string again = work;
        if (int64_t(work.size()) != mask.length_get() || !mask.format_units(again) || again != work)
            std::abort();
    }
    (void)mask.is_blank_units(work);
    (void)mask.is_blank_units(raw);
    int32_t caret = mask.stop_first(work);
    for (char16_t c : raw) {
        const std::u16string before = work;
        const int32_t caret_before = caret;
        if (!mask.type(work, caret, c)) {
            if (work != before || caret != caret_before)
                std::abort();
        }
        if (int64_t(work.size()) != mask.length_get() || caret < 0 || caret > mask.length_get())
            std::abort();
        caret = mask.snap(caret + (c & 1 ? 1 : -1), (c & 2) != 0, work);
        if (!mask.stop_is(caret, work) && caret != mask.stop_first(work))
            std::abort();
        if (mask.editable_before(caret) >= caret)
            std::abort();
    }
    return 0;
}
