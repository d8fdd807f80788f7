// Tables beyond their data: the context menu with its column, options and tools parts and the commands
// they send; feature buttons; the mouse (column resizing, check box images, drag selection with
// scrolling) and dropped folders; the tools (statistics, jumping, filling, trimming, pasting, searching)
// with their dialogs driven from inside their modal loops.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/table/table_commands.h"
#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/dialogs/windows/table_tool_dialog.h"
#include "framework/drawing/interface_settings.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/menu.h"
#include "tests/controls/controls_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace table_tools_test {

namespace {

    using namespace table_command;

    // Keeps only the low byte of each UTF-16 unit, so the result is faithful just for units below
    // 0x100: U+00E9 comes back as the single byte E9, while anything higher would lose its upper
    // half. The texts compared in these tests stay within that range.
    std::string narrow_of(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out.push_back(char(wide.data_wide()[i]));
        return out;
    }

    // The counterpart of narrow_of: one byte becomes one UTF-16 unit, with no UTF-8 decoding. A
    // multi-byte character in the input would arrive as several units.
    String wide_of(const std::string& text)
    {
        String out;
        // The cast to uint8_t comes first because char may be signed: the byte E9 would otherwise
        // be sign-extended and appended as FFE9 instead of 00E9.
        for (char c : text)
            out.append_wide_char(char16_t(uint8_t(c)));
        return out;
    }

    // A tool dialog driven from inside its loop: the script fills its controls, then OK (or Cancel) is
    // posted.
    class ScriptedDialog : public TableToolDialog {
    public:
        // Left empty when the table has no script to hand over; before_modal tests it first,
        // because calling an empty std::function throws.
        std::function<void(DialogBuilder&)> script;
        bool cancel = false;

        // The closing command is posted, not carried out on the spot, so it waits for the modal
        // loop that is about to start. The script has then finished with the controls by the time
        // OK reads them.
        void before_modal() override
        {
            if (script)
                script(builder_get());
            command_post(cancel ? COMMAND_CANCEL : COMMAND_DIALOG_OK, 0);
        }
    };

    // A table whose dialogs run scripts in turn and whose messages are recorded.
    class ScriptedTable : public TableControl {
    public:
        // Used up from the front, one per dialog. A tool that asks again after bad input takes the
        // next one, so a test pushes as many scripts as it expects dialogs.
        std::vector<std::function<void(DialogBuilder&)>> scripts;
        std::vector<std::string> messages;
        std::vector<int32_t> answers; // answers to messages with choices, in turn
        std::vector<std::string> dialogs;
        // Stands in for the system clock through tick_now. Time moves only when a test adds to it,
        // which makes the scroll delays exact to the millisecond.
        uint32_t now = 1000;
        int32_t image_clicks = 0;

        // With no script left the dialog cancels itself. This both tests the cancel path and ends
        // a tool that keeps asking, which would otherwise wait for input for good.
        TableToolDialogPtr tool_dialog_make() override
        {
            TableToolDialogPtr made(new ScriptedDialog());
            // The static_cast holds because the object was created as a ScriptedDialog on the line
            // before; the pointer is borrowed, and ownership leaves with the returned smart
            // pointer.
            auto* dialog = static_cast<ScriptedDialog*>(made.get());
            if (scripts.empty()) {
                dialog->cancel = true;
            } else {
                dialog->script = scripts.front();
                scripts.erase(scripts.begin());
            }
            dialogs.push_back("dialog");
            return made;
        }
        // Records "caption: text" and answers at once, so no message window opens. Without choices
        // the answer is 0. With choices, the next prepared answer is taken; when none is left it
        // is the index of the last choice, for example 1 out of two, so that a question offering
        // to try again does not repeat forever.
        int32_t tool_message_show(const String& caption, const String& text_wide, uint32_t,
            const std::vector<String>& choices) override
        {
            messages.push_back(std::string(caption.data()) + ": " + narrow_of(text_wide));
            if (choices.empty() || answers.empty())
                return choices.empty() ? 0 : int32_t(choices.size()) - 1;
            const int32_t answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        // Counts the event and reports it as handled. ACheckBoxImageClickReportsAndDoesNotToggle
        // relies on this count to tell a click on the image from one on the check.
        bool point_event(Control*, int32_t, int32_t) override
        {
            ++image_clicks;
            return true;
        }

    protected:
        uint32_t tick_now() const override { return now; }
    };

    // Fills a dialog's text control by its name, in whichever encoding the control holds. The
    // ASSERT leaves only this function, not the calling script: with a wrong name the test is
    // marked as failed, but the dialog still gets its OK with the field unchanged.
    void text_set(DialogBuilder& builder, const char* name, const char* text)
    {
        auto* box = dynamic_cast<EditboxControl*>(builder.control_find(name));
        ASSERT_NE(box, nullptr) << name;
        if (box->wide_is())
            box->text_set_wide(wide_of(text).data_wide());
        else
            box->text_set(text);
    }

    // The column search's window: a script fills it and presses Begin; without one it is cancelled.
    struct SearchRequest {
        const char* text = "";
        bool replace = false;
        const char* replacement = "";
        bool prompt = false;
        bool all = true;
        int32_t mode = 0; // an advanced mode, chosen from the window's list
    };
    std::vector<SearchRequest> g_search_requests;
    int32_t g_search_windows = 0;
    // Holds the flags of the latest window only; a test reads it right after the search it is
    // interested in.
    uint32_t g_search_open_flags = 0;
    std::vector<int32_t> g_prompt_answers; // the replacement prompt's answers, in turn (Yes 0, No 1, Stop 2)
    int32_t g_prompts = 0;

    // Runs as the hook for a shown search window, so it works on the real controls and leaves
    // through a posted command, as a user would. Every box it relies on is set explicitly, because
    // the search options live in a shared specification and could otherwise carry over from an
    // earlier search.
    void search_window_shown(SearchReplaceWindow& window)
    {
        ++g_search_windows;
        g_search_open_flags = window.open_flags_get();
        if (g_search_requests.empty()) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        // A copy, not a reference: the next line erases the element from the vector, and the
        // request is still needed below.
        const SearchRequest request = g_search_requests.front();
        g_search_requests.erase(g_search_requests.begin());
        auto field_set = [&](ComboboxControl* field, const char* text) {
            if (field->wide_is())
                field->text_set_wide(wide_of(text).data_wide());
            else
                field->text_set(text);
        };
        field_set(window.search_field(), request.text);
        window.case_box()->checked_set(false, 0);
        window.whole_word_box()->checked_set(false, 0);
        window.advanced_box()->checked_set(request.mode != 0, 0);
        // The list has no entry for "no advanced mode", so mode 1 is entry 0 and so on; mode 0 is
        // expressed by the unchecked box alone.
        if (request.mode != 0)
            window.advanced_list()->entry_select(request.mode - 1);
        // The replacement controls are touched only where the window offers replacing. A request
        // with replace set is therefore harmless on a read-only column, which
        // AReadOnlyColumnIsSearchedButNeverReplaced makes use of.
        if (window.replace_box()->enabled_get()) {
            window.replace_box()->checked_set(request.replace, 0);
            field_set(window.replacement_field(), request.replacement);
            window.prompt_box()->checked_set(request.prompt, 0);
            window.replace_all_box()->checked_set(request.all, 0);
        }
        // The boxes were set by code, so the controls that depend on them are brought up to date
        // before the OK is posted.
        window.controls_enable_update();
        window.command_post(COMMAND_DIALOG_OK, 0);
    }

    // The answer commands are numbered in sequence from COMMAND_MESSAGE_ANSWER_FIRST, so answer 1
    // (No) is the first command plus 1. When the prepared answers run out, the reply is 0, Yes.
    // The count lets a test check that no more questions came than it had answers for.
    void prompt_shown(MessageWindow& window)
    {
        ++g_prompts;
        int32_t answer = 0;
        if (!g_prompt_answers.empty()) {
            answer = g_prompt_answers.front();
            g_prompt_answers.erase(g_prompt_answers.begin());
        }
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + answer, 0);
    }

