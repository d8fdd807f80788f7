// Input masks (formatting, blank tests, typing, the sign) and the editbox's commands and text tools
// (case, paragraphs, spaces, encodings, discarding paragraphs, files, jumps, speaking, the date), on
// a headless window with made-up fonts.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_mask.h"
#include "framework/controls/editbox/editbox_text_tools.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/core/date_time.h"
#include "framework/core/fatal_error.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/editbox_discard_dialog.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_operations.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "tests/controls/controls_fixture.h"
#include "tests/drawing/text_box_test_support.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace editbox_tools_test {

namespace {

    namespace tools = editbox_tools;
    namespace units = editbox_units;

    // Takes the length from the string itself, so a zero byte inside the text is copied and does
    // not end it. Meant for narrow text; wide text is compared through units::of with true as its
    // second argument.
    std::string narrow_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Builds five positions: a literal at 0, digit placeholders at 1 to 3 and a literal at 4.
    // Passing false makes a position required, so it shows its own character while unfilled and
    // the empty mask reads "(###)".
    EditboxMask paren_mask()
    {
        EditboxMask mask;
        mask.reset();
        mask.literal_add('(', false);
        for (int i = 0; i < 3; ++i)
            mask.placeholder_add('#', false);
        mask.literal_add(')', false);
        return mask;
    }

    // The built mask has 31 positions: the sign at 0, fifteen digits with four commas at 1 to 19,
    // the decimal point at 20 and ten decimals at 21 to 30. The indexes in the amount tests rest
    // on this layout.
    EditboxMask amount_mask()
    {
        EditboxMask mask;
        editbox_amount_mask_build(mask);
        return mask;
    }

    // Formats a copy and returns it whether or not the format succeeded, so a caller can also
    // check that a refused text came back unchanged. The outcome goes to ok when a pointer is
    // given.
    std::string formatted(const EditboxMask& mask, const char* text, bool* ok = nullptr)
    {
        String s(text);
        const bool result = mask.format(s);
        if (ok)
            *ok = result;
        return narrow_of(s);
    }

    // ---- Masks without an editbox
    // --------------------------------------------------------------------------

    TEST(EditboxMask, FormatsLeftFilledAndRightAlignedTexts)
    {
        const EditboxMask paren = paren_mask();
        const EditboxMask amount = amount_mask();
        ASSERT_EQ(amount.length_get(), 31);
        EXPECT_EQ(amount.decimal_position, 20);
        EXPECT_EQ(amount.sign_position, 0);
        // Blanks for the unused integer positions of "1,234". The sign takes position 0, the
        // blanks take 1 to 14, and "1,234" fills 15 to 19, right up against the decimal point at
        // 20.
        const std::string blanks14(14, ' ');
        // One text with the mask it goes through. For a refused text the result column repeats the
        // input, because format leaves such a text as it was. The parenthesis mask fills from the
        // left, the amount mask from the decimal point outwards.
        struct Case {
            const EditboxMask* mask;
            const char* text;
            bool ok;
            std::string result;
        } cases[] = {
            { &paren, "12", true, "(12#)" },
            { &paren, "(12", true, "(12#)" },
            { &paren, "123", true, "(123)" },
            { &paren, "(123)", true, "(123)" },
            { &paren, "", true, "(###)" },
            { &paren, "1a", false, "1a" },
            { &paren, "1234", false, "1234" }, // a digit left over does not fit
            { &paren, "123  ", true, "(123)" }, // blanks left over do
            { &amount, "-1234.0000000000", true, "-" + blanks14 + "1,234.0000000000" },
            { &amount, "1234.0000000000", true, " " + blanks14 + "1,234.0000000000" },
            { &amount, "123456789012345.1234567890", true, " 123,456,789,012,345.1234567890" },
            { &amount, "1234567890123456.0000000000", false, "1234567890123456.0000000000" },
            { &amount, "-1234.5", false, "-1234.5" },
            { &amount, "12-34.0000000000", true, "-" + blanks14 + "1,234.0000000000" },
            { &amount, "", true, std::string(20, ' ') + "." + std::string(10, ' ') },
        };
        for (const Case& c : cases) {
            // Starts as false, the opposite of what most rows expect, and is overwritten by
            // formatted through the pointer.
            bool ok = false;
            EXPECT_EQ(formatted(*c.mask, c.text, &ok), c.result) << c.text;
            EXPECT_EQ(ok, c.ok) << c.text;
            if (ok) { // a formatted text formats to itself
                EXPECT_EQ(formatted(*c.mask, c.result.c_str()), c.result) << c.text;
            }
        }
    }

    // Covers a mask that mixes required and optional positions: sign at 0, 'a' at 1, '0' at 2, an
    // optional '#' at 3, an optional '/' at 4 and ':' at 5.
    TEST(EditboxMask, TemplateBlankTestsAndTheSign)
    {
        EditboxMask mask;
        mask.reset();
        mask.sign_add('-');
        mask.placeholder_add('a', false);
        mask.placeholder_add('0', false);
        mask.placeholder_add('#', true);
        mask.literal_add('/', true);
        mask.literal_add(':', false);
        // Each position supplies one character: the unset sign a blank, 'a' a question mark, '0'
        // itself, the two optional positions a blank each, and the required ':' itself. The sum is
        // six characters, the length of the mask.
        EXPECT_EQ(narrow_of(mask.template_text()), " ?0  :");
        EXPECT_TRUE(mask.is_blank(mask.template_text()));
        EXPECT_TRUE(mask.is_blank(String(" ?"))); // a shorter text: the rest counts as blank
        EXPECT_FALSE(mask.is_blank(String(" x0  :"))); // one typed character
        EXPECT_FALSE(mask.is_blank(String(" ?07 :"))); // the optional placeholder filled
        EXPECT_FALSE(mask.is_blank(String(" ?0  :x"))); // longer than the mask
        // Position 1 is the 'a' placeholder, which takes a letter and refuses a digit; position 2
        // is the '0' placeholder, which takes a digit.
        EXPECT_TRUE(mask.at(1).accepts('Q'));
        EXPECT_FALSE(mask.at(1).accepts('1'));
        EXPECT_TRUE(mask.at(2).accepts('1'));
        EXPECT_FALSE(mask.at(5).shows_display_char(':')) << "a literal is never unfilled";

        // Signs and typing work on 16-bit units, not on a String, so the narrow template is
        // converted first. The false says that the source is narrow.
        std::u16string text = units::of(mask.template_text(), false);
        EXPECT_TRUE(mask.sign_set(text, true));
        EXPECT_EQ(text[0], u'-');
        EXPECT_TRUE(mask.sign_set(text, false));
        EXPECT_EQ(text[0], u' ');
        // A mask without a sign position has nowhere to write one, so sign_set reports false.
        // Callers can use this result to tell whether the mask has a sign at all.
        EditboxMask no_sign = paren_mask();
        std::u16string other = units::of(String("(###)"), false);
        EXPECT_FALSE(no_sign.sign_set(other, true));

        // Resets a copy, which must end up with no positions and with both special indexes at -1,
        // the value that stands for "none". Index 0 could not serve for that, since it is a real
        // position.
        EditboxMask reset_mask = mask;
        reset_mask.reset();
        EXPECT_TRUE(reset_mask.empty_is());
        EXPECT_EQ(reset_mask.sign_position, -1);
        EXPECT_EQ(reset_mask.decimal_position, -1);
    }

