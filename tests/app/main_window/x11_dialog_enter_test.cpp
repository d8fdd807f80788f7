// Enter typed on the X server into a dialog's field, as a person types a value and confirms it, presses the
// dialog's OK or Begin: Set Rating For Selected Songs, Multiply Ratings, Convert To MP3 and Copy Songs. In a
// field of several lines (Convert To MP3's list of files) Enter starts a new line and the dialog stays.
// Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "app/commands/command_ids.h"
#include "app/main_window/main_app.h"
#include "app/tools/copy_songs_window.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/text_view_window.h"
#include "tests/app/message_answers.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace x11_dialog_enter_test {

namespace {

    // What happens to the dialog of a title: keys typed into it once the server shows it with the focus,
    // after an optional step of its own.
    struct Typing {
        std::string title;
        const char* keys = "";
        std::function<bool(DialogWindow&)> before;
        int32_t shown = 0;
        bool closed = false; // the keys closed the dialog
        int32_t result = 0; // its result then
        std::u16string field_text; // the focused field's text when the keys left the dialog open
    };
    Typing g_typing;

    void settle(os::WindowHandle handle, int32_t ms)
    {
        x11_dialog::await(
            handle, [] { return false; }, ms);
    }

    void picture_keep(os::WindowHandle handle, const std::string& name)
    {
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
            (void)x11_dialog::screen_png_write(
                os::window_rect_get(handle), std::string(folder) + "/" + name + ".png");
    }

    // A dialog the keys leave open is cancelled, and so is one shown again (a tool that asks again after
    // its message).
    void on_modal(WindowBase& window, void*)
    {
        auto* dialog = dynamic_cast<DialogWindow*>(&window);
        if (!dialog || window.title_get() != String(g_typing.title.c_str()))
            return;
        const os::WindowHandle handle = window.handle_get();
        if (++g_typing.shown > 1) {
            window.command_post(COMMAND_CANCEL, 0);
            return;
        }
        x11_dialog::await(
            handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
            20000);
        settle(handle, 300);
        picture_keep(handle, "dialog-" + g_typing.title);
        if (g_typing.before && !g_typing.before(*dialog))
            ADD_FAILURE() << "the step before the keys did not come about";
        if (!x11_dialog::type(handle, g_typing.keys))
            ADD_FAILURE() << "the keys were not typed";
        g_typing.closed = x11_dialog::await(
            handle, [&] { return !os::window_is_valid(handle) || window.is_closing(); }, 5000);
        if (g_typing.closed) {
            g_typing.result = window.modal_result_get();
            return;
        }
        picture_keep(handle, "enter-" + g_typing.title);
        if (auto* box = dynamic_cast<EditboxControl*>(dialog->focus_control_get())) {
            String text;
            box->text_wide_get(text);
            g_typing.field_text = U(text);
        }
        window.command_post(COMMAND_CANCEL, 0);
    }

    // The control of a type whose test holds, in the order the dialog made them.
    template <typename T> T* control_where(DialogWindow& dialog, const std::function<bool(T&)>& test)
    {
        DialogBuilder& builder = dialog.builder_get();
        for (int32_t i = 0; i < builder.control_count(); ++i)
            if (auto* control = dynamic_cast<T*>(builder.control_at(i)); control && test(*control))
                return control;
        return nullptr;
    }

    // A field a person types into (not a text the dialog shows).
    bool typed_into(EditboxControl& box)
    {
        return !dynamic_cast<StaticEditbox*>(&box) && !box.read_only_is();
    }

