// The window menu: its options for windows in different states, each option's operation, the
// dynamic submenus filled when they open, the requests that open it (taskbar, context menu, key
// menu, the caption's icon), the window's image captured to a bitmap, the clipboard and a file, and
// the wrappers over a window's menu with the close option greyed.

#include "framework/desktop/clipboard.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/image_file.h"
#include "framework/drawing/interface_measures.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/window_placement.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/menu.h"
#include "framework/window/menu_bar.h"
#include "framework/window/menu_window.h"
#include "framework/window/message_table.h"
#include "framework/window/window_menu.h"
#include "tests/drawing/drawing_test_support.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace window_menu_test {

namespace {

    constexpr uint32_t FRAMED
        = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MAXIMIZE_BOX | OPEN_MINIMIZE_BOX | OPEN_SIZABLE;
    // Right and bottom are exclusive here. Several tests work out screen points from this place,
    // so the window must still be at it when they send their messages.
    constexpr os::Rect PLACE { 100, 100, 500, 400 }; // 400 x 300
    constexpr uint32_t WM_TASKBAR_MENU = 0x313;
    // SetUp writes these two settings by number before it computes the frame heights.
    constexpr int32_t SETTING_NC_APPEARANCE = 108;
    constexpr int32_t SETTING_CAPTION_BUTTON_WIDTH = 57;
    // The paint override fills the whole client area with this colour, so one pixel of a captured
    // image tells whether it came from the client or from the frame.
    const Color PAINTED(uint32_t(0x3366CC));

    // The menu as one line: "|" a separator, an option's id, "-" when disabled, "*" when checked.
    std::string menu_line(Menu& menu)
    {
        // A submenu with id 11085 that follows a checked option 11531 comes out as "11531* 11085".
        std::string line;
        for (int32_t i = 0; i < menu.count(); ++i) {
            MenuOption& option = *menu.option_get(i);
            if (!line.empty())
                line += ' ';
            // A separator ends its turn here, so it can't pick up a "-" or "*" suffix.
            if (option.is_separator()) {
                line += '|';
                continue;
            }
            // An option that opens a submenu is named by the submenu's id, not by its own. The
            // transparency choice and other nested menus are therefore matched through the id that
            // their contents carry.
            line += option.submenu ? std::to_string(option.submenu->command_id)
                                   : std::to_string(option.command_id);
            // The disabled mark comes before the checked mark, so an option that is both reads
            // "500-*". Expected strings must keep that order.
            if (option.flags & MENU_OPTION_DISABLED)
                line += '-';
            if (option.is_checked())
                line += '*';
        }
        return line;
    }

    // Gives a missing option a text of its own, so that a test can assert its absence with the
    // same string comparison and without dereferencing null.
    std::string text_of(Menu& menu, int32_t id)
    {
        MenuOption* option = menu.option_find(id);
        return option ? option->text_get().data() : "(none)";
    }

    // A window whose popup is replaced by a recorder that also plays the user, and whose
    // operations write to a log instead of acting. Tests that need the real effect, such as a
    // window that is truly maximised, call the base method by its qualified name, which skips the
    // override and leaves no log entry.
    class MenuWindowUnderTest : public WindowBase {
    public:
        std::vector<std::string> log;
        // What the popup was shown with.
        int popups = 0;
        // Taken as text while the popup is showing, because the options built for it are gone from
        // the menu once the call that showed it returns.
        std::string shown_line;
        std::string shown_exit_text;
        os::Point shown_at {};
        uint32_t shown_style = 0;
        // The option the user picks in the popup (0: none).
        int32_t pick = 0;
        // The sentinel is -1, not 0, so a radio choice numbered 0 could be picked too. A value of
        // 0 or more replaces whatever pick held.
        int32_t pick_radio = -1;