    // A bad placeholder is accepted when it is added and becomes fatal when the template is asked
    // for, so the add stands outside the death check. The expected message is a regular
    // expression, hence the escaped parentheses around 120, the character code of 'x'.
    TEST(EditboxMaskDeathTest, BadPlaceholderCharacterIsFatal)
    {
        EditboxMask mask;
        mask.reset();
        mask.placeholder_add('x', false);
        EXPECT_DEATH((void)mask.template_text(), "Bad editbox filter character 'x' \\(120\\)");
    }

    // Follows the caret through both masks. The caret and the text are passed by reference, so
    // each type call continues from the state the call before it left behind.
    TEST(EditboxMask, CaretStopsAndTyping)
    {
        const EditboxMask paren = paren_mask();
        std::u16string text = u"(###)";
        EXPECT_EQ(paren.stop_first(text), 1);
        // The last stop is 4, one past the last placeholder at 3, so that the caret can rest
        // behind a completely filled text. Positions outside the range 1 to 4 snap to the nearer
        // end, even a negative one.
        EXPECT_EQ(paren.stop_last(text), 4);
        EXPECT_EQ(paren.snap(0, true, text), 1);
        EXPECT_EQ(paren.snap(5, true, text), 4);
        EXPECT_EQ(paren.snap(-3, false, text), 1);
        // Typing overwrites the placeholder at the caret and moves on by one: '7' goes to position
        // 1 and the caret becomes 2. A refused character must leave the text alone.
        int32_t caret = 1;
        EXPECT_TRUE(paren.type(text, caret, '7'));
        EXPECT_EQ(text, u"(7##)");
        EXPECT_EQ(caret, 2);
        EXPECT_FALSE(paren.type(text, caret, 'x'));
        EXPECT_FALSE(paren.type(text, caret, 0x100)) << "only codes 32-255 are typed";
        EXPECT_EQ(text, u"(7##)");
        caret = 0; // before the literal: stepped over
        EXPECT_TRUE(paren.type(text, caret, '5'));
        EXPECT_EQ(text, u"(5##)");
        // The caret rests on the closing literal with no placeholder to its right, so the digit is
        // refused instead of overwriting position 3.
        caret = 4;
        EXPECT_FALSE(paren.type(text, caret, '1')) << "no placeholder after the caret";
        // Looks for the nearest placeholder to the left of a position, as deleting backwards
        // needs. From 4 that is 3; from 1 just the literal is left, and -1 reports that there is
        // none.
        EXPECT_EQ(paren.editable_before(4), 3);
        EXPECT_EQ(paren.editable_before(1), -1);

        const EditboxMask amount = amount_mask();
        String formatted_text("-1234.0000000000");
        ASSERT_TRUE(amount.format(formatted_text));
        // The text now holds '-' at 0, blanks at 1 to 14, '1' at 15, the comma at 16, "234" at 17
        // to 19, the decimal point at 20 and zeros from 21 on.
        std::u16string a = units::of(formatted_text, false);
        EXPECT_TRUE(amount.stop_is(20, a)) << "the decimal position";
        EXPECT_TRUE(amount.stop_is(21, a)) << "the position after it";
        EXPECT_FALSE(amount.stop_is(10, a)) << "an unfilled optional placeholder";
        EXPECT_TRUE(amount.stop_is(15, a)) << "a filled optional placeholder";
        // Position 10 is an unfilled optional placeholder, so the caret moves to 15, the first
        // filled digit.
        EXPECT_EQ(amount.snap(10, true, a), 15);
        // Here '9' replaces the '4' at 19 and the caret stays on the decimal point. After the
        // point, typing moves to the right as usual: '5' lands at 21 and the caret goes to 22.
        caret = 20; // on the decimal position: the digit left of it is replaced
        EXPECT_TRUE(amount.type(a, caret, '9'));
        EXPECT_EQ(a[19], u'9');
        EXPECT_EQ(caret, 20);
        caret = 21;
        EXPECT_TRUE(amount.type(a, caret, '5'));
        EXPECT_EQ(a[21], u'5');
        EXPECT_EQ(caret, 22);
        EXPECT_TRUE(amount.type(a, caret, '+')) << "'+' toggles a '-' sign";
        EXPECT_EQ(a[0], u' ');
        EXPECT_TRUE(amount.type(a, caret, '-'));
        EXPECT_EQ(a[0], u'-');
        EXPECT_EQ(caret, 22) << "the sign leaves the caret";
    }

    // ---- Text tools without an editbox
    // ---------------------------------------------------------------------

    struct ToolCase {
        // Takes the text, whether it is wide, and the code page for narrow text. It changes the
        // text in place and returns a count; the encoding tools use a negative result for failure.
        tools::Tool tool;
        const char* in;
        const char* out;
        int32_t count; // -2: not checked
    };

    // Runs each row as narrow text in code page 1252 and labels a failure with the input. The
    // checks are EXPECTs, so one bad row does not hide the ones after it.
    void tool_cases_run(const std::vector<ToolCase>& cases)
    {
        for (const ToolCase& c : cases) {
            String text(c.in);
            const int32_t count = c.tool(text, false, 1252);
            EXPECT_EQ(narrow_of(text), c.out) << c.in;
            if (c.count != -2) {
                EXPECT_EQ(count, c.count) << c.in;
            }
        }
    }

    // Every row gives the input, the result and the tool's own count, whose unit differs. Trimming
    // counts characters: two blanks, one tab and two blanks make 5. Normalizing counts changed
    // places, so four blanks cut to two count as 1. Alphabetizing and reversing count the
    // paragraphs they handled.
    TEST(EditboxTextTools, SpacesParagraphsAndCase)
    {
        // Some rules worth keeping: duplicates are matched with case, so "A" survives beside "a",
        // and repeated blank paragraphs are kept. A last paragraph without a line break still
        // comes out without one after sorting or reversing. In code page 1252, 0xFF has its
        // capital at 0x9F, while 0xDF stays as it is and is not counted.
        tool_cases_run({
            { tools::spaces_normalize, "End.  Next", "End.  Next", 0 },
            { tools::spaces_normalize, "End. Next", "End.  Next", 1 },
            { tools::spaces_normalize, "End.    Next", "End.  Next", 1 },
            { tools::spaces_normalize, "one   two", "one two", 1 },
            { tools::spaces_normalize, "end.  ", "end.  ", 0 },
            { tools::spaces_normalize, "tail   ", "tail ", 1 },
            { tools::spaces_normalize, "end. \r\n", "end. \r\n", 0 },
            { tools::trailing_spaces_trim, "a  \r\nb\t\r\nc  ", "a\r\nb\r\nc", 5 },
            { tools::trailing_spaces_trim, "a b\r\n", "a b\r\n", 0 },
            { tools::paragraphs_discard_duplicates, "a\r\nb\r\na\r\n\r\n\r\nA\r\n", "a\r\nb\r\n\r\n\r\nA\r\n",
                1 },
            { tools::paragraphs_discard_duplicates, "x\ny\nx", "x\ny\n", 1 },
            { tools::paragraphs_alphabetize, "b\r\nB\r\na\r\nA\r\nab\r\n", "A\r\na\r\nab\r\nB\r\nb\r\n", 5 },
            { tools::paragraphs_alphabetize, "b\r\na", "a\r\nb", 2 },
            { tools::paragraphs_reverse, "1\r\n2\r\n3\r\n", "3\r\n2\r\n1\r\n", 3 },
            { tools::paragraphs_reverse, "1\r\n2\r\n3", "3\r\n2\r\n1", 3 },
            { tools::characters_reverse, "ab\r\ncd", "dc\r\nba", -2 },
            { tools::indent_space, "a\r\n\r\nb", " a\r\n\r\n b", 2 },
            { tools::sentence_case, "hello WORLD. this is it!\r\nnew line e.g.x",
                "Hello world. This is it!\r\nNew line e.g.x", -2 },
            { tools::sentence_case, "\"quoted\" start?  yes", "\"Quoted\" start?  Yes", -2 },
            { tools::title_case, "o'neil's big-TEST 2nd", "O'neil's Big-Test 2Nd", -2 },
            { tools::toggle_case, "aBc1", "AbC1", 3 },
            { tools::upper_case, "a\xE9\xFF\xDF", "A\xC9\x9F\xDF", 3 },
            { tools::lower_case, "A\xC9\x9F\xD7", "a\xE9\xFF\xD7", 3 },
        });
    }

