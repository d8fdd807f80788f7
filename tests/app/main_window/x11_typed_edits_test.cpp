// What a person types and clicks does what it says, with openbox and without a window manager: a rating
// typed into the Song Table that the range refuses is never stored or saved, the playlist box's context
// menu offers the search and statistics entries, and Escape closes the quick search's "No occurrences"
// box. Keys are typed one at a time with pauses, as a hand types them; the rating also with the keys of
// German and French keyboards.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/main_window/main_app.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/os/window/screen.h"
#include "framework/os/window/system_metrics.h"
#include "framework/window/menu.h"
#include "framework/window/menu_window.h"
#include "tests/app/x11_managed_app_fixture.h"
#include "tests/controls/x11_typist.h"
#include "tests/controls/x11_window_png.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace x11_typed_edits_test {

namespace {

    using x11_managed::settle;

    void picture_keep(os::WindowHandle handle, const std::string& name)
    {
        x11_managed::picture_keep(handle, name);
    }

    // The messages shown, as UTF-8, each answered with its first answer.
    std::vector<std::string> g_said;
    void messages_answer(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_said.push_back(window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data()));
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }
    void messages_answer_start(const std::string&)
    {
        g_said.clear();
        message_window_shown_hook_set(messages_answer);
    }

    // Songs of one rating added to the Song Table, which is shown.
    void songs_shown(MainApp& app, std::initializer_list<const char16_t*> paths, int32_t rating)
    {
        for (const char16_t* path : paths)
            app.project.library.songs.add(W(path), rating);
        app.song_table_fill();
        app.command_states_refresh();
        ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
        settle(app.handle_get(), 600);
    }

    // Keys typed as a person types them, one at a time with a pause after each.
    bool keys_typed(os::WindowHandle handle, std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            if (!x11_dialog::type(handle, key))
                return false;
            settle(handle, 150);
        }
        return true;
    }

    // Keys as x11_dialog::type names them ("6", "Enter"), typed one after the other into the window.
    using KeysTyping = std::function<bool(os::WindowHandle, std::initializer_list<const char*>)>;

    // The main window on an X server of the test's own, and the rating journey that the cases type in
    // their ways.
    class X11RatingTypingTest : public X11ManagedAppTest {
    protected:
        // A click on the Song Table's rating 80 puts the caret at the point, after the digits, so 6 0 Enter
        // makes "8060": the range is said once, the cell keeps 80 (never held at 100) and the editor opens
        // again on "8060", all selected; 6 0 Enter then gives 60, which the project saved (at path) holds.
        void refused_rating_journey(
            const std::string& path, const std::string& prefix, const KeysTyping& typed)
        {
            {
                TembrolaProject made;
                ASSERT_TRUE(made.project_new());
                made.library.songs.add(W(u"/m/A/B/1 One.mp3"), 50);
                made.library.songs.add(W(u"/m/A/B/2 Two.mp3"), 80);
                ASSERT_TRUE(made.project_save_to(String(path.c_str()), PROJECT_NO_BACKUP));
                made.globals_save_skipped = true;
            }
            MainApp app;
            ASSERT_TRUE(main_window_ready(app));
            const os::WindowHandle handle = app.handle_get();
            ASSERT_EQ(app.project.project_open(String(path.c_str()), 0), PROJECT_OPENED);
            ASSERT_TRUE(app.drawer.folder_set(TAB_SONGS, 2));
            settle(handle, 600);
            messages_answer_start("rating-typed");
            TableControl& table = app.song_table;
            ASSERT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 80);
            const Rect cell = table.cell_rect_get(1, SONG_COLUMN_RATING1);
            const os::Point centre = os::window_client_to_screen(
                handle, os::Point { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 });

            // A click, then 6 0 Enter after the 80: "8060", refused.
            ASSERT_TRUE(x11_dialog::click_at(centre));
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
            auto* editor = dynamic_cast<EditboxControl*>(table.editor_get());
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->selection_exists()) << "the click puts the caret at its point";
            settle(handle, 200);
            picture_keep(handle, prefix + "rating-clicked");
            ASSERT_TRUE(typed(handle, { "6", "0" }));
            EXPECT_STREQ(editor->text_get().data(), "8060");
            ASSERT_TRUE(typed(handle, { "Enter" }));
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return g_said.size() == 1; }));
            EXPECT_EQ(table.cell_number_get(1, SONG_COLUMN_RATING1), 80) << "never held at 100";

            // After OK the editor is open again on "8060", selected: 6 0 Enter replaces it with 60.
            ASSERT_TRUE(
                x11_dialog::await(handle, [&] { return table.cell_editing_is(1, SONG_COLUMN_RATING1); }));
            editor = dynamic_cast<EditboxControl*>(table.editor_get());
            ASSERT_NE(editor, nullptr);
            EXPECT_STREQ(editor->text_get().data(), "8060");
            EXPECT_TRUE(editor->whole_text_selected());
            settle(handle, 200);
            picture_keep(handle, prefix + "rating-refused-reopened");
            ASSERT_TRUE(typed(handle, { "6", "0", "Enter" }));
            EXPECT_TRUE(x11_dialog::await(handle, [&] {
                return !table.cell_editing_is(1, SONG_COLUMN_RATING1)
                    && table.cell_number_get(1, SONG_COLUMN_RATING1) == 60;
            })) << table.cell_number_get(1, SONG_COLUMN_RATING1);
            message_window_shown_hook_set(nullptr);
            EXPECT_EQ(g_said, std::vector<std::string> { "The value must be between 0 and 100." });

            // Saved and read back: 60, the other song untouched.
            (void)app.command(project_command::SAVE, 0);
            TembrolaProject saved;
            ASSERT_EQ(saved.project_open(String(path.c_str()), PROJECT_SILENT), PROJECT_OPENED);
            ASSERT_EQ(saved.library.songs.count(), 2);
            EXPECT_EQ(saved.library.songs.row(1).rating1, 60);
            EXPECT_EQ(saved.library.songs.row(0).rating1, 50);
            saved.globals_save_skipped = true;
            main_window_close(app);
        }
    };

    // Runs with openbox (true) and without a window manager (false).
    class X11TypedEditsTest : public X11RatingTypingTest, public ::testing::WithParamInterface<bool> {
    protected:
        bool managed() const override { return GetParam(); }
        // The pictures of the two runs apart.
        std::string prefix() const { return GetParam() ? "openbox-" : "bare-"; }
    };

    TEST_P(X11TypedEditsTest, ARefusedRatingIsNeverStoredAndIsTypedAgain)
    {
        ASSERT_NO_FATAL_FAILURE(refused_rating_journey(home.at("ratings.qvp"), prefix(), keys_typed));
    }

    // The same rating typed with the keys of a keyboard layout, under openbox: the digits as the layout
    // gives them (with Shift on a French keyboard, let go before the digit's key or after it) and Enter
    // its Return key, each press and release apart, as a hand types them.
    struct LayoutCase {
        const char* name;
        const char* layout;
        bool shift_up_first;
    };
    const LayoutCase LAYOUT_CASES[] = {
        { "German", "de", false },
        { "FrenchShiftUpFirst", "fr", true },
        { "FrenchDigitUpFirst", "fr", false },
    };

    class X11LayoutTypedRatingTest : public X11RatingTypingTest,
                                     public ::testing::WithParamInterface<LayoutCase> {
    protected:
        bool managed() const override { return true; }
    };

    // One key's press and release, with Shift held around it when the layout has the symbol on the key's
    // second level, a pause between each event.
    bool layout_key_typed(
        x11_typist::Typist& person, os::WindowHandle handle, const std::string& name, bool shift_up_first)
    {
        const std::string key = name == "Enter" ? "Return" : name;
        const bool shifted = key.size() == 1 && person.layout_shifted(std::uint32_t(key[0]));
        const auto hold = [&](const std::string& held, bool down) {
            const bool sent = person.key_hold(held, down);
            settle(handle, 60);
            return sent;
        };
        if (!shifted)
            return hold(key, true) && hold(key, false);
        return hold("Shift_L", true) && hold(key, true)
            && (shift_up_first ? hold("Shift_L", false) && hold(key, false)
                               : hold(key, false) && hold("Shift_L", false));
    }

    TEST_P(X11LayoutTypedRatingTest, ARefusedRatingIsNeverStoredAndIsTypedAgain)
    {
        const LayoutCase& c = GetParam();
        ASSERT_TRUE(x11_typist::keyboard_layout_set(server_name(), c.layout));
        x11_typist::Typist person(server_name());
        ASSERT_TRUE(person.is_open());
        ASSERT_TRUE(person.layout_shifted('6') == (std::string(c.layout) == "fr"))
            << "the digits of the layout are not where a person finds them";
        ASSERT_NO_FATAL_FAILURE(refused_rating_journey(home.at("ratings.qvp"), std::string(c.name) + "-",
            [&](os::WindowHandle handle, std::initializer_list<const char*> keys) {
                for (const char* key : keys) {
                    if (!layout_key_typed(person, handle, key, c.shift_up_first))
                        return false;
                    settle(handle, 150);
                }
                return true;
            }));
    }

    INSTANTIATE_TEST_SUITE_P(Layouts, X11LayoutTypedRatingTest, ::testing::ValuesIn(LAYOUT_CASES),
        [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

    // The main window with the pointer on a context menu: what the menu (and its "Editbox tools") offers,
    // a picture of it once painted, then Escape typed to close it.
    class MenuReadingApp : public MainApp {
    public:
        std::vector<std::string> entries; // "Editbox tools" entries read "tools: <text>"
        std::string picture;
        bool read = false;
        void menu_shown(MenuWindow* window) override
        {
            MainApp::menu_shown(window);
            entries.clear();
            Menu* menu = window->menu_get();
            for (int32_t i = 0; menu && i < menu->count(); ++i) {
                MenuOption* option = menu->option_get(i);
                entries.push_back(option->text_get().data() ? option->text_get().data() : "");
                if (option->submenu.get() && option->text_get() == String("Editbox tools")) {
                    Menu* tools = option->submenu.get();
                    for (int32_t t = 0; t < tools->count(); ++t)
                        entries.push_back(std::string("tools: ")
                            + (tools->option_get(t)->text_get().data()
                                    ? tools->option_get(t)->text_get().data()
                                    : ""));
                }
            }
            const os::WindowHandle handle = window->handle_get();
            x11_dialog::await(
                handle,
                [&] {
                    const os::Rect rect = os::window_rect_get(handle);
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(rect);
                    return image.colours_in(image.rect) > 2;
                },
                20000);
            settle(handle, 200);
            if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"); folder && !picture.empty())
                (void)x11_dialog::screen_png_write(
                    os::window_rect_get(handle), std::string(folder) + "/" + picture + ".png");
            read = true;
            (void)x11_dialog::type(handle, "Esc");
        }
    };

    // A right click on the playlist box (a multi-line editbox) holding text: its menu offers Search and
    // Search and replace, Continue search once there is a search to continue, and among its tools the
    // statistics with their key.
    TEST_P(X11TypedEditsTest, TheEditboxMenuOffersSearchAndStatistics)
    {
        MenuReadingApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_TRUE(app.drawer.folder_set(TAB_PLAYLIST, 2));
        EditboxControl& box = app.playlist_box;
        box.text_set_wide(u"/m/A/B/1 One.mp3\r\n/m/A/B/2 Two.mp3");
        settle(handle, 600);
        ASSERT_TRUE(box.multi_line_is());
        editbox_search_spec().search_text_set_wide(String());
        const os::Point at = x11_dialog::control_centre_screen(app, box);
        auto right_click = [&] {
            app.read = false;
            // Apart from the last click by more than the double-click time: a second click would be a
            // double click, which opens no menu.
            settle(handle, os::system_metrics_get().double_click_time_ms + 200);
            const bool sent = os::input_mouse_move_send(at) && os::input_mouse_button_send(1, false)
                && os::input_mouse_button_send(1, true);
            const bool closed = x11_dialog::await(
                handle, [&] { return app.read && !menu_window_open_get(); }, 20000);
            EXPECT_TRUE(sent);
            EXPECT_TRUE(app.read) << "no menu was shown";
            EXPECT_EQ(menu_window_open_get(), nullptr) << "the menu stayed open";
            return sent && closed;
        };
        auto offered = [&](const std::string& text) {
            return std::find(app.entries.begin(), app.entries.end(), text) != app.entries.end();
        };
        app.picture = prefix() + "editbox-menu";
        ASSERT_TRUE(right_click());
        std::string all;
        for (const std::string& entry : app.entries)
            all += entry + "|";
        EXPECT_TRUE(offered("&Search\tCtrl+F")) << all;
        EXPECT_TRUE(offered("Search and &replace\tCtrl+R")) << all;
        EXPECT_FALSE(offered("&Continue search\tF3")) << all;
        EXPECT_TRUE(offered("tools: Statistics\tCtrl+S")) << all;

        // After a search, it can be continued.
        editbox_search_spec().search_text_set_wide(W(u"Two"));
        app.picture = prefix() + "editbox-menu-continue";
        ASSERT_TRUE(right_click());
        EXPECT_TRUE(offered("&Continue search\tF3"));
        editbox_search_spec().search_text_set_wide(String());
        main_window_close(app);
    }

    // The quick search's "No occurrences" box (OK, Revise) closes when the person presses Escape.
    bool g_escape_closed = false;
    std::string g_escape_picture;
    bool g_escape_focused = false;
    std::string g_escape_said;
    void escape_pressing(MessageWindow& window)
    {
        const String text = window.message_pane().text_get();
        g_escape_said = window.message_pane().wide_is() ? utf8_from_wide(text) : std::string(text.data());
        const os::WindowHandle handle = window.handle_get();
        g_escape_focused = x11_dialog::await(
            handle, [&] { return x11_dialog::server_focus_in(handle); }, 8000);
        settle(handle, 300);
        picture_keep(handle, g_escape_picture);
        if (g_escape_focused)
            (void)x11_dialog::type(handle, "Esc");
        g_escape_closed = x11_dialog::await(
            handle,
            [&] { return !WindowBase::is_valid(&window) || !window.has_handle() || window.is_closing(); },
            5000);
        if (!g_escape_closed && WindowBase::is_valid(&window))
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0); // OK, so that the test goes on
    }

    TEST_P(X11TypedEditsTest, EscapeClosesTheQuickSearchsNoOccurrencesBox)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        const os::WindowHandle handle = app.handle_get();
        ASSERT_NO_FATAL_FAILURE(songs_shown(app, { u"/m/A/B/1 One.mp3", u"/m/A/B/2 Two.mp3" }, 10));
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, app.quick_search)));
        ASSERT_TRUE(x11_dialog::await(handle, [&] { return app.quick_search.has_focus(); }));
        ASSERT_TRUE(keys_typed(handle, { "z", "z", "q" }));
        g_escape_closed = false;
        g_escape_said.clear();
        g_escape_picture = prefix() + "no-occurrences";
        message_window_shown_hook_set(escape_pressing);
        // The field's own button continues the quick search.
        ButtonControl* next = nullptr;
        for (int32_t i = 0; ButtonControl* button = app.quick_search.feature_button_get(i); ++i)
            if (button->command_get(BUTTON_CLICK) == main_command::QUICK_SEARCH)
                next = button;
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *next)));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return !g_escape_said.empty(); }, 20000));
        settle(handle, 500);
        message_window_shown_hook_set(nullptr);
        EXPECT_EQ(g_escape_said, "No occurrences of \"zzq\" were found.");
        EXPECT_TRUE(g_escape_focused) << "the box never had the keyboard focus";
        EXPECT_TRUE(g_escape_closed) << "Escape left the box open";
        main_window_close(app);
    }

    INSTANTIATE_TEST_SUITE_P(WindowManager, X11TypedEditsTest, ::testing::Values(true, false),
        [](const ::testing::TestParamInfo<bool>& info) {
            return info.param ? "Openbox" : "NoWindowManager";
        });

} // namespace

} // namespace x11_typed_edits_test
