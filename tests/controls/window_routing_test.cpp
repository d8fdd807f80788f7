// Routing on a hosting window: keys through hotkeys, hooks, parent controls and mnemonics; the context
// menu a control builds; the window menu that F10 and Alt alone ask for; drops, the wheel, and the focus
// across deactivation and activation.

#include "framework/desktop/drop_info.h"
#include "framework/drawing/shapes.h"
#include "framework/window/keyboard.h"
#include "tests/controls/buttons_fixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace window_routing_test {

namespace {

    using namespace control_state;

    // A control that takes a key, a mnemonic letter and a wheel turn when told to, and offers options.
    class KeyControl : public TestControl {
    public:
        KeyControl(Journal& journal, std::string label)
            : TestControl(journal, std::move(label))
            , m_log(journal)
        {
        }
        bool key_down(int32_t key, uint32_t) override
        {
            m_log.add("key " + label() + " " + std::to_string(key));
            return key == taken_key;
        }
        bool child_key_down(Control*, int32_t key, uint32_t) override
        {
            m_log.add("child key " + label());
            return key == child_key;
        }
        bool hotkey_pressed(char letter) override { return letter == mnemonic; }
        bool command_handle(int32_t id) override
        {
            m_log.add("command " + label() + " " + std::to_string(id));
            return id == own_command || Control::command_handle(id);
        }
        bool wheel(int32_t, int32_t, double delta) override
        {
            m_log.add("wheel " + label());
            return takes_wheel;
        }
        bool files_drop(DropInfo&, const std::vector<String>&) override
        {
            m_log.add("files " + label());
            return true;
        }
        bool context_menu_options(Menu& menu, Point, int32_t) override
        {
            for (const auto& [text, id] : options)
                menu.option_add(text.c_str(), id, nullptr, 0);
            return refuse_menu;
        }

        int32_t taken_key = -1;
        int32_t child_key = -1;
        char mnemonic = 0;
        int32_t own_command = -1;
        bool takes_wheel = false;
        bool refuse_menu = false;
        std::vector<std::pair<std::string, int32_t>> options;

    private:
        Journal& m_log;
    };