    class TableToolsTest : public WindowLayerTest {
    protected:
        // The order counts: the base layer and the dialog hooks come first, then a visible window,
        // and only then is the table attached to it and given a font and a size. If the window
        // does not open, the ASSERT ends the set-up and Google Test skips the test body.
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            dialog_hooks_install();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            table.window_set(window.get());
            table.font_changed(0);
            table.shown_set(true);
            table.rect_set(Rect(0, 0, 299, 199));
            wnd::clipboard_clear();
            // This specification is shared by all editboxes and column searches, so a text left by
            // one test would be found by the next. It is emptied here together with the request
            // queues and counters.
            SearchSpec& spec = editbox_search_spec();
            spec.options_reset();
            spec.search_text_set_cstr("");
            spec.replacement_set_cstr("");
            g_search_requests.clear();
            g_search_windows = 0;
            g_prompt_answers.clear();
            g_prompts = 0;
            search_replace_shown_hook_set(search_window_shown);
            message_window_shown_hook_set(prompt_shown);
        }
        // The hooks are removed first, so that no window shown later reaches functions that belong
        // to this test. The host window goes before the base layer is taken down, while the table,
        // a member, still exists and is destroyed only with the fixture.
        void TearDown() override
        {
            search_replace_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            window.reset();
            WindowLayerTest::TearDown();
        }
        // Text columns named by the letters of `titles`, and one row per text, its cells in column 0.
        void fill(const char* titles, const std::vector<const char*>& texts)
        {
            for (const char* t = titles; *t; ++t) {
                // A two-character buffer turns the single letter into a terminated string, so "AB"
                // gives the columns "A" and "B".
                const char name[2] = { *t, 0 };
                table.column_text_add(name, 0, 0, 1.0);
            }
            table.rows_append(int32_t(texts.size()));
            for (size_t r = 0; r < texts.size(); ++r)
                table.cell_text_set(int32_t(r), 0, texts[r]);
            // Comes last because the rectangles behind header_point and cell_point depend on the
            // layout, and new columns and rows have to be in it.
            table.relayout(0);
        }
        // The texts of a menu's options ("-" for separators, "name>" for submenus).
        static std::vector<std::string> texts(Menu& menu)
        {
            std::vector<std::string> out;
            for (int32_t i = 0; i < menu.count(); ++i) {
                const MenuOption* option = menu.option_get(i);
                // The submenu test comes first, so an option that opens a submenu is always listed
                // with its ">". Searches in these lists must therefore write "Table tools>", while
                // submenu() takes the bare title.
                if (option->submenu)
                    out.push_back(std::string(option->text.data()) + ">");
                else if (option->is_separator())
                    out.push_back("-");
                else
                    out.push_back(option->text.data());
            }
            return out;
        }
        // The result belongs to the menu that was passed in and must not be used after that menu
        // is gone. Null means there is no submenu with exactly this title.
        static Menu* submenu(Menu& menu, const char* title)
        {
            for (int32_t i = 0; i < menu.count(); ++i)
                if (menu.option_get(i)->submenu && std::string(menu.option_get(i)->text.data()) == title)
                    return menu.option_get(i)->submenu.get();
            return nullptr;
        }
        // Compares whole texts, so "Delete row" does not match an entry "Delete rows"; tests rely
        // on telling the two apart.
        static bool has(Menu& menu, const char* text)
        {
            for (const std::string& t : texts(menu))
                if (t == text)
                    return true;
            return false;
        }
        // Walks the display positions and maps each one to its logical row with row_at, so a
        // sorted table gives its texts as the user sees them, not in the order the rows were
        // added.
        std::vector<std::string> column_texts(int32_t column)
        {
            std::vector<std::string> out;
            for (int32_t p = 0; p < table.row_count_get(); ++p)
                out.push_back(table.cell_text_get(table.row_at(p), column).data());
            return out;
        }
        // Three pixels in from the left edge and at half height, which keeps the point away from
        // the border on the right, where a press would resize the column.
        Point header_point(int32_t column)
        {
            const Rect r = table.column_get(column)->header.bounds_get();
            return Point { r.left + 3, (r.top + r.bottom) / 2 };
        }
        Point cell_point(int32_t row, int32_t column)
        {
            const Rect r = table.cell_rect_get(row, column);
            return Point { r.left + 2, r.top + 1 };
        }

