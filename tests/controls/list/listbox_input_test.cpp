// Listbox input: keys (paging, type-ahead, moving entries), clicks with Shift and Ctrl, double clicks
// paired with their press, the drag data of the selection, the context menu by options, its commands,
// search with wrap-around, pasting split texts, duplicates and the statistics text.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/windows/text_input_window.h"
#include "framework/os/window/messages.h"
#include "framework/window/message_table.h"
#include "tests/controls/listbox_fixture.h"

#include <string>

namespace listbox_input_test {

namespace {

    using Lines = std::vector<std::string>;

    // Returns the lines noted so far and empties the journal, so the next comparison sees just
    // what came after this call.
    Lines take(Journal& journal)
    {
        Lines out = journal.lines;
        journal.clear();
        return out;
    }

    // A host that notes the list's notifications and answers them as the test wishes. It writes to
    // the same journal as its base, so the order between a notification and a window command can
    // be checked too.
    class InputHost : public HostWindow {
    public:
        explicit InputHost(Journal& journal)
            : HostWindow(journal)
            , m_log(journal)
        {
        }
        // True means the window has dealt with it; after a consumed double click the list sends no
        // command.
        bool list_notification(Control*, int32_t reason) override
        {
            m_log.add("changed " + std::to_string(reason));
            return consume;
        }
        // Asked before the entry moves. True refuses, and the list then leaves the order as it is.
        bool list_entry_moving(Control*, int32_t from, int32_t to) override
        {
            m_log.add("moving " + std::to_string(from) + " " + std::to_string(to));
            return refuse_move;
        }
        // Left empty so that focus changes add no lines to the journal the tests compare.
        void control_focus_changing(Control*, bool) override { }
        void control_focus_changed(Control*, bool) override { }
        bool consume = false;
        bool refuse_move = false;

    private:
        Journal& m_log;
    };

    // A fixed row height makes the rows independent of the font.
    class FixedRows : public ListboxControl {
    public:
        int32_t row_height_get() override { return 10; }
    };

    // The list is 150 x 200 pixels with rows of 10, so at most 20 rows fit; the 30 entries of the
    // key test therefore need paging.
    class ListboxInputTest : public ListFixture<InputHost, FixedRows> {
    protected:
        ListboxInputTest()
            : ListFixture(Rect(0, 0, 149, 199))
        {
        }
        // The middle of an entry's row, well away from the borders to its neighbours. It asks the
        // list each time, so it follows the current layout.
        Point at(int32_t index)
        {
            const Rect r = list.entry_rect_get(index);
            return Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        }
        // Builds the context menu anew from the list's present state and returns its texts in
        // order.
        std::vector<std::string> menu_texts()
        {
            Menu menu;
            list.context_menu_fill(menu);
            std::vector<std::string> out;
            collect(menu, out, "");
            return out;
        }
        // Walks the menu depth first. An option comes before its submenu, whose texts get the
        // parent's text and a slash in front, as in "Listbox tools/Statistics".
        static void collect(Menu& menu, std::vector<std::string>& out, const std::string& prefix)
        {
            for (int32_t i = 0; i < menu.count(); ++i) {
                MenuOption* option = menu.option_get(i);
                // Separators are left out, so the expected lists say nothing about where they
                // stand.
                if (option->is_separator())
                    continue;
                out.push_back(prefix + option->text.data());
                if (option->submenu)
                    collect(*option->submenu.get(), out, prefix + option->text.data() + "/");
            }
        }
    };

    TEST_F(ListboxInputTest, TypeAheadTakesTheFirstLetterOrTheNextInASortedList)
    {
        struct Case {
            bool sorted;
            char letter;
            int32_t current;
        };
        // The entries are given in alphabetical order, so their indexes are the same sorted or
        // not. No entry starts with M: the sorted list goes on to the next one, Orange at 2, the
        // unsorted one finds nothing. Nothing follows Z, so even the sorted list has no answer.
        // Upper and lower case count as equal.
        for (const Case& c : std::vector<Case> { { true, 'M', 2 }, { false, 'M', -1 }, { true, 'b', 1 },
                 { false, 'o', 2 }, { true, 'Z', -1 }, { false, '1', -1 } }) {
            // fill adds to what is there, so the entries of the previous case have to go first.
            list.entries_delete_all();
            list.sorted_set(c.sorted);
            fill({ "Apple", "banana", "Orange" });
            list.key_down(c.letter, 0);
            EXPECT_EQ(list.current_index_get(), c.current)
                << (c.sorted ? "sorted " : "unsorted ") << c.letter;
        }
    }