    // A click on the control, and the dialog's answer to it awaited.
    bool clicked(DialogWindow& dialog, Control* control, const std::function<bool()>& answered)
    {
        return control && x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *control))
            && x11_dialog::await(dialog.handle_get(), answered, 20000);
    }

    // A person clicks into the dialog's first field before typing.
    bool first_field_clicked(DialogWindow& dialog)
    {
        EditboxControl* field = control_where<EditboxControl>(dialog, typed_into);
        return clicked(dialog, field, [&] { return field->has_focus(); });
    }

    // Whether a file of the name is somewhere in the folder.
    bool copied(const std::string& folder, const std::string& name)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename() == name)
                return true;
        return false;
    }

    class X11DialogEnterTest : public X11AppTest {
    protected:
        void SetUp() override
        {
            X11AppTest::SetUp();
            g_typing = Typing {};
            message_answers::answer_first(messages);
            text_view_shown_hook_set(
                [](TextViewWindow& window) { window.command_post(COMMAND_TEXT_EXIT, 0); });
            WindowBase::modal_start_hook_set(on_modal, nullptr);
        }
        void TearDown() override
        {
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            text_view_shown_hook_set(nullptr);
            message_answers::stop();
            X11AppTest::TearDown();
        }
        std::vector<std::string> messages;
    };

    // A value typed into the one field of each tool and Enter: the tool runs with it.
    TEST_F(X11DialogEnterTest, EnterInAFieldPressesOkOrBegin)
    {
        namespace fs = std::filesystem;
        const std::string music = home.at("Music");
        const std::string target = home.at("Target");
        fs::create_directories(music);
        fs::create_directories(target);
        for (const char* name : { "/a.mp3", "/b.mp3" })
            std::ofstream(music + name) << "song";
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        app.project.user.cs_target = wide_from_utf8(target);
        ASSERT_TRUE(songs_shown_first_focused(app, { music + "/a.mp3", music + "/b.mp3" }));
        SongTable& songs = app.project.library.songs;
        struct Case {
            int32_t command;
            const char* title;
            const char* keys;
            std::function<bool()> done; // what the tool did with the value
        };
        const Case cases[] = {
            { main_command::RATING_SET, "Set Rating For Selected Songs", "Ctrl+A, 3, 0, Enter",
                [&] { return songs.row(0).rating1 == 30 && songs.row(1).rating1 == 30; } },
            { main_command::RATINGS_MULTIPLY, "Multiply Ratings", "Ctrl+A, 2, Enter",
                [&] { return songs.row(0).rating1 == 60 && songs.row(1).rating1 == 60; } },
            { main_command::SONGS_COPY, "Copy Songs", "Enter", [&] { return copied(target, "a.mp3"); } },
            { main_command::CONVERT_TO_MP3, "Convert To MP3", "Enter", [&] { return !messages.empty(); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            g_typing = Typing {};
            g_typing.title = c.title;
            g_typing.keys = c.keys;
            g_typing.before = first_field_clicked;
            messages.clear();
            app.song_table.rows_select_all(true, false);
            app.command(c.command, 0);
            EXPECT_GE(g_typing.shown, 1) << "the dialog did not open";
            EXPECT_TRUE(g_typing.closed) << "Enter left the dialog open";
            EXPECT_EQ(g_typing.result, DIALOG_RESULT_OK);
            EXPECT_TRUE(x11_dialog::await(app.handle_get(), c.done, 20000)) << "the tool did not run";
        }
        main_window_close(app);
    }

    // In Convert To MP3's list of files Enter starts a new line: the dialog stays open.
    TEST_F(X11DialogEnterTest, EnterInAListOfLinesStartsANewLine)
    {
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        g_typing.title = "Convert To MP3";
        g_typing.before = [](DialogWindow& dialog) {
            RadioControl* files = control_where<RadioControl>(
                dialog, [](RadioControl& radio) { return radio.text_get() == String("Specific files:"); });
            EditboxControl* list = control_where<EditboxControl>(
                dialog, [](EditboxControl& box) { return typed_into(box) && box.multi_line_is(); });
            return clicked(dialog, files, [&] { return files && files->checked_get(); })
                && clicked(dialog, list, [&] { return list && list->has_focus(); });
        };
        g_typing.keys = "a, Enter, b";
        app.command(main_command::CONVERT_TO_MP3, 0);
        EXPECT_EQ(g_typing.shown, 1);
        EXPECT_FALSE(g_typing.closed) << "Enter in the list of files began the conversion";
        EXPECT_EQ(g_typing.field_text, u"a\r\nb");
        main_window_close(app);
    }

} // namespace

} // namespace x11_dialog_enter_test
