// Keystroke macros (their text, store and recording state) and the text statistics report.
#include "framework/controls/editbox/editbox_macros.h"
#include "framework/controls/editbox/text_statistics.h"
#include "framework/core/number_text.h"
#include "framework/window/message_table.h"
#include "tests/controls/home_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace editbox_macros_test {

namespace {

    // Checks keystroke macros from their text form up to the numbered store, and separately the
    // statistics report on a text. Keystrokes are parsed from text, written back and compared. The
    // store tests then record or save keystrokes under a slot number and read them back both as
    // text and as keys. Recording state and slot count are shared by the free functions, so the
    // order of calls within the store test matters. The statistics tests count a buffer first and
    // then read the report or the counters.
    std::vector<KeyStroke> parsed(const char* text)
    {
        std::vector<KeyStroke> keys;
        key_list_parse(keys, String(text));
        return keys;
    }

    // A String may hold a null pointer, and building a std::string from null is undefined, so null
    // becomes "".
    std::string macro_text(int32_t number)
    {
        String text;
        macro_text_read(number, text);
        return text.data() ? text.data() : "";
    }

    TEST(KeystrokeText, RoundTrip)
    {
        const std::vector<KeyStroke> keys = parsed("Ctrl+Shift+F1,a");
        // An assertion rather than an expectation, because the next lines index both elements.
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0], (KeyStroke { KEY_F1, INPUT_CTRL | INPUT_SHIFT }));
        EXPECT_EQ(keys[1], (KeyStroke { 'a', 0 }));
        const String text = key_list_text_get(keys);
        // Modifiers come out in a fixed order, Shift before Ctrl, whatever order was typed. The
        // text may therefore change in a round trip while the keys stay equal, as the next check
        // shows.
        EXPECT_STREQ(text.data(), "Shift+Ctrl+F1,a");
        EXPECT_EQ(parsed(text.data()), keys);
        // Key names are matched without regard to case.
        EXPECT_EQ(parsed("f1"), (std::vector<KeyStroke> { { KEY_F1, 0 } }));
    }

    // Each row gives keystrokes and the text expected for them. KEY_F1 + 9 giving "F10" relies on
    // the function keys having consecutive codes. A Shift that is left out, as with 'A', cannot be
    // recovered by parsing the text again.
    TEST(KeystrokeText, WritingRules)
    {
        struct Case {
            std::vector<KeyStroke> keys;
            const char* text;
        } const cases[] = {
            { { { 'C', INPUT_CTRL }, { 'A', 0 } }, "Ctrl+C,A" },
            { { { 'A', INPUT_SHIFT } }, "A" }, // Shift only with Ctrl/Alt or a named key
            { { { KEY_TAB, INPUT_SHIFT } }, "Shift+Tab" },
            { { { 'x', INPUT_SHIFT | INPUT_ALT | INPUT_CTRL } }, "Shift+Ctrl+Alt+x" },
            { { { 0x10000026, 0 }, { 'b', 0 } }, "b" }, // no name: left out with its comma
            { { { 0xE9, 0 } }, "\xE9" }, // a character above 127 as itself
            { { { KEY_F1 + 9, 0 }, { KEY_SPACE, 0 } }, "F10,Space" },
            { { { 'a', 0 }, { ',', 0 }, { 'b', 0 } }, "a,,b" }, // the ',' key is its own separator
        };
        for (const Case& c : cases)
            EXPECT_STREQ(key_list_text_get(c.keys).data(), c.text);
    }

    TEST(MacroStore, RecordingAndSlots)
    {
        // Set up before the first macro call, since the store goes through the global ini.
        HomeFolder home;
        EXPECT_EQ(macro_count_get(), 11);
        EXPECT_EQ(macro_recording_number(), -1);
        EXPECT_STREQ(macro_key_name(3).data(), "M3");
        EXPECT_TRUE(macro_key_name(11).is_empty());

        macro_record_toggle(3);
        EXPECT_TRUE(macro_recording());
        EXPECT_EQ(macro_recording_number(), 3);
        macro_keystroke_record('C', INPUT_CTRL);
        macro_keystroke_record('A', 0);
        // The second toggle with the same number ends the recording and stores it in that slot, so
        // no separate save is needed.
        macro_record_toggle(3);
        EXPECT_FALSE(macro_recording());
        EXPECT_EQ(macro_text(3), "Ctrl+C,A");
        std::vector<KeyStroke> loaded;
        ASSERT_TRUE(macro_load(3, loaded));
        EXPECT_EQ(loaded, (std::vector<KeyStroke> { { 'C', INPUT_CTRL }, { 'A', 0 } }));

        // Stopping with 0 stores under the number given at the start.
        macro_record_toggle(7);
        macro_keystroke_record(KEY_ENTER, 0);
        macro_record_stop(0);
        EXPECT_EQ(macro_text(7), "Enter");
        EXPECT_FALSE(macro_recorded());
        macro_keystroke_record('z', 0); // not recording: ignored
        // The buffer outlives the stop and still holds Enter. A size of 1 also shows that starting
        // slot 7 dropped the two keystrokes recorded for slot 3, and that the late 'z' was not
        // added.
        EXPECT_EQ(macro_recording_buffer().size(), 1u);

        // Eleven slots unless "NumMacros" says more.
        EXPECT_FALSE(macro_text_write(11, String("x")));
        String none;
        // A refused write must leave no entry behind in the ini either.
        EXPECT_FALSE(global_ini_read_string("Macros", "M11", none));
        // With 20 slots, 11 becomes valid and the same write succeeds.
        macro_count_set(20);
        EXPECT_TRUE(macro_text_write(11, String("x")));
        EXPECT_EQ(macro_text(11), "x");
        EXPECT_FALSE(macro_load(15, loaded)); // valid, but nothing stored
        // A character above 127 plays as itself.
        ASSERT_TRUE(macro_save(2, { { 0xE9, INPUT_ALT } }));
        EXPECT_EQ(macro_text(2), "Alt+\xE9");
        ASSERT_TRUE(macro_load(2, loaded));
        // The code must come back as 0xE9. Reading the byte through a signed char would give a
        // negative value instead.
        EXPECT_EQ(loaded, (std::vector<KeyStroke> { { 0xE9, INPUT_ALT } }));
    }

    // Slot 0 has its own letter keys, P to play and R to record. The numbered slots use digits,
    // with Shift added for recording, and slot 10 takes the digit 0. Numbers outside the slots
    // give an empty text.
    TEST(MacroStore, HotkeyTexts)
    {
        EXPECT_STREQ(macro_play_hotkey_text(0).data(), "Ctrl+Shift+P");
        EXPECT_STREQ(macro_record_hotkey_text(0).data(), "Ctrl+Shift+R");
        EXPECT_STREQ(macro_play_hotkey_text(3).data(), "Alt+3");
        EXPECT_STREQ(macro_record_hotkey_text(10).data(), "Shift+Alt+0");
        EXPECT_TRUE(macro_play_hotkey_text(11).is_empty());
        EXPECT_TRUE(macro_record_hotkey_text(-1).is_empty());
    }

    std::string report_of(const std::string& text, const char* prefix = "All/")
    {
        TextStatistics counts;
        counts.count_narrow(text.data(), 0, int32_t(text.size()));
        String out;
        counts.report(out, prefix);
        return out.data() ? out.data() : "";
    }

    // Single blanks separate the words and none trails, so n words make 5n - 1 characters.
    std::string words(int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += i ? " word" : "word";
        return text;
    }

    TEST(TextStatistics, Golden)
    {
        // The paragraphs hold 26, 5 and 3 characters, 34 in all, and two line breaks of two
        // characters each make 38. Shares and averages use the 34: 2 / 34 is 5.9%, 34 / 3 is 11.33
        // and 34 / 4 is 8.50. The last paragraph counts as a sentence without an end mark. The
        // longest sentence is 12 because "Hello, world" is measured without its full stop.
        EXPECT_EQ(report_of("Hello, world. How are you?\r\nFine!\r\n\xE9t\xE9"),
            "All/Characters:\t38\r\n"
            "All/Characters/Minus line-breaks:\t34\r\n"
            "All/Characters/Non-ASCII:\t2 (5.9%)\r\n"
            "All/Lines:\t3\r\n"
            "All/Paragraphs:\t3\r\n"
            "All/Paragraphs/Average length:\t11.33\r\n"
            "All/Paragraphs/Average sentences:\t1.33\r\n"
            "All/Paragraphs/Average words:\t2.33\r\n"
            "All/Paragraphs/Longest/Characters:\t26\r\n"
            "All/Paragraphs/Longest/Words:\t5\r\n"
            "All/Sentences:\t4\r\n"
            "All/Sentences/Average length:\t8.50\r\n"
            "All/Sentences/Average words:\t1.75\r\n"
            "All/Sentences/Longest:\t12\r\n"
            "All/Sentences/Shortest:\t3\r\n"
            "All/Words:\t7\r\n"
            "All/Words/Average length:\t4.00\r\n");
    }

    TEST(TextStatistics, ReadingTimeAbove100Words)
    {
        // The limit is exclusive: exactly 100 words give no reading time, 101 do.
        const std::string hundred = report_of(words(100));
        EXPECT_EQ(hundred.find("Reading Time"), std::string::npos);
        EXPECT_NE(hundred.find("All/Words:\t100\r\n"), std::string::npos);
        const std::string more = report_of(words(101));
        // The expected times fit 200 words a minute: 101 words take 30.3 seconds, shown as 30, and
        // 1000 words take 5 minutes. Zero seconds are still written out.
        EXPECT_NE(more.find("All/Reading Time:\t30 seconds\r\n"), std::string::npos) << more;
        EXPECT_NE(
            report_of(words(1000)).find("All/Reading Time:\t5 minutes, 0 seconds\r\n"), std::string::npos);
    }

    TEST(TextStatistics, EdgeCases)
    {
        // No line breaks: no Non-ASCII line; one word: no word lines.
        const std::string one = report_of("\xE9t\xE9", "Selection/");
        EXPECT_EQ(one.find("Non-ASCII"), std::string::npos);
        EXPECT_EQ(one.find("Words"), std::string::npos);
        EXPECT_NE(one.find("Selection/Characters:\t3\r\n"), std::string::npos);
        // Numbers grouped as the user's locale groups them.
        const std::string long_report = report_of(std::string(1234, 'x'));
        // The expected number is built with the grouping function itself, so the test holds
        // whichever separator the locale uses.
        const std::string grouped
            = std::string("All/Characters:\t") + string_from_int64_grouped(1234).data() + "\r\n";
        EXPECT_NE(long_report.find(grouped), std::string::npos) << long_report;
        // UTF-16 text counts the same way.
        TextStatistics wide;
        const std::u16string text = u"one two.\r\nthree";
        wide.count_wide(text.data(), 0, int32_t(text.size()));
        EXPECT_EQ(wide.words, 3);
        EXPECT_EQ(wide.paragraphs, 2);
        // "one two." has 8 characters and "three" has 5. The "\r\n" between them is not counted
        // here, but it does start the second paragraph.
        EXPECT_EQ(wide.characters_without_breaks, 13);
        EXPECT_EQ(wide.non_ascii, 0);
    }

} // namespace

} // namespace editbox_macros_test
