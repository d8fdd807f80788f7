// The Interface Editor on the X server, driven as a user drives it: a click on a setting's check box
// changes the setting, Undo All puts it back, a pasted element shows in the swatch on the screen, and
// closing asks only after a change; the preview's two sample windows show a colour change and select the
// element of a clicked sample. The editor (and the Surface Editor) are written as PNG files into
// the folder TEMBROLA_SCREENSHOTS names, for a developer to look at.

#include "framework/controls/check_box.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/desktop/clipboard.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/interface_editor/interface_preview_windows.h"
#include "framework/interface_editor/surface_editor.h"
#include "framework/interface_editor/surface_swatch.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/ticks.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace x11_interface_editor_test {

namespace {

    using x11_dialog::await;

    // Passed both to setting_control_get, to find the check box, and to setting_get_bool, to read
    // the stored value, so a test can compare what the control shows with what is stored.
    constexpr int32_t CONTROL_FONT_BOLD = 2;
    // ScriptedEditor::timer compares incoming ids with this one; every other id goes on to the
    // editor's own handler.
    constexpr uint32_t TIMER_GIVE_UP = 4252;

    // The text of each message window shown, in order. SetUp empties it, so its size in a test is
    // the number of questions that test has raised so far.
    std::vector<std::string> g_questions;
    // Zero-based choice of the answer for the next message window: 0 gives the first answer, 2 the
    // third. It is read at the moment the window shows, so a script has to set it before the call
    // that raises the question.
    int32_t g_answer = 0;