        // The journal is declared before the window that is built with it, so on destruction it
        // goes after the window; the table, declared last, goes first.
        Journal journal;
        std::unique_ptr<HostWindow> window;
        ScriptedTable table;
    };

    // ---- The context menu ----

    TEST_F(TableToolsTest, ARightClickOnAHeaderShowsTheColumnMenuThenRowsOptionsAndSortedTools)
    {
        fill("AB", { "x", "y", "z" });
        table.table_flags_set(table_flag::ADD_ROWS | table_flag::CSV_IMPORT, true);
        Menu menu;
        table.context_menu_options(menu, header_point(0), 1);
        EXPECT_EQ(table.context_column_get(), 0);
        EXPECT_EQ(table.context_row_get(), -1);
        const std::vector<std::string> all = texts(menu);
        const auto at
            = [&](const char* text) { return std::find(all.begin(), all.end(), text) - all.begin(); };
        ASSERT_LT(at("Sort ascending"), int(all.size()));
        EXPECT_LT(at("Sort ascending"), at("Add row")) << "the column menu comes first";
        EXPECT_LT(at("Add row"), at("Table options>"));
        EXPECT_LT(at("Table options>"), at("Table tools>"));
        Menu* tools = submenu(menu, "Table tools");
        ASSERT_NE(tools, nullptr);
        const std::vector<std::string> tool_texts = texts(*tools);
        std::vector<std::string> sorted = tool_texts;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(tool_texts, sorted);
        EXPECT_TRUE(has(*tools, "Jump to row"));
        EXPECT_TRUE(has(*tools, "Import from CSV file"));
        EXPECT_FALSE(has(menu, "Don't sort rows")) << "an unsorted table offers no unsorting";
    }

    // Each case starts from no selection and no focus, so only the rows it names can bring up the
    // option. The menu is always asked for over row 0; the case with no rows shows that pointing
    // at a row is not enough to offer deleting.
    TEST_F(TableToolsTest, TheDeleteOptionTakesAnSWithTwoSelectedRows)
    {
        struct Case {
            std::vector<int32_t> selected;
            const char* expected;
        } const cases[] = {
            { { 1 }, "Delete row" },
            { { 0, 2 }, "Delete rows" },
            { {}, nullptr },
        };
        fill("A", { "x", "y", "z" });
        table.selection_mode_rows_set();
        table.table_flags_set(table_flag::DELETE_ROWS, true);
        for (const Case& c : cases) {
            table.rows_select_all(false, false);
            table.focus_leave(0);
            for (int32_t row : c.selected)
                table.row_selected_set(row, true, 0);
            Menu menu;
            table.context_menu_options(menu, cell_point(0, 0), 1);
            // The null test has to come first: building a std::string from the null pointer of the
            // last case would be undefined behaviour.
            EXPECT_EQ(has(menu, "Delete row"), c.expected && std::string(c.expected) == "Delete row");
            EXPECT_EQ(has(menu, "Delete rows"), c.expected && std::string(c.expected) == "Delete rows");
        }
    }

    // The exact list for no rows shows that tools which need rows stay out. After two rows are
    // added and row 1 is bookmarked, the focus is moved to row 0, so the return command has a real
    // distance to cover before it reports row 1.
    TEST_F(TableToolsTest, AnEmptyTableOffersOnlyTheWidthToolsAndTheBookmarksThatApply)
    {
        fill("A", {});
        Menu menu;
        table.table_tools_menu_add(menu);
        EXPECT_EQ(texts(menu),
            (std::vector<std::string> {
                "Column widths: default", "Column widths: maximize", "Column widths: minimize" }));
        table.rows_append(2);
        table.focus_cell_set(1, 0, table_focus::NO_EDIT);
        table.bookmark_set();
        Menu again;
        table.table_tools_menu_add(again);
        EXPECT_TRUE(has(again, "Bookmark-return"));
        EXPECT_TRUE(has(again, "Bookmark-set"));
        table.focus_cell_set(0, 0, table_focus::NO_EDIT);
        EXPECT_TRUE(table.command_handle(BOOKMARK_RETURN));
        EXPECT_EQ(table.focus_row_get(), 1);
    }

    // The kinds differ in what makes sense for them: a check box column offers checking but no
    // text tools, and a read-only text column can be copied but not searched from this menu or
    // filled. Column 7 does not exist and adds nothing to the menu.
    TEST_F(TableToolsTest, TheColumnMenuFollowsTheColumnsKind)
    {
        table.column_text_add("Text", 0, 0, 1.0);
        table.column_checkbox_add("Check", 0, 0, 1.0);
        table.column_text_add("Read", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.rows_append(3);
        table.relayout(0);
        struct Case {
            int32_t column;
            std::vector<const char*> present;
            std::vector<const char*> absent;
        } const cases[] = {
            { 0,
                { "Column width: maximize", "Copy entire column to clipboard", "Search column",
                    "Set entire column", "Trim column whitespace" },
                { "Check all" } },
            { 1, { "Check all", "Uncheck all", "Toggle all", "Column width: minimize" },
                { "Column width: maximize", "Search column", "Set entire column" } },
            { 2, { "Copy entire column to clipboard" }, { "Search column", "Set entire column" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            Menu menu;
            table.column_menu_add(menu, c.column);
            for (const char* text : c.present)
                EXPECT_TRUE(has(menu, text)) << text;
            for (const char* text : c.absent)
                EXPECT_FALSE(has(menu, text)) << text;
        }
        Menu none;
        table.column_menu_add(none, 7);
        EXPECT_EQ(none.count(), 0);
    }

    // The column commands carry no column of their own; they act on the one stored by
    // context_cell_set, normally set by the right click. Row -1 stands for the header.
    TEST_F(TableToolsTest, ColumnCommandsActOnTheContextColumn)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_checkbox_add("On", 0, 0, 1.0);
        table.rows_append(3);
        // 'c' - r gives the rows "c", "b", "a", so the ascending order is the reverse of the order
        // in which they were added and a sort that does nothing would be noticed.
        for (int32_t r = 0; r < 3; ++r)
            table.cell_text_set(r, 0, std::string(1, char('c' - r)).c_str());
        table.relayout(0);
        table.context_cell_set(-1, 0);
        table.command_handle(SORT_ASCENDING);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "a", "b", "c" }));
        table.command_handle(SORT_DESCENDING);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "c", "b", "a" }));
        table.command_handle(UNSORT_COLUMN);
        EXPECT_EQ(table.sort_column_get(), -1);
        table.context_cell_set(-1, 1);
        table.cell_checked_set(0, 1, true);
        // One of three boxes is checked, so toggling leaves the other two checked. Counting 2,
        // then 3, then 0 tells the three commands apart.
        table.command_handle(TOGGLE_ALL);
        EXPECT_EQ(table.column_checked_count(1), 2);
        table.command_handle(CHECK_ALL);
        EXPECT_EQ(table.column_checked_count(1), 3);
        table.command_handle(UNCHECK_ALL);
        EXPECT_EQ(table.column_checked_count(1), 0);
        table.context_cell_set(-1, -1);
        // The command still counts as handled although nothing is sorted, so the return value says
        // only whose command it was, not whether it took effect.
        EXPECT_TRUE(table.command_handle(SORT_ASCENDING)) << "no context column: refused quietly";
        EXPECT_EQ(table.sort_column_get(), -1);
    }

    // Changing the bound field alone does not hide the column; the command has to follow for the
    // table to take the new value over to the header. The test plays both halves of what the popup
    // does.
    TEST_F(TableToolsTest, HideColumnsAndTheBoundOptionsTakeEffect)
    {
        fill("ABC", { "x" });
        table.table_flags_set(table_flag::HIDE_COLUMNS | table_flag::DUAL_SORT_OPTION, true);
        Menu menu;
        table.table_options_menu_add(menu);
        Menu* hide = submenu(menu, "Hide columns");
        ASSERT_NE(hide, nullptr);
        ASSERT_EQ(hide->count(), 3);
        // The popup toggles the bound field, then sends the command.
        MenuOption* second = hide->option_get(1);
        // The option holds a pointer to a flag that lives outside the menu, and it is written
        // through on the next line, so a null here has to stop the test.
        ASSERT_NE(second->bound_bool, nullptr);
        *second->bound_bool = !*second->bound_bool;
        table.command_handle(COLUMN_HIDE_TOGGLE);
        EXPECT_TRUE(table.column_hidden_get(1));
        EXPECT_FALSE(table.column_get(1)->header.visible_get());
        EXPECT_TRUE(has(menu, "Tab through cells"));
        EXPECT_TRUE(has(menu, "Dual column sorting"));
    }

    // The column clicked last becomes the primary one and pushes the earlier one to second place,
    // which is why B is clicked before A. Turning the option off drops only the second place: the
    // rows stay in the order a, b, c.
    TEST_F(TableToolsTest, TurningDualSortingOffKeepsThePrimaryColumn)
    {
        fill("AB", { "b", "a", "c" });
        table.dual_sorting_set(true);
        table.column_get(1)->header.fire(0);
        table.column_get(0)->header.fire(0); // A primary, B secondary
        ASSERT_EQ(table.sort_column_get(), 0);
        ASSERT_EQ(table.secondary_sort_column_get(), 1);
        Menu menu;
        table.table_flags_set(table_flag::DUAL_SORT_OPTION, true);
        table.table_options_menu_add(menu);
        MenuOption* dual = menu.option_find(DUAL_SORTING);
        ASSERT_NE(dual, nullptr);
        *dual->bound_bool = false;
        table.command_handle(DUAL_SORTING);
        EXPECT_EQ(table.sort_column_get(), 0);
        EXPECT_EQ(table.secondary_sort_column_get(), -1);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "a", "b", "c" }));
    }

    // column_search returns the number of replacements, not a row, so a successful plain search
    // gives 0 and the match is read from the focus row. Here "ap" is in rows 0 and 2: the first
    // search stops at row 0, the continuations at 2 and then at 0 again.
    TEST_F(TableToolsTest, TheContinueOptionAppearsOnlyAfterAFirstColumnSearch)
    {
        fill("A", { "apple", "pear", "apricot" });
        Menu before;
        table.column_menu_add(before, 0);
        EXPECT_TRUE(has(before, "Search column"));
        EXPECT_FALSE(has(before, "Search column/continue\tCtrl+N"));
        g_search_requests.push_back({ "ap" });
        EXPECT_EQ(table.column_search(0, false), 0);
        EXPECT_EQ(table.focus_row_get(), 0);
        EXPECT_EQ(g_search_open_flags, search_open::NO_DIRECTION)
            << "a plain column: no direction, replacing offered";
        Menu after;
        table.column_menu_add(after, 0);
        EXPECT_TRUE(has(after, "Search column/continue\tCtrl+N"));
        // The continuation starts after the match in the focus row.
        EXPECT_EQ(table.column_search(0, true), 0);
        EXPECT_EQ(table.focus_row_get(), 2);
        EXPECT_EQ(table.column_search(0, true), 0);
        EXPECT_EQ(table.focus_row_get(), 0) << "wrapped";
        EXPECT_EQ(g_search_windows, 1) << "continuations ask nothing";
        // The request is the one every editbox's continue-search repeats.
        EXPECT_STREQ(editbox_search_spec().search_text.data(), "ap");
    }

    // ---- Feature buttons ----

    TEST_F(TableToolsTest, FeatureButtonsFollowTheFocusAndSelection)
    {
        fill("A", { "x", "y" });
        table.row_buttons_add(0);
        ASSERT_EQ(table.feature_button_count(), 2);
        ButtonControl* add = table.feature_button_get(0);
        ButtonControl* remove = table.feature_button_get(1);
        EXPECT_STREQ(add->text_get().data(), "Add");
        EXPECT_STREQ(add->balloon_title_get().data(), "Add");
        EXPECT_EQ(table.feature_button_flags_get(1), table_feature::SELECTION);
        table.focus_leave(0);
        table.feature_buttons_update();
        EXPECT_TRUE(add->enabled_get());
        EXPECT_FALSE(remove->enabled_get());
        table.focus_cell_set(1, 0, table_focus::NO_EDIT);
        EXPECT_TRUE(remove->enabled_get());
        table.relayout(0);
        EXPECT_GT(add->bounds_get().top, table.rows_area_get().bottom) << "the buttons sit below the grid";
        // Firing runs the button's command on the table: Delete removes the focus row, taking the
        // count from 2 to 1, and Add brings it back to 2.
        remove->fire(0);
        EXPECT_EQ(table.row_count_get(), 1);
        add->fire(0);
        EXPECT_EQ(table.row_count_get(), 2);
    }

    // ---- Mouse ----

    TEST_F(TableToolsTest, DraggingAColumnBorderResizesButNeverBelowOnePixel)
    {
        fill("AB", { "x" });
        const int32_t width = table.column_width_get(0);
        const Rect header = table.column_get(0)->header.bounds_get();
        // The first pixel to the right of the header; column_border_hit attributes it to the
        // column on its left, which is column 0.
        const int32_t border_x = header.right + 1;
        const int32_t y = (header.top + header.bottom) / 2;
        ASSERT_EQ(table.column_border_hit(Point { border_x, y }), 0);
        EXPECT_EQ(table.column_border_hit(Point { border_x, table.rows_area_get().top + 2 }), -1)
            << "rows have no borders";
        ASSERT_TRUE(table.mouse_left_down(border_x, y, 0));
        EXPECT_EQ(table.resized_column_get(), 0);
        EXPECT_TRUE(table.state_has(control_state::HOLDS_CAPTURE))
            << "moves outside the table still reach it";
        table.mouse_move(border_x + 7, y, 0x8);
        EXPECT_EQ(table.column_width_get(0), width + 7);
        table.mouse_move(border_x - 1000, y, 0x8);
        EXPECT_EQ(table.column_width_get(0), 1);
        // There is no button-up event here. A move that arrives with 0 in its last argument must
        // end the resizing and give up the capture by itself, or the column would keep following
        // the pointer.
        table.mouse_move(border_x - 1000, y, 0);
        EXPECT_EQ(table.resized_column_get(), -1) << "the button was found released";
        EXPECT_FALSE(table.state_has(control_state::HOLDS_CAPTURE));
        // A double click on the border sizes the column to its content.
        table.column_width_set(0, 200);
        table.relayout(0);
        // The column was widened, so its border has moved and must be read again; border_x from
        // above would miss it.
        const Rect wide = table.column_get(0)->header.bounds_get();
        EXPECT_TRUE(table.mouse_left_double_click(wide.right + 1, y, 0));
        EXPECT_LT(table.column_width_get(0), 200);
    }

    // Both flags are needed: the column allows images, and the cell says that it has one. The
    // click on the image must leave the check alone, and a click on the check must not be reported
    // as one on the image.
    TEST_F(TableToolsTest, ACheckBoxImageClickReportsAndDoesNotToggle)
    {
        table.column_checkbox_add("On", table_column_flag::CHECKBOX_IMAGE, 0, 1.0);
        table.rows_append(2);
        table.column_width_set(0, 120);
        table.relayout(0);
        table.cell_get(0, 0)->flags |= table_cell_flag::IMAGE;
        const Rect cell = table.cell_rect_get(0, 0);
        const int32_t side = table.row_height_get();
        // The box sits in the middle of the cell and is as wide as a row is high, with the image
        // right after it. From the centre, half a side reaches the edge of the box and another
        // half the middle of the image: with a centre of 60 and a side of 16 the click lands at
        // 76.
        const int32_t image_x = (cell.left + cell.right) / 2 + side / 2 + side / 2;
        table.mouse_left_down(image_x, cell.top + 1, 0);
        EXPECT_EQ(table.image_clicks, 1);
        EXPECT_FALSE(table.cell_checked_get(0, 0));
        table.mouse_left_down(cell.left + 1, cell.top + 1, 0);
        EXPECT_TRUE(table.cell_checked_get(0, 0)) << "elsewhere in the cell the check toggles";
        EXPECT_EQ(table.image_clicks, 1);
    }

    // While the pointer rests below the rows no mouse events arrive, so tick() does the scrolling.
    // A step needs at least 111 ms: after 50 nothing happens, after 120 in all one row scrolls,
    // and exactly 111 ms after that step the next one follows.
    TEST_F(TableToolsTest, ADragSelectionBelowTheRowsScrollsOneRowPerStep)
    {
        table.column_text_add("Name", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.selection_mode_rows_set();
        table.rows_append(200);
        table.relayout(0);
        // Makes sure that there is room to scroll; if the rows fitted on the screen, the top row
        // could not move and the later checks would mean nothing.
        ASSERT_LT(table.full_rows_visible_get(), 100);
        const Point first = cell_point(0, 0);
        ASSERT_TRUE(table.mouse_left_down(first.x, first.y, 0));
        const int32_t below = table.rows_area_get().bottom + 30;
        table.mouse_move(first.x, below, 0x8);
        ASSERT_GE(table.drag_selection_end_get(), 0) << "leaving the row started a drag selection";
        const int32_t top = table.top_row_get();
        table.now += 50;
        table.tick();
        EXPECT_EQ(table.top_row_get(), top) << "not before 111 ms";
        table.now += 70;
        table.tick();
        EXPECT_EQ(table.top_row_get(), top + 1);
        table.now += 111;
        table.tick();
        EXPECT_EQ(table.top_row_get(), top + 2);
        // The end of the drag is a display position and goes through row_at before it is used as a
        // row. Row 0, where the press happened, stays selected although it has scrolled out of
        // view.
        EXPECT_TRUE(table.row_selected_get(table.row_at(table.drag_selection_end_get())));
        EXPECT_TRUE(table.row_selected_get(0));
        table.mouse_left_up(first.x, below, 0);
        table.now += 500;
        table.tick();
        EXPECT_EQ(table.top_row_get(), top + 2) << "released: no more scrolling";
    }

    // The files are created with b before a, yet the rows come out as a, b. The file in "sub" is
    // left out at first; once subfolders are allowed, the same drop gives three rows: a, b and
    // sub/c.
    TEST_F(TableToolsTest, ADroppedFolderAddsItsFilesButNotTheSystemFiles)
    {
        TestFolder folder;
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the folder is dropped.
        for (const char* name : { "b.mp3", "a.mp3", "thumbs.db", "Desktop.ini" })
            std::ofstream(folder.at(name)) << "x";
        std::filesystem::create_directory(folder.at("sub"));
        std::ofstream(folder.at("sub/c.mp3")) << "x";
        fill("A", {});
        table.file_drop_column_set(0);
        table.table_flags_set(table_flag::DROP_FOLDER_FILES, true);
        DropInfo drop;
        ASSERT_TRUE(table.folders_drop(drop, { wide_of(folder.path()) }));
        std::vector<std::string> names;
        for (const std::string& path : column_texts(0))
            names.push_back(path.substr(path.find_last_of('/') + 1));
        // Only the names after the last slash are compared, because the cells hold paths that
        // begin with the test folder, whose place varies from run to run.
        EXPECT_EQ(names, (std::vector<std::string> { "a.mp3", "b.mp3" }));
        EXPECT_EQ(table.focus_row_get(), 0);
        table.table_flags_set(table_flag::DROP_SUBFOLDERS, true);
        // Without this the rows of the first drop would be counted again and the expected 3 would
        // not show what the second drop added.
        table.rows_delete_all(0);
        ASSERT_TRUE(table.folders_drop(drop, { wide_of(folder.path()) }));
        EXPECT_EQ(table.row_count_get(), 3);
    }

    // ---- Tools ----

    TEST_F(TableToolsTest, StatisticsCountHiddenRowsAndTotalANumberColumn)
    {
        table.column_text_add("Name", 0, 0, 1.0);
        table.column_text_add("Size", 0, 0, 1.0);
        table.column_sort_kind_set(1, TABLE_SORT_NUMERIC);
        table.rows_append(4);
        table.cell_text_set(0, 1, "1");
        table.cell_text_set(1, 1, "2");
        table.cell_text_set(3, 1, "40");
        table.row_hidden_set(3, true);
        table.relayout(0);
        const std::string report = narrow_of(table.statistics_text_get());
        EXPECT_NE(report.find("Number of rows:\t4\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Number of visible/hidden rows:\t3 / 1\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Column \"Size\" total/avg:\t3 / 1.00\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Column \"Name\" empty cells:\t3\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Column \"Size\" empty cells:\t1\r\n"), std::string::npos) << report;
        table.focus_cell_set(1, 1, table_focus::NO_EDIT);
        String diagnostics;
        table.diagnostics_write(diagnostics);
        EXPECT_NE(std::string(diagnostics.data())
                      .find("Focus row (logical): 1\r\nFocus row (physical): 1\r\nFocus column: 1\r\n"),
            std::string::npos);
    }

    // The dialog takes row numbers from 1, in display order, so the entry 3 becomes position 2.
    // The entries 0 and 4 lie just outside on either side; each one costs a message and a further
    // dialog. A cancelled jump leaves the focus where it was.
    TEST_F(TableToolsTest, JumpingOutsideTheRowsAsksAgain)
    {
        fill("A", { "a", "b", "c" });
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "0"); });
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "4"); });
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "3"); });
        table.row_jump();
        EXPECT_EQ(table.messages,
            (std::vector<std::string> { "Jump To Row: The row must be between 1 and 3.",
                "Jump To Row: The row must be between 1 and 3." }));
        EXPECT_EQ(table.focus_row_display_get(), 2);
        table.scripts.clear();
        table.row_jump(); // cancelled
        EXPECT_EQ(table.focus_row_display_get(), 2);
    }

    // Sorted by A the rows read a, b, c, d, and only "a" has a text in B. With blank cells alone
    // in scope the numbers start at the first blank one: "keep" stays and uses up no number, so b,
    // c and d get 5, 6 and 7.
    TEST_F(TableToolsTest, FillingBlankCellsWithNumbersNumbersOnlyThoseInDisplayOrder)
    {
        fill("AB", { "d", "a", "c", "b" });
        table.cell_text_set(1, 1, "keep"); // row "a"
        table.sort_set(0, true);
        table.scripts.push_back([](DialogBuilder& b) {
            dynamic_cast<RadioControl*>(b.control_find("fill_numbers"))->checked_set(true, 0);
            text_set(b, "first", "5");
            dynamic_cast<ComboboxControl*>(b.control_find("scope"))->entry_select(1);
        });
        table.column_fill(1);
        EXPECT_EQ(column_texts(1), (std::vector<std::string> { "keep", "5", "6", "7" }));
        // This script leaves the scope alone, and the default covers the entire column, so the
        // cell with "keep" is overwritten as well.
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "z"); });
        table.column_fill(1);
        EXPECT_EQ(column_texts(1), (std::vector<std::string> { "z", "z", "z", "z" }));
        // Calls the filling without its dialog; the result is the number of cells written, here
        // all 4. A GUID has 32 digits and 4 hyphens, and the two braces bring it to 38 characters.
        EXPECT_EQ(table.column_fill_apply(1, 2, String(), 0, 0), 4);
        EXPECT_EQ(table.cell_text_get(0, 1).length(), 38) << "a GUID in braces";
    }

    // cell_trim returns the number of characters removed. In " a \n b " that is 4: one space at
    // each end of both lines, with the line break kept. Four spaces reduced to one give 3. Tabs
    // and line ends count as white space too, so the text made only of them ends up empty.
    TEST_F(TableToolsTest, CellsTrimByTheirFlags)
    {
        struct Case {
            const char* text;
            uint32_t flags;
            const char* result;
            int32_t removed;
        } const cases[] = {
            { "  a b  ", table_trim::CELL_LEADING, "a b  ", 2 },
            { "  a b  ", table_trim::CELL_TRAILING, "  a b", 2 },
            { " a \n b ", table_trim::LINE_LEADING | table_trim::LINE_TRAILING, "a\nb", 4 },
            { "a    b", table_trim::REDUCE_SPACES, "a b", 3 },
            { "\t\r\n", table_trim::CELL_LEADING, "", 3 },
            { "abc", 0x1f, "abc", 0 },
        };
        // The column takes several lines because two of the texts contain line breaks.
        table.column_text_add("Text", table_column_flag::MULTI_LINE, 0, 1.0);
        table.rows_append(1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            table.cell_text_set(0, 0, c.text);
            EXPECT_EQ(table.cell_trim(0, 0, c.flags), c.removed);
            EXPECT_STREQ(table.cell_text_get(0, 0).data(), c.result);
        }
        // -1 tells a cell that does not exist from one with nothing to trim, which gives 0.
        EXPECT_EQ(table.cell_trim(3, 0, 0x1f), -1) << "no cell";
    }

    TEST_F(TableToolsTest, TheTrimDialogTrimsTheChosenColumnAndReports)
    {
        fill("AB", { " a", "b ", "c" });
        // An empty script is not the same as no script: the dialog is confirmed with its default
        // settings, where a missing script would cancel it.
        table.scripts.push_back([](DialogBuilder&) {});
        table.column_trim_dialog(0);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "a", "b", "c" }));
        // " a" and "b " lose one character each, which makes 2 characters in 2 cells; "c" is not
        // counted. The second run finds nothing left and says so in a message of its own.
        EXPECT_EQ(table.messages,
            (std::vector<std::string> { "Trim Column Whitespace: 2 characters were trimmed from 2 cells." }));
        table.scripts.push_back([](DialogBuilder&) {});
        table.column_trim_dialog(0);
        EXPECT_EQ(table.messages.back(), "Trim Column Whitespace: No cells were trimmed.");
    }

    // Both "\r\n" and a lone "\n" end a line, the spaces around "z" are dropped, and the blank
    // line makes no row. The three new rows are sorted in with "m" and not left at the end.
    TEST_F(TableToolsTest, PastedLinesBecomeSortedRows)
    {
        fill("A", { "m" });
        table.sort_set(0, true);
        ASSERT_TRUE(wnd::clipboard_unicode_text_set(wide_of("  z \r\n\r\nb\na\n"), 0));
        EXPECT_TRUE(table.rows_paste(0));
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "a", "b", "m", "z" }));
    }

    // table_search returns the row it found; true asks for a text through the dialog, false
    // repeats the last one. Starting after row 2, "AP" is not in "plum", so the search wraps to
    // "apple" in row 0, and the repetition goes on to "apricot" in row 2.
    TEST_F(TableToolsTest, ATableSearchSelectsTheNextMatchingRowAndWraps)
    {
        fill("A", { "apple", "pear", "apricot", "plum" });
        table.selection_mode_row_set();
        table.search_flags_set(0x1);
        table.selected_row_set(2);
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "AP"); });
        EXPECT_EQ(table.table_search(true), 0) << "wrapped past the end to the first row";
        EXPECT_EQ(table.selected_row_get(), 0);
        EXPECT_EQ(table.table_search(false), 2);
        // No hit: "Revise" asks again, OK ends.
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "kiwi"); });
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "plu"); });
        // Answer 0 picks "Revise", so the script with "plu" gets its turn. Without a prepared
        // answer the last choice would be taken and the search would end there.
        table.answers = { 0 };
        EXPECT_EQ(table.table_search(true), 3);
        EXPECT_EQ(
            table.messages, (std::vector<std::string> { "Search: No occurrences of \"kiwi\" were found." }));
    }

    // Every line ends with a line break, the last one included. The copy follows the display
    // order, but row_find returns logical rows: "b" was added first and is row 0, although it is
    // shown second.
    TEST_F(TableToolsTest, ACopiedColumnHoldsOneLinePerRowInDisplayOrder)
    {
        fill("A", { "b", "a" });
        table.sort_set(0, true);
        table.column_copy_to_clipboard(0);
        String clip;
        wnd::clipboard_unicode_text_get(clip);
        EXPECT_EQ(narrow_of(clip), "a\r\nb\r\n");
        EXPECT_EQ(table.row_find(0, "b", 1), 0);
        EXPECT_EQ(table.row_find_wide(0, wide_of("a"), 1), 1);
        EXPECT_EQ(table.row_find(0, "c", 1), -1);
    }

} // namespace

