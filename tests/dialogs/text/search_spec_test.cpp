// The search-and-replace engine: flag words, the String runs in every mode (plain, question mark,
// asterisk, regular expression, whole word), and the editbox run (hits, wrap-around, the not-found
// message, replace-all as one undo step, the replacement prompt's answers).

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/text/search_spec.h"
#include "tests/controls/controls_fixture.h"
#include "tests/drawing/text_box_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace search_spec_test {

namespace {

    std::string narrow_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // What the message windows said, in the order in which they were shown. The hook is a plain
    // function, so it shares its data with the tests through these globals, which the fixture's
    // SetUp clears.
    std::vector<std::string> g_messages;
    // The buttons to press, counted from 0 and used up from the front. Once the list is empty,
    // each further message gets answer 0.
    std::vector<int32_t> g_answers;

    // Stands in for the user: it notes the text of each message window shown and posts the command
    // of the chosen button, so that no test waits for input.
    void on_message(MessageWindow& window)
    {
        g_messages.push_back(window.message_pane().text_get().data());
        int32_t answer = 0;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        // Answer commands are numbered consecutively from the first button, so the index is simply
        // added.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    TEST(SearchSpecTest, FlagWords)
    {
        SearchSpec spec;
        EXPECT_EQ(spec.find_flags(), 1);
        // With the default settings, the replace word is the find word with the bit 8 added.
        EXPECT_EQ(spec.find_replace_flags(), 1 | 8);
        spec.case_sensitive = true;
        spec.whole_word = true;
        spec.advanced_mode = SEARCH_QUESTION_ASTERISK;
        spec.direction = SEARCH_FROM_END;
        spec.replace_all = true;
        EXPECT_EQ(spec.find_flags(), 2 | 4 | 0x80000 | 0x20);
        // With the settings made above, that extra bit is gone and the two words are equal.
        EXPECT_EQ(spec.find_replace_flags(), spec.find_flags());
        EXPECT_TRUE(spec.asterisk_mode());
    }

    // One request and its outcome. The result is 0 when something was replaced, 1 when the search
    // cannot run, as with a pattern that does not compile, and 2 when nothing was found.
    struct StringCase {
        int32_t mode;
        bool whole_word;
        bool replace_all;
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
        int32_t result;
    };

    TEST(SearchSpecTest, StringReplaceInEveryMode)
    {
        // CAT finds cat because case is ignored by default. In the question mark mode, the
        // character found is carried into the replacement, so cut becomes dug. A doubled asterisk
        // stands for the character itself, so a**b matches a*b but not a-b. The underscore counts
        // as part of a word, which keeps cat_1 out of the whole-word search. In both rows without
        // a replacement the text stays as it was.
        const StringCase cases[] = {
            { SEARCH_PLAIN, false, true, "cat cut cat", "cat", "dog", "dog cut dog", 0 },
            { SEARCH_PLAIN, false, false, "cat cut cat", "CAT", "dog", "dog cut cat", 0 },
            { SEARCH_QUESTION, false, true, "cat cut", "c?t", "d?g", "dag dug", 0 },
            { SEARCH_ASTERISK, false, true, "(b) and (cd)", "(*)", "[*]", "[b] and [cd]", 0 },
            { SEARCH_ASTERISK, false, true, "a*b a-b", "a**b", "X", "X a-b", 0 },
            { SEARCH_REGEX, false, true, "john smith, jane doe", "(\\w+) (\\w+)", "$2 $1",
                "smith john, doe jane", 0 },
            { SEARCH_REGEX, false, true, "abc", "(a", "x", "abc", 1 },
            { SEARCH_PLAIN, true, true, "cat concatenate cat_1 cat.", "cat", "dog",
                "dog concatenate cat_1 dog.", 0 },
            { SEARCH_PLAIN, false, true, "abc", "zz", "y", "abc", 2 },
        };
        for (const StringCase& c : cases) {
            SearchSpec spec;
            spec.advanced_mode = c.mode;
            spec.whole_word = c.whole_word;
            spec.replace = true;
            spec.replace_all = c.replace_all;
            spec.search_text_set_cstr(c.find);
            spec.replacement_set_cstr(c.replacement);
            String text(c.text);
            int32_t position = 0;
            EXPECT_EQ(spec.string_execute(text, &position, 1252, nullptr), c.result) << c.find;
            EXPECT_EQ(narrow_of(text), c.expected) << c.find;
            // The same request over UTF-16 text.
            SearchSpec wide;
            wide.advanced_mode = c.mode;
            wide.whole_word = c.whole_word;
            wide.replace = true;
            wide.replace_all = c.replace_all;
            wide.search_text_set_cstr(c.find);
            wide.replacement_set_cstr(c.replacement);
            String units;
            units.assign_widened_cstr(c.text);
            position = 0;
            EXPECT_EQ(wide.string_wide_execute(units, &position, 1252, nullptr), c.result) << c.find;
            std::string back;
            // The rows are plain ASCII, so cutting each unit down to a char loses nothing.
            for (int32_t i = 0; i < units.length_wide(); ++i)
                back.push_back(char(units.data_wide()[i]));
            EXPECT_EQ(back, c.expected) << c.find;
        }
    }

    TEST(SearchSpecTest, StringFindGivesPositionAndLength)
    {
        SearchSpec spec;
        spec.search_text_set_cstr("a");
        String text("banana");
        // The position goes in as the starting point and comes out as the hit: from 2 in banana,
        // the next a is at 3.
        int32_t position = 2;
        int32_t length = 0;
        EXPECT_EQ(spec.string_execute(text, &position, 1252, &length), 0);
        EXPECT_EQ(position, 3);
        EXPECT_EQ(length, 1);
        spec.advanced_mode = SEARCH_ASTERISK;
        spec.search_text_set_cstr("b*n");
        position = 0;
        EXPECT_EQ(spec.string_execute(text, &position, 1252, &length), 0);
        EXPECT_EQ(position, 0);
        // The asterisk takes as little as it can: b*n stops at ban, length 3, although banan would
        // also fit.
        EXPECT_EQ(length, 3);
        spec.advanced_mode = SEARCH_REGEX;
        spec.direction = SEARCH_BACKWARD;
        // Regular expressions are not searched backwards over a String; the request is refused
        // with 1.
        EXPECT_EQ(spec.string_execute(text, &position, 1252, &length), 1);
        spec.direction = SEARCH_FORWARD;
        spec.search_text_set_cstr("n(a)$");
        position = 0;
        EXPECT_EQ(spec.string_execute(text, &position, 1252, &length), 0);
        EXPECT_EQ(position, 4);
        // The length covers the whole match, na, and not just the group inside the parentheses.
        EXPECT_EQ(length, 2);
    }

    class SearchEditboxTest : public WindowLayerTest {
    protected:
        // The base comes first because the window needs its window system, and the hook is set
        // before any search can show a message.
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_messages.clear();
            g_answers.clear();
            message_window_shown_hook_set(on_message);
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            box = std::make_unique<EditboxControl>();
            box->window_set(window.get());
            box->shown_set(true);
            // The box measures with made-up fonts and keeps a pointer to their canvas, which
            // therefore has to outlive the box.
            box->text_box.canvas_set(&fonts.canvas);
            box->text_box.font_set(FontSpec(String("Fake"), 11, 0));
            box->text_box.margins = Margins {};
            box->rect_set(Rect(0, 0, 199, 99));
            box->layout();
            // Set after the layout call, so that the text area is the full rectangle whatever the
            // layout made of it.
            box->text_rect = Rect(0, 0, 199, 99);
            // A width this large keeps lines from wrapping.
            box->text_box.width_set(INT32_MAX);
        }
        void TearDown() override
        {
            // Takes the hook out first, then destroys the box before the window it points to; the
            // base shuts down last.
            message_window_shown_hook_set(nullptr);
            box.reset();
            window.reset();
            WindowLayerTest::TearDown();
        }
        std::string text() { return narrow_of(box->text_get()); }
        // Gives the anchor and the caret in that order; after a hit they are its start and its
        // end.
        std::pair<int32_t, int32_t> selection()
        {
            int32_t anchor = 0;
            int32_t caret = 0;
            box->selection_get(anchor, caret);
            return { anchor, caret };
        }

        Journal journal;
        drawing_test::FakeFonts fonts;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<EditboxControl> box;
    };

