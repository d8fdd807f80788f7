// A project from elsewhere whose settings were not allowed, opened in the window on the X server: the
// Details and Remote tabs show those settings with a mark beside each that says they do not take effect
// and how to allow them; setting one again on its tab, as a person does, allows it and its mark goes.
// An answer given on a terminal meanwhile takes the mark away once the person is back in the window. The
// tabs are kept as PNGs.

#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "tests/app/project_options_support.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace x11_refused_settings_marks_test {

namespace {

    class X11RefusedSettingsMarksTest : public X11AppTest {
    protected:
        // A project made elsewhere, its settings declined here before (the window does not ask again).
        void project_declined_make(const std::string& path)
        {
            project_declined_make(path,
                { { "UsePlayer", Var(true) }, { "Player", Var(String("/bin/sh")) },
                    { "AllowedPeers", Var(String("0.0.0.0/0")) }, { "UseRemote", Var(true) },
                    { "UseStaticIP", Var(true) }, { "RemoteIP", Var(String("127.0.0.1")) } });
        }
        void project_declined_make(
            const std::string& path, const std::vector<std::pair<const char*, Var>>& options)
        {
            MainApp maker;
            ASSERT_TRUE(maker.main_window_open());
            ASSERT_TRUE(maker.project.project_new());
            ASSERT_NO_FATAL_FAILURE(project_options_set(maker, options));
            ASSERT_TRUE(maker.project.project_save_to(String(path.c_str()), PROJECT_SILENT));
            const ConsentOptions brought = maker.consent_options_get();
            maker.project.globals_save_skipped = true;
            maker.project.project_close(PROJECT_CLOSE_NO_NOTICE);
            maker.close(0);
            std::filesystem::remove(home.at(".config/Corvane/registry/HKEY_CURRENT_USER"));
            ProjectConsent consent;
            consent.project_loaded(wide_from_utf8(path), brought);
            consent.answer(consent.refused_get(brought), brought, ConsentAnswer::Declined);
        }

        // Where a picture goes: TEMBROLA_SCREENSHOT's folder when set (kept), else the test's home.
        std::string picture_path(const char* name)
        {
            const char* shot = getenv("TEMBROLA_SCREENSHOT");
            return shot ? std::string(shot) + "." + name : home.at(name);
        }

        static bool tab_open_by_click(MainApp& app, int32_t tab)
        {
            const Rect r = app.drawer.folder_get(tab)->tab.rect;
            if (!x11_dialog::click_at(os::window_client_to_screen(
                    app.handle_get(), os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 })))
                return false;
            if (!x11_dialog::await(
                    app.handle_get(), [&] { return app.drawer.current_get() == tab; }, 20000))
                return false;
            // The folder's slide ends before anything is aimed at or read from the screen.
            x11_dialog::await(
                app.handle_get(), [] { return false; }, 600);
            return true;
        }

        // Whether the mark shows its text on the screen: laid out with room, drawn in more than its
        // background's colour.
        static bool mark_shown(MainApp& app, StaticEditbox& mark)
        {
            const Rect r = mark.bounds_get();
            if (!mark.visible_get() || r.width() < 40 || r.height() < 6)
                return false;
            const os::Rect part = x11_dialog::screen_rect_of(app.handle_get(), r);
            const x11_dialog::ScreenImage image = x11_dialog::screen_read(part);
            return image.colours_in(image.rect) >= 2;
        }

        // Whether the field on the screen shows the text: its pixels are those it has when it is given
        // that text to draw (and given its own text back after).
        static bool field_on_screen_shows(MainApp& app, EditboxControl& field, const String& text)
        {
            const os::WindowHandle handle = app.handle_get();
            const Rect b = field.bounds_get();
            const os::Rect part = x11_dialog::screen_rect_of(
                handle, Rect { b.left + 2, b.top + 2, b.right - 2, b.bottom - 2 });
            if (!x11_dialog::await(
                    handle, [&] { return x11_dialog::paint_settled(app); }, 20000))
                return false;
            const std::vector<uint32_t> shown = x11_dialog::screen_pixels_read(part);
            String own;
            field.text_wide_get(own);
            (void)field.text_set_wide_units(text.data_wide(), text.length_wide());
            std::vector<uint32_t> drawn;
            x11_dialog::await(
                handle,
                [&] {
                    if (!x11_dialog::paint_settled(app))
                        return false;
                    drawn = x11_dialog::screen_pixels_read(part);
                    return drawn == shown;
                },
                3000);
            (void)field.text_set_wide_units(own.data_wide(), own.length_wide());
            field.undo_clear();
            x11_dialog::await(
                handle, [&] { return x11_dialog::paint_settled(app); }, 20000);
            return !shown.empty() && drawn == shown;
        }

