// Tables: the display order kept beside the rows through every change, row deletion, moves,
// duplicates and the owner's refusals, check boxes with the disabling column, sorting by one and two
// columns with header clicks, the saved state and rows in an INI file, focus and selection in the three
// modes with the keyboard, column widths and scrolling, painting on a real canvas, and the path of a
// backup list (columns, rows with a data text, date sorting, a selected row, layout saved and
// loaded, rows removed).

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/table/table.h"
#include "framework/core/var_list.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/ini_archive.h"
#include "framework/skins/skin_colors.h"
#include "framework/window/keyboard.h"
#include "tests/controls/buttons_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace table_test {

namespace {

    // The window the table reports to. It writes most reports into the journal, one line each and
    // in the order they arrive, so a test can compare the whole list, and it answers the table's
    // questions from the public fields below. It keeps only a reference to the journal, so the
    // journal has to outlive the window.
    class TableHost : public HostWindow {
    public:
        explicit TableHost(Journal& journal)
            : HostWindow(journal)
            , m_log(journal)
        {
        }
        // True means refusal. The question is logged before the answer is given, so a refused
        // deletion still leaves its "deleting" line; only the "deleted" line tells that rows
        // really went.
        bool table_rows_deleting(Control*, int32_t first, int32_t last) override
        {
            m_log.add("deleting " + std::to_string(first) + "-" + std::to_string(last));
            return refuse_delete;
        }
        void table_rows_deleted(Control*, int32_t first, int32_t last) override
        {
            m_log.add("deleted " + std::to_string(first) + "-" + std::to_string(last));
        }
        // Asked once for each single step of a move, not once for the whole way. With
        // refuse_move_from at 2, a move from 0 to 3 is allowed at 0>1 and 1>2 and refused at 2>3.
        // The default -1 matches no row, so nothing is refused.
        bool table_rows_moving(Control*, int32_t from, int32_t to) override
        {
            m_log.add("moving " + std::to_string(from) + ">" + std::to_string(to));
            return from == refuse_move_from;
        }
        void table_rows_moved(Control*, int32_t from, int32_t to) override
        {
            m_log.add("moved " + std::to_string(from) + ">" + std::to_string(to));
        }
        // Refuses only the entering of a row. A report with entering at zero, for a cell being
        // left, is let through even for refuse_focus_row, so the focus can get out of that row
        // again.
        bool table_cell_changing(Control*, int32_t row, int32_t, int32_t entering) override
        {
            return entering && row == refuse_focus_row;
        }
        bool table_selection_changed(Control*, int32_t row, int32_t column, bool selected) override
        {
            m_log.add("selection " + std::to_string(row) + "," + std::to_string(column)
                + (selected ? " on" : " off"));
            return false;
        }
        void table_sorted(Control*) override { m_log.add("sorted"); }
        void table_cell_committed(Control*, int32_t row, int32_t column, const String& old) override
        {
            m_log.add(
                "committed " + std::to_string(row) + "," + std::to_string(column) + " was " + old.data());
        }
        // Empty on purpose of the journal: many tests compare it as a complete list while the
        // focus moves about, and lines about control focus would break those comparisons.
        void control_focus_changing(Control*, bool) override { }
        void control_focus_changed(Control*, bool) override { }
        // The control is null when the report is not about one cell's control. Checking a whole
        // column gives "value -1,1" without the word "control", while a click in one box gives
        // "value 1,1 control".
        void table_cell_value_changed(Control*, Control* control, int32_t row, int32_t column) override
        {
            m_log.add(
                "value " + std::to_string(row) + "," + std::to_string(column) + (control ? " control" : ""));
        }
        void table_cell_radio_changed(Control*, Control*, int32_t row, int32_t column) override
        {
            m_log.add("radio " + std::to_string(row) + "," + std::to_string(column));
        }
        void table_cell_list_shown(Control*, Control*, bool shown, int32_t row, int32_t column) override
        {
            m_log.add(std::string(shown ? "list shown " : "list closed ") + std::to_string(row) + ","
                + std::to_string(column));
        }
        void table_choice_changing(Control*, Control*, int32_t) override { m_log.add("choosing"); }
        void table_choice_changed(Control*, Control*, int32_t) override { m_log.add("chose"); }
        // Logged only while log_focus is set. Nearly every action in these tests moves the focus
        // cell, and tests that compare the journal with an exact list would otherwise have to name
        // each of those moves.
        void table_cell_changed(Control*, int32_t row, int32_t column, int32_t entering) override
        {
            if (log_focus)
                m_log.add("cell " + std::to_string(row) + "," + std::to_string(column)
                    + (entering ? " in" : " out"));
        }
        // The base class does its own work first; the line then marks in the journal when the
        // table asked for the dependent controls to be enabled or disabled anew, after the value
        // report that caused it.
        void controls_enable_update() override
        {
            Window::controls_enable_update();
            m_log.add("dependencies");
        }
        // Takes the place of a message on screen: title and text go into the journal, as in "said
        // Rating: ...", and 0 is returned at once, so a test never waits for an answer.
        int32_t control_message_show(
            Control*, const String& message, const String& title, int32_t, uint32_t) override
        {
            m_log.add("said " + std::string(title.data()) + ": " + message.data());
            return 0;
        }
        // What the window answers. The defaults refuse nothing and log no focus moves, and since
        // the fixture makes a new window for each test, a setting never carries over into the next
        // one.
        bool refuse_delete = false;
        bool log_focus = false;
        int32_t refuse_move_from = -1;
        int32_t refuse_focus_row = -1;

    private:
        Journal& m_log;
    };

    // Common ground of the tests: an open window, a journal it writes to and one table without
    // columns or rows. Each test adds its own columns and then reads back storage order, display
    // order or the journal.
    class TableTest : public FrameworkTest {
    protected:
        // The window is opened before the table is attached to it. The rectangle includes its
        // right and bottom edge, so 0 to 299 by 0 to 199 is 300 by 200 pixels, the size of the
        // canvases the painting tests use. The journal is emptied last, so that lines from opening
        // and attaching don't turn up in a test's comparison.
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<TableHost>(journal);
            ASSERT_TRUE(window->open_visible());
            table.window_set(window.get());
            table.font_changed(0);
            table.shown_set(true);
            table.rect_set(Rect(0, 0, 299, 199));
            journal.clear();
        }
        // The window goes before the base class takes down its own part. The table is a plain
        // member and is destroyed later with the fixture, so at this point it still exists without
        // its window.
        void TearDown() override
        {
            window.reset();
            FrameworkTest::TearDown();
        }
        // One text column "Name" and rows named by the letters given, each tagged with its letter.
        void fill(const char* names, int32_t columns = 1)
        {
            // With columns at 3 the titles are "Name", "C1" and "C2"; only the first column gets
            // texts. Columns are added behind those already there, so a test that calls this twice
            // has to clear the columns first.
            for (int32_t c = 0; c < columns; ++c)
                table.column_text_add(
                    c == 0 ? String("Name") : String("C") + String(std::to_string(c).c_str()), 0, 0, 1.0);
            const int32_t count = int32_t(std::string(names).size());
            // Cells and tags are written from row 0 on, whatever rows_append returned, so the
            // table must have no rows when this is called; otherwise the old rows would be renamed
            // and the new ones stay blank.
            table.rows_append(count);
            for (int32_t r = 0; r < count; ++r) {
                // A one-letter string with its terminating zero. The same letter serves as cell
                // text and as row tag: the text is what gets sorted, while the tag still names the
                // row after it has moved.
                const char text[2] = { names[r], 0 };
                table.cell_text_set(r, 0, text);
                table.row_tag_set(r, text);
            }
        }
        // The tags of the rows in display order.
        std::string shown()
        {
            std::string out;
            // row_at turns a display position into a storage index, and the tag is then read by
            // storage index. Hidden rows are included, at the end, because the count is that of
            // all rows.
            for (int32_t p = 0; p < table.row_count_get(); ++p)
                out += table.row_tag_get(table.row_at(p)).data();
            return out;
        }
        // The tags in storage order, which sorting must leave alone. Comparing this with shown()
        // tells whether a change touched the rows themselves or only the order in which they are
        // displayed.
        std::string stored()
        {
            std::string out;
            for (int32_t r = 0; r < table.row_count_get(); ++r)
                out += table.row_tag_get(r).data();
            return out;
        }
        // The order map and the display positions are inverse permutations and hidden rows come last.
        void expect_order_sound()
        {
            // One mark for each storage row. As many positions are visited as there are rows, so
            // if no row turns up twice, each of them has turned up once and the map is a
            // permutation.
            std::vector<bool> seen(size_t(table.row_count_get()), false);
            int32_t hidden_seen = 0;
            for (int32_t p = 0; p < table.row_count_get(); ++p) {
                const int32_t row = table.row_at(p);
                // A negative row would become a huge index into seen, so the check has to end the
                // helper here. An ASSERT leaves only this helper; the calling test goes on with
                // its next line.
                ASSERT_GE(row, 0);
                ASSERT_FALSE(seen[size_t(row)]);
                seen[size_t(row)] = true;
                EXPECT_EQ(table.row_display_position(row), p);
                // Once one hidden row has been passed, each visible row that follows is an error.
                // For four rows with one hidden, the hidden one has to be at position 3.
                if (table.row_hidden_get(row))
                    ++hidden_seen;
                else
                    EXPECT_EQ(hidden_seen, 0) << "a visible row after a hidden one at " << p;
            }
            // Counted from the rows' own hidden marks in storage order, not from the order map, so
            // the table's stored count of visible rows is checked against a second source.
            int32_t visible = 0;
            for (int32_t r = 0; r < table.row_count_get(); ++r)
                visible += table.row_hidden_get(r) ? 0 : 1;
            EXPECT_EQ(table.visible_row_count_get(), visible);
        }