    TEST_F(ListboxInputTest, KeysMoveTheCurrentEntry)
    {
        for (int32_t i = 0; i < 30; ++i)
            list.entry_insert(String(std::to_string(i).c_str()), i, String(), 0);
        // At least three full rows, so that a page is two entries or more and can't be mistaken
        // for a single arrow step.
        ASSERT_GT(list.rows_full_get(), 2);
        // A page is one less than the full rows, so one row of the old view remains in sight.
        const int32_t page = list.rows_full_get() - 1;
        struct Case {
            int32_t start;
            int32_t key;
            uint32_t mods;
            int32_t current;
        };
        // At either end the arrow keys stay where they are, yet the key still counts as handled.
        // Shift+Down goes to the last entry and Ctrl+Up to the first.
        const std::vector<Case> cases = {
            { 5, KEY_HOME, 0, 0 },
            { 5, KEY_END, 0, 29 },
            { 5, KEY_DOWN, 0, 6 },
            { 5, KEY_UP, 0, 4 },
            { 0, KEY_UP, 0, 0 },
            { 29, KEY_DOWN, 0, 29 },
            { 5, KEY_PAGE_DOWN, 0, 5 + page },
            { 29, KEY_PAGE_UP, 0, 29 - page },
            { 5, KEY_DOWN, INPUT_SHIFT, 29 },
            { 5, KEY_UP, INPUT_CTRL, 0 },
        };
        for (const Case& c : cases) {
            // Every case sets its own start, so none depends on where the one before ended.
            list.current_set(c.start, LIST_REASON_PROGRAM);
            EXPECT_TRUE(list.key_down(c.key, c.mods));
            EXPECT_EQ(list.current_index_get(), c.current) << "from " << c.start << " key " << c.key;
        }
    }

    TEST_F(ListboxInputTest, AltMovesNeedTheOptionAnUnsortedListAndRoom)
    {
        fill({ "a", "b", "c" });
        list.current_set(2, LIST_REASON_PROGRAM);
        EXPECT_FALSE(list.key_down(KEY_UP, INPUT_ALT)) << "without the option";
        list.options_set(listbox_option::USER_MOVES, true);
        EXPECT_FALSE(list.key_down(KEY_DOWN, INPUT_ALT)) << "down from the last entry";
        // "c" changes places with "b" and remains the current entry, now at index 1.
        EXPECT_TRUE(list.key_down(KEY_UP, INPUT_ALT));
        EXPECT_EQ(texts(), "a,c,b");
        EXPECT_EQ(list.current_index_get(), 1);
        window->refuse_move = true;
        // Drops the lines of the move that went through, so that just the refused one is compared.
        journal.clear();
        // A refused move still uses up the key; the false results above are for moves the list
        // doesn't try.
        EXPECT_TRUE(list.key_down(KEY_UP, INPUT_ALT));
        EXPECT_EQ(texts(), "a,c,b") << "the window refused";
        EXPECT_EQ(take(journal), Lines { "moving 1 0" });
        window->refuse_move = false;
        // The command takes the same way as the key: the current "c" goes from index 1 to 0, now
        // that the window allows it.
        EXPECT_TRUE(list.command_execute(11018));
        EXPECT_EQ(texts(), "c,a,b");
        list.sorted_set(true);
        // Entry 1 of three has room below it, so it is the sorting that stops this move.
        list.current_set(1, LIST_REASON_PROGRAM);
        EXPECT_FALSE(list.key_down(KEY_DOWN, INPUT_ALT)) << "a sorted list";
    }

