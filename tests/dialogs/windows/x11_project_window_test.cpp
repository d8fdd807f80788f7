// The project window and its dialogs on the X server, driven with real pointer clicks and keys: the
// window with its File and Options menus on the menu bar and the project's path on its caption; the
// Project Properties dialog, whose Title box takes typed text that OK stores; and the named texts
// dialog, where a click on a name shows its text and the name clicked is the one left selected, and a click
// into its editor takes the keys typed; the tree splitter panel with one tree and with two; the busy swirl
// turning over a dialog on the window's timer. Each checks
// the screen read back and saves a picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/bars/busy_swirl.h"
#include "framework/dialogs/windows/named_texts_dialog.h"
#include "framework/dialogs/windows/project_window.h"
#include "framework/window/menu.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace x11_project_window_test {

namespace {

    using x11_dialog::await;

    // The longest time one wait may take, in milliseconds. Showing, focusing and redrawing a
    // window happen some time after the call that asks for them, so the tests poll for a state
    // instead of reading it once. It is a third of the 60000 given to give_up_arm, so a single
    // wait that fails is reported at its own line first.
    constexpr int32_t AWAIT_MS = 20000;

    // A project whose whole content is one list of strings. It answers the questions of the
    // project code from its own fields, so that saving needs no file dialog and the caption goes
    // to whichever window is set.
    class ListProject : public RecordFileProjectApplication {
    public:
        ListProject()
        {
            extension_wide = String(u"sgl");
            application_name_wide = String(u"Song Lists");
            auto_backup = false;
        }
        // Exchanges rows under the one key "Rows" and passes the archive's result on, so a failed
        // exchange is reported to the caller. The second argument is not used.
        bool project_keys_exchange(SettingsArchive& archive, uint32_t) override
        {
            return archive.string_list_exchange("Rows", rows);
        }
        // Takes the place of asking the user for a path. It hands back save_as as it stands; an
        // empty save_as returns false, the answer for no path chosen, so a test has to fill it
        // before it saves.
        bool project_save_as_path_ask(String& path) override
        {
            path = save_as;
            return !path.is_empty();
        }
        // Puts the caption the project code builds onto the window's title, which is where the
        // test reads the file name back.
        void window_caption_set(const String& caption_wide) override
        {
            // The pointer is null until ListWindow's constructor sets it, and a project used
            // without a window keeps it null; the caption is then dropped.
            if (window)
                window->title_set_wide(caption_wide);
        }
        Deque<String> rows;
        String save_as;
        // Not owned. It points back at the ListWindow that holds this project as a member.
        WindowBase* window = nullptr;
    };

    // A project window that carries its own project and menu bar, so that one local variable in a
    // test sets up everything and takes it down again.
    class ListWindow : public ProjectWindow {
    public:
        ListWindow()
        {
            // Set before project_attach, so that a caption set while attaching already finds its
            // window. The members are built by the time this body runs, so handing out the project
            // here is valid.
            project.window = this;
            project_attach(project);
            // A small window, not maximised as a project window is by default.
            size_default_set(60, 20);
            placement_default_get().maximize = false;
        }
        // Closes the window in this body, while project and bar still exist. Members are destroyed
        // after the body and before the ProjectWindow base, so a close left to the base would run
        // with both already gone.
        ~ListWindow() override { controls_release_and_close(); }
        ListProject project;
        MenuBar bar;
    };

    // What a test wants done to the Project Properties dialog once it starts. It sits at namespace
    // level because properties_started, the function given as the hook, has no state of its own.
    // The function it holds captures a test's local variables by reference, so it must not be
    // called after that test ends.
    std::function<void(ProjectPropertiesDialog&)> g_properties_script;
    // The hook itself: it passes the starting dialog to the current script and does nothing while
    // no script is set.
    void properties_started(ProjectPropertiesDialog& dialog)
    {
        if (g_properties_script)
            g_properties_script(dialog);
    }

