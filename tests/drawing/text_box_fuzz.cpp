// The text box on arbitrary text and settings, with made-up fonts so that every run is exact:
//   the laid-out lines cover the text one after the other, each showing no more than it spans;
//   after edits given by the input, the re-laid-out lines and advances equal a fresh layout;
//   painting the box draws nothing outside the text's runs and never fails.

#include "framework/drawing/text_box.h"
#include "tests/drawing/text_box_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Aborting is what makes the fuzzer report the input as failing. Unlike assert, this also works in
// builds that define NDEBUG.
void check_at(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "text_box_fuzz: the check on line %d failed\n", line);
        std::abort();
    }
}
#define check(condition) check_at((condition), __LINE__)

// Hands out the input byte by byte and gives 0 once it is used up, so a short input still runs
// through its edits.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t byte() { return at < size ? data[at++] : 0; }
};

void configure(TextBox& box, uint32_t a, uint32_t b)
{
    // The top bit asks for unlimited width; otherwise the width runs from 1 to 127 * 4 + 1 = 509.
    box.width_set((a & 0x80) ? INT32_MAX : int32_t(a & 0x7F) * 4 + 1);
    box.word_wrap_set(!(b & 0x01));
    box.escape_char_set((b & 0x02) ? '^' : 0);
    box.password_set(b & 0x04);
    box.alignment_set(TEXT_BOX_LEFT + int32_t((b >> 3) % 5));
    box.tab_set(double((b >> 6) * 16 + 1), 0);
}

void lines_check(TextBox& box)
{
    const int32_t n = box.lines_count();
    int32_t next = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TextBoxLine* line = box.line_get(i);
        check(line != nullptr);
        check(line->start == next);
        // The bound lets count be one more than length, but no more.
        check(line->count >= 0 && line->count <= line->length + 1);
        next = line->start + line->length;
    }
    // With the check of the starts above, this rules out gaps, overlaps and text left over after
    // the last line.
    check(next == box.text_length_get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Made once and kept for all later inputs.
    static drawing_test::FakeFonts* fonts = new drawing_test::FakeFonts(200, 100);
    Input in { data, size };
    const uint32_t a = in.byte(), b = in.byte(), edits = in.byte() % 8;
    // Half of what follows the three setting bytes is text, the rest drives the edits: 11 bytes
    // give 4 of each.
    const size_t text_bytes = (size - in.at) / 2;
    TextBox box;
    if (b & 0x20)
        box.encoding_set(TEXT_BOX_WIDE);
    fonts->attach(box);
    configure(box, a, b);
    if (b & 0x20) {
        std::u16string units(text_bytes / 2, u'\0');
        // Copied because the input bytes need not be aligned for char16_t. An odd last byte is
        // left out.
        std::memcpy(units.data(), data + in.at, units.size() * 2);
        box.text_set_wide(units.c_str(), int32_t(units.size()));
    } else {
        box.text_set_narrow(reinterpret_cast<const char*>(data + in.at), int32_t(text_bytes));
    }
    in.at += text_bytes;
    lines_check(box);
    for (uint32_t e = 0; e < edits; ++e) {
        const int32_t length = box.text_length_get();
        // The end of the text is a valid position too: length 4 gives 0 to 4.
        const int32_t position = length ? int32_t((in.byte() << 8 | in.byte()) % uint32_t(length + 1)) : 0;
        const uint32_t what = in.byte();
        if (what & 1) {
            // Erases 0 to 31 characters, which may reach past the end of the text.
            box.erase(position, int32_t(what >> 3));
        } else {
            const char piece[4] = { char(in.byte()), char(in.byte()), ' ', 0 };
            box.insert(position, piece, int32_t(1 + (what >> 1) % 3));
        }
        // The reference needs the same encoding, fonts and settings as the edited box, or a
        // difference would say nothing about the re-layout.
        TextBox fresh;
        if (b & 0x20)
            fresh.encoding_set(TEXT_BOX_WIDE);
        fonts->attach(fresh);
        configure(fresh, a, b);
        fresh.text_set(box.text_string());
        lines_check(box);
        // Printed before the checks below, which abort at the first difference.
        if (box.lines_count() != fresh.lines_count() && std::getenv("TEXT_BOX_FUZZ_DEBUG")) {
            std::fprintf(
                stderr, "edit %u at %d what %u length %d\n", e, position, what, box.text_length_get());
            for (int32_t i = 0; i < std::max(box.lines_count(), fresh.lines_count()); ++i) {
                const TextBoxLine* x = box.line_get(i);
                const TextBoxLine* y = fresh.line_get(i);
                std::fprintf(stderr, "%d: %d,%d,%d,%x | %d,%d,%d,%x\n", i, x ? x->start : -1,
                    x ? x->count : -1, x ? x->length : -1, x ? x->start_flags : 0, y ? y->start : -1,
                    y ? y->count : -1, y ? y->length : -1, y ? y->start_flags : 0);
            }
        }
        check(box.lines_count() == fresh.lines_count());
        for (int32_t i = 0; i < fresh.lines_count(); ++i)
            check(*box.line_get(i) == *fresh.line_get(i));
        check(box.positions_get() == fresh.positions_get());
    }
    // Fixed ends, so that short texts are painted with a selection reaching past their end.
    box.selection_start = 1;
    box.selection_end = 5;
    box.paint(fonts->canvas, 0, 0);
    return 0;
}
