// The button drawer on a headless window: one pressed button per open folder, clicks on the buttons,
// the content below the button row, and the dialog builder's drawer containers.

#include "framework/controls/check_box.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/bars/button_drawer.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/window/window_base.h"
#include "tests/window/window_fixture.h"

namespace button_drawer_test {

namespace {

    // Opens a drawer with three folders on a popup window and checks it from two sides: through
    // clicks, keys and focus on its buttons, and through a dialog builder that fills it with
    // controls. The host window also acts as the listener, keeping the index of each page change
    // the drawer reports. Clicks go through the host's mouse routing, so they take the path from
    // window to button to drawer before a folder opens. The last test needs no window and checks
    // only how the builder nests its containers.
    class Host : public Window {
    public:
        bool open()
        {
            WindowCreateOptions options;
            options.title_wide = u"Drawer";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 40, 40 };
            options.size = { 500, 300 };
            return create(options);
        }
        void drawer_page_changed(Control*, int32_t index, Control*) override { opened.push_back(index); }
        std::vector<int32_t> opened;
    };

    // Every test starts with folders 0 to 2 laid out in a row and folder 0 open.
    class ButtonDrawerTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            host = std::make_unique<Host>();
            ASSERT_TRUE(host->open());
            drawer = std::make_unique<ButtonDrawerControl>();
            // No slide, so a folder is fully open when the click or key that opens it returns.
            drawer->animation = 0;
            drawer->window_set(host.get());
            drawer->shown_set(true);
            for (const char* name : { "Songs", "Details", "Repetition" })
                drawer->folder_add(name, "", nullptr);
            drawer->rect_set(Rect(0, 0, 479, 249));
            // The buttons and panels get their rectangles here; the tests read them without
            // another layout.
            drawer->layout();
        }
        void TearDown() override
        {
            // The drawer points to the host, so it is destroyed first.
            drawer.reset();
            host.reset();
            WindowLayerTest::TearDown();
        }
        std::unique_ptr<Host> host;
        std::unique_ptr<ButtonDrawerControl> drawer;
    };

    TEST_F(ButtonDrawerTest, ButtonsFillTheRowAndOnlyTheOpenOneIsPressed)
    {
        EXPECT_EQ(drawer->type_get(), CONTROL_TYPE_BUTTON_DRAWER);
        const Rect row = drawer->button_row_get();
        // The first and last button end flush with the row. As right edges are inclusive, right +
        // 1 equal to the next left means that two neighbours touch without a gap or an overlap.
        EXPECT_EQ(drawer->folder_button_get(0)->bounds_get().left, row.left);
        EXPECT_EQ(drawer->folder_button_get(2)->bounds_get().right, row.right);
        EXPECT_EQ(drawer->folder_button_get(0)->bounds_get().right + 1,
            drawer->folder_button_get(1)->bounds_get().left);
        EXPECT_STREQ(drawer->folder_button_get(1)->text_get().data(), "Details");
        EXPECT_TRUE(drawer->folder_button_get(0)->down_get());
        // Folder 0 is open although no test code opened it: the drawer starts on its first folder.
        EXPECT_FALSE(drawer->folder_button_get(1)->down_get());
        // The folders' panels stand below the row and its separator.
        EXPECT_GT(drawer->folder_get(0)->panel->bounds_get().top, row.bottom + 1);
    }

    TEST_F(ButtonDrawerTest, ClickingAFolderButtonOpensItsFolder)
    {
        ButtonControl* details = drawer->folder_button_get(1);
        const Rect b = details->bounds_get();
        const int32_t x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        EXPECT_EQ(drawer->folder_at_point(Point { x, y }), 1);
        // A click takes two events, the press and then a release that carries the click flag, both
        // at the middle of the button.
        host->mouse_button_route(x, y, 0);
        host->mouse_button_route(x, y, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK);
        EXPECT_EQ(drawer->current_get(), 1);
        // The host was told exactly once. An earlier entry would mean that setting up the drawer
        // had reported a change, a second one that the click had been reported twice.
        EXPECT_EQ(host->opened, std::vector<int32_t>({ 1 }));
        EXPECT_TRUE(details->down_get());
        EXPECT_FALSE(drawer->folder_button_get(0)->down_get());
        // Changing folders hides the old panel and shows the new one, so the two never take input
        // in the same area.
        EXPECT_TRUE(drawer->folder_get(0)->panel->state_has(control_state::HIDDEN));
        EXPECT_FALSE(drawer->folder_get(1)->panel->state_has(control_state::HIDDEN));
        // Keys move through the folders as in every drawer.
        drawer->key_down(KEY_END, 0);
        EXPECT_TRUE(drawer->folder_button_get(2)->down_get());
        // Index 3 is one past the last folder and is refused.
        EXPECT_FALSE(drawer->folder_set(3));
    }

    // Folder buttons focused one after another within the drawer: only the last one shows the focus.
    TEST_F(ButtonDrawerTest, OnlyOneFolderButtonIsMarkedFocused)
    {
        // The drawer takes the focus first, so that the moves below happen inside it and not from
        // outside.
        drawer->focus_request(true);
        // The order goes forwards and then back to the first button, so a mark left behind in
        // either direction would be seen.
        for (int32_t i : { 1, 2, 0 }) {
            SCOPED_TRACE(i);
            drawer->folder_button_get(i)->focus_request(true);
            for (int32_t j = 0; j < drawer->folder_count(); ++j)
                EXPECT_EQ(drawer->folder_button_get(j)->has_focus(), j == i) << "button " << j;
        }
    }

    // The open folder's button stays pressed when the focus leaves it for another control and when the
    // pointer leaves it.
    TEST_F(ButtonDrawerTest, TheOpenFolderStaysPressedWhenTheFocusOrThePointerLeavesItsButton)
    {
        ButtonControl* open = drawer->folder_button_get(0);
        ASSERT_TRUE(open->down_get());
        open->focus_request(true);
        ASSERT_TRUE(open->has_focus());
        // Focus alone does not open a folder: button 1 gets it, yet folder 0 stays the current
        // one, as the last check confirms.
        drawer->folder_button_get(1)->focus_request(true);
        ASSERT_FALSE(open->has_focus());
        EXPECT_TRUE(open->down_get()) << "after the focus left";
        // Called directly, without moving a pointer, to run what the button does when the pointer
        // leaves it.
        open->mouse_leave();
        EXPECT_TRUE(open->down_get()) << "after the pointer left";
        EXPECT_EQ(drawer->current_get(), 0);
    }

    TEST_F(ButtonDrawerTest, BuilderPutsControlsIntoTheFolderOfItsRecord)
    {
        DialogBuilder builder;
        CheckboxControl* first = nullptr;
        CheckboxControl* second = nullptr;
        // The drawer becomes the innermost container with folder 0 as its target, and controls
        // added from now on go into the folder that its record names.
        builder.container_push(CONTAINER_BUTTON_DRAWER, drawer.get(), 0);
        // Adds a fourth folder and makes it the target. The drawer has three already, so the new
        // one gets index 3, where the first check box ends up.
        builder.folder_begin("Keystroke");
        first = builder.checkbox_add(ROW_NEW, "Send keys");
        // Changing the index in the record is enough to send the next control to an existing
        // folder, here 1, without adding one.
        builder.container_innermost()->folder_index = 1;
        second = builder.checkbox_add(ROW_NEW, "Remote");
        builder.bar_end(); // not a bar: stays open
        EXPECT_EQ(builder.container_depth(), 1);
        // Unlike bar_end, this closes the innermost container whatever its kind.
        builder.container_end();
        EXPECT_EQ(drawer->folder_count(), 4);
        EXPECT_EQ(drawer->folder_of_control(first), 3);
        EXPECT_EQ(drawer->folder_of_control(second), 1);
    }

    TEST(DrawerBuilder, BarBeginMakesABarDrawerWhoseFoldersTakeTheFollowingControls)
    {
        DialogBuilder builder;
        // The later count of two folders shows that this name was dropped and not kept for the
        // next drawer.
        builder.folder_begin("Nowhere"); // no container open: nothing
        BarDrawerControl* bar = builder.bar_begin(ROW_NEW);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(builder.container_innermost()->kind, CONTAINER_BAR_DRAWER);
        builder.folder_begin("General");
        CheckboxControl* a = builder.checkbox_add(ROW_NEW, "A");
        builder.folder_begin("More");
        CheckboxControl* b = builder.checkbox_add(ROW_NEW, "B");
        // The group opens inside the folder "More" and becomes the innermost container in place of
        // the bar.
        GroupboxControl* group = builder.group_begin(ROW_NEW, "Group");
        builder.bar_end(); // the group is innermost: it stays open
        EXPECT_EQ(builder.container_innermost()->container, group);
        // Closing the group makes the bar innermost again, and only then can bar_end close it and
        // bring the depth to 0.
        builder.container_end();
        builder.bar_end();
        EXPECT_EQ(builder.container_depth(), 0);
        EXPECT_EQ(bar->folder_count(), 2);
        // Each check box belongs to the folder begun last before it was added: A to "General" at
        // 0, B to "More" at 1.
        EXPECT_EQ(bar->folder_of_control(a), 0);
        EXPECT_EQ(bar->folder_of_control(b), 1);
    }

} // namespace

} // namespace button_drawer_test