    TEST_F(ListboxInputTest, ClicksWithShiftAndCtrlInAMultipleSelection)
    {
        // Mode 2 allows several selected entries. In the strings below each digit is one entry, 1
        // for selected.
        list.selection_mode_set(2);
        for (int32_t i = 0; i < 10; ++i)
            list.entry_insert(String(std::to_string(i).c_str()), i, String(), 0);
        list.entry_selected_set(3, true);
        Point p = at(7);
        // Entry 3 is selected and 7 is clicked, so 3 to 7 are filled. The call returns the entry
        // it found at the point.
        EXPECT_EQ(list.select_at_point(p.x, p.y, INPUT_SHIFT, LIST_REASON_CLICK), 7);
        EXPECT_EQ(selected(), "0001111100");
        // Shift with the selection after the point fills up to the one before it.
        list.selection_clear(true);
        list.entry_selected_set(8, true);
        p = at(5);
        // The click on 5 lies before the selected 8: 5, 6 and 7 are added, and 8 was selected
        // already.
        list.select_at_point(p.x, p.y, INPUT_SHIFT, LIST_REASON_CLICK);
        EXPECT_EQ(selected(), "0000011110");
        // Ctrl toggles one entry and keeps the rest; a plain click clears the rest first.
        p = at(0);
        list.select_at_point(p.x, p.y, INPUT_CTRL, LIST_REASON_CLICK);
        EXPECT_EQ(selected(), "1000011110");
        list.select_at_point(p.x, p.y, INPUT_CTRL, LIST_REASON_CLICK);
        EXPECT_EQ(selected(), "0000011110");
        p = at(2);
        journal.clear();
        list.select_at_point(p.x, p.y, 0, LIST_REASON_CLICK);
        EXPECT_EQ(selected(), "0010000000");
        EXPECT_EQ(list.current_index_get(), 2);
        // Clearing the others and taking the new entry brings two notifications altogether, in
        // this order, however many entries were selected.
        EXPECT_EQ(take(journal), (Lines { "changed 11", "changed 3" }));
        // A right click on a selected entry keeps the others.
        list.entry_selected_set(4, true);
        p = at(4);
        // The modifiers are the same as for the plain click above; the reason alone makes the list
        // keep entry 2 selected.
        list.select_at_point(p.x, p.y, 0, LIST_REASON_RIGHT_CLICK);
        EXPECT_EQ(selected(), "0010100000");
        // Outside the rows nothing is found.
        EXPECT_EQ(list.select_at_point(-5, -5, 0, LIST_REASON_CLICK), -1);
    }

    TEST_F(ListboxInputTest, DoubleClickPairsWithThePressedEntry)
    {
        fill({ "a", "b", "c" });
        list.double_click_command_set(20001);
        const Point p0 = at(0), p1 = at(1);
        // The press is remembered; a double click counts when it falls on the same entry.
        list.mouse_left_click(p0.x, p0.y, 0);
        EXPECT_EQ(list.current_index_get(), 0);
        journal.clear();
        // A double click on another entry reports nothing and doesn't use up the press, so the
        // next one on entry 0 still pairs.
        EXPECT_FALSE(list.mouse_left_double_click(p1.x, p1.y, 0)) << "another entry than the pressed one";
        EXPECT_TRUE(take(journal).empty());
        EXPECT_EQ(list.current_index_get(), 0);
        EXPECT_TRUE(list.mouse_left_double_click(p0.x, p0.y, 0));
        // The notification comes before the command, which gives the window its chance to consume
        // it.
        EXPECT_EQ(take(journal), (Lines { "changed 4", "window command 20001" }));
        // The pairing is used up.
        EXPECT_FALSE(list.mouse_left_double_click(p0.x, p0.y, 0));
        // A consumed notification sends no command.
        window->consume = true;
        // A new press is needed, since the last double click used up the old one.
        list.mouse_left_click(p0.x, p0.y, 0);
        // The press may bring lines of its own; just those of the double click are wanted.
        journal.clear();
        list.mouse_left_double_click(p0.x, p0.y, 0);
        EXPECT_EQ(take(journal), Lines { "changed 4" });
    }

    TEST_F(ListboxInputTest, DragDataOfTheSelectedEntries)
    {
        list.selection_mode_set(2);
        fill({ "a", "", "b", "c" });
        list.entry_selected_set(0, true);
        list.entry_selected_set(1, true);
        list.entry_selected_set(2, true);
        struct Case {
            int32_t format;
            bool wide;
            uint32_t clip_format;
            std::u16string data;
        };
        // Format 15 ends every text with a zero and the whole with one more, and skips the empty
        // entry, since an empty text would look like the end: "a", 0, "b", 0, 0 makes 5 units. The
        // text format keeps the empty entry as a blank line. The narrow case leaves its data empty
        // because it is compared with a literal further down.
        const std::vector<Case> cases = {
            { 15, false, 15, std::u16string() },
            { 15, true, 15, std::u16string(u"a\0b\0\0", 5) },
            { 1, true, wnd::CLIPBOARD_UNICODETEXT, u"a\r\n\r\nb\r\n" },
        };
        for (const Case& c : cases) {
            list.drag_format_set(c.format, c.wide, 1);
            // A new object for each case, so exactly one format must be in it.
            DragDataObject object;
            ASSERT_TRUE(list.drag_data_fill_entries(object));
            ASSERT_EQ(object.formats.count(), 1);
            const DragFormat* f = object.formats.at(0);
            EXPECT_EQ(f->format, c.clip_format);
            // Compared by length: the data has zeros inside, and a comparison up to the first zero
            // would stop after "a".
            if (c.wide)
                EXPECT_EQ(std::u16string(f->data.data_wide(), size_t(f->data.length_wide())), c.data);
            else
                EXPECT_EQ(std::string(f->data.data(), size_t(f->length())), std::string("a\0b\0\0", 5));
        }
        list.selection_clear(true);
        DragDataObject none;
        EXPECT_FALSE(list.drag_data_fill_entries(none)) << "nothing selected";
    }