        // Declared before the window, which refers to it: members are destroyed in reverse order,
        // so the journal is still there when the window and the table go.
        Journal journal;
        std::unique_ptr<TableHost> window;
        TableControl table;
    };

    // ---- Rows ----

    TEST_F(TableTest, DeletionClampsItsRangeAndRefusesAnEmptyOne)
    {
        struct Case {
            int32_t first, last;
            bool result;
            const char* left;
        };
        // Eight rows, indexes 0 to 7. A range that starts at -3 is cut to 0..1 and one that runs
        // to 20 is cut to 6..7, while a reversed range and one that begins past the last row,
        // 8..9, are refused with nothing removed. Both ends belong to the range, so 3..3 removes
        // exactly one row.
        const Case cases[] = {
            { 5, 2, false, "abcdefgh" },
            { -3, 1, true, "cdefgh" },
            { 6, 20, true, "abcdef" },
            { 8, 9, false, "abcdefgh" },
            { 3, 3, true, "abcefgh" },
        };
        for (const Case& c : cases) {
            // Clearing the columns empties the table of its rows too, so each case starts again
            // from the same eight.
            table.columns_clear();
            fill("abcdefgh");
            EXPECT_EQ(table.rows_delete(c.first, c.last), c.result) << c.first << ".." << c.last;
            EXPECT_EQ(stored(), c.left) << c.first << ".." << c.last;
            expect_order_sound();
        }
    }

    TEST_F(TableTest, TheOwnerMayRefuseADeletion)
    {
        fill("abc");
        window->refuse_delete = true;
        // The owner is asked before anything is touched, so after a refusal the three rows are all
        // still there.
        EXPECT_FALSE(table.rows_delete(0, 1));
        EXPECT_EQ(stored(), "abc");
        window->refuse_delete = false;
        journal.clear();
        EXPECT_TRUE(table.rows_delete(0, 1));
        // The exact list shows the order: the question comes first, the report after the rows are
        // gone, and both name the same range once rather than row by row.
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "deleting 0-1", "deleted 0-1" }));
    }

    TEST_F(TableTest, DeletingTheFocusedLastRowWithKeepFocusFocusesTheNewLastRow)
    {
        fill("abcd");
        table.selection_mode_row_set();
        ASSERT_TRUE(table.focus_row_set(3));
        // Row 3 is the last of four. After it goes there is no row 3, so the kept focus has to
        // step back to row 2, the new last one.
        EXPECT_TRUE(table.rows_delete(3, 3, table_delete::KEEP_FOCUS));
        EXPECT_EQ(table.focus_row_get(), 2);
        // Without the flag the focus of a deleted row is gone and never names another row.
        EXPECT_TRUE(table.rows_delete(2, 2));
        EXPECT_EQ(table.focus_row_get(), -1);
        EXPECT_EQ(table.focus_column_get(), -1);
    }

    // With the table hidden the focus can't simply be set anew, yet its index must still follow
    // the row. The focus is on "e" at index 4; deleting rows 0 and 1 moves it to index 2, and the
    // second deletion, of row 2, then hits "e" itself.
    TEST_F(TableTest, RowsDeletedWhileTheTableIsHiddenLeaveTheFocusOnItsRow)
    {
        fill("abcde");
        table.selection_mode_row_set();
        ASSERT_TRUE(table.focus_row_set(4));
        table.shown_set(false);
        EXPECT_TRUE(table.rows_delete(0, 1));
        // Read by tag, not by index, because the index is expected to change: what counts is that
        // the focus is still on the row tagged "e".
        EXPECT_STREQ(table.row_tag_get(table.focus_row_get()).data(), "e");
        EXPECT_TRUE(table.rows_delete(2, 2));
        EXPECT_EQ(table.focus_row_get(), -1) << "the focus row went away";
    }

    TEST_F(TableTest, TheDisplayOrderStaysSoundThroughEveryChange)
    {
        fill("dbeac");
        // The steps build on each other and their order matters: each one starts from the table
        // the last one left, so the order map is tested after mixtures of sorting, hiding and
        // changed rows. The final range 0..99 is cut to the rows there are and leaves an empty
        // table, where the check has to hold as well.
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            { "sort", [&] { table.sort_set(0, true); } },
            { "hide", [&] { table.row_hidden_set(1, true); } },
            { "append", [&] { table.cell_text_set(table.rows_append(2), 0, "a"); } },
            { "insert", [&] { table.row_insert(0); } },
            { "move",
                [&] {
                    table.sort_clear(0);
                    table.rows_move(0, 3);
                } },
            { "delete", [&] { table.rows_delete(1, 2); } },
            { "descending", [&] { table.sort_set(0, false); } },
            { "unhide",
                [&] {
                    table.row_hidden_set(table.row_count_get() - 1, false);
                    table.row_hidden_set(0, true);
                } },
            { "duplicate", [&] { table.row_duplicate(1, -1, 0x18); } },
            { "none left", [&] { table.rows_delete(0, 99); } },
        };
        for (const auto& step : steps) {
            step.second();
            // The step's name is attached after the step has run, so that a failure inside
            // expect_order_sound, which has the same line for each step, tells which change broke
            // the order.
            SCOPED_TRACE(step.first);
            expect_order_sound();
        }
    }

    TEST_F(TableTest, ARowAddedToASortedTableKeepsItsStorageIndex)
    {
        fill("cab");
        table.sort_set(0, true);
        EXPECT_EQ(shown(), "abc");
        // rows_append returns the storage index of the first new row. In a sorted table that is
        // still the end of the storage, here 3, wherever the row is later shown.
        const int32_t row = table.rows_append(1);
        table.row_tag_set(row, "0");
        table.cell_text_set(row, 0, "0");
        // The key was written after the row had been added, so the table is told that rows changed
        // before the display order is read. "0" sorts before the letters, which puts storage row 3
        // at display position 0.
        table.rows_changed();
        EXPECT_EQ(row, 3);
        EXPECT_EQ(stored(), "cab0");
        EXPECT_EQ(shown(), "0abc");
    }

    TEST_F(TableTest, MovesAskEveryStepAndTheSummaryRowStays)
    {
        fill("abcde");
        table.summary_row_set(4);
        // The summary row, here the last of five, can neither be moved away nor be the target of
        // another row's move; both calls fail before the owner has any say that is checked here.
        EXPECT_FALSE(table.rows_move(4, 1));
        EXPECT_FALSE(table.rows_move(0, 4));
        journal.clear();
        EXPECT_TRUE(table.rows_move(0, 3));
        // A move over three rows is asked as three steps of one row each, and all the questions
        // come before the first report. The row moved ends at the target index: "a" goes from 0 to
        // 3 and b, c and d each go up by one, giving "bcdae".
        EXPECT_EQ(journal.lines,
            (std::vector<std::string> {
                "moving 0>1", "moving 1>2", "moving 2>3", "moved 0>1", "moved 1>2", "moved 2>3" }));
        EXPECT_EQ(stored(), "bcdae");
        EXPECT_EQ(shown(), "bcdae");
        window->refuse_move_from = 2;
        // The refusal comes at the third step, after 0>1 and 1>2 were allowed. The rows are still
        // unchanged, so no step may be carried out until the whole way has been agreed.
        EXPECT_FALSE(table.rows_move(0, 3));
        EXPECT_EQ(stored(), "bcdae");
    }

    TEST_F(TableTest, ADuplicateLeavesColumnsThatAreNotDuplicatedAtTheirDefault)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        TableColumn* secret = table.column_text_add("Key", table_column_flag::NOT_DUPLICATED, 0, 1.0);
        // The default is set before the row is added. It is what the copy must show in this column
        // in place of the source's "k".
        secret->default_text = "none";
        table.column_checkbox_add("On", 0, 0, 1.0);
        table.rows_append(1);
        table.cell_text_set(0, 0, "x");
        table.cell_text_set(0, 1, "k");
        table.cell_checked_set(0, 2, true);
        // With -1 as the place, the copy of the only row becomes row 1, and its index is returned.
        // A source row that doesn't exist gives -1 back.
        const int32_t copy = table.row_duplicate(0, -1, 0x18);
        ASSERT_EQ(copy, 1);
        EXPECT_STREQ(table.cell_text_get(1, 0).data(), "x");
        EXPECT_STREQ(table.cell_text_get(1, 1).data(), "none");
        EXPECT_TRUE(table.cell_checked_get(1, 2));
        EXPECT_EQ(table.row_duplicate(7, -1, 0x18), -1);
    }

    TEST_F(TableTest, CellsKeepTheirTextByColumnType)
    {
        table.column_text_add("Text", 0, 0, 1.0);
        table.column_text_add("Lines", table_column_flag::MULTI_LINE, 0, 1.0);
        table.column_number_add("Number", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.column_checkbox_add("Check", 0, 0, 1.0);
        table.rows_append(1);
        struct Case {
            int32_t column;
            const char* text;
            const char* back;
        };
        // A single-line column drops line breaks at either end and turns each inner one into one
        // space, with a carriage return and line feed counting as one break; a multi-line column
        // keeps them. A number column reads the digits at the front, so "12abc" gives 12, and
        // leading blanks are skipped. Text without a number gives 0, but empty text stays empty
        // and doesn't become 0.
        const Case cases[] = {
            { 0, "\r\na\r\nb\nc\r\n", "a b c" },
            { 1, "a\r\nb\r\n", "a\r\nb\r\n" },
            { 2, "12abc", "12" },
            { 2, "", "" },
            { 2, "abc", "0" },
            { 2, " -7", "-7" },
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(table.cell_text_set(0, c.column, c.text));
            EXPECT_STREQ(table.cell_text_get(0, c.column).data(), c.back) << c.column << " " << c.text;
        }
        table.cell_text_set(0, 2, "");
        // An empty number cell reads as the marker value, not as 0, so a caller has to compare
        // with TABLE_NUMBER_EMPTY before calculating with it.
        EXPECT_EQ(table.cell_number_get(0, 2), TABLE_NUMBER_EMPTY);
        // Two to the power of 33 doesn't fit in 32 bits, so the ten digits come back only if the
        // number stays 64 bits wide on its way into the text cell.
        EXPECT_TRUE(table.cell_number_set(0, 0, int64_t(1) << 33));
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "8589934592");

        table.cell_checked_set(0, 3, true);
        // A check cell has two forms: as cell text it is "1", as a value it is "X". Code that
        // reads one must not compare it with the other. An empty value unchecks the cell, and an
        // unchecked cell gives an empty value.
        EXPECT_STREQ(table.cell_text_get(0, 3).data(), "1");
        Var value;
        ASSERT_TRUE(table.cell_value_get(0, 3, value));
        EXPECT_STREQ(value.to_string().data(), "X");
        EXPECT_TRUE(table.cell_value_set(0, 3, Var()));
        EXPECT_FALSE(table.cell_checked_get(0, 3));
        // A fresh variable, since value still holds the "X" from before and would hide a call that
        // reports success without writing its result.
        Var unchecked;
        ASSERT_TRUE(table.cell_value_get(0, 3, unchecked));
        EXPECT_TRUE(unchecked.to_string().is_empty());
        EXPECT_FALSE(table.cell_value_get(1, 3, value));
    }

    TEST_F(TableTest, CellsSwapAndCopyOnlyWhereTheirTypesAgree)
    {
        table.column_text_add("A", 0, 0, 1.0);
        table.column_text_add("B", table_column_flag::WIDE, 0, 1.0);
        table.column_number_add("N", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.rows_append(2);
        table.cell_text_set(0, 0, "left");
        table.cell_text_set_wide(1, 1, String(u"\u00e9"));
        table.cell_number_set(0, 2, 4);
        table.cell_number_set(1, 2, 5);
        EXPECT_FALSE(table.cells_swap(0, 0, 0, 2)) << "text with number";
        EXPECT_FALSE(table.cells_swap(0, 0, 0, 0)) << "a cell with itself";
        EXPECT_TRUE(table.cells_swap(0, 2, 1, 2));
        EXPECT_EQ(table.cell_number_get(0, 2), 5);
        // A swap exchanges the texts but leaves each cell its own width: the narrow cell (0,0)
        // takes the accented letter and stays narrow, while the wide cell (1,1) takes "left" and
        // stays wide.
        EXPECT_TRUE(table.cells_swap(0, 0, 1, 1)) << "mixed widths are converted";
        EXPECT_EQ(table.cell_text_get_wide(0, 0).compare_wide(String(u"\u00e9")), 0);
        EXPECT_FALSE(table.cell_is_wide(0, 0));
        EXPECT_STREQ(table.cell_text_get(1, 1).data(), "left");
        EXPECT_TRUE(table.cell_is_wide(1, 1));
        // Unlike a swap, a copy hands on the width of its source: (1,1) is wide even though its
        // text is plain "left", and so (1,0) becomes wide.
        EXPECT_TRUE(table.cell_text_copy(1, 1, 1, 0));
        EXPECT_TRUE(table.cell_is_wide(1, 0)) << "a UTF-16 source is copied as UTF-16";
        table.cell_text_set(0, 0, "x 2.5 kg");
        // Reading as a fraction looks for a number inside the text and finds 2.5 behind the "x ";
        // reading as an integer needs it at the front and gives 0 for the same cell.
        EXPECT_DOUBLE_EQ(table.cell_double_get(0, 0), 2.5);
        EXPECT_EQ(table.cell_int_get(0, 0), 0);
        EXPECT_TRUE(table.cell_int_set(0, 0, -42));
        EXPECT_EQ(table.cell_int_get(0, 0), -42);
        EXPECT_FALSE(table.cell_text_copy(0, 0, 9, 0));
    }

    TEST_F(TableTest, TheDisablingColumnDisablesTheRestOfItsRow)
    {
        table.column_checkbox_add("Off", 0, 0, 1.0);
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Count", 0, 0, 1.0, 7);
        table.disabling_column_set(0);
        table.rows_append(2);
        // The last argument of column_number_add is what cells of new rows start with: 7 here,
        // where other tests pass the marker for an empty cell.
        EXPECT_EQ(table.cell_number_get(0, 2), 7);
        // The return value tells whether anything changed: true for the first check, false for the
        // same state again. Checking the cell in column 0 disables the other cells of row 0 alone,
        // and unchecking it enables them again, with no call to the cells themselves.
        EXPECT_TRUE(table.cell_checked_set(0, 0, true));
        EXPECT_FALSE(table.cell_checked_set(0, 0, true)) << "already checked";
        EXPECT_FALSE(table.cell_enabled_is(0, 1));
        EXPECT_FALSE(table.cell_enabled_is(0, 2));
        EXPECT_TRUE(table.cell_enabled_is(1, 1));
        EXPECT_TRUE(table.row_disabled_is(0));
        EXPECT_FALSE(table.row_disabled_is(1));
        EXPECT_TRUE(table.cell_checked_set(0, 0, false));
        EXPECT_TRUE(table.cell_enabled_is(0, 1));
        EXPECT_FALSE(table.row_disabled_is(0));
        EXPECT_FALSE(table.cell_checked_set(0, 1, true)) << "not a check cell";
        EXPECT_EQ(table.column_checked_count(0), 0);
    }

    TEST_F(TableTest, BadIndexesAnswerNothing)
    {
        // An empty table first: each getter has an answer meaning "nothing" for an index that
        // doesn't exist: null for cells and columns, -1 for rows and positions. A column that
        // isn't there counts as hidden, so code that skips hidden columns skips it too.
        EXPECT_EQ(table.cell_get(0, 0), nullptr);
        EXPECT_EQ(table.column_get(0), nullptr);
        EXPECT_EQ(table.row_value_get(3), TABLE_ROW_VALUE_NONE);
        EXPECT_TRUE(table.column_hidden_get(2));
        EXPECT_EQ(table.row_at(0), -1);
        EXPECT_EQ(table.row_display_position(0), -1);
        EXPECT_FALSE(table.focus_cell_set(0, 0));
        EXPECT_EQ(table.rows_append(0), -1);
        fill("ab");
        EXPECT_EQ(table.cell_get(2, 0), nullptr);
        EXPECT_EQ(table.cell_get(0, 1), nullptr);
        EXPECT_FALSE(table.row_tag_set(-1, "x"));
        EXPECT_FALSE(table.column_width_set(3, 50));
        // The second argument asks for matching case: "name" finds the column titled "Name"
        // without it and finds nothing with it.
        EXPECT_EQ(table.column_find("name", false), 0);
        EXPECT_EQ(table.column_find("name", true), -1);
    }

    // ---- Sorting ----

    TEST_F(TableTest, ColumnInsertedBeforeTheSortColumnKeepsItSorted)
    {
        fill("bca", 2);
        ASSERT_TRUE(table.sort_set(0, true));
        // All later columns move up by one, so the stored sort column has to move from 0 to 1 with
        // its texts. Left at 0, the table would claim to be sorted by the new, empty column.
        table.column_text_insert(0, "First", 0, 0, 1.0);
        EXPECT_EQ(table.sort_column_get(), 1);
        EXPECT_STREQ(table.cell_text_get(0, 1).data(), "b");
        EXPECT_EQ(shown(), "abc");
    }

    TEST_F(TableTest, ThreeHeaderClicksSortUpDownAndOff)
    {
        fill("bca");
        ButtonControl& header = table.column_get(0)->header;
        // The sort state is one signed number: the column's index plus one, negative for
        // descending, 0 for no sort. For column 0 the three clicks give 1, -1 and 0, and the last
        // one brings back the storage order "bca".
        header.fire(0);
        EXPECT_EQ(shown(), "abc");
        EXPECT_EQ(table.sort_state_get(), 1);
        header.fire(0);
        EXPECT_EQ(shown(), "cba");
        EXPECT_EQ(table.sort_state_get(), -1);
        header.fire(0);
        EXPECT_EQ(shown(), "bca");
        EXPECT_EQ(table.sort_state_get(), 0);
    }

    TEST_F(TableTest, DualSortingFollowsTheHeaderClicks)
    {
        table.column_text_add("A", 0, 0, 1.0);
        table.column_text_add("B", 0, 0, 1.0);
        table.dual_sorting_set(true);
        // (A, B): rows tagged by letter.
        const char* rows[][3]
            = { { "1", "y", "p" }, { "1", "x", "q" }, { "2", "x", "r" }, { "2", "y", "s" } };
        table.rows_append(4);
        for (int32_t r = 0; r < 4; ++r) {
            table.cell_text_set(r, 0, rows[r][0]);
            table.cell_text_set(r, 1, rows[r][1]);
            table.row_tag_set(r, rows[r][2]);
        }
        ButtonControl& a = table.column_get(0)->header;
        ButtonControl& b = table.column_get(1)->header;
        // The first click sorts by A. The click on B then makes B the first key and moves A down
        // to second: B's "x" rows come first, q (1) before r (2), then its "y" rows, p (1) before
        // s (2).
        a.fire(0);
        b.fire(0); // B primary ascending, A secondary ascending
        EXPECT_EQ(table.sort_column_get(), 1);
        EXPECT_TRUE(table.sort_ascending_get());
        EXPECT_EQ(table.secondary_sort_column_get(), 0);
        EXPECT_EQ(shown(), "qrps");
        // Clicking the first key turns both directions: the "y" rows s (2) and p (1) come before
        // the "x" rows r (2) and q (1). The two adjoining literals below are one string, "sprq".
        b.fire(0); // B descending, A descending with it
        EXPECT_EQ(shown(),
            "spr"
            "q");
        // A click on the second key turns only that key and leaves B in first place. Within "y"
        // the order becomes p, s and within "x" it becomes q, r. The second state is then 1, which
        // is column 0 ascending.
        a.fire(0); // A flips alone: ascending under B descending
        EXPECT_EQ(shown(), "psqr");
        EXPECT_EQ(table.sort2_state_get(), 1);
    }

    TEST_F(TableTest, EqualKeysKeepStorageOrderAscendingAndReverseItDescending)
    {
        table.column_text_add("K", 0, 0, 1.0);
        table.rows_append(4);
        // Rows 0, 2 and 3 share the key "x". Ascending they follow row 1 in storage order;
        // descending is the exact mirror image, 3201, and not "x" rows in storage order followed
        // by "a".
        const char* keys[] = { "x", "a", "x", "x" };
        for (int32_t r = 0; r < 4; ++r) {
            table.cell_text_set(r, 0, keys[r]);
            table.row_tag_set(r, std::to_string(r).c_str());
        }
        table.sort_set(0, true);
        EXPECT_EQ(shown(), "1023");
        table.sort_set(0, false);
        EXPECT_EQ(shown(), "3201");
    }

    TEST_F(TableTest, SortKindsOrderTheirKeys)
    {
        struct Case {
            int32_t kind;
            std::vector<const char*> texts;
            const char* ascending; // tags (indexes) in display order
        };
        // In numeric order an empty text counts as 0, so it ties with "0" and storage order
        // decides: -1, empty, 0, 2.5, 10. The low variant puts empty texts below each number, even
        // below -1. Memory sizes are compared as amounts with the unit's case ignored: 900, 3.1
        // KB, 2 MB, 1 gb. Dates go by year, month, day and time, with an empty one first.
        const Case cases[] = {
            { TABLE_SORT_TEXT, { "b", "A", "", "a" }, "2130" },
            { TABLE_SORT_TEXT_CASE, { "b", "A", "", "a" }, "2130" },
            { TABLE_SORT_NUMERIC, { "10", "", "-1", "0", "x 2.5" }, "21340" },
            { TABLE_SORT_NUMERIC_LOW, { "10", "", "-1", "0" }, "1230" },
            { TABLE_SORT_MEMORY, { "2 MB", "3.1 KB", "900", "1 gb" }, "2103" },
            { TABLE_SORT_DATE, { "03/02/2024 10:00", "01/15/2023", "03/02/2024 09:30", "" }, "3120" },
        };
        for (const Case& c : cases) {
            table.columns_clear();
            table.column_text_add("K", 0, 0, 1.0);
            // The kind is set before the sort is asked for. The tags are the row numbers in the
            // case, so the expected string lists the texts' indexes in display order.
            table.column_sort_kind_set(0, c.kind);
            table.rows_append(int32_t(c.texts.size()));
            for (int32_t r = 0; r < int32_t(c.texts.size()); ++r) {
                table.cell_text_set(r, 0, c.texts[r]);
                table.row_tag_set(r, std::to_string(r).c_str());
            }
            table.sort_set(0, true);
            EXPECT_EQ(shown(), c.ascending) << "kind " << c.kind;
        }
    }

    TEST_F(TableTest, HiddenRowsStayLastAndTheSummaryRowLastOfTheVisible)
    {
        fill("dbeac");
        table.row_hidden_set(3, true); // a
        table.summary_row_set(1); // b
        // Only c, d and e take part in the sorting. The summary row "b" closes the visible rows
        // and the hidden "a" comes after it, in both directions, so a descending sort isn't simply
        // the ascending one reversed.
        for (bool ascending : { true, false }) {
            table.sort_set(0, ascending);
            EXPECT_EQ(shown(), ascending ? "cdeba" : "edcba");
            expect_order_sound();
        }
        // Setting the sort that is already in force is a success. False is kept for requests that
        // can't be met, such as column 5 in a table with one column.
        EXPECT_TRUE(table.sort_set(0, false)) << "unchanged is accepted";
        EXPECT_FALSE(table.sort_set(5, true));
    }

    TEST_F(TableTest, APasswordColumnCannotBeSorted)
    {
        table.column_text_add("P", table_column_flag::PASSWORD, 0, 1.0);
        // Both the question and the attempt say no, and the attempt leaves no sort state behind.
        EXPECT_FALSE(table.column_sortable(0));
        EXPECT_FALSE(table.sort_set(0, true));
        EXPECT_EQ(table.sort_state_get(), 0);
    }

    // ---- Saved state ----

    TEST_F(TableTest, SavedSortAndWidthsComeBack)
    {
        fill("bca", 3);
        table.name_set("Grid");
        table.table_flags_set(table_flag::HIDE_COLUMNS, true);
        table.dual_sorting_set(true);
        VarList archive;
        // The archive is put into loading mode and then filled by hand, as if an earlier run had
        // stored these entries. The table's name "Grid" is the front part of each key, so it has
        // to be set before the exchange.
        archive.storing_set(false);
        archive.int_write("GridSort", -3);
        archive.int_write("GridSort2", 0);
        archive.string_write("GridWidths", String("40,5,60"));
        archive.string_write("GridHide", String("0,1"));
        EXPECT_TRUE(table.options_exchange(archive));
        // -3 stands for the third column, index 2, descending; the 0 for the second key stands for
        // none, which reads back as column -1. The stored width 5 is below the least a column may
        // have and comes back as 10.
        EXPECT_EQ(table.sort_column_get(), 2);
        EXPECT_FALSE(table.sort_ascending_get());
        EXPECT_EQ(table.secondary_sort_column_get(), -1);
        EXPECT_EQ(table.column_widths_text_get(), String("40,10,60"));
        EXPECT_FALSE(table.column_hidden_get(0));
        EXPECT_TRUE(table.column_hidden_get(1));
        EXPECT_FALSE(table.column_hidden_get(2));

        // A stored sort naming a column that is gone leaves the table as it was.
        archive.int_write("GridSort", 9);
        table.options_exchange(archive);
        // 9 would name index 8 in a table with three columns. The sort from the first exchange is
        // still in place, as -3.
        EXPECT_EQ(table.sort_state_get(), -3);
    }

    TEST_F(TableTest, WidthsWithTheWrongCountChangeNothing)
    {
        fill("a", 3);
        table.column_widths_restore("50,60,70");
        const String before = table.column_widths_text_get();
        EXPECT_EQ(before, String("50,60,70"));
        // Two widths for three columns can't be matched up, so none is taken. With the right count
        // each width is used by itself, and those below 10 are raised to 10: "1,2,300" becomes
        // "10,10,300".
        table.column_widths_restore("80,90");
        EXPECT_EQ(table.column_widths_text_get(), before);
        table.column_widths_restore("1,2,300");
        EXPECT_EQ(table.column_widths_text_get(), String("10,10,300"));
    }

    TEST_F(TableTest, ATableWithoutANameSavesAndRestoresNothing)
    {
        fill("ab");
        VarList archive;
        archive.storing_set(true);
        // The name forms the keys in the archive. Without one there is nothing to store under, so
        // the exchange fails and writes not a single entry.
        EXPECT_FALSE(table.options_exchange(archive));
        EXPECT_EQ(archive.table().count(), 0);
    }

    TEST_F(TableTest, RowsTravelThroughAnINI_File)
    {
        TestFolder folder;
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Size", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.rows_append(2);
        table.cell_text_set(0, 0, "one");
        table.cell_number_set(0, 1, 11);
        table.cell_text_set(1, 0, "two");
        table.row_value_set(1, 5);
        INI_Archive archive;
        archive.file_set(folder.narrow("rows.ini"));
        ASSERT_TRUE(archive.enter_path("Rows"));
        archive.storing_set(true);
        // Each pair joins a column to the key it is stored under, in any order;
        // TABLE_ROW_VALUE_COLUMN stands for the row's own value instead of a cell. Storing and
        // loading must be given the same pairs and the same name for the count.
        const std::vector<TableControl::RowsExchangePair> pairs
            = { { 0, "N" }, { TABLE_ROW_VALUE_COLUMN, "V" }, { 1, "S" } };
        ASSERT_TRUE(table.rows_exchange(archive, 1, "Count", pairs));

        // The exchange carries rows, not columns, so the second table has to be given its columns
        // before loading. It starts without rows and gets both of them from the stored count.
        TableControl back;
        back.window_set(window.get());
        back.column_text_add("Name", 0, 0, 1.0);
        back.column_number_add("Size", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        archive.storing_set(false);
        ASSERT_TRUE(back.rows_exchange(archive, 4, "Count", pairs));
        ASSERT_EQ(back.row_count_get(), 2);
        EXPECT_STREQ(back.cell_text_get(0, 0).data(), "one");
        EXPECT_EQ(back.cell_number_get(0, 1), 11);
        EXPECT_STREQ(back.cell_text_get(1, 0).data(), "two");
        EXPECT_EQ(back.row_value_get(1), 5);
        // Nothing was stored for the second row's size, so the cell keeps the start value its
        // column gives to new rows.
        EXPECT_EQ(back.cell_number_get(1, 1), TABLE_NUMBER_EMPTY) << "an empty value was not written";
    }

    TEST_F(TableTest, TheCSVValueCarriesTheTableAndStopsAtARecordOfAnotherLength)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Count", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.column_text_add("Note", table_column_flag::NOT_IN_VALUE, 0, 1.0);
        table.value_mode_set(1);
        Var empty;
        table.value_get(empty);
        EXPECT_TRUE(empty.to_string().is_empty()) << "no rows, no text";
        table.rows_append(2);
        table.cell_text_set(0, 0, "a, \"b\"");
        table.cell_number_set(0, 1, 3);
        table.cell_text_set(1, 0, "c");
        table.cell_text_set(1, 2, "left out");
        Var value;
        table.value_get(value);
        // The first record holds the titles, and the column marked NOT_IN_VALUE is missing from it
        // and from the rows. A text with a comma or quotes is put in quotes with its inner quotes
        // doubled, an empty number is an empty field, and each record, the last one too, ends with
        // a carriage return and line feed.
        EXPECT_STREQ(value.to_string().data(), "Name,Count\r\n\"a, \"\"b\"\"\",3\r\nc,\r\n");

        // The title record decides where each field goes, so the columns may come in another order
        // and "Unknown" is passed over. It has three fields; "9,z" has two, and reading ends
        // there, so the well-formed "10,w,f" behind it isn't taken either. The two rows read
        // replace those the table had.
        table.value_set(Var(String("Count,Unknown,Name\r\n7,x,d\r\n8,y,e\r\n9,z\r\n10,w,f\r\n")));
        ASSERT_EQ(table.row_count_get(), 2);
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "d");
        EXPECT_EQ(table.cell_number_get(0, 1), 7);
        EXPECT_STREQ(table.cell_text_get(1, 0).data(), "e");

        // UTF-8 with its byte-order mark comes back as the same text.
        table.text_encoding_set(1);
        table.cell_text_set_wide(0, 0, String(u"\u00e9t\u00e9"));
        table.value_get(value);
        // The three bytes are the byte-order mark in UTF-8. Reading the same value back must drop
        // them, or they would become part of the first title and the "Name" column would no longer
        // be found.
        EXPECT_EQ(std::string(value.to_string().data(), 3), "\xEF\xBB\xBF");
        table.value_set(value);
        ASSERT_EQ(table.row_count_get(), 2);
        EXPECT_EQ(table.cell_text_get_wide(0, 0).compare_wide(String(u"\u00e9t\u00e9")), 0);
    }

    // ---- Focus, selection and keys ----

    TEST_F(TableTest, DownFromTheLastRowFailsAndPageDownLandsOnTheLastRow)
    {
        fill("abcdef");
        table.selection_mode_row_set();
        ASSERT_TRUE(table.focus_row_set(5));
        // The second argument of key_move is how far to go: 0 for one row, 1 for a page, 2 for the
        // end of the table. From the last row a single step has nowhere to go and fails; a page
        // from row 4 of six isn't refused for being short but lands on row 5.
        EXPECT_FALSE(table.key_move(TABLE_DOWN, 0, 0));
        EXPECT_TRUE(table.key_down(KEY_DOWN, 0)) << "a failed move is still handled";
        EXPECT_EQ(table.focus_row_get(), 5);
        ASSERT_TRUE(table.focus_row_set(4));
        EXPECT_TRUE(table.key_move(TABLE_DOWN, 1, 0));
        EXPECT_EQ(table.focus_row_get(), 5);
        EXPECT_TRUE(table.key_move(TABLE_UP, 2, 0));
        EXPECT_EQ(table.focus_row_get(), 0);
        EXPECT_TRUE(table.key_move(TABLE_DOWN, 2, 0));
        EXPECT_EQ(table.focus_row_get(), 5);
    }

    TEST_F(TableTest, TabWrapsToTheFirstCellAndFailsWhenNothingElseCanTakeTheFocus)
    {
        fill("abc", 2);
        table.tab_through_set(true);
        ASSERT_TRUE(table.focus_cell_set(2, 1, table_focus::NO_EDIT));
        // From the last cell, (2,1), Tab goes on to the first, (0,0), and one step to the left
        // from there returns to the last. The flag NO_EDIT keeps the editor closed, so the key
        // goes to the table itself.
        EXPECT_TRUE(table.key_down(KEY_TAB, 0));
        EXPECT_EQ(table.focus_row_get(), 0);
        EXPECT_EQ(table.focus_column_get(), 0);
        EXPECT_TRUE(table.key_move(TABLE_LEFT, 0, 0));
        EXPECT_EQ(table.focus_row_get(), 2);
        EXPECT_EQ(table.focus_column_get(), 1);

        TableControl single;
        single.window_set(window.get());
        single.shown_set(true);
        single.column_text_add("Only", 0, 0, 1.0);
        single.rows_append(1);
        ASSERT_TRUE(single.focus_cell_set(0, 0, table_focus::NO_EDIT));
        // With one cell, wrapping around arrives at the cell the focus is already on. That counts
        // as a failure, so a caller can tell that the focus didn't move.
        EXPECT_FALSE(single.key_move(TABLE_RIGHT, 0, 0));
    }

    TEST_F(TableTest, ShiftDownExtendsAndShiftUpTakesTheLastRowBack)
    {
        fill("abcde");
        table.selection_mode_rows_set();
        table.table_flags_set(table_flag::KEYS_MOVE_SELECTION, true);
        ASSERT_TRUE(table.focus_row_set(1));
        table.row_selected_set(1, true);
        // The modifier 1 is Shift. Starting from row 1, two steps down extend the selection to
        // rows 1 to 3, and the step up takes row 3 back out, since the range shrinks toward its
        // start. A step without Shift gives up the range and selects only the row it arrives at.
        EXPECT_TRUE(table.key_down(KEY_DOWN, 1));
        EXPECT_TRUE(table.key_down(KEY_DOWN, 1));
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1, 2, 3 }));
        EXPECT_EQ(table.focus_row_get(), 3);
        EXPECT_TRUE(table.key_down(KEY_UP, 1));
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1, 2 }));
        EXPECT_EQ(table.focus_row_get(), 2);
        EXPECT_TRUE(table.key_down(KEY_DOWN, 0));
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 3 }));
    }

    TEST_F(TableTest, AShiftClickRangeWithoutASelectionRunsFromTheFocusRow)
    {
        fill("abcdef");
        table.selection_mode_rows_set();
        ASSERT_TRUE(table.focus_row_set(1));
        journal.clear();
        // Nothing is selected yet, so the focus row 1 serves as the start of the range; both ends
        // are included, and the focus then moves to row 4.
        EXPECT_TRUE(table.rows_extend_select(4, 0, true));
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1, 2, 3, 4 }));
        EXPECT_EQ(table.focus_row_get(), 4);
        EXPECT_EQ(table.selected_rows_count(), 4);
        // Four of six rows are selected, so the table isn't uniformly selected and the toggling
        // call first selects the rest. Only when all of them are selected does the same call clear
        // them.
        EXPECT_TRUE(table.rows_all_in_state(true) == false);
        EXPECT_TRUE(table.rows_select_all(true, true));
        EXPECT_TRUE(table.rows_all_in_state(true));
        EXPECT_TRUE(table.rows_select_all(true, true)) << "toggling an all-selected table deselects";
        EXPECT_TRUE(table.rows_all_in_state(false));
    }

    TEST_F(TableTest, SelectionModesAnswerAlike)
    {
        struct Case {
            int32_t mode;
            int32_t count;
            bool any;
            int32_t selected_row;
        };
        // Where the modes differ: with single cells the focus cell counts as one selected thing
        // but names no selected row; with one row the focus row is the selected row; with several
        // rows the focus alone selects nothing, so the count is 0. selection_exists is true in all
        // three, so it can't be used to ask for selected rows.
        const Case cases[] = { { 0, 1, true, -1 }, { 1, 1, true, 2 }, { 2, 0, false, -1 } };
        for (const Case& c : cases) {
            // A new table for each mode, so no mode inherits focus or selection from the one
            // before it.
            TableControl t;
            t.window_set(window.get());
            t.shown_set(true);
            if (c.mode == 1)
                t.selection_mode_row_set();
            if (c.mode == 2)
                t.selection_mode_rows_set();
            t.column_text_add("N", 0, 0, 1.0);
            t.rows_append(3);
            ASSERT_TRUE(t.focus_cell_set(2, 0, table_focus::NO_EDIT)) << c.mode;
            EXPECT_EQ(t.selected_rows_count(), c.count) << c.mode;
            EXPECT_EQ(t.selection_any(), c.any) << c.mode;
            EXPECT_TRUE(t.selection_exists()) << c.mode;
            EXPECT_EQ(t.selected_row_get(), c.selected_row) << c.mode;
            EXPECT_FALSE(t.row_selected_set(5, true));
        }
    }

    TEST_F(TableTest, TheOwnerMayRefuseTheFocusAndHiddenRowsNeverTakeIt)
    {
        fill("abc");
        window->refuse_focus_row = 1;
        EXPECT_FALSE(table.focus_cell_set(1, 0, table_focus::NO_EDIT));
        EXPECT_TRUE(table.focus_cell_set(2, 0, table_focus::NO_EDIT));
        table.row_hidden_set(0, true);
        EXPECT_FALSE(table.focus_cell_set(0, 0, table_focus::NO_EDIT));
        table.row_hidden_set(2, true);
        // The focus row is hidden while it has the focus. The focus isn't passed to a neighbour
        // but given up, and the row index reads -1.
        EXPECT_EQ(table.focus_row_get(), -1) << "hiding the focus row leaves the focus";
    }

    TEST_F(TableTest, TypedLettersFindTheNextRowStartingWithThem)
    {
        table.column_text_add("N", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.selection_mode_row_set();
        table.type_ahead_column_set(0);
        const char* names[] = { "apple", "Berry", "banana", "cherry" };
        table.rows_append(4);
        for (int32_t r = 0; r < 4; ++r)
            table.cell_text_set(r, 0, names[r]);
        // The search starts behind the focus row and ignores case: first "Berry" at row 1, then
        // "banana" at row 2. From there it passes "cherry" and, beginning again at the top,
        // "apple" before it comes back to row 1.
        EXPECT_TRUE(table.key_down('b', 0));
        EXPECT_EQ(table.focus_row_get(), 1);
        EXPECT_TRUE(table.key_down('B', 0));
        EXPECT_EQ(table.focus_row_get(), 2);
        EXPECT_TRUE(table.key_down('b', 0));
        EXPECT_EQ(table.focus_row_get(), 1) << "the search wraps";
        EXPECT_FALSE(table.type_ahead('z', 0));
    }

    TEST_F(TableTest, ClicksFocusSelectAndCheckCells)
    {
        table.column_text_add("Name", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.column_checkbox_add("On", 0, 0, 1.0);
        table.selection_mode_rows_set();
        table.rows_append(5);
        table.relayout(0);
        // Clicks two pixels right of and one below the cell's corner, after checking that this
        // point leads back to the same row and column. A cell that isn't on screen has its right
        // edge left of its left edge; the ASSERT then leaves the helper without a click.
        auto click = [&](int32_t row, int32_t column, uint32_t modifiers) {
            const Rect cell = table.cell_rect_get(row, column);
            ASSERT_LE(cell.left, cell.right);
            EXPECT_EQ(table.row_at_point(Point { cell.left + 2, cell.top + 1 }), row);
            EXPECT_EQ(table.column_at_point(Point { cell.left + 2, cell.top + 1 }), column);
            EXPECT_TRUE(table.mouse_left_down(cell.left + 2, cell.top + 1, modifiers));
        };
        click(1, 0, 0);
        EXPECT_EQ(table.focus_row_get(), 1);
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1 }));
        // Shift selects from row 1 through row 3, and Ctrl then takes the single row 2 out, which
        // leaves a selection with a gap: 1 and 3.
        click(3, 0, 1); // Shift
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1, 2, 3 }));
        click(2, 0, 2); // Ctrl
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 1, 3 }));
        // One plain click on a check cell does two things: it checks the box and makes its row the
        // only one selected.
        click(4, 1, 0);
        EXPECT_TRUE(table.cell_checked_get(4, 1));
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 4 }));
        EXPECT_FALSE(table.mouse_left_down(-5, -5, 0));
    }

    TEST_F(TableTest, HeadersSitAboveTheirColumnsAndShowTheSortDirection)
    {
        fill("ab", 3);
        table.column_hidden_set(1, true);
        table.relayout(0);
        const Rect first = table.column_get(0)->header.bounds_get();
        const Rect third = table.column_get(2)->header.bounds_get();
        // Rectangles include their right and bottom edges, hence the added ones: a width is right
        // - left + 1, and the next column starts at right + 1 plus the gap. Only one gap lies
        // between the first and third column, so the hidden one gives up its gap along with its
        // width.
        EXPECT_EQ(first.left, table.cell_rect_get(0, 0).left);
        EXPECT_EQ(first.right - first.left + 1, table.column_width_get(0));
        EXPECT_EQ(third.left, first.right + 1 + table.column_gap_get()) << "the hidden column takes no room";
        EXPECT_EQ(first.bottom + 1, table.rows_area_get().top);
        EXPECT_FALSE(table.column_get(1)->header.visible_get());
        EXPECT_EQ(table.column_at_point(Point { third.left + 1, third.bottom + 3 }), 2);
        EXPECT_EQ(table.cell_rect_get(0, 1).right, -1) << "a hidden column has no cells on screen";
        table.sort_set(2, false);
        table.column_widths_reset(0);
        EXPECT_GE(table.column_width_get(2), 20);
    }

    // ---- In-place editing ----

    TEST_F(TableTest, EditingWritesChangedTextBackAndReportsIt)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Count", 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.rows_append(3);
        table.cell_text_set(0, 0, "old");
        // Without the NO_EDIT flag, setting the focus to a text cell opens its editor at once,
        // filled with the cell's text.
        ASSERT_TRUE(table.focus_cell_set(0, 0));
        // This pointer is used for the number cells further down as well: moving the focus puts
        // the same editor over the next cell and refills it, it isn't replaced by a new one.
        auto* editor = dynamic_cast<EditboxControl*>(table.editor_get());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(table.cell_editing_is(0, 0));
        EXPECT_STREQ(editor->text_get().data(), "old");
        editor->text_set("new");
        journal.clear();
        EXPECT_TRUE(table.child_key_down(editor, KEY_DOWN, 0)) << "Down in the editor moves to the next row";
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "new");
        // The commit reports the old text, because the new one can be read from the cell. The Down
        // key both commits and opens the editor on the row below.
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "committed 0,0 was old" }));
        EXPECT_TRUE(table.cell_editing_is(1, 0));

        // An unchanged text reports nothing; Escape leaves the cell as it was.
        journal.clear();
        ASSERT_TRUE(table.focus_cell_set(1, 1));
        EXPECT_TRUE(journal.lines.empty());
        // Leaving the cell commits what was typed, and a number column without a set range takes
        // the digits at the front: "12x" becomes 12.
        editor->text_set("12x");
        ASSERT_TRUE(table.focus_cell_set(2, 1));
        EXPECT_EQ(table.cell_number_get(1, 1), 12);
        EXPECT_TRUE(journal.lines.empty()) << "a number commits without a report";
        editor->text_set("99");
        // The editor is now over (2,1) with "99" in it. Escape drops the text, closes the editor
        // and leaves the cell empty as before.
        EXPECT_TRUE(table.child_key_down(editor, KEY_ESCAPE, 0));
        EXPECT_EQ(table.editor_get(), nullptr);
        EXPECT_EQ(table.cell_number_get(2, 1), TABLE_NUMBER_EMPTY);
        EXPECT_FALSE(table.table_flags_get() & 0x20000000);
    }

    // A number the column refuses (beyond its range, or no number at all) leaves the cell as it was and
    // the range is said; after Enter the editor opens again on the typed text, selected, so that what
    // is typed next replaces it. Moving on leaves the cell as it was too.
    TEST_F(TableTest, ARefusedNumberLeavesTheCellAsItWas)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Rating", 0, 3, 1.0, TABLE_NUMBER_EMPTY);
        // Sets the range 0 to 100 for column 1. It is also the source of the two numbers in the
        // message, while the column's title becomes the message's title.
        table.column_number_range_set(1, 0, 100);
        table.table_flags_set(table_flag::ENTER_ENDS_EDIT, true);
        table.rows_append(3);
        const std::string said = "said Rating: The value must be between 0 and 100.";
        struct Case {
            const char* typed;
            int32_t key; // ends the edit
            int32_t kept; // the cell afterwards
            bool refused;
        };
        // Both limits belong to the range: 0 and 100 are taken, -1 and 101 are not. A lone "-" is
        // no number, and the twenty nines don't even fit in 64 bits; they must be refused too, not
        // wrapped round or cut to a limit. Empty text is accepted and clears the cell.
        const Case cases[] = {
            { "8060", KEY_ENTER, 80, true },
            { "4530", KEY_DOWN, 80, true },
            { "101", KEY_ENTER, 80, true },
            { "-1", KEY_ENTER, 80, true },
            { "-", KEY_ENTER, 80, true },
            { "99999999999999999999", KEY_ENTER, 80, true },
            { "60", KEY_ENTER, 60, false },
            { "100", KEY_DOWN, 100, false },
            { "0", KEY_ENTER, 0, false },
            { "", KEY_ENTER, TABLE_NUMBER_EMPTY, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(
                testing::Message() << "'" << c.typed << "'" << (c.key == KEY_ENTER ? " Enter" : " Down"));
            // A number refused on Enter leaves the editor open with its text, and Down leaves it
            // open on the row below. That edit has to end before the cell is set back to 80, or it
            // would run on into this case.
            table.cell_edit_end(true);
            table.cell_number_set(0, 1, 80);
            ASSERT_TRUE(table.focus_cell_set(0, 1));
            auto* editor = dynamic_cast<EditboxControl*>(table.editor_get());
            ASSERT_NE(editor, nullptr);
            editor->text_set(c.typed);
            journal.clear();
            EXPECT_TRUE(table.child_key_down(editor, c.key, 0));
            EXPECT_EQ(table.cell_number_get(0, 1), c.kept);
            EXPECT_EQ(
                journal.lines, c.refused ? std::vector<std::string> { said } : std::vector<std::string> {});
            // Enter stays on the cell, so a refused number comes back for correction. Down goes on
            // to the next row whether or not the number was taken, and the editor opens there.
            const bool reopened = c.refused && c.key == KEY_ENTER;
            EXPECT_EQ(table.cell_editing_is(0, 1), reopened);
            if (reopened) {
                EXPECT_STREQ(editor->text_get().data(), c.typed) << "the typed text comes back";
                EXPECT_TRUE(editor->whole_text_selected());
            } else if (c.key == KEY_DOWN) {
                EXPECT_TRUE(table.cell_editing_is(1, 1));
            }
        }
        // Escape gives up a refused number without a word.
        table.cell_edit_end(true);
        table.cell_number_set(0, 1, 80);
        ASSERT_TRUE(table.focus_cell_set(0, 1));
        auto* editor = dynamic_cast<EditboxControl*>(table.editor_get());
        editor->text_set("555");
        // Refused, and the range is said at this point. The journal is emptied afterwards, so the
        // next check sees only what Escape adds, which must be nothing.
        table.cell_edit_commit();
        journal.clear();
        EXPECT_TRUE(table.child_key_down(editor, KEY_ESCAPE, 0));
        EXPECT_TRUE(journal.lines.empty());
        EXPECT_EQ(table.cell_number_get(0, 1), 80);
    }

    // A click on a number cell puts the caret at its point, so digits typed after the cell's 80 make
    // "8060": refused, the range said once, the cell still 80 and the editor open again on "8060", all
    // selected, so that the next digits replace it.
    TEST_F(TableTest, TypingAfterAClickOnANumberCell)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_number_add("Rating", 0, 3, 1.0, TABLE_NUMBER_EMPTY);
        table.column_number_range_set(1, 0, 100);
        table.table_flags_set(table_flag::ENTER_ENDS_EDIT, true);
        table.rows_append(3);
        table.cell_number_set(0, 1, 80);
        const Rect cell = table.cell_rect_get(0, 1);
        // Near the right edge of the cell and at half its height, so the caret lands behind the
        // last digit: position 2 for the text "80".
        const int32_t x = cell.right - 2, y = (cell.top + cell.bottom) / 2;
        ASSERT_TRUE(table.mouse_left_down(x, y, 0));
        table.mouse_left_up(x, y, 0);
        auto* editor = dynamic_cast<EditboxControl*>(table.editor_get());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(table.cell_editing_is(0, 1));
        EXPECT_FALSE(editor->selection_exists()) << "the click puts the caret at its point";
        EXPECT_EQ(editor->caret, 2) << "after the cell's text";
        journal.clear();
        // The digits go to the editor itself as typed keys, unlike text_set elsewhere, because
        // this is about where they land: "80" with 6 and 0 behind it makes "8060".
        EXPECT_TRUE(editor->key_down('6', 0));
        EXPECT_TRUE(editor->key_down('0', 0));
        EXPECT_STREQ(editor->text_get().data(), "8060");
        EXPECT_TRUE(table.child_key_down(editor, KEY_ENTER, 0));
        EXPECT_EQ(table.cell_number_get(0, 1), 80) << "never held at 100";
        EXPECT_EQ(
            journal.lines, std::vector<std::string> { "said Rating: The value must be between 0 and 100." });
        ASSERT_TRUE(table.cell_editing_is(0, 1));
        EXPECT_STREQ(editor->text_get().data(), "8060");
        EXPECT_TRUE(editor->whole_text_selected());
        // The refused text is selected as a whole, so the first digit replaces all four characters
        // and the second follows it: "60", not "806060".
        EXPECT_TRUE(editor->key_down('6', 0));
        EXPECT_TRUE(editor->key_down('0', 0));
        EXPECT_STREQ(editor->text_get().data(), "60");
        journal.clear();
        EXPECT_TRUE(table.child_key_down(editor, KEY_ENTER, 0));
        EXPECT_EQ(table.cell_number_get(0, 1), 60);
        // With ENTER_ENDS_EDIT set, Enter on an accepted number closes the editor and doesn't move
        // on to another cell.
        EXPECT_FALSE(table.cell_editing_is(0, 1));
        EXPECT_TRUE(journal.lines.empty());
    }

    TEST_F(TableTest, SomeCellsCannotBeEdited)
    {
        table.column_text_add("Text", 0, 0, 1.0);
        table.column_checkbox_add("Check", 0, 0, 1.0);
        table.column_text_add("Shown", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.column_text_add("Locked", table_column_flag::READ_ONLY, 0, 1.0);
        table.rows_append(3);
        table.cell_enabled_set(1, 0, false);
        table.row_hidden_set(2, true);
        struct Case {
            int32_t row, column;
            const char* what;
        };
        // Each case names one reason by itself for which no editor opens: the state of the cell,
        // its row being hidden, the kind of the column, or one of the two read-only flags.
        const Case cases[] = { { 1, 0, "disabled cell" }, { 2, 0, "hidden row" }, { 0, 1, "check box" },
            { 0, 2, "read-only text" }, { 0, 3, "read-only column" } };
        for (const Case& c : cases)
            EXPECT_FALSE(table.cell_edit_begin(c.row, c.column)) << c.what;
        // The lock is a count: each added 1 has to be matched by a -1, and editing is possible
        // again only when it is back at zero.
        table.edit_lock_add(1);
        EXPECT_FALSE(table.cell_edit_begin(0, 0)) << "locked";
        table.edit_lock_add(-1);
        EXPECT_TRUE(table.cell_edit_begin(0, 0));
        // Sorting commits the edit.
        static_cast<EditboxControl*>(table.editor_get())->text_set("zz");
        // The typed text has to reach the cell before the rows are put in order, or it would be
        // sorted by its old key. The cell is read by storage index, which the sort doesn't change.
        table.sort_set(0, true);
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "zz");
    }

    // ---- Widths, scrolling ----

    TEST_F(TableTest, ScrollingStaysInsideTheContent)
    {
        fill("abc", 4);
        for (int32_t c = 0; c < 4; ++c)
            table.column_width_set(c, 200);
        table.relayout(0);
        const Rect area = table.rows_area_get();
        const int32_t visible = area.right - area.left + 1;
        // The farthest scroll position is the content's width less what is visible. Each of the
        // four columns counts with its gap, the last one too: 800 pixels and four gaps.
        const int32_t limit = 4 * 200 + 4 * table.column_gap_get() - visible;
        // Far beyond the limit; the layout pulls it back to exactly the limit, where the last
        // column ends at the view's right edge.
        table.scroll_x_set(5000);
        table.layout();
        EXPECT_EQ(table.scroll_x_get(), limit);
        // The content shrinks while the table is scrolled to its end. Four columns of 20 need far
        // less than the view, so the scroll position has to return to 0, or the columns would stay
        // out of sight on the left.
        for (int32_t c = 0; c < 4; ++c)
            table.column_width_set(c, 20);
        table.layout();
        EXPECT_EQ(table.scroll_x_get(), 0) << "a table wider than its columns does not scroll";
    }

    TEST_F(TableTest, FittingColumnsThatAlreadyFillTheWidthChangesNothing)
    {
        fill("a", 3);
        // This fit gives each column's gap its room as well: the widths add up to the view less
        // three gaps. The second fit finds nothing left to share out and says so by returning
        // false.
        ASSERT_TRUE(table.columns_fit(1, 0));
        int32_t sum = 0;
        for (int32_t c = 0; c < 3; ++c)
            sum += table.column_width_get(c);
        const Rect area = table.rows_area_get();
        EXPECT_EQ(sum, area.right - area.left + 1 - 3 * table.column_gap_get());
        const String widths = table.column_widths_text_get();
        EXPECT_FALSE(table.columns_fit(3, 0));
        EXPECT_EQ(table.column_widths_text_get(), widths);
    }

    // The widths of a table fitted to its view, and the view's width they fill without scrolling.
    struct Fitted {
        std::vector<int32_t> widths;
        int32_t filled = 0; // the columns' widths and the gaps between them
    };

    Fitted fitted_get(TableControl& table)
    {
        Fitted out;
        for (int32_t c = 0; c < table.column_count_get(); ++c) {
            out.widths.push_back(table.column_width_get(c));
            // Only the gaps between columns are counted, so n columns have n - 1 of them; the last
            // column's right edge then meets the view's edge without a scroll bar.
            out.filled += table.column_width_get(c) + (c > 0 ? table.column_gap_get() : 0);
        }
        return out;
    }

    int32_t view_width(TableControl& table)
    {
        const Rect area = table.rows_area_get();
        return area.right - area.left + 1;
    }

    TEST_F(TableTest, FittedColumnsShowTheirTextsWholeAndShareTheViewUntilSomeoneChoosesAWidth)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_checkbox_add("Visible", 0, 0, 3.0);
        table.column_text_add("Note", 0, 0, 1.0);
        table.rows_append(3);
        table.cell_text_set(0, 0, "A Long Walk Home Through the Rain");
        table.cell_text_set(1, 0, "Intro");
        table.cell_text_set(2, 2, "yes");
        table.name_set("Grid");
        ASSERT_EQ(table.widths_origin_get(), TABLE_WIDTHS_DEFAULT);
        ASSERT_TRUE(table.columns_fit_view());
        EXPECT_EQ(table.widths_origin_get(), TABLE_WIDTHS_FITTED);

        // Each column shows its title and its widest text; the room left goes to the text columns.
        const int32_t inset = table.cell_text_inset_get();
        // Taken before the table changes its size. A check box column stays at the width of its
        // header at each view width, although it was added with the largest share, 3.0.
        const int32_t check_width = table.column_header_width_get(1, 0);
        // Two sizes, so the second pass shows that fitted columns are shared out anew when the
        // view grows and don't just keep their first widths.
        for (const int32_t wide : { 599, 899 }) {
            SCOPED_TRACE(wide);
            table.rect_set(Rect(0, 0, wide, 199));
            table.layout();
            const Fitted fitted = fitted_get(table);
            EXPECT_EQ(fitted.filled, view_width(table)) << "the columns fill the view";
            EXPECT_FALSE(table.horizontal_bar_needed());
            EXPECT_GE(fitted.widths[0], table.column_content_width_get(0) + 2 * inset);
            EXPECT_GE(fitted.widths[0], table.column_header_width_get(0, 0));
            EXPECT_EQ(fitted.widths[1], check_width) << "a check box column takes no share";
            // What each text column got beyond its need. The room left is divided in whole pixels,
            // so one of the two may get one more: 101 pixels would be split into 51 and 50.
            EXPECT_LE(std::abs((fitted.widths[2] - table.column_width_to_fit_get(2))
                          - (fitted.widths[0] - table.column_width_to_fit_get(0))),
                1)
                << "the shares differ by one at most";
        }

        // Too narrow a view for all columns keeps every text whole and scrolls.
        table.rect_set(Rect(0, 0, 299, 199));
        table.layout();
        // Makes sure that the long name fits the view by itself. Otherwise the column would be cut
        // to the view's width, which is a different rule and is checked with the narrower view
        // below.
        ASSERT_LE(table.column_width_to_fit_get(0), view_width(table));
        EXPECT_EQ(table.column_width_get(0), table.column_width_to_fit_get(0));
        EXPECT_TRUE(table.horizontal_bar_needed());
        // A column wider than the whole view is cut to it.
        table.rect_set(Rect(0, 0, 99, 199));
        table.layout();
        EXPECT_EQ(table.column_width_get(0), view_width(table));

        // Fitted widths are not stored: they follow the contents and the screen next time.
        VarList saved;
        saved.storing_set(true);
        ASSERT_TRUE(table.options_exchange(saved));
        String widths;
        // The entry is written but empty, so loading it later finds no widths to restore and the
        // columns can be fitted again.
        ASSERT_TRUE(saved.get_text("GridWidths", widths));
        EXPECT_EQ(widths, String());

        // A width chosen (by a drag, the program or the stored settings) stays through layouts and fits,
        // and is stored.
        table.rect_set(Rect(0, 0, 299, 199));
        table.layout();
        // Setting one width by hand changes the origin for the whole table: from here on neither a
        // larger view nor a new fit alters any column, and the widths are stored.
        ASSERT_TRUE(table.column_width_set(0, 150));
        EXPECT_EQ(table.widths_origin_get(), TABLE_WIDTHS_CHOSEN);
        table.rect_set(Rect(0, 0, 599, 199));
        table.layout();
        EXPECT_FALSE(table.columns_fit_view());
        EXPECT_EQ(table.column_width_get(0), 150);
        ASSERT_TRUE(table.options_exchange(saved));
        ASSERT_TRUE(saved.get_text("GridWidths", widths));
        EXPECT_EQ(widths, table.column_widths_text_get());

        // A second table with the same name and columns reads what the first one stored. Restored
        // widths count as chosen, so the fit that follows is refused.
        TableControl again;
        again.window_set(window.get());
        again.shown_set(true);
        again.rect_set(Rect(0, 0, 299, 199));
        again.column_text_add("Name", 0, 0, 1.0);
        again.column_checkbox_add("Visible", 0, 0, 3.0);
        again.column_text_add("Note", 0, 0, 1.0);
        again.name_set("Grid");
        saved.storing_set(false);
        ASSERT_TRUE(again.options_exchange(saved));
        EXPECT_FALSE(again.columns_fit_view()) << "restored widths are kept";
        EXPECT_EQ(again.column_widths_text_get(), table.column_widths_text_get());
    }

    TEST_F(TableTest, RowsScrollToKeepTheFocusRowInView)
    {
        table.column_text_add("N", 0, 0, 1.0);
        table.selection_mode_row_set();
        const int32_t full = table.full_rows_visible_get();
        ASSERT_GT(full, 2) << "row height " << table.row_height_get();
        // Enough rows for more than three views, with a remainder. If 8 rows fit, there are 29;
        // focusing row 28 then puts row 21 at the top, 29 - 8, so the last row sits at the bottom
        // edge.
        const int32_t count = 3 * full + 5;
        table.rows_append(count);
        ASSERT_TRUE(table.focus_row_set(count - 1));
        EXPECT_EQ(table.top_row_get(), count - full);
        EXPECT_EQ(table.vertical_bar_get().value_get(), table.top_row_get());
        // Beyond the end the top row is held at the same limit, so the last view is always full
        // and no blank space shows below the last row.
        table.top_row_set(1000);
        EXPECT_EQ(table.top_row_get(), count - full);
        ASSERT_TRUE(table.focus_row_set(1));
        // Coming from below, the table scrolls only until the row is the topmost one, not on to
        // the start. That leaves one step for scroll_home, which returns false when there is
        // nothing left to scroll.
        EXPECT_EQ(table.top_row_get(), 1) << "the smallest move that shows the row";
        EXPECT_TRUE(table.scroll_home());
        EXPECT_EQ(table.top_row_get(), 0);
        EXPECT_FALSE(table.scroll_home());
        const Rect area = table.rows_area_get();
        // A negative turn scrolls toward the end. The scroll bar's value must follow each change
        // of the top row, whichever way it came about.
        EXPECT_TRUE(table.wheel(area.left + 5, area.top + 5, -1.0));
        EXPECT_GT(table.top_row_get(), 0) << "the wheel scrolls the rows down";
        EXPECT_EQ(table.vertical_bar_get().value_get(), table.top_row_get());
    }

    // ---- Painting ----

    TEST_F(TableTest, TheSelectedRowIsPaintedInTheHighlightColour)
    {
        fill("abc");
        table.selection_mode_row_set();
        // Striped rows and dividers are turned off so that a pixel beside the text shows nothing
        // but the row's own background. The focus look is forced because the table isn't given the
        // keyboard focus here.
        table.alternating_rows_set(0);
        table.row_dividers_set(0);
        table.table_flags_set(table_flag::FOCUS_LOOK_ALWAYS, true);
        ASSERT_TRUE(table.focus_row_set(1));
        PaintCanvas painted(Size { 300, 200 });
        table.paint(painted.canvas);
        const Rect selected = table.cell_rect_get(1, 0);
        const Rect other = table.cell_rect_get(2, 0);
        ASSERT_FALSE(selected.right < selected.left);
        const uint32_t highlight = interface_color_get(69).value();
        // Taken near the right edge, well away from the one letter at the left, so the text can't
        // cover the pixel being compared.
        EXPECT_EQ(painted.at(selected.right - 2, selected.top + 1), highlight);
        EXPECT_NE(painted.at(other.right - 2, other.top + 1), highlight);
        EXPECT_NE(painted.at(other.right - 2, other.top + 1), 0xFF00FFu) << "the background is painted";
    }

    TEST_F(TableTest, TheFocusRowsDividersTakeTheFocusColourUnlessTurnedOff)
    {
        fill("abc");
        table.selection_mode_row_set();
        table.row_dividers_set(2);
        table.alternating_rows_set(0);
        table.relayout(0);
        ASSERT_TRUE(table.focus_row_set(1));
        // Two colours that differ from each other, so a single pixel tells which of the two
        // entries was used for a line.
        interface_color_set(60, Color(0x102030));
        interface_color_set(62, Color(0x405060));
        for (bool plain : { false, true }) {
            table.table_flags_set(table_flag::PLAIN_ROW_DIVIDERS, plain);
            PaintCanvas painted(Size { 300, 200 });
            table.paint(painted.canvas);
            const Rect focus = table.cell_rect_get(1, 0);
            const Rect last = table.cell_rect_get(2, 0);
            const int32_t x = focus.left + 3;
            // The focus row is framed on both sides: its own divider, one pixel below the cell,
            // and that of the row above, one pixel over it. The divider below the last row keeps
            // the ordinary colour in both passes, as it touches no focus row.
            EXPECT_EQ(painted.at(x, focus.bottom + 1), plain ? 0x102030u : 0x405060u) << plain;
            EXPECT_EQ(painted.at(x, focus.top - 1), plain ? 0x102030u : 0x405060u) << plain;
            EXPECT_EQ(painted.at(x, last.bottom + 1), 0x102030u) << plain;
        }
        // The colours are shared by the whole program, not held by the table, so they have to be
        // put back, or later tests would paint with these two.
        interface_colors_reset();
    }

    TEST_F(TableTest, TheEmptyTextShowsOnlyOnAnEnabledEmptyTable)
    {
        table.column_text_add("N", 0, 0, 1.0);
        table.empty_text_set("No backups found", false);
        const Rect area = table.rows_area_get();
        // Counts the pixels on the middle line of the rows area that differ from one near its left
        // edge. On an empty table that line is plain unless a text crosses it, so 0 means no text;
        // the sample point has to lie outside the text.
        auto differing = [&] {
            PaintCanvas painted(Size { 300, 200 });
            table.paint(painted.canvas);
            const uint32_t background = painted.at(area.left + 2, (area.top + area.bottom) / 2);
            int32_t count = 0;
            for (int32_t x = area.left; x <= area.right; ++x)
                count += painted.at(x, (area.top + area.bottom) / 2) != background ? 1 : 0;
            return count;
        };
        EXPECT_GT(differing(), 0);
        table.enabled_set(false);
        EXPECT_EQ(differing(), 0);
    }

    // ---- A backup list ----

    // A list of backups: file name, date, folder and size, each row carrying the backup's full path as
    // its data text; sorted by date, one row selected and read back, the layout saved to and loaded from
    // an INI section, rows removed.
    TEST_F(TableTest, ABackupListSortsByDateSelectsSavesItsLayoutAndLosesRows)
    {
        TestFolder folder;
        // Used for both tables, because a stored layout fits only a table with the same name and
        // the same number of columns.
        auto build = [&](TableControl& t) {
            t.name_set("Backups");
            t.selection_mode_row_set();
            t.column_text_add("Filename", table_column_flag::READ_ONLY_TEXT, 0, 2.0);
            t.column_text_add("Date", table_column_flag::READ_ONLY_TEXT, 0, 1.5);
            t.column_sort_kind_set(1, TABLE_SORT_DATE);
            t.column_text_add("Folder", table_column_flag::READ_ONLY_TEXT, 0, 2.0);
            t.column_text_add("Size", table_column_flag::READ_ONLY_TEXT | table_column_flag::RIGHT, 0, 1.0);
            t.column_sort_kind_set(3, TABLE_SORT_MEMORY);
        };
        build(table);
        struct Backup {
            const char* file;
            const char* date;
            const char* size;
        };
        const Backup backups[] = {
            { "library-2.bak", "11/02/2026 08:15", "2.1 MB" },
            { "library-1.bak", "10/30/2026 22:40", "1.9 MB" },
            { "library-3.bak", "12/01/2026 07:05", "2.4 MB" },
        };
        const int32_t first = table.rows_append(3);
        ASSERT_EQ(first, 0);
        for (int32_t r = 0; r < 3; ++r) {
            table.cell_text_set(r, 0, backups[r].file);
            table.cell_text_set(r, 1, backups[r].date);
            table.cell_text_set(r, 2, "/home/u/.tembrola/backup");
            table.cell_text_set(r, 3, backups[r].size);
            table.row_tag_set(r, String("/home/u/.tembrola/backup/") + String(backups[r].file));
        }
        // Descending by date puts the newest first: storage rows 2, 0 and 1 for December 1,
        // November 2 and October 30.
        ASSERT_TRUE(table.sort_set(1, false));
        EXPECT_STREQ(table.cell_text_get(table.row_at(0), 0).data(), "library-3.bak");
        EXPECT_STREQ(table.cell_text_get(table.row_at(2), 0).data(), "library-1.bak");

        // The newest backup is selected and read back with its data text.
        ASSERT_TRUE(table.selected_row_set_display(0));
        const int32_t selected = table.selected_row_get();
        ASSERT_EQ(selected, 2);
        EXPECT_STREQ(table.row_tag_get(selected).data(), "/home/u/.tembrola/backup/library-3.bak");

        // The layout goes to an INI section and comes back in a new table.
        table.column_width_set(0, 155);
        table.column_width_set(2, 77);
        INI_Archive archive;
        archive.file_set(folder.narrow("layout.ini"));
        ASSERT_TRUE(archive.enter_path("RestoreBackup"));
        archive.storing_set(true);
        ASSERT_TRUE(table.options_exchange(archive));
        const std::string text = folder.read("layout.ini");
        // Sorted by index 1, descending, is stored as -2. The widths begin with the 155 set above,
        // and they are stored at all only because they were set by hand.
        EXPECT_NE(text.find("BackupsSort=-2"), std::string::npos) << text;
        EXPECT_NE(text.find("BackupsWidths=155,"), std::string::npos) << text;

        TableControl again;
        again.window_set(window.get());
        again.shown_set(true);
        again.rect_set(Rect(0, 0, 299, 199));
        build(again);
        archive.storing_set(false);
        ASSERT_TRUE(again.options_exchange(archive));
        EXPECT_EQ(again.sort_column_get(), 1);
        EXPECT_FALSE(again.sort_ascending_get());
        EXPECT_EQ(again.column_widths_text_get(), table.column_widths_text_get());

        // Removing the selected row: the focus goes to the row now in its place.
        ASSERT_TRUE(table.rows_delete(selected, selected, table_delete::KEEP_FOCUS));
        EXPECT_EQ(table.row_count_get(), 2);
        EXPECT_STREQ(
            table.row_tag_get(table.selected_row_get()).data(), "/home/u/.tembrola/backup/library-2.bak");
        // With no rows left there is no selected row either, and the table's value counts as its
        // default again.
        table.rows_delete_all();
        EXPECT_EQ(table.row_count_get(), 0);
        EXPECT_EQ(table.selected_row_get(), -1);
        EXPECT_TRUE(table.value_is_default());
    }

} // namespace