        // The value a project file holds for a setting, as a window that opens it reads it.
        static std::string value_in_file(MainApp& app, const std::string& path, ConsentKind kind)
        {
            if (app.project.project_open_wide(wide_from_utf8(path), 0) != PROJECT_OPENED)
                return "(not opened)";
            return consent_value_get(app.consent_options_get(), kind);
        }
    };

} // namespace

// A value the project brought that a field cannot show whole (a long run of blanks that hides what
// follows, a direction override that reverses what follows, control characters) shows in its field while
// it is refused as the question shows it, so that what the person reads there is all there is. The
// value itself is what the program reads and what a save writes, byte for byte, as long as nobody
// changes it.
TEST_F(X11RefusedSettingsMarksTest, ARefusedValueShowsInItsFieldAsTheQuestionShowsIt)
{
    const std::string blanks(30000, ' ');
    struct Case {
        const char* key;
        ConsentKind kind;
        std::vector<std::pair<const char*, Var>> options;
        std::string text; // the field's value
        std::string value; // as consent knows it
        std::string shown; // the field's text while the value is refused
    };
    const Case cases[] = {
        { "AllowedPeers", ConsentKind::Peers,
            { { "AllowedPeers", Var(String(("192.168.1.0/24" + blanks + ",0.0.0.0/0").c_str())) } },
            "192.168.1.0/24" + blanks + ",0.0.0.0/0", "192.168.1.0/24" + blanks + ",0.0.0.0/0",
            "192.168.1.0/24[30,000 blanks],0.0.0.0/0" },
        { "Player", ConsentKind::Player,
            { { "UsePlayer", Var(true) }, { "Player", Var(String("/tmp/\xe2\x80\xaehs.live")) } },
            "/tmp/\xe2\x80\xaehs.live", "/tmp/\xe2\x80\xaehs.live", "/tmp/\\u202ehs.live" },
        { "PlayerCaption", ConsentKind::PlayerWindow,
            { { "PlayerCaption", Var(String("mpv\x1b[2J\rTerminal")) } }, "mpv\x1b[2J\rTerminal",
            "caption mpv\x1b[2J\rTerminal", consent_text_shown("mpv\x1b[2J\rTerminal") },
        { "RemoteIP", ConsentKind::RemoteServer,
            { { "UseRemote", Var(true) }, { "UseStaticIP", Var(true) },
                { "RemoteIP", Var(String("127.0.0.1\n10.9.9.9")) } },
            "127.0.0.1\n10.9.9.9", "ip\n53172\n127.0.0.1\n10.9.9.9",
            consent_text_shown("127.0.0.1\n10.9.9.9") },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.key);
        // What the question shows for a line break, an escape and a carriage return.
        EXPECT_EQ(one.shown.find('\n'), std::string::npos);
        EXPECT_EQ(one.shown.find('\x1b'), std::string::npos);
        const std::string path = home.at(std::string(one.key) + ".qvp");
        ASSERT_NO_FATAL_FAILURE(project_declined_make(path, one.options));
        const std::string bytes = home.read(std::string(one.key) + ".qvp");
        MainApp app;
        ASSERT_TRUE(main_window_ready(app));
        ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
        auto* field = dynamic_cast<EditboxControl*>(app.option_controls.control_get(one.key));
        ASSERT_NE(field, nullptr);
        const auto head = [](const std::string& text) { return text.substr(0, 80); };
        EXPECT_TRUE(utf8_from_wide(field->text_get()) == one.shown)
            << head(utf8_from_wide(field->text_get()));
        EXPECT_EQ(app.option_controls.consent_mark_get(one.kind)->text_get(), String(CONSENT_MARK_TEXT));
        // The program reads the value the project brought, and still refuses it.
        const std::string read = consent_value_get(app.consent_options_get(), one.kind);
        EXPECT_TRUE(read == one.value) << head(read);
        EXPECT_FALSE(app.consent.is_allowed(one.kind, app.consent_options_get()));
        // Nothing changed: a save would write the file as it is, and does.
        EXPECT_FALSE(app.project.project_is_modified());
        ASSERT_TRUE(app.project.project_save(PROJECT_SILENT));
        EXPECT_TRUE(utf8_from_wide(field->text_get()) == one.shown)
            << head(utf8_from_wide(field->text_get()));
        EXPECT_TRUE(home.read(std::string(one.key) + ".qvp") == bytes);
        // A field that remembers what it held has not learnt the value it never showed.
        if (auto* history = dynamic_cast<HistoryCombobox*>(field)) {
            EXPECT_LT(history->list_get().entry_find_text(wide_from_utf8(one.text)), 0);
        }
        const std::string saved = value_in_file(app, path, one.kind);
        EXPECT_TRUE(saved == one.value) << head(saved);
        // "Allow" puts the value itself in the field.
        app.consent.answer({ one.kind }, app.consent_options_get(), ConsentAnswer::Allowed);
        EXPECT_EQ(app.option_controls.consent_mark_get(one.kind)->text_get(), String());
        EXPECT_TRUE(consent_value_get(app.consent_options_get(), one.kind) == one.value);
        EXPECT_TRUE(utf8_from_wide(field->text_get()) == one.text) << head(utf8_from_wide(field->text_get()));
        main_window_close(app);
    }
}

