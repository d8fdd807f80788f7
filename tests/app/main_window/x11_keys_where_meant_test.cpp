// Keys go where the person means them, tried with real clicks and keys (each key held and let go with
// pauses between, as a hand types): a click on a disabled option field leaves no field taking the keys,
// and the field looks disabled; commercials added with the browse button make their options usable at
// once; the rating tools' dialogs open with the focus on their first field; a tab of the option area
// opened gives the focus to its first-focus control, from wherever the focus was.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/library/song_library.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/utf.h"
#include "framework/platform/file_dialog.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dpi_server.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace x11_keys_where_meant_test {

namespace {

    using x11_dialog::ScreenImage;

    // The interface colour "ControlBackgroundDisabled".
    constexpr int32_t CONTROL_BACKGROUND_DISABLED = 8;

    using x11_dpi::person_chord;
    using x11_dpi::picture_keep;
    using x11_dpi::settle;

    // The virtual key that types a character on a US layout without Shift.
    uint32_t key_of(char c)
    {
        if (c >= '0' && c <= '9')
            return uint32_t(c);
        if (c >= 'a' && c <= 'z')
            return uint32_t(c - 'a' + 'A');
        switch (c) {
        case '.':
            return os::VK_OEM_PERIOD;
        case '/':
            return os::VK_OEM_2;
        case '\n':
            return os::VK_RETURN;
        case '\b':
            return os::VK_BACK;
        default:
            return 0;
        }
    }

    // Types text as a hand does: each key down, held a moment, up, and a pause before the next, while
    // the program runs.
    bool person_type(os::WindowHandle handle, const std::string& text)
    {
        for (const char c : text) {
            const uint32_t key = key_of(c);
            if (!key || !os::input_key_send(key, false))
                return false;
            settle(handle, 70);
            if (!os::input_key_send(key, true))
                return false;
            settle(handle, 50);
        }
        return true;
    }

    // A click as a hand gives it: the pointer there, the button pressed, held, let go.
    bool person_click(os::WindowHandle handle, os::Point screen)
    {
        if (!os::input_mouse_move_send(screen))
            return false;
        settle(handle, 60);
        if (!os::input_mouse_button_send(0, false))
            return false;
        settle(handle, 90);
        const bool released = os::input_mouse_button_send(0, true);
        settle(handle, 80);
        return released;
    }

    bool person_click_control(Window& window, Control& control)
    {
        return person_click(window.handle_get(), x11_dialog::control_centre_screen(window, control));
    }

    std::string box_text(Control* control)
    {
        String text;
        if (auto* box = dynamic_cast<EditboxControl*>(control))
            box->text_wide_get(text);
        return utf8_from_wide(text);
    }

    // The texts of every option field, by key.
    std::map<std::string, std::string> option_texts(MainApp& app)
    {
        std::map<std::string, std::string> texts;
        for (const OptionEntry& entry : option_entries())
            if (auto* box = dynamic_cast<EditboxControl*>(app.option_controls.control_get(entry.key)))
                texts[entry.key] = box_text(box);
        return texts;
    }

    // The screen's colour (0xRRGGBB) of a framework colour.
    uint32_t screen_colour(Color c)
    {
        return uint32_t(c.red() << 16 | c.green() << 8 | c.blue());
    }