    TEST_F(ListboxInputTest, ContextMenuFollowsTheOptions)
    {
        fill({ "b", "a", "c" });
        using Texts = std::vector<std::string>;
        const Texts tools = { "Listbox tools", "Listbox tools/Copy entire list",
            "Listbox tools/Search list\tCtrl+F", "Listbox tools/Statistics" };
        // This flag is static and shared by the lists, so a search made in an earlier test could
        // still be set. It is assigned through the reference the getter returns.
        ListboxControl::search_made_get() = false;
        EXPECT_EQ(menu_texts(), tools) << "no current entry, no options";
        // The middle one of three entries, so moving up, moving down, top and bottom all make
        // sense. A current entry also brings "Copy entry text", and NO_SEARCH takes the search
        // away.
        list.current_set(1, LIST_REASON_PROGRAM);
        list.options_set(listbox_option::USER_RENAMES | listbox_option::USER_ADDS
                | listbox_option::USER_DELETES | listbox_option::MENU_ALPHABETIZE | listbox_option::USER_MOVES
                | listbox_option::NO_SEARCH,
            true);
        const Texts full = { "Alphabetize list", "Rename entry\tEnter", "Add entry\tIns",
            "Delete selection\tDel", "Move selection up\tAlt+Up", "Move selection down\tAlt+Down",
            "Top of list\tHome", "Bottom of list\tEnd", "Listbox tools", "Listbox tools/Copy entry text",
            "Listbox tools/Copy entire list", "Listbox tools/Statistics" };
        EXPECT_EQ(menu_texts(), full);
        // A multiple-selection list with two selected entries, tools in the menu itself.
        list.options_set(~0u, false);
        list.selection_mode_set(2);
        list.options_set(listbox_option::USER_DELETES | listbox_option::MENU_CLEAR
                | listbox_option::NO_SELECT_ALL | listbox_option::NO_TOOLS,
            true);
        list.entry_selected_set(0, true);
        list.entry_selected_set(2, true);
        // The last entry is current, so "Bottom of list" is missing while "Top of list" is
        // offered. Two selected entries make the delete option's text plural.
        list.current_set(2, LIST_REASON_PROGRAM);
        EXPECT_EQ(menu_texts(),
            (Texts { "Delete selections\tDel", "Select all", "Deselect all", "Top of list\tHome" }));
        // Disabled: nothing at all.
        list.enabled_set(false);
        EXPECT_TRUE(menu_texts().empty());
    }

    TEST_F(ListboxInputTest, SearchWrapsAroundFromTheEntryAfterTheCurrentOne)
    {
        // "apple" is in entries 0 and 2, once at the end and once at the start, in differing case;
        // the search text is in capitals.
        fill({ "One apple", "pear", "Apple pie", "plum" });
        ListboxControl::search_text_get() = "APPLE";
        // With a search already made, search(true) goes on with the stored text and doesn't ask
        // for one.
        ListboxControl::search_made_get() = true;
        list.current_set(0, LIST_REASON_PROGRAM);
        journal.clear();
        // Entry 0 matches too but is the current one; the search starts behind it and stops at 2.
        EXPECT_TRUE(list.search(true));
        EXPECT_EQ(list.current_index_get(), 2);
        EXPECT_EQ(take(journal), Lines { "changed 13" });
        // F3 repeats the search from entry 2: "plum" doesn't match, so it goes round to the start
        // and finds entry 0.
        EXPECT_TRUE(list.key_down(key_function(3), 0));
        EXPECT_EQ(list.current_index_get(), 0) << "wrapped around";
    }

