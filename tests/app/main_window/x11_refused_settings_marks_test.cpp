// A project from elsewhere whose settings were not allowed, opened in the window on the X server: the
// Details and Remote tabs show those settings with a mark beside each that says they do not take effect
// and how to allow them; setting one again on its tab, as a person does, allows it and its mark goes.
// An answer given on a terminal meanwhile takes the mark away once the person is back in the window. The
// tabs are kept as PNGs.

#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "framework/controls/editbox/static_editbox.h"
#include "tests/app/project_options_support.h"
#include "tests/app/x11_app_fixture.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <cstdio>
#include <filesystem>

namespace x11_refused_settings_marks_test {

namespace {

    class X11RefusedSettingsMarksTest : public X11AppTest {
    protected:
        // A project made elsewhere, its settings declined here before (the window does not ask again).
        void project_declined_make(const std::string& path)
        {
            MainApp maker;
            ASSERT_TRUE(maker.main_window_open());
            ASSERT_TRUE(maker.project.project_new());
            ASSERT_NO_FATAL_FAILURE(project_options_set(maker,
                { { "UsePlayer", Var(true) }, { "Player", Var(String("/bin/sh")) },
                    { "AllowedPeers", Var(String("0.0.0.0/0")) }, { "UseRemote", Var(true) },
                    { "UseStaticIP", Var(true) }, { "RemoteIP", Var(String("127.0.0.1")) } }));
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
    };

} // namespace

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