// As a person meets it: the Remote tab shows the whole list of a refused "Accept clients from" that hides
// a network after 30,000 blanks. Adding a network in front of it and leaving the field allows what the
// field showed, not the list the project brought: the hidden network is no part of what was allowed,
// nor of what a save then writes. A save without an edit writes the list as it came.
TEST_F(X11RefusedSettingsMarksTest, AnEditOfARefusedFieldAllowsOnlyWhatItShowed)
{
    const std::string path = home.at("hidden.qvp");
    const std::string hidden = "192.168.1.0/24" + std::string(30000, ' ') + ",0.0.0.0/0";
    ASSERT_NO_FATAL_FAILURE(project_declined_make(path,
        { { "UsePlayer", Var(true) }, { "Player", Var(String("/usr/bin/\xe2\x80\xaehs.live")) },
            { "AllowedPeers", Var(String(hidden.c_str())) } }));
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
    const os::WindowHandle handle = app.handle_get();

    ASSERT_TRUE(tab_open_by_click(app, TAB_DETAILS));
    auto* player = dynamic_cast<EditboxControl*>(app.option_controls.control_get("Player"));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(field_on_screen_shows(app, *player, String(u"/usr/bin/\\u202ehs.live")));
    EXPECT_TRUE(x11_dialog::window_png_write(handle, picture_path("details-hidden.png")));

    ASSERT_TRUE(tab_open_by_click(app, TAB_REMOTE));
    auto* peers = dynamic_cast<EditboxControl*>(app.option_controls.control_get("AllowedPeers"));
    StaticEditbox* peers_mark = app.option_controls.consent_mark_get(ConsentKind::Peers);
    ASSERT_NE(peers, nullptr);
    const String shown(u"192.168.1.0/24[30,000 blanks],0.0.0.0/0");
    EXPECT_TRUE(field_on_screen_shows(app, *peers, shown));
    EXPECT_TRUE(x11_dialog::await(
        handle, [&] { return mark_shown(app, *peers_mark); }, 20000));
    EXPECT_TRUE(x11_dialog::window_png_write(handle, picture_path("remote-hidden.png")));

    // A network added in front, then Tab, as the person did.
    ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *peers)));
    ASSERT_TRUE(x11_dialog::await(
        handle, [&] { return peers->has_focus(); }, 20000));
    ASSERT_TRUE(x11_dialog::type(handle, "Home, 1, 0, ., 0, ., 0, ., 0, /, 8,,Tab"));
    const std::string seen = "10.0.0.0/8,192.168.1.0/24[30,000 blanks],0.0.0.0/0";
    EXPECT_TRUE(x11_dialog::await(
        handle, [&] { return !peers->has_focus() && utf8_from_wide(peers->text_get()) == seen; }, 20000))
        << utf8_from_wide(peers->text_get()).substr(0, 200);
    EXPECT_TRUE(x11_dialog::await(
        handle, [&] { return peers_mark->text_get().is_empty() && x11_dialog::paint_settled(app); }, 20000));
    EXPECT_TRUE(x11_dialog::window_png_write(handle, picture_path("remote-edited.png")));
    // What is allowed is what the field showed and what was typed, not the list with the hidden network.
    const ConsentOptions now = app.consent_options_get();
    EXPECT_EQ(consent_value_get(now, ConsentKind::Peers), seen);
    EXPECT_TRUE(app.consent.is_allowed(ConsentKind::Peers, now));
    // The player, not touched, is still refused and still shows its shown form.
    EXPECT_FALSE(app.consent.is_allowed(ConsentKind::Player, now));

    // Saved: the file holds what the field showed, allowed; the list the project brought was never
    // allowed, so "-allow" and the window would still ask for it should it come again.
    ASSERT_TRUE(app.project.project_save(PROJECT_SILENT));
    const ConsentStore store(consent_project_key(wide_from_utf8(path)));
    EXPECT_EQ(store.answer_get(ConsentKind::Peers, seen), ConsentAnswer::Allowed);
    EXPECT_NE(store.answer_get(ConsentKind::Peers, hidden), ConsentAnswer::Allowed);
    EXPECT_EQ(value_in_file(app, path, ConsentKind::Peers), seen);
    // The player that was never edited is written as it came, and stays refused.
    EXPECT_EQ(value_in_file(app, path, ConsentKind::Player), "/usr/bin/\xe2\x80\xaehs.live");
    EXPECT_FALSE(app.consent.is_allowed(ConsentKind::Player, app.consent_options_get()));
    main_window_close(app);
}

