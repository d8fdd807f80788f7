// A drawer on a window of the headless window system: its tabs laid out over the strip, the panels over
// the content area, a click on a tab opening its folder with the window's veto asked first.

#include "framework/controls/groupbox.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/drawer.h"
#include "tests/window/window_fixture.h"

namespace drawer_window_test {

namespace {

    class VetoWindow : public Window {
    public:
        bool drawer_page_changing(Control*, int32_t, int32_t to) override { return to == vetoed; }
        void drawer_page_changed(Control*, int32_t index, Control*) override { changes.push_back(index); }
        int32_t vetoed = -1;
        std::vector<int32_t> changes;
    };

    class DrawerWindowTest : public WindowLayerTest { };

    TEST_F(DrawerWindowTest, TabsClicksAndPanels)
    {
        VetoWindow window;
        DrawerControl drawer;
        EXPECT_EQ(drawer.type_get(), CONTROL_TYPE_DRAWER);
        drawer.window_set(&window);
        for (const char* name : { "Songs", "Details", "Repetition", "Keystroke" })
            drawer.folder_add(name, "", nullptr);
        drawer.rect_set(Rect(10, 10, 409, 209));
        drawer.layout();
        ASSERT_GE(drawer.rows_get(), 1);
        const Rect& second = drawer.folder_get(1)->tab.rect;
        EXPECT_GE(second.left, 10);
        EXPECT_LE(second.right, 409);
        const Rect& panel = drawer.folder_get(0)->panel->bounds_get();
        EXPECT_EQ(panel.top, 10 + drawer.rows_get() * drawer.row_height_get());
        EXPECT_FALSE(drawer.folder_get(0)->panel->state_has(control_state::HIDDEN));

        const Point inside { (second.left + second.right) / 2, (second.top + second.bottom) / 2 };
        EXPECT_EQ(drawer.folder_at_point(inside), 1);
        EXPECT_TRUE(drawer.mouse_left_down(inside.x, inside.y, 0));
        EXPECT_EQ(drawer.current_get(), 1);
        EXPECT_EQ(window.changes, (std::vector<int32_t> { 1 }));
        // A vetoed change leaves everything as it was.
        window.vetoed = 3;
        EXPECT_FALSE(drawer.folder_set(3));
        EXPECT_EQ(drawer.current_get(), 1);
        EXPECT_TRUE(drawer.folder_get(3)->panel->state_has(control_state::HIDDEN));
        EXPECT_EQ(drawer.folder_at_point(Point { 0, 0 }), -1);
        drawer.window_set(nullptr);
    }

} // namespace

} // namespace drawer_window_test