    class RoutingTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<HostWindow>(journal);
            ASSERT_TRUE(window->open_visible());
            parent = std::make_unique<KeyControl>(journal, "parent");
            child = std::make_unique<KeyControl>(journal, "child");
            other = std::make_unique<KeyControl>(journal, "other");
            parent->subcontrol_add(child.get());
            child->state_set(FOCUS_ROOT, true);
            int32_t top = 0;
            for (KeyControl* control : { parent.get(), child.get(), other.get() }) {
                control->window_set(window.get());
                control->shown_set(true);
                control->rect_set(Rect(0, top, 99, top + 19));
                top += 20;
            }
            journal.clear();
        }
        void TearDown() override
        {
            child.reset();
            parent.reset();
            other.reset();
            window.reset();
            FrameworkTest::TearDown();
        }

    public:
        Journal journal;
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<KeyControl> parent, child, other;
    };

    TEST_F(RoutingTest, HotkeyOfTheFocusControlBecomesItsCommand)
    {
        ASSERT_TRUE(window->focus_set(child.get(), false));
        child->hotkey_add('K', 2, 4711);
        child->own_command = 4711;
        journal.clear();
        EXPECT_TRUE(window->key_char('K', 2));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "window command 4711", "command child 4711" }));
        // With bit 40 the hotkeys are not looked up: the key goes on to the control's own handling.
        child->state_set(NO_HOTKEYS, true);
        journal.clear();
        EXPECT_FALSE(window->key_char('K', 2));
        EXPECT_EQ(journal.lines.front(), "child key parent");
    }

    TEST_F(RoutingTest, KeyGoesToParentsThenToTheControl)
    {
        ASSERT_TRUE(window->focus_set(child.get(), false));
        journal.clear();
        parent->child_key = 'x';
        EXPECT_TRUE(window->key_char('x', 0));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "child key parent" }));
        journal.clear();
        child->taken_key = 'y';
        EXPECT_TRUE(window->key_char('y', 0));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "child key parent", "key child 121" }));
        // Bit 31: the parent's key handling comes first.
        journal.clear();
        child->state_set(KEYS_TO_PARENT, true);
        parent->taken_key = 'z';
        EXPECT_TRUE(window->key_char('z', 0));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "child key parent", "key parent 122" }));
    }

    TEST_F(RoutingTest, MnemonicsNeedExactlyTheWindowsModifiers)
    {
        other->mnemonic = 'M';
        EXPECT_FALSE(window->key_char('m', 4)); // Alt: not the window's mnemonic modifier
        EXPECT_TRUE(window->key_char('m', 2)); // Ctrl, upper-cased
        window->mnemonic_modifiers_set(4);
        EXPECT_TRUE(window->key_char('m', 4));
    }

    TEST_F(RoutingTest, ContextMenuCollectsOptionsUpTheParentChain)
    {
        child->options = { { "Child option", 501 } };
        parent->options = { { "Parent option", 502 } };
        Menu menu;
        ASSERT_TRUE(child->context_menu_build(menu, 1, { POINT_NONE, POINT_NONE }));
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < menu.count(); ++i)
            ids.push_back(menu.option_get(i)->command_id);
        // Own options, the parent's, a separator, then "Capture control image".
        EXPECT_EQ(ids, std::vector<int32_t>({ 501, 502, 0, COMMAND_CONTROL_IMAGE_CAPTURE }));
        EXPECT_EQ(child->menu_get().count(), 0); // the options added for this opening are gone again
        EXPECT_EQ(child->menu_request_get(), 1);

        // Bit 28 keeps the parent's options out; a refusing class stops the walk with nothing of its own.
        child->state_set(NO_PARENT_MENU, true);
        Menu second;
        child->context_menu_build(second, 1, { POINT_NONE, POINT_NONE });
        EXPECT_EQ(second.option_get(0)->command_id, 501);
        EXPECT_EQ(second.index_of(502), -1);
    }

    TEST_F(RoutingTest, ContextMenuFrameworkOptions)
    {
        struct Case {
            const char* name;
            uint64_t bits;
            bool enabled;
            bool no_capture;
            bool font_menu;
            bool default_value;
            bool capture;
        };
        const Case cases[] = {
            { "plain", 0, true, false, false, false, true },
            { "font steps", FONT_STEP_ADJUSTABLE, true, false, true, false, true },
            { "font steps without submenu", FONT_STEP_ADJUSTABLE | NO_FONT_MENU, true, false, false, false,
                true },
            { "default value", OFFERS_DEFAULT_VALUE, true, false, false, true, true },
            { "default value when disabled", OFFERS_DEFAULT_VALUE, false, false, false, false, true },
            { "spacer", 0, true, true, false, false, false },
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            KeyControl control(journal, "menu");
            control.state_set(test.bits, true);
            control.window_set(window.get());
            control.shown_set(true);
            control.enabled_set(test.enabled);
            control.no_capture_option_set(test.no_capture);
            Menu menu;
            control.context_menu_build(menu, 1, { POINT_NONE, POINT_NONE });
            const bool has_sizes = menu.submenu_find(COMMAND_FONT_SIZE_MENU) != nullptr;
            EXPECT_EQ(has_sizes, test.font_menu);
            EXPECT_EQ(menu.index_of(COMMAND_LOAD_DEFAULT_VALUE) >= 0, test.default_value);
            EXPECT_EQ(menu.index_of(COMMAND_CONTROL_IMAGE_CAPTURE) >= 0, test.capture);
            if (has_sizes) {
                MenuOption* holder = menu.submenu_find(COMMAND_FONT_SIZE_MENU);
                Menu* submenu = holder->submenu.get();
                ASSERT_NE(submenu, nullptr);
                ASSERT_EQ(submenu->count(), 6);
                EXPECT_EQ(submenu->option_get(0)->text_get(), String("Huge"));
                EXPECT_EQ(submenu->option_get(5)->text_get(), String("Tiny"));
                EXPECT_TRUE(submenu->option_get(3)->is_checked()); // "Normal", step 0
            }
        }
    }

    TEST_F(RoutingTest, ControlDestroyedWhileItsMenuIsOpenDropsTheChoice)
    {
        class MenuWindow : public HostWindow {
        public:
            using HostWindow::HostWindow;
            const MenuOption* popup_menu_track(Menu& menu, Point, Point, uint32_t) override
            {
                if (during)
                    during();
                return menu.count() ? menu.option_get(0) : nullptr;
            }
            std::function<void()> during;
        };
        MenuWindow menu_window(journal);
        ASSERT_TRUE(menu_window.open_visible());
        auto control = std::make_unique<KeyControl>(journal, "doomed");
        control->window_set(&menu_window);
        control->shown_set(true);
        control->options = { { "Go", 777 } };
        control->own_command = 777;
        menu_window.during = [&] { control.reset(); };
        KeyControl* raw = control.get();
        journal.clear();
        EXPECT_TRUE(raw->context_menu_show({ 5, 5 }, { POINT_NONE, POINT_NONE }, 0));
        EXPECT_EQ(control, nullptr);
        for (const std::string& line : journal.lines)
            EXPECT_EQ(line.find("777"), std::string::npos) << line;

        // A live control runs the chosen option and clears its menu-open bit.
        KeyControl alive(journal, "alive");
        alive.window_set(&menu_window);
        alive.shown_set(true);
        alive.options = { { "Go", 777 } };
        alive.own_command = 777;
        menu_window.during = [&] { EXPECT_TRUE(alive.state_has(MENU_OPEN)); };
        journal.clear();
        EXPECT_TRUE(alive.context_menu_show({ 5, 5 }, { POINT_NONE, POINT_NONE }, 0));
        EXPECT_FALSE(alive.state_has(MENU_OPEN));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "window command 777", "command alive 777" }));
    }

    TEST_F(RoutingTest, WheelGoesToCaptureThenControlsUnderThePointThenFocus)
    {
        ASSERT_TRUE(window->focus_set(other.get(), false));
        journal.clear();
        other->takes_wheel = true;
        EXPECT_TRUE(window->wheel_route({ 10, 5 }, 1.0, false, 0));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "wheel parent", "wheel other" }));
        journal.clear();
        parent->state_set(IGNORES_WHEEL, true);
        window->capture_push(child.get());
        EXPECT_TRUE(window->wheel_route({ 10, 5 }, 1.0, false, 0));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "wheel child", "wheel other" }));
        window->capture_pop();
    }

    TEST_F(RoutingTest, FilesDropSkipsTheDragSource)
    {
        DropInfo drop;
        drop.position = { 10, 45 }; // over "other"
        const std::vector<String> files { String("/music/a.ogg") };
        EXPECT_FALSE(window->files_drop_route(drop, files, false, other.get()));
        EXPECT_TRUE(journal.lines.empty());
        EXPECT_TRUE(window->files_drop_route(drop, files, false, nullptr));
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "files other" }));
    }

    TEST_F(RoutingTest, FocusIsRememberedAcrossDeactivation)
    {
        ASSERT_TRUE(window->focus_set(other.get(), true));
        journal.clear();
        window->focus_notify(false, {});
        EXPECT_EQ(window->focus_control_get(), nullptr);
        EXPECT_EQ(window->remembered_focus_get(), other.get());
        EXPECT_EQ(journal.lines,
            std::vector<std::string>({ "window focusing -other", "focus- other", "window focused -other" }));
        journal.clear();
        window->focus_notify(true, {});
        EXPECT_EQ(window->focus_control_get(), other.get());
        EXPECT_EQ(journal.lines, std::vector<std::string>({ "focus+ other" })); // quietly
        // While a control's own popup is open, activation leaves the focus alone.
        window->popup_control_set(other.get());
        window->focus_notify(false, {});
        EXPECT_EQ(window->focus_control_get(), other.get());
        window->popup_control_set(nullptr);
    }

    TEST_F(RoutingTest, ShowingAndHidingRules)
    {
        other->state_set(FORCED_HIDDEN, true);
        other->hidden_set(false);
        EXPECT_TRUE(other->state_has(HIDDEN));
        EXPECT_FALSE(other->visible_get());
        // Showing all controls skips those kept hidden.
        other->state_set(FORCED_HIDDEN, false);
        other->hidden_set(false);
        window->controls_show(false);
        other->state_set(KEPT_HIDDEN, true);
        window->controls_show(true);
        EXPECT_FALSE(other->state_has(SHOWN));
        EXPECT_TRUE(parent->state_has(SHOWN));
        // Never shown refuses showing; a control that cannot be disabled stays enabled.
        child->state_set(NEVER_SHOWN, true);
        child->shown_set(false);
        child->shown_set(true);
        EXPECT_FALSE(child->state_has(SHOWN));
        parent->state_set(ALWAYS_ENABLED, true);
        parent->enabled_set(false);
        EXPECT_TRUE(parent->enabled_get());
    }

    TEST_F(RoutingTest, ComboboxDependencyComparesTheChoiceValue)
    {
        parent->type_set(CONTROL_TYPE_COMBOBOX);
        other->dependency_set(DEPEND_COMBOBOX, ITEM_VALUE_NONE);
        struct Case {
            int32_t choice;
            bool enabled;
        };
        for (const Case& test : { Case { 0, false }, Case { ITEM_VALUE_NONE, true }, Case { 3, false } }) {
            parent->choice = test.choice;
            window->controls_enable_update();
            EXPECT_EQ(other->enabled_get(), test.enabled) << test.choice;
        }
        // An editbox-like source enables while its text is not blank; a drop-down counts as one too.
        other->dependency_set(DEPEND_EDITBOX);
        parent->text_set(" \t\r\n");
        window->controls_enable_update();
        EXPECT_FALSE(other->enabled_get());
        parent->text_set(" x ");
        window->controls_enable_update();
        EXPECT_TRUE(other->enabled_get());
    }

} // namespace

