// The popup menu window and a window's menus on the headless window system: popups driven by posted
// keys and mouse messages, submenus, placement inside the work area, the recent-items section, the
// menu bar's opening, stepping and mnemonics, and running a chosen option.

#include "framework/drawing/display_monitors.h"
#include "framework/drawing/gdi_wrappers.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu_window.h"
#include "framework/window/window_layer.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace menu_window_test {

namespace {

    // The work area leaves a 40-pixel panel at the bottom of the one monitor.
    constexpr int32_t SCREEN_W = 1280;
    constexpr int32_t SCREEN_H = 800;
    // The work area therefore ends at y 760 exclusive, and 759 is the largest inclusive bottom a
    // placed menu may have.
    constexpr int32_t PANEL_H = 40;

    // Records callbacks as text in the order they arrive and lets a test act while a popup is
    // open: menu_shown calls the test's step with the live menu window. Steps usually post keys to
    // this window, not to the popup.
    class OwnerWindow : public WindowBase {
    public:
        std::vector<std::string> log;
        // Stays set after it ran, so it serves repeated popups until a test assigns another one.
        // It is used only when the queue is empty.
        std::function<void(MenuWindow&)> on_shown;
        // Takes precedence over on_shown and gives up one step per top menu shown, for tests in
        // which one menu leads to the next.
        std::vector<std::function<void(MenuWindow&)>> on_shown_queue;