// ---- Control, image and meter cells ----

namespace {

    // Adds nothing to the fixture; it gives the tests of cells with controls, images and meters a
    // group name of their own.
    class TableCellKindsTest : public TableTest { };

    TEST_F(TableCellKindsTest, ACheckBoxColumnGivesEveryRowItsOwnControl)
    {
        fill("abc");
        // The column is added to a table that already has three rows and one more row follows, so
        // controls are needed both for the rows present and for each row added later.
        ASSERT_NE(table.column_control_add(String("On"), 0, 0, 1.0, CONTROL_TYPE_CHECKBOX, nullptr), nullptr);
        table.rows_append(1);
        ASSERT_EQ(table.row_count_get(), 4);
        std::vector<Control*> controls;
        for (int32_t r = 0; r < 4; ++r) {
            Control* control = table.cell_control_get(r, 1);
            ASSERT_NE(control, nullptr) << r;
            EXPECT_EQ(control->type_get(), CONTROL_TYPE_CHECKBOX);
            EXPECT_EQ(control->parent_control_get(), &table);
            EXPECT_EQ(control->window_get(), window.get());
            EXPECT_TRUE(table.cell_get(r, 1)->flags & table_cell_flag::CONTROL);
            // Compared with all the earlier ones, since a control shared by two rows would show
            // the same state in both.
            for (Control* other : controls)
                EXPECT_NE(other, control);
            controls.push_back(control);
        }
        EXPECT_EQ(table.cell_control_get(0, 0), nullptr) << "a text cell has none";
        EXPECT_TRUE(table.column_is_checkbox(1));

        // The check state is the control's.
        EXPECT_EQ(table.cell_text_get(1, 1), String("0"));
        // The cell keeps no state of its own here: setting it goes to the control, and cell, text
        // and value are read back from there.
        ASSERT_TRUE(table.cell_checked_set(1, 1, true));
        EXPECT_TRUE(controls[1]->checked_is());
        EXPECT_TRUE(table.cell_get(1, 1)->checked_get());
        EXPECT_EQ(table.cell_text_get(1, 1), String("1"));
        Var value;
        ASSERT_TRUE(table.cell_value_get(1, 1, value));
        Var control_value;
        controls[1]->value_get(control_value);
        EXPECT_EQ(value.to_int(), control_value.to_int());
        ASSERT_TRUE(table.cell_value_set(2, 1, control_value));
        EXPECT_TRUE(controls[2]->checked_is());

        // Enabling goes through the control.
        ASSERT_TRUE(table.cell_enabled_set(0, 1, false));
        EXPECT_FALSE(controls[0]->enabled_get());
        EXPECT_FALSE(table.cell_enabled_is(0, 1));
        // The control carries the disabled state, so the cell's own flag stays off. Code that
        // tests the flag alone would take this cell for enabled; cell_enabled_is looks at both
        // kinds.
        EXPECT_FALSE(table.cell_get(0, 1)->flags & table_cell_flag::DISABLED);

        // Each control stands on its cell; a hidden row's control leaves the view.
        table.relayout(0);
        const Rect cell = table.cell_rect_get(2, 1);
        EXPECT_EQ(controls[2]->bounds_get().left, cell.left);
        EXPECT_EQ(controls[2]->bounds_get().top, cell.top);
        EXPECT_FALSE(controls[2]->state_has(control_state::HIDDEN));
        // Hiding the row must take the control along, as it would otherwise stay on screen over
        // the rows that move up. It gets the hidden state and bounds that end left of the view.
        ASSERT_TRUE(table.row_hidden_set(2, true));
        table.relayout(0);
        EXPECT_TRUE(controls[2]->state_has(control_state::HIDDEN));
        EXPECT_EQ(controls[2]->bounds_get().right, -2);

        // A deleted row takes its control with it.
        ASSERT_TRUE(table.rows_delete(0, 0));
        // The pointer is stale after the deletion, so it is only passed to is_valid and never
        // followed. The other controls move with their rows: the one of row 1 now answers for row
        // 0, and the one of row 3 for row 2.
        EXPECT_FALSE(Control::is_valid(controls[0]));
        EXPECT_EQ(table.cell_control_get(0, 1), controls[1]);
        int32_t row = -1;
        int32_t column = -1;
        ASSERT_TRUE(table.cell_of_control(controls[3], row, column));
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, 1);
    }

    TEST_F(TableCellKindsTest, TextGoesToATemplatesCopyAndTheCellKeepsNone)
    {
        fill("ab");
        // A template: each row gets a control of the same type made from it, and the template
        // itself is never placed in a cell, so writing to a cell doesn't change it.
        EditboxControl model;
        model.text_set("start");
        ASSERT_NE(table.column_control_add(String("Note"), 0, 0, 1.0, 0, &model), nullptr);
        Control* first = table.cell_control_get(0, 1);
        Control* second = table.cell_control_get(1, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, &model);
        EXPECT_EQ(first->type_get(), model.type_get());
        EXPECT_FALSE(table.column_is_checkbox(1));
        ASSERT_TRUE(table.cell_text_set(0, 1, String("line one\r\nline two")));
        EXPECT_EQ(first->text_get(), table.cell_text_get(0, 1));
        // The text has one home, the control. A second copy in the cell could fall behind as soon
        // as the user types.
        EXPECT_TRUE(table.cell_get(0, 1)->text.is_empty()) << "the control holds the text";
        EXPECT_EQ(model.text_get(), String("start")) << "the template stays as it was";
        // A duplicated row's control takes the source control's value.
        table.row_cells_copy(0, 1);
        EXPECT_EQ(second->text_get(), first->text_get());
    }

    TEST_F(TableCellKindsTest, ImagesAndGlyphsTakeEachOthersPlace)
    {
        fill("ab");
        table.column_number_add(String("N"), 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        DibBitmap bitmap;
        ASSERT_TRUE(bitmap.create(8, 8, 32));
        CommandImage image;
        image.bitmap_set(bitmap);
        ASSERT_TRUE(table.cell_glyph_set(0, 0, 5));
        // Image and glyph exclude each other: setting one clears the other's flag, and the glyph
        // set later drops the image pointer. The cell holds the very address it was given, not a
        // copy, so the image has to live as long as a cell shows it.
        ASSERT_TRUE(table.cell_image_set(0, 0, &image));
        const TableCell* cell = table.cell_get(0, 0);
        EXPECT_EQ(cell->image_get(), &image);
        EXPECT_FALSE(cell->flags & table_cell_flag::GLYPH);
        ASSERT_TRUE(table.cell_glyph_set(0, 0, 7));
        EXPECT_EQ(cell->image_get(), nullptr);
        EXPECT_TRUE(cell->flags & table_cell_flag::GLYPH);
        ASSERT_TRUE(table.cell_image_set(1, 0, &image));
        // Null takes the image away and is a success. With this no cell points to the image any
        // more when the test ends, which matters because the image is destroyed before the table.
        ASSERT_TRUE(table.cell_image_set(1, 0, nullptr));
        EXPECT_FALSE(table.cell_get(1, 0)->flags & table_cell_flag::IMAGE);
        EXPECT_FALSE(table.cell_image_set(0, 1, &image)) << "number cells show no image";
        EXPECT_FALSE(table.cell_image_set(9, 0, &image));
    }

    TEST_F(TableCellKindsTest, AMeterFillsItsFractionOfTheCell)
    {
        fill("abc");
        table.column_number_add(String("N"), 0, 0, 1.0, TABLE_NUMBER_EMPTY);
        table.alternating_rows_set(0);
        table.row_dividers_set(0);
        table.relayout(0);
        // Fractions are held between 0 and 1: 1.5 is kept as 1 and -2 as 0. A value that is no
        // number becomes 0 as well and never reaches the painting. A fraction of 0 also clears the
        // METER flag, so the cell is then painted like any other.
        const std::vector<std::pair<float, float>> cases
            = { { 0.25f, 0.25f }, { 1.5f, 1.0f }, { -2.0f, 0.0f }, { std::nanf(""), 0.0f } };
        for (const auto& [given, kept] : cases) {
            ASSERT_TRUE(table.cell_meter_set(1, 0, given));
            EXPECT_EQ(table.cell_get(1, 0)->meter_get(), kept) << given;
            EXPECT_EQ(bool(table.cell_get(1, 0)->flags & table_cell_flag::METER), kept > 0.0f) << given;
        }
        EXPECT_FALSE(table.cell_meter_set(1, 1, 0.5f)) << "only text cells carry a meter";

        // The skin's meter surfaces, plain colours in the default skin.
        Surface* back = colour_surface_get(79);
        Surface* bar = colour_surface_get(80);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(bar, nullptr);
        // The top byte is masked off, because the painted pixels are compared as plain 24-bit
        // colours.
        const uint32_t back_colour = back->average_color_get().value() & 0xFFFFFFu;
        const uint32_t bar_colour = bar->average_color_get().value() & 0xFFFFFFu;
        ASSERT_NE(back_colour, bar_colour);
        ASSERT_TRUE(table.cell_meter_set(1, 0, 0.5f));
        PaintCanvas painted(Size { 300, 200 });
        table.paint(painted.canvas);
        const Rect rect = table.cell_rect_get(1, 0);
        const int32_t mid_y = (rect.top + rect.bottom) / 2;
        const int32_t width = rect.right - rect.left + 1;
        // At a fraction of one half the bar ends in the middle. In a cell 200 wide it covers the
        // first 100 pixels, and the samples at 50 and 103 fall on either side of its end. They are
        // taken near the bottom edge, away from the letter.
        EXPECT_EQ(painted.at(rect.left + width / 4, rect.bottom - 1), bar_colour) << "the bar";
        EXPECT_EQ(painted.at(rect.left + width / 2 + 3, rect.bottom - 1), back_colour)
            << "the meter's background";
        EXPECT_EQ(painted.at(rect.right - 2, mid_y), back_colour);
        const Rect plain = table.cell_rect_get(2, 0);
        EXPECT_NE(painted.at(plain.left + 2, plain.bottom - 1), bar_colour) << "no bar without a meter";
    }

    // A control around the table that may take the table's cell changes for itself.
    class CellClaimer : public Control {
    public:
        // Notes the report before answering, so heard also lists those that were not claimed and
        // went on to the window.
        bool child_cell_editor_event(Control*, Control* control, int32_t row, int32_t column) override
        {
            heard.push_back({ control, row, column });
            return claim;
        }
        struct Heard {
            Control* control;
            int32_t row;
            int32_t column;
        };
        std::vector<Heard> heard;
        bool claim = true;
    };

    TEST_F(TableCellKindsTest, CellControlChangesReachTheEnclosingControlsAndTheWindow)
    {
        fill("abc");
        table.column_control_add(
            String("On"), table_column_flag::DEPENDENCIES, 0, 1.0, CONTROL_TYPE_CHECKBOX, nullptr);
        table.relayout(0);
        // The control in row 1 stands for the user: changing it directly, rather than through the
        // table, is what a click would do.
        auto* box = dynamic_cast<CheckboxControl*>(table.cell_control_get(1, 1));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->label_side_get(), 2) << "box and label centred together in the cell";

        // The owner setting a cell hears nothing; the user's change is reported with the control.
        ASSERT_TRUE(table.cell_checked_set(0, 1, true));
        EXPECT_TRUE(journal.lines.empty());
        // Cleared first, so that finding it set below proves that the user's change did it and not
        // something earlier.
        table.state_set(control_state::CONTENTS_CHANGED, false);
        ASSERT_TRUE(box->checked_set(true, 0));
        // The DEPENDENCIES flag of the column adds the second line: after the value report the
        // window is asked to bring its dependent controls up to date. The order matters, since
        // they have to see the new value.
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "value 1,1 control", "dependencies" }));
        EXPECT_TRUE(table.state_has(control_state::CONTENTS_CHANGED));

        // Checking the whole column is one report for row -1.
        journal.clear();
        ASSERT_TRUE(table.column_check_all(1, 2));
        // Three rows change, but one report goes out, with row -1 for the whole column and no
        // control, so the owner reacts once and not once for each row.
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "value -1,1", "dependencies" }));

        // An enclosing control that takes the report ends it before the window.
        CellClaimer claimer;
        // The table is now inside the claimer, which is asked before the window. If it claims the
        // report, the window hears neither the value nor the request about dependencies; if not,
        // it hears both as before.
        claimer.subcontrol_add(&table);
        journal.clear();
        ASSERT_TRUE(box->checked_set(false, 0));
        ASSERT_EQ(claimer.heard.size(), 1u);
        EXPECT_EQ(claimer.heard[0].control, box);
        EXPECT_EQ(claimer.heard[0].row, 1);
        EXPECT_EQ(claimer.heard[0].column, 1);
        EXPECT_TRUE(journal.lines.empty());
        claimer.claim = false;
        ASSERT_TRUE(box->checked_set(true, 0));
        EXPECT_EQ(claimer.heard.size(), 2u);
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "value 1,1 control", "dependencies" }));
        // The claimer is local and is destroyed before the table, so the table has to be taken out
        // of it first.
        claimer.subcontrol_remove(&table);
    }

    TEST_F(TableCellKindsTest, ARadioColumnKeepsOneCheckedRowAsItsSelectedRow)
    {
        fill("abc");
        table.column_control_add(String("Pick"), 0, 0, 1.0, CONTROL_TYPE_RADIO, nullptr);
        table.relayout(0);
        // Looks the control up anew on each call, so the tests below always act on the one now in
        // that row.
        auto radio = [&](int32_t row) { return dynamic_cast<RadioControl*>(table.cell_control_get(row, 1)); };
        ASSERT_NE(radio(0), nullptr);
        EXPECT_EQ(table.column_selected_row_get(1), -1);

        // The owner's choice moves the selected row quietly.
        ASSERT_TRUE(table.cell_checked_set(0, 1, true));
        EXPECT_EQ(table.column_selected_row_get(1), 0);
        EXPECT_TRUE(journal.lines.empty());

        // The user's choice unchecks the other row and is reported once, with the radio report.
        ASSERT_TRUE(radio(2)->checked_set(true, 0));
        EXPECT_EQ(table.column_selected_row_get(1), 2);
        EXPECT_FALSE(table.cell_checked_get(0, 1));
        EXPECT_TRUE(table.cell_checked_get(2, 1));
        EXPECT_EQ(table.cell_text_get(2, 1), String("1"));
        // (The window's own radio report re-evaluates its dependencies; the table adds no such line.)
        std::vector<std::string> reports;
        for (const std::string& line : journal.lines)
            if (line != "dependencies")
                reports.push_back(line);
        EXPECT_EQ(reports, (std::vector<std::string> { "value 2,1 control", "radio 2,1" }));

        // A radio of another group in the column still leaves the column with one checked row.
        radio(1)->group_set(7);
        journal.clear();
        ASSERT_TRUE(radio(1)->checked_set(true, 0));
        EXPECT_EQ(table.column_selected_row_get(1), 1);
        EXPECT_FALSE(table.cell_checked_get(2, 1));
        EXPECT_EQ(table.column_checked_count(1), 1);
        // Unchecking the one checked row leaves none, and the column's selected row goes back to
        // -1.
        ASSERT_TRUE(table.cell_checked_set(1, 1, false));
        EXPECT_EQ(table.column_selected_row_get(1), -1);
    }

    TEST_F(TableCellKindsTest, DropDownCellsReportTheirListAndChoiceAndGiveTheirEntryId)
    {
        fill("ab");
        // The template carries the entries, so each row's list has the same two, with the ids 7
        // and 9. The cell answers with the id, not the position: choosing entry 1 gives 9.
        ComboboxControl model(true);
        model.entry_add(String("Low"), 7, String(), 0);
        model.entry_add(String("High"), 9, String(), 0);
        table.column_control_add(String("Level"), 0, 0, 1.0, 0, &model);
        table.column_control_add(String("On"), 0, 0, 1.0, CONTROL_TYPE_CHECKBOX, nullptr);
        StaticEditbox note_model;
        table.column_control_add(String("Note"), 0, 0, 1.0, 0, &note_model);
        table.relayout(0);
        auto* level = dynamic_cast<ComboboxControl*>(table.cell_control_get(1, 1));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(table.cell_list_value_get(1, 1), -1) << "nothing chosen yet";

        ASSERT_TRUE(level->entry_select_notify(1, LIST_REASON_CLICK));
        std::vector<std::string> reports; // the table's, without the window's own drop-down reports
        // Keeps the lines that don't begin with "window "; searching backwards from position 0 can
        // only match at the very start.
        for (const std::string& line : journal.lines)
            if (line.rfind("window ", 0) != 0)
                reports.push_back(line);
        // The value report lies between the two choice reports, so the owner hears "choosing"
        // before and "chose" after it. -1 covers all cases without an id: nothing chosen, another
        // kind of cell, or a row that doesn't exist.
        EXPECT_EQ(reports, (std::vector<std::string> { "choosing", "value 1,1 control", "chose" }));
        EXPECT_EQ(table.cell_list_value_get(1, 1), 9);
        EXPECT_EQ(table.cell_list_value_get(0, 1), -1);
        EXPECT_EQ(table.cell_list_value_get(1, 2), -1) << "a check box cell has no entry";
        EXPECT_EQ(table.cell_list_value_get(5, 1), -1);

        journal.clear();
        level->list_shown_notify(true);
        level->list_shown_notify(false);
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "list shown 1,1", "list closed 1,1" }));

        auto* note = dynamic_cast<StaticEditbox*>(table.cell_control_get(0, 3));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->static_flags & static_flags::ONE_LINE)
            << "a static text keeps to one line in its cell";
    }

    TEST_F(TableCellKindsTest, ACellControlTakingTheFocusMakesItsCellTheFocusCell)
    {
        fill("abc");
        table.column_control_add(String("On"), 0, 0, 1.0, CONTROL_TYPE_CHECKBOX, nullptr);
        table.relayout(0);
        Control* box = table.cell_control_get(2, 1);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(table.focus_cell_set(0, 0, table_focus::NO_EDIT));
        // Turned on only after the focus has been put on (0,0), so the journal shows nothing but
        // the move caused by the control.
        window->log_focus = true;
        journal.clear();
        // The other direction of the usual way: the control takes the focus by itself and the
        // table has to follow, or the keys would act on (0,0) while the user is in (2,1).
        ASSERT_TRUE(box->focus_request(true));
        ASSERT_TRUE(box->has_focus());
        int32_t row = -1;
        int32_t column = -1;
        ASSERT_TRUE(table.focus_cell_get(row, column));
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, 1);
        EXPECT_EQ(journal.lines, (std::vector<std::string> { "cell 2,1 in" }));

        // The table handed the focus again gives it to the focus cell's control.
        window->focus_clear(false);
        EXPECT_FALSE(box->has_focus());
        ASSERT_TRUE(table.focus_request(true));
        EXPECT_TRUE(box->has_focus());
    }

} // namespace

} // namespace table_test
