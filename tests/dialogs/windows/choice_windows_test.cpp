// The choice and input windows: when OK is enabled for each kind of list, what a run gives back, check
// lists that keep only the checked entries, deleting entries, radio choices and option texts with their
// marks, the validation of text and number input, and the one-call questions.
//
// Each window is driven from inside its modal loop: the start hook does what the user would (choose,
// tick, type) and posts the commands; message windows shown meanwhile are answered by their hook.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace choice_windows_test {

namespace {

    // Holds what the current test wants done to its window. The stored lambdas capture the test's
    // locals by reference, so the function must not be kept past the test; SetUp and TearDown both
    // empty it.
    std::function<void(DialogWindow&)> g_on_start;
    // Texts of the message windows shown, in order. SetUp runs once per test, so a test that loops
    // over cases has to clear this itself between them.
    std::vector<std::string> g_messages;
    std::vector<int32_t> g_answers; // the answer each message window gets, in order (default 0)

    void on_start(DialogWindow& window)
    {
        // A test may open windows without setting a script, and calling an empty std::function
        // would throw.
        if (g_on_start)
            g_on_start(window);
    }

    // Records the message before answering it, so a test can check both that a message appeared
    // and what it said. The answer is a zero-based offset from the first answer command: 0 posts
    // COMMAND_MESSAGE_ANSWER_FIRST itself, 2 posts the command two above it.
    void on_message(MessageWindow& window)
    {
        g_messages.push_back(window.message_pane().text_get().data());
        int32_t answer = 0;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            // Each answer is used up by one message window. With { 1 } the first window gets 1 and
            // a second one falls back to 0.
            g_answers.erase(g_answers.begin());
        }
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    // Routes both window hooks to the functions above for the length of one test. The hooks are
    // global, so they go in after the base fixture is set up and come out before it is torn down.
    class ChoiceWindowsTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_on_start = nullptr;
            g_messages.clear();
            g_answers.clear();
            choice_window_start_hook_set(on_start);
            message_window_shown_hook_set(on_message);
        }
        void TearDown() override
        {
            choice_window_start_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            // The test body has ended by now, and the locals that the lambda refers to are gone
            // with it.
            g_on_start = nullptr;
            WindowLayerTest::TearDown();
        }
    };

    std::vector<String> texts(std::initializer_list<const char*> items)
    {
        std::vector<String> out;
        for (const char* item : items)
            out.emplace_back(item);
        return out;
    }

    // Turns the entries into std::string values, which compare by content with the expected lists
    // and print readably when a check fails.
    std::vector<std::string> plain(const std::vector<String>& items)
    {
        std::vector<std::string> out;
        for (const String& item : items)
            out.emplace_back(item.data());
        return out;
    }

    void post(DialogWindow& window, int32_t command)
    {
        window.command_post(command, 0);
    }

    // Reads the state of OK twice inside the hook, before and after the toggles, and then lets the
    // run confirm it: posting OK followed by Cancel returns true only if OK was really accepted.
    // That is why the result of the run is compared with ok_after as well.
    TEST_F(ChoiceWindowsTest, ListChoiceOkFollowsTheChoiceRule)
    {
        struct Case {
            const char* name;
            std::vector<String> entries;
            uint32_t flags;
            // The count is exact, not a minimum: with 2 required, toggling entries 0 and 2 enables
            // OK, while toggling 0, 1 and 2 leaves it disabled.
            int32_t required;
            bool check_list;
            std::vector<int32_t> toggles; // entries whose selection the user flips, in order
            bool ok_before; // OK enabled when the window starts
            bool ok_after; // after the toggles
        };
        const std::vector<Case> cases = {
            { "an empty list", {}, 0, 0, false, {}, false, false },
            { "a current entry", texts({ "a", "b" }), 0, 0, false, {}, true, true },
            { "check needed: one ticked", texts({ "a", "b", "c" }), choice_flags::OK_NEEDS_CHECK, 0, true,
                { 1 }, false, true },
            { "check needed: ticked and unticked", texts({ "a", "b", "c" }), choice_flags::OK_NEEDS_CHECK, 0,
                true, { 1, 1 }, false, false },
            { "exactly two of three", texts({ "a", "b", "c" }), choice_flags::MULTIPLE, 2, false, { 0, 2 },
                false, true },
            { "three where two are required", texts({ "a", "b", "c" }), choice_flags::MULTIPLE, 2, false,
                { 0, 1, 2 }, false, false },
            { "all selected at the start", texts({ "a", "b", "c" }),
                choice_flags::MULTIPLE | choice_flags::ALL_SELECTED, 3, false, {}, true, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Both kinds are driven through the base class, because a tick in a check list is a
            // selected entry of its list. The same toggles therefore serve every case.
            std::unique_ptr<ListChoiceWindow> window(
                c.check_list ? new CheckListWindow() : new ListChoiceWindow());
            // Set before the window opens, since ok_before is read as soon as the window starts
            // and must already reflect the required count.
            window->required_count_set(c.required);
            bool ok_before = false, ok_after = false;
            // Runs inside window_run_ok, not here. Both flags are therefore filled in by the time
            // the checks below read them.
            g_on_start = [&](DialogWindow&) {
                ListboxControl& list = window->list_get();
                ok_before = window->ok_get().enabled_get();
                for (int32_t index : c.toggles)
                    list.entry_selected_toggle(index, LIST_REASON_CLICK);
                ok_after = window->ok_get().enabled_get();
                // OK while it is disabled does nothing; Cancel then ends the window.
                post(*window, COMMAND_DIALOG_OK);
                post(*window, COMMAND_CANCEL);
            };
            ASSERT_TRUE(
                window->open_with_entries(nullptr, String("Choose"), String("Pick one"), c.entries, c.flags));
            const bool ok = window_run_ok(*window);
            EXPECT_EQ(ok_before, c.ok_before);
            EXPECT_EQ(ok_after, c.ok_after);
            EXPECT_EQ(ok, c.ok_after);
        }
    }

    // ALL_SELECTED on its own must not give a single-selection list several selected entries: with
    // three entries the count is 1, and only together with MULTIPLE does it become 3. The
    // selection is made on opening, so no run is needed.
    TEST_F(ChoiceWindowsTest, AllSelectedActsOnlyOnMultipleSelectionLists)
    {
        for (uint32_t flags :
            { choice_flags::ALL_SELECTED, choice_flags::ALL_SELECTED | choice_flags::MULTIPLE }) {
            ListChoiceWindow window;
            ASSERT_TRUE(window.open_with_entries(
                nullptr, String("Choose"), String(), texts({ "a", "b", "c" }), flags));
            const int32_t expected = (flags & choice_flags::MULTIPLE) ? 3 : 1; // else only the current entry
            EXPECT_EQ(window.list_get().selection_count(), expected) << flags;
        }
    }

    // The selection passed to list_choice_run goes both ways: it names the entry to start on and
    // receives the chosen one on OK. After Cancel it must still hold the start value, even if the
    // user moved to another entry first.
    TEST_F(ChoiceWindowsTest, ListChoiceRunGivesTheCurrentEntry)
    {
        struct Case {
            const char* name;
            int32_t start;
            // What the user does in the window, including the step that ends it; a case that never
            // ended the window would leave the modal loop running.
            std::function<void(ListChoiceWindow&)> user;
            bool ok;
            int32_t selection;
        };
        const std::vector<Case> cases = {
            { "OK on the given entry", 2, [](ListChoiceWindow& w) { post(w, COMMAND_DIALOG_OK); }, true, 2 },
            { "another entry chosen", 2,
                [](ListChoiceWindow& w) {
                    w.list_get().current_set(1, LIST_REASON_CLICK);
                    post(w, COMMAND_DIALOG_OK);
                },
                true, 1 },
            { "a double click chooses", 0,
                [](ListChoiceWindow& w) {
                    w.list_get().current_set(3, LIST_REASON_CLICK);
                    // No command is posted here: the double click alone has to end the window with
                    // OK. The current entry is set to 3 first because that is what the run gives
                    // back.
                    w.list_get().notify(LIST_REASON_DOUBLE_CLICK);
                },
                true, 3 },
            { "Enter chooses", 1, [](ListChoiceWindow& w) { w.list_get().notify(LIST_REASON_ENTER); }, true,
                1 },
            { "Cancel keeps the selection", 2,
                [](ListChoiceWindow& w) {
                    // Moves away from entry 2 before cancelling, so a run that wrote back the
                    // current entry would give 0 and fail.
                    w.list_get().current_set(0, LIST_REASON_CLICK);
                    post(w, COMMAND_CANCEL);
                },
                false, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The window is created inside list_choice_run, so the hook's argument is the way to
            // reach it. The cast to a reference throws if another kind of window was opened.
            g_on_start = [&](DialogWindow& window) { c.user(dynamic_cast<ListChoiceWindow&>(window)); };
            int32_t selection = c.start;
            EXPECT_EQ(list_choice_run(nullptr, String("Choose"), String("Pick"),
                          texts({ "a", "b", "c", "d" }), selection, 0, nullptr),
                c.ok);
            EXPECT_EQ(selection, c.selection);
        }
    }

    // Checks that ticks made in the sorted list are carried back to the right entries of the
    // caller's unsorted one. Sorted entries 2 and 0 are pear and apple, at positions 0 and 1 in
    // the caller's list, so the result is pear, apple and not the alphabetical apple, pear.
    TEST_F(ChoiceWindowsTest, CheckListKeepsOnlyCheckedEntriesInOrder)
    {
        // Without KEEP_CHECKED the caller's entries come back complete and in their old order,
        // whatever was ticked.
        for (bool keep : { true, false }) {
            SCOPED_TRACE(keep ? "with the flag" : "without the flag");
            CheckListWindow window;
            g_on_start = [&](DialogWindow&) {
                window.list_get().entry_selected_toggle(2, LIST_REASON_CLICK);
                window.list_get().entry_selected_toggle(0, LIST_REASON_CLICK);
                post(window, COMMAND_DIALOG_OK);
            };
            // Sorted, so that the list's order differs from the caller's.
            std::vector<String> entries = texts({ "pear", "apple", "fig" });
            ASSERT_TRUE(window.check_list_run(nullptr, String("Keep"), String("Tick"), entries,
                choice_flags::SORTED | (keep ? choice_flags::KEEP_CHECKED : 0)));
            // The list reads apple, fig, pear: entries 0 and 2 are apple and pear.
            const std::vector<std::string> expected = keep
                ? std::vector<std::string> { "pear", "apple" }
                : std::vector<std::string> { "pear", "apple", "fig" };
            EXPECT_EQ(plain(entries), expected);
        }
    }

    // Records each index the window asks about before deleting and refuses the one in refuse. The
    // default of -1 matches no entry, so nothing is refused until a test sets it.
    class GuardedList : public ListChoiceWindow {
    public:
        std::vector<int32_t> asked;
        int32_t refuse = -1;
        bool entry_delete_query(int32_t index) override
        {
            asked.push_back(index);
            return index != refuse;
        }
    };

    // Of a, b, c, d the entries 0, 1 and 3 are selected and 1 is refused, so d and a go and b and
    // c stay. The questions come from the highest index down (3, 1, 0), which keeps the lower
    // indexes valid: deleting 3 does not move 1 or 0, while deleting 0 first would shift the rest.
    TEST_F(ChoiceWindowsTest, DeleteRemovesSelectedEntriesAfterAskingEach)
    {
        GuardedList window;
        window.delete_button_enable(true);
        window.refuse = 1;
        std::vector<std::string> left;
        g_on_start = [&](DialogWindow&) {
            for (int32_t index : { 0, 1, 3 })
                window.list_get().entry_selected_toggle(index, LIST_REASON_CLICK);
            post(window, COMMAND_CHOICE_DELETE);
            // Delete leaves the window open, so Cancel has to end it. The deletions stay in the
            // window's list even though the run returns false.
            post(window, COMMAND_CANCEL);
        };
        ASSERT_TRUE(window.open_with_entries(
            nullptr, String("Choose"), String(), texts({ "a", "b", "c", "d" }), choice_flags::MULTIPLE));
        // The hook flips selections instead of setting them. An entry still selected from opening
        // would be switched off by its toggle, so the list has to start with none.
        window.list_get().selection_clear(true);
        EXPECT_FALSE(window_run_ok(window));
        EXPECT_EQ(window.asked, (std::vector<int32_t> { 3, 1, 0 }));
        std::vector<std::string> names;
        for (int32_t i = 0; i < window.list_get().count_get(); ++i)
            names.push_back(window.list_get().entry_text_get(i).data());
        EXPECT_EQ(names, (std::vector<std::string> { "b", "c" }));
    }

    // Shows that choose reads the start index, ticks that option and writes the ticked one back on
    // OK only. With no flags given, OK works even when nothing is ticked, and the selection then
    // becomes -1.
    TEST_F(ChoiceWindowsTest, ChoiceRunGivesTheTickedOption)
    {
        struct Case {
            const char* name;
            int32_t start;
            int32_t tick; // the option the user ticks; -1 none
            int32_t command;
            bool ok;
            int32_t selection;
        };
        // The start index 7 lies beyond the three options, so none is ticked; the result is -1,
        // not the 7 that was passed in. With start 0 and a tick on option 2 the result is 2, as
        // the new tick replaces the first.
        const std::vector<Case> cases = {
            { "the given option", 1, -1, COMMAND_DIALOG_OK, true, 1 },
            { "the user's option", 0, 2, COMMAND_DIALOG_OK, true, 2 },
            { "nothing ticked gives -1", -1, -1, COMMAND_DIALOG_OK, true, -1 },
            { "an index outside ticks nothing", 7, -1, COMMAND_DIALOG_OK, true, -1 },
            { "Cancel leaves the selection", 1, 2, COMMAND_CANCEL, false, 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh window for each case, so options and ticks from the case before cannot
            // affect the next one.
            ChoiceWindow window;
            g_on_start = [&](DialogWindow&) {
                if (c.tick >= 0)
                    window.option_get(c.tick)->checked_set(true, 0);
                post(window, c.command);
            };
            int32_t selection = c.start;
            EXPECT_EQ(window.choose(nullptr, String("Choose"), String("Which?"),
                          texts({ "One", "Two", "Three" }), selection, 0),
                c.ok);
            EXPECT_EQ(selection, c.selection);
        }
    }

    // An option text is a caption, then optionally "~!~" with the balloon text, then optionally
    // "~~" with a mark. "Slow~!~Saves memory~~D" gives the caption "Slow", the balloon "Saves
    // memory" and, through D, a disabled option; X makes an option start ticked.
    TEST_F(ChoiceWindowsTest, OptionTextsGiveCaptionBalloonAndMarks)
    {
        ChoiceWindow choice;
        // Cancel is enough here, because the options are read from the window object after the
        // run. The same script also ends the OptionsWindow below.
        g_on_start = [&](DialogWindow& window) { post(window, COMMAND_CANCEL); };
        int32_t selection = 0;
        choice.choose(nullptr, String("Choose"), String(),
            texts({ "Fast~!~Uses more memory", "Slow~!~Saves memory~~D" }), selection, 0);
        ASSERT_EQ(choice.option_count(), 2);
        EXPECT_EQ(std::string(choice.option_get(0)->text_get().data()), "Fast");
        EXPECT_EQ(std::string(choice.option_get(0)->tips_get().data()), "Uses more memory");
        EXPECT_TRUE(choice.option_get(0)->enabled_get());
        EXPECT_EQ(std::string(choice.option_get(1)->text_get().data()), "Slow");
        EXPECT_EQ(std::string(choice.option_get(1)->tips_get().data()), "Saves memory");
        EXPECT_FALSE(choice.option_get(1)->enabled_get());

        OptionsWindow options;
        ASSERT_TRUE(options.open(nullptr, String("Options"), String("Choose what to keep."),
            texts({ "Titles~~X", "Artists~~D", "Covers~!~Pictures~~X" }), 0));
        EXPECT_TRUE(window_run_ok(options) == false);
        EXPECT_TRUE(options.option_checked(0));
        EXPECT_FALSE(options.option_checked(1));
        EXPECT_FALSE(options.option_get(1)->enabled_get());
        // Covers has both a balloon and a mark, so this shows that X is still found after the
        // balloon text.
        EXPECT_TRUE(options.option_checked(2));
        EXPECT_EQ(std::string(options.option_get(2)->text_get().data()), "Covers");
        // Three options have indexes 0 to 2. An index past the end or below zero counts as not
        // checked instead of failing.
        EXPECT_FALSE(options.option_checked(3));
        EXPECT_FALSE(options.option_checked(-1));
    }

    // With OPTIONS_CASCADE an option becomes available once the one above it is ticked. Ticking A
    // frees B, ticking B frees C, and unticking A disables both again. In that last state OK stays
    // enabled, although A, the only option still enabled, has no tick.
    TEST_F(ChoiceWindowsTest, OptionsEnableFromTheTopAndOkNeedsATick)
    {
        OptionsWindow window;
        std::vector<std::string> states;
        // Puts the whole state into one short string, so a failed check shows the full sequence:
        // "EE- ok" means that A and B are enabled, C is not, and OK can be pressed.
        auto record = [&] {
            std::string line;
            for (int32_t i = 0; i < window.option_count(); ++i)
                line += window.option_get(i)->enabled_get() ? 'E' : '-';
            line += window.ok_get().enabled_get() ? " ok" : " no";
            states.push_back(line);
        };
        g_on_start = [&](DialogWindow&) {
            record();
            window.option_get(0)->checked_set(true, 0);
            record();
            window.option_get(1)->checked_set(true, 0);
            record();
            window.option_get(0)->checked_set(false, 0);
            record();
            post(window, COMMAND_CANCEL);
        };
        ASSERT_TRUE(window.open(nullptr, String("Options"), String(), texts({ "A", "B", "C" }),
            choice_flags::OPTIONS_CASCADE | choice_flags::OK_NEEDS_CHECK));
        window_run_ok(window);
        EXPECT_EQ(states, (std::vector<std::string> { "E-- no", "EE- ok", "EEE ok", "E-- ok" }));
    }

    // A refused text brings up a message and leaves the window open, so input_text returns false
    // only because of the Cancel posted afterwards. The message list tells a refusal by validation
    // from one where OK was merely disabled.
    TEST_F(ChoiceWindowsTest, InputValidationKeepsTheWindowOpen)
    {
        struct Case {
            const char* name;
            uint32_t flags;
            const char* text;
            bool ok;
            const char* message; // "" for none
        };
        // The two address flags differ in one point: BARE_EMAIL refuses a display name in front of
        // the address, while EMAIL_TEXT takes both forms. The empty field is stopped earlier, by
        // the disabled OK button, which is why that case expects no message.
        const std::vector<Case> cases = {
            { "bare address wanted: display name refused", input_flags::BARE_EMAIL, "Ann <ann@example.com>",
                false, "Please enter a valid email address." },
            { "bare address wanted: bare accepted", input_flags::BARE_EMAIL, "ann@example.com", true, "" },
            { "address text: display name accepted", input_flags::EMAIL_TEXT, "Ann <ann@example.com>", true,
                "" },
            { "address text: bare accepted", input_flags::EMAIL_TEXT, "ann@example.com", true, "" },
            { "address text: nonsense refused", input_flags::EMAIL_TEXT, "ann at example", false,
                "Please enter a valid email address." },
            { "positive: zero refused", input_flags::POSITIVE, "0", false, "Please enter a positive value." },
            { "positive: 3 accepted", input_flags::POSITIVE, "3", true, "" },
            { "empty field: OK disabled", 0, "", false, "" },
            { "empty field allowed", input_flags::EMPTY_OK, "", true, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_messages.clear();
            g_on_start = [&](DialogWindow& window) {
                post(window, COMMAND_DIALOG_OK);
                // Where OK is expected to be refused, nothing else would end the modal loop.
                if (!c.ok)
                    post(window, COMMAND_CANCEL);
            };
            String text(c.text);
            EXPECT_EQ(
                input_text(nullptr, String("Address"), String("Your address:"), text, 100, c.flags, nullptr),
                c.ok);
            // An empty message stands for no message window at all, so the expected list is then
            // empty and does not hold one empty string.
            const std::vector<std::string> expected
                = *c.message ? std::vector<std::string> { c.message } : std::vector<std::string> {};
            EXPECT_EQ(g_messages, expected);
        }
    }

    // In a single-line field both characters of the line break are dropped and nothing takes their
    // place, so "one\r\ntwo" becomes "onetwo". With MULTI_LINE the text comes back unchanged.
    TEST_F(ChoiceWindowsTest, InputTextCutsLineBreaksUnlessMultiLine)
    {
        // The cast gives both values the same type, which the braced list needs in order to be
        // deduced.
        for (uint32_t flags : { 0u, uint32_t(input_flags::MULTI_LINE) }) {
            g_on_start = [&](DialogWindow& window) { post(window, COMMAND_DIALOG_OK); };
            // Made anew in each pass, because input_text writes its result back into it.
            String text("one\r\ntwo");
            ASSERT_TRUE(input_text(nullptr, String("Text"), String(), text, 0, flags, nullptr));
            EXPECT_EQ(std::string(text.data()), flags ? "one\r\ntwo" : "onetwo");
        }
    }

    // Both limits are inclusive: with 1 to 10, the values 1 and 10 pass while 0 and 11 are
    // refused, each with its own message. After a refusal and Cancel the caller's value is still
    // 4.
    TEST_F(ChoiceWindowsTest, NumberInputChecksItsLimits)
    {
        struct Case {
            const char* typed;
            bool ok;
            const char* message;
            int64_t value;
        };
        const std::vector<Case> cases = {
            { "11", false, "The value must be no greater than 10.", 4 },
            { "0", false, "The value must be at least 1.", 4 },
            { "10", true, "", 10 },
            { "1", true, "", 1 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            g_messages.clear();
            NumberInputWindow window;
            // The limits belong to the window and have to be set before input_number runs it.
            window.minimum_set(1);
            window.maximum_set(10);
            std::string initial;
            g_on_start = [&](DialogWindow&) {
                // Read before the typed text replaces it, to show that the caller's value 4 was
                // put into the field.
                initial = window.text_get().data();
                window.editbox_get()->text_set_notify(String(c.typed), false);
                post(window, COMMAND_DIALOG_OK);
                if (!c.ok)
                    post(window, COMMAND_CANCEL);
            };
            int64_t value = 4;
            EXPECT_EQ(
                window.input_number(nullptr, String("Number"), String("How many?"), value, 10, 0), c.ok);
            EXPECT_EQ(initial, "4");
            EXPECT_EQ(value, c.value);
            const std::vector<std::string> expected
                = *c.message ? std::vector<std::string> { c.message } : std::vector<std::string> {};
            EXPECT_EQ(g_messages, expected);
        }
        // The default limits are not checked, and 0 leaves the field empty.
        NumberInputWindow window;
        // Starts as something other than empty, so that the check for "" below also proves that
        // the hook ran.
        std::string initial = "?";
        g_on_start = [&](DialogWindow&) {
            initial = window.text_get().data();
            // Too large for 32 bits and negative, so it shows both that the full 64-bit range gets
            // through and that no lower limit applies by default.
            window.editbox_get()->text_set_notify(String("-123456789012"), false);
            post(window, COMMAND_DIALOG_OK);
        };
        int64_t value = 0;
        EXPECT_TRUE(window.input_number(nullptr, String("Number"), String(), value, 20, 0));
        EXPECT_EQ(initial, "");
        EXPECT_EQ(value, -123456789012);
    }

    TEST_F(ChoiceWindowsTest, InputFieldKindsAndGroupBox)
    {
        // A drop-down field: made when there is no field, given back when the field is one, refused when the
        // field is an editbox.
        InputWindow with_combo;
        ComboboxControl* combo = with_combo.combobox_use();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(with_combo.combobox_use(), combo);
        InputWindow with_edit;
        // This call comes first on purpose: it gives the window an editbox as its field, and that
        // is what makes combobox_use return null on the next line.
        ASSERT_NE(with_edit.editbox_get(), nullptr);
        EXPECT_EQ(with_edit.combobox_use(), nullptr);

        // With a group box, the prompt, the description and the field go into it once.
        InputWindow grouped;
        // The box and the description are set up before open, so that they are there when the
        // window puts its controls together. The count of 3 checked below is the prompt, the
        // description and the field.
        GroupboxControl* box = grouped.groupbox_use();
        grouped.description_set(String("Name:"));
        g_on_start = [&](DialogWindow& window) { post(window, COMMAND_DIALOG_OK); };
        ASSERT_TRUE(
            grouped.open(nullptr, String("Name"), String("What is it called?"), 40, 0, String("Tembrola")));
        EXPECT_EQ(box->items_get().count(), 3);
        EXPECT_EQ(box->window_get(), &grouped);
        // The field sits in the group box, yet its window is still the input window.
        EXPECT_EQ(grouped.field_get()->window_get(), &grouped);
        EXPECT_TRUE(grouped.show_and_run());
        EXPECT_EQ(std::string(grouped.text_get().data()), "Tembrola");
    }

    // An answer is the position of the button pressed. For OK and Cancel, 0 gives true and 1 gives
    // false; for Yes, No and Cancel, the positions 0, 1 and 2 become 1, 0 and -1.
    TEST_F(ChoiceWindowsTest, QuestionsMapTheirAnswers)
    {
        struct Case {
            int32_t answer;
            bool ok_cancel;
            int32_t yes_no_cancel;
        };
        const std::vector<Case> cases = { { 0, true, 1 }, { 1, false, 0 }, { 2, false, -1 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.answer);
            // An OK and Cancel question has only two buttons, so answer 2 has no meaning there.
            if (c.answer < 2) {
                g_answers = { c.answer };
                EXPECT_EQ(question_ok_cancel(String("Question"), String("Go on?"), 0x2000000, nullptr),
                    c.ok_cancel);
            }
            // Filled again because the question before has already used up its answer.
            g_answers = { c.answer };
            EXPECT_EQ(question_yes_no_cancel(String("Question"), String("Save?"), 0x2200000, nullptr),
                c.yes_no_cancel);
        }
    }

    // The window works on the caller's own control and not on a copy: the text set during the run
    // is still in the field afterwards. The field is a local here, so the window has to let go of
    // it and must not delete it.
    TEST_F(ChoiceWindowsTest, QuestionWithAFieldOfTheCallers)
    {
        EditboxControl field;
        field.text_set("/music/old");
        g_on_start = [&](DialogWindow& window) {
            field.text_set("/music/new");
            post(window, COMMAND_DIALOG_OK);
        };
        EXPECT_TRUE(
            question_with_file_field(nullptr, String("Folder"), String("Where?"), &field, 0x7fff, 0x4000000));
        EXPECT_EQ(std::string(field.text_get().data()), "/music/new");
        // Once the question is over the field belongs to no window, so the caller may use it again
        // or destroy it.
        EXPECT_EQ(field.window_get(), nullptr);
    }

    // Unlike list_choice_run, this call is given no start entry to keep; chosen begins at -1, so
    // the 2 can only come from the entry picked in the hook.
    TEST_F(ChoiceWindowsTest, ListChoiceShowGivesTheIndex)
    {
        g_on_start = [&](DialogWindow& window) {
            dynamic_cast<ListChoiceWindow&>(window).list_get().current_set(2, LIST_REASON_CLICK);
            post(window, COMMAND_DIALOG_OK);
        };
        int32_t chosen = -1;
        EXPECT_TRUE(list_choice_show(
            nullptr, String("Playlists"), String("Choose one"), texts({ "a", "b", "c" }), chosen));
        EXPECT_EQ(chosen, 2);
    }

} // namespace

} // namespace choice_windows_test