namespace {

    // ---- Drop-down cell editors, cursors, dates ----

    std::unique_ptr<ComboboxControl> colours_dropdown(bool list_only)
    {
        auto dropdown = std::make_unique<ComboboxControl>();
        dropdown->entry_add("Red", 10, "r", 0);
        dropdown->entry_add("Green", 20, "g", 0);
        dropdown->storage_set(COMBO_STORE_ID);
        if (list_only)
            dropdown->list_only_set();
        return dropdown;
    }

    // A cell keeps the entry's text, and the number is looked up from it. -1 covers a text that is
    // not in the list, an empty cell, a row that does not exist and a column without a list. In
    // the other direction a number selects by id, so 10 stores "Red", while the text "Green"
    // selects the entry of that name.
    TEST_F(TableToolsTest, ADropDownColumnMapsCellsToItsEntries)
    {
        fill("AB", { "Green", "Blue", "" });
        ASSERT_TRUE(table.column_dropdown_set(0, colours_dropdown(false)));
        EXPECT_FALSE(table.column_dropdown_set(5, colours_dropdown(false)));
        struct Case {
            int32_t row;
            int32_t list_value;
        } const cases[] = { { 0, 20 }, { 1, -1 }, { 2, -1 }, { 9, -1 } };
        for (const Case& c : cases)
            EXPECT_EQ(table.cell_list_value_get(c.row, 0), c.list_value) << c.row;
        EXPECT_EQ(table.cell_list_value_get(0, 1), -1) << "no drop-down";
        Var value;
        ASSERT_TRUE(table.cell_value_get(0, 0, value));
        EXPECT_EQ(value.to_int(), 20) << "stored by id";
        ASSERT_TRUE(table.cell_value_set(1, 0, Var(10)));
        EXPECT_STREQ(table.cell_text_get(1, 0).data(), "Red");
        ASSERT_TRUE(table.cell_value_set(1, 0, Var(String("Green"))));
        EXPECT_STREQ(table.cell_text_get(1, 0).data(), "Green")
            << "a text that is no number is an entry text";
    }