        // Opened, placed and settled: what opening ran is not logged.
        bool open_at(uint32_t style)
        {
            // Opening comes first because the move needs a handle. If either step fails the
            // caller's ASSERT_TRUE stops the test.
            if (!open(style | OPEN_ACTIVATE) || !os::window_move(handle_get(), PLACE))
                return false;
            // The queue is drained before the log is cleared. In the other order, operations run
            // by messages still waiting from the opening would show up in the test's own log.
            messages_pump();
            log.clear();
            return true;
        }
        // Records what it was given first and only then acts as the user, so the recorded line
        // shows the menu as it was offered, before the choice changes a check mark.
        bool window_menu_popup(Menu& menu, os::Point at, uint32_t style) override
        {
            ++popups;
            shown_line = menu_line(menu);
            shown_exit_text = text_of(menu, COMMAND_EXIT);
            shown_at = at;
            shown_style = style;
            // The radio option is checked first and the apply command is run after it, so the
            // operation already sees the new choice: 30 here ends as "transparency 30" in the log.
            if (pick_radio >= 0) {
                (void)menu.radio_check(pick_radio, 0, true);
                pick = COMMAND_TRANSPARENCY_APPLY;
            }
            // With pick at 0 no search is made, and an id that the menu doesn't hold gives null.
            // In both cases the popup closes with nothing chosen.
            if (MenuOption* option = pick ? menu.option_find(pick) : nullptr) {
                // A check option is flipped before it is run, as a click would do. The operation
                // then reads the new state, which is why choosing "above all" on a fresh window
                // logs "above all 1" and not 0.
                if (option->flags & MENU_OPTION_CHECK)
                    option->checked_set(!option->is_checked());
                menu_option_run(*option);
            }
            return true;
        }
        void paint(Canvas& canvas, const Rect&) override
        {
            // The drawing rectangle includes its right and bottom edges, hence the minus one: a
            // client 400 wide is filled from column 0 to column 399.
            const Size size = client_size_get();
            rect_fill(canvas, Rect { 0, 0, size.width - 1, size.height - 1 }, PAINTED);
        }
        // The operations the options run.
        void refresh() override { note("refresh"); }
        void minimize(uint32_t flags) override
        {
            // The other show flags are masked away, so the log holds just the mode bits. A plain
            // request logs 0.
            note("minimize " + std::to_string(flags & SHOW_FLAG_MODES));
        }
        void maximize(uint32_t flags) override
        {
            // The mode bits tell the variants apart: the whole screen logs 0, the left half 2 and
            // the right half 4.
            note("maximize " + std::to_string(flags & SHOW_FLAG_MODES));
        }
        void unmaximize(uint32_t) override { note("unmaximize"); }
        void unminimize(uint32_t) override { note("unminimize"); }
        // Only the sign of the step is kept, so tests don't depend on how large a step the menu
        // uses.
        void size_step(double fraction) override { note(fraction > 0 ? "enlarge" : "shrink"); }
        void capture_dialog_show() override { note("capture"); }
        void position_restore_request() override { note("default position"); }
        // The value is read at the moment of the call, so the entry also shows that the state was
        // changed before the operation ran.
        void above_all_apply() override { note("above all " + std::to_string(above_all_get())); }
        void transparency_apply() override { note("transparency " + std::to_string(transparency_get())); }
        void layout() override { note("layout " + std::to_string(edge_gap_disabled_get())); }
        void peer_instances_notify_seen() { }
        bool close_query(uint32_t) override
        {
            // The query is logged and then agreed to, so a close that gets this far goes on to
            // destroy the window.
            note("close");
            return true;
        }

    private:
        void note(std::string text) { log.push_back(std::move(text)); }
    };