    // Adds to the dialog fixture a folder for saved projects and the clearing of the properties
    // hook.
    class X11ProjectWindowTest : public X11DialogTest {
    public:
        // Public, so that the free function named_texts_run can reach the main window through the
        // fixture it is given.
        X11MainWindow& main_window_get() { return main_window; }

    protected:
        // Runs also when an ASSERT has left a test half way, which is why the hook and the script
        // are cleared here and not at the end of the test. Otherwise a later test that opens the
        // properties dialog would call a script whose captured variables are gone.
        void TearDown() override
        {
            project_properties_start_hook_set(nullptr);
            g_properties_script = nullptr;
            X11DialogTest::TearDown();
        }
        TestFolder folder;
    };

    // Drives the window from outside in: menus and window first, then a save that gives the
    // project a path, then the modal properties dialog. The dialog blocks project_properties_run
    // until it ends, so its clicks and keys come from the script that the start hook calls.
    TEST_F(X11ProjectWindowTest, WindowMenusAndThePropertiesDialogTakeTypedText)
    {
        ListWindow window;
        // The menus are built into the bar before the bar is given to the window. The window gets
        // only a pointer, which stays good because the bar is its own member.
        window.file_menu_build(window.bar, FILE_MENU_SEPARATOR);
        window.options_menu_build(window.bar);
        window.menu_bar_set(&window.bar);
        ASSERT_TRUE(window.open());
        window.project.project_new();
        window.project.rows.add(String("first song"));
        // Must come before project_save: the new project has no path yet, and an empty save_as
        // would make project_save_as_path_ask return false.
        window.project.save_as = String(folder.at("evening.sgl").c_str());
        ASSERT_TRUE(window.project.project_save(0));
        const os::WindowHandle handle = window.handle_get();
        ASSERT_TRUE(await(
            handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
        // Searches for the file name instead of comparing the whole title, so the caption may hold
        // other text around it. The string is built from pointer and length because find needs a
        // std::u16string.
        EXPECT_NE(
            std::u16string(window.title_wide_get().data_wide(), size_t(window.title_wide_get().length_wide()))
                .find(u"evening.sgl"),
            std::u16string::npos);
        // The menu bar shows its two titles: text in more than two colours along its top.
        const os::Rect frame = os::window_rect_get(handle);
        // A visible window may not be painted yet, so the screen is read again until the picture
        // is there. The whole window rectangle is read and needs at least four colours; an image
        // of width 0 counts as not ready.
        ASSERT_TRUE(await(
            handle,
            [&] {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(frame);
                return image.width() > 0 && image.colours_in(image.rect) > 3;
            },
            AWAIT_MS));
        EXPECT_TRUE(x11_dialog::screenshot_save(frame, "project_window"));

        // Set by the script and checked after the dialog has ended, so that the test cannot pass
        // with a dialog that nobody drove.
        bool ran = false;
        // An ASSERT that fails in here returns from this lambda only, not from the test. The lines
        // after project_properties_run still execute, and their checks have to hold on their own.
        g_properties_script = [&](ProjectPropertiesDialog& dialog) {
            ran = true;
            const os::WindowHandle box = dialog.handle_get();
            ASSERT_TRUE(await(
                box, [&] { return os::window_is_visible(box); }, AWAIT_MS));
            // The path box shows the project's path: drawn text, not an empty field.
            ASSERT_TRUE(await(
                box,
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                        x11_dialog::screen_rect_of(box, dialog.path_box_get()->bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS));
            // Typed keys go to the control with the focus, so the click is followed by a wait
            // until the dialog names the title box as its focus control. Typing straight after the
            // click could lose the first letters.
            ASSERT_TRUE(
                x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *dialog.title_box_get())));
            ASSERT_TRUE(await(
                box, [&] { return dialog.focus_control_get() == dialog.title_box_get(); }, AWAIT_MS));
            // The string lists keys separated by commas, not text: these seven keys give
            // "Evening". The next wait compares the whole text, so a lost or doubled key fails
            // there.
            ASSERT_TRUE(x11_dialog::type(box, "E, v, e, n, i, n, g"));
            ASSERT_TRUE(await(
                box, [&] { return dialog.title_box_get()->text_get() == String(u"Evening"); }, AWAIT_MS));
            // The typed title is drawn in its box.
            ASSERT_TRUE(await(
                box,
                [&] {
                    // The text comparison above reads the control's memory; this one reads the
                    // screen. The limit is one colour higher than for the path box.
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                        x11_dialog::screen_rect_of(box, dialog.title_box_get()->bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 3;
                },
                AWAIT_MS));
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(box), "project_properties"));
            // Ends the dialog with OK, which makes project_properties_run return true and puts the
            // typed title into project_title.
            ASSERT_TRUE(
                x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *dialog.ok_button_get())));
        };
        // The hook has to be in place before the run starts, since the call below does not return
        // until the dialog has ended.
        project_properties_start_hook_set(&properties_started);
        main_window.give_up_arm(60000, [&] {});
        EXPECT_TRUE(window.project_properties_run());
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_STREQ(window.project.project_title.data(), "Evening");
        window.project.project_close(0);
        (void)window.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

    // The named texts dialog with a script run from before_modal. The script works through all its
    // clicks inside that call, so the last of them, on the confirm button, is what the modal run
    // then ends with.
    class ClickedNamedTexts : public NamedTextsDialog {
    public:
        std::function<void()> script;
        void before_modal() override
        {
            // The base class does its own preparation first, so that the script meets the dialog
            // in the state a user would.
            NamedTextsDialog::before_modal();
            if (script)
                script();
        }
    };

    // Runs the dialog over two stored playlists, "Morning" (a.mp3) and "Evening" (b.mp3, selected at the
    // start), with the script once it shows; true when it was confirmed. The table keeps what it left.
    bool named_texts_run(X11ProjectWindowTest& test, ClickedNamedTexts& dialog, NamedTextTable& table,
        const std::function<void(os::WindowHandle)>& script)
    {
        table.set_bucket_count(4);
        table.set(String("Morning"), String("a.mp3"));
        table.set(String("Evening"), String("b.mp3"));
        dialog.size_default_set(50, 16);
        bool ran = false;
        // Wraps the caller's script to record that it ran and to fetch the handle at that moment.
        // The handle cannot be taken when this lambda is made, because the dialog has no window
        // before run is called below.
        dialog.script = [&] {
            ran = true;
            script(dialog.handle_get());
        };
        // Ends a dialog that hangs: when the time is up, the command is sent to the dialog itself.
        // has_handle covers the case that its window does not exist at that moment.
        test.main_window_get().give_up_arm(60000, [&] {
            if (dialog.has_handle())
                dialog.command(11022, 0);
        });
        // Blocks until the dialog ends. The table is passed itself, not a copy of the test's, so
        // the callers can look up the edited texts in it afterwards; the last argument is the name
        // selected at the start.
        const bool confirmed = dialog.run(
            &test.main_window_get(), nullptr, u"Edit Stored Playlist", nullptr, table, 0, String("Evening"));
        test.main_window_get().give_up_disarm();
        EXPECT_TRUE(ran);
        return confirmed;
    }

    // Starts on "Evening" and clicks "Morning", then checks the result at three levels: the
    // selected index and editor text, the pixels, and the table and selected name after
    // confirming.
    TEST_F(X11ProjectWindowTest, NamedTextsDialogShowsAClickedNamesText)
    {
        NamedTextTable table;
        ClickedNamedTexts dialog;
        EXPECT_TRUE(named_texts_run(*this, dialog, table, [&](os::WindowHandle handle) {
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            ListSplitterPanel& panel = *dialog.panel_get();
            ListboxControl& list = panel.list_get();
            // "Morning" was put into the table first but stands at index 1, because the list is
            // sorted and "Evening" takes index 0. The click below relies on that index.
            ASSERT_STREQ(list.entry_text_get(1).data(), "Morning") << "sorted";
            // The names are drawn: the list shows text.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, list.bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS));
            const os::Rect editor_rect = x11_dialog::screen_rect_of(handle, panel.editor_get().bounds_get());
            // The editor as it looks with the text of "Evening", kept so that the redraw after the
            // click can be told from it.
            const std::vector<uint32_t> before = x11_dialog::screen_read(editor_rect).pixels;
            // The entry's rectangle is in client coordinates, so its centre is turned into a
            // screen point for the click. An entry from 10 to 110 across and 20 to 40 down is
            // clicked at (60, 30).
            const Rect entry = list.entry_rect_get(1);
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2 })));
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // Both parts are needed: the index shows that the list took the click, the
                    // text that the panel passed the choice on to the editor.
                    return list.current_index_get() == 1 && panel.editor_get().text_get() == String("a.mp3");
                },
                AWAIT_MS));
            // The editor shows the clicked name's text: drawn text, other than the first name's.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(editor_rect);
                    return image.width() > 0 && image.colours_in(image.rect) > 2 && image.pixels != before;
                },
                AWAIT_MS));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "named_texts"));
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *dialog.confirm_button_get())));
        }));
        // Looking at a text must not change it, so "Morning" still has "a.mp3" after the dialog is
        // confirmed. The null check is an ASSERT because the next line dereferences the pointer.
        const String* morning = table.find(String("Morning"));
        ASSERT_NE(morning, nullptr);
        EXPECT_STREQ(morning->data(), "a.mp3");
        EXPECT_STREQ(dialog.selected_name_get().data(), "Morning");
    }

    // Moves the focus from the list to the editor by clicks alone, replaces the text with keys,
    // and checks that confirming stores it under "Evening" and leaves "Morning" as it was.
    TEST_F(X11ProjectWindowTest, NamedTextsEditorTakesTheKeysAfterAClick)
    {
        NamedTextTable table;
        ClickedNamedTexts dialog;
        EXPECT_TRUE(named_texts_run(*this, dialog, table, [&](os::WindowHandle handle) {
            // Being visible is not enough here: real keys go to the window that holds the X
            // server's focus, so the test waits for that as well.
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                AWAIT_MS));
            ListSplitterPanel& panel = *dialog.panel_get();
            EditboxControl& editor = panel.editor_get();
            ListboxControl& list = panel.list_get();
            // A click into the list gives it the focus; a click near the editor's end moves the focus there.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, list)));
            ASSERT_TRUE(await(
                handle, [&] { return dialog.focus_control_get() == &list; }, AWAIT_MS));
            // The click in the middle of the list must not have changed the selection. If it had,
            // the text typed below would be stored under the wrong name.
            ASSERT_STREQ(editor.text_get().data(), "b.mp3");
            // The start of the first line, where "b." turns into "la" (the caret ends up further right).
            const Rect editor_bounds = editor.bounds_get();
            // The line height serves as the measure, so the area fits whatever font is in use.
            // With a line height of 16 it is 8 pixels wide and 32 high from the editor's top left
            // corner, enough for the first character while leaving the caret outside.
            const int32_t line = editor.line_height_get();
            const os::Rect text_start = x11_dialog::screen_rect_of(handle,
                Rect(editor_bounds.left, editor_bounds.top, editor_bounds.left + line / 2,
                    editor_bounds.top + 2 * line));
            const std::vector<uint32_t> before = x11_dialog::screen_read(text_start).pixels;
            const Rect box = editor.bounds_get();
            // Clicks 30 pixels inside the right edge at half height, in client coordinates turned
            // into screen ones.
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { box.right - 30, (box.top + box.bottom) / 2 })));
            // Checks the focus from both sides: the dialog's record of its focus control and the
            // editor's own state. Keys sent before both agree could still end up in the list.
            ASSERT_TRUE(await(
                handle, [&] { return dialog.focus_control_get() == &editor && editor.has_focus(); },
                AWAIT_MS))
                << "the click gives the editor the keyboard focus";
            // Ctrl+End puts the caret at the end of the text wherever the click left it,
            // Shift+Home selects back to the start of the line, and Delete removes "b.mp3". The
            // eight keys after that spell "late.ogg".
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+End, Shift+Home, Delete, l, a, t, e, ., o, g, g"));
            ASSERT_TRUE(await(
                handle, [&] { return editor.text_get() == String("late.ogg"); }, AWAIT_MS))
                << "typed into the editor: " << editor.text_get().data();
            EXPECT_EQ(list.count_get(), 2) << "no key reached the list";
            // The typed text is drawn in the editor in place of the old one.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // The two conditions exclude different states: an area just emptied by Delete
                    // differs from the old picture but has too few colours, and an area not yet
                    // redrawn has the colours but equals the old picture.
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(text_start);
                    return image.width() > 0 && image.colours_in(image.rect) > 2 && image.pixels != before;
                },
                AWAIT_MS));
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "named_texts_typed"));
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *dialog.confirm_button_get())));
        }));
        // Confirming writes the typed text to the selected name only, so both entries are looked
        // up: one changed, one untouched.
        const String* evening = table.find(String("Evening"));
        ASSERT_NE(evening, nullptr);
        EXPECT_STREQ(evening->data(), "late.ogg");
        const String* morning = table.find(String("Morning"));
        ASSERT_NE(morning, nullptr);
        EXPECT_STREQ(morning->data(), "a.mp3");
    }

    // Builds a panel with its own tree, a check box as header and a second tree below it, then
    // clicks a page in each tree. The panel must treat the two trees as one choice: a page picked
    // in one clears the selection in the other.
    TEST_F(X11ProjectWindowTest, TreeSplitterPanelWithHeaderAndSecondTreeTakesClicksInBothTrees)
    {
        std::vector<std::unique_ptr<Control>> owned; // outlives the dialog and its panel
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        auto* panel = new TreeSplitterPanel();
        builder.control_add(panel, ROW_NEW | ROW_STRETCH_VERTICAL);
        auto* header = new CheckboxControl();
        header->text_set("Tools");
        auto* tools = new TreeControl();
        // The panel is given plain pointers to the header, the tree and the page boxes. This
        // vector is declared before the dialog and so destroyed after it, which keeps them alive
        // for as long as the panel may use them.
        owned.emplace_back(header);
        owned.emplace_back(tools);
        panel->header_set(header);
        // The panel learns of the second tree before branch_control_add below is given pages that
        // belong to it.
        panel->second_tree_set(tools);
        (void)panel->splitter_get().fraction_set(0.4);
        std::vector<CheckboxControl*> boxes;
        std::vector<TreeControlBranch*> pages;
        for (const char* name : { "Buttons", "Colours", "Macros", "Spelling" }) {
            // The first letter picks the tree: "Macros" and "Spelling" go to the second one,
            // "Buttons" and "Colours" to the panel's own. So pages[0] and pages[1] are in the
            // first tree, pages[2] and pages[3] in the second, with boxes at the same indexes.
            const bool second = name[0] == 'M' || name[0] == 'S';
            TreeControlBranch* page = second ? tools->branch_add_narrow(String(name), nullptr, 0)
                                             : panel->page_add(String(name), String(), 0, nullptr);
            auto* box = new CheckboxControl();
            box->text_set((std::string("Use ") + name).c_str());
            panel->branch_control_add(page, box, ROW_NEW);
            owned.emplace_back(box);
            boxes.push_back(box);
            pages.push_back(page);
        }
        // Added last on purpose: the script finds this button as the builder's control at count -
        // 1. A control added after it would be clicked in its place.
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(44, 18);
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // A label with a right edge above 0 has been laid out. The two pages tested
                    // are the ones clicked later, one from each tree; clicking sooner would use an
                    // empty rectangle.
                    return os::window_is_visible(handle) && pages[3]->label_rect.right > 0
                        && pages[1]->label_rect.right > 0;
                },
                AWAIT_MS));
            // The header stands between the two trees in the left group.
            const Rect left = panel->left_group_get().bounds_get();
            // The order from top to bottom is first tree, header, second tree, with no shared
            // edges between them. The second tree may end exactly on the group's bottom edge,
            // hence the weaker comparison there.
            EXPECT_LT(panel->tree_get().bounds_get().bottom, header->bounds_get().top);
            EXPECT_LT(header->bounds_get().bottom, tools->bounds_get().top);
            EXPECT_LE(tools->bounds_get().bottom, left.bottom);
            // Reads label_rect at the moment of the click, so a layout change between two clicks
            // does no harm.
            auto click_label = [&](TreeControlBranch* page) {
                const Rect label = page->label_rect;
                return x11_dialog::click_at(os::window_client_to_screen(
                    handle, os::Point { (label.left + label.right) / 2, (label.top + label.bottom) / 2 }));
            };
            ASSERT_TRUE(click_label(pages[1]));
            ASSERT_TRUE(await(
                handle, [&] { return panel->branch_current_get() == pages[1] && boxes[1]->visible_get(); },
                AWAIT_MS));
            // A page of the second tree: the first tree's selection goes, the page's check box shows.
            ASSERT_TRUE(click_label(pages[3]));
            ASSERT_TRUE(await(
                handle, [&] { return panel->branch_current_get() == pages[3] && boxes[3]->visible_get(); },
                AWAIT_MS));
            // The first tree must have no current branch left, and the box of its page must be
            // hidden; otherwise two pages would appear chosen at once.
            EXPECT_EQ(panel->tree_get().current_get(), nullptr);
            EXPECT_FALSE(boxes[1]->visible_get());
            // The shown check box takes a click, after its slide into place.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return x11_dialog::overlap(boxes[3]->bounds_get(), panel->right_group_get().bounds_get());
                },
                AWAIT_MS));
            // Taken only after the wait above, since this fixed rectangle does not follow a
            // control that is still moving.
            const os::Rect box_rect = x11_dialog::screen_rect_of(handle, boxes[3]->bounds_get());
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(box_rect);
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS))
                << "the page's check box is drawn";
            // Kept from before the click. The state checked_get reports may change before the
            // screen does, so the state and the picture are awaited one after the other.
            const std::vector<uint32_t> unchecked = x11_dialog::screen_read(box_rect).pixels;
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *boxes[3])));
            ASSERT_TRUE(await(
                handle, [&] { return boxes[3]->checked_get(); }, AWAIT_MS));
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::screen_read(box_rect).pixels != unchecked; }, AWAIT_MS))
                << "the check mark is drawn";
            EXPECT_TRUE(x11_dialog::screenshot_save(
                x11_dialog::client_screen_rect(handle), "tree_splitter_panel_two_trees"));
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *builder.control_at(builder.control_count() - 1))));
        };
        // The result shows which command ended the dialog, and gave_up shows that the script got
        // there in time.
        EXPECT_EQ(dialog.run_modal(&main_window, String("Splitter Panels")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
    }

    // The plain form of the panel, with one tree and no header: a click on the third branch must
    // show that branch's check box and keep the first one's hidden.
    TEST_F(X11ProjectWindowTest, TreeSplitterPanelShowsTheClickedBranchsControls)
    {
        std::vector<std::unique_ptr<Control>> owned; // outlives the dialog and its panel
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        auto* panel = new TreeSplitterPanel();
        builder.control_add(panel, ROW_NEW | ROW_STRETCH_VERTICAL);
        std::vector<CheckboxControl*> boxes;
        std::vector<TreeControlBranch*> pages;
        for (const char* name : { "Buttons", "Colours", "Fonts" }) {
            TreeControlBranch* page = panel->page_add(String(name), String(), 0, nullptr);
            auto* box = new CheckboxControl();
            box->text_set((std::string("Use ") + name).c_str());
            panel->branch_control_add(page, box, 0);
            owned.emplace_back(box);
            boxes.push_back(box);
            pages.push_back(page);
        }
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(40, 14);
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            // The third page is the one to be clicked, so its label is the one that has to be laid
            // out first.
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && pages[2]->label_rect.right > 0; },
                AWAIT_MS));
            // The tree draws its three captions.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(
                        x11_dialog::screen_rect_of(handle, panel->tree_get().bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS));
            // The label's centre in client coordinates, turned into a screen point for a real
            // click on the branch.
            const Rect label = pages[2]->label_rect;
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { (label.left + label.right) / 2, (label.top + label.bottom) / 2 })));
            ASSERT_TRUE(await(
                handle, [&] { return panel->branch_current_get() == pages[2] && boxes[2]->visible_get(); },
                AWAIT_MS));
            EXPECT_FALSE(boxes[0]->visible_get());
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, boxes[2]->bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS))
                << "the branch's check box is drawn";
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "tree_splitter_panel"));
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *builder.control_at(builder.control_count() - 1))));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Splitter Panels")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
    }

    // Where the leading (red) dot is drawn: the mean of its pixels, or (-1, -1) when none shows.
    std::pair<int32_t, int32_t> red_dot_at(const x11_dialog::ScreenImage& image)
    {
        // Sums over the matching pixels, from which the mean is taken. Pixels at (4, 6) and (7, 7)
        // give sx = 11, sy = 13 and n = 2, so the result is (5, 6) after integer division.
        int64_t sx = 0, sy = 0, n = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x) {
                const uint32_t p = image.pixels[size_t(y) * size_t(image.width()) + size_t(x)];
                // Red must be above 224 and green and blue below 48, so paler shades at the dot's
                // edge are left out: 0xFF2020 counts, 0xFF4040 does not. The top byte is ignored.
                if (((p >> 16) & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) < 0x30 && (p & 0xFF) < 0x30) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        // No matching pixel would mean a division by zero, so (-1, -1) is returned. A real
        // position is never negative, and callers need to test only the first number.
        return n == 0 ? std::make_pair(-1, -1) : std::make_pair(int32_t(sx / n), int32_t(sy / n));
    }

    // Follows the swirl by its red dot: it must appear after start, change its place with no input
    // sent, and vanish after stop.
    TEST_F(X11ProjectWindowTest, BusySwirlTurnsOverADialogOnItsOwn)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(ROW_NEW, String("Exporting the table..."));
        builder.spacer_add(10.0); // room for the swirl's square
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(36, 16);
        // Declared after the dialog it is started on, so it is destroyed first and never outlives
        // that dialog.
        BusySwirl swirl;
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // Started only once the window is visible; its square is read afterwards and then used
            // for all the screen reads.
            swirl.start(dialog);
            const os::Rect square = x11_dialog::screen_rect_of(handle, swirl.rect_get());
            std::pair<int32_t, int32_t> first { -1, -1 };
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // Stores the position as a side effect, so after the wait first holds the
                    // place where the dot was first seen.
                    first = red_dot_at(x11_dialog::screen_read(square));
                    return first.first >= 0;
                },
                AWAIT_MS))
                << "the leading dot is drawn";
            // Nothing but the window's timer moves it on.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // The check for a dot is needed as well: a picture without one gives (-1, -1),
                    // which also differs from first and would pass for movement.
                    const std::pair<int32_t, int32_t> now = red_dot_at(x11_dialog::screen_read(square));
                    return now.first >= 0 && now != first;
                },
                AWAIT_MS))
                << "the dots move";
            EXPECT_GT(swirl.phase, 0.0);
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "busy_swirl"));
            swirl.stop();
            // A negative position means that no red pixel is left in the square, so the dialog has
            // been redrawn where the swirl was.
            ASSERT_TRUE(await(
                handle, [&] { return red_dot_at(x11_dialog::screen_read(square)).first < 0; }, AWAIT_MS))
                << "stopped, the swirl is gone";
            ASSERT_TRUE(x11_dialog::click_at(
                x11_dialog::control_centre_screen(dialog, *builder.control_at(builder.control_count() - 1))));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Busy")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
    }

} // namespace

} // namespace x11_project_window_test