    TEST_F(ListboxInputTest, SearchAsksForTheText)
    {
        fill({ "alpha", "beta", "gamma" });
        // Both values are shared by the lists and may be left from another test, so they are set
        // back before the list is made to ask.
        ListboxControl::search_made_get() = false;
        ListboxControl::search_text_get() = "";
        dialog_hooks_install();
        // Plays the user: types the text and confirms with a posted command, so the hook returns
        // before the window closes.
        text_input_shown_hook_set([](TextInputWindow& w) {
            w.editbox_get()->text_set("MM");
            w.command_post(COMMAND_DIALOG_OK, 0);
        });
        EXPECT_TRUE(list.search(false));
        text_input_shown_hook_set(nullptr);
        // "MM" is found in the middle of "gamma", whatever the case. The text and the flag are
        // kept for the next search.
        EXPECT_EQ(list.current_index_get(), 2);
        EXPECT_STREQ(ListboxControl::search_text_get().data(), "MM");
        EXPECT_TRUE(ListboxControl::search_made_get());
    }

    TEST_F(ListboxInputTest, SearchWithoutAHitLeavesTheSelection)
    {
        fill({ "alpha", "beta" });
        list.current_set(1, LIST_REASON_PROGRAM);
        ListboxControl::search_text_get() = "zeta";
        ListboxControl::search_made_get() = true;
        // Static, so that the lambda needs no capture and can be passed as a plain function; it is
        // emptied first because it would survive a repeated run.
        static std::string shown;
        shown.clear();
        message_window_shown_hook_set([](MessageWindow& w) {
            shown = w.message_pane().text_get().data();
            w.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        });
        EXPECT_FALSE(list.search(true));
        // The hook is global; left in place it would answer the messages of later tests.
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(list.current_index_get(), 1);
        EXPECT_NE(shown.find("No occurrences of \"zeta\" found."), std::string::npos) << shown;
    }

    TEST_F(ListboxInputTest, PasteSplitsAtLineBreaksAndSeparators)
    {
        fill({ "x", "y" });
        list.current_set(1, LIST_REASON_PROGRAM);
        // Holds all the kinds of break at once: a CR LF pair, a separator, and two line feeds in a
        // row, whose empty line must not become an entry.
        ASSERT_TRUE(wnd::clipboard_text_set("one\r\ntwo;three\n\nfour", 0));
        EXPECT_FALSE(list.clipboard_paste()) << "without the option";
        list.options_set(listbox_option::USER_PASTES, true);
        list.paste_separators_set(";");
        EXPECT_TRUE(list.key_down('V', INPUT_CTRL));
        // The pasted entries go in before the current "y", in the order of the text.
        EXPECT_EQ(texts(), "x,one,two,three,four,y");
    }

    TEST_F(ListboxInputTest, DuplicatesAndStatistics)
    {
        fill({ "ab", "abcd" });
        EXPECT_STREQ(list.duplicates_text_get().data(), "There are no duplicates.");
        // The average of 2 and 4, written with two decimals.
        EXPECT_STREQ(list.statistics_text_get().data(),
            "Number of entries:\t2\r\n"
            "Average entry length:\t3.00\r\n"
            "Shortest entry length:\t2\r\n"
            "Longest entry length:\t4");
        // These are added to the two already there: ab, abcd, ab, c, abcd, ab. "ab" is there three
        // times but is reported once.
        fill({ "ab", "c", "abcd", "ab" });
        list.current_set(1, LIST_REASON_PROGRAM);
        EXPECT_STREQ(
            list.duplicates_text_get().data(), "The following duplicates were found:\r\nab\r\nabcd\r\n");
        const std::string stats = list.statistics_text_get().data();
        // The text counts from 1, so index 1 is shown as 2. The entry there is "abcd", with a
        // length of 4.
        EXPECT_NE(
            stats.find("Currently selected index:\t2\r\nLength of current selection:\t4"), std::string::npos)
            << stats;
        list.entries_delete_all();
        // An empty list gives the count alone, as there is nothing to take an average, shortest or
        // longest of.
        EXPECT_STREQ(list.statistics_text_get().data(), "Number of entries:\t0");
    }

