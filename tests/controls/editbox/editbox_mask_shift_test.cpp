// The masked text's shifting edits: right-aligned digits before the decimal point, left-aligned after.
#include "framework/controls/editbox/editbox_mask.h"

#include <gtest/gtest.h>
#include <string>

namespace editbox_mask_shift_test {

namespace {

    // "  1,234.50": three optional digits, an optional ',', three optional digits, the '.' anchor (7) and two
    // required digits.
    EditboxMask number_mask()
    {
        // The ten positions are 0 to 2 digits, 3 the comma, 4 to 6 digits, 7 the point and 8 to 9
        // decimals. The carets in the tests below count along these.
        EditboxMask mask;
        mask.reset();
        for (int i = 0; i < 3; ++i)
            mask.placeholder_add('#', true);
        mask.literal_add(',', true);
        for (int i = 0; i < 3; ++i)
            mask.placeholder_add('#', true);
        // Taken before the point is added, the length is the index the point is about to get, 7.
        // One line later it would name the first decimal instead.
        mask.decimal_position = mask.length_get();
        mask.literal_add('.', false);
        mask.placeholder_add('#', false);
        mask.placeholder_add('#', false);
        return mask;
    }

    // Copies exactly length() characters, so leading blanks and unfilled '#' positions all take
    // part in the comparison.
    std::string text_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    TEST(EditboxMaskShift, DeletesPullFromTheLeft)
    {
        const EditboxMask mask = number_mask();
        struct Case {
            const char* before;
            int32_t caret;
            bool result;
            const char* after;
            int32_t caret_after;
        } const cases[] = {
            { "  1,234.50", 5, true, "    124.50", 6 }, // the 3: the comma goes blank
            { "  1,234.50", 7, true, "  1,234.0#", 8 }, // at the point: the first decimal
            { "  1,234.50", 3, false, "  1,234.50", 3 }, // a separator is fixed
            { "  1,234.50", 10, false, "  1,234.50", 10 },
            { "    124.50", 4, true, "     24.50", 5 },
        };
        // In the first row the 3 at index 5 goes, the 2 moves from 4 to 5 and the 1 from 2 to 4,
        // across the comma. The caret steps to 6, so a repeated delete would take the 4 next. A
        // refused delete must leave both text and caret alone.
        for (const Case& c : cases) {
            String text(c.before);
            int32_t caret = c.caret;
            EXPECT_EQ(mask.delete_at(text, caret), c.result) << c.before << " at " << c.caret;
            EXPECT_EQ(text_of(text), c.after) << c.before << " at " << c.caret;
            EXPECT_EQ(caret, c.caret_after) << c.before << " at " << c.caret;
        }
    }

    TEST(EditboxMaskShift, SignPosition)
    {
        EditboxMask mask;
        mask.reset();
        mask.sign_add('-');
        mask.placeholder_add('#', true);
        mask.placeholder_add('#', true);
        // Equal to the mask's length, so every position lies before the decimal point. Deleting
        // the sign still blanks only its own position and does not pull the digits along.
        mask.decimal_position = 3;
        String text("-12");
        int32_t caret = 0;
        EXPECT_TRUE(mask.delete_at(text, caret));
        EXPECT_EQ(text_of(text), " 12");
    }

    TEST(EditboxMaskShift, TypingPushesLeft)
    {
        const EditboxMask mask = number_mask();
        String text("    124.50");
        // At the point, a typed digit enters at index 6 and pushes 124 one place left. The 1
        // crosses to index 2, which brings the comma back, and the caret stays at 7 for the next
        // digit.
        int32_t caret = 7;
        EXPECT_TRUE(mask.type_character(text, caret, '9'));
        EXPECT_EQ(text_of(text), "  1,249.50");
        EXPECT_EQ(caret, 7);
        // Decimals fill to the right.
        caret = 8;
        text = String("  1,249.##");
        EXPECT_TRUE(mask.type_character(text, caret, '7'));
        EXPECT_EQ(text_of(text), "  1,249.7#");
        EXPECT_EQ(caret, 9);
        // Refused: a letter, a control character, a code above 255; the text stays.
        for (uint32_t c : { uint32_t('x'), uint32_t(9), uint32_t(300) }) {
            int32_t at = 8;
            EXPECT_FALSE(mask.type_character(text, at, c)) << c;
            EXPECT_EQ(text_of(text), "  1,249.7#");
        }
    }

    TEST(EditboxMaskShift, LiteralSkipAndRange)
    {
        const EditboxMask mask = number_mask();
        const String text("  1,234.50");
        int32_t caret = 2;
        // The search starts at 2, passes the comma at 3, finds the point at 7 and leaves the caret
        // just behind it.
        EXPECT_TRUE(mask.literal_skip(text, caret, '.'));
        EXPECT_EQ(caret, 8);
        caret = 2;
        EXPECT_FALSE(mask.literal_skip(text, caret, ';'));
        // A blank separator is no match.
        const String short_text("    124.50");
        caret = 0;
        EXPECT_FALSE(mask.literal_skip(short_text, caret, ','));

        String range("  1,234.50");
        // Both ends of the range are included: 5 to 8 takes 3, 4 and the first decimal 5, while
        // the point stays. What is left closes up towards the point from both sides.
        EXPECT_EQ(mask.delete_range(range, 5, 8), 7); // over the point: the anchor
        EXPECT_EQ(text_of(range), "     12.0#");
        String left("  1,234.50");
        // Removes the 2 and the 3. The 1 moves right to index 5 beside the 4, and the result is 6,
        // the position after the range.
        EXPECT_EQ(mask.delete_range(left, 4, 5), 6);
        EXPECT_EQ(text_of(left), "     14.50");
    }

} // namespace

} // namespace editbox_mask_shift_test