TEST_F(X11RefusedSettingsMarksTest, RefusedSettingsAreMarkedUntilSetAgain)
{
    const std::string path = home.at("declined.qvp");
    ASSERT_NO_FATAL_FAILURE(project_declined_make(path));
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
    const os::WindowHandle handle = app.handle_get();
    StaticEditbox* player_mark = app.option_controls.consent_mark_get(ConsentKind::Player);
    StaticEditbox* peers_mark = app.option_controls.consent_mark_get(ConsentKind::Peers);
    StaticEditbox* server_mark = app.option_controls.consent_mark_get(ConsentKind::RemoteServer);
    StaticEditbox* power_mark = app.option_controls.consent_mark_get(ConsentKind::Power);
    for (StaticEditbox* mark : { player_mark, peers_mark, server_mark, power_mark })
        ASSERT_NE(mark, nullptr);

    ASSERT_TRUE(tab_open_by_click(app, TAB_DETAILS));
    EXPECT_EQ(player_mark->text_get(), String(CONSENT_MARK_TEXT));
    EXPECT_TRUE(x11_dialog::await(
        handle, [&] { return mark_shown(app, *player_mark); }, 20000))
        << x11_dialog::describe(player_mark->bounds_get());
    const std::string details_png = picture_path("details-refused.png");
    EXPECT_TRUE(x11_dialog::window_png_write(handle, details_png));

    // The player typed again in its field: chosen here, so allowed, and the mark goes from the screen:
    // the row below moves up into its place, painted.
    Control* player = app.option_controls.control_get("Player");
    Control* below = app.option_controls.control_get("OverridePlaylist");
    const int32_t below_top = below->bounds_get().top;
    ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(app, *player)));
    ASSERT_TRUE(x11_dialog::await(
        handle, [&] { return player->has_focus(); }, 20000));
    ASSERT_TRUE(x11_dialog::type(handle, "End, Bkspc, h"));
    EXPECT_TRUE(x11_dialog::await(
        handle,
        [&] {
            return player_mark->text_get().is_empty() && below->bounds_get().top < below_top
                && x11_dialog::paint_settled(app);
        },
        20000))
        << below_top << " " << x11_dialog::describe(below->bounds_get());
    EXPECT_EQ(utf8_from_wide(player->text_get()), "/bin/sh");
    EXPECT_TRUE(app.consent.is_allowed(ConsentKind::Player, app.consent_options_get()));
    const std::string chosen_png = picture_path("details-chosen.png");
    EXPECT_TRUE(x11_dialog::window_png_write(handle, chosen_png));

    ASSERT_TRUE(tab_open_by_click(app, TAB_REMOTE));
    for (StaticEditbox* mark : { peers_mark, server_mark }) {
        EXPECT_EQ(mark->text_get(), String(CONSENT_MARK_TEXT));
        EXPECT_TRUE(x11_dialog::await(
            handle, [&] { return mark_shown(app, *mark); }, 20000))
            << x11_dialog::describe(mark->bounds_get());
    }
    // A setting at its default has nothing to allow and no mark.
    EXPECT_TRUE(power_mark->text_get().is_empty());
    const std::string remote_png = picture_path("remote-refused.png");
    EXPECT_TRUE(x11_dialog::window_png_write(handle, remote_png));
    if (!getenv("TEMBROLA_SCREENSHOT"))
        for (const std::string& png : { details_png, chosen_png, remote_png })
            std::remove(png.c_str());
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