    // Starting an edit in another cell first commits the running one and then brings in the editor
    // of the new column. The editor is fetched again after each change, since the control seen
    // before need not be the current one.
    TEST_F(TableToolsTest, EachColumnIsEditedWithItsOwnKindOfEditor)
    {
        fill("AB", { "Red", "Green" });
        table.column_dropdown_set(0, colours_dropdown(false));
        ASSERT_TRUE(table.cell_edit_begin(0, 0));
        auto* dropdown = dynamic_cast<ComboboxControl*>(table.editor_get());
        ASSERT_NE(dropdown, nullptr);
        EXPECT_EQ(dropdown->list_get().count_get(), 2);
        dropdown->text_set("Green");
        ASSERT_TRUE(table.cell_edit_begin(1, 1));
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "Green") << "the drop-down's text was committed";
        EXPECT_EQ(dynamic_cast<ComboboxControl*>(table.editor_get()), nullptr);
        EXPECT_NE(dynamic_cast<EditboxControl*>(table.editor_get()), nullptr);
        ASSERT_TRUE(table.cell_edit_begin(1, 0));
        EXPECT_NE(dynamic_cast<ComboboxControl*>(table.editor_get()), nullptr);
    }

    // Cells limited to the entries have no loose white space to trim, so that tool disappears,
    // while filling stays but offers just the entries. The arrow cursor shows that no text can be
    // typed, and the beam marks the plain text column.
    TEST_F(TableToolsTest, AListOnlyDropDownLimitsTheToolsAndTheCursor)
    {
        fill("AB", { "Red", "Green", "Red" });
        table.column_dropdown_set(0, colours_dropdown(true));
        EXPECT_TRUE(table.column_dropdown_list_only(0));
        Menu menu;
        table.column_menu_add(menu, 0);
        EXPECT_FALSE(has(menu, "Trim column whitespace"));
        EXPECT_TRUE(has(menu, "Set entire column"));
        struct Case {
            int32_t column;
            int32_t cursor;
        } const cases[] = { { 0, os::IDC_ARROW }, { 1, os::IDC_IBEAM } };
        for (const Case& c : cases)
            EXPECT_EQ(table.cursor_at_point(cell_point(0, c.column)), c.cursor) << c.column;
        // Disabling overrides the column's kind: the same point that gave a beam now gives the
        // "no" cursor.
        table.cell_enabled_set(0, 1, false);
        EXPECT_EQ(table.cursor_at_point(cell_point(0, 1)), os::IDC_NO);
        const Rect header = table.column_get(0)->header.bounds_get();
        EXPECT_EQ(table.cursor_at_point(Point { header.right + 1, header.top + 2 }), os::IDC_SIZEWE);
        // The fill dialog offers only the entries.
        table.scripts.push_back([](DialogBuilder& b) {
            EXPECT_FALSE(b.control_find("fill_numbers")->enabled_get());
            EXPECT_FALSE(b.control_find("fill_guids")->enabled_get());
            auto* text = dynamic_cast<ComboboxControl*>(b.control_find("text"));
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(text->editable_is());
            // Entry 1 is "Green", counted from 0, and with the default scope it replaces all three
            // cells.
            text->entry_select(1);
        });
        table.column_fill(0);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "Green", "Green", "Green" }));
    }

    // The range skips the text that is no date and the empty cell. Only years and hours are
    // compared with the parsed texts, so the result does not depend on whether the day or the
    // month is written first.
    TEST_F(TableToolsTest, DatesGoInAndOutOfCellsAndBoundTheColumn)
    {
        fill("A", { "3/4/2021 10:00", "not a date", "1/2/2020", "" });
        table.column_sort_kind_set(0, TABLE_SORT_DATE);
        DateTime earliest;
        DateTime latest;
        ASSERT_TRUE(table.column_date_range(0, earliest, latest));
        EXPECT_EQ(earliest.date.year, 2020);
        EXPECT_EQ(earliest.time.hour, 0) << "a date without a time counts as midnight";
        EXPECT_EQ(latest.date.year, 2021);
        EXPECT_EQ(latest.time.hour, 10);
        DateTime value;
        EXPECT_FALSE(table.cell_date_get(1, 0, value));
        ASSERT_TRUE(table.cell_date_set(3, 0, latest));
        ASSERT_TRUE(table.cell_date_get(3, 0, value));
        EXPECT_EQ(value.date.compare(latest.date), 0);
        // Storing an invalid date succeeds and clears the cell, so the return value tells that the
        // cell was written, not that it now holds a date.
        EXPECT_TRUE(table.cell_date_set(3, 0, DateTime()));
        EXPECT_TRUE(table.cell_text_is_empty(3, 0)) << "an invalid date stores an empty text";
        const std::string report = narrow_of(table.statistics_text_get());
        EXPECT_NE(report.find("Column \"A\" earliest date:\t"), std::string::npos) << report;
    }

    // The edit runs in column 1 while column 0 is filled. The typed text has to be stored before
    // the rows change, and it must survive the command; the editor then returns to the same cell.
    TEST_F(TableToolsTest, AColumnCommandCommitsTheRunningEdit)
    {
        fill("AB", { "x", "y" });
        ASSERT_TRUE(table.cell_edit_begin(0, 1));
        dynamic_cast<EditboxControl*>(table.editor_get())->text_set("typed");
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "z"); });
        table.column_fill(0);
        EXPECT_STREQ(table.cell_text_get(0, 1).data(), "typed");
        EXPECT_TRUE(table.cell_editing_is(0, 1)) << "the edit starts again afterwards";
    }

} // namespace

