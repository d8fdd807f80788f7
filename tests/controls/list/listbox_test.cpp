// Listboxes: entries (creation, aliases, uniqueness, sorting, deletion) keeping the current entry and
// the selection right, single and multiple selection with their reports, the value in every storage
// mode both ways, the rows' geometry and scrolling that keeps the current entry in view, a painted
// highlighted row, and a list of 100,000 entries.

#include "framework/controls/list/listbox.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/interface_scaling.h"
#include "tests/controls/listbox_fixture.h"

#include <string>

namespace listbox_test {

namespace {

    using Lines = std::vector<std::string>;

    // Stands in for the window that owns the list. It turns the list's reports into journal lines,
    // so a test can compare order, reason codes and indexes as plain text. The public fields let a
    // test refuse an action or run code in the middle of a report.
    class ListHost : public HostWindow {
    public:
        explicit ListHost(Journal& journal)
            : HostWindow(journal)
            , m_log(journal)
        {
        }
        // Returning true refuses the deletion. The line is logged first, so a refused attempt
        // still shows up in the journal.
        bool list_entry_deleting(Control*, int32_t index) override
        {
            m_log.add("deleting " + std::to_string(index));
            return index == refuse_delete;
        }
        void list_entry_deleted(Control*, int32_t index) override
        {
            m_log.add("deleted " + std::to_string(index));
        }
        void list_selection_changing(Control*, int32_t reason) override
        {
            m_log.add("changing " + std::to_string(reason));
        }
        // Logs the current index as it stands when the report arrives, before on_changed gets a
        // chance to alter anything. The cast relies on the reporting control being a
        // ListboxControl.
        bool list_notification(Control* list, int32_t reason) override
        {
            m_log.add("changed " + std::to_string(reason) + " current "
                + std::to_string(static_cast<ListboxControl*>(list)->current_index_get()));
            if (on_changed)
                on_changed();
            return false;
        }
        void list_entry_inserted(Control*, int32_t position) override
        {
            m_log.add("inserted " + std::to_string(position));
        }
        // Focus reports are swallowed without a journal line, so that the journals compared in the
        // tests hold list events alone.
        void control_focus_changing(Control*, bool) override { }
        void control_focus_changed(Control*, bool) override { }
        // As with deletion, true means no: the entry may not be renamed.
        bool list_entry_renaming(Control*, int32_t) override { return refuse_rename; }
        // Index of the entry whose deletion is refused. The default -1 equals no entry index, so
        // nothing is refused until a test sets it.
        int32_t refuse_delete = -1;
        bool refuse_rename = false;
        // Runs inside the list's changed report, after its line is logged. It may stay empty, as
        // list_notification tests it before the call.
        std::function<void()> on_changed;

    private:
        Journal& m_log;
    };

    // Rows of a fixed height, so that the geometry does not hang on the fonts of the machine.
    class FixedRows : public ListboxControl {
    public:
        int32_t row_height_get() override { return row; }
        // A plain field, so assigning it tells the list nothing. Tests that change it and then
        // paint call layout() in between.
        int32_t row = 10;
        int32_t scrolled_count = 0;
        // Counts calls and does not pass them on to the base class.
        void scrolled() override { ++scrolled_count; }
        // Reads a colour from the list's paint cache, so a test has to paint first for it to
        // reflect the current state.
        Color selected_text_painted() const { return m_cache.selected_text; }
    };

    // Every test starts with a fresh window, journal and list. The right and bottom edges belong
    // to the rectangle, so 0 to 149 by 0 to 99 matches the 150 by 100 canvases used for painting.
    class ListboxTest : public ListFixture<ListHost, FixedRows> {
    protected:
        ListboxTest()
            : ListFixture(Rect(0, 0, 149, 99))
        {
        }
        // Reads the value through a Var and returns it as narrow text, whatever the storage mode.
        // Numeric modes therefore come out as digits, such as "1" or "-1".
        std::string value()
        {
            Var v;
            list.value_get(v);
            return v.text_string().data();
        }
        // Sets the height so that exactly `rows` rows fit.
        void rows_set(int32_t rows) { list.rect_set(Rect(0, 0, 149, list.height_for_rows(rows) - 2)); }
    };

    TEST_F(ListboxTest, RowHeightIsTheFontLineAndTextPadding)
    {
        // Uses the base class because FixedRows overrides row_height_get, which is the calculation
        // under test.
        ListboxControl plain;
        plain.window_set(window.get());
        plain.font_changed(0);
        // Stops here if no font was measured. With a line height of 0 the comparison below would
        // say nothing about the font.
        ASSERT_GT(plain.line_height_get(), 0);
        // The padding is turned into pixels for one side and then doubled for top and bottom.
        const int32_t padding = em_pixels_get(0.1, window.get()) * 2;
        EXPECT_EQ(plain.row_height_get(), plain.line_height_get() + padding);
        EXPECT_EQ(plain.type_get(), CONTROL_TYPE_LISTBOX);
        EXPECT_EQ(plain.storage_mode_get(), LIST_STORE_LINES);
    }