    // The colour that fills most of a control's inside on the screen.
    uint32_t control_fill(Window& window, Control& control)
    {
        Rect r = control.bounds_get();
        r = Rect(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
        const os::Rect part = x11_dialog::screen_rect_of(window.handle_get(), r);
        return x11_dialog::screen_read(part).dominant(part);
    }

    bool tab_open_by_click(MainApp& app, int32_t tab)
    {
        const os::Rect r = x11_dialog::screen_rect_of(app.handle_get(), app.drawer.folder_get(tab)->tab.rect);
        return person_click(app.handle_get(), { (r.left + r.right) / 2, (r.top + r.bottom) / 2 })
            && x11_dialog::await(app.handle_get(), [&] { return app.drawer.current_get() == tab; });
    }

    // Messages the program shows are noted and answered, so that a key that reached the wrong field
    // (and a range message about it) fails the test instead of holding it.
    std::vector<std::string> g_messages;
    void message_note(MessageWindow& message)
    {
        g_messages.push_back(os::utf16_to_utf8(os::window_text_get(message.handle_get())));
        message.answer_close(0);
    }

    class X11KeysWhereMeantTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_messages.clear();
            message_window_shown_hook_set(message_note);
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            X11AppTest::TearDown();
        }
    };

    // A click into a disabled field, then typing: the keys reach no field at all (not the field clicked
    // before), and the disabled field is drawn in the skin's disabled colours, the enabled one beside it
    // in the editbox colours.
    TEST_F(X11KeysWhereMeantTest, AClickOnADisabledFieldLeavesNoFieldTakingTheKeys)
    {
        struct Case {
            int32_t tab;
            const char* box; // the check box that enables the disabled field, left unticked
            const char* before; // a field clicked and typed into first
            const char* disabled; // then the disabled field clicked
            const char* typed;
            const char* picture;
        };
        const Case cases[] = {
            { TAB_DETAILS, "UseMinimumRating", "UnratedRating", "MinimumRating", "7",
                "details-disabled-field" },
            { TAB_DETAILS, "OverridePlaylist", "Player", "PlaylistFilepath", "/tmp/pl", nullptr },
            { TAB_REMOTE, "UseRemote", "RemotePort", "RemoteIP", "127.0.0.1", "remote-disabled-field" },
        };
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 760, 0);
        app.option_controls.control_get("UsePlayer")->value_set(Var(true));
        app.command_states_refresh();
        settle(handle, 300);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.disabled);
            ASSERT_TRUE(tab_open_by_click(app, c.tab));
            settle(handle, 200);
            Control* box = app.option_controls.control_get(c.box);
            Control* before = app.option_controls.control_get(c.before);
            Control* disabled = app.option_controls.control_get(c.disabled);
            ASSERT_FALSE(box->checked_is());
            ASSERT_TRUE(before->usable_get());
            ASSERT_FALSE(disabled->enabled_get());
            ASSERT_TRUE(person_click_control(app, *before));
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.focus_control_get() == before; }));
            ASSERT_TRUE(person_type(handle, "\b4"));
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return box_text(before).find('4') != std::string::npos; }));
            const std::map<std::string, std::string> texts = option_texts(app);
            ASSERT_TRUE(person_click_control(app, *disabled));
            ASSERT_TRUE(person_type(handle, c.typed));
            settle(handle, 200);
            EXPECT_EQ(option_texts(app), texts) << "the keys reached a field";
            EXPECT_TRUE(g_messages.empty()) << "a message came: " << g_messages.front();
            g_messages.clear();
            Control* focus = app.focus_control_get();
            EXPECT_TRUE(focus == nullptr || !dynamic_cast<EditboxControl*>(focus))
                << "a field still takes the keys";
            ASSERT_TRUE(x11_dialog::await(handle, [&] { return x11_dialog::paint_settled(app); }));
            EXPECT_EQ(
                control_fill(app, *disabled), screen_colour(interface_color_get(CONTROL_BACKGROUND_DISABLED)))
                << "the disabled field does not look disabled";
            EXPECT_NE(control_fill(app, *before), control_fill(app, *disabled));
            if (c.picture)
                picture_keep(handle, c.picture);
        }
        main_window_close(app);
    }

    // The scripted file chooser: it answers with the files of g_chosen.
    std::vector<std::string> g_chosen;
    bool chooser_answer(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        output.clear();
        for (const std::string& path : g_chosen)
            output += (output.empty() ? "" : "//") + path;
        output += "\n";
        exit_code = 0;
        return true;
    }

    // On a fresh project the commercials' own options are unusable; commercials added by browsing for
    // files (Ctrl+B in the table) make them usable at once, and a click into "Commercials per song" gives
    // it the keys: the table's paths stay as they were.
    TEST_F(X11KeysWhereMeantTest, CommercialsAddedByBrowsingMakeTheirOptionsUsableAtOnce)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 700, 0);
        g_chosen.clear();
        for (const char* name : { "jingle one.mp3", "jingle two.mp3" }) {
            g_chosen.push_back(home.at(name));
            std::ofstream(g_chosen.back()) << "not really audio";
        }
        const ChooserRunner previous = chooser_runner_set(chooser_answer);
        ASSERT_TRUE(tab_open_by_click(app, TAB_COMMERCIALS));
        settle(handle, 200);
        Control* factor = app.option_controls.control_get("CommFactor");
        Control* repetition = app.option_controls.control_get("CommRepetition");
        EXPECT_FALSE(factor->usable_get());
        EXPECT_FALSE(repetition->usable_get());
        // Browse for files (Ctrl+B) in the table, typed with either key let go first: the files chosen
        // are added each time.
        ASSERT_TRUE(person_click_control(app, app.commercials_table));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.commercials_table.has_focus(); }));
        for (const bool control_up_first : { false, true }) {
            const int32_t rows = app.commercials_table.row_count_get();
            ASSERT_TRUE(person_chord(handle, os::VK_CONTROL, 'B', control_up_first));
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return app.commercials_table.row_count_get() == rows + 2; }))
                << app.commercials_table.row_count_get() << " rows"
                << (g_messages.empty() ? "" : ", message ") << (g_messages.empty() ? "" : g_messages.front());
            if (!control_up_first) {
                settle(handle, 100);
                EXPECT_TRUE(factor->usable_get()) << "\"Commercials per song\" stayed disabled";
                EXPECT_TRUE(repetition->usable_get()) << "\"Prevent repetition\" stayed disabled";
            }
        }
        settle(handle, 200);
        EXPECT_TRUE(factor->usable_get()) << "\"Commercials per song\" stayed disabled";
        EXPECT_TRUE(repetition->usable_get()) << "\"Prevent repetition\" stayed disabled";
        ASSERT_TRUE(person_click_control(app, *factor));
        EXPECT_TRUE(x11_dialog::await(handle, [&] { return app.focus_control_get() == factor; }));
        ASSERT_TRUE(person_type(handle, "2"));
        settle(handle, 200);
        EXPECT_NE(box_text(factor).find('2'), std::string::npos) << box_text(factor);
        // What the table may have begun to edit is committed: a path replaced by the keys shows.
        app.commercials_table.cell_edit_commit();
        for (int32_t row = 0; row < app.commercials_table.row_count_get(); ++row) {
            const String path = app.commercials_table.cell_text_get_wide(row, COMMERCIAL_COMM);
            EXPECT_EQ(utf8_from_wide(path).substr(0, 1), "/") << "a commercial's path was replaced";
        }
        picture_keep(handle, "commercials-added");
        chooser_runner_set(previous);
        main_window_close(app);
    }

    // The rating tools' dialogs, answered as a person answers them the moment they show: typed digits
    // and Enter, nothing clicked first.
    std::string g_dialog_typed;
    bool g_dialog_focused = false;
    void dialog_type_at_once(DialogWindow& dialog)
    {
        const os::WindowHandle handle = dialog.handle_get();
        if (!x11_dialog::await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000))
            return;
        settle(handle, 150);
        g_dialog_focused = dynamic_cast<EditboxControl*>(dialog.focus_control_get()) != nullptr;
        picture_keep(handle, "rating-dialog-opened");
        (void)person_type(handle, g_dialog_typed);
        if (WindowBase::is_valid(&dialog) && dialog.has_handle() && !dialog.is_closing())
            (void)x11_dialog::await(
                handle, [&] { return !WindowBase::is_valid(&dialog) || dialog.is_closing(); }, 3000);
        if (WindowBase::is_valid(&dialog) && dialog.has_handle() && !dialog.is_closing())
            (void)dialog.close(CLOSE_FORCED);
    }

    // Set Rating For Selected Songs and Multiply Ratings: typed at once, the number goes into the first
    // field and Enter begins with it.
    TEST_F(X11KeysWhereMeantTest, TheRatingToolsOpenWithTheFocusOnTheirFirstField)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(
            songs_shown_first_focused(app, { "/m/A/B/1 One.mp3", "/m/A/B/2 Two.mp3", "/m/A/B/3 Three.mp3" }));
        settle(handle, 300);
        library_dialog_hook_set(dialog_type_at_once);
        struct Case {
            const char* name;
            const char* typed;
            std::function<void()> run;
            int32_t expected; // the first song's Personal rating after
        };
        const Case cases[] = {
            { "Set Rating", "42\n",
                [&] {
                    app.song_table.row_selected_set(0, true, 0);
                    app.song_table.row_selected_set(1, true, 0);
                    app.rating_set_command();
                },
                42 },
            { "Multiply Ratings", "2\n", [&] { app.ratings_multiply_command(); }, 84 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_dialog_typed = c.typed;
            g_dialog_focused = false;
            c.run();
            EXPECT_TRUE(g_dialog_focused) << "the dialog opened without a field focused";
            app.song_table_collect();
            EXPECT_EQ(app.project.library.songs.row(0).rating1, c.expected);
            settle(handle, 200);
        }
        library_dialog_hook_set(nullptr);
        main_window_close(app);
    }

    // Each tab of the option area opened by a click on its button gives the focus to the control the
    // tab names, the first time and after the focus went outside the option area (to a keystroke button
    // under it).
    TEST_F(X11KeysWhereMeantTest, AnOpenedTabFocusesItsFirstFocusControlFromAnywhere)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        os::window_position_set(handle, os::HWND_TOP, 20, 20, 1000, 700, 0);
        // A keystroke button under the option area.
        const int32_t row = app.project.library.keystrokes.add();
        app.project.library.keystrokes.text_set_wide(row, 0, wide_from_utf8("Pause"));
        app.project.library.keystrokes.text_set_wide(row, 1, wide_from_utf8("{F8}"));
        app.option_tables_show();
        app.keystroke_buttons_rebuild();
        settle(handle, 300);
        ASSERT_FALSE(app.keystroke_buttons.empty());
        ButtonControl& outside = *app.keystroke_buttons.front();
        struct Case {
            int32_t tab;
            Control* first;
        };
        const Case cases[] = {
            { TAB_DETAILS, app.option_controls.control_get("Personal") },
            { TAB_REPETITION, app.option_controls.control_get("PreventRepetition") },
            { TAB_KEYSTROKE, &app.player_keys_button },
            { TAB_REMOTE, app.option_controls.control_get("UseRemote") },
            { TAB_COMMERCIALS, &app.commercials_table },
        };
        for (const bool from_outside : { false, true })
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(from_outside ? "from a keystroke button, " : "") + "tab "
                    + std::to_string(c.tab));
                ASSERT_TRUE(tab_open_by_click(app, TAB_PLAYLIST));
                if (from_outside) {
                    ASSERT_TRUE(outside.focus_request(true));
                    ASSERT_EQ(app.focus_control_get(), &outside);
                }
                ASSERT_TRUE(tab_open_by_click(app, c.tab));
                EXPECT_TRUE(x11_dialog::await(
                    handle, [&] { return c.first->has_focus(); }, 3000))
                    << "the focus is on "
                    << (app.focus_control_get() ? app.focus_control_get()->name_get().data() : "nothing");
            }
        main_window_close(app);
    }

} // namespace

} // namespace x11_keys_where_meant_test