    class WindowMenuTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            // Both settings must be in place before the frame heights are computed and before a
            // test opens its window, since the tests read the caption's icon and close button from
            // the resulting layout.
            m_settings.numbers[SETTING_NC_APPEARANCE] = 2;
            m_settings.numbers[SETTING_CAPTION_BUTTON_WIDTH] = 0.25;
            frame_heights_compute();
        }
        void TearDown() override
        {
            // The hooks are set through a free function and not on a window, so one left installed
            // would reach the next test.
            window_menu_hooks_set({});
            FrameworkTest::TearDown();
        }
        drawing_test::TestSettings m_settings;
    };

    // ---- The options ----

    TEST_F(WindowMenuTest, TheOptionsFollowTheWindowsState)
    {
        // The prepare step is a plain function pointer, so its lambdas can't capture. They get the
        // window as their argument.
        struct Case {
            const char* name;
            uint32_t style;
            void (*prepare)(MenuWindowUnderTest&);
            const char* expected;
        };
        // The lines are best read against "normal". At the default place the one change is the "-"
        // after 11523. Fully maximised, 11518, 11199, 11133 and 11201 go and 11136 appears.
        // Maximised left, 11133 is back and 11401 is missing, so a half-maximised window can still
        // be maximised whole or to the other side.
        const Case cases[] = {
            { "normal", FRAMED, [](MenuWindowUnderTest&) {},
                "| 11518 11371 11523 11199 11133 11401 11402 11134 11137 11201 | 11177 11079 | 11140" },
            { "at its default place", FRAMED, [](MenuWindowUnderTest& w) { w.placement_default_apply(); },
                "| 11518 11371 11523- 11199 11133 11401 11402 11134 11137 11201 | 11177 11079 | 11140" },
            { "maximised, above all", FRAMED,
                [](MenuWindowUnderTest& w) {
                    // The qualified call does the real maximising. The override would merely log,
                    // and the menu would then be built for a window in its normal state.
                    w.WindowBase::maximize(SHOW_FLAG_BY_KEY);
                    w.above_all_set(true);
                },
                "| 11371 11523 11401 11402 11134 11137 11136 | 11177* 11079 | 11140" },
            { "maximised left", FRAMED,
                [](MenuWindowUnderTest& w) {
                    w.WindowBase::maximize(SHOW_FLAG_BY_KEY | SHOW_FLAG_LEFT_HALF);
                },
                "| 11371 11523 11133 11402 11134 11137 11136 | 11177 11079 | 11140" },
            { "minimised", FRAMED, [](MenuWindowUnderTest& w) { w.WindowBase::minimize(SHOW_FLAG_BY_KEY); },
                "| 11523 11188 | 11140" },
            { "without close", FRAMED | OPEN_NO_EXIT, [](MenuWindowUnderTest&) {},
                "| 11518 11371 11523 11199 11133 11401 11402 11134 11137 11201 | 11177 11079" },
            { "fixed size, options offered", OPEN_CAPTION | OPEN_SYSTEM_MENU,
                [](MenuWindowUnderTest& w) {
                    // Offering the edge gap adds 11531 and disabling the gap checks it, giving
                    // "11531*". Offering transparency adds the submenu 11085, and the balloon
                    // state takes 11079 away. The missing sizing options follow from the style,
                    // which has neither a sizable border nor the two boxes.
                    w.edge_gap_offered_set(true);
                    w.edge_gap_disabled_set(true);
                    w.transparency_offered_set(true);
                    w.state2_set(WINDOW_STATE2_NO_BALLOON_OFFER, true);
                },
                "| 11518 11371 11523 11134 11137 | 11177 11531* 11085 | 11140" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case gets a new window, so a state set by one prepare step can't leak into the
            // next line.
            MenuWindowUnderTest window;
            ASSERT_TRUE(window.open_at(c.style));
            c.prepare(window);
            Menu menu;
            window.window_menu_build(menu, true);
            EXPECT_EQ(menu_line(menu), c.expected);
        }
    }

    TEST_F(WindowMenuTest, ShortcutTextsAndTheTransparencyChoice)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        // The offer has to be made before the menu is built, or the transparency submenu looked up
        // below would not be there.
        window.transparency_offered_set(true);
        window.transparency_set(0.3);
        Menu menu;
        window.window_menu_build(menu, true);
        EXPECT_EQ(text_of(menu, COMMAND_MAXIMIZE), "M&aximize window\tCtrl+F6");
        EXPECT_EQ(text_of(menu, COMMAND_MINIMIZE), "M&inimize window\tCtrl+F5");
        EXPECT_EQ(text_of(menu, COMMAND_EXIT), "E&xit\tCtrl+F4");
        // A key the window's own key table gives to another command is not named.
        window.hotkey_add(key_function(6), INPUT_CTRL, 2001);
        // A second menu is built because shortcut texts are settled at build time. Ctrl+F6 now
        // belongs to command 2001, so Maximize loses its text while Minimize keeps Ctrl+F5. The
        // first menu stays as it was for the submenu check below.
        Menu taken;
        window.window_menu_build(taken, true);
        EXPECT_EQ(text_of(taken, COMMAND_MAXIMIZE), "M&aximize window");
        EXPECT_EQ(text_of(taken, COMMAND_MINIMIZE), "M&inimize window\tCtrl+F5");
        MenuOption* transparency = menu.submenu_find(COMMAND_TRANSPARENCY_APPLY);
        ASSERT_NE(transparency, nullptr);
        EXPECT_EQ(transparency->submenu->count(), 10);

        // A dialog's Exit says Escape; without close keys it says nothing. Maximised as a whole, the
        // Unmaximize option carries the shortcut.
        window.state2_set(WINDOW_STATE2_DIALOG, true);
        Menu dialog;
        window.window_menu_build(dialog, true);
        EXPECT_EQ(text_of(dialog, COMMAND_EXIT), "E&xit\tEsc");
        // The dialog state is still on, so this shows that the ban on close keys wins over the Esc
        // text.
        window.state2_set(WINDOW_STATE2_NO_CLOSE_KEYS, true);
        window.WindowBase::maximize(SHOW_FLAG_BY_KEY);
        Menu quiet;
        window.window_menu_build(quiet, true);
        EXPECT_EQ(text_of(quiet, COMMAND_EXIT), "E&xit");
        // Ctrl+F6 is still held by command 2001 from earlier in this test, so the expected text
        // has no shortcut here.
        EXPECT_EQ(text_of(quiet, COMMAND_UNMAXIMIZE), "&Unmaximize window");
    }

    TEST_F(WindowMenuTest, ChoosingAnOptionRunsItsOperation)
    {
        struct Case {
            int32_t id;
            std::vector<std::string> expected;
        };
        // Each entry is the complete log after one choice. An option that ran a second operation
        // as well would fail just as one that ran none.
        const Case cases[] = {
            { COMMAND_CAPTURE, { "capture" } },
            { COMMAND_POSITION_RESTORE, { "default position" } },
            { COMMAND_ENLARGE, { "enlarge" } },
            { COMMAND_SHRINK, { "shrink" } },
            { COMMAND_MAXIMIZE, { "maximize 0" } },
            { COMMAND_MAXIMIZE_LEFT, { "maximize 2" } },
            { COMMAND_MAXIMIZE_RIGHT, { "maximize 4" } },
            { COMMAND_MINIMIZE, { "minimize 0" } },
            { COMMAND_REFRESH, { "refresh" } },
            { COMMAND_ABOVE_ALL, { "above all 1" } },
            { COMMAND_NOTIFY_AND_LAYOUT, { "layout 1" } },
            { COMMAND_EXIT, { "close" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            MenuWindowUnderTest window;
            ASSERT_TRUE(window.open_at(FRAMED));
            // Without this offer the option for COMMAND_NOTIFY_AND_LAYOUT would not be in the
            // menu, and the pick would find nothing to run. The other cases aren't affected by it.
            window.edge_gap_offered_set(true);
            window.pick = c.id;
            window.window_menu_show_default();
            // Draining the queue lets an operation that was posted, and not called at once, reach
            // the log before the comparison.
            messages_pump();
            EXPECT_EQ(window.log, c.expected);
        }
        {
            MenuWindowUnderTest window;
            ASSERT_TRUE(window.open_at(FRAMED));
            window.transparency_offered_set(true);
            // Setting the radio choice is enough, since the popup then picks the apply command by
            // itself.
            window.pick_radio = 30;
            window.window_menu_show_default();
            messages_pump();
            EXPECT_EQ(window.log, (std::vector<std::string> { "transparency 30" }));
        }
        {
            // Centring moves the window to the middle of its work area.
            MenuWindowUnderTest window;
            ASSERT_TRUE(window.open_at(FRAMED));
            window.pick = COMMAND_CENTRE;
            window.window_menu_show_default();
            messages_pump();
            const Rect area = window.work_area_get();
            os::Rect const now = os::window_rect_get(window.handle_get());
            // The work area includes its right edge while the window rectangle excludes it, so one
            // is added before the two gaps are compared. In an area from 0 to 1919, a 400 wide
            // window centred at 760 ends at 1160, and 1920 - 1160 is 760 again. The tolerance of 1
            // covers an odd pixel that can't be split.
            EXPECT_NEAR(now.left - area.left, area.right + 1 - now.right, 1);
            EXPECT_NEAR(now.top - area.top, area.bottom + 1 - now.bottom, 1);
        }
        {
            MenuWindowUnderTest window;
            ASSERT_TRUE(window.open_at(FRAMED));
            // The real minimising leaves the log empty, so the single "unminimize" below comes
            // from the chosen option.
            window.WindowBase::minimize(SHOW_FLAG_BY_KEY);
            window.pick = COMMAND_UNMINIMIZE;
            window.window_menu_show_default();
            messages_pump();
            EXPECT_EQ(window.log, (std::vector<std::string> { "unminimize" }));
            // A popup over a minimised window must carry the style that leaves shortcuts out.
            EXPECT_TRUE(window.shown_style & MENU_POPUP_NO_SHORTCUTS);
        }
    }

    TEST_F(WindowMenuTest, PermanentOptionsStayAndTheBuildGoesAway)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        window.window_menu_option_add(String("Mine"), 500, nullptr, 0);
        window.window_menu_option_add(String(""), 501, nullptr, 0); // no text
        window.window_menu_option_add(String("Far"), 18026, nullptr, 0); // id out of range
        window.window_menu_option_add(String("Zero"), 0, nullptr, 0);
        // Of the four options added, those with an empty text, an id out of range and an id of
        // zero are dropped without an error, leaving 500 alone.
        EXPECT_EQ(menu_line(window.window_menu_get()), "500");
        window.window_menu_show_default();
        EXPECT_EQ(window.popups, 1);
        // Searching backwards from position 0 tests for a prefix: the permanent option comes
        // first, then the separator that the build starts with, then the built options.
        EXPECT_EQ(window.shown_line.rfind("500 | 11518", 0), 0u) << window.shown_line;
        // The built options are taken out again after the popup. If they stayed, the next opening
        // would list them twice.
        EXPECT_EQ(menu_line(window.window_menu_get()), "500");
        // The state that marks the menu as showing must be dropped too, because while it is set a
        // new request is refused.
        EXPECT_FALSE(window.state_has(WINDOW_STATE_WINDOW_MENU));
    }

    // ---- Opening it ----

    TEST_F(WindowMenuTest, TheRequestsThatOpenTheMenu)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        os::WindowHandle const handle = window.handle_get();
        const CaptionLayout layout = window.caption_layout_get();
        // The layout's rectangles count from the window's top left corner, so the window's place
        // is added to get the screen point under the icon.
        os::Point const below_icon { PLACE.left + layout.icon.left, PLACE.top + layout.icon.bottom };
        // Packs a point the way the messages carry it, x in the low 16 bits and y in the high 16.
        // The point 300, 108 becomes 300 + 108 * 65536 = 7078188. Both coordinates must be
        // non-negative and below 65536, or one would spill into the other's half.
        auto at = [](os::Point p) { return os::LParam(uint32_t(p.x) | (uint32_t(p.y) << 16)); };

        // The taskbar's request at a point of the caption.
        os::message_send(handle, WM_TASKBAR_MENU, 0, at({ 300, 108 }));
        EXPECT_EQ(window.popups, 1);
        EXPECT_EQ(window.shown_at, (os::Point { 300, 108 }));
        // The exact comparison shows that a request from the caption adds no further style bits.
        EXPECT_EQ(window.shown_style, MENU_POPUP_RUN_CHOSEN);

        // A point in the client area opens nothing unless the window asks for it.
        const Point origin = window.client_origin_screen_get();
        os::Point const client { origin.x, origin.y };
        // Twenty pixels in from the client's corner is well clear of the frame, so the point
        // counts as client area.
        os::Point const inside { client.x + 20, client.y + 20 };
        os::message_send(handle, WM_TASKBAR_MENU, 0, at(inside));
        // The count is unchanged from the caption request, so this message was turned down.
        EXPECT_EQ(window.popups, 1);
        window.state2_set(WINDOW_STATE2_RIGHT_CLICK_MENU, true);
        // The message's first parameter names the window that was clicked, here the window itself.
        os::message_send(handle, os::WM_CONTEXTMENU, os::WParam(os::handle_value(handle)), at(inside));
        EXPECT_EQ(window.popups, 2);
        // For a click inside the client area the menu opens at the pointer, not under the icon.
        EXPECT_EQ(window.shown_at, inside);

        // The context-menu key and the key menu open it below the caption icon; so does a point on the icon.
        os::message_send(handle, os::WM_CONTEXTMENU, os::WParam(os::handle_value(handle)), -1);
        EXPECT_EQ(window.popups, 3);
        EXPECT_EQ(window.shown_at, below_icon);
        os::message_send(handle, os::WM_SYSCOMMAND, os::SC_KEYMENU, 0);
        EXPECT_EQ(window.popups, 4);
        EXPECT_EQ(window.shown_at, below_icon);
        // A layout without an icon has no point on it to try, so the step is left out.
        if (layout.icon.width() > 0) {
            // The point is one pixel inside the icon's corner. The expected place is still the one
            // below the icon, so the menu doesn't cover what was clicked.
            os::message_send(handle, WM_TASKBAR_MENU, 0,
                at({ PLACE.left + layout.icon.left + 1, PLACE.top + layout.icon.top + 1 }));
            EXPECT_EQ(window.shown_at, below_icon);
        }

        // From the notification area the popup takes the tray styles.
        window.window_menu_show_at({ 10, 10 }, true);
        EXPECT_EQ(window.shown_style, MENU_POPUP_RUN_CHOSEN | 0x70u);
    }

    TEST_F(WindowMenuTest, NotWhileAModalChildWaitsOrTheMenuAlreadyShows)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        // Setting the state by hand stands in for a menu that is already showing, and the request
        // must then be refused before any popup.
        window.state_set(WINDOW_STATE_WINDOW_MENU, true);
        window.window_menu_show_default();
        EXPECT_EQ(window.popups, 0);
        // The state is cleared again so that it can't be the reason for the refusal checked next.
        window.state_set(WINDOW_STATE_WINDOW_MENU, false);
        MenuWindowUnderTest child;
        ASSERT_TRUE(child.open(FRAMED | OPEN_MODAL));
        child.parent_set(&window);
        // The check is made just when the modal lookup names something other than the window
        // itself.
        if (window.modal_child_get() != &window) {
            window.window_menu_show_default();
            EXPECT_EQ(window.popups, 0);
        }
    }

    // ---- Dynamic submenus ----

    TEST_F(WindowMenuTest, TheWindowMenuOfTheMenuBarIsFilledWhenItOpens)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        MenuBar bar;
        bar.menu_add(String("&File"), nullptr)->option_add(String("&Open"), 600, nullptr, 0);
        Menu* submenu = bar.window_menu_add();
        ASSERT_NE(submenu, nullptr);
        // The id is what marks this submenu as the one to fill. The window compares ids when a
        // submenu is about to open.
        EXPECT_EQ(submenu->command_id, COMMAND_WINDOW_MENU);
        window.menu_bar_set(&bar);

        // A real popup of the submenu asks the window to fill it as it starts (the popup drops the
        // leading separator).
        MenuWindow popup;
        ASSERT_TRUE(popup.open_at_point(&window, submenu, MENU_WINDOW_FROM_POPUP, 150, 150));
        EXPECT_EQ(
            menu_line(*submenu), "11518 11371 11523 11199 11133 11401 11402 11134 11137 11201 | 11177 11079");
        popup.close();
        // Opening it again fills it afresh, without Exit.
        EXPECT_FALSE(window.submenu_prepare(nullptr, submenu));
        // Calling the window directly skips the popup, so the leading separator is still there.
        // The options appear once although the submenu was already full, which shows that it is
        // emptied before it is filled.
        EXPECT_EQ(menu_line(*submenu),
            "| 11518 11371 11523 11199 11133 11401 11402 11134 11137 11201 | 11177 11079");
        // The bar is declared after the window and so is destroyed before it. Detaching it here
        // keeps the window from holding a pointer to a bar that is gone.
        window.menu_bar_set(nullptr);
    }

    TEST_F(WindowMenuTest, TheInterfaceOptionsAndSkinsSubmenus)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        Menu options;
        options.command_id = COMMAND_INTERFACE_OPTIONS;
        // This option must have vanished after the fill. It proves that old contents are removed.
        options.option_add(String("stale"), 1, nullptr, 0);
        EXPECT_FALSE(window.submenu_prepare(nullptr, &options));
        int32_t toggles = 0;
        for (int32_t number = 0; number < settings_count(); ++number) {
            if (!(setting_flags_get(number) & SETTING_MENU_TOGGLE))
                continue;
            ++toggles;
            // An option's id is the first toggle id plus the setting's number, so setting 3 is
            // looked up at that first id plus 3.
            MenuOption* option = options.option_find(COMMAND_SETTING_TOGGLE_FIRST + number);
            // An assertion and not an expectation, because the next lines dereference the option.
            ASSERT_NE(option, nullptr) << number;
            EXPECT_TRUE(option->flags & MENU_OPTION_CHECK);
            EXPECT_EQ(option->is_checked(), setting_get_bool(number));
        }
        // Equal counts mean there is nothing in the menu beyond the toggles found in the loop.
        EXPECT_EQ(options.count(), toggles);
        EXPECT_EQ(options.option_find(1), nullptr);

        // Any other menu is left alone.
        Menu other;
        other.command_id = 4711;
        other.option_add(String("kept"), 1, nullptr, 0);
        // The return value is false for filled and untouched menus alike, so the option count
        // below is what shows that this one was left alone.
        EXPECT_FALSE(window.submenu_prepare(nullptr, &other));
        EXPECT_EQ(other.count(), 1);
    }

    // ---- Capturing the window's image ----

    class CaptureTest : public WindowMenuTest {
    protected:
        void SetUp() override
        {
            WindowMenuTest::SetUp();
            // The window is opened after the base SetUp, which prepares the settings and the frame
            // measures it is laid out with.
            ASSERT_TRUE(window.open_at(FRAMED));
            messages_pump();
            window_menu_hooks_set({});
            WindowBase::message_show_display_set(&CaptureTest::message_display);
            // The list is static and outlives a test, so it is emptied before each one.
            messages().clear();
        }
        void TearDown() override
        {
            WindowBase::message_show_display_set(nullptr);
            // The window is a member and would live on past TearDown, so it is closed by hand
            // while the framework is still up. The flags close it without asking and without a
            // fade.
            window.close(CLOSE_FORCED | CLOSE_NO_FADE);
            WindowMenuTest::TearDown();
        }
        // The display function is static and has no fixture to write to, so its list is static as
        // well.
        static std::vector<std::string>& messages()
        {
            static std::vector<std::string> shown;
            return shown;
        }
        // The window's message display, recording what it is asked to show.
        static int32_t message_display(WindowBase&, WindowBase::MessageKind, const String& caption,
            const String& text, uint32_t, uint32_t icon, bool)
        {
            // The icon tells a failure from a success. An error reads "error caption: text", any
            // other message "caption: text".
            const bool error = icon == WindowBase::MESSAGE_ICON_ERROR;
            messages().push_back(std::string(error ? "error " : "") + caption.data() + ": " + text.data());
            return 1;
        }
        Size client() { return window.client_size_get(); }
        MenuWindowUnderTest window;
    };

    TEST_F(CaptureTest, TheRenderedWindowHoldsItsPaintedColour)
    {
        os::Rect const rect = os::window_rect_get(window.handle_get());
        DibBitmap whole;
        ASSERT_TRUE(window.capture_render(whole, 0, 1.0));
        EXPECT_EQ(whole.bits(), 24);
        EXPECT_EQ(whole.width(), rect.width());
        EXPECT_EQ(whole.height(), rect.height());
        const Point offset = window.client_origin_screen_get();
        // The image starts at the window's corner, not at the client's, so the client's offset is
        // added. With the window at 100 and the client starting at 104, the middle column is 4
        // plus half the client width.
        const int32_t cx = offset.x - rect.left + client().width / 2;
        const int32_t cy = offset.y - rect.top + client().height / 2;
        EXPECT_EQ(whole.pixel_color_get(cx, cy), PAINTED);
        // The caption is drawn too: its middle is not the client's colour.
        EXPECT_NE(whole.pixel_color_get(rect.width() / 2, 3), PAINTED);
        // The rendering state must end with the capture, or later painting would still be treated
        // as part of one.
        EXPECT_FALSE(window.state2_has(WINDOW_STATE2_RENDERING));

        DibBitmap inner;
        ASSERT_TRUE(window.capture_render(inner, CAPTURE_CLIENT_ONLY, 1.0));
        EXPECT_EQ(inner.width(), client().width);
        EXPECT_EQ(inner.height(), client().height);
        // The first and the last pixel both have the client colour, so no row or column of the
        // frame has slipped in.
        EXPECT_EQ(inner.pixel_color_get(0, 0), PAINTED);
        EXPECT_EQ(inner.pixel_color_get(inner.width() - 1, inner.height() - 1), PAINTED);

        DibBitmap half, three_quarters;
        ASSERT_TRUE(window.capture_render(half, CAPTURE_CLIENT_ONLY, 0.5));
        // Halving rounds up: a client 401 wide gives 201 columns, and one 400 wide gives 200.
        EXPECT_EQ(half.width(), (client().width + 1) / 2);
        EXPECT_EQ(half.pixel_color_get(half.width() / 2, half.height() / 2), PAINTED);
        // The three-quarters flag wins over the factor passed with it. A client 400 wide gives 300
        // columns here, not 800.
        ASSERT_TRUE(window.capture_render(three_quarters, CAPTURE_CLIENT_ONLY | CAPTURE_THREE_QUARTERS, 2.0));
        EXPECT_EQ(three_quarters.width(), int32_t(std::lround(client().width * 0.75)));
    }

    TEST_F(CaptureTest, TheImageReachesTheClipboard)
    {
        ASSERT_TRUE(window.capture_to_clipboard(CAPTURE_CLIENT_ONLY, 1.0));
        String dib;
        ASSERT_TRUE(wnd::clipboard_dib_get(dib));
        DibBitmap pasted;
        // The length is passed along because the image is binary data and may hold zero bytes.
        ASSERT_TRUE(pasted.memory_load(dib.data(), size_t(dib.length())));
        EXPECT_EQ(pasted.width(), client().width);
        EXPECT_EQ(pasted.pixel_color_get(5, 5), PAINTED);
    }

    TEST_F(CaptureTest, WithoutADialogTheUntouchedChoiceCopiesToTheClipboard)
    {
        // Cleared first, so that an image left by an earlier copy can't make this test pass.
        wnd::clipboard_clear();
        // SetUp installed no dialog hook, so the default choice is carried out as it stands. The
        // call is qualified because the override would just write "capture" to the log.
        window.WindowBase::capture_dialog_show();
        String dib;
        ASSERT_TRUE(wnd::clipboard_dib_get(dib));
        DibBitmap pasted;
        ASSERT_TRUE(pasted.memory_load(dib.data(), size_t(dib.length())));
        os::Rect const rect = os::window_rect_get(window.handle_get());
        // The width is the whole window's, not the client's, so the default choice takes in the
        // frame.
        EXPECT_EQ(pasted.width(), rect.width());
    }

    TEST_F(CaptureTest, ADialogsChoiceIsCheckedThenSavedToAFile)
    {
        struct Case {
            const char* name;
            CaptureChoice choice;
            const char* problem;
        };
        CaptureChoice file;
        // The path is left empty, which is an error for this destination. The default choice also
        // has no path and passes, since it goes to the clipboard.
        file.destination = CaptureDestination::File;
        CaptureChoice bad_scale;
        bad_scale.resize = true;
        bad_scale.factor = 0;
        // The factor is still 0 in this copy. It is ignored once resizing isn't asked for.
        CaptureChoice unchecked_scale = bad_scale;
        unchecked_scale.resize = false;
        const Case cases[] = {
            { "empty path", file, "The image filepath must be specified." },
            { "zero scale", bad_scale, "The scale is invalid." },
            { "scale not asked for", unchecked_scale, nullptr },
            { "defaults", CaptureChoice {}, nullptr },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const char* problem = capture_choice_check(c.choice);
            // A null problem means that the choice is valid. Both sides turn null into an empty
            // string, because a std::string can't be built from a null pointer.
            EXPECT_EQ(problem ? std::string(problem) : "", c.problem ? std::string(c.problem) : "");
        }

        TestFolder folder;
        // Static, so that the hook's lambda can use it without a capture.
        static std::string path;
        path = folder.at("window.png");
        window_menu_hooks_set({ [](WindowBase&, CaptureChoice& choice) {
                                   choice.destination = CaptureDestination::File;
                                   choice.path = String(path.c_str());
                                   choice.client_only = true;
                                   return true;
                               },
            nullptr });
        window.WindowBase::capture_dialog_show();
        // The list holds one entry, so a successful save is reported once and with no error beside
        // it.
        EXPECT_EQ(messages(),
            (std::vector<std::string> { "Save Window Image: The window's image was saved successfully." }));
        DibBitmap saved;
        ASSERT_TRUE(image_load_file(String(path.c_str()), saved));
        // The client width confirms that the hook's client_only choice was carried through to the
        // file.
        EXPECT_EQ(saved.width(), client().width);
        EXPECT_EQ(saved.pixel_color_get(3, 3), PAINTED);

        // A path that cannot be written is reported with the path, unless asked not to.
        messages().clear();
        // The folders in this path don't exist, which makes the write fail.
        std::string const missing = folder.at("no/such/folder/x.png");
        EXPECT_FALSE(window.capture_to_file(String(missing.c_str()), 0, 100, 1.0));
        EXPECT_EQ(messages(),
            (std::vector<std::string> {
                "error Save Window Image: Failed to save window image to \"" + missing + "\"." }));
        messages().clear();
        // The quiet flag silences the message but not the result: the caller still gets false.
        EXPECT_FALSE(window.capture_to_file(String(missing.c_str()), CAPTURE_QUIET_FAILURE, 100, 1.0));
        EXPECT_TRUE(messages().empty());
    }

    TEST_F(CaptureTest, NothingIsRenderedWithoutAWindow)
    {
        // Never opened, so it has no handle. Both captures must fail and leave the bitmap empty.
        MenuWindowUnderTest closed;
        DibBitmap bitmap;
        EXPECT_FALSE(closed.capture_render(bitmap, 0, 1.0));
        EXPECT_FALSE(closed.capture_to_clipboard(0, 1.0));
        EXPECT_TRUE(bitmap.is_empty());
    }

    // ---- The wrappers over a window's menu ----

    TEST_F(WindowMenuTest, GreyingTheCloseOptionStopsEveryWayOfClosing)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        os::WindowHandle const handle = window.handle_get();
        Menu* system = wnd::system_menu_get(handle);
        // The wrapper hands out the window's own menu, not a copy, so changes made through it act
        // on the window.
        ASSERT_EQ(system, &window.window_menu_get());
        EXPECT_EQ(wnd::system_menu_get(os::WindowHandle {}), nullptr);
        // Kept from before the greying. Afterwards the layout has no close button, and its old
        // place is needed for the click tried below.
        os::Rect const close_button = window.caption_layout_get().close;
        ASSERT_GT(close_button.width(), 0);

        // On a window's own menu the close id isn't looked up among the options. It switches
        // closing for the whole window, as the next check shows.
        EXPECT_TRUE(wnd::menu_item_enable(system, SYSTEM_COMMAND_CLOSE, false));
        EXPECT_FALSE(window.window_close_enabled_get());
        window.window_menu_show_default();
        // Exit is left out of the menu altogether and isn't shown as a disabled option.
        EXPECT_EQ(window.shown_exit_text, "(none)");
        EXPECT_EQ(window.caption_layout_get().close.width(), 0);
        // Alt+F4, the system close command and a click where the button used to be are tried in
        // turn. Each must be stopped before the close query, so the log stays empty as well as the
        // window staying open.
        window.key_process(key_function(4), INPUT_ALT);
        os::message_send(handle, os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
        window.zone_action(
            FRAME_ZONE_CLOSE, { (close_button.left + close_button.right) / 2, close_button.top + 2 });
        messages_pump();
        EXPECT_TRUE(window.has_handle());
        EXPECT_TRUE(window.log.empty());

        EXPECT_TRUE(wnd::window_close_enable(handle, true));
        EXPECT_TRUE(window.window_close_enabled_get());
        EXPECT_GT(window.caption_layout_get().close.width(), 0);
        // The same key that did nothing above now closes the window, so enabling really restores
        // what was blocked.
        window.key_process(key_function(4), INPUT_ALT);
        messages_pump();
        EXPECT_EQ(window.log, (std::vector<std::string> { "close" }));
        EXPECT_FALSE(window.has_handle());
        // The handle is stale by now, and the wrapper reports that with false.
        EXPECT_FALSE(wnd::window_close_enable(handle, true));
    }

    TEST_F(WindowMenuTest, EnablingGivesBackOnlyWhatGreyingTook)
    {
        MenuWindowUnderTest window;
        ASSERT_TRUE(window.open_at(FRAMED));
        window.state_set(WINDOW_STATE_CLOSE_HANDLED, true); // the window handles the system close itself
        // The window already had CLOSE_HANDLED before the greying. Enabling must clear what the
        // greying set, NO_EXIT, and leave the window's earlier state in place.
        window.window_close_enable(false);
        window.window_close_enable(true);
        EXPECT_TRUE(window.state_has(WINDOW_STATE_CLOSE_HANDLED));
        EXPECT_FALSE(window.state_has(WINDOW_STATE_NO_EXIT));

        // Other ids go to the menu's own options.
        window.window_menu_option_add(String("Mine"), 500, nullptr, 0);
        Menu* system = wnd::system_menu_get(window.handle_get());
        EXPECT_TRUE(wnd::menu_item_enable(system, 500, false));
        EXPECT_TRUE(system->option_find(500)->flags & MENU_OPTION_DISABLED);
        // No option has this id, so there is nothing to change and the call returns false. A null
        // menu gives the same answer.
        EXPECT_FALSE(wnd::menu_item_enable(system, 501, false));
        EXPECT_FALSE(wnd::menu_item_enable(nullptr, 500, false));
        // On another menu the close id is an ordinary id.
        Menu other;
        // This menu is empty, so the search for the close id fails. The special meaning belongs to
        // a window's own menu.
        EXPECT_FALSE(wnd::menu_item_enable(&other, SYSTEM_COMMAND_CLOSE, false));
    }

} // namespace

} // namespace window_menu_test
