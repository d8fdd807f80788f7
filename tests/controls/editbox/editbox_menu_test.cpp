// The editbox's context menu: which edit entries, options and tools show in which state, the texts
// with and without shortcuts, and the commands the entries send.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_macros.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/window/menu.h"
#include "tests/controls/editbox_fixture.h"

#include <algorithm>
#include <vector>

namespace editbox_menu_test {

namespace {

    // Gives one text per option in menu order, so an index in the result is also the option's
    // index in the menu. An option whose text has no data becomes an empty string, because a
    // std::string must not be built from a null pointer.
    std::vector<std::string> texts_of(Menu& menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu.count(); ++i)
            out.push_back(menu.option_get(i)->text_get().data() ? menu.option_get(i)->text_get().data() : "");
        return out;
    }

    // Compares the whole text, including the tab and the shortcut behind it, so "Copy all" does
    // not match "Copy all\tCtrl+C". Only the menu's own options are searched; entries in submenus
    // need submenu_of first.
    bool has(Menu& menu, const char* text)
    {
        const std::vector<std::string> all = texts_of(menu);
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Returns the first option with this title that really has a submenu, or null if there is
    // none. The pointer is borrowed from the menu and ends with it.
    Menu* submenu_of(Menu& menu, const char* title)
    {
        for (int32_t i = 0; i < menu.count(); ++i)
            if (menu.option_get(i)->submenu.get() && menu.option_get(i)->text_get() == String(title))
                return menu.option_get(i)->submenu.get();
        return nullptr;
    }

    // Adds to the fixture a way to build the menu for the current box as often as a test needs it.
    class EditboxMenuTest : public EditboxFixture {
    protected:
        Menu& build()
        {
            // The new menu replaces the one from the previous call, so references and submenu
            // pointers taken from an earlier build() must not be used afterwards.
            menu = std::make_unique<Menu>();
            box->context_menu_options(*menu, Point { 0, 0 }, 0);
            return *menu;
        }
        // Owns the menu last built, which keeps the reference returned by build() valid until the
        // next call or the end of the test.
        std::unique_ptr<Menu> menu;
    };

    TEST_F(EditboxMenuTest, EditEntriesFollowTheState)
    {
        // A row lists just the entries that its state decides, not the full menu. The setup is a
        // plain function pointer, so the lambdas cannot capture and get the box as their argument.
        struct Case {
            const char* name;
            void (*setup)(EditboxControl&);
            std::vector<const char*> shown;
            std::vector<const char*> hidden;
        };
        const Case cases[] = {
            { "read-only multi-line with a selection",
                [](EditboxControl& b) {
                    b.multi_line_set(true);
                    b.text_set("one two");
                    // The flag is set after the text and before the selection: a read-only box
                    // still has a selection to copy or drop, but loses the entries that would
                    // change the text.
                    b.edit_flags |= editbox_flags::READ_ONLY;
                    b.selection_set(0, 3);
                },
                { "Copy\tCtrl+C", "Deselect" },
                { "Cut\tCtrl+X", "Cut line\tCtrl+X", "Paste\tCtrl+V", "&Undo\tCtrl+Z",
                    "Select &all\tCtrl+A" } },
            { "empty with text on the clipboard",
                [](EditboxControl&) { wnd::clipboard_text_set(String("clip"), 0); }, { "Paste\tCtrl+V" },
                { "Copy all\tCtrl+C", "Select &all\tCtrl+A", "Deselect" } },
            { "text, nothing selected", [](EditboxControl& b) { b.text_set("abc"); },
                { "Copy all\tCtrl+C", "Select &all\tCtrl+A" },
                { "Cut\tCtrl+X", "Cut line\tCtrl+X", "Paste\tCtrl+V" } },
            { "multi-line, nothing selected",
                [](EditboxControl& b) {
                    // With several lines and no selection, "Cut line" takes the place of "Cut".
                    // The single-line row above gets neither of the two.
                    b.multi_line_set(true);
                    b.text_set("abc");
                },
                { "Cut line\tCtrl+X", "Copy all\tCtrl+C" }, { "Cut\tCtrl+X" } },
            { "all selected",
                [](EditboxControl& b) {
                    b.text_set("abc");
                    // Once everything is selected there is nothing more to select, so that entry
                    // goes, and "Copy all" becomes plain "Copy".
                    b.select_all(false);
                },
                { "Cut\tCtrl+X", "Copy\tCtrl+C" }, { "Select &all\tCtrl+A" } },
            { "not a tab stop",
                [](EditboxControl& b) {
                    b.text_set("abc");
                    // The entry itself stays, but its text loses the shortcut. The row therefore
                    // expects the short text and refuses the long one.
                    b.tabstop_set(false);
                },
                { "Copy all" }, { "Copy all\tCtrl+C" } },
            { "password",
                [](EditboxControl& b) {
                    // Neither form of "Copy all" may appear, with or without the shortcut, since
                    // copying would reveal the hidden text. Selecting it is still offered.
                    b.password_set();
                    b.text_set("secret");
                },
                { "Select &all\tCtrl+A" }, { "Copy all\tCtrl+C", "Copy all" } },
            { "after typing", [](EditboxControl& b) { b.key_down('x', 0); }, { "&Undo\tCtrl+Z" },
                { "&Redo\tCtrl+Y" } },
            { "disabled",
                [](EditboxControl& b) {
                    b.text_set("abc");
                    // Disabling keeps the entry that only reads the text and drops those that
                    // select or cut.
                    b.enabled_set(false);
                },
                { "Copy all\tCtrl+C" }, { "Select &all\tCtrl+A", "Cut line\tCtrl+X" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each row gets a new box, so that flags, selection and undo steps of one row do not
            // reach the next.
            box = std::make_unique<EditboxControl>();
            attach(*box);
            // The clipboard outlives the box, so it is emptied for each row. This has to come
            // before the setup, because one row puts its own text there to make "Paste" appear.
            wnd::clipboard_clear();
            c.setup(*box);
            Menu& built = build();
            for (const char* text : c.shown)
                EXPECT_TRUE(has(built, text)) << text;
            for (const char* text : c.hidden)
                EXPECT_FALSE(has(built, text)) << text;
        }
    }

    TEST_F(EditboxMenuTest, OptionsAndToolsSitInTheirSubmenus)
    {
        box->multi_line_set(true);
        box->edit_flags |= 0x20000; // offers "Word wrap"
        box->edit_flags2 |= editbox_flags2::UNICODE_OPTION;
        box->text_set("line 7");
        Menu& built = build();
        Menu* options = submenu_of(built, "Editbox options");
        ASSERT_NE(options, nullptr);
        // Comparing the whole list fixes the order as well as the texts. The checks by index below
        // depend on it: 0 is the pitch, 1 the insert mode, 2 the word wrap and 3 Unicode.
        EXPECT_EQ(texts_of(*options),
            (std::vector<std::string> { "Fixed pitch", "Insert mode\tInsert", "Word wrap", "Unicode" }));
        EXPECT_FALSE(options->option_get(0)->is_checked());
        // The insert mode is shared by all editboxes, so the check mark is compared with its
        // current value and not with a fixed one.
        EXPECT_EQ(options->option_get(1)->is_checked(), EditboxControl::insert_mode_global);
        EXPECT_TRUE(options->option_get(2)->is_checked()) << "a multi-line editbox starts with word wrap";
        EXPECT_FALSE(options->option_get(3)->is_checked());

        Menu* tools = submenu_of(built, "Editbox tools");
        // An ASSERT leaves the test at once, so the pointer is not used when the submenu is
        // missing.
        ASSERT_NE(tools, nullptr);
        EXPECT_TRUE(has(*tools, "&Bookmark-set\tCtrl+Shift+B"));
        EXPECT_FALSE(has(*tools, "Bookmark-return\tCtrl+B")) << "no bookmark yet";
        EXPECT_TRUE(has(*tools, "Delete current line\tCtrl+Q"));
        // The case tools are two levels down: the lookup starts from the tools submenu, not from
        // the menu itself.
        Menu* cases = submenu_of(*tools, "Convert case");
        ASSERT_NE(cases, nullptr);
        EXPECT_TRUE(has(*cases, "Convert all to upper case\tCtrl+Shift+U"));
        Menu* more = submenu_of(*tools, "More tools");
        ASSERT_NE(more, nullptr);
        // The integer steps first, then the text tools of the paragraphs and lines.
        const std::vector<std::string> more_texts = texts_of(*more);
        // Guards the range below, which reads the first two texts and must not run past the end of
        // the vector.
        ASSERT_GE(more_texts.size(), size_t(3));
        EXPECT_EQ(std::vector<std::string>(more_texts.begin(), more_texts.begin() + 2),
            (std::vector<std::string> {
                "Integer/decrement\tCtrl+Alt+Minus", "Integer/increment\tCtrl+Alt+Plus" }));
        EXPECT_TRUE(has(*more, "&Normalize spaces"));
        EXPECT_EQ(more->option_get(1)->value, 2);

        // A read-only editbox has no "More tools"; a number field puts its tools straight in the menu.
        box->edit_flags |= editbox_flags::READ_ONLY;
        // This build destroys the menu that the pointers above refer to, so the submenus are
        // looked up again from the new one.
        Menu& read_only = build();
        Menu* read_only_tools = submenu_of(read_only, "Editbox tools");
        // Either outcome is accepted: no tools submenu at all, or one without "More tools". The
        // null test comes first so that a missing submenu is not dereferenced.
        EXPECT_TRUE(read_only_tools == nullptr || submenu_of(*read_only_tools, "More tools") == nullptr);
        EXPECT_FALSE(has(*submenu_of(read_only, "Editbox options"), "Insert mode\tInsert"));

        // A new box drops the multi-line mode and the read-only flag set above, so that only the
        // range decides what this menu shows.
        box = std::make_unique<EditboxControl>();
        attach(*box);
        box->range_set(0, 10);
        box->text_set("4");
        Menu& number = build();
        EXPECT_EQ(submenu_of(number, "Editbox tools"), nullptr);
        EXPECT_FALSE(has(number, "More tools")) << "no integer tools in a field with a spin kind";
    }

    TEST_F(EditboxMenuTest, SavingIsOfferedBySaveMode)
    {
        // The two flags stand for entries in different places, one in the tools submenu and one in
        // the menu itself. No row expects both, as mode 3 swaps one for the other.
        struct Case {
            int32_t save_mode;
            bool multi_line;
            const char* text;
            bool save_to_file; // among the tools
            bool save_as; // among the edit entries
        };
        const Case cases[] = {
            { 0, true, "", true, false }, // an enabled multi-line box, even empty
            { 0, false, "x", false, false }, // single-line
            { 1, false, "x", true, false }, // any box with text
            { 1, true, "", false, false }, // but not an empty one
            { 2, true, "x", false, false }, // never
            { 3, true, "x", false, true }, // "Save as" instead
            { 3, true, "", false, false },
        };
        for (const Case& c : cases) {
            // Names the mode, the line kind and the text of the row in a failure message, since
            // the rows have no names of their own.
            SCOPED_TRACE(testing::Message()
                << "save mode " << c.save_mode << (c.multi_line ? " multi" : " single") << " '" << c.text
                << "'");
            box = std::make_unique<EditboxControl>();
            attach(*box);
            box->multi_line_set(c.multi_line);
            box->save_mode = c.save_mode;
            box->text_set(c.text);
            Menu& built = build();
            Menu* tools = submenu_of(built, "Editbox tools");
            // A missing tools submenu counts as "not offered", so a row that expects false passes
            // whether the submenu is absent or merely lacks the entry.
            EXPECT_EQ(tools != nullptr && has(*tools, "Save to file"), c.save_to_file);
            EXPECT_EQ(has(built, "Save as"), c.save_as);
        }
    }

    TEST_F(EditboxMenuTest, AStaticTextOffersNoSavePrintOrSpeak)
    {
        auto text = std::make_unique<StaticEditbox>();
        attach(*text);
        text->text_set("A static text\r\nof two lines");
        // The fixture's build() works on its own box, so this test fills a local menu from the
        // static text directly.
        Menu built;
        text->context_menu_options(built, Point { 0, 0 }, 0);
        std::vector<std::string> all = texts_of(built);
        // The tools are added to the same list if there are any, so that one search per refused
        // text covers both the menu and its tools submenu.
        if (Menu* tools = submenu_of(built, "Editbox tools")) {
            const std::vector<std::string> more = texts_of(*tools);
            all.insert(all.end(), more.begin(), more.end());
        }
        for (const char* refused : { "Save to file", "Save as", "&Print", "Speak\tAlt+Shift+S" })
            EXPECT_EQ(std::find(all.begin(), all.end(), refused), all.end()) << refused;
        // Mode 2 is the one that offered no saving in the table of the previous test, even for a
        // multi-line box with text.
        EXPECT_EQ(text->save_mode, 2);
    }

    TEST_F(EditboxMenuTest, CommandsActOnTheEditbox)
    {
        // The steps below build on each other: each starts from the text, caret and clipboard the
        // one before it left, so their order matters.
        box->text_set("alpha 41");
        EXPECT_TRUE(box->command_handle(editbox_command::COPY));
        String clip;
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "alpha 41") << "Copy all copies the whole text";

        EXPECT_TRUE(box->command_handle(editbox_command::SELECT_ALL));
        EXPECT_TRUE(box->whole_text_selected());
        // Puts the caret between the 4 and the 1 and drops the selection. The increment then works
        // on the whole number around the caret, 41 to 42, not on the digit beside it.
        box->caret_move(7, true);
        box->selection_clear();
        EXPECT_TRUE(box->command_handle(editbox_command::INTEGER_INCREMENT));
        EXPECT_EQ(text(), "alpha 42");
        // With nothing selected the conversion covers the whole text. The undo after it takes back
        // this one step and leaves the increment in place, hence "alpha 42" and not 41.
        EXPECT_TRUE(box->command_handle(editbox_command::UPPER_CASE));
        EXPECT_EQ(text(), "ALPHA 42");
        EXPECT_TRUE(box->command_handle(editbox_command::UNDO));
        EXPECT_EQ(text(), "alpha 42");

        // The mode is static and outlives this box. It is compared with its value at the start,
        // and the second command switches it back so that later tests find it as it was.
        const bool insert = EditboxControl::insert_mode_global;
        EXPECT_TRUE(box->command_handle(editbox_command::INSERT_MODE));
        EXPECT_NE(EditboxControl::insert_mode_global, insert);
        box->command_handle(editbox_command::INSERT_MODE);
        EXPECT_EQ(EditboxControl::insert_mode_global, insert);

        EXPECT_TRUE(box->command_handle(editbox_command::FIXED_PITCH));
        EXPECT_TRUE(box->state_has(control_state::FIXED_PITCH));
        // The switch to wide text must keep the content, so the text is compared again right after
        // it.
        EXPECT_TRUE(box->command_handle(editbox_command::UNICODE));
        EXPECT_TRUE(box->wide_is());
        EXPECT_EQ(text(), "alpha 42");

        // The cut needs a selection. It leaves the box empty and the text on the clipboard, from
        // where the paste brings the same text back.
        box->select_all(false);
        EXPECT_TRUE(box->command_handle(editbox_command::CUT));
        EXPECT_EQ(text(), "");
        wnd::clipboard_text_get(clip);
        EXPECT_STREQ(clip.data(), "alpha 42");
        EXPECT_TRUE(box->command_handle(editbox_command::PASTE));
        EXPECT_EQ(text(), "alpha 42");
        EXPECT_FALSE(box->command_handle(11000 + 999)) << "not an editbox command";
    }

    TEST_F(EditboxMenuTest, CalculatorIsOfferedOnlyWhenOneIsInstalled)
    {
        box->text_set("3");
        Menu* tools = submenu_of(build(), "Editbox tools");
        EXPECT_TRUE(tools == nullptr || !has(*tools, "Calcu&lator\tCtrl+L"));
        // Stands in for a calculator window: it shows nothing, reports success and gives 1, so the
        // command must replace the 3 in the box with "1".
        editbox_calculator_set([](Window*, double, bool, double& result) {
            result = 1;
            return true;
        });
        // Whether the entry appears is decided while the menu is built, so installing a calculator
        // shows only in a new menu. The old tools pointer ended with the old menu and is fetched
        // again.
        tools = submenu_of(build(), "Editbox tools");
        ASSERT_NE(tools, nullptr);
        EXPECT_TRUE(has(*tools, "Calcu&lator\tCtrl+L"));
        EXPECT_TRUE(box->command_handle(editbox_command::CALCULATOR));
        EXPECT_EQ(text(), "1");
        // The calculator is not tied to a box, so it is taken out again before other tests build
        // their menus.
        editbox_calculator_set(nullptr);
    }

    // The search entries (with the search window installed), the statistics and the other tools of the
    // keys, each under its own conditions; the entries of the edit group and of the tools together.
    TEST_F(EditboxMenuTest, SearchStatisticsAndTheOtherToolsOfTheKeysAreOffered)
    {
        // Static, because the lambdas below capture nothing and could not reach an ordinary local
        // variable. It therefore also keeps its value between rows and has to be reset by hand.
        static bool s_pending = false;
        const ControlDialogHooks saved = control_dialog_hooks();
        // Starts from a copy of the current hooks, so only the three search hooks change and the
        // others stay as installed. The saved set is put back at the end.
        ControlDialogHooks hooks = saved;
        hooks.editbox_search_show = [](EditboxControl&, bool) { return true; };
        hooks.editbox_search_continue = [](EditboxControl&, bool) { return true; };
        hooks.editbox_search_pending = [] { return s_pending; };
        control_dialog_hooks_set(hooks);
        // The stubs do next to nothing: this test only reads which entries a menu offers and sends
        // no command, so it is enough that something is installed.
        editbox_statistics_window_set([](Window*, const String&, const String&) {});
        editbox_macro_manager_set([](Window*) { return 0; });
        editbox_character_map_set([](EditboxControl&, char16_t) { return false; });

        const char* search = "&Search\tCtrl+F";
        const char* replace = "Search and &replace\tCtrl+R";
        const char* more = "&Continue search\tF3";
        // The form with the shortcut. Rows that name plain "Statistics" mean the entry without its
        // key, which counts as a different text here.
        const char* statistics = "Statistics\tCtrl+S";
        const char* hyperlink = "Visit hyperlink\tCtrl+H";
        const char* spell = "Sp&ell check\tCtrl+E";
        const char* record = "&Macro-record\tCtrl+Shift+R";
        const char* manager = "Macro manager\tCtrl+Shift+M";
        const char* characters = "Character map\tCtrl+M";
        struct Case {
            const char* name;
            void (*setup)(EditboxControl&);
            std::vector<const char*> shown;
            std::vector<const char*> hidden;
        };
        const Case cases[] = {
            { "multi-line with text", [](EditboxControl& b) { b.text_set("one two"); },
                { search, replace, statistics, spell, record, manager, characters }, { more, hyperlink } },
            { "a search to continue",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    // The pending flag alone adds the continue entry: the first row has the same
                    // text without it and expects that entry to be missing.
                    s_pending = true;
                },
                { search, replace, more }, {} },
            { "read-only",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    b.edit_flags |= editbox_flags::READ_ONLY;
                },
                { search, statistics }, { replace, spell, record, manager } },
            { "single-line",
                [](EditboxControl& b) {
                    // Undoes the multi-line mode that the loop sets before each setup. Without
                    // several lines the search entries go, while the statistics remain.
                    b.multi_line_set(false);
                    b.text_set("one two");
                },
                { statistics }, { search, replace, more } },
            { "empty", [](EditboxControl&) {}, { record },
                { search, replace, statistics, "Statistics", spell } },
            { "no search (0x400)",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    b.edit_flags2 |= editbox_flags2::NO_SEARCH;
                },
                { statistics }, { search, replace, more } },
            { "disabled",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    b.enabled_set(false);
                },
                { statistics }, { search, replace, spell, record } },
            { "no statistics (0x200000)",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    b.edit_flags |= editbox_flags::NO_STATISTICS;
                },
                { search }, { statistics, "Statistics" } },
            { "not a tab stop",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    b.tabstop_set(false);
                },
                { "Statistics" }, { statistics } },
            { "Ctrl+S not the statistics key (0x20)",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    // Only the shortcut disappears from the text and the entry stays, unlike
                    // NO_STATISTICS above, which removes the entry in both forms.
                    b.edit_flags2 |= editbox_flags2::NO_STATISTICS_KEY;
                },
                { "Statistics" }, { statistics } },
            { "a hyperlink at the caret",
                [](EditboxControl& b) {
                    b.text_set("see http://example.com/a now");
                    // An empty selection just places the caret. The address runs from index 4 to
                    // 23, so 9 lies inside it.
                    b.selection_set(9, 9);
                },
                { hyperlink }, {} },
            { "no macros, no spell check, no character map",
                [](EditboxControl& b) {
                    b.text_set("one two");
                    // The macro flag takes away both recording and the manager. The character map
                    // has its flag in the other field, edit_flags, so the two fields are set
                    // separately.
                    b.edit_flags2 |= editbox_flags2::NO_MACROS | editbox_flags2::NO_SPELL_CHECK;
                    b.edit_flags |= editbox_flags::NO_CHARACTER_MAP;
                },
                { search }, { record, manager, spell, characters } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Clears what the row with the pending search left behind. It must happen before the
            // setup, which may set it again.
            s_pending = false;
            box = std::make_unique<EditboxControl>();
            attach(*box);
            // Multi-line is the default of these rows and is set before the setup, so that a row
            // can still turn it off.
            box->multi_line_set(true);
            c.setup(*box);
            Menu& built = build();
            std::vector<std::string> all = texts_of(built);
            // The entries are spread over the menu and its tools submenu, and a row does not say
            // which, so both are searched as one list. Deeper submenus are left out.
            if (Menu* tools = submenu_of(built, "Editbox tools")) {
                const std::vector<std::string> more_texts = texts_of(*tools);
                all.insert(all.end(), more_texts.begin(), more_texts.end());
            }
            const auto offered
                = [&](const char* text) { return std::find(all.begin(), all.end(), text) != all.end(); };
            for (const char* text : c.shown)
                EXPECT_TRUE(offered(text)) << text;
            for (const char* text : c.hidden)
                EXPECT_FALSE(offered(text)) << text;
        }
        // The search entries follow Deselect in the edit group and send the search commands.
        box = std::make_unique<EditboxControl>();
        attach(*box);
        box->multi_line_set(true);
        box->text_set("one two");
        // Needed for the third entry: without a pending search the continue entry would be missing
        // and the run of three could not match.
        s_pending = true;
        Menu& built = build();
        const std::vector<std::string> texts = texts_of(built);
        const auto at = std::find(texts.begin(), texts.end(), search);
        ASSERT_NE(at, texts.end());
        ASSERT_LE(at + 3, texts.end());
        EXPECT_EQ(std::vector<std::string>(at, at + 3), (std::vector<std::string> { search, replace, more }));
        // texts_of gives one text per option, so the position found in the list can be used to
        // fetch the option itself. The three ids then show which command each entry sends.
        const int32_t index = int32_t(at - texts.begin());
        EXPECT_EQ(built.option_get(index)->command_id, 11182);
        EXPECT_EQ(built.option_get(index + 1)->command_id, 11224);
        EXPECT_EQ(built.option_get(index + 2)->command_id, 11173);
        Menu* tools = submenu_of(built, "Editbox tools");
        ASSERT_NE(tools, nullptr);
        // Looks the entry up by its command id instead of its text, then checks the text, so that
        // id and label are tied together. A negative index means it was not found.
        const int32_t statistics_index = tools->index_of(11380);
        ASSERT_GE(statistics_index, 0);
        EXPECT_STREQ(tools->option_get(statistics_index)->text_get().data(), statistics);

        // All of this outlives the test: the static flag, the installed functions and the hooks.
        // They are put back so that later tests do not see search or macro entries from here.
        s_pending = false;
        editbox_statistics_window_set(nullptr);
        editbox_macro_manager_set(nullptr);
        editbox_character_map_set(nullptr);
        control_dialog_hooks_set(saved);
    }

} // namespace

} // namespace editbox_menu_test