    // Checks what a unit-by-unit tool would get wrong: the emoji takes two 16-bit units that must
    // keep their order when the text is reversed, and the line break must stay "\r\n".
    TEST(EditboxTextTools, WideTextKeepsCharactersWhole)
    {
        String text;
        // The length is given in 16-bit units: a, two for the emoji, b, two for the line break, c
        // and the last letter make 8.
        text.assign_wide(u"a\U0001F600b\r\nc\u00FF", 8);
        tools::characters_reverse(text, true, 0);
        EXPECT_EQ(units::of(text, true), u"\u00FFc\r\nb\U0001F600a");
        // The capital of U+00FF is U+0178, outside the first 256 codes, so wide text needs the
        // real character mapping and not a byte table.
        tools::upper_case(text, true, 0);
        EXPECT_EQ(units::of(text, true), u"\u0178C\r\nB\U0001F600A");
        String title;
        // The sharp s has to count as a letter within a word; otherwise the "e" after it would be
        // taken for the start of a new word and be capitalized.
        title.assign_wide(u"stra\u00DFe test", 11);
        tools::title_case(title, true, 0);
        EXPECT_EQ(units::of(title, true), u"Stra\u00DFe Test");
    }

    // The order is random and may even equal the original one, so the test compares the sorted
    // paragraphs before and after. This shows that none is lost, doubled or changed without
    // depending on a particular shuffle.
    TEST(EditboxTextTools, RandomizeKeepsTheParagraphsAndTheByteOrderMark)
    {
        String text;
        // The length of 24 units is one for the byte order mark plus 5, 5, 7 and 6 for the four
        // paragraphs with their line breaks.
        text.assign_wide(u"\uFEFFone\r\ntwo\r\nthree\r\nfour\r\n", 24);
        const std::vector<std::u16string> before
            = tools::paragraphs_split(u"one\r\ntwo\r\nthree\r\nfour\r\n");
        tools::paragraphs_randomize(text, true, 0);
        std::u16string after = units::of(text, true);
        // Stops the test on an empty result, since reading the first unit and cutting it off with
        // substr(1) both need at least one.
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after[0], 0xFEFF);
        // The mark is cut off before splitting. It belongs to the text as a whole and would
        // otherwise make the first paragraph differ from its original.
        std::vector<std::u16string> got = tools::paragraphs_split(after.substr(1));
        std::vector<std::u16string> want = before;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }

    TEST(EditboxTextTools, DiscardParagraphsByTestAndLength)
    {
        // Six paragraphs, two of them blank, each ended by a line break. A discarded paragraph
        // takes its line break with it, so the expected results can be read as the surviving
        // lines.
        const std::u16string text = u"Alpha beta\r\n\r\nbetamax\r\ngamma\r\nBETA\r\n\r\n";
        // The limits are exclusive. DISCARD_LONGER with 5 drops "Alpha beta" (10) and "betamax"
        // (7) but keeps "gamma" (5); DISCARD_SHORTER with 1 drops just the two blank paragraphs.
        // DISCARD_CONTAINS_MEMBER looks for any one character of the search text, so "xq" hits
        // "betamax" through its x.
        struct Case {
            int32_t test;
            const char16_t* search;
            bool case_sensitive;
            bool whole_word;
            int32_t length;
            const char16_t* result;
            int32_t count;
        } cases[] = {
            { tools::DISCARD_CONTAINS, u"beta", false, false, 0, u"\r\ngamma\r\n\r\n", 3 },
            { tools::DISCARD_CONTAINS, u"beta", true, false, 0, u"\r\ngamma\r\nBETA\r\n\r\n", 2 },
            { tools::DISCARD_CONTAINS, u"beta", false, true, 0, u"\r\nbetamax\r\ngamma\r\n\r\n", 2 },
            { tools::DISCARD_NOT_CONTAINS, u"beta", false, false, 0, u"Alpha beta\r\nbetamax\r\nBETA\r\n",
                3 },
            { tools::DISCARD_PREFIX, u"beta", false, false, 0, u"Alpha beta\r\n\r\ngamma\r\n\r\n", 2 },
            { tools::DISCARD_SUFFIX, u"ma", false, false, 0, u"Alpha beta\r\n\r\nbetamax\r\nBETA\r\n\r\n",
                1 },
            { tools::DISCARD_CONTAINS_MEMBER, u"xq", false, false, 0,
                u"Alpha beta\r\n\r\ngamma\r\nBETA\r\n\r\n", 1 },
            { tools::DISCARD_SHORTER, u"", false, false, 1, u"Alpha beta\r\nbetamax\r\ngamma\r\nBETA\r\n",
                2 },
            { tools::DISCARD_LONGER, u"", false, false, 999999, u"", 0 },
            { tools::DISCARD_LONGER, u"", false, false, 5, u"\r\ngamma\r\nBETA\r\n\r\n", 2 },
        };
        for (const Case& c : cases) {
            tools::DiscardRequest request;
            request.test = c.test;
            request.search = c.search;
            request.case_sensitive = c.case_sensitive;
            request.whole_word = c.whole_word;
            request.length = c.length;
            // A fresh copy for each row, because the tool edits its argument in place and the next
            // row needs all six paragraphs again.
            std::u16string work = text;
            EXPECT_EQ(tools::paragraphs_discard(work, request), c.count) << c.test;
            // With a count of 0 the result column is ignored and the text must equal the original,
            // which is why the row with the limit 999999 can leave its result empty.
            EXPECT_EQ(work, c.count == 0 ? text : std::u16string(c.result)) << c.test;
        }
    }

    // Each pair of command ids must be exact inverses on the sample: encode the plain text,
    // compare, then decode the same string back. The lower id is not the encoder in each pair, so
    // the columns have to be filled with care.
    TEST(EditboxTextTools, EncodingsRoundTripAndRefuseBadInput)
    {
        // In the hex row the bytes 0x41, 0x42 and 0x01 become "414201". The base64 sample has ten
        // bytes, three full groups and one byte over, which brings in the "==" padding. The last
        // row turns the single byte 0xE9 of code page 1252 into the two UTF-8 bytes C3 A9.
        struct Case {
            int32_t decode;
            int32_t encode;
            const char* plain;
            const char* coded;
        } cases[] = {
            { 11105, 11106, "AB\x01", "414201" },
            { 11481, 11482, "any carnal", "YW55IGNhcm5hbA==" },
            { 11492, 11491, "a b&c", "a%20b%26c" },
            { 11483, 11484, "caf\xE9", "caf=E9" },
            { 11493, 11496, "caf\xE9", "caf\xC3\xA9" },
        };
        for (const Case& c : cases) {
            String text(c.plain);
            // The tool works in place, so the decoding below starts from what the encoder wrote. A
            // count of zero or more means success; the exact number is not part of this test.
            ASSERT_GE(tools::encoding_tool(c.encode)(text, false, 1252), 0) << c.plain;
            EXPECT_EQ(narrow_of(text), c.coded) << c.plain;
            ASSERT_GE(tools::encoding_tool(c.decode)(text, false, 1252), 0) << c.coded;
            EXPECT_EQ(narrow_of(text), c.plain) << c.coded;
            EXPECT_NE(tools::encoding_flags(c.decode) & 0x40, 0u) << "no line feed is added";
        }
        // Input that must be refused with a negative result: an odd number of hex digits, a
        // character that is no hex digit, and a UTF-8 lead byte followed by "(" instead of a
        // continuation byte.
        struct Bad {
            int32_t id;
            const char* text;
        } bad[] = { { 11105, "414" }, { 11105, "4G" }, { 11493, "\xC3(" }, { 11487, "M86)C" } };
        for (const Bad& b : bad) {
            String text(b.text);
            EXPECT_LT(tools::encoding_tool(b.id)(text, false, 1252), 0) << b.text;
        }
        // In wide text the encoder writes one UTF-8 byte per 16-bit unit: U+00E9 gives C3 A9 and
        // U+20AC gives E2 82 AC, five units in all. The decoder reads those units back as bytes.
        String wide_text;
        wide_text.assign_wide(u"\u00E9\u20AC", 2);
        ASSERT_GE(tools::encoding_tool(11496)(wide_text, true, 1252), 0);
        EXPECT_EQ(units::of(wide_text, true), u"\u00C3\u00A9\u00E2\u0082\u00AC");
        ASSERT_GE(tools::encoding_tool(11493)(wide_text, true, 1252), 0);
        EXPECT_EQ(units::of(wide_text, true), u"\u00E9\u20AC");
        // Hex decoding skips blanks around and between the pairs, so text copied from a dump can
        // be decoded as it stands.
        String spaced(" 41 42 ");
        ASSERT_GE(tools::encoding_tool(11105)(spaced, false, 1252), 0);
        EXPECT_EQ(narrow_of(spaced), "AB");

        String html;
        html.assign_wide(u"a<b\u00E9", 4);
        ASSERT_GE(tools::encoding_tool(11489)(html, true, 1252), 0);
        EXPECT_EQ(units::of(html, true), u"a&lt;b&eacute;");
        ASSERT_GE(tools::encoding_tool(11490)(html, true, 1252), 0);
        EXPECT_EQ(units::of(html, true), u"a<b\u00E9");
        // An id that is no encoding command gives a null tool, so code that looks up an id from
        // elsewhere has to test the result before calling it.
        EXPECT_EQ(tools::encoding_tool(11000), nullptr);
    }

    // ---- The editbox -------------------------------------------------------------------------------------

    class ToolBox : public EditboxControl {
    public:
        // The two sounds share one counter, so the tests can check that the user was warned
        // without caring which sound was played.
        void beep() override { ++beeps; }
        void error_sound() override { ++beeps; }
        // Records the caption and the text as one string and shows nothing, which lets the tests
        // compare whole messages and keeps them from waiting for a click.
        void tool_message_show(const String& caption, const String& text) override
        {
            messages.push_back(narrow_of(caption) + ": " + narrow_of(text));
        }
        // On entry value holds the suggested start, which is recorded before the answer overwrites
        // it. The answer is passed on without a range check, so a test can send a bad number and
        // watch the editbox reject it.
        bool number_prompt_hook(
            const String& title, const String& text, const String&, int32_t& value, int32_t maximum) override
        {
            prompts.push_back(narrow_of(title) + ": " + narrow_of(text));
            prompt_start = value;
            prompt_maximum = maximum;
            // Running out of answers counts as Cancel. This also ends the editbox's repeated
            // prompting when a test supplies too few valid numbers.
            if (answers.empty())
                return false;
            value = answers.front();
            answers.erase(answers.begin());
            return true;
        }
        // Notes whether the editbox wanted the user to be asked, then hands over the prepared
        // pattern. The pattern is filled in even when date_cancel makes the result false, so the
        // editbox must go by the result.
        bool date_format_prompt_hook(String& pattern, bool ask) override
        {
            asked.push_back(ask);
            pattern = date_pattern;
            return !date_cancel;
        }
        // Brings wide text down to narrow first, so that the spoken list can be compared with
        // plain strings however the editbox stores its text.
        bool speak_hook(const String& text, bool wide) override
        {
            String narrow = text;
            if (wide)
                wide_to_narrow(text, narrow);
            spoken.push_back(narrow_of(narrow));
            return true;
        }
        bool tool_window_open(int32_t id) override
        {
            opened.push_back(id);
            return true;
        }

        int beeps = 0;
        std::vector<std::string> messages;
        std::vector<std::string> prompts;
        std::vector<int32_t> answers;
        int32_t prompt_start = 0;
        int32_t prompt_maximum = 0;
        std::vector<bool> asked;
        String date_pattern { "yyyy" };
        bool date_cancel = false;
        std::vector<std::string> spoken;
        std::vector<int32_t> opened;
    };

    // Gives every test a ToolBox on a visible host window, with fixed fonts and a fixed text area
    // so that positions do not depend on the machine. The window is opened before the box is
    // created, and the box is destroyed before the window it points to.
    class EditboxToolsTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            dialog_hooks_install();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            box = std::make_unique<ToolBox>();
            box->window_set(window.get());
            box->shown_set(true);
            box->text_box.canvas_set(&fonts.canvas);
            box->text_box.font_set(FontSpec(String("Fake"), 11, 0));
            box->text_box.margins = Margins {};
            box->rect_set(Rect(0, 0, 199, 99));
            box->layout();
            // Set after layout() so that this rectangle is the one in force, whatever layout()
            // worked out. With empty margins the text starts at point 0,0, which the block
            // selections below rely on.
            box->text_rect = Rect(0, 0, 199, 99);
            // An unlimited width means that lines end only at their line breaks.
            box->text_box.width_set(INT32_MAX);
            box->text_box.height_limit_set(100);
        }
        void TearDown() override
        {
            // The box goes first because it holds a plain pointer to the window. Resetting is
            // harmless when SetUp stopped early and left one of them null.
            box.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Switches the box to several lines without wrapping, then sets width, spacing and text
        // area again, so that the layout is the same known one whatever the mode change did to it.
        void multi_line()
        {
            box->multi_line_set(true);
            box->word_wrap_set(false);
            box->text_box.width_set(INT32_MAX);
            box->text_box.line_spacing_set(1.0);
            box->text_rect = Rect(0, 0, 199, 99);
        }
        // Reads the text as narrow. Tests that make the editbox wide compare with
        // units::of(box->text_get(), true) instead.
        std::string text() const { return narrow_of(box->text_get()); }
        // Sends the characters one by one as key presses without modifiers. The cast to uint8_t
        // keeps a character above 127 from becoming a negative key code. The result of key_down is
        // dropped, so tests look at the text, the caret and the beeps.
        void type(const char* text)
        {
            for (const char* p = text; *p; ++p)
                box->key_down(uint8_t(*p), 0);
        }

        // Members are destroyed in reverse order, so the journal and the fonts, which the window
        // and the box are set up with, outlive both of them.
        Journal journal;
        drawing_test::FakeFonts fonts;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<ToolBox> box;
    };

    // Walks one masked editbox through setting, typing, deleting and undoing. The text keeps its
    // five characters throughout; editing just swaps placeholders and digits.
    TEST_F(EditboxToolsTest, MaskedEditboxFormatsTypesAndDeletes)
    {
        box->text_set("45");
        box->mask_set(paren_mask());
        EXPECT_FALSE(box->multi_line_is());
        // Masking before comparing requires all the listed bits to be set and leaves the others
        // free, so unrelated flags can change without breaking the test.
        EXPECT_EQ(box->edit_flags & 0x90380000u, 0x90380000u);
        EXPECT_EQ(box->edit_flags2 & 0x48105u, 0x48105u);
        EXPECT_EQ(text(), "(45#)") << "the text is formatted when the mask is set";
        box->text_set("abc");
        EXPECT_EQ(text(), "(###)") << "a text that does not fit shows the template";
        EXPECT_TRUE(box->text_blank_is());
        // The comparison accepts the plain form of a text: the bare template equals the empty
        // string, and further down "(12#)" equals "12".
        EXPECT_TRUE(box->text_equals(String("")));
        EXPECT_EQ(box->caret, 1);

        type("12");
        EXPECT_EQ(text(), "(12#)");
        EXPECT_EQ(box->caret, 3);
        EXPECT_FALSE(box->text_blank_is());
        EXPECT_TRUE(box->text_equals(String("12")));
        EXPECT_FALSE(box->text_equals(String("")));
        // Cleared here so that the count covers the next key alone and not a sound from the steps
        // before.
        box->beeps = 0;
        type("x");
        EXPECT_EQ(text(), "(12#)") << "a letter does not fit a digit";
        EXPECT_EQ(box->beeps, 1);
        type("3");
        EXPECT_EQ(text(), "(123)");
        EXPECT_EQ(box->caret, 4);
        type("4");
        EXPECT_EQ(text(), "(123)") << "nothing left to fill";

        // Backspace steps from 4 to 3 and puts the placeholder back there; nothing moves up and
        // the length stays 5.
        box->key_down(KEY_BACKSPACE, 0);
        EXPECT_EQ(text(), "(12#)");
        EXPECT_EQ(box->caret, 3);
        EXPECT_EQ(box->length_get(), 5) << "one character per position, always";
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "(123)");

        box->caret_move(0, true);
        EXPECT_EQ(box->caret, 1) << "the caret snaps onto the first stop";
        box->key_down(KEY_HOME, 0);
        EXPECT_EQ(box->caret, 1);
        // Delete clears position 1 and leaves "23" where it is. In an editbox without a mask the
        // rest of the text would move left.
        box->key_down(KEY_DELETE, 0);
        EXPECT_EQ(text(), "(#23)");
    }

    // Repeats the sign and blank rules of the amount mask through the editbox, where the text is
    // set, typed and compared by its user-level methods.
    TEST_F(EditboxToolsTest, AmountMaskSignAndValues)
    {
        box->mask_set(amount_mask());
        EXPECT_TRUE(box->text_blank_is());
        box->text_set("-1234.0000000000");
        EXPECT_EQ(text(), "-" + std::string(14, ' ') + "1,234.0000000000");
        EXPECT_TRUE(box->text_equals(String("-1234.0000000000")));
        EXPECT_FALSE(box->text_equals(String("1234.0000000000")));
        box->caret_move(21, true);
        // Both sign keys toggle the present sign instead of setting their own: '-' on a negative
        // amount makes it positive, and '+' on a positive one makes it negative. The caret stays
        // at 21 both times.
        type("-");
        EXPECT_EQ(text()[0], ' ');
        EXPECT_EQ(box->caret, 21);
        type("+");
        EXPECT_EQ(text()[0], '-');
        // Unlike the keys, this call sets a definite state: false clears the sign. It returns true
        // because the mask has a sign position.
        EXPECT_TRUE(box->mask_sign_set(false));
        EXPECT_EQ(text()[0], ' ');
        // The mask asks for ten decimals, so one decimal does not fit. The former amount is not
        // kept; the editbox falls back to the blank template of 20 blanks, the point and 10 more
        // blanks.
        box->text_set("-1234.5");
        EXPECT_EQ(text(), std::string(20, ' ') + "." + std::string(10, ' '))
            << "fewer decimals do not format";

        // Setting wide text turns the storage wide, and the mask must format it just the same: 31
        // positions, comparing equal to the plain number given as narrow text.
        box->text_set_wide(u"7.1234567890");
        EXPECT_TRUE(box->wide_is());
        EXPECT_EQ(box->length_get(), 31);
        EXPECT_TRUE(box->text_equals(String("7.1234567890")));

        EditboxControl plain;
        EXPECT_FALSE(plain.mask_sign_set(true)) << "no mask";
        EditboxControl copy(*box);
        EXPECT_TRUE(copy.mask_active()) << "a copy keeps the mask";
        EXPECT_EQ(copy.mask.length_get(), 31);
    }

    // Runs the tools through their command ids. command_execute returns true even when a tool
    // refuses to act, since the id was still handled; the refusal shows in the beep and the
    // unchanged text.
    TEST_F(EditboxToolsTest, TextToolCommandsAreOneUndoableStepAndRefuseWhenTheyCannotAct)
    {
        multi_line();
        EXPECT_TRUE(box->command_execute(11474));
        EXPECT_EQ(box->beeps, 1) << "an empty editbox refuses every tool";

        box->text_set("one TWO. three\r\nfour");
        // The first eight characters are "one TWO." and become "One two."; the "three" behind them
        // keeps its small letter although it starts a sentence.
        box->selection_set(0, 8);
        EXPECT_TRUE(box->command_execute(11474));
        EXPECT_EQ(text(), "One two. three\r\nfour") << "only the selection";
        // Without a selection the tools take the whole text, so the tests clear it before each
        // command that is meant to reach everything.
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11477));
        EXPECT_EQ(text(), "One Two. Three\r\nFour");
        EXPECT_TRUE(box->command_execute(11476));
        EXPECT_EQ(text(), "oNE tWO. tHREE\r\nfOUR");
        // One undo takes back the whole toggle, although it changed letters in both paragraphs.
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "One Two. Three\r\nFour");

        box->text_set("b\r\na\r\nb\r\n");
        box->undo_clear();
        EXPECT_TRUE(box->command_execute(11470));
        EXPECT_EQ(text(), "b\r\na\r\n");
        ASSERT_EQ(box->messages.size(), 1u);
        EXPECT_EQ(box->messages.back(), "Discard Duplicate Paragraphs: 1 duplicate paragraph was discarded.");
        EXPECT_TRUE(box->command_execute(11470));
        EXPECT_EQ(box->messages.back(), "Discard Duplicate Paragraphs: No duplicate paragraphs were found.");
        EXPECT_TRUE(box->command_execute(11250));
        EXPECT_EQ(box->messages.back(), "Normalize Spaces: No changes were made.");
        std::string many;
        // The loop runs from 0 through 10000 and makes 10,001 equal lines. One is kept, so the
        // message must report 10,000, with a thousands separator and in the plural.
        for (int i = 0; i <= 10000; ++i)
            many += "same\r\n";
        box->text_set(many.c_str());
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11470));
        EXPECT_EQ(text(), "same\r\n");
        EXPECT_EQ(box->messages.back(),
            "Discard Duplicate Paragraphs: 10,000 duplicate paragraphs were discarded.");
        // Two blanks after "a" and one after "b" make the 3 characters in the message.
        box->text_set("a  \r\nb ");
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11479));
        EXPECT_EQ(text(), "a\r\nb");
        EXPECT_EQ(box->messages.back(), "Trim Trailing Spaces: 3 whitespace characters were deleted.");

        std::string large;
        // The even indexes give 35,001 lines of 6 characters and the odd ones 35,000 lines of 10,
        // together 560,006 characters.
        for (int i = 0; i < 70001; ++i)
            large += i % 2 ? "odd line\r\n" : "even\r\n"; // above 500,000 characters: with the wait window
        box->text_set(large.c_str());
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11245));
        // After sorting, the "even" lines come first, so the first 12 characters are two of them.
        // Discarding duplicates then leaves one line of each kind.
        EXPECT_EQ(text().substr(0, 12), "even\r\neven\r\n");
        EXPECT_TRUE(box->command_execute(11470));
        EXPECT_EQ(text(), "even\r\nodd line\r\n");

        box->text_set("b\r\na");
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11245));
        EXPECT_EQ(text(), "a\r\nb") << "no line break is left behind";
        EXPECT_TRUE(box->command_execute(11265));
        EXPECT_EQ(text(), "b\r\na");
        EXPECT_TRUE(box->command_execute(11256));
        EXPECT_EQ(text(), " b\r\n a");

        box->edit_flags |= editbox_flags::READ_ONLY;
        box->beeps = 0;
        EXPECT_TRUE(box->command_execute(11475));
        EXPECT_EQ(text(), " b\r\n a") << "read-only refuses the case changes";
        EXPECT_EQ(box->beeps, 1);
        // Cleared again because the steps below have to be refused for being single-line and not
        // for being read-only.
        box->edit_flags &= ~editbox_flags::READ_ONLY;

        box->multi_line_set(false);
        box->text_set("b a");
        box->beeps = 0;
        EXPECT_TRUE(box->command_execute(11245));
        EXPECT_EQ(box->beeps, 1) << "paragraph tools need a multi-line editbox";
    }

    // Hex goes back and forth without restoring the blanks: "41 42" becomes "AB" and then "4142".
    TEST_F(EditboxToolsTest, EncodingCommandsAndFailedDecoding)
    {
        box->text_set("41 42");
        box->undo_clear();
        EXPECT_TRUE(box->command_execute(11105));
        EXPECT_EQ(text(), "AB");
        EXPECT_TRUE(box->command_execute(11106));
        EXPECT_EQ(text(), "4142");
        box->text_set("414");
        box->undo_clear();
        box->beeps = 0;
        EXPECT_TRUE(box->command_execute(11105));
        EXPECT_EQ(text(), "414") << "three hex digits fail and change nothing";
        // A failed decoding must not leave an empty undo step behind, or the next undo would seem
        // to do nothing. The count can be tested against 0 because undo_clear ran just before.
        EXPECT_EQ(box->undo_count(), 0);
        EXPECT_EQ(box->beeps, 1);

        box->text_set_wide(u"caf\u00E9 \u20AC");
        box->selection_clear();
        EXPECT_TRUE(box->command_execute(11496));
        EXPECT_EQ(units::of(box->text_get(), true), u"caf\u00C3\u00A9 \u00E2\u0082\u00AC");
        EXPECT_TRUE(box->command_execute(11493));
        EXPECT_EQ(units::of(box->text_get(), true), u"caf\u00E9 \u20AC");
        EXPECT_TRUE(box->command_execute(11555));
        // rfind with start position 0 tests for a prefix. The text must begin as a MIME encoded
        // word that names UTF-8; the rest is checked by decoding it again.
        EXPECT_EQ(units::of(box->text_get(), true).rfind(u"=?utf-8?", 0), 0u);
        EXPECT_TRUE(box->command_execute(11103));
        EXPECT_EQ(units::of(box->text_get(), true), u"caf\u00E9 \u20AC");
    }

    // The discard tool works on whole paragraphs touched by the selection, reports the number
    // through its second argument and returns whether it could run at all.
    TEST_F(EditboxToolsTest, DiscardParagraphsWorksOnTheSelectedParagraphsAsOneStep)
    {
        multi_line();
        box->text_set("keep\r\n\r\nx\r\n\r\nlast\r\n");
        box->undo_clear();
        tools::DiscardRequest shorter;
        shorter.test = tools::DISCARD_SHORTER;
        shorter.length = 1;
        // Nine characters: 4 for "keep", 2 for its line break, 2 for the blank paragraph's line
        // break and 1 for "x". The second blank paragraph lies behind that.
        box->selection_set(0, 9); // "keep", the blank paragraph and "x"
        int32_t discarded = 0;
        ASSERT_TRUE(box->paragraphs_discard_run(shorter, discarded));
        EXPECT_EQ(discarded, 1);
        EXPECT_EQ(text(), "keep\r\nx\r\n\r\nlast\r\n") << "the blank paragraph after the selection stays";
        EXPECT_EQ(box->undo_count(), 1);
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "keep\r\n\r\nx\r\n\r\nlast\r\n");

        box->selection_clear();
        // Longer than 0 matches every paragraph with text in it, so "keep", "x" and "last" go and
        // the two blank ones remain as bare line breaks.
        tools::DiscardRequest all;
        all.test = tools::DISCARD_LONGER;
        all.length = 0;
        ASSERT_TRUE(box->paragraphs_discard_run(all, discarded));
        EXPECT_EQ(text(), "\r\n\r\n");
        // Finding nothing is a success with a count of 0. A result of false is kept for the case
        // where the tool cannot work, as with the block selection below.
        tools::DiscardRequest none;
        none.search = u"zzz";
        ASSERT_TRUE(box->paragraphs_discard_run(none, discarded));
        EXPECT_EQ(discarded, 0);
        box->block_select(Point { 0, 0 }, Point { 5, 5 });
        EXPECT_FALSE(box->paragraphs_discard_run(none, discarded)) << "not for a block selection";
    }

    // Inserts small files with different byte order marks and follows both the text and the
    // storage width. The flag 0x4 alone inserts at the caret, while 0x2 replaces the text, with or
    // without 0x4.
    TEST_F(EditboxToolsTest, FilesAreInsertedAtTheCaretOrReplaceTheText)
    {
        const std::string folder = ::testing::TempDir();
        const String plain((folder + "editbox_tools_plain.txt").c_str());
        const String utf16((folder + "editbox_tools_utf16.txt").c_str());
        ASSERT_EQ(file_write_bytes(plain, "XYZ", 3), 0);
        // The length is given because the bytes contain a zero. After the little-endian mark come
        // 'A' as 41 00 and the euro sign as AC 20. The literal is split because the letter A would
        // otherwise be read as a further digit of the \xFE escape.
        ASSERT_EQ(file_write_bytes(utf16,
                      "\xFF\xFE"
                      "A\0\xAC\x20",
                      6),
            0);
        box->text_set("abc");
        box->caret_move(1, true);
        ASSERT_TRUE(box->file_insert(plain, 0x4));
        EXPECT_EQ(text(), "aXYZbc") << "answering No inserts at the caret and keeps the rest";
        ASSERT_TRUE(box->file_insert(plain, 0x2));
        EXPECT_EQ(text(), "XYZ");
        EXPECT_EQ(box->caret, 0);
        // The replacement is one undo step: a single undo brings back the whole text it replaced.
        EXPECT_TRUE(box->undo());
        EXPECT_EQ(text(), "aXYZbc");
        ASSERT_TRUE(box->file_insert(utf16, 0x2 | 0x4));
        EXPECT_TRUE(box->wide_is()) << "a UTF-16 mark switches the storage";
        EXPECT_EQ(units::of(box->text_get(), true), u"A\u20AC");
        const String utf8((folder + "editbox_tools_utf8.txt").c_str());
        // Seven bytes: three for the UTF-8 mark, three for the euro sign and one for the
        // exclamation mark.
        ASSERT_EQ(file_write_bytes(utf8,
                      "\xEF\xBB\xBF"
                      "\xE2\x82\xAC!",
                      7),
            0);
        ASSERT_TRUE(box->file_insert(utf8, 0x2 | 0x4));
        EXPECT_EQ(units::of(box->text_get(), true), u"\u20AC!") << "a wide editbox keeps every character";
        // Setting an empty narrow text returns the editbox to narrow storage, so the same file can
        // be read under the other condition. The euro sign must then become the single byte 0x80
        // of code page 1252.
        box->text_set("");
        ASSERT_TRUE(box->file_insert(utf8, 0x2 | 0x4));
        EXPECT_FALSE(box->wide_is()) << "a UTF-8 mark keeps narrow storage";
        EXPECT_EQ(text(), "\x80!") << "the euro sign in the code page";
        file_delete(utf8, 0);
        EXPECT_FALSE(box->file_insert(String((folder + "editbox_tools_missing.txt").c_str()), 0x1));
        EXPECT_EQ(text(), "\x80!") << "a failed read changes nothing";

        const String saved((folder + "editbox_tools_saved.txt").c_str());
        multi_line();
        // Removes a file left by an earlier run, so that the content read back must come from this
        // save.
        file_delete(saved, 0);
        box->text_set("one\ntwo");
        ASSERT_TRUE(box->file_save(saved, false));
        String bytes;
        ASSERT_EQ(file_read_all(saved, bytes), 0);
        // A lone line feed in the editbox is written as "\r\n".
        EXPECT_EQ(narrow_of(bytes), "one\r\ntwo");
        for (const String& path : { plain, utf16, saved })
            file_delete(path, 0);
    }

    // Uses the queued answers of ToolBox to play a user who first enters a bad number. Numbers in
    // the prompts count from 1, while the caret counts from 0.
    TEST_F(EditboxToolsTest, JumpsPromptUntilTheValueIsInRange)
    {
        multi_line();
        box->text_set("a\r\nbb\r\nccc");
        // The 0 is out of range, so a message appears and the prompt returns; the 3 is then
        // accepted. That makes two prompts and one message.
        box->answers = { 0, 3 };
        EXPECT_TRUE(box->command_execute(11281));
        ASSERT_EQ(box->prompts.size(), 2u);
        EXPECT_EQ(box->prompts[0], "Jump To Line: Enter the line number (1-3) to jump to.");
        EXPECT_EQ(box->prompt_maximum, 3);
        ASSERT_EQ(box->messages.size(), 1u);
        EXPECT_EQ(box->messages[0], "Jump To Line: The line number must be between 1 and 3.");
        EXPECT_EQ(box->caret, 7);

        box->answers = { 2 };
        EXPECT_TRUE(box->key_down('J', INPUT_CTRL | INPUT_SHIFT));
        EXPECT_EQ(box->prompts.back(), "Jump To Offset: Enter the character offset (1-10) to jump to.");
        // The suggested offset is the caret plus one, 7 + 1 = 8. The answer 2 in turn puts the
        // caret at 1. The upper limit of 10 counts the line breaks as two characters each.
        EXPECT_EQ(box->prompt_start, 8);
        EXPECT_EQ(box->caret, 1);
        const int32_t caret = box->caret;
        box->answers.clear(); // cancelled
        EXPECT_TRUE(box->command_execute(11283));
        EXPECT_EQ(box->caret, caret);

        box->text_set("single");
        box->beeps = 0;
        EXPECT_TRUE(box->command_execute(11281));
        EXPECT_EQ(box->beeps, 1) << "the line jump needs two lines";
    }

    // Checks what is read aloud, how the date is inserted, and which shortcuts reach a tool
    // window.
    TEST_F(EditboxToolsTest, SpeakingDateKeysAndToolWindows)
    {
        box->text_set("hello world");
        // With the caret at 6 and no selection, speaking starts at the caret, which gives "world".
        // A selection takes precedence, and with the caret at the end, where nothing follows, the
        // whole text is spoken.
        box->caret_move(6, true);
        EXPECT_TRUE(box->command_execute(11407));
        box->selection_set(0, 5);
        EXPECT_TRUE(box->key_down('S', INPUT_ALT | INPUT_SHIFT));
        box->selection_clear();
        box->caret_move(box->length_get(), true);
        box->selection_speak();
        EXPECT_EQ(box->spoken, (std::vector<std::string> { "world", "hello", "hello world" }));
        // With this flag set nothing may be spoken, so the list stays at three entries.
        box->edit_flags2 |= 0x100000;
        box->selection_speak();
        EXPECT_EQ(box->spoken.size(), 3u);

        // The setting is shared by the whole program, so it is saved here and put back below. The
        // checks in between are EXPECTs, which do not leave the function, so the restoring line is
        // reached even after a failed check.
        const bool prompt = prompt_date_format_get();
        prompt_date_format_set(false);
        box->text_set("");
        EXPECT_TRUE(box->key_down('D', INPUT_CTRL | INPUT_SHIFT));
        EXPECT_EQ(box->asked, std::vector<bool> { false });
        const std::string year = narrow_of(DateTime::now().format("yyyy"));
        EXPECT_EQ(text(), year);
        prompt_date_format_set(true);
        box->date_cancel = true;
        EXPECT_TRUE(box->command_execute(11448));
        EXPECT_EQ(box->asked, (std::vector<bool> { false, true }));
        EXPECT_EQ(text(), year) << "cancelled: nothing inserted";
        prompt_date_format_set(prompt);

        EXPECT_TRUE(box->key_down('M', INPUT_CTRL));
        // Ctrl+L goes to the editbox's own calculator entry point, not to a tool window.
        EXPECT_TRUE(box->key_down('L', INPUT_CTRL));
        box->edit_flags2 |= editbox_flags2::NO_SEARCH;
        EXPECT_FALSE(box->key_down('F', INPUT_CTRL)) << "no search";
        // Just Ctrl+M leaves an entry. The list would also show a window opened by Ctrl+L or by
        // the refused Ctrl+F.
        EXPECT_EQ(box->opened, (std::vector<int32_t> { 11161 }));

        const uint32_t before = box->edit_flags2;
        EXPECT_TRUE(box->command_execute(16018));
        // The exclusive or leaves just the bits that changed, so this checks both that the option
        // was toggled and that no other flag was touched.
        EXPECT_EQ(box->edit_flags2 ^ before, editbox_flags2::WORD_SCAN_OPTION);
        EXPECT_FALSE(box->command_execute(999)) << "other ids go to the control";
    }

    // Takes the dialog's choices through checking, turning them into a request, and storing them.
    TEST_F(EditboxToolsTest, DiscardChoicesAreCheckedInOrderAndStored)
    {
        // Mode 0 discards by text, 1 by the longer-than limit and 2 by the shorter-than limit; -1
        // stands for no choice. Mind the argument order: the longer-than text comes before the
        // shorter-than text.
        const auto choices = [](int32_t mode, int32_t test, const char16_t* search, const char* longer,
                                 const char* shorter) {
            DiscardChoices c;
            c.mode = mode;
            c.test = test;
            c.search.assign_wide(search, int32_t(std::u16string(search).size()));
            c.longer_than = String(longer);
            c.shorter_than = String(shorter);
            return c;
        };
        // A mode looks just at its own fields: mode 1 with an empty limit is refused although the
        // other limit holds "5". In mode 0 the search text is checked before the test method, so
        // the second row complains about the text. For the longer-than limit, 0 and 1000000 are
        // refused and 999999 is accepted.
        struct Case {
            DiscardChoices choices;
            const char* complaint;
        } cases[] = {
            { choices(0, 0, u"", "", ""), "A search string must be entered." },
            { choices(0, -1, u"", "", ""), "A search string must be entered." },
            { choices(1, 0, u"", "", "5"), "The length limit must be entered." },
            { choices(1, 0, u"", "0", ""), "The length limit must be entered." },
            { choices(1, 0, u"", "1000000", ""), "The length limit must be entered." },
            { choices(2, 0, u"", "5", ""), "The minimum length must be entered." },
            { choices(-1, 0, u"x", "5", "5"), "You have not specified any requirements." },
            { choices(0, -1, u"x", "", ""), "You must specify the test method." },
            { choices(0, 4, u"x", "", ""), nullptr },
            { choices(1, -1, u"", "999999", ""), nullptr },
            { choices(2, -1, u"", "", "1"), nullptr },
        };
        for (const Case& c : cases) {
            const char* complaint = discard_choices_check(c.choices);
            // A null complaint means that the choices are valid. Both sides turn null into an
            // empty string so that they can be compared as text.
            EXPECT_STREQ(complaint ? complaint : "", c.complaint ? c.complaint : "") << c.choices.mode;
        }
        tools::DiscardRequest request;
        ASSERT_TRUE(discard_choices_request(choices(2, -1, u"", "", "1"), request));
        EXPECT_EQ(request.test, tools::DISCARD_SHORTER);
        EXPECT_EQ(request.length, 1);
        // Carries lengths that mode 0 does not use. They matter later, where storing must keep
        // them together with the text choices.
        DiscardChoices by_text = choices(0, tools::DISCARD_SUFFIX, u"\u00E9t\u00E9", "12", "3");
        by_text.case_sensitive = true;
        ASSERT_TRUE(discard_choices_request(by_text, request));
        EXPECT_EQ(request.test, tools::DISCARD_SUFFIX);
        EXPECT_EQ(request.search, u"\u00E9t\u00E9");
        EXPECT_TRUE(request.case_sensitive);
        // Choices that fail the check do not become a request, so the dialog's data cannot reach
        // the discard tool unchecked by this way.
        EXPECT_FALSE(discard_choices_request(choices(1, 0, u"", "", ""), request));

        // The settings have to be started before anything is loaded or stored. The defaults are
        // read before the first store, which would replace them.
        settings_startup();
        global_ini_check();
        DiscardChoices fresh;
        discard_choices_load(fresh);
        EXPECT_EQ(fresh.mode, 0);
        EXPECT_EQ(narrow_of(fresh.longer_than), "100") << "the lengths default to 100";
        by_text.whole_word = true;
        discard_choices_store(by_text);
        // A new object, so that the values checked below can only come from the load and not from
        // by_text.
        DiscardChoices loaded;
        discard_choices_load(loaded);
        EXPECT_EQ(loaded.test, tools::DISCARD_SUFFIX);
        EXPECT_TRUE(loaded.case_sensitive);
        EXPECT_TRUE(loaded.whole_word);
        EXPECT_EQ(narrow_of(loaded.longer_than), "12");
        EXPECT_EQ(narrow_of(loaded.shorter_than), "3");
        EXPECT_EQ(units::of(loaded.search, true), u"\u00E9t\u00E9") << "kept for the program's run";
    }

    // Lists the command ids in menu order and leaves out separators and submenu entries, so
    // comparing the lists checks the order of the offer as well as its content. Submenus are
    // looked up and checked on their own.
    std::vector<int32_t> ids_of(Menu& menu)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < menu.count(); ++i)
            if (!menu.option_get(i)->is_separator() && !menu.option_get(i)->submenu)
                ids.push_back(menu.option_get(i)->command_id);
        return ids;
    }

    // Fills a new menu after each change of selection, flags or mode, because the add methods
    // append to the menu they are given and decide at that moment what to offer.
    TEST_F(EditboxToolsTest, MenusOfferOnlyTheToolsThatCanAct)
    {
        multi_line();
        box->text_set("b a\r\nc");
        box->selection_clear();
        // Turns the date and time offer off so that the expected list does not depend on the
        // flag's initial state.
        box->edit_flags2 &= ~editbox_flags2::DATE_TIME_OFFER;
        Menu more;
        box->menu_more_text_tools_add(more);
        EXPECT_EQ(ids_of(more),
            (std::vector<int32_t> { 11245, 11470, 11411, 11281, 11283, 11250, 11478, 11265, 11480, 11479 }));
        EXPECT_EQ(narrow_of(more.option_get(0)->text_get()), "Alphabetize all paragraphs");

        box->selection_set(0, 2); // two characters: not enough to reorder paragraphs
        Menu few;
        box->menu_more_text_tools_add(few);
        // Compared with the list above, 11478 and 11265 are gone; 11265 is the command that
        // reversed the paragraphs in the earlier test. The captions also change from "all" to
        // "selected".
        EXPECT_EQ(
            ids_of(few), (std::vector<int32_t> { 11245, 11470, 11411, 11281, 11283, 11250, 11480, 11479 }));
        EXPECT_EQ(narrow_of(few.option_get(0)->text_get()), "Alphabetize selected paragraphs");
        box->block_select(Point { 0, 0 }, Point { 10, 5 });
        Menu block;
        box->menu_more_text_tools_add(block);
        // The flag is switched on between two menus for the same block selection. Equal lists
        // therefore mean that the block, and not the flag, keeps the date entry out.
        box->edit_flags2 |= editbox_flags2::DATE_TIME_OFFER;
        Menu block_date;
        box->menu_more_text_tools_add(block_date);
        EXPECT_EQ(ids_of(block), ids_of(block_date)) << "no date/time for a block either";
        const std::vector<int32_t> block_ids = ids_of(block);
        EXPECT_EQ(std::count(block_ids.begin(), block_ids.end(), 11411), 0) << "not for a block";
        box->edit_flags |= editbox_flags::READ_ONLY;
        Menu read_only;
        box->menu_more_text_tools_add(read_only);
        EXPECT_EQ(read_only.count(), 0);
        // Writable again and without a selection, so that the menu below is limited by neither.
        box->edit_flags &= ~editbox_flags::READ_ONLY;
        box->selection_clear();

        Menu tools;
        box->menu_text_tools_add(tools);
        // Indent with spaces, Macro-record, Open from file, Print, Save to file, Speak, Spell check.
        EXPECT_EQ(ids_of(tools), (std::vector<int32_t> { 11256, 11284, 11160, 11012, 11394, 11407, 11257 }));
        // The returned option belongs to the menu, and the option owns its submenu, so these
        // pointers hold as long as tools does. The ASSERT stops the test before a missing submenu
        // would be dereferenced.
        MenuOption* case_option = tools.submenu_find(11072);
        ASSERT_NE(case_option, nullptr);
        Menu* cases = case_option->submenu.get();
        EXPECT_EQ(ids_of(*cases), (std::vector<int32_t> { 11473, 11475, 11474, 11477, 11476 }));
        MenuOption* encoding_option = tools.submenu_find(11073);
        ASSERT_NE(encoding_option, nullptr);
        Menu* encodings = encoding_option->submenu.get();
        // This count takes in separators too, unlike ids_of, so adding or removing one changes the
        // number.
        EXPECT_EQ(encodings->count(), 19);
        EXPECT_EQ(ids_of(*encodings).front(), 11481);

        box->multi_line_set(false);
        box->text_set("");
        Menu single;
        box->menu_text_tools_add(single);
        EXPECT_EQ(ids_of(single), (std::vector<int32_t> { 11284 }))
            << "an empty single-line editbox offers only to record a macro";
    }

} // namespace

} // namespace editbox_tools_test