namespace {

    // The cell stores the glyph as a decimal number in its text: "12" is read into the editor as
    // 12, and the chosen 35 is written back as "35" once the edit moves to another cell.
    TEST_F(TableToolsTest, AGlyphCellIsEditedWithTheGlyphList)
    {
        table.column_glyph_add("Icon", 0, 0, 1.0);
        table.column_text_add("Name", 0, 0, 1.0);
        table.rows_append(2);
        table.cell_text_set(0, 0, "12");
        table.relayout(0);
        ASSERT_TRUE(table.cell_edit_begin(0, 0));
        auto* glyphs = dynamic_cast<GlyphCombobox*>(table.editor_get());
        ASSERT_NE(glyphs, nullptr);
        Var value;
        glyphs->value_get(value);
        EXPECT_EQ(value.to_int(), 12);
        glyphs->value_set(Var(35));
        ASSERT_TRUE(table.cell_edit_begin(0, 1));
        EXPECT_STREQ(table.cell_text_get(0, 0).data(), "35");
        EXPECT_EQ(dynamic_cast<GlyphCombobox*>(table.editor_get()), nullptr)
            << "a text column gets an editbox again";
    }

} // namespace

namespace {

    TEST_F(TableToolsTest, TheStockFeatureButtonsCarryTheirCommandsAndFlags)
    {
        // The vectors run in parallel, one element per button, and captions gives the number of
        // buttons expected. table_flags is what the table as a whole must show after the buttons
        // were added, since some of these calls also switch on the matching table behaviour.
        struct Case {
            std::function<void(TableControl&)> add;
            std::vector<std::string> captions;
            std::vector<int32_t> commands;
            std::vector<uint32_t> flags;
            uint32_t table_flags;
        } const cases[] = {
            { [](TableControl& t) { t.add_row_button_add(0); }, { "Add" }, { ROW_ADD }, { 0 }, 0x2804 },
            { [](TableControl& t) { t.delete_row_button_add(1); }, { "Delete" }, { ROW_DELETE }, { 0x4 },
                0x8 },
            { [](TableControl& t) { t.move_buttons_add(0, 0x80); }, { "Move Up", "Move Down" },
                { ROW_MOVE_UP, ROW_MOVE_DOWN }, { 0xC4, 0xC4 }, 0x200 },
            { [](TableControl& t) { t.move_buttons_add(4, 0); }, { "", "" }, { ROW_MOVE_UP, ROW_MOVE_DOWN },
                { 0x264, 0x264 }, 0x200 },
            { [](TableControl& t) { t.help_feature_button_add("Tables"); }, { "Help" },
                { COMMAND_CONTROL_HELP }, { 0 }, 0 },
            { [](TableControl& t) { t.menu_feature_button_add(); }, { "" }, { COMMAND_MENU_BUTTON }, { 0 },
                0 },
        };
        for (const Case& c : cases) {
            // A new table for each case, because the table flags add up: the 0x8 of the Delete
            // button would otherwise still be set when the next case is compared.
            ScriptedTable fresh;
            fresh.window_set(window.get());
            fresh.column_text_add("A", 0, 0, 1.0);
            c.add(fresh);
            ASSERT_EQ(fresh.feature_button_count(), int32_t(c.captions.size()));
            for (size_t i = 0; i < c.captions.size(); ++i) {
                SCOPED_TRACE(c.captions[i]);
                EXPECT_EQ(
                    std::string(fresh.feature_button_get(int32_t(i))->text_get().data()), c.captions[i]);
                EXPECT_EQ(fresh.feature_button_get(int32_t(i))->command_get(BUTTON_CLICK), c.commands[i]);
                EXPECT_EQ(fresh.feature_button_flags_get(int32_t(i)), c.flags[i]);
            }
            EXPECT_EQ(fresh.table_flags_get(), c.table_flags);
        }
        // Side margins of the captions: 0x200 none, 0x800 a quarter (and the layout flag 0x20).
        ScriptedTable fresh;
        fresh.column_text_add("A", 0, 0, 1.0);
        fresh.feature_button_add("x", 1, String(), String(), table_feature::NO_MARGINS, nullptr, String());
        fresh.feature_button_add(
            "y", 2, String(), String(), table_feature::NARROW_MARGINS, nullptr, String());
        EXPECT_EQ(fresh.feature_button_get(0)->caption_margins_get().left, 0.0);
        EXPECT_EQ(fresh.feature_button_get(1)->caption_margins_get().right, 0.25);
        EXPECT_EQ(fresh.feature_button_flags_get(1), table_feature::NARROW_MARGINS | 0x20);
    }