    TEST_F(SearchEditboxTest, SearchWrapsAroundAndReportsTheEnd)
    {
        box->text_set("abc abc");
        box->selection_set(0, 0);
        SearchSpec spec;
        spec.search_text_set_cstr("abc");
        spec.whole_word = true;
        // Each call goes on from the current selection, so the same call finds 0 to 3, then 4 to
        // 7, and then wraps round to the first hit again.
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(selection(), std::make_pair(0, 3));
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(selection(), std::make_pair(4, 7));
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(selection(), std::make_pair(0, 3));
        // Wrapping round happens silently; a message comes only when there is no hit.
        EXPECT_TRUE(g_messages.empty());
        spec.wrap_around = false;
        // Puts the selection on the last hit, so that without wrapping nothing is left to find.
        box->selection_set(4, 7);
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 2);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "No occurrences have been found.");
        // Backward from the end finds the last one first.
        spec.direction = SEARCH_FROM_END;
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(selection(), std::make_pair(4, 7));
        // Starting from the end holds for one search only. The spec turns it into plain backward,
        // so that the next call goes on from the hit instead of starting at the end again.
        EXPECT_EQ(spec.direction, SEARCH_BACKWARD);
    }

    TEST_F(SearchEditboxTest, ReplaceAllWithoutPromptIsOneUndoStep)
    {
        box->text_set("aaa");
        SearchSpec spec;
        spec.search_text_set_cstr("a");
        spec.replacement_set_cstr("b");
        spec.replace = true;
        spec.replace_all = true;
        // Without the prompt the only message is the final report, which is why exactly one is
        // expected.
        spec.prompt_on_replace = false;
        int32_t hits = 0;
        EXPECT_EQ(spec.editbox_execute(box.get(), &hits, false, nullptr), 0);
        EXPECT_EQ(text(), "bbb");
        EXPECT_EQ(spec.replaced_count, 3);
        EXPECT_EQ(hits, 3);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "3 replacements were made.");
        // A single undo must bring back all three letters, so the replacements have to be recorded
        // as one step.
        ASSERT_TRUE(box->undo());
        EXPECT_EQ(text(), "aaa");
    }

    TEST_F(SearchEditboxTest, PromptAnswers)
    {
        SearchSpec spec;
        spec.search_text_set_cstr("a");
        spec.replacement_set_cstr("b");
        spec.replace = true;
        spec.replace_all = true;
        spec.direction = SEARCH_FROM_BEGINNING;
        // With the report off, the only windows shown are the prompts, so each prepared answer
        // goes to one prompt.
        spec.report = false;

        box->text_set("a-a-a");
        // Answer 1 skips a hit. When all three are skipped the result is 3 and the text is
        // untouched.
        g_answers = { 1, 1, 1 };
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 3);
        EXPECT_EQ(spec.skipped_count, 3);
        EXPECT_EQ(text(), "a-a-a");

        // The direction is set again before each run because a search changes it once it has
        // started.
        spec.direction = SEARCH_FROM_BEGINNING;
        // Answer 2 stops the run at the third hit with result 4, and the two replacements already
        // made stay.
        g_answers = { 0, 0, 2 };
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 4);
        EXPECT_EQ(text(), "b-b-a");

        box->text_set("a-a-a");
        spec.direction = SEARCH_FROM_BEGINNING;
        // Answer 3 also takes back the two replacements made in this run, and the result is 6.
        g_answers = { 0, 0, 3 }; // Yes, Yes, then Undo All (offered once the text changed)
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 6);
        EXPECT_EQ(text(), "a-a-a");
    }

    TEST_F(SearchEditboxTest, WildcardAndRegexReplacementInTheBox)
    {
        box->text_set("cat cut");
        SearchSpec spec;
        spec.advanced_mode = SEARCH_QUESTION;
        spec.search_text_set_cstr("c?t");
        spec.replacement_set_cstr("d?g");
        spec.replace = true;
        spec.replace_all = true;
        spec.prompt_on_replace = false;
        spec.report = false;
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(text(), "dag dug");

        // Fills the box with UTF-16 text, so the regular expression is tried on the wide path.
        box->text_set_wide(u"x=1 y=22");
        spec.advanced_mode = SEARCH_REGEX;
        spec.search_text_set_cstr("(\\w)=(\\d+)");
        spec.replacement_set_cstr("$2:$1");
        spec.prompt_on_replace = true;
        // Accepts the first hit and skips the second. One replacement is enough for result 0,
        // unlike the run above in which everything was skipped.
        g_answers = { 0, 1 };
        box->selection_set(0, 0);
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        String out;
        box->text_narrow_get(out);
        EXPECT_EQ(narrow_of(out), "1:x y=22");
        // As with strings, a regular expression cannot be searched backwards in the box.
        spec.direction = SEARCH_BACKWARD;
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 1);
        // The direction is put back to forward, so the 1 now comes from the pattern, which does
        // not compile.
        spec.search_text_set_cstr("(");
        spec.direction = SEARCH_FORWARD;
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 1);
    }

} // namespace