        bool open_plain()
        {
            WindowCreateOptions options;
            options.title_wide = u"Owner";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 100, 100 };
            options.size = { 400, 300 };
            return create(options);
        }
        // Logs before calling the base, so the entry is there whatever the base does with the id.
        // The text is the id and then the argument, as in "command 500 77".
        bool command(int32_t id, os::LParam argument) override
        {
            log.push_back("command " + std::to_string(id) + " " + std::to_string(argument));
            return WindowBase::command(id, argument);
        }
        // Submenu windows are announced too; the tests act on the top window only.
        void mouse_button(MouseButton, bool, os::Point, uint32_t) override { log.push_back("button"); }
        void menu_shown(MenuWindow* window) override
        {
            // A window with a parent menu is a submenu. Without this return, opening one would log
            // it and run the test's step a second time on the wrong window.
            if (window->parent_menu_get())
                return;
            String title = window->menu_get()->title;
            log.push_back(std::string("shown ") + title.data());
            if (!on_shown_queue.empty()) {
                // The step is copied out and erased before it is called. A reference to the front
                // would dangle after the erase, and erasing first means a menu shown from inside
                // the step would already find the next entry.
                auto next = on_shown_queue.front();
                on_shown_queue.erase(on_shown_queue.begin());
                next(*window);
            } else if (on_shown) {
                on_shown(*window);
            }
        }
    };

    // Posts rather than sends, so a step in menu_shown can line up several keys and return; they
    // are handled in that order afterwards. The ASSERT leaves only this helper, not the calling
    // test.
    void key_post(WindowBase& window, uint32_t virtual_key)
    {
        ASSERT_TRUE(os::message_post(window.handle_get(), os::WM_KEYDOWN, virtual_key, 0));
    }

    // Posts the character message itself, so a mnemonic test does not depend on a key being
    // translated into a character.
    void char_post(WindowBase& window, char16_t c)
    {
        ASSERT_TRUE(os::message_post(window.handle_get(), os::WM_CHAR, c, 0));
    }

    // Packs x into the low word and y into the high word, as mouse messages expect. The uint16_t
    // casts keep the sign bits of a negative x out of y's half: (-20, -20) becomes 0xFFECFFEC.
    os::LParam point_lparam(int32_t x, int32_t y)
    {
        return os::LParam((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
    }

    // Handles what is queued, including messages posted meanwhile by the handlers, and returns
    // once the queue is empty instead of waiting for more.
    void pump()
    {
        os::Message message;
        while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
            os::message_translate(message);
            os::message_dispatch(message);
        }
    }

    // Starts a fresh headless window system for each test, with one owner window and a File menu
    // that covers the usual option kinds. The tests address those options by index.
    class MenuWindowTest : public ::testing::Test {
    protected:
        // The window system comes up first because the steps after it build on it; the hooks are
        // in place before the GUI starts, and the owner window is opened last.
        void SetUp() override
        {
            os::StartOptions options;
            os::Monitor monitor;
            monitor.area = { 0, 0, SCREEN_W, SCREEN_H };
            monitor.work_area = { 0, 0, SCREEN_W, SCREEN_H - PANEL_H };
            monitor.primary = true;
            monitor.device_name = u"HEADLESS";
            options.monitors = { monitor };
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
            FrameworkGuiHooks hooks;
            window_layer_hooks_fill(hooks);
            framework_gui_hooks_set(hooks);
            framework_gui_init();
            monitors_refresh();
            ASSERT_TRUE(owner.open_plain());
            // Resulting indexes: 0 Open, 1 separator, 2 Print (disabled), 3 Save, 4 Exit. The
            // tests rely on these numbers, so a new option belongs at the end or in the test that
            // needs it.
            file.title_set("&File", nullptr);
            file.option_add("&Open", 101, nullptr, 0);
            file.separator_add();
            file.option_add("&Print", 102, nullptr, MENU_OPTION_DISABLED);
            file.option_add("&Save\tCtrl+S", 103, nullptr, 0);
            file.option_add("E&xit", 104, nullptr, 0);
        }
        void TearDown() override
        {
            // Undoes SetUp in reverse. The bar goes first because it is a member of the derived
            // fixture and is destroyed before the owner, which must not keep a pointer to it.
            owner.menu_bar_set(nullptr);
            (void)owner.close(CLOSE_FORCED);
            framework_gui_shutdown();
            os::window_system_stop();
        }
        // Opens the menu at a fixed point with ample room around it. The call returns only when
        // the menu has closed, with the chosen option or null, so each on_shown step has to cause
        // an end to the popup.
        MenuOption* popup(Menu& menu, uint32_t style = 0)
        {
            Point at { 300, 300 };
            return owner.menu_popup(&at, Rect(), &menu, style, nullptr);
        }
        // Maps "nothing chosen" to 0, which is why the options in these tests have ids other than
        // 0.
        static int32_t id_of(MenuOption* option) { return option ? option->command_id : 0; }

        OwnerWindow owner;
        Menu file;
    };

    TEST_F(MenuWindowTest, KeysStepPastSeparatorsAndDisabledOptionsAndChoose)
    {
        struct Case {
            const char* name;
            std::vector<uint32_t> keys;
            std::u16string chars;
            int32_t chosen;
        };
        // A popup starts with option 0 highlighted. One Down goes from 0 past the separator (1)
        // and Print (2) to Save (3), so Enter gives 103; a second Down reaches Exit (4) and gives
        // 104. The letter e is not the mnemonic of "E&xit", so it only highlights and the row
        // needs an Enter. The p row needs Escape because a disabled mnemonic leaves the menu open.
        const Case cases[] = {
            { "down down enter", { os::VK_DOWN, os::VK_DOWN, os::VK_RETURN }, u"", 104 },
            { "down skips the separator and the disabled option", { os::VK_DOWN, os::VK_RETURN }, u"", 103 },
            { "up on the first option stays", { os::VK_UP, os::VK_RETURN }, u"", 101 },
            { "end then up", { os::VK_END, os::VK_UP, os::VK_RETURN }, u"", 103 },
            { "down at the end stays", { os::VK_END, os::VK_DOWN, os::VK_RETURN }, u"", 104 },
            { "escape chooses nothing", { os::VK_ESCAPE }, u"", 0 },
            { "a mnemonic chooses at once", {}, u"x", 104 },
            { "a disabled option's mnemonic chooses nothing", { os::VK_ESCAPE }, u"p", 0 },
            { "a first letter that is no mnemonic highlights", { os::VK_RETURN }, u"e", 104 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Capturing the case by reference is fine because popup returns before the loop moves
            // on to the next one.
            owner.on_shown = [&](MenuWindow&) {
                // Characters go before keys, so the Enter or Escape of a row acts on what its
                // letter did.
                for (char16_t ch : c.chars)
                    char_post(owner, ch);
                for (uint32_t key : c.keys)
                    key_post(owner, key);
            };
            EXPECT_EQ(id_of(popup(file)), c.chosen);
            // The open popup is tracked both globally and as a state of the owner; both have to be
            // cleared however the menu ended.
            EXPECT_FALSE(menu_window_is_open());
            EXPECT_FALSE(owner.state_has(WINDOW_STATE_POPUP_OPEN));
        }
    }

    // Keys keep going to the owner while a submenu is open, and the deepest open menu acts on
    // them. Both halves of the test depend on that routing.
    TEST_F(MenuWindowTest, RightOpensASubmenuAndLeftClosesIt)
    {
        // Appended after Exit, so Recent has index 5 and Zeta index 6.
        Menu* recent = file.submenu_add("&Recent", nullptr, 300);
        recent->option_add("&Alpha", 301, nullptr, 0);
        recent->option_add("&Beta", 302, nullptr, 0);
        file.option_add("&Zeta", 105, nullptr, 0);
        // Open, -, Print, Save, Exit, Recent, Zeta.
        MenuWindow* child = nullptr;
        owner.on_shown = [&](MenuWindow& window) {
            ASSERT_TRUE(window.current_set(5));
            // Right opens Recent with Alpha highlighted, Down moves to Beta, and Enter chooses 302
            // from the submenu. The outer popup call returns that option.
            key_post(owner, os::VK_RIGHT);
            key_post(owner, os::VK_DOWN);
            key_post(owner, os::VK_RETURN);
            child = nullptr;
        };
        EXPECT_EQ(id_of(popup(file)), 302);

        owner.on_shown = [&](MenuWindow& window) {
            ASSERT_TRUE(window.current_set(5));
            // Choosing directly opens the submenu before the call returns, so the child can be
            // examined here; a posted key would not have been handled yet.
            ASSERT_TRUE(window.option_choose(5, MENU_WINDOW_KEYBOARD));
            child = window.child_get();
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->current_get(), 0);
            EXPECT_EQ(menu_window_deepest_get(), child);
            // Left closes the submenu and leaves Recent highlighted in the parent, so Down reaches
            // Zeta and Enter gives 105. Had the submenu stayed open, the same Down and Enter would
            // have chosen Beta, 302.
            key_post(owner, os::VK_LEFT);
            key_post(owner, os::VK_DOWN);
            key_post(owner, os::VK_RETURN);
        };
        EXPECT_EQ(id_of(popup(file)), 105);
    }

    TEST_F(MenuWindowTest, HoverHighlightsAndAClickChooses)
    {
        owner.on_shown = [&](MenuWindow& window) {
            // Row 3 is Save. Its centre is taken in the popup's own coordinates, which is what the
            // mouse messages posted to that window carry.
            Rect row = window.option_rect_get(3);
            int32_t x = (row.left + row.right) / 2, y = (row.top + row.bottom) / 2;
            os::message_post(window.handle_get(), os::WM_MOUSEMOVE, 0, point_lparam(x, y));
            os::message_post(window.handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, point_lparam(x, y));
            os::message_post(window.handle_get(), os::WM_LBUTTONUP, 0, point_lparam(x, y));
        };
        EXPECT_EQ(id_of(popup(file)), 103);

        // A click on the disabled option chooses nothing; a press outside closes the menu.
        owner.on_shown = [&](MenuWindow& window) {
            Rect row = window.option_rect_get(2);
            int32_t x = (row.left + row.right) / 2, y = (row.top + row.bottom) / 2;
            os::message_post(window.handle_get(), os::WM_LBUTTONUP, 0, point_lparam(x, y));
            // The release on Print leaves the menu open, so this press is what ends the popup. The
            // point (-20, -20) lies above and left of the popup's client area.
            os::message_post(window.handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, point_lparam(-20, -20));
        };
        EXPECT_EQ(popup(file), nullptr);
    }

    TEST_F(MenuWindowTest, SeparatorsThatLeadTrailOrRepeatAreDropped)
    {
        Menu menu;
        menu.separator_add();
        menu.option_add("One", 1, nullptr, 0);
        // Two default options are put straight into the list next to each other; an option without
        // text or command counts as a separator.
        menu.options.add(MenuOption {});
        menu.options.add(MenuOption {});
        menu.option_add("Two", 2, nullptr, 0);
        menu.separator_add();
        owner.on_shown = [&](MenuWindow& window) {
            // The menu itself is cleaned up before it is shown: separator, One, separator,
            // separator, Two, separator shrinks to One, separator, Two.
            ASSERT_EQ(menu.count(), 3);
            EXPECT_FALSE(menu.is_separator(0));
            EXPECT_TRUE(menu.is_separator(1));
            EXPECT_FALSE(menu.is_separator(2));
            // The leading separator is gone by now, so index 0 is One and can take the highlight.
            EXPECT_EQ(window.current_get(), 0);
            key_post(owner, os::VK_ESCAPE);
        };
        EXPECT_EQ(popup(menu), nullptr);
    }

    TEST_F(MenuWindowTest, PlacementStaysInsideTheWorkArea)
    {
        // Rect has inclusive edges here, hence the -1: the area runs from 0 to 1279 and from 0 to
        // 759.
        const Rect work(0, 0, SCREEN_W - 1, SCREEN_H - PANEL_H - 1);
        const Size size { 200, 150 };
        struct Case {
            const char* name;
            Rect anchor;
            bool beside;
            Rect expected;
            int32_t side;
        };
        // Worked with the 200 by 150 size: below an anchor ending at 119 the menu covers 120 to
        // 269. Below 719 it would end at 869, past 759, so it flips to 550 to 699. Starting at x
        // 1200 it would end at 1399, so it shifts to 1080. Beside an anchor it keeps the anchor's
        // top, unless that passes the bottom: 740 would end at 889, so it moves up to 610.
        const Case cases[] = {
            { "room below", Rect(100, 100, 159, 119), false, Rect(100, 120, 299, 269), MENU_SIDE_FORWARD },
            { "bottom edge flips above", Rect(100, 700, 159, 719), false, Rect(100, 550, 299, 699),
                MENU_SIDE_BACKWARD },
            { "right edge shifts left", Rect(1200, 100, 1259, 119), false, Rect(1080, 120, 1279, 269),
                MENU_SIDE_FORWARD },
            { "beside at the right edge opens left", Rect(1100, 100, 1199, 119), true,
                Rect(900, 100, 1099, 249), MENU_SIDE_BACKWARD },
            { "beside near the bottom shifts up", Rect(300, 740, 399, 759), true, Rect(400, 610, 599, 759),
                MENU_SIDE_FORWARD },
            { "point in the bottom-right corner", Rect(1275, 795, 1275, 795), false,
                Rect(1080, 610, 1279, 759), MENU_SIDE_BACKWARD },
            { "point at the top-left corner", Rect(0, 0, 0, 0), false, Rect(0, 1, 199, 150),
                MENU_SIDE_FORWARD },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            int32_t side = 0;
            Rect placed = menu_window_place(size, c.anchor, c.beside, work, &side);
            EXPECT_EQ(placed, c.expected);
            EXPECT_EQ(side, c.side);
        }
        // Taller than the work area: the work area's height.
        Rect tall = menu_window_place({ 100, 2000 }, Rect(10, 10, 10, 10), false, work, nullptr);
        // A menu 2000 high cannot fit on either side of its anchor, so it starts at the top of the
        // work area and is cut to its height. The side output may be null.
        EXPECT_EQ(tall.top, 0);
        EXPECT_EQ(tall.height(), work.height());

        // A real popup at the corner of the screen, kept in the anchor monitor's work area.
        os::Rect shown {};
        owner.on_shown = [&](MenuWindow& window) {
            // The rectangle is read while the popup is up, since its window is closed by the time
            // menu_popup returns.
            shown = os::window_rect_get(window.handle_get());
            key_post(owner, os::VK_ESCAPE);
        };
        // This point, (1278, 798), is on the monitor but inside the panel, so the menu has to move
        // up and left to satisfy the checks.
        Point corner { SCREEN_W - 2, SCREEN_H - 2 };
        EXPECT_EQ(owner.menu_popup(&corner, Rect(), &file, MENU_POPUP_ANCHOR_MONITOR, nullptr), nullptr);
        // An os::Rect has exclusive right and bottom edges, so the limits are 1280 and 760 here,
        // not the 1279 and 759 of the table above.
        EXPECT_GE(shown.left, 0);
        EXPECT_LE(shown.right, SCREEN_W);
        EXPECT_LE(shown.bottom, SCREEN_H - PANEL_H);
        // The rectangle starts zeroed and would pass the three checks above untouched; a positive
        // height proves that the popup was really shown.
        EXPECT_GT(shown.bottom - shown.top, 0);
    }

    // A menu taller than the work area gets arrow strips; highlighting an option out of view scrolls it
    // into view, and the wheel and a press on an arrow scroll by rows within the range.
    TEST_F(MenuWindowTest, ATallMenuScrollsItsOptionsIntoView)
    {
        // With 120 options the list is far taller than the 760 pixels available, which forces
        // scroll mode.
        Menu tall;
        for (int32_t i = 0; i < 120; ++i)
            tall.option_add(String("Option"), 1000 + i, nullptr, 0);
        owner.on_shown = [&](MenuWindow& window) {
            ASSERT_TRUE(window.flags_get() & MENU_WINDOW_SCROLLS);
            os::Rect const client = os::window_client_rect_get(window.handle_get());
            EXPECT_LE(os::window_rect_get(window.handle_get()).bottom, SCREEN_H - PANEL_H);
            int32_t const arrow = window.scroll_arrow_height_get();
            int32_t const item = window.layout_get().item_height;
            EXPECT_EQ(window.scroll_offset_get(), 0);
            // A row under the top arrow strip is not under the pointer.
            EXPECT_EQ(window.option_at(Point { client.right / 2, arrow / 2 }), -1);

            // Keys are sent, not posted, in this test, so each effect can be checked on the next
            // line while the popup is still open.
            os::message_send(owner.handle_get(), os::WM_KEYDOWN, os::VK_END, 0);
            EXPECT_EQ(window.current_get(), 119);
            EXPECT_EQ(window.scroll_offset_get(), window.scroll_range_get());
            Rect last = window.option_rect_get(119);
            // The bottom strip takes the last rows of the client area. As client.bottom is
            // exclusive and the row's edge inclusive, the lowest row still clear of the strip is
            // client.bottom - arrow - 1.
            EXPECT_LE(last.bottom, client.bottom - arrow - 1);
            EXPECT_GE(last.top, arrow);

            os::message_send(owner.handle_get(), os::WM_KEYDOWN, os::VK_HOME, 0);
            EXPECT_EQ(window.scroll_offset_get(), 0);
            // The wheel distance is a signed value in the high word. One notch towards the user is
            // -120, which the uint16_t cast turns into 0xFF88 before the shift; it moves the list
            // down by one row.
            os::message_send(window.handle_get(), os::WM_MOUSEWHEEL,
                os::WParam(uint16_t(-os::WHEEL_DELTA)) << 16, point_lparam(10, 10));
            EXPECT_EQ(window.scroll_offset_get(), item);
            // The point is the middle of the bottom strip. The press scrolls one row at once, from
            // one row to two, and the flag stays set until the button is released.
            os::message_send(window.handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON,
                point_lparam(client.right / 2, client.bottom - arrow / 2));
            EXPECT_EQ(window.scroll_offset_get(), 2 * item);
            EXPECT_TRUE(window.flags_get() & MENU_WINDOW_SCROLLING_DOWN);
            os::message_send(window.handle_get(), os::WM_LBUTTONUP, 0,
                point_lparam(client.right / 2, client.bottom - arrow / 2));
            EXPECT_FALSE(window.flags_get() & MENU_WINDOW_SCROLLING_DOWN);
            // Scrolling never leaves the range.
            for (int32_t i = 0; i < 200; ++i)
                os::message_send(window.handle_get(), os::WM_MOUSEWHEEL,
                    os::WParam(uint16_t(-os::WHEEL_DELTA)) << 16, point_lparam(10, 10));
            EXPECT_EQ(window.scroll_offset_get(), window.scroll_range_get());
            // Posted, unlike the keys above, so that the popup closes after this step has finished
            // using the window.
            key_post(owner, os::VK_ESCAPE);
        };
        Point at { 50, 50 };
        EXPECT_EQ(owner.menu_popup(&at, Rect(), &tall, MENU_POPUP_ANCHOR_MONITOR, nullptr), nullptr);
    }

    // Adds a menu bar with File, Edit and View to the owner from the base fixture. Its File menu
    // is separate from the base's file member and holds only Open.
    class MenuBarWindowTest : public MenuWindowTest {
    protected:
        void SetUp() override
        {
            // Must come first: it opens the owner that the bar is attached to below.
            MenuWindowTest::SetUp();
            Menu* f = bar.menu_add("&File", nullptr);
            f->option_add("&Open", 101, nullptr, 0);
            bar.menu_add("&Edit", nullptr)->option_add("&Copy", 201, nullptr, 0);
            bar.menu_add("&View", nullptr)->option_add("&Zoom", 301, nullptr, 0);
            // Sets title rectangles by hand, without a layout: File spans 10 to 55, Edit 60 to 105
            // and View 110 to 155.
            for (int32_t i = 0; i < bar.count(); ++i)
                bar.menu_get(i)->bar_rect = Rect(10 + 50 * i, 5, 55 + 50 * i, 24);
            owner.menu_bar_set(&bar);
            // Handles what attaching the bar and opening the window left queued, then empties the
            // log, so a test sees only its own entries.
            pump();
            owner.log.clear();
        }
        // Keeps only the entries that start with "shown ", so commands and button presses in
        // between do not disturb a comparison of the order in which menus opened.
        std::vector<std::string> shown_log()
        {
            std::vector<std::string> shown;
            for (const auto& line : owner.log)
                if (line.rfind("shown ", 0) == 0)
                    shown.push_back(line);
            return shown;
        }
        MenuBar bar;
    };

    TEST_F(MenuBarWindowTest, RecentItemsAreRebuiltWhenTheFirstMenuOpens)
    {
        // The first entry gets id 11023 and the next 11024, each with its number as mnemonic. The
        // list is only stored here; the options appear when the bar's first menu is opened, even
        // by a plain popup.
        owner.recent_items_get() = { String("a.txt"), String("b.txt") };
        owner.on_shown = [&](MenuWindow&) { key_post(owner, os::VK_ESCAPE); };
        Menu* first = bar.menu_get(0);
        EXPECT_EQ(popup(*first), nullptr);
        ASSERT_NE(first->option_find(11024), nullptr);
        EXPECT_EQ(std::string(first->option_find(11023)->text_get().data()), "&1  a.txt");

        // A shorter list shows that the old options are taken out before the new ones go in;
        // otherwise 11024 would still be found.
        owner.recent_items_get() = { String("c.txt") };
        EXPECT_EQ(popup(*first), nullptr);
        EXPECT_EQ(first->option_find(11024), nullptr);
        EXPECT_EQ(std::string(first->option_find(11023)->text_get().data()), "&1  c.txt");

        // Other menus keep their options.
        Menu* edit = bar.menu_get(1);
        EXPECT_EQ(popup(*edit), nullptr);
        EXPECT_EQ(edit->count(), 1);
    }

    TEST_F(MenuBarWindowTest, DeletingARecentItemRemovesExactlyThatEntry)
    {
        owner.recent_items_get() = { String("a.txt"), String("b.txt"), String("c.txt") };
        Menu* first = bar.menu_get(0);
        owner.on_shown = [&](MenuWindow& window) {
            // The position is looked up by id because it depends on what precedes the recent
            // section in the menu.
            ASSERT_TRUE(window.current_set(first->index_of(11024)));
            // Delete leaves the menu open, so the Escape after it is what ends the popup.
            key_post(owner, os::VK_DELETE);
            key_post(owner, os::VK_ESCAPE);
        };
        EXPECT_EQ(popup(*first), nullptr);
        ASSERT_EQ(owner.recent_items_get().size(), 2u);
        EXPECT_EQ(std::string(owner.recent_items_get()[0].data()), "a.txt");
        EXPECT_EQ(std::string(owner.recent_items_get()[1].data()), "c.txt");
        // The section is rebuilt after the removal: c.txt moves from 11025 to 11024 and from
        // number 3 to number 2, which leaves no option with id 11025.
        EXPECT_EQ(std::string(first->option_find(11024)->text_get().data()), "&2  c.txt");
        EXPECT_EQ(first->option_find(11025), nullptr);

        // An option that is not deletable stays.
        owner.on_shown = [&](MenuWindow& window) {
            ASSERT_TRUE(window.current_set(first->index_of(101)));
            EXPECT_FALSE(window.option_delete(window.current_get()));
            key_post(owner, os::VK_ESCAPE);
        };
        EXPECT_EQ(popup(*first), nullptr);
        EXPECT_NE(first->option_find(101), nullptr);
    }

    TEST_F(MenuBarWindowTest, ARightClickedRecentItemOffersDelete)
    {
        owner.recent_items_get() = { String("a.txt"), String("b.txt") };
        Menu* first = bar.menu_get(0);
        owner.on_shown = [&](MenuWindow& window) {
            // A right click on an option that is neither deletable nor renamable shows nothing.
            Rect open_row = window.option_rect_get(first->index_of(101));
            // Sent rather than posted, so that child_get can tell right away whether a menu was
            // opened.
            os::message_send(
                window.handle_get(), os::WM_RBUTTONUP, 0, point_lparam(open_row.left + 2, open_row.top + 2));
            EXPECT_EQ(window.child_get(), nullptr);
            Rect row = window.option_rect_get(first->index_of(11023));
            os::message_send(
                window.handle_get(), os::WM_RBUTTONUP, 0, point_lparam(row.left + 2, row.top + 2));
            ASSERT_NE(window.child_get(), nullptr);
            // A recent item can be deleted but not renamed, so its menu has a single option. As
            // the deepest open menu, it takes the Enter posted next; the Escape then closes the
            // File menu.
            EXPECT_EQ(window.child_get()->menu_get()->count(), 1);
            EXPECT_EQ(menu_window_deepest_get(), window.child_get());
            key_post(owner, os::VK_RETURN); // Delete, in the option's menu
            key_post(owner, os::VK_ESCAPE);
        };
        EXPECT_EQ(popup(*first), nullptr);
        ASSERT_EQ(owner.recent_items_get().size(), 1u);
        EXPECT_EQ(std::string(owner.recent_items_get()[0].data()), "b.txt");
        EXPECT_EQ(std::string(first->option_find(11023)->text_get().data()), "&1  b.txt");
    }

    TEST_F(MenuBarWindowTest, OpenStepAndMnemonic)
    {
        // Right steps from File to Edit, Left from Edit back to File, and Left from File wraps to View.
        owner.on_shown_queue = {
            [&](MenuWindow&) { key_post(owner, os::VK_RIGHT); },
            [&](MenuWindow&) { key_post(owner, os::VK_LEFT); },
            [&](MenuWindow&) { key_post(owner, os::VK_LEFT); },
            [&](MenuWindow& window) {
                EXPECT_TRUE(owner.menu_bar_menu_open());
                EXPECT_TRUE(window.flags_get() & MENU_WINDOW_MENU_BAR);
                key_post(owner, os::VK_ESCAPE);
            },
        };
        EXPECT_TRUE(owner.menu_bar_open(0));
        pump();
        EXPECT_EQ(shown_log(),
            (std::vector<std::string> { "shown &File", "shown &Edit", "shown &File", "shown &View" }));
        EXPECT_FALSE(owner.menu_bar_menu_open());
        // No title stays highlighted once the last menu has closed; -1 stands for none.
        EXPECT_EQ(owner.menu_bar_state_get().hot_item, -1);

        // Alt+E opens Edit; its Enter runs Copy as a posted command.
        owner.log.clear();
        owner.on_shown = [&](MenuWindow&) { key_post(owner, os::VK_RETURN); };
        // The letter e matches "&Edit", while q matches no title, so that call returns false and
        // adds nothing to the log. The step queue is used up by now, so on_shown serves this menu.
        EXPECT_TRUE(owner.menu_bar_mnemonic(U'e'));
        EXPECT_FALSE(owner.menu_bar_mnemonic(U'q'));
        pump();
        EXPECT_EQ(owner.log, (std::vector<std::string> { "shown &Edit", "command 201 0" }));

        // A click on an item opens its menu.
        owner.log.clear();
        owner.on_shown = [&](MenuWindow&) { key_post(owner, os::VK_ESCAPE); };
        // Gives each text unit a width of 8 pixels, so the layout does not depend on a font.
        struct Measurer : MenuTitleMeasurer {
            int32_t text_width_wide(const char16_t*, int32_t units) override { return 8 * units; }
        } measurer;
        MenuBarLayoutInput input;
        input.measurer = &measurer;
        // Replaces the rectangles set in SetUp with laid-out ones, so the click below is aimed at
        // where View really lies. Its y of 10 is the middle of the 20-pixel bar.
        menu_bar_layout(bar, owner.menu_bar_state_get(), Rect(0, 0, 399, 19), input);
        const Rect& view = bar.menu_get(2)->bar_rect;
        EXPECT_TRUE(owner.menu_bar_click((view.left + view.right) / 2, 10));
        EXPECT_EQ(shown_log(), (std::vector<std::string> { "shown &View" }));
    }

    TEST_F(MenuBarWindowTest, PaintingLaysOutTheItemsAndFillsTheHotOne)
    {
        // The pixel checks below tell the hot fill from the bar's background by colour, which
        // proves nothing if the two colours are equal.
        ASSERT_NE(interface_color_get(28).value(), interface_color_get(69).value());
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 400, 20 }));
        owner.menu_bar_hot_set(1);
        owner.menu_bar_paint(canvas, Rect(0, 0, 399, 19));
        EXPECT_FALSE(owner.state2_has(WINDOW_STATE2_MENU_BAR_SCROLLS));
        for (int32_t i = 1; i < bar.count(); ++i)
            EXPECT_GT(bar.menu_get(i)->bar_rect.left, bar.menu_get(i - 1)->bar_rect.right);
        const Rect hot = bar.menu_get(1)->bar_rect;
        EXPECT_EQ(
            os::pixel_get(canvas.hdc_get(), hot.left + 1, hot.top + 1), interface_color_get(69).value());
        // Pixel 398 is near the right end, past the last title, so it shows the plain background.
        EXPECT_EQ(os::pixel_get(canvas.hdc_get(), 398, 1), interface_color_get(28).value());

        // Too narrow for the titles: scroll mode with an arrow at each end.
        owner.menu_bar_paint(canvas, Rect(0, 0, 29, 19));
        EXPECT_TRUE(owner.state2_has(WINDOW_STATE2_MENU_BAR_SCROLLS));
        EXPECT_TRUE(owner.menu_bar_state_get().left_arrow.is_valid());
        EXPECT_TRUE(owner.menu_bar_state_get().right_arrow.is_valid());
    }

    // Holding the right arrow scrolls step by step to the end and stays there; letting go stops the timer.
    TEST_F(MenuBarWindowTest, HoldingAnArrowScrollsToTheEndAndStops)
    {
        // The bar is laid out by hand here: the window's own frame must not lay it out again when it paints.
        owner.custom_frame_set(false);
        pump();
        struct Measurer : MenuTitleMeasurer {
            int32_t text_width_wide(const char16_t*, int32_t units) override { return 8 * units; }
        } measurer;
        MenuBarLayoutInput input;
        input.measurer = &measurer;
        // A reference, so the checks below read the state that the click and the timer change.
        MenuBarState& state = owner.menu_bar_state_get();
        menu_bar_layout(bar, state, Rect(0, 0, 79, 19), input);
        ASSERT_TRUE(state.scroll_mode);
        // One step is 20 pixels. A range above 40 ensures that the first press and one repeat
        // cannot already reach the end.
        ASSERT_GT(state.scroll_max, 2 * 20);
        const Rect arrow = state.right_arrow;
        // False presses the button and true, further down, releases it. This sets the button state
        // that the repeat timer goes by; the click itself is delivered separately on the next
        // line.
        ASSERT_TRUE(os::input_mouse_button_send(0, false));
        EXPECT_TRUE(owner.menu_bar_click((arrow.left + arrow.right) / 2, 10));
        EXPECT_EQ(state.scroll_offset, 20);
        // Time passes for the timer only when the test advances this clock, so the steps do not
        // depend on real delays.
        os::VirtualClock& clock = *os::window_system_virtual_clock_get();
        // The limit of 100 rounds makes a bar that stops scrolling fail the check below instead of
        // hanging the test.
        for (int32_t i = 0; i < 100 && state.scroll_offset < state.scroll_max; ++i) {
            clock.advance(70);
            pump();
        }
        EXPECT_EQ(state.scroll_offset, state.scroll_max);
        clock.advance(1000);
        pump();
        EXPECT_EQ(state.scroll_offset, state.scroll_max);
        // Reaching the end does not finish the hold: the arrow still counts as pressed while the
        // button is down.
        EXPECT_EQ(state.pressed_zone, MENU_BAR_ZONE_RIGHT_ARROW);
        ASSERT_TRUE(os::input_mouse_button_send(0, true));
        // The release is noticed at the next timer step, so the clock has to move once more before
        // the zone is cleared.
        clock.advance(70);
        pump();
        EXPECT_EQ(state.pressed_zone, MENU_BAR_ZONE_NONE);
    }

    TEST_F(MenuBarWindowTest, ApplicationDeactivationClosesTheOpenPopup)
    {
        // A zero wparam in WM_ACTIVATEAPP means that the application is losing activation. No key
        // is posted, so this message alone has to end the popup.
        owner.on_shown = [&](MenuWindow&) { os::message_post(owner.handle_get(), os::WM_ACTIVATEAPP, 0, 0); };
        EXPECT_EQ(popup(*bar.menu_get(1)), nullptr);
        EXPECT_FALSE(menu_window_is_open());
    }

    TEST_F(MenuWindowTest, APressOnAnotherWindowClosesThePopupAndGoesNoFurther)
    {
        owner.on_shown = [&](MenuWindow&) {
            os::message_post(owner.handle_get(), os::WM_LBUTTONDOWN, os::MK_LBUTTON, point_lparam(5, 5));
        };
        EXPECT_EQ(popup(file), nullptr);
        EXPECT_FALSE(menu_window_is_open());
        // Drains the queue after the popup closed, so a press that had merely been put back for
        // the owner would show up in the count.
        pump();
        EXPECT_EQ(std::count(owner.log.begin(), owner.log.end(), "button"), 0);
    }

    // The balloon help of a highlighted option is asked for once it stayed highlighted for a while, and
    // only for an option that has a balloon text.
    TEST_F(MenuWindowTest, AHighlightedOptionShowsItsBalloonHelpThroughTheHook)
    {
        // The hook is a lambda without captures, so what it uses must have static storage. The
        // list is cleared first because it outlives a single run of the test.
        static std::vector<std::string> shown;
        static WindowBase* to_close = nullptr;
        shown.clear();
        to_close = &owner;
        file.option_get(3)->balloon_text = String("Writes the file");
        menu_option_balloon_hook_set([](MenuWindow& window, const MenuOption& option, const Rect& row) {
            shown.push_back(option.balloon_text.data());
            EXPECT_EQ(option.command_id, 103);
            EXPECT_GT(row.width(), 0);
            // The Escape comes from the hook, so the popup ends only if the balloon help was
            // really asked for.
            key_post(*to_close, os::VK_ESCAPE);
        });
        owner.on_shown = [&](MenuWindow& window) {
            ASSERT_TRUE(window.current_set(0)); // no balloon text: nothing is shown for it
            ASSERT_TRUE(window.current_set(3));
        };
        EXPECT_EQ(popup(file), nullptr);
        // The hook is global and would otherwise stay in place for the tests that follow.
        menu_option_balloon_hook_set(nullptr);
        EXPECT_EQ(shown, (std::vector<std::string> { "Writes the file" }));
    }

    TEST_F(MenuWindowTest, OptionRunPostsTheCommandWithItsArgument)
    {
        Menu menu;
        MenuOption* option = menu.option_add("Go", 500, nullptr, 0);
        option->command_argument = 77;
        // Running an option only posts its command, so the log stays empty until pump dispatches
        // it.
        owner.menu_option_run(*option);
        pump();
        EXPECT_EQ(owner.log, (std::vector<std::string> { "command 500 77" }));

        // With the run style the chosen option runs after the popup closed.
        owner.log.clear();
        owner.on_shown = [&](MenuWindow&) { key_post(owner, os::VK_RETURN); };
        EXPECT_EQ(id_of(popup(menu, MENU_POPUP_RUN_CHOSEN)), 500);
        pump();
        // The log begins with the "shown" entry of this popup, so only its last entry is compared.
        EXPECT_EQ(owner.log.back(), "command 500 77");
    }

} // namespace

} // namespace menu_window_test