    // Each case: a list of a, b, c, d, e with current entry 2 (single selection), one change, the texts and
    // the current entry after it.
    TEST_F(ListboxTest, EditsKeepTheCurrentEntry)
    {
        struct Case {
            const char* name;
            std::function<void(ListboxControl&)> change;
            const char* texts;
            int32_t current;
        };
        // The current index follows its entry. With c current at 2, inserting at 1 or 2 pushes it
        // to 3, while inserting at 3 leaves it alone. Moving c to 4 takes the current index along,
        // and moving e from 4 to 0 shifts c to 3. Deleting c itself keeps index 2, which is now d,
        // unless NO_CURRENT is given. Truncating to two entries removes c, so no entry is current.
        const std::vector<Case> cases = {
            { "append", [](ListboxControl& l) { l.entry_insert("f", 9, String(), 0); }, "a,b,c,d,e,f", 2 },
            { "at top", [](ListboxControl& l) { l.entry_insert("f", 9, String(), listbox_insert::AT_TOP); },
                "f,a,b,c,d,e", 3 },
            { "insert before", [](ListboxControl& l) { l.entry_insert_at("f", 1, 9, String()); },
                "a,f,b,c,d,e", 3 },
            { "insert at", [](ListboxControl& l) { l.entry_insert_at("f", 2, 9, String()); }, "a,b,f,c,d,e",
                3 },
            { "insert after", [](ListboxControl& l) { l.entry_insert_at("f", 3, 9, String()); },
                "a,b,c,f,d,e", 2 },
            { "insert beyond", [](ListboxControl& l) { l.entry_insert_at("f", 99, 9, String()); },
                "a,b,c,d,e,f", 2 },
            { "delete current", [](ListboxControl& l) { l.entry_delete(2, 0); }, "a,b,d,e", 2 },
            { "delete other", [](ListboxControl& l) { l.entry_delete(0, 0); }, "b,c,d,e", -1 },
            { "delete bad index", [](ListboxControl& l) { EXPECT_FALSE(l.entry_delete(5, 0)); }, "a,b,c,d,e",
                2 },
            { "delete leaving none", [](ListboxControl& l) { l.entry_delete(2, listbox_delete::NO_CURRENT); },
                "a,b,d,e", -1 },
            { "move current", [](ListboxControl& l) { l.entry_move(2, 4); }, "a,b,d,e,c", 4 },
            { "move across", [](ListboxControl& l) { l.entry_move(4, 0); }, "e,a,b,c,d", 3 },
            { "truncate", [](ListboxControl& l) { l.entries_truncate(2); }, "a,b", -1 },
            { "duplicate skipped",
                [](ListboxControl& l) { l.entry_insert("C", 9, String(), listbox_insert::UNIQUE_TEXT); },
                "a,b,c,d,e", 2 },
            { "refused text",
                [](ListboxControl& l) {
                    // Under rule 0 a text made of blanks and tabs is not added. The loop sets rule
                    // 2 again before each case, so the change does not reach beyond this one.
                    l.text_rule_set(0);
                    l.entry_insert(" \t", 9, String(), 0);
                },
                "a,b,c,d,e", 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Rebuilds the list for each case, because the changes alter both the entries and the
            // current index. Reason 0 selects c without a report.
            list.clear();
            list.text_rule_set(2);
            fill({ "a", "b", "c", "d", "e" });
            list.current_set(2, 0);
            c.change(list);
            EXPECT_EQ(texts(), c.texts);
            EXPECT_EQ(list.current_index_get(), c.current);
            // Single selection: the selected entry is the current one.
            EXPECT_EQ(list.selection_count(), c.current >= 0 ? 1 : 0);
        }
    }

    TEST_F(ListboxTest, DeletingTheLastCurrentEntryMakesTheNewLastCurrent)
    {
        fill({ "a", "b", "c" });
        list.current_set(2, 0);
        journal.clear();
        // Index 2 no longer exists afterwards, so the current index falls back to 1. The journal
        // shows the order: the query, the removal, and only then the change of selection, reported
        // with reason 1.
        EXPECT_TRUE(list.entry_delete(2, 0));
        EXPECT_EQ(list.current_index_get(), 1);
        EXPECT_EQ(journal.lines, (Lines { "deleting 2", "deleted 2", "changing 1", "changed 1 current 1" }));
        // The window now refuses index 0. The call returns false and leaves both the texts and the
        // current index untouched.
        window->refuse_delete = 0;
        EXPECT_FALSE(list.entry_delete(0, 0));
        EXPECT_EQ(list.current_index_get(), 1);
        EXPECT_EQ(texts(), "a,b");
    }

    TEST_F(ListboxTest, MultipleSelectionKeepsEntriesThroughEdits)
    {
        // Mode 2 is multiple selection, where the selection and the current entry are separate
        // states.
        list.selection_mode_set(2);
        fill({ "a", "b", "c", "d", "e" });
        // With no current entry, selecting entry 1 also makes it current. Selecting entry 3
        // afterwards does not move the current index away from 1.
        list.entry_selected_set(1, true);
        list.entry_selected_set(3, true);
        EXPECT_EQ(list.current_index_get(), 1);
        // The selection travels with the entries and not with the indexes: "01010" becomes
        // "001010" and the current index goes from 1 to 2. Deleting the new first entry brings the
        // old pattern back.
        list.entry_insert("z", 9, String(), listbox_insert::AT_TOP);
        EXPECT_EQ(selected(), "001010");
        EXPECT_EQ(list.current_index_get(), 2);
        list.entry_delete(0, 0);
        EXPECT_EQ(selected(), "01010");
        list.current_set(4, 0);
        EXPECT_EQ(selected(), "01010") << "moving the current entry leaves the selection";
        // Returns the number of entries removed, here b and d. The current entry e was not
        // selected, so it stays.
        EXPECT_EQ(list.selection_delete(), 2);
        EXPECT_EQ(texts(), "a,c,e");
        EXPECT_EQ(list.selection_count(), 0);
        // The search begins after the given index, so -1 covers the list from its first entry. The
        // result -1 means that none is selected.
        EXPECT_EQ(list.next_selected(-1), -1);
    }

    TEST_F(ListboxTest, SingleSelectionFollowsTheCurrentEntryAndReports)
    {
        fill({ "a", "b", "c" });
        EXPECT_TRUE(list.current_set(1, LIST_REASON_KEY));
        EXPECT_EQ(selected(), "010");
        // An index past the end is limited to the last entry, so 99 becomes 2. That is why asking
        // for 2 on the next call changes nothing and returns false.
        EXPECT_TRUE(list.current_set(99, LIST_REASON_PROGRAM)) << "beyond the end selects the last";
        EXPECT_EQ(selected(), "001");
        EXPECT_FALSE(list.current_set(2, LIST_REASON_PROGRAM)) << "no change";
        EXPECT_TRUE(list.current_set(0, LIST_REASON_NONE));
        // Five calls leave four lines: the call without a change reports nothing, and
        // LIST_REASON_NONE moves the current entry silently although it returns true.
        EXPECT_EQ(journal.lines,
            (Lines { "changing 2", "changed 2 current 1", "changing 1", "changed 1 current 2" }));
        EXPECT_TRUE(list.entry_selected_set(2, true));
        EXPECT_EQ(list.current_index_get(), 2);
        // Both searches leave out the index they start from. From 0 the next selected entry is 2,
        // while looking back from 2 finds nothing, even though 2 itself is selected.
        EXPECT_EQ(list.next_selected(0), 2);
        EXPECT_EQ(list.previous_selected(2), -1);
        // In single selection the selected entry is the current one, so clearing the selection
        // also leaves no current entry.
        EXPECT_TRUE(list.selection_clear(true));
        EXPECT_EQ(list.current_index_get(), -1);
        EXPECT_FALSE(list.selection_clear(true)) << "nothing was selected";
        EXPECT_FALSE(list.select_all(false)) << "single selection";
    }

    TEST_F(ListboxTest, ChangesFromAReportAreRefusedWhileBusy)
    {
        fill({ "a", "b", "c" });
        // Starts as true, so the test also fails if the callback is not run at all.
        bool nested = true;
        // Calls back into the list while it is still reporting. The list counts as busy then and
        // refuses the nested change, so the outer current_set(2) keeps its result.
        window->on_changed = [&] { nested = list.current_set(0, LIST_REASON_PROGRAM); };
        EXPECT_TRUE(list.current_set(2, LIST_REASON_CLICK));
        EXPECT_FALSE(nested);
        EXPECT_EQ(list.current_index_get(), 2);
        // The busy state has to end with the report, or later changes would be refused too.
        EXPECT_FALSE(list.busy_is());
    }

    // A parent control hears the reports before the window and may consume them.
    TEST_F(ListboxTest, ParentControlsHearReportsFirst)
    {
        // Logs into the same journal as the window, which makes the order between the two visible.
        struct Parent : Control {
            explicit Parent(Journal& j)
                : journal(j)
            {
            }
            void child_selection_changing(Control*, int32_t reason) override
            {
                journal.add("parent changing " + std::to_string(reason));
            }
            // Returning true consumes the report, and the window's list_notification is then not
            // called.
            bool child_selection_changed(Control*, int32_t reason) override
            {
                journal.add("parent changed " + std::to_string(reason));
                return consume;
            }
            // Refuses the deletion of the first entry, whatever the window would answer.
            bool child_entries_deleting(Control*, int32_t index) override { return index == 0; }
            Journal& journal;
            bool consume = false;
        } parent(journal);
        parent.subcontrol_add(&list);
        fill({ "a", "b" });
        journal.clear();
        list.current_set(1, LIST_REASON_CLICK);
        parent.consume = true;
        list.current_set(0, LIST_REASON_KEY);
        // The first change reaches parent and window in both phases. In the second the parent
        // consumes "changed", so the window's line for it is missing. The "changing" report
        // returns nothing and cannot be consumed, so the window still hears it.
        EXPECT_EQ(journal.lines,
            (Lines { "parent changing 3", "changing 3", "parent changed 3", "changed 3 current 1",
                "parent changing 2", "changing 2", "parent changed 2" }));
        EXPECT_FALSE(list.entry_delete(0, 0)) << "the parent refuses";
        // QUIET skips the question to the parent, so the same deletion that was just refused now
        // goes through.
        EXPECT_TRUE(list.entry_delete(0, listbox_delete::QUIET)) << "no query";
        // The list belongs to the fixture and outlives this local parent, so it has to be detached
        // before the parent is destroyed.
        parent.subcontrol_remove(&list);
    }

    // Both ways of making a new entry depend on renaming it. If the window refuses that, they
    // return false, and the texts and the current entry are as before the call.
    TEST_F(ListboxTest, NewEntryThatCannotBeRenamedLeavesNothingBehind)
    {
        window->refuse_rename = true;
        fill({ "a", "b" });
        list.current_set(1, 0);
        EXPECT_FALSE(list.entry_add_interactive());
        EXPECT_EQ(texts(), "a,b");
        EXPECT_EQ(list.current_index_get(), 1);
        EXPECT_FALSE(list.entry_new(0));
        EXPECT_EQ(texts(), "a,b");
        EXPECT_EQ(list.current_index_get(), 1);
    }

    TEST_F(ListboxTest, MultipleSelectionTogglesSelectsAllAndClears)
    {
        list.selection_mode_set(2);
        fill({ "a", "b", "c", "d" });
        // Toggling entry 2 leaves the current index at -1, as the journal shows. Selecting entry 0
        // in the next call does make it current, since there was no current entry.
        EXPECT_TRUE(list.entry_selected_toggle(2, LIST_REASON_CLICK));
        EXPECT_TRUE(list.entry_selected_set_notify(0, true, LIST_REASON_DRAG));
        EXPECT_EQ(selected(), "1010");
        EXPECT_EQ(list.current_index_get(), 0);
        // With false as the argument, select_all and selection_clear report their changes, with
        // reasons 10 and 11. The repeated select_all finds nothing to change, returns false and
        // adds no line.
        EXPECT_TRUE(list.select_all(false));
        EXPECT_FALSE(list.select_all(false)) << "nothing changes";
        EXPECT_TRUE(list.selection_clear(false));
        EXPECT_EQ(selected(), "0000");
        EXPECT_EQ(journal.lines,
            (Lines { "changing 3", "changed 3 current -1", "changing 6", "changed 6 current 0", "changing 10",
                "changed 10 current 0", "changing 11", "changed 11 current 0" }));
        // No entry starts with "Cx", so the longest part that does match decides: "C" finds "c",
        // regardless of case. For "q" not even the first letter matches, and the call returns
        // false.
        EXPECT_TRUE(list.best_prefix_select("Cx"));
        EXPECT_EQ(list.current_index_get(), 2);
        EXPECT_FALSE(list.best_prefix_select("q"));
    }

    // The value lists either the selected texts or, after a "!", the unselected ones, whichever
    // are fewer. "*" stands for a full selection and an empty string for none.
    TEST_F(ListboxTest, SelectionValueNamesTheSmallerSide)
    {
        list.selection_mode_set(2);
        list.storage_mode_set(LIST_STORE_SELECTION);
        EXPECT_EQ(value(), "");
        for (int32_t i = 0; i < 10; ++i)
            list.entry_insert(String(std::string(1, char('a' + i)).c_str()), i, String(), 0);
        // The semicolon separates texts in the value, so one inside a text has to be written as
        // %3B. This entry checks that in both directions.
        list.entry_text_set(9, "j;k");
        EXPECT_EQ(value(), "");
        // Six of ten entries are selected, so the value names the four others: f, g, h and i.
        for (int32_t i : { 0, 1, 2, 3, 4, 9 })
            list.entry_selected_set(i, true);
        EXPECT_EQ(value(), "!f;g;h;i");
        list.entry_selected_set(5, false);
        list.select_all(true);
        EXPECT_EQ(value(), "*");
        list.selection_clear(true);
        list.entry_selected_set(9, true);
        EXPECT_EQ(value(), "j%3Bk");
        // And back.
        EXPECT_TRUE(list.value_set(Var(String("!a;b"))));
        // Reading "!a;b" selects the whole list except a and b. Each value_set here replaces the
        // former selection and does not add to it.
        EXPECT_EQ(selected(), "0011111111");
        EXPECT_TRUE(list.value_set(Var(String("c;j%3Bk"))));
        EXPECT_EQ(selected(), "0010000001");
        EXPECT_TRUE(list.value_set(Var(String("*"))));
        EXPECT_EQ(selected(), "1111111111");
        EXPECT_TRUE(list.value_set(Var(String(""))));
        EXPECT_EQ(selected(), "0000000000");
        // Setting the default does not apply it. Nothing is selected at this point, so the value
        // differs from the default until value_reset selects b.
        list.default_value_set(Var(String("b")));
        EXPECT_FALSE(list.value_is_default());
        EXPECT_TRUE(list.value_reset());
        EXPECT_EQ(selected(), "0100000000");
        EXPECT_TRUE(list.value_is_default());
    }

    TEST_F(ListboxTest, ValueOfTheCurrentEntryInEachMode)
    {
        // The arguments end with a null pointer. Without insertion flags, braces and brackets are
        // ordinary text and stay in the entries.
        list.entries_add_texts("one{uno}[7]", "two{dos}", "three", nullptr);
        EXPECT_EQ(texts(), "one{uno}[7],two{dos},three");
        list.clear();
        const char* texts_in[] = { "one {uno}", "two{dos}", "three", nullptr };
        // ALIAS_IN_BRACES cuts the braces off as the alias, together with the space before them:
        // "one {uno}" gives the text "one" and the alias "uno". The cast is needed because a char
        // pointer array does not convert to an array of untyped pointers by itself.
        list.entries_add(reinterpret_cast<const void* const*>(texts_in), listbox_insert::ALIAS_IN_BRACES);
        struct Case {
            int32_t mode;
            Var set;
            int32_t current;
            std::string get;
        };
        const std::vector<Case> cases = {
            { LIST_STORE_INDEX, Var(int32_t(1)), 1, "1" },
            { LIST_STORE_INDEX, Var(int32_t(5)), -1, "-1" },
            { LIST_STORE_ID, Var(int32_t(2)), 2, "2" },
            { LIST_STORE_ID, Var(int32_t(42)), -1, "-1" },
            { LIST_STORE_TEXT, Var(String("TWO")), 1, "two" },
            { LIST_STORE_TEXT, Var(String("four")), -1, "" },
            { LIST_STORE_ALIAS, Var(String("uno")), 0, "uno" },
            { LIST_STORE_ALIAS, Var(String("tres")), -1, "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.get + " mode " + std::to_string(c.mode));
            // Entry 2 is current before every case, so an expected -1 shows that a value without a
            // match really clears the current entry.
            list.current_set(2, 0);
            list.storage_mode_set(c.mode);
            // The result tells whether an entry matched, not whether anything changed: id 2
            // matches the entry that is already current and still returns true.
            EXPECT_EQ(list.value_set(c.set), c.current >= 0);
            EXPECT_EQ(list.current_index_get(), c.current);
            // Reading gives the entry's own spelling: "TWO" selects the entry, but the value is
            // "two".
            EXPECT_EQ(value(), c.get);
            EXPECT_EQ(list.value_is_default(), c.current < 0);
        }
        EXPECT_EQ(texts(), "one,two,three");
        // Aliases are compared without regard to case until ALIAS_CASE is set. After that "DOS" no
        // longer finds "dos".
        EXPECT_EQ(list.text_by_alias("DOS"), String("two"));
        list.options_set(listbox_option::ALIAS_CASE, true);
        EXPECT_EQ(list.entry_find_alias("DOS"), -1);
        // An empty alias finds nothing, although "three" has no alias.
        EXPECT_EQ(list.entry_find_alias(""), -1);
        // The UNIQUE flags turn a clash into a refused insertion with a null result. The alias
        // "dos" and the id 2 both belong to existing entries.
        EXPECT_EQ(list.entry_insert("four", 3, "dos", listbox_insert::UNIQUE_ALIAS), nullptr);
        EXPECT_EQ(list.entry_insert("four", 2, "x", listbox_insert::UNIQUE_ID), nullptr);
        EXPECT_EQ(list.id_by_text("nine"), LIST_ID_NONE);
    }

    TEST_F(ListboxTest, ContentsValuesRoundTrip)
    {
        list.storage_mode_set(LIST_STORE_LINES);
        // Both "\r\n" and "\n" end a line, and an empty line becomes an empty entry. Writing uses
        // "\n" throughout, so the "\r" does not come back.
        EXPECT_TRUE(list.value_set(Var(String("a\nb\r\n\nc"))));
        EXPECT_EQ(texts(), "a,b,,c");
        EXPECT_EQ(value(), "a\nb\n\nc");
        // An excluded entry stays in the list but is left out of the value.
        list.entry_get(1)->flags |= listbox_entry::EXCLUDED;
        EXPECT_EQ(value(), "a\n\nc");
        EXPECT_TRUE(list.value_set(Var(String(""))));
        EXPECT_EQ(list.count_get(), 0) << "an empty value is an empty list";
        EXPECT_TRUE(list.value_is_default());

        // With VALUE_ADDS set, value_set appends to the entries that are there instead of
        // replacing them, so y follows x.
        list.options_set(listbox_option::VALUE_ADDS, true);
        list.value_set(Var(String("x")));
        list.value_set(Var(String("y")));
        EXPECT_EQ(texts(), "x,y");
        list.options_set(listbox_option::VALUE_ADDS, false);

        // The encoding decides how the text of the value is read: as UTF-8 the two bytes C3 A9
        // become the single character U+00E9 in the wide entry text.
        list.contents_encoding_set(LIST_TEXT_UTF8);
        list.value_set(Var(String("caf\xC3\xA9\nb")));
        EXPECT_EQ(list.entry_text_wide_get(0), String(u"caf\u00e9"));
        EXPECT_EQ(value(), "caf\xC3\xA9\nb");

        list.contents_encoding_set(LIST_TEXT_UTF16);
        list.entry_insert("narrow", 0, String(), 0);
        Var lines;
        list.value_get(lines);
        EXPECT_TRUE(lines.text_string().equals(String(u"caf\u00e9\nb\n")))
            << "a narrow entry gives an empty line";
        list.value_set(lines);
        // The empty line after the last "\n" counts as an entry here, so the number of entries
        // survives the round trip. A wholly empty value, by contrast, gives no entry.
        EXPECT_EQ(list.count_get(), 3);

        // In this mode the value is a list in braces with quoted texts. A quote inside a text is
        // doubled and a comma needs no escape. The empty entry is left out: three entries go in
        // and two come out.
        list.storage_mode_set(LIST_STORE_QUOTED);
        list.contents_encoding_set(LIST_TEXT_NARROW);
        list.clear();
        list.entry_insert("a\"b", 0, String(), 0);
        list.entry_insert("", 1, String(), 0);
        list.entry_insert("c,d", 2, String(), 0);
        EXPECT_EQ(value(), "{\"a\"\"b\",\"c,d\"}");
        EXPECT_TRUE(list.value_set(Var(String("{\"x\"\"y\",\"p,q\",\"z\"}"))));
        EXPECT_EQ(texts(), "x\"y,p,q,z");
        // texts() joins with commas and so cannot tell "p,q" from two entries. Looking at entry 1
        // alone settles it.
        EXPECT_EQ(list.entry_text_get(1), String("p,q"));

        // UTF-16 quoted lists keep the same syntax in UTF-16 throughout.
        list.contents_encoding_set(LIST_TEXT_UTF16);
        Var wide;
        list.value_get(wide);
        const String expected(u"{\"x\"\"y\",\"p,q\",\"z\"}");
        EXPECT_TRUE(wide.text_string().equals(expected));
        list.clear();
        EXPECT_TRUE(list.value_set(wide));
        EXPECT_EQ(list.count_get(), 3);
        EXPECT_EQ(list.entry_text_wide_get(0), String(u"x\"y"));
    }

    // Each case: texts added with flags to a list that holds "old" (id 0): the texts, aliases and ids after.
    TEST_F(ListboxTest, AddingArraysSplitsAliasesAndIds)
    {
        // The aliases and ids are joined with commas as well, so ",,q," means four entries of
        // which the third has an alias.
        struct Case {
            std::vector<const char*> in;
            uint32_t flags;
            const char* texts;
            const char* aliases;
            const char* ids;
        };
        using namespace listbox_insert;
        // Ids continue from the entry count before the call, so even CLEAR_FIRST starts at 1. A
        // suffix has to be at the end to be cut. In "b [9]{q}" the alias goes first and then the
        // id. In "a{x} [7]" the braces are not last, so they stay in the text. An entry without
        // its own id takes the previous one plus one, hence 10 for "c". A skipped duplicate uses
        // up no id.
        const std::vector<Case> cases = {
            { { "a", "b" }, 0, "old,a,b", ",,", "0,1,2" },
            { { "a", "b" }, CLEAR_FIRST, "a,b", ",", "1,2" },
            { { "a {x}", "b{y}", "c" }, ALIAS_IN_BRACES, "old,a,b,c", ",x,y,", "0,1,2,3" },
            { { "a{x} [7]", "b [9]{q}", "c" }, ALIAS_IN_BRACES | ID_IN_BRACKETS, "old,a{x},b,c", ",,q,",
                "0,7,9,10" },
            { { "a\r\nrest", "b\nmore" }, FIRST_LINE, "old,a,b", ",,", "0,1,2" },
            { { "OLD", "x", "X", "y" }, UNIQUE_TEXT, "old,x,y", ",,", "0,1,2" },
            { { "  a", "b  " }, TRIM_START | TRIM_END, "old,a,b", ",,", "0,1,2" },
        };
        for (const Case& c : cases) {
            list.clear();
            fill({ "old" });
            std::vector<std::string> unescaped;
            for (const char* text : c.in) {
                std::string t(text);
                for (size_t p; (p = t.find("\\r")) != std::string::npos;)
                    t.replace(p, 2, "\r");
                for (size_t p; (p = t.find("\\n")) != std::string::npos;)
                    t.replace(p, 2, "\n");
                unescaped.push_back(t);
            }
            // Collected in a second pass, because adding strings to the vector may move the
            // earlier ones and leave pointers into them dangling.
            std::vector<const void*> pointers;
            for (const std::string& t : unescaped)
                pointers.push_back(t.c_str());
            // The null pointer marks the end of the array for entries_add.
            pointers.push_back(nullptr);
            list.entries_add(pointers.data(), c.flags);
            std::string aliases;
            std::string ids;
            for (int32_t i = 0; i < list.count_get(); ++i) {
                aliases += std::string(i ? "," : "") + list.entry_alias_get(i).data();
                ids += (i ? "," : "") + std::to_string(list.entry_id_get(i));
            }
            EXPECT_EQ(texts(), c.texts) << c.flags;
            EXPECT_EQ(aliases, c.aliases) << c.flags;
            EXPECT_EQ(ids, c.ids) << c.flags;
        }
        list.clear();
        // The commas outside quotes split the text, two in a row give an empty entry, and a
        // doubled quote stands for one. The count of 4 proves that "q,r" stayed whole, which the
        // joined texts cannot show.
        list.entries_from_text("p,\"q,r\",,\"s\"\"t\"", listbox_insert::COMMAS_SPLIT);
        EXPECT_EQ(texts(), "p,q,r,,s\"t");
        EXPECT_EQ(list.count_get(), 4);
    }

    TEST_F(ListboxTest, WidestEntryCountsTheImageSquare)
    {
        fill({ "short", "a much longer entry" });
        PaintCanvas measure(Size { 10, 10 });
        const int32_t plain = list.widest_entry_get(measure.canvas);
        EXPECT_GT(plain, 0);
        // The image goes to the shorter entry, yet the widest one grows by a full row height. One
        // image is enough to reserve the square for the whole list.
        list.entry_glyph_set(0, 3);
        EXPECT_EQ(list.widest_entry_get(measure.canvas), plain + list.row_height_get());
        EXPECT_GE(list.preferred_width_get(window.get()), plain + list.row_height_get());
    }

    TEST_F(ListboxTest, UniqueTextsAndNumbering)
    {
        fill({ "Song" });
        // Texts count as equal regardless of case until TEXT_CASE is set, after which "SONG" is a
        // new entry beside "Song".
        EXPECT_EQ(list.entry_insert("SONG", 1, String(), listbox_insert::UNIQUE_TEXT), nullptr);
        list.options_set(listbox_option::TEXT_CASE, true);
        EXPECT_NE(list.entry_insert("SONG", 1, String(), listbox_insert::UNIQUE_TEXT), nullptr);
        list.clear();
        struct Case {
            const char* existing;
            const char* made;
        };
        // NUMBER_TEXT raises the number at the end of a text that is already taken, or adds 1 if
        // it has none. Leading zeros keep the width, so 09 becomes 10 and -05 becomes -04, while
        // 99 grows to 100. A minus sign belongs to the number: "x-1" counts up to "x0".
        for (const Case& c : std::vector<Case> { { "Take", "Take1" }, { "Take09", "Take10" }, { "x-1", "x0" },
                 { "a-05", "a-04" }, { "v99", "v100" } }) {
            list.clear();
            fill({ c.existing });
            ListboxEntry* entry = list.entry_insert(c.existing, 1, String(), listbox_insert::NUMBER_TEXT);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->text, String(c.made)) << c.existing;
        }
        list.clear();
        // A doubled comma in the text or the alias is stored as a single one. The trimming flags
        // remove the outer blanks.
        EXPECT_NE(
            list.entry_insert("  a,,b  ", 0, "k,,l", listbox_insert::TRIM_START | listbox_insert::TRIM_END),
            nullptr);
        EXPECT_EQ(list.entry_text_get(0), String("a,b"));
        EXPECT_EQ(list.entry_alias_get(0), String("k,l"));
        EXPECT_EQ(list.duplicates_remove(), 0);
        // fill adds to what is there, so the list holds "a,b" twice and "c" twice. One of each
        // pair is removed.
        fill({ "a,b", "c", "c" });
        EXPECT_EQ(list.duplicates_remove(), 2);
        EXPECT_EQ(texts(), "a,b,c");
    }

    TEST_F(ListboxTest, SortedListsPlaceEntriesAndFollowTheCurrentOne)
    {
        fill({ "pear", "Apple", "fig" });
        list.current_set(0, 0);
        list.sorted_set(true);
        EXPECT_EQ(texts(), "Apple,fig,pear");
        EXPECT_EQ(list.current_index_get(), 2) << "the selected entry stays current";
        list.entry_insert("banana", 3, String(), 0);
        list.entry_insert_wide(String(u"\u00c9clair"), 4, String(), 0);
        // The string is split after \xC9 because the "c" that follows is a hexadecimal digit and
        // would otherwise be read as part of the escape.
        EXPECT_EQ(texts(),
            "Apple,banana,fig,pear,\xC9"
            "clair");
        // "banana" lands before "pear" and pushes the current index from 2 to 3. The entry after
        // "pear" has no effect on it.
        EXPECT_EQ(list.current_index_get(), 3);
        const char* more[] = { "kiwi", "date", "kiwi", nullptr };
        list.entries_add(reinterpret_cast<const void* const*>(more), listbox_insert::UNIQUE_TEXT);
        EXPECT_EQ(texts(),
            "Apple,banana,date,fig,kiwi,pear,\xC9"
            "clair");
        // Ids follow the order in which the texts were passed, not their sorted places: with five
        // entries present, "kiwi" gets 5 and "date" 6. The second "kiwi" is dropped as a
        // duplicate.
        EXPECT_EQ(list.entry_id_get(4), 5) << "ids count on from the entry count";
        EXPECT_EQ(list.entry_id_get(2), 6);
        EXPECT_EQ(list.entry_text_get(list.current_index_get()), String("pear"));
    }

    // The rows' view with 10 entries and 4 rows.
    TEST_F(ListboxTest, ScrollingKeepsTheEntryInView)
    {
        for (int32_t i = 0; i < 10; ++i)
            list.entry_insert(String(std::to_string(i).c_str()), i, String(), 0);
        rows_set(4);
        ASSERT_EQ(list.rows_full_get(), 4);
        EXPECT_GT(list.scrollbar_width_current_get(), 0);
        EXPECT_TRUE(list.scrollbar_get().visible_get());
        // The bar covers the entry indexes 0 to 9 with a button of four rows, which makes 9 - 4 +
        // 1 = 6 the top row when scrolled to the end.
        EXPECT_EQ(list.scrollbar_get().maximum_get(), 9);
        EXPECT_EQ(list.scrollbar_get().button_size_get(), 4);
        struct Case {
            int32_t index;
            int32_t mode;
            int32_t top;
        };
        // Each case starts at top 0. For entry 5, mode 1 leaves one row above it (top 4), mode 2
        // puts it in the first row (top 5) and mode 3 in the last (top 2). For entry 9, modes 1
        // and 2 would go further, but the top stops at 6 so that the view stays full.
        for (const Case& c : std::vector<Case> { { 9, 0, 6 }, { 9, 1, 6 }, { 9, 2, 6 }, { 9, 3, 6 },
                 { 5, 1, 4 }, { 5, 2, 5 }, { 5, 3, 2 }, { 0, 0, 0 }, { 3, 3, 0 } }) {
            list.top_set(0);
            list.scroll_to(c.index, c.mode);
            EXPECT_EQ(list.top_get(), c.top) << "index " << c.index << " mode " << c.mode;
        }
        // Mode 0 moves as little as possible.
        list.top_set(3);
        list.scroll_to(4, 0);
        // Rows 3 to 6 are visible, so entry 4 needs no move. Entry 8 does, and the smallest step
        // shows rows 5 to 8.
        EXPECT_EQ(list.top_get(), 3);
        list.scroll_to(8, 0);
        EXPECT_EQ(list.top_get(), 5);
        // The current entry is kept in view.
        list.top_set(0);
        list.current_set(7, 0);
        EXPECT_EQ(list.top_get(), 4);
        EXPECT_EQ(list.scrollbar_get().value_get(), 4);
        // From entry 7 a page up leads three rows back to 4. A page down would pass the end and
        // stops at entry 9.
        EXPECT_EQ(list.page_up_index_get(), 4);
        EXPECT_EQ(list.page_down_index_get(), 9);
        // top_set allows one row past the end; the bar moves the rows.
        list.top_set(50);
        EXPECT_EQ(list.top_get(), 7);
        // Earlier calls may have counted already, so the test compares against this number and not
        // against zero.
        const int32_t scrolled = list.scrolled_count;
        list.scrollbar_get().value_set(2, true);
        EXPECT_EQ(list.top_get(), 2);
        EXPECT_EQ(list.scrolled_count, scrolled + 1);
        // Rows from points.
        const Rect rows = list.rows_rect_get();
        // At 10 pixels a row, offset 25 lies in the third visible row. With the top at 2 that is
        // entry 4. A point left of the rows gives -1.
        EXPECT_EQ(list.entry_at_point(rows.left + 1, rows.top + 25), 4);
        EXPECT_EQ(list.entry_at_point(rows.left - 1, rows.top + 25), -1);
        EXPECT_EQ(list.entry_rect_get(3).top, rows.top + 10);
        // Without a current entry, adding an entry leaves the rows where the bar put them.
        list.selection_clear(true);
        list.top_set(3);
        list.entry_insert("10", 10, String(), 0);
        EXPECT_EQ(list.top_get(), 3);
        // Room for every entry: no bar, back to the top.
        rows_set(12);
        EXPECT_EQ(list.top_get(), 0);
        EXPECT_EQ(list.scrollbar_width_current_get(), 0);
        EXPECT_FALSE(list.scrollbar_get().state_has(control_state::SHOWN));
    }

    TEST_F(ListboxTest, RowsFitTheHeightLessHeadingAndMargins)
    {
        struct Case {
            int32_t row;
            int32_t height;
            int32_t full;
            int32_t partial;
        };
        // rows_fit and rows_fit_partial take the height of the whole list, so the padding above
        // and below is added to the bare row space of each case.
        const int32_t pad = 2 * list.padding_get();
        // A full count drops the remainder and a partial one rounds up: 45 pixels hold four rows
        // of 10 and part of a fifth. A row height of 0 and a negative height both have to give 0
        // instead of a division by zero or a negative count.
        for (const Case& c : std::vector<Case> { { 10, 40, 4, 4 }, { 10, 45, 4, 5 }, { 12, 40, 3, 4 },
                 { 0, 40, 0, 0 }, { 10, 5, 0, 1 }, { 10, -3, 0, 0 } }) {
            list.row = c.row;
            EXPECT_EQ(list.rows_fit(c.height + pad), c.full) << c.row << " " << c.height;
            EXPECT_EQ(list.rows_fit_partial(c.height + pad), c.partial) << c.row << " " << c.height;
        }
        list.row = 10;
        const int32_t plain = list.height_for_rows(3);
        list.heading_set("Heading");
        EXPECT_GT(list.heading_height_get(), 0);
        // height_for_rows adds the heading and rows_fit takes it off again, so the two have to
        // agree on its height for three rows to come back as three.
        EXPECT_EQ(list.height_for_rows(3), plain + list.heading_height_get());
        EXPECT_EQ(list.rows_fit(list.height_for_rows(3)), 3);
    }

    TEST_F(ListboxTest, FeatureButtonsNeedTwiceTheirHeight)
    {
        ButtonControl* button = list.feature_button_add("Clear", 11157, listbox_feature::WHILE_SELECTION);
        const int32_t bar = button->height_preferred_get(150);
        ASSERT_GT(bar, 0);
        // Leaves room for two bars, the padding and 20 pixels more, so the button bar is shown.
        list.rect_set(Rect(0, 0, 149, 2 * bar + 2 * list.padding_get() + 20));
        EXPECT_EQ(list.feature_bar_height_get(), bar);
        EXPECT_FALSE(button->state_has(control_state::HIDDEN));
        // WHILE_SELECTION ties the button to the selection: it is visible but disabled in the
        // empty list, and enabled once entry 0 is selected.
        EXPECT_FALSE(button->enabled_get());
        fill({ "a" });
        list.current_set(0, 0);
        EXPECT_TRUE(button->enabled_get());
        // Just short of two bars plus padding. The bar then takes no height at all and its button
        // is hidden.
        list.rect_set(Rect(0, 0, 149, 2 * bar + 2 * list.padding_get() - 2));
        EXPECT_EQ(list.feature_bar_height_get(), 0);
        EXPECT_TRUE(button->state_has(control_state::HIDDEN));
    }

    TEST_F(ListboxTest, SelectedRowIsPaintedHighlighted)
    {
        fill({ "alpha", "beta", "gamma" });
        list.current_set(1, 0);
        PaintCanvas painted(Size { 150, 100 });
        list.paint(painted.canvas);
        const Rect selected_row = list.entry_rect_get(1);
        const Rect other_row = list.entry_rect_get(2);
        // Samples close to the right edge, where the short texts do not reach, so that the pixel
        // shows the row's background.
        const int32_t x = selected_row.right - 3;
        const uint32_t highlight = painted.at(x, selected_row.top + 5);
        EXPECT_EQ(highlight, interface_color_get(69).value());
        EXPECT_NE(painted.at(x, other_row.top + 5), highlight);
        EXPECT_NE(painted.at(x, other_row.top + 5), 0xFF00FFu) << "the background is filled";
        // Multiple selection paints every selected row and not the current one as such.
        list.selection_mode_set(2);
        list.entry_selected_set(2, true);
        // Clears the flag directly, which leaves entry 1 current but unselected. Painting has to
        // go by the flag for this row to lose its highlight.
        list.entry_get(1)->flags &= ~listbox_entry::SELECTED;
        // A fresh canvas, so that no pixel of the first painting can pass for a result of the
        // second.
        PaintCanvas multiple(Size { 150, 100 });
        list.paint(multiple.canvas);
        EXPECT_EQ(multiple.at(x, other_row.top + 5), highlight);
        EXPECT_NE(multiple.at(x, selected_row.top + 5), highlight);
    }

    TEST_F(ListboxTest, ChecklistRowsShowTheirCheckMarks)
    {
        list.checklist_style_set();
        // The checklist style switches to multiple selection and turns double clicks off.
        EXPECT_TRUE(list.multiple_is());
        EXPECT_FALSE(list.state_has(control_state::DOUBLE_CLICKS));
        list.row = 20;
        list.layout();
        fill({ "one", "two" });
        list.entry_selected_set(0, true);
        PaintCanvas painted(Size { 150, 100 });
        list.paint(painted.canvas);
        const Rect checked = list.entry_rect_get(0);
        const Rect unchecked = list.entry_rect_get(1);
        // Compares the same 12 by 12 pixels near the left edge of both rows. One differing pixel
        // is enough, so the test does not depend on the shape of the mark.
        int differ = 0;
        for (int32_t y = 4; y < 16; ++y)
            for (int32_t x = 4; x < 16; ++x)
                differ += painted.at(checked.left + x, checked.top + y)
                    != painted.at(unchecked.left + x, unchecked.top + y);
        EXPECT_GT(differ, 0) << "the check mark";
        // The checked row is not highlighted: the far right of both rows is the same background.
        EXPECT_EQ(painted.at(checked.right - 2, checked.top + 10),
            painted.at(unchecked.right - 2, unchecked.top + 10));
    }

    TEST_F(ListboxTest, SwatchesAndDisabledSelectedText)
    {
        list.row = 20;
        list.layout();
        fill({ "red", "none" });
        list.entry_color_set(0, Color(0x0000FFu));
        PaintCanvas painted(Size { 150, 100 });
        list.paint(painted.canvas);
        const Rect swatch = list.entry_rect_get(0);
        const Rect plain = list.entry_rect_get(1);
        // With rows of 20 pixels, the point 10 across and 10 down lies in the middle of the square
        // at the left of the row, where the swatch is drawn.
        EXPECT_EQ(painted.at(swatch.left + 10, swatch.top + 10), 0x0000FFu);
        EXPECT_NE(painted.at(plain.left + 10, plain.top + 10), 0x0000FFu);
        list.color_pair_set(COLOR_PAIR_HIGHLIGHT, 69, 34); // a middle colour, which shading changes
        // The text colour is worked out during painting, so each change of colours or state needs
        // another paint before it is read.
        list.paint(painted.canvas);
        EXPECT_EQ(list.selected_text_painted().value(), list.highlight_text_color_get().value());
        list.enabled_set(false);
        list.paint(painted.canvas);
        EXPECT_EQ(
            list.selected_text_painted().value(), list.highlight_text_color_get().shade_get(-0.15).value());
        // Makes sure that the shading really changes this colour. Otherwise the check above would
        // pass for a list that ignores being disabled.
        EXPECT_NE(list.selected_text_painted().value(), list.highlight_text_color_get().value());
    }

    TEST_F(ListboxTest, HidingForgetsTheHoverRow)
    {
        fill({ "a", "b" });
        // A hover row also puts the list into the ticking state.
        list.hot_set(1);
        EXPECT_EQ(list.hot_get(), 1);
        EXPECT_TRUE(list.state_has(control_state::TICKING));
        list.shown_set(false);
        EXPECT_EQ(list.hot_get(), -1);
        // No entry is current so far. With this option, showing the list again selects the first
        // one.
        list.options_set(listbox_option::FIRST_ON_SHOW, true);
        list.shown_set(true);
        EXPECT_EQ(list.current_index_get(), 0);
    }

    // Guards against work that grows with the square of the list size. Checking 100,000 texts for
    // uniqueness pair by pair would take about five billion comparisons.
    TEST_F(ListboxTest, HugeListsStayUsable)
    {
        constexpr int32_t count = 100000;
        std::vector<String> texts_in;
        texts_in.reserve(count);
        // Counts down from "entry 100000" to "entry 1", so the later sort finds the entries far
        // from their places.
        for (int32_t i = 0; i < count; ++i)
            texts_in.emplace_back(("entry " + std::to_string(count - i)).c_str());
        list.entries_set(texts_in, listbox_insert::UNIQUE_TEXT);
        ASSERT_EQ(list.count_get(), count);
        for (int32_t i = 0; i < 1000; ++i)
            list.entry_insert("more", i, String(), 0);
        list.current_set(count - 1, LIST_REASON_KEY);
        // The current entry is the last of the first 100,000, not of the list, as 1,000 entries
        // follow it. It ends up in the bottom row, which puts the top at count less the visible
        // rows.
        EXPECT_EQ(list.top_get(), list.count_get() > list.rows_full_get() ? count - list.rows_full_get() : 0);
        list.selection_mode_set(2);
        list.storage_mode_set(LIST_STORE_SELECTION);
        list.value_set(Var(String("!entry 1;entry 2")));
        // Whole texts are compared: "entry 1" leaves out one entry and not "entry 10" or "entry
        // 100" as well, so exactly two of 101,000 stay unselected.
        EXPECT_EQ(list.selection_count(), count + 1000 - 2);
        list.sorted_set(true);
        EXPECT_EQ(list.entry_text_get(0), String("entry 1"));
        list.entry_insert("entry 0", 0, String(), 0);
        // Once sorted, the list places new entries itself, so this one goes to the front without
        // AT_TOP.
        EXPECT_EQ(list.entry_text_get(0), String("entry 0"));
    }

} // namespace

} // namespace listbox_test