TEST_F(SearchEditboxTest, AMultiLineEditboxMatchesTheTextsLineBreaksInItsOwnForm)
{
    box->multi_line_set(true);
    // In both rows the search text and the replacement use other line breaks than the box. The
    // first box holds CR LF: the LF in the search matches it, and the CR in the replacement goes
    // in as CR LF. The second box keeps its LF: CR LF in the search matches one LF, and the LF CR
    // pair in the replacement becomes a single LF.
    const struct {
        bool breaks_as_given;
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    } cases[] = {
        { false, "one\r\ntwo\r\nthree", "two\nthree", "2\r3", "one\r\n2\r\n3" },
        { true, "one\ntwo\nthree", "two\r\nthree", "2\n\r3", "one\n2\n3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both rows use the same box, so the flag is set or cleared each time and before the text
        // goes in.
        if (c.breaks_as_given)
            box->edit_flags2 |= editbox_flags2::BREAKS_AS_GIVEN;
        else
            box->edit_flags2 &= ~editbox_flags2::BREAKS_AS_GIVEN;
        box->text_set(c.text);
        box->selection_set(0, 0);
        SearchSpec spec;
        spec.search_text_set_cstr(c.search);
        spec.replacement_set_cstr(c.replacement);
        spec.replace = true;
        spec.replace_all = true;
        spec.prompt_on_replace = false;
        spec.report = false;
        EXPECT_EQ(spec.editbox_execute(box.get(), nullptr, false, nullptr), 0);
        EXPECT_EQ(text(), c.expected);
    }
}

} // namespace search_spec_test