    // Hooked in by SetUp to stand in for the user at a message window. The text is recorded first,
    // then the answer goes in as a command: with g_answer at 2 that is
    // COMMAND_MESSAGE_ANSWER_FIRST + 2. Without it a question would wait for a click that no
    // script makes.
    void answer_message(MessageWindow& window)
    {
        g_questions.push_back(message_text_ascii(window));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answer, 0);
    }

    // Does nothing when the environment variable is not set, so an ordinary run writes no
    // pictures. A failed write marks the test as failed but lets the script go on, because it is
    // an EXPECT and not an ASSERT.
    void png_save(os::WindowHandle window, const char* name)
    {
        const char* folder = std::getenv("TEMBROLA_SCREENSHOTS");
        if (folder) {
            EXPECT_TRUE(x11_dialog::window_png_write(window, std::string(folder) + "/" + name + ".png"));
        }
    }

    // The editor with a script run once it shows; it ends itself when the script hangs.
    class ScriptedEditor : public InterfaceEditor {
    public:
        // Run by before_modal, so it must be assigned before run(). An ASSERT that fails inside it
        // returns from the script alone and leaves the editor open, as the closing step at the
        // script's end is then not reached.
        std::function<void()> script;
        // Tells an editor ended by the timer from one its script closed; the tests expect it to be
        // false after run().
        bool gave_up = false;
        void before_modal() override
        {
            // Started before the script so that the limit covers the script's own waits too. 60000
            // is three times the 20000 that each await is given, so a single slow wait does not
            // set it off.
            timer_set(60000, TIMER_GIVE_UP);
            if (script)
                script();
        }
        void timer(uint32_t id) override
        {
            // The editor has timers of its own under the same virtual method; keeping their ids
            // here would cut it off from them.
            if (id != TIMER_GIVE_UP) {
                InterfaceEditor::timer(id);
                return;
            }
            // Set before the close, so the flag is already true when run() returns. The close is
            // forced, unlike the close(0) of the scripts, which puts up a question once something
            // has changed.
            gave_up = true;
            (void)close(CLOSE_FORCED);
        }
    };

    // Has no give-up timer: the script itself ends the dialog, by posting COMMAND_CANCEL as its
    // last step.
    class ScriptedSurfaceEditor : public SurfaceEditor {
    public:
        std::function<void()> script;
        void before_modal() override
        {
            // Calling an empty std::function throws std::bad_function_call, so an editor without a
            // script has to pass over the call.
            if (script)
                script();
        }
    };

    // Builds the editor with its live preview; the preview's control, or null.
    InterfacePreviewControl* preview_editor_build(InterfaceEditor& editor)
    {
        // The maker is shared by all editors and has to be in place before editor_build. Tests
        // that call editor_build directly leave it unset.
        interface_preview_maker_set(interface_preview_make);
        editor.editor_build();
        // Taken away as soon as the build is done, so that an editor built by a later test does
        // not get a preview through a leftover maker.
        interface_preview_maker_set(nullptr);
        // Null both when the editor has no preview and when the preview's control is of another
        // type; callers assert on the result before they use it.
        return editor.preview_get()
            ? dynamic_cast<InterfacePreviewControl*>(editor.preview_get()->control_get())
            : nullptr;
    }

    // True once the window has nothing left to paint.
    bool painted(os::WindowHandle handle)
    {
        // Filled by the call but not looked at: only the answer whether an update rectangle exists
        // counts here.
        os::Rect pending {};
        return !os::window_update_rect_get(handle, pending);
    }

    // Gives each test an empty home folder and an automatic answerer for message windows. The
    // constructor redirects the environment before SetUp starts the settings, and the destructor
    // puts it back after TearDown has stopped them, so no settings code runs between the two with
    // the developer's own folders.
    class X11InterfaceEditorTest : public X11DialogTest {
    protected:
        X11InterfaceEditorTest()
        {
            // The XDG variables take precedence over the defaults below HOME, so changing HOME
            // alone would still leave the developer's real folders in use wherever one of them is
            // set.
            for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
                const char* value = std::getenv(name);
                // The value is copied into a string before unsetenv, as the pointer from getenv
                // need not stay valid after it. The optional keeps an unset variable apart from
                // one set to an empty text: the first is restored by unsetenv, the second by
                // setenv with "".
                saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                unsetenv(name);
            }
            // The members are built before the constructor's body runs, so the folder already has
            // its path here.
            setenv("HOME", home.path().c_str(), 1);
        }
        ~X11InterfaceEditorTest() override
        {
            // The body of a destructor runs before the members are destroyed, so the environment
            // has stopped pointing at the test folder by the time home goes away.
            for (auto& [name, value] : saved) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
        }
        void SetUp() override
        {
            // The base class comes first here and last in TearDown, so the settings and the hook
            // live within the lifetime of what it sets up.
            X11DialogTest::SetUp();
            // A fatal failure in the base SetUp returns only from that method; without this check
            // the settings would be started on a fixture that is not ready.
            if (HasFatalFailure())
                return;
            editor_settings_start();
            // Both globals outlive a test, so what the test before left in them has to go before
            // the hook can use them again.
            g_questions.clear();
            g_answer = 0;
            message_window_shown_hook_set(answer_message);
        }
        void TearDown() override
        {
            // Removed first, so that a message window shown during the rest of the teardown is not
            // recorded or answered.
            message_window_shown_hook_set(nullptr);
            editor_settings_stop();
            X11DialogTest::TearDown();
        }
        // The value of HOME for the length of the test.
        TestFolder home;
        // One entry for each variable the constructor removed. The names are string literals, so
        // keeping bare pointers to them is enough.
        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    };

    // One editor goes through the whole sequence, and each step starts from what the step before
    // left behind. Three questions arise in all: Undo All, a close answered with cancel, and a
    // close answered with discard. The counts of 1, 2 and 3 in the script follow that order, so a
    // new step that asks something shifts the later ones.
    TEST_F(X11InterfaceEditorTest, ClickChangesASettingUndoAllRestoresAndCloseAsks)
    {
        ScriptedEditor editor;
        editor.editor_build();
        // The window is opened here, but the script does not start until run() reaches
        // before_modal.
        ASSERT_TRUE(editor.open(&main_window, interface_editor_title_get()));
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, 20000));

            // The Skin page: a pasted colour shows in the swatch on the screen.
            // The highlight colour, so that the window's own background stays as it was.
            ASSERT_TRUE(editor.element_select(10));
            // This paste is handed its text directly and leaves the clipboard alone; the clipboard
            // is tested further down with real key presses.
            ASSERT_TRUE(editor.element_changes_get().paste(10, String("#C03020")));
            Control* swatch = editor.control_find(String("Swatch"));
            ASSERT_NE(swatch, nullptr);
            const os::Rect swatch_rect = x11_dialog::screen_rect_of(handle, swatch->bounds_get());
            // A square of 4 by 4 pixels around the centre, clear of the swatch's edges. With left
            // 100 and right 180 it spans 138 to 142.
            const os::Rect middle { (swatch_rect.left + swatch_rect.right) / 2 - 2,
                (swatch_rect.top + swatch_rect.bottom) / 2 - 2,
                (swatch_rect.left + swatch_rect.right) / 2 + 2,
                (swatch_rect.top + swatch_rect.bottom) / 2 + 2 };
            // The swatch is repainted some time after the paste, so the screen is read again and
            // again until the colour arrives. On failure the colour last seen is printed in hex,
            // to compare with C03020.
            EXPECT_TRUE(await(
                handle, [&] { return x11_dialog::screen_read(middle).dominant(middle) == 0xC03020u; }, 20000))
                << std::hex << x11_dialog::screen_read(middle).dominant(middle);
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "interface_editor_skin");

            // Ctrl+C on the element list copies the element, Ctrl+V pastes it over another.
            ListboxControl* list = editor.element_list_get();
            // The list is asked for the row of element 10, as an element's id is not its row
            // number.
            const int32_t row = list->entry_find_id(10);
            const Rect entry = list->entry_rect_get(row);
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
                handle, os::Point { (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2 })));
            // Key presses go to the control with the focus, and the copy takes the selected
            // element, so both must have arrived before Ctrl+C is typed.
            ASSERT_TRUE(await(
                handle, [&] { return list->has_focus() && editor.element_selected_get() == 10; }, 20000));
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+C"));
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // Calling rfind with position 0 can match at the very start only, so this asks
                    // whether the text begins with the header line. What follows the header is
                    // left unchecked here and is proved by the paste instead.
                    String text;
                    wnd::clipboard_text_get(text);
                    return std::string(text.data()).rfind("Corvane Surface\r\n", 0) == 0;
                },
                20000));
            // Selecting by call rather than by click moves the target to element 1 while the list
            // keeps the focus it got from the click, so Ctrl+V still reaches it.
            ASSERT_TRUE(editor.element_select(1));
            ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+V"));
            // 192, 48 and 32 are C0, 30 and 20 in hex: the colour pasted into element 10 has gone
            // through the clipboard into element 1.
            EXPECT_TRUE(await(
                handle, [&] { return colour_rgb_get(1) == int32_t(Color(192, 48, 32).value()); }, 20000));
            // Element 1 is still the selected one here, so the command puts back the pasted
            // colour. Element 10 was changed by a direct call and is put back the same way, from
            // the snapshot, two lines below.
            ASSERT_TRUE(editor.command(editor_command::UNDO_ELEMENT, 0));
            ASSERT_TRUE(editor.element_select(10));
            ASSERT_TRUE(editor.element_changes_get().reload(10, editor.snapshot_get()));

            // A click on the check box of a setting changes the setting.
            ASSERT_TRUE(editor.page_select(String("Controls\\Font")));
            // The cast gives null when the setting has no control or one that is not a check box,
            // and the assertion then stops the script before the click.
            auto* bold = dynamic_cast<CheckboxControl*>(editor.setting_control_get(CONTROL_FONT_BOLD));
            ASSERT_NE(bold, nullptr);
            // The page has only just been selected; until its layout has run, the centre of the
            // check box is no useful place to click.
            ASSERT_TRUE(await(
                handle, [&] { return bold->visible_get() && bold->bounds_get().width() > 4; }, 20000));
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(editor, *bold)));
            // Reads the stored setting and not the check box, so it proves that the click went all
            // the way through to the settings.
            EXPECT_TRUE(await(
                handle, [&] { return setting_get_bool(CONTROL_FONT_BOLD); }, 20000))
                << "the click stored the setting";
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "interface_editor_font_page");

            // Undo All asks and restores.
            g_answer = 0;
            // The question is raised and answered within this call, which is why the lines below
            // check the results without waiting.
            ASSERT_TRUE(editor.command(editor_command::UNDO_ALL, 0));
            ASSERT_EQ(g_questions.size(), 1u);
            EXPECT_EQ(g_questions[0],
                "This will restore all settings to the time when the Interface Editor was launched.");
            // Undo All has to reach three places: the stored setting, the check box that shows it,
            // and the editor's own record of changes. The last one decides whether closing would
            // ask.
            EXPECT_FALSE(setting_get_bool(CONTROL_FONT_BOLD));
            EXPECT_FALSE(bold->checked_get()) << "the control shows the restored value";
            EXPECT_FALSE(editor.is_changed());

            // Changed again, closing asks (closing unchanged asks nothing: the next test).
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(editor, *bold)));
            EXPECT_TRUE(await(
                handle, [&] { return setting_get_bool(CONTROL_FONT_BOLD); }, 20000));
            g_answer = 2; // Cancel: the editor stays
            // Refused because of the cancel, so the same window stays in use and the second close
            // below can be tried on it.
            EXPECT_FALSE(editor.close(0));
            ASSERT_EQ(g_questions.size(), 2u);
            EXPECT_EQ(g_questions[1], "Do you want to save changes to the interface settings?");
            g_answer = 1; // discard: the setting returns
            // The same call now succeeds, with the question raised once more. The setting is
            // checked after it because discarding has to undo the stored value, not merely close
            // the window.
            EXPECT_TRUE(editor.close(0));
            ASSERT_EQ(g_questions.size(), 3u);
            EXPECT_FALSE(setting_get_bool(CONTROL_FONT_BOLD));
        };
        (void)editor.run();
        EXPECT_FALSE(editor.gave_up);
        // Checked outside the script as well: an assertion that fails in the script leaves only
        // the script, and this count then shows that not all of the steps were reached.
        EXPECT_EQ(g_questions.size(), 3u) << "Undo All, then the close question twice";
    }

    // The counterpart of the test before: with nothing changed, close(0) succeeds at once and the
    // hook records no text.
    TEST_F(X11InterfaceEditorTest, ClosingUnchangedAsksNothing)
    {
        ScriptedEditor editor;
        editor.editor_build();
        ASSERT_TRUE(editor.open(&main_window, interface_editor_title_get()));
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, 20000));
            EXPECT_TRUE(editor.close(0));
        };
        (void)editor.run();
        EXPECT_FALSE(editor.gave_up);
        EXPECT_TRUE(g_questions.empty());
    }

    // At a large bold control font the tree's column widens until its widest item ("Comboboxes" among
    // them) shows whole, without scrolling sideways.
    TEST_F(X11InterfaceEditorTest, TheTreeShowsItsWidestItemAtALargeBoldFont)
    {
        // The font is written before the editor is built, so its controls are measured with the
        // large bold font from the start, and the editor takes these values as its unchanged
        // state.
        setting_write(1, Var(14.0), 0);
        Var bold;
        bold.set_bool(1);
        // Setting 2 is the one CONTROL_FONT_BOLD names.
        setting_write(2, bold, 0);
        ScriptedEditor editor;
        editor.editor_build();
        // As on a small screen: a quarter of the window is narrower than the tree's items.
        editor.size_default_fractions_set(0.3, 0.6);
        // The size fractions have to be set before this call, which creates the window.
        ASSERT_TRUE(editor.open(&main_window, interface_editor_title_get()));
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            auto* tree = dynamic_cast<TreeControl*>(editor.control_find(String("Tree")));
            ASSERT_NE(tree, nullptr);
            // Waiting for a width above zero matters: a tree not yet measured would report 0, and
            // the comparison below would hold without proving anything.
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && tree->total_width_get() > 0; }, 20000));
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "interface_editor_bold_tree");
            // The widest item may fill the column exactly; a single pixel more counts as cut.
            EXPECT_LE(tree->total_width_get(), tree->tree_content_get().width())
                << "the tree's widest item is cut in a column of " << tree->tree_content_get().width();
            EXPECT_TRUE(editor.close(0));
        };
        (void)editor.run();
        EXPECT_FALSE(editor.gave_up);
    }

    // Loads a gradient into the dialog and compares the top and bottom of the preview on the real
    // screen, then cancels. The result of run_modal shows that the cancel ended it.
    TEST_F(X11InterfaceEditorTest, SurfaceEditorShowsTheSurface)
    {
        ScriptedSurfaceEditor editor;
        Surface surface;
        surface.solid_set(Color(40, 90, 160));
        // The three colours below run from light to dark, so the preview has a clear direction:
        // their channels add up to 730 for color2, 260 for color3 and 100 for color4.
        surface.ctype = 7;
        surface.color2 = Color(240, 240, 250);
        surface.color3 = Color(30, 80, 150);
        surface.color4 = Color(10, 30, 60);
        // Loaded before run_modal, so the preview has this surface when the script first looks at
        // it.
        editor.fields_load(surface);
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, 20000));
            const SurfaceSwatch* preview = editor.preview_get();
            ASSERT_NE(preview, nullptr);
            const os::Rect rect = x11_dialog::screen_rect_of(handle, preview->bounds_get());
            // The strips compared are two pixels high, one pixel in from the top and bottom edges.
            // A height of more than 8 keeps them well apart.
            ASSERT_GT(rect.bottom - rect.top, 8);
            // A triple vertical gradient: darker at the bottom than at the top.
            const os::Rect top { rect.left + 4, rect.top + 1, rect.right - 4, rect.top + 3 };
            const os::Rect bottom { rect.left + 4, rect.bottom - 3, rect.right - 4, rect.bottom - 1 };
            EXPECT_TRUE(await(
                handle,
                [&] {
                    // Each channel is cut out of the 0xRRGGBB value and the three are added as a
                    // rough brightness. The top has to exceed the bottom by more than 60; the
                    // loaded end colours, at 730 and 100, leave a wide margin for the pixels near
                    // the edges not being the pure end colours.
                    const uint32_t t = x11_dialog::screen_read(top).dominant(top);
                    const uint32_t b = x11_dialog::screen_read(bottom).dominant(bottom);
                    return ((t >> 16) & 0xFF) + ((t >> 8) & 0xFF) + (t & 0xFF)
                        > ((b >> 16) & 0xFF) + ((b >> 8) & 0xFF) + (b & 0xFF) + 60;
                },
                20000));
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "surface_editor");
            // Posted rather than closed directly, because the script still runs inside
            // before_modal; the dialog handles the command afterwards and run_modal returns its
            // result.
            editor.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(editor.run_modal(&main_window, String("Surface Editor - window background")),
            DIALOG_RESULT_CANCEL);
    }

    // Follows a colour from the editor into the sample windows, then goes the other way, from a
    // click on a sample to the selected element. The numbers expected after each click are the ids
    // that element_select takes.
    TEST_F(X11InterfaceEditorTest, ThePreviewWindowsShowAColourChangeAndSelectTheClickedElement)
    {
        ScriptedEditor editor;
        InterfacePreviewControl* control = preview_editor_build(editor);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->type_get(), CONTROL_TYPE_INTERFACE_PREVIEW);
        // The sample windows are numbered from 1, not from 0.
        InterfacePreviewWindow* first = control->preview_get(1);
        InterfacePreviewWindow* second = control->preview_get(2);
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(editor.open(&main_window, interface_editor_title_get()));
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, 20000));
            // The sample windows are created after the editor's own window, so handles are checked
            // before anything asks whether they are visible.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return first->has_handle() && second->has_handle()
                        && os::window_is_visible(first->handle_get())
                        && os::window_is_visible(second->handle_get());
                },
                20000))
                << "the preview windows show with the editor's Skin page";
            EXPECT_EQ(first->title_get().compare(String("Active Window, Sizable")), 0);
            EXPECT_EQ(second->title_get().compare(String("Inactive Window, Unsizable")), 0);

            // A colour change shows in the preview once its refresh ran: two requests make one refresh.
            const int32_t refreshes = second->refreshes_get();
            // The count is read before this paste, so a refresh that the paste itself causes is
            // included in the total checked below.
            ASSERT_TRUE(editor.element_changes_get().paste(0, String("#30A050")));
            editor.preview_get()->refresh_request(false);
            editor.preview_get()->refresh_request(true);
            ASSERT_TRUE(await(
                handle, [&] { return second->refreshes_get() > refreshes; }, 20000));
            // The probe point lies 6 pixels in from the bottom right of the client area, where no
            // sample control covers the background. For a client area of 200 by 150 that is the
            // point 194, 144. The same point is clicked later to select the background.
            const os::Rect inside = os::window_client_rect_get(second->handle_get());
            const os::Point corner
                = os::window_client_to_screen(second->handle_get(), { inside.right - 6, inside.bottom - 6 });
            const os::Rect spot { corner.x - 2, corner.y - 2, corner.x + 2, corner.y + 2 };
            EXPECT_TRUE(await(
                handle, [&] { return x11_dialog::screen_read(spot).dominant(spot) == 0x30A050u; }, 20000))
                << std::hex << x11_dialog::screen_read(spot).dominant(spot);
            // Checked after the colour has reached the screen, so the refresh is known to have
            // run. A value of two more would mean that the requests were not merged.
            EXPECT_EQ(second->refreshes_get(), refreshes + 1);

            // A click on the list sample selects the list's background; a click on the second window's
            // empty background (after the pause between sample selections) selects the window background.
            Control* list = first->control_find(String("Listbox"));
            ASSERT_NE(list, nullptr);
            // The control's bounds are relative to the first sample window, so that window's
            // handle is needed here and not the editor's.
            const os::Rect list_rect = x11_dialog::screen_rect_of(first->handle_get(), list->bounds_get());
            ASSERT_TRUE(x11_dialog::click_at(
                { (list_rect.left + list_rect.right) / 2, (list_rect.top + list_rect.bottom) / 2 }));
            EXPECT_TRUE(await(
                handle, [&] { return editor.element_selected_get() == 32; }, 20000))
                << editor.element_selected_get();
            // A click that comes too soon after a selection is not taken as a new one, so the next
            // click has to wait until the gap is over; the extra 20 ms keep it clear of the limit.
            const uint32_t selected_at = tick_count_get();
            ASSERT_TRUE(await(
                handle, [&] { return tick_count_get() - selected_at > EDITOR_SAMPLE_CLICK_GAP_MS + 20; },
                20000));
            // Element 32 is selected at this point, so arriving at 0 can only come from this
            // click.
            ASSERT_TRUE(x11_dialog::click_at(corner));
            EXPECT_TRUE(await(
                handle, [&] { return editor.element_selected_get() == 0; }, 20000))
                << editor.element_selected_get();
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "interface_editor_preview");

            // Clicks on the first window's parts select their own elements; each waits out the pause
            // between sample selections first.
            const auto click_selects = [&](os::Point screen, int32_t expected, const char* what) {
                // The time is taken at the start of each call, so a full gap passes before the
                // click however recently the last selection was made. An assertion that fails in
                // here leaves this helper only, and the script goes on with the next click.
                const uint32_t since = tick_count_get();
                ASSERT_TRUE(await(
                    handle, [&] { return tick_count_get() - since > EDITOR_SAMPLE_CLICK_GAP_MS + 20; },
                    20000));
                ASSERT_TRUE(x11_dialog::click_at(screen)) << what;
                EXPECT_TRUE(await(
                    handle, [&] { return editor.element_selected_get() == expected; }, 20000))
                    << what << ": " << editor.element_selected_get();
            };
            // For points in the client area of the first window. The menu bar further down lies in
            // the frame and cannot use it.
            const auto on_screen = [&](Point point) {
                return os::window_client_to_screen(first->handle_get(), os::Point { point.x, point.y });
            };
            auto* drawer = dynamic_cast<BarDrawerControl*>(first->control_find(String("Drawer")));
            auto* tree = dynamic_cast<TreeControl*>(first->control_find(String("Tree")));
            auto* crumbs = dynamic_cast<PathBarControl*>(first->control_find(String("Breadcrumb")));
            ASSERT_TRUE(drawer && tree && crumbs);
            // A folder's tab: the folder bar's colours, and the drawer opens the folder.
            std::optional<Point> tab;
            // Searches the drawer pixel by pixel, row by row, for the first point that belongs to
            // folder 2, so the test does not depend on the tab's size or place. Both loops stop
            // once it is found. The 4 added each way move the click from the tab's corner into its
            // area.
            for (int32_t y = drawer->bounds_get().top; y <= drawer->bounds_get().bottom && !tab; ++y)
                for (int32_t x = drawer->bounds_get().left; x <= drawer->bounds_get().right && !tab; ++x)
                    if (drawer->folder_at_point(Point { x, y }) == 2)
                        tab = Point { x + 4, y + 4 };
            // An optional may not be read while it is empty, so a drawer without such a tab has to
            // stop the script here.
            ASSERT_TRUE(tab);
            click_selects(on_screen(*tab), 71, "a folder tab");
            // Selecting the element must not swallow the click: the drawer still has to open the
            // folder.
            EXPECT_TRUE(await(
                handle, [&] { return drawer->current_get() == 2; }, 20000))
                << "the click reached the drawer";
            // The tree's caption, then a furler (which stays as it is).
            click_selects(on_screen(Point { (tree->bounds_get().left + tree->bounds_get().right) / 2,
                              tree->bounds_get().top + 3 }),
                38, "the tree's caption");
            std::optional<Point> furler;
            for (int32_t y = tree->bounds_get().top; y <= tree->bounds_get().bottom && !furler; ++y)
                for (int32_t x = tree->bounds_get().left; x <= tree->bounds_get().right && !furler; ++x) {
                    // Reset for each pixel, because the answer for the pixel before must not carry
                    // over. A hit needs both a branch at the point and the flag, as a branch also
                    // covers places beside its furler.
                    bool on_furler = false;
                    if (tree->branch_at_point(x, y, &on_furler) && on_furler)
                        furler = Point { x + 2, y + 3 };
                }
            ASSERT_TRUE(furler);
            click_selects(on_screen(*furler), 75, "a furler");
            // The column divider before the focused column: the focus divider's colour.
            auto* table = dynamic_cast<TableControl*>(first->control_find(String("Table")));
            ASSERT_NE(table, nullptr);
            const Rect& cells = table->content_rect_get();
            // The right edge of column 1, moved from table to window coordinates. With cells.left
            // 10, no scrolling, the column's left edge at 60 and a width of 80, the divider is at
            // 150.
            const int32_t divider_x
                = cells.left - table->scroll_x_get() + table->column_left_x(1) + table->column_get(1)->width;
            std::optional<int32_t> first_row_y;
            // Goes down along the left edge of the cells to the first pixel of row 0 and then 3
            // pixels into the row, so the click lands on the divider beside a cell.
            for (int32_t y = cells.top; y <= cells.bottom && !first_row_y; ++y)
                if (table->row_at_point(Point { cells.left + 1, y }) == 0)
                    first_row_y = y + 3;
            ASSERT_TRUE(first_row_y);
            click_selects(on_screen(Point { divider_x, *first_row_y }), 63, "the focus column divider");
            // A layer of the breadcrumb.
            click_selects(
                on_screen(Point {
                    (crumbs->button_get(1)->bounds_get().left + crumbs->button_get(1)->bounds_get().right)
                        / 2,
                    (crumbs->button_get(1)->bounds_get().top + crumbs->button_get(1)->bounds_get().bottom)
                        / 2 }),
                81, "a breadcrumb layer");
            // The menu bar in the window's frame: its colours, and no menu opens.
            const os::Rect frame = os::window_rect_get(first->handle_get());
            // Measured from the corner of the whole window, frame included, so the click adds
            // frame.left and frame.top and not the client origin.
            const Rect& bar = first->menu_bar_state_get().bar;
            // An empty bar would still have a middle, and the click there would land on some other
            // part of the frame.
            ASSERT_GT(bar.right, bar.left);
            click_selects(
                os::Point { frame.left + (bar.left + bar.right) / 2, frame.top + (bar.top + bar.bottom) / 2 },
                28, "the menu bar");
            EXPECT_FALSE(first->menu_bar_menu_open());
            // The picture is of the first sample window, which is painted separately from the
            // editor, so both have to be finished.
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle) && painted(first->handle_get()); }, 20000));
            png_save(first->handle_get(), "interface_preview_first_window");
            // Puts the window background back from the snapshot. Should close still ask, the
            // answer set below is the one that discards.
            editor.element_changes_get().reload(0, editor.snapshot_get());
            g_answer = 1;
            (void)editor.close(0);
        };
        (void)editor.run();
        EXPECT_FALSE(editor.gave_up);
    }

    // The middle of a rectangle of screen pixels (right and bottom excluded).
    os::Point middle_of(const os::Rect& rect)
    {
        // The division drops the remainder: a span from 10 to 15 gives 12, which is still inside
        // the rectangle.
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }

    // Covers the parts that have several elements in one place. Clicking the same point again
    // moves on to that part's next element, so the order of the clicks matters and the expected
    // ids come in runs for one point. The placement of the windows is checked first, because the
    // clicks rely on it.
    TEST_F(X11InterfaceEditorTest, ThePreviewsFramesToolbarAndBalloonSelectTheirElements)
    {
        ScriptedEditor editor;
        InterfacePreviewControl* control = preview_editor_build(editor);
        ASSERT_NE(control, nullptr);
        InterfacePreviewWindow* first = control->preview_get(1);
        InterfacePreviewWindow* second = control->preview_get(2);
        // Evaluated from left to right, so the second window is known to exist before its toolbar
        // and balloon are asked for. The script makes references of both without checking again.
        ASSERT_TRUE(first && second && second->toolbar_get() && second->balloon_get());
        ASSERT_TRUE(editor.open(&main_window, interface_editor_title_get()));
        editor.script = [&] {
            const os::WindowHandle handle = editor.handle_get();
            PreviewToolbarWindow& toolbar = *second->toolbar_get();
            PreviewBalloonWindow& balloon = *second->balloon_get();
            // The points below are computed once from the windows' rectangles, so the layout must
            // have settled first; a pending layout could still move the toolbar or the balloon
            // away from them.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return second->has_handle() && toolbar.has_handle() && balloon.has_handle()
                        && os::window_is_visible(toolbar.handle_get())
                        && os::window_is_visible(balloon.handle_get()) && !second->layout_pending()
                        && painted(second->handle_get());
                },
                20000))
                << "the toolbar and the balloon show in the second window";

            // Both sample windows live in the preview control's window of its own, which lies over the
            // part of the control that shows (less a scroll bar at its right edge where the samples need
            // more height than shows); the server has the second one where the framework put it.
            const os::WindowHandle host = os::window_parent_get(first->handle_get());
            // Both samples share one parent, which in turn is a child of the editor.
            EXPECT_EQ(os::window_parent_get(second->handle_get()), host);
            EXPECT_EQ(os::window_parent_get(host), handle);
            EXPECT_EQ(os::window_class_name_get(host), u"Corvane Windowed Control");
            const os::Rect over = x11_dialog::screen_rect_of(handle, control->bounds_get());
            const os::Rect hosted = os::window_rect_get(host);
            EXPECT_EQ(hosted.left, over.left);
            EXPECT_EQ(hosted.top, over.top);
            EXPECT_LE(hosted.right, over.right);
            EXPECT_LE(hosted.bottom, over.bottom);
            const os::Rect placed = os::window_rect_get(second->handle_get());
            EXPECT_EQ(placed.top, over.top);
            // The second window starts in the right half: with the control from 100 to 900 its
            // left edge has to lie beyond 500.
            EXPECT_GT(placed.left, over.left + (over.right - over.left) / 2);
            EXPECT_LE(placed.right, over.right);
            const os::Point corner { placed.left + 2, placed.top + 2 };
            // Compares the origin the server reports at a point just inside the window with the
            // framework's own rectangle. The server may carry out a move later than the framework
            // records it, hence the wait.
            EXPECT_TRUE(await(
                handle,
                [&] {
                    return x11_dialog::server_window_origin_at(corner)
                        == os::Point { placed.left, placed.top };
                },
                20000))
                << x11_dialog::server_window_origin_at(corner).x << ","
                << x11_dialog::server_window_origin_at(corner).y;

            // Each click after the pause between sample selections.
            uint32_t selected_at = tick_count_get();
            // Unlike the helper of the test before, this one measures from the last selection it
            // saw, held in selected_at, so time spent between two clicks counts towards the gap.
            auto click_selects = [&](os::Point at, int32_t expected) {
                ASSERT_TRUE(await(
                    handle, [&] { return tick_count_get() - selected_at > EDITOR_SAMPLE_CLICK_GAP_MS + 20; },
                    20000));
                ASSERT_TRUE(x11_dialog::click_at(at));
                EXPECT_TRUE(await(
                    handle, [&] { return editor.element_selected_get() == expected; }, 20000))
                    << "expected " << expected << ", selected " << editor.element_selected_get();
                // Taken after the wait for the selection, so the gap starts when the selection has
                // been seen and not when the click was sent.
                selected_at = tick_count_get();
            };

            // The toolbar: its background, then its text; the pressed button stays pressed.
            const Rect button = toolbar.toolbar().item_at(0)->rect;
            const os::Point on_button = os::window_client_to_screen(
                toolbar.handle_get(), { (button.left + button.right) / 2, (button.top + button.bottom) / 2 });
            // Two clicks on one point: the first gives the background, 30, the second the text,
            // 31.
            click_selects(on_button, 30);
            click_selects(on_button, 31);
            // The clicks went to item 0. They have to select elements without working the buttons,
            // so item 2 keeps its checked state and item 0 gains none.
            EXPECT_TRUE(toolbar.toolbar().item_at(2)->flags & ToolItem::CHECKED);
            EXPECT_FALSE(toolbar.toolbar().item_at(0)->flags & ToolItem::CHECKED);

            // The balloon: background, text, hotkey in turn.
            const os::Rect balloon_rect = os::window_rect_get(balloon.handle_get());
            // Two thirds of the way down the balloon; from 100 to 160 that is 140. Multiplying
            // before dividing loses less to rounding: a height of 50 gives 33, the other order 32.
            const os::Point on_balloon { (balloon_rect.left + balloon_rect.right) / 2,
                balloon_rect.top + (balloon_rect.bottom - balloon_rect.top) * 2 / 3 };
            // Three clicks on one point, so the order of this list is part of what is tested.
            for (const int32_t colour : { 15, 16, 83 })
                click_selects(on_balloon, colour);

            // The second window's groupbox, on its frame.
            GroupboxControl* group = nullptr;
            // Takes the first groupbox in the window's list of controls. The type check is what
            // makes the static_cast valid.
            for (Control* c : second->controls_get())
                if (!group && c->type_get() == CONTROL_TYPE_GROUPBOX)
                    group = static_cast<GroupboxControl*>(c);
            ASSERT_NE(group, nullptr);
            const Rect box = group->bounds_get();
            // One pixel in from the left edge and halfway down puts the click on the frame line,
            // away from the caption at the top and the contents inside.
            click_selects(os::window_client_to_screen(
                              second->handle_get(), { box.left + 1, (box.top + box.bottom) / 2 }),
                20);

            // The captions: active background and text, inactive background and text.
            for (InterfacePreviewWindow* window : { first, second }) {
                const os::Rect frame = os::window_rect_get(window->handle_get());
                const os::Rect title = window->caption_layout_get().title;
                // The title's rectangle is relative to the window's corner, so the frame's origin
                // is added to get a point on the screen.
                const os::Point on_title { frame.left + (title.left + title.right) / 2,
                    frame.top + (title.top + title.bottom) / 2 };
                // The first window plays the active one and the second the inactive one, whatever
                // window has the focus during the test.
                const bool active = window == first;
                click_selects(on_title, active ? 4 : 5);
                click_selects(on_title, active ? 6 : 7);
            }
            // The borders: the sizable one of the first window, the fixed one of the second.
            for (InterfacePreviewWindow* window : { first, second }) {
                const os::Rect frame = os::window_rect_get(window->handle_get());
                const int32_t border = window->border_width_get();
                // Half of a border of at least 2 is 1 or more, so the click lands within the
                // border and not on its outermost pixel. Halfway down the side it also keeps away
                // from the corners.
                ASSERT_GE(border, 2);
                click_selects(
                    { frame.left + border / 2, (frame.top + frame.bottom) / 2 }, window == first ? 2 : 3);
            }
            // Remembered to be compared after the clicks on the caption buttons.
            const os::Rect first_placed = os::window_rect_get(first->handle_get());
            ASSERT_TRUE(await(
                handle, [&] { return painted(handle); }, 20000));
            png_save(handle, "interface_editor_preview_samples");

            // The caption buttons: exit, then a minimise button; the windows stay as they are.
            click_selects(middle_of(first->caption_button_screen_rect(FRAME_ZONE_CLOSE)), 66);
            click_selects(middle_of(first->caption_button_screen_rect(FRAME_ZONE_CLOSE)), 67);
            // The second window's minimise button has two elements as well, 50 and then 51 on the
            // second click.
            click_selects(middle_of(second->caption_button_screen_rect(FRAME_ZONE_MINIMIZE)), 50);
            click_selects(middle_of(second->caption_button_screen_rect(FRAME_ZONE_MINIMIZE)), 51);
            // A click on a caption button may only select: the exit button must not close the
            // first window, nor the minimise button minimise the second.
            EXPECT_TRUE(first->has_handle() && os::window_is_visible(first->handle_get()));
            EXPECT_FALSE(second->is_minimized());
            EXPECT_EQ(os::window_rect_get(first->handle_get()), first_placed)
                << "the frame neither moved nor sized";

            editor.element_changes_get().reload(0, editor.snapshot_get());
            g_answer = 1;
            (void)editor.close(0);
        };
        (void)editor.run();
        // False only if the script got as far as its own close.
        EXPECT_FALSE(editor.gave_up);
    }

} // namespace

} // namespace x11_interface_editor_test