    TEST_F(ListboxInputTest, FeatureButtonsFollowTheirRules)
    {
        fill({ "a", "b" });
        ButtonControl* remove = list.delete_button_add(0);
        ButtonControl* all = list.check_all_button_add(0);
        // Adding the move buttons turns on the option for moving by itself, which is checked next.
        list.move_buttons_add(3);
        EXPECT_TRUE(list.options_get() & listbox_option::USER_MOVES);
        // The delete button needs a current entry, the check-all button doesn't. Setting the
        // current entry below enables the first one without any further call.
        EXPECT_FALSE(remove->enabled_get()) << "no current entry";
        EXPECT_TRUE(all->enabled_get());
        EXPECT_STREQ(remove->balloon_title_get().data(), "Delete");
        list.current_set(0, LIST_REASON_PROGRAM);
        EXPECT_TRUE(remove->enabled_get());
        EXPECT_FALSE(list.key_down(KEY_DELETE, 0)) << "the key deletes only with its option";
        EXPECT_EQ(texts(), "a,b");
        // USER_DELETES is off, which stops the key but not this command.
        EXPECT_TRUE(list.command_execute(11327));
        EXPECT_EQ(texts(), "b");
    }

} // namespace

namespace {

    TEST_F(ListboxInputTest, RenamingInPlace)
    {
        fill({ "a", "b" });
        list.current_set(1, LIST_REASON_PROGRAM);
        EXPECT_TRUE(list.key_down(KEY_ENTER, 0));
        EXPECT_FALSE(list.editing_is()) << "without the option Enter only reports";
        // USER_ADDS is set here as well, because the Insert key further down depends on it.
        list.options_set(listbox_option::USER_RENAMES | listbox_option::USER_ADDS, true);
        EXPECT_TRUE(list.key_down(KEY_ENTER, 0));
        ASSERT_TRUE(list.editing_is());
        ASSERT_NE(list.editor_get(), nullptr);
        EXPECT_STREQ(list.editor_get()->text_get().data(), "b");
        list.editor_get()->text_set("bee");
        // While the editor has the focus its keys come to the list through child_key_down, and
        // Enter there stores the text and ends the editing.
        EXPECT_TRUE(list.child_key_down(list.editor_get(), KEY_ENTER, 0));
        EXPECT_FALSE(list.editing_is());
        EXPECT_EQ(texts(), "a,bee");
        // Escape leaves the text as it was.
        list.key_down(KEY_ENTER, 0);
        list.editor_get()->text_set("never");
        // Here the key goes to the list itself, which must end the editing just as well.
        list.key_down(KEY_ESCAPE, 0);
        EXPECT_EQ(texts(), "a,bee");
        // A new entry whose editing is cancelled goes away; one that is stored stays.
        EXPECT_TRUE(list.key_down(KEY_INSERT, 0));
        ASSERT_TRUE(list.editing_is());
        // The new entry is in the list while it is being edited, so the count is 3 before anything
        // is stored. Escape takes it out again and makes entry 1 current, as before.
        EXPECT_EQ(list.count_get(), 3);
        list.key_down(KEY_ESCAPE, 0);
        EXPECT_EQ(texts(), "a,bee");
        EXPECT_EQ(list.current_index_get(), 1);
        list.key_down(KEY_INSERT, 0);
        list.editor_get()->text_set("cee");
        list.key_down(KEY_ENTER, 0);
        EXPECT_EQ(texts(), "a,bee,cee");
        // While the list keeps the focus, the keys typed reach the editor (no type-ahead) and Enter stores.
        list.key_down(KEY_INSERT, 0);
        // Typed as "dee", cut to "de" by the backspace, and made "dee" again by the last key. The
        // element type is spelled out because the list mixes characters with a key constant.
        for (int32_t key : std::initializer_list<int32_t> { 'd', 'e', 'e', int32_t(KEY_BACKSPACE), 'e' })
            EXPECT_TRUE(list.key_down(key, 0));
        ASSERT_TRUE(list.editing_is());
        EXPECT_STREQ(list.editor_get()->text_get().data(), "dee");
        list.key_down(KEY_ENTER, 0);
        EXPECT_EQ(texts(), "a,bee,cee,dee");
        // A double click renames with its option.
        list.options_set(listbox_option::DOUBLE_CLICK_RENAMES, true);
        const Point p = at(0);
        // A double click needs its press first, as in the pairing test.
        list.mouse_left_click(p.x, p.y, 0);
        list.mouse_left_double_click(p.x, p.y, 0);
        EXPECT_EQ(list.edited_index_get(), 0);
        // Ends the editing, so the test doesn't finish with an editor still open.
        list.entry_edit_end(true, 0);
    }

} // namespace

} // namespace listbox_input_test