    // Row 0 is selected and has the focus, and row 2 is clicked. Action 0 changes nothing, 1 moves
    // only the focus, 2 adds row 2 to the selection and leaves the focus, and 3 moves both. The
    // starting state is rebuilt for each case, as the click before may have changed it.
    TEST_F(TableToolsTest, TheRightClickActionDecidesWhatARightClickSelects)
    {
        fill("A", { "a", "b", "c" });
        table.selection_mode_rows_set();
        struct Case {
            int32_t action;
            std::vector<int32_t> selected;
            int32_t focus_row;
        } const cases[] = {
            { 0, { 0 }, 0 },
            { 1, { 0 }, 2 },
            { 2, { 0, 2 }, 0 },
            { 3, { 2 }, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.action);
            table.rows_select_all(false, false);
            table.focus_cell_set(0, 0, table_focus::NO_EDIT);
            table.row_selected_set(0, true, 0);
            table.right_click_action_set(c.action);
            const Point point = cell_point(2, 0);
            table.mouse_right_click(point.x, point.y, 0);
            EXPECT_EQ(table.selected_rows_get(0), c.selected);
            EXPECT_EQ(table.focus_row_get(), c.focus_row);
        }
    }

    // The pointer goes to the same point before and after the setting is switched on, so only the
    // setting can explain the difference.
    TEST_F(TableToolsTest, HotCellsFollowThePointerOnlyWithTheSetting)
    {
        fill("AB", { "a", "b" });
        const Point point = cell_point(1, 1);
        table.mouse_move(point.x, point.y, 0);
        EXPECT_EQ(table.hot_row_get(), -1) << "the setting is off";
        setting_write(
            SETTING_SEPARATE_HOT, Var(int32_t(1)), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
        table.mouse_move(point.x, point.y, 0);
        EXPECT_EQ(table.hot_row_get(), 1);
        EXPECT_EQ(table.hot_column_get(), 1);
        table.mouse_leave();
        EXPECT_EQ(table.hot_row_get(), -1);
        // The setting outlives the table, so it is put back for the tests that follow. The checks
        // above are EXPECTs, which carry on after a failure, so this line is still reached.
        setting_write(
            SETTING_SEPARATE_HOT, Var(int32_t(0)), SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
    }

    // The same two rows are offered in two forms. As text, the line break stands only between the
    // rows, unlike in a copied column, where it also ends the last line. As a file list, each name
    // ends with a null and one more null closes the list.
    TEST_F(TableToolsTest, DraggedRowsOfferTheirTextsAndAMoveDeletesThem)
    {
        fill("A", { "a", "b", "c" });
        table.selection_mode_rows_set();
        table.row_selected_set(0, true, 0);
        table.row_selected_set(2, true, 0);
        table.drag_format_set(wnd::CLIPBOARD_TEXT, 0);
        String text;
        ASSERT_TRUE(table.drag_data_fill(text));
        EXPECT_EQ(narrow_of(text), "a\r\nc");
        table.drag_format_set(wnd::CLIPBOARD_HDROP, 0);
        ASSERT_TRUE(table.drag_data_fill(text));
        // The length 5 has to be given: "a", null, "c", null, null. Without it the string would
        // stop at the first null and hold just "a".
        EXPECT_EQ(narrow_of(text), std::string("a\0c\0\0", 5));
        // The rows are deleted only when the target reports a move. After a copy all 3 remain;
        // after the move the selected rows 0 and 2 are gone and "b" is left.
        table.drag_end(os::DROPEFFECT_COPY);
        EXPECT_EQ(table.row_count_get(), 3);
        table.drag_end(os::DROPEFFECT_MOVE);
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "b" }));
    }

} // namespace

namespace {

    // "A" matches without regard to case: twice in "a-a" and once in "xa", 3 hits in 2 cells. With
    // the answers Yes, No, Yes the first and the last are replaced, which gives "o-a" and "xo", 2
    // changes and 1 skipped. Stop ends everything at the first question, with no changes and no
    // message.
    TEST_F(TableToolsTest, AColumnSearchReplacesEverywhereOrAsksEachTime)
    {
        struct Case {
            const char* name;
            bool prompt;
            bool all;
            std::vector<int32_t> answers; // Yes 0, No 1, Stop 2
            std::vector<std::string> texts;
            int32_t changes;
            const char* message;
        } const cases[] = {
            { "all at once", false, true, {}, { "o-o", "b", "xo" }, 3,
                "Search Column: 3 changes in 2 cells were made." },
            { "the first hit alone", false, false, {}, { "o-a", "b", "xa" }, 1, nullptr },
            { "asked, one declined", true, true, { 0, 1, 0 }, { "o-a", "b", "xo" }, 2,
                "Search Column: 2 changes in 2 cells, 1 occurrences skipped." },
            { "stopped at once", true, true, { 2 }, { "a-a", "b", "xa" }, 0, nullptr },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScriptedTable fresh;
            fresh.window_set(window.get());
            fresh.font_changed(0);
            fresh.shown_set(true);
            fresh.rect_set(Rect(0, 0, 299, 199));
            fresh.column_text_add("A", 0, 0, 1.0);
            fresh.rows_append(3);
            const char* texts[] = { "a-a", "b", "xa" };
            for (int32_t r = 0; r < 3; ++r)
                fresh.cell_text_set(r, 0, texts[r]);
            fresh.relayout(0);
            // The braces replace the whole queue, so nothing left from the previous case can be
            // used by mistake; the answers and the counter start afresh for the same reason.
            g_search_requests = { { "A", true, "o", c.prompt, c.all } };
            g_prompt_answers = c.answers;
            g_prompts = 0;
            EXPECT_EQ(fresh.column_search(0, false), c.changes);
            std::vector<std::string> now;
            for (int32_t r = 0; r < 3; ++r)
                now.push_back(fresh.cell_text_get(r, 0).data());
            EXPECT_EQ(now, c.texts);
            // Also covers the cases without a prompt, where the list of answers is empty and no
            // question may appear.
            EXPECT_EQ(g_prompts, int32_t(c.answers.size())) << "one question for each hit asked about";
            if (c.message)
                EXPECT_EQ(fresh.messages.back(), c.message);
            else
                EXPECT_TRUE(fresh.messages.empty());
        }
    }