namespace {

    // Where the child stood after each step of a slide.
    struct SlideSteps : Control {
        Control* watched = nullptr;
        std::vector<Point> at;
        void slide_step_done() override
        {
            at.push_back(Point { watched->bounds_get().left, watched->bounds_get().top });
        }
    };

    // A slide's last step puts the subcontrols at their target; controls that left are then back in their
    // places (unpainted), for the caller to hide or replace.
    TEST_F(RoutingTest, SlidingSubcontrolsEndsAtTheirTarget)
    {
        struct Case {
            int32_t direction;
            bool arrive;
            int32_t dx;
            int32_t dy;
        };
        // parent is 100 wide and 20 high; its child starts at (0, 20).
        const Case cases[] = {
            { 2, false, 100, 0 },
            { 4, false, -100, 0 },
            { 1, false, 0, -20 },
            { 3, false, 0, 20 },
            { 2, true, 0, 0 },
            { 7, false, 0, 0 },
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.direction);
            child->rect_set(Rect(0, 20, 99, 39));
            SlideSteps steps;
            steps.watched = child.get();
            parent->children_slide(test.direction, 0, test.arrive, &steps);
            const Point last = steps.at.empty() ? Point { 0, 20 } : steps.at.back();
            EXPECT_EQ(last.x, test.dx);
            EXPECT_EQ(last.y, 20 + test.dy);
            EXPECT_EQ(child->bounds_get().left, 0);
            EXPECT_EQ(child->bounds_get().top, 20);
        }
    }

    // A layout in the middle of a slide (a paint that finds one due) puts the controls where they belong;
    // the slide stops there instead of moving them on by the steps it has left, which left a page's
    // controls a part of its height away from their places.
    TEST_F(RoutingTest, ALayoutDuringASlideLeavesTheControlsWhereTheLayoutPutThem)
    {
        struct LayoutOnSecondStep : SlideSteps {
            void slide_step_done() override
            {
                SlideSteps::slide_step_done();
                if (at.size() == 2)
                    watched->rect_set(Rect(0, 20, 99, 39));
            }
        };
        for (const bool arrive : { true, false }) {
            SCOPED_TRACE(arrive);
            child->rect_set(Rect(0, 20, 99, 39));
            LayoutOnSecondStep steps;
            steps.watched = child.get();
            parent->children_slide(1, 200, arrive, &steps);
            ASSERT_GE(steps.at.size(), 2u);
            EXPECT_EQ(steps.at.size(), 2u) << "no step after the layout";
            EXPECT_EQ(child->bounds_get().left, 0);
            EXPECT_EQ(child->bounds_get().top, 20);
        }
    }

    // While a group slides its controls out, they show only inside it: a page's list that left over the
    // margin beside its folder stayed painted there after the folder was switched, since each step
    // repaints only the group.
    TEST_F(RoutingTest, ControlsSlidingOutShowOnlyInsideTheirGroup)
    {
        // It paints past its bounds on every side: what shows of it is the clip's doing.
        struct Solid : Control {
            void paint(Canvas& canvas) override
            {
                const Rect b = bounds_get();
                rect_fill(canvas, Rect(b.left - 5, b.top - 5, b.right + 5, b.bottom + 5), Color(0x0000FF));
            }
        };
        struct PaintEachStep : Control {
            Window* window = nullptr;
            std::vector<uint32_t> outside;
            void slide_step_done() override
            {
                PaintCanvas canvas(Size { 120, 60 });
                window->controls_paint(canvas.canvas);
                outside.push_back(canvas.at(5, 30));
                outside.push_back(canvas.at(100, 30));
            }
        };
        Control group;
        Solid item;
        group.subcontrol_add(&item);
        for (Control* control : { &group, static_cast<Control*>(&item) }) {
            control->window_set(window.get());
            control->shown_set(true);
        }
        for (KeyControl* control : { parent.get(), child.get(), other.get() })
            control->hidden_set(true);
        group.rect_set(Rect(20, 20, 79, 39));
        item.rect_set(Rect(20, 20, 79, 39));
        PaintCanvas before(Size { 120, 60 });
        window->controls_paint(before.canvas);
        ASSERT_NE(before.at(30, 30), before.at(5, 30));
        ASSERT_EQ(before.at(5, 30), before.at(100, 30));
        // A control shows up to its last column and row and not one pixel further: the column beside a
        // group stayed painted after its controls slid out to the right, past what the group repaints.
        EXPECT_EQ(before.at(79, 39), before.at(30, 30));
        for (const auto& [x, y] : { std::pair { 80, 30 }, { 19, 30 }, { 30, 40 }, { 30, 19 } })
            EXPECT_EQ(before.at(x, y), before.at(5, 30)) << "painted at " << x << "," << y;
        PaintEachStep steps;
        steps.window = window.get();
        for (const int32_t direction : { 4, 2 }) {
            SCOPED_TRACE(direction);
            steps.outside.clear();
            group.children_slide(direction, 0, false, &steps);
            ASSERT_FALSE(steps.outside.empty());
            for (const uint32_t pixel : steps.outside)
                EXPECT_EQ(pixel, before.at(5, 30)) << "the item painted outside its group";
            EXPECT_FALSE(group.state_has(SLIDING));
        }
        // Not sliding, a control paints where it stands.
        item.rect_set(Rect(0, 20, 59, 39));
        PaintCanvas after(Size { 120, 60 });
        window->controls_paint(after.canvas);
        EXPECT_NE(after.at(5, 30), before.at(5, 30));
        group.subcontrol_remove(&item);
    }

    // A group that arranges its items places them again whenever its rectangle is set, also at each step
    // of a slide; the slide does not move them a second time, or they would end the slide off their
    // places by the length of its last step (which depends on how the steps fell).
    TEST_F(RoutingTest, ItemsOfAnArrangingGroupStayInPlaceInItThroughASlide)
    {
        struct Arranging : Control {
            Control* item = nullptr;
            void layout() override
            {
                if (item)
                    item->rect_set(Rect(bounds_get().left + 5, bounds_get().top + 5, bounds_get().left + 50,
                        bounds_get().top + 12));
            }
        };
        Arranging group;
        Control item;
        group.item = &item;
        group.subcontrol_add(&item);
        child->subcontrol_add(&group);
        for (Control* control : { static_cast<Control*>(&group), &item }) {
            control->window_set(window.get());
            control->shown_set(true);
        }
        group.rect_set(Rect(0, 20, 99, 39));
        struct ItemSteps : SlideSteps {
            Control* group = nullptr;
            std::vector<Point> offsets;
            void slide_step_done() override
            {
                offsets.push_back(Point { watched->bounds_get().left - group->bounds_get().left,
                    watched->bounds_get().top - group->bounds_get().top });
            }
        };
        for (const bool arrive : { true, false }) {
            SCOPED_TRACE(arrive);
            ItemSteps steps;
            steps.watched = &item;
            steps.group = &group;
            parent->children_slide(1, 200, arrive, &steps);
            ASSERT_GE(steps.offsets.size(), 2u);
            for (const Point& offset : steps.offsets) {
                EXPECT_EQ(offset.x, 5);
                EXPECT_EQ(offset.y, 5);
            }
            EXPECT_EQ(item.bounds_get().top, group.bounds_get().top + 5);
        }
        child->subcontrol_remove(&group);
    }

    TEST_F(RoutingTest, HotOnlyWithTheHotLookAndNoForeignCapture)
    {
        other->hot_mode_set(0);
        EXPECT_FALSE(other->hot_test({ 10, 45 }));
        other->hot_mode_set(2);
        EXPECT_TRUE(other->hot_test({ 10, 45 }));
        EXPECT_FALSE(other->hot_test({ 10, 5 }));
        window->capture_push(parent.get());
        EXPECT_FALSE(other->hot_test({ 10, 45 })); // another control holds the capture
        window->capture_pop();
        other->enabled_set(false);
        EXPECT_FALSE(other->hot_test({ 10, 45 }));
    }

    // Keys pressed and let go through the message queue at a window whose focus control takes the keys
    // it is told to: the window menu that F10 and Alt alone ask for, and the context menus.
    class MenuKeysWindow : public HostWindow {
    public:
        using HostWindow::HostWindow;
        void window_menu_show(os::Point, bool) override { menus.push_back("window menu"); }
        const MenuOption* popup_menu_track(Menu&, Point, Point, uint32_t) override
        {
            menus.push_back("context menu");
            return nullptr;
        }
        std::vector<std::string> menus;
    };

    class MenuKeysTest : public WindowLayerTest { };

    // A key that the focus control or the window's hotkeys used does nothing more: F10 asks for the
    // window menu only when nothing took it. Alt alone still asks for it, and Shift+F10 opens the focus
    // control's menu alone, whichever key is let go first.
    TEST_F(MenuKeysTest, F10AsksForTheWindowMenuOnlyWhenNothingTookIt)
    {
        using Keys = std::vector<std::pair<uint32_t, bool>>; // virtual key, let go
        const Keys f10 = { { os::VK_F10, false }, { os::VK_F10, true } };
        struct Case {
            const char* what;
            bool control_takes;
            bool hotkey;
            Keys keys;
            std::vector<std::string> menus;
        };
        const Case cases[] = {
            { "F10 taken by the focus control", true, false, f10, {} },
            { "F10 a hotkey of the window", false, true, f10, {} },
            { "F10 that nothing takes", false, false, f10, { "window menu" } },
            { "Alt alone", false, false, { { os::VK_MENU, false }, { os::VK_MENU, true } },
                { "window menu" } },
            { "Shift+F10, Shift let go first", false, false,
                { { os::VK_SHIFT, false }, { os::VK_F10, false }, { os::VK_SHIFT, true },
                    { os::VK_F10, true } },
                { "context menu" } },
            { "Shift+F10, F10 let go first", false, false,
                { { os::VK_SHIFT, false }, { os::VK_F10, false }, { os::VK_F10, true },
                    { os::VK_SHIFT, true } },
                { "context menu" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Journal journal;
            MenuKeysWindow window(journal);
            ASSERT_TRUE(window.open_visible());
            KeyControl focus(journal, "focus");
            focus.window_set(&window);
            focus.shown_set(true);
            focus.rect_set(Rect(0, 0, 99, 19));
            if (c.control_takes)
                focus.taken_key = key_function(10);
            if (c.hotkey)
                window.hotkey_add(key_function(10), 0, 4711);
            os::window_focus_set(window.handle_get());
            ASSERT_TRUE(window.focus_set(&focus, false));
            messages_pump();
            for (const auto& [key, up] : c.keys) {
                os::input_key_send(key, up);
                messages_pump();
            }
            EXPECT_EQ(window.menus, c.menus);
        }
    }

} // namespace

} // namespace window_routing_test