// The project's player is refused in the window; "-allow" on a terminal (another copy, which keeps its
// answer for the project) allows it. When the person comes back to the window (the focus went elsewhere
// and a click brings it back), the mark beside the player is gone and the player may be used, without
// opening the project again.
TEST_F(X11RefusedSettingsMarksTest, AMarkGoesOnceTheSettingWasAllowedOnATerminal)
{
    const std::string path = home.at("declined.qvp");
    ASSERT_NO_FATAL_FAILURE(project_declined_make(path));
    MainApp app;
    ASSERT_TRUE(main_window_ready(app));
    ASSERT_EQ(app.project.project_open_wide(wide_from_utf8(path), 0), PROJECT_OPENED);
    const os::WindowHandle handle = app.handle_get();
    StaticEditbox* player_mark = app.option_controls.consent_mark_get(ConsentKind::Player);
    ASSERT_NE(player_mark, nullptr);
    ASSERT_TRUE(tab_open_by_click(app, TAB_DETAILS));
    EXPECT_EQ(player_mark->text_get(), String(CONSENT_MARK_TEXT));

    const ConsentOptions brought = app.consent_options_get();
    ProjectConsent terminal;
    terminal.project_loaded(wide_from_utf8(path), brought);
    terminal.answer({ ConsentKind::Player }, brought, ConsentAnswer::Allowed);
    // Checked where it is used: allowed at once.
    EXPECT_TRUE(app.consent.is_allowed(ConsentKind::Player, app.consent_options_get()));

    // The person works in another window meanwhile (the terminal).
    class Elsewhere : public WindowBase {
    public:
        bool open()
        {
            WindowCreateOptions options;
            options.title_wide = u"Terminal";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 40, 40 };
            options.size = { 200, 100 };
            return create(options);
        }
    } elsewhere;
    ASSERT_TRUE(elsewhere.open());
    (void)os::window_focus_set(elsewhere.handle_get());
    ASSERT_TRUE(x11_dialog::await(
        handle, [&] { return x11_dialog::server_focus_in(elsewhere.handle_get()); }, 20000));
    const Rect tab = app.drawer.folder_get(TAB_DETAILS)->tab.rect;
    ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(
        handle, os::Point { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 })));
    EXPECT_TRUE(x11_dialog::await(
        handle, [&] { return player_mark->text_get().is_empty() && x11_dialog::paint_settled(app); }, 20000));
    // The other settings it refused stay refused and marked.
    EXPECT_FALSE(app.consent.is_allowed(ConsentKind::Peers, app.consent_options_get()));
    EXPECT_EQ(
        app.option_controls.consent_mark_get(ConsentKind::Peers)->text_get(), String(CONSENT_MARK_TEXT));
    const std::string png = picture_path("details-allowed-on-terminal.png");
    EXPECT_TRUE(x11_dialog::window_png_write(handle, png));
    if (!getenv("TEMBROLA_SCREENSHOT"))
        std::remove(png.c_str());
    app.project.globals_save_skipped = true;
    app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
    app.close(0);
}

} // namespace x11_refused_settings_marks_test