    // The request asks for replacing, but the window was opened with READ_ONLY and keeps that box
    // disabled, so the text stays as it is. As the table selects rows, the match shows up as the
    // selected row. Two failures are kept apart: -1 for a column that does not exist, -2 for a
    // cancelled window.
    TEST_F(TableToolsTest, AReadOnlyColumnIsSearchedButNeverReplaced)
    {
        table.column_text_add("Read", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.selection_mode_rows_set();
        table.rows_append(3);
        table.cell_text_set(2, 0, "needle");
        table.relayout(0);
        g_search_requests.push_back({ "need", true, "x" });
        EXPECT_EQ(table.column_search(0, false), 0);
        EXPECT_EQ(g_search_open_flags, search_open::NO_DIRECTION | search_open::READ_ONLY);
        EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 2 }));
        EXPECT_STREQ(table.cell_text_get(2, 0).data(), "needle");
        g_search_requests.push_back({ "hay" });
        table.column_search(0, false);
        EXPECT_EQ(table.messages.back(), "Search Column: No occurrences found.");
        EXPECT_EQ(table.column_search(5, false), -1);
        EXPECT_EQ(table.column_search(0, false), -2) << "the window was cancelled";
    }

    // Each "?" stands for exactly one character. "cat" matches in row 1, and "CUT" in row 2
    // because case is ignored, while "dog" does not fit the pattern.
    TEST_F(TableToolsTest, AColumnSearchFollowsTheRequestsModeInAUtf16Column)
    {
        table.column_text_add("Wide", table_column_flag::WIDE, 0, 1.0);
        table.rows_append(3);
        const char16_t* texts[] = { u"dog", u"caf\u00e9 cat", u"CUT" };
        for (int32_t r = 0; r < 3; ++r)
            table.cell_text_set_wide(r, 0, String(texts[r]));
        table.relayout(0);
        g_search_requests.push_back({ "c?t", false, "", false, true, SEARCH_QUESTION });
        EXPECT_EQ(table.column_search(0, false), 0);
        EXPECT_EQ(g_search_open_flags, search_open::NO_DIRECTION | search_open::WIDE);
        EXPECT_EQ(editbox_search_spec().advanced_mode, SEARCH_QUESTION);
        EXPECT_EQ(table.focus_row_get(), 1) << "caf\u00e9 holds no c?t; cat does";
        EXPECT_EQ(table.column_search(0, true), 0);
        EXPECT_EQ(table.focus_row_get(), 2) << "case is ignored";
        // In the replacement the letters are taken as written and each "?" is filled from the
        // match: "cat" gives "dag" and "CUT" gives "dUg", with the capital U kept. Replacing all
        // changes both cells although the focus is already on the last row.
        g_search_requests.push_back({ "c?t", true, "d?g", false, true, SEARCH_QUESTION });
        EXPECT_EQ(table.column_search(0, false), 2);
        // The space after the escape ends it. A hexadecimal escape takes in every hex digit that
        // follows, so a letter from a to f directly behind it would become part of the number.
        EXPECT_EQ(narrow_of(table.cell_text_get_wide(1, 0)), std::string("caf\xe9 dag"));
        EXPECT_EQ(narrow_of(table.cell_text_get_wide(2, 0)), "dUg")
            << "each ? takes the character it matched";
    }

} // namespace

namespace {

    // Cell (1, 0) is disabled by itself, and (2, 1) lies in a column marked READ_ONLY. The table
    // takes the press in both cases, yet focus and selection stay on row 0. READ_ONLY_TEXT is
    // weaker: its cells cannot be edited but still take the focus, as the last press shows.
    TEST_F(TableToolsTest, PressesOnDisabledCellsAndReadOnlyColumnsChangeNothing)
    {
        table.column_text_add("Name", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.column_text_add("Locked", table_column_flag::READ_ONLY, 0, 1.0);
        table.selection_mode_rows_set();
        table.rows_append(3);
        table.cell_enabled_set(1, 0, false);
        table.relayout(0);
        table.focus_cell_set(0, 0, table_focus::NO_EDIT);
        table.row_selected_set(0, true, 0);
        for (const Point point : { cell_point(1, 0), cell_point(2, 1) }) {
            EXPECT_TRUE(table.mouse_left_down(point.x, point.y, 0));
            EXPECT_EQ(table.focus_row_get(), 0);
            EXPECT_EQ(table.selected_rows_get(0), (std::vector<int32_t> { 0 }));
        }
        const Point enabled = cell_point(2, 0);
        table.mouse_left_down(enabled.x, enabled.y, 0);
        EXPECT_EQ(table.focus_row_get(), 2);
    }

} // namespace

namespace {

    // Of three dropped files the one named "Thumbs.db" is skipped, so with the existing row there
    // are 3. The new rows are sorted in, and the focus follows the first file of the drop,
    // "z.mp3", to its place in the middle, not the row that is now on top.
    TEST_F(TableToolsTest, DroppedNarrowPathsFillTheDropColumnSortedAndFocused)
    {
        fill("AB", { "m.mp3" });
        table.sort_set(0, true);
        DropInfo drop;
        EXPECT_FALSE(table.files_drop(drop, { String("/x/a.mp3") })) << "no drop column yet";
        table.file_drop_column_set(0);
        // Naming a drop column is also what makes the table announce that it accepts files; before
        // that, a drop is refused.
        EXPECT_TRUE(table.state_has(control_state::ACCEPTS_FILES));
        ASSERT_TRUE(
            table.files_drop(drop, { String("/x/z.mp3"), String("/x/Thumbs.db"), String("/x/a.mp3") }));
        EXPECT_EQ(column_texts(0), (std::vector<std::string> { "/x/a.mp3", "/x/z.mp3", "m.mp3" }));
        EXPECT_EQ(table.row_count_get(), 3) << "the skipped file left no row";
        EXPECT_STREQ(table.cell_text_get(table.focus_row_get(), 0).data(), "/x/z.mp3") << "the first new row";
    }

} // namespace

namespace {

    // A host that answers each request for help by noting its topic, so the test can read which
    // topic the table chose and in what order. Returning true marks the request as handled.
    class HelpHost : public HostWindow {
    public:
        using HostWindow::HostWindow;
        bool control_help(Control*, const String&, const String& topic) override
        {
            topics.push_back(topic.data());
            return true;
        }
        std::vector<std::string> topics;
    };

    // Column 0 has a topic of its own, which wins while the focus is in it. Column 1 has none, so
    // the second request falls back to the topic of the table.
    TEST_F(TableToolsTest, HelpNamesTheFocusColumnsTopicBeforeTheTables)
    {
        HelpHost host(journal);
        ASSERT_TRUE(host.open_visible());
        ScriptedTable help_table;
        help_table.window_set(&host);
        help_table.shown_set(true);
        help_table.rect_set(Rect(0, 0, 199, 99));
        help_table.column_text_add("A", 0, 0, 1.0);
        help_table.column_text_add("B", 0, 0, 1.0);
        help_table.rows_append(1);
        help_table.help_topic_set(String(), "table-topic");
        help_table.column_help_topic_set(0, String(), "column-topic");
        ASSERT_TRUE(help_table.focus_cell_set(0, 0, table_focus::NO_EDIT));
        help_table.help_open();
        help_table.focus_cell_set(0, 1, table_focus::NO_EDIT);
        help_table.help_open();
        EXPECT_EQ(host.topics, (std::vector<std::string> { "column-topic", "table-topic" }));
    }

} // namespace

namespace {

    // With a cell in focus the search goes cell by cell. From (0, 0) it passes the read-only (0,
    // 1) and finds "KEY" in (0, 2). The next time, row 2 has the text only in the read-only
    // column, so it wraps to (0, 0). Both hits are in row 0, which is why the column is checked as
    // well.
    TEST_F(TableToolsTest, ATableSearchLooksAtTheEditableColumnsAfterTheFocusCell)
    {
        table.column_text_add("Edit", 0, 0, 1.0);
        table.column_text_add("Read", table_column_flag::READ_ONLY_TEXT, 0, 1.0);
        table.column_text_add("More", 0, 0, 1.0);
        table.rows_append(3);
        table.cell_text_set(0, 0, "key");
        table.cell_text_set(0, 1, "key");
        table.cell_text_set(0, 2, "KEY");
        table.cell_text_set(2, 1, "key");
        table.relayout(0);
        table.focus_cell_set(0, 0, table_focus::NO_EDIT);
        table.scripts.push_back([](DialogBuilder& b) { text_set(b, "text", "key"); });
        struct Case {
            uint32_t search_flags;
            int32_t row, column;
        } const cases[] = {
            { 0, 0, 2 }, // after the focus column, skipping the read-only one, ignoring case
            { 0, 0, 0 }, // wrapped round to the focus row's first cell
        };
        // Only the first search takes the script and enters "key"; the second repeats that text
        // without a dialog.
        bool first = true;
        for (const Case& c : cases) {
            table.search_flags_set(c.search_flags);
            EXPECT_EQ(table.table_search(first), c.row);
            first = false;
            EXPECT_EQ(table.focus_row_get(), c.row);
            EXPECT_EQ(table.focus_column_get(), c.column);
        }
        // Selecting rows: the read-only column counts only with bit 1.
        table.selection_mode_row_set();
        table.selected_row_set(0);
        // From row 0, the next match is the "key" in the read-only column of row 2. With 0x3 that
        // cell counts and the result is 2; with 0x1 it does not, and the search comes all the way
        // round to row 0.
        table.search_flags_set(0x3);
        EXPECT_EQ(table.table_search(false), 2);
        table.selected_row_set(0);
        table.search_flags_set(0x1);
        EXPECT_EQ(table.table_search(false), 0) << "wrapped to the selected row itself";
    }

} // namespace

} // namespace table_tools_test
