// The control root's pointer side: capture, hover routing, balloon requests, help topics, cursors,
// extents and images of a control.

#include "framework/controls/balloon_request.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/drawing/dib_bitmap.h"
#include "tests/controls/buttons_fixture.h"

namespace control_pointer_test {

namespace {

    using namespace control_state;
    using Lines = std::vector<std::string>;

    // The balloon requests taken so far, one "title: text" line each. It outlives a single test,
    // so SetUp clears it.
    std::vector<std::string> g_requests;
    // What the shown_for hook answers when asked whether a balloon is up. SetUp does not reset it,
    // so a test that sets it must put it back to false.
    bool g_balloon_up = false;

    // Stands in for the real balloon display: it records the request and returns true to report it
    // as taken. The child's help is recorded as "Child: The child's help".
    bool balloon_take(const BalloonHelpRequest& request)
    {
        g_requests.push_back(std::string(request.title.data()) + ": " + request.text.data());
        return true;
    }

    // Counts the hover and cursor callbacks it receives, so tests can tell a repeated notification
    // from a single one.
    class HoverControl : public TestControl {
    public:
        using TestControl::TestControl;
        void mouse_enter(int32_t, int32_t, uint32_t) override { ++enters; }
        void mouse_leave() override { ++leaves; }
        void cursor_changed() override { ++cursor_changes; }
        // With adjust_to set, it supplies the topic and returns false, which ends the search
        // before the window's topic is used. Otherwise the base class decides. The document is
        // left as it was in the first case.
        bool help_topic_adjust(String& document, String& topic) override
        {
            if (!adjust_to.empty()) {
                topic = adjust_to.c_str();
                return false;
            }
            return Control::help_topic_adjust(document, topic);
        }
        // Fills the bounds with one known colour, which the image test reads back from the bitmap.
        void paint(Canvas& canvas) override { bevel_fill(canvas, bounds_get(), 0, Color(0x102030), 0); }
        int enters = 0;
        int leaves = 0;
        int cursor_changes = 0;
        std::string adjust_to;
    };

    class PointerTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            g_requests.clear();
            BalloonHelpHooks hooks;
            hooks.take = balloon_take;
            // The lambda reads the global at the time of the call, so a test can change the answer
            // after the hooks have been installed.
            hooks.shown_for = [](const Control*) { return g_balloon_up; };
            balloon_help_hooks_set(hooks);
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
            parent = std::make_unique<HoverControl>(journal, "parent");
            child = std::make_unique<HoverControl>(journal, "child");
            parent->subcontrol_add(child.get());
            // Both controls need a window and must be shown before capture, hover, painting and
            // balloon requests can work on them.
            for (HoverControl* c : { parent.get(), child.get() }) {
                c->window_set(window.get());
                c->shown_set(true);
            }
            // The layout used throughout: (20, 20) is over the child, while (80, 40) is over the
            // parent alone.
            parent->rect_set(Rect(0, 0, 100, 50));
            child->rect_set(Rect(10, 10, 40, 30));
            child->balloon_help_set("Child", "The child's help", nullptr, 0);
            parent->balloon_help_set("Parent", "The parent's help", nullptr, 0);
            // Drops whatever was logged during the setup, so a test can compare the whole journal
            // with its expected lines.
            journal.clear();
        }
        void TearDown() override
        {
            // The test hooks are replaced by empty ones first. Then the child goes before its
            // parent and both before the window, so a control is not left pointing at something
            // already gone.
            balloon_help_hooks_set(BalloonHelpHooks {});
            child.reset();
            parent.reset();
            window.reset();
            FrameworkTest::TearDown();
        }
        // Paints the window's controls once into an off-screen canvas of 120 by 60, large enough
        // for the parent and child. Balloon requests are refused until this has happened.
        void paint_all()
        {
            PaintCanvas canvas(Size { 120, 60 });
            window->controls_paint(canvas.canvas);
        }

        Journal journal;
        std::unique_ptr<ButtonHost> window;
        std::unique_ptr<HoverControl> parent, child;
    };

    TEST_F(PointerTest, CaptureIsTakenOnceAndGivenBack)
    {
        EXPECT_TRUE(child->mouse_capture_take());
        EXPECT_TRUE(child->mouse_capture_take()); // already held: nothing pushed
        EXPECT_EQ(window->capture_control_get(), child.get());
        EXPECT_EQ(child->capture_holder_get(), child.get());
        // Asked of the parent, the search goes down the subtree and finds the child.
        EXPECT_EQ(parent->capture_holder_find(), child.get());
        // One release undoes both takes, because the second take pushed nothing. The next release
        // finds no capture and returns false.
        EXPECT_TRUE(child->mouse_capture_release());
        EXPECT_EQ(window->capture_control_get(), nullptr);
        EXPECT_FALSE(child->mouse_capture_release());
        // A control in no window has nowhere to register a capture, so the take fails.
        TestControl loose(journal, "loose");
        EXPECT_FALSE(loose.mouse_capture_take());
    }

    TEST_F(PointerTest, CaptureHolderGetsTheRelease)
    {
        ButtonControl button;
        button.window_set(window.get());
        button.shown_set(true);
        button.rect_set(Rect(0, 60, 50, 80));
        button.command_set(BUTTON_CLICK, 24800);
        ASSERT_TRUE(button.mouse_capture_take());
        window->mouse_button_route(10, 70, 0);
        // The release at (90, 10) lies inside the parent and outside the button. It still reaches
        // the button because of the capture, so the button comes up, but no command is sent since
        // the pointer has left it.
        window->mouse_button_route(90, 10, MOUSE_EVENT_RELEASED | MOUSE_EVENT_CLICK);
        EXPECT_FALSE(button.down_get());
        EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "command 24800"), 0);
        // The button is a local, so it gives the capture back before it is destroyed; otherwise
        // the window would go on naming it as the holder.
        button.mouse_capture_release();
    }

    TEST_F(PointerTest, EnterAndLeaveFollowTheSubtree)
    {
        // One call on the parent marks it and the child under the point, so a caller need not
        // route to the subcontrols itself.
        parent->mouse_enter_route(20, 20, 0);
        EXPECT_TRUE(parent->state_has(MOUSE_INSIDE));
        EXPECT_TRUE(child->state_has(MOUSE_INSIDE));
        EXPECT_EQ(child->enters, 1);
        parent->mouse_enter_route(80, 40, 0); // off the child
        EXPECT_FALSE(child->state_has(MOUSE_INSIDE));
        EXPECT_EQ(child->leaves, 1);
        // Leaving the child is not leaving the parent, and the parent is not entered a second time
        // by a move within its own area.
        EXPECT_EQ(parent->enters, 1);
        parent->mouse_leave_route();
        EXPECT_FALSE(parent->state_has(MOUSE_INSIDE));
        EXPECT_EQ(parent->leaves, 1);
        // The window's hover reset reaches a control that the routing marked.
        parent->mouse_enter_route(20, 20, 0);
        window->controls_hover_reset();
        // The parent was entered again just above, so the reset delivers its second leave.
        EXPECT_EQ(parent->leaves, 2);
        EXPECT_FALSE(parent->state_has(MOUSE_INSIDE));
    }

    TEST_F(PointerTest, BalloonWaitsForTheFirstPaint)
    {
        EXPECT_FALSE(child->balloon_help_show(0));
        EXPECT_TRUE(g_requests.empty());
        paint_all();
        EXPECT_TRUE(child->balloon_help_show(0));
        // The exact list also shows that the refused call before painting was not queued for
        // later.
        EXPECT_EQ(g_requests, Lines({ "Child: The child's help" }));
        // A balloon already up refuses the next unless asked to replace it.
        g_balloon_up = true;
        EXPECT_FALSE(child->balloon_help_show(0));
        EXPECT_TRUE(child->balloon_help_show(BALLOON_REQUEST_REPLACE));
        // Put back by hand, since the flag is global and SetUp leaves it alone.
        g_balloon_up = false;
    }

    TEST_F(PointerTest, RequestedBalloonArmsTheParentInstead)
    {
        paint_all();
        // The point is over the child, so the child's help is requested although the call is on
        // the parent. True reports that a balloon was requested.
        EXPECT_TRUE(parent->mouse_enter_route(20, 20, 0));
        EXPECT_EQ(g_requests, Lines({ "Child: The child's help" }));
        EXPECT_FALSE(child->state_has(BALLOON_ARMED));
        EXPECT_TRUE(parent->state_has(BALLOON_ARMED));
        // Moving on over the child asks nothing more.
        EXPECT_FALSE(parent->mouse_enter_route(22, 21, 0));
        EXPECT_EQ(g_requests.size(), 1u);
        // Bit 58 keeps the child armed: every move over it asks again.
        child->state_set(BALLOON_ON_SYNTHETIC_MOVE, true);
        // The first request disarmed the child, so it has to be armed again before the flag's
        // effect can be seen.
        child->balloon_armed_set(true);
        EXPECT_TRUE(child->mouse_enter_route(23, 21, 0));
        EXPECT_TRUE(child->mouse_enter_route(24, 21, 0));
        // One request from the first entry and one from each of the two moves just made: 1 + 2 =
        // 3.
        EXPECT_EQ(g_requests.size(), 3u);
        EXPECT_TRUE(child->state_has(BALLOON_ARMED));
    }

    TEST_F(PointerTest, SyntheticMoveNeitherArmsNorRequests)
    {
        paint_all();
        // An ordinary move with flags 0 at this point asks for a balloon in the test above. With
        // 0x800 it neither arms the child nor asks, even though everything has been painted.
        EXPECT_FALSE(child->mouse_enter_route(20, 20, 0x800));
        EXPECT_FALSE(child->state_has(BALLOON_ARMED));
        EXPECT_TRUE(g_requests.empty());
    }

    TEST_F(PointerTest, WideBalloonTextsCarryAByteOrderMark)
    {
        child->balloon_help_set_wide(u"T", u"Hilfe", nullptr, 7);
        const String tips = child->tips_get();
        // Six wide units: the byte order mark at index 0 and the five letters of "Hilfe".
        ASSERT_EQ(tips.length_wide(), 6);
        EXPECT_EQ(tips.wide_at(0), u'\uFEFF');
        EXPECT_EQ(child->balloon_value_get(), 7);
        // A null title keeps the one set before.
        child->balloon_help_set("keep", "x", nullptr, 0);
        child->balloon_help_set(nullptr, "y", nullptr, 0);
        EXPECT_STREQ(child->balloon_title_get().data(), "keep");
    }

    TEST_F(PointerTest, HelpTopicIsAdjustedByTheParents)
    {
        // The child names a document but no topic, so the topic is filled in from further up. The
        // window's topic is used while its document is not: the result is manual.yrfc with "Window
        // topic".
        child->help_topic_set("manual.yrfc", "");
        window->help_topic_set("window.yrfc", "Window topic");
        EXPECT_TRUE(child->help_open());
        EXPECT_EQ(journal.lines, Lines({ "help manual.yrfc#Window topic" }));
        journal.clear();
        parent->adjust_to = "Parent topic";
        // The help command takes the same path as help_open. The parent's topic now wins, since
        // its adjustment returns false before the window's topic is used.
        EXPECT_TRUE(child->command_dispatch(COMMAND_CONTROL_HELP, 0));
        EXPECT_EQ(journal.lines.back(), "help manual.yrfc#Parent topic");
        TestControl loose(journal, "loose");
        EXPECT_FALSE(loose.help_show("x"));
    }

    TEST_F(PointerTest, HitTestsAndExtents)
    {
        child->hidden_set(true);
        // Checks both corners and an inner point, so a hidden control has no extent left even at
        // its edges.
        for (Point p : { Point { 10, 10 }, Point { 20, 20 }, Point { 40, 30 } })
            EXPECT_FALSE(child->point_in_extent(p));
        child->hidden_set(false);
        EXPECT_TRUE(child->point_in_extent({ 20, 20 }));
        EXPECT_EQ(parent->subcontrol_at({ 20, 20 }), child.get());
        EXPECT_EQ(parent->subcontrol_at({ 80, 40 }), nullptr);
        // Leaves a frame 2 units wide inside the bounds (10, 10, 40, 30). So (11, 20) is in the
        // frame and (20, 20) is in the content.
        child->content_rect_set(Rect(12, 12, 38, 28));
        EXPECT_TRUE(child->frame_hit({ 11, 20 }));
        EXPECT_FALSE(child->frame_hit({ 20, 20 }));
        // With state bit 47 a point in the padding hits.
        child->state_set(HIT_WHOLE_BOUNDS, true);
        EXPECT_TRUE(child->hit_test(11, 11));
    }

    TEST_F(PointerTest, ExtraRectanglesJoinTheExtentUntilTheirOwnerRemovesThem)
    {
        const Rect before = child->extent_rect_get();
        // The addresses of these locals serve as owner keys; their values do not matter. Two
        // different addresses give two independent rectangles.
        int owner = 0, other = 0;
        child->extra_rect_set(&owner, Rect(0, 0, 60, 5));
        // The extent is the union of the bounds and the extra rectangles: the right edge grows
        // from the child's 40 to 60, then the second rectangle takes the bottom from 30 to 70.
        EXPECT_EQ(child->extent_rect_get().right, 60);
        child->extra_rect_set(&other, Rect(0, 0, 5, 70));
        EXPECT_EQ(child->extent_rect_get().bottom, 70);
        // The "no rectangle" rectangle removes the owner's own, and only that.
        child->extra_rect_set(&owner, EXTRA_RECT_NONE);
        // The other owner's rectangle still reaches to 5, so the right edge is the larger of that
        // and the child's own edge.
        EXPECT_EQ(child->extent_rect_get().right, std::max(before.right, 5));
        EXPECT_EQ(child->extent_rect_get().bottom, 70);
        child->extra_rect_set(&other, EXTRA_RECT_NONE);
        const Rect after = child->extent_rect_get();
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
        // Removing a rectangle that was never set leaves the extent alone, and hiding the control repaints
        // an ordinary rectangle.
        child->extra_rect_set(&owner, EXTRA_RECT_NONE);
        child->hidden_set(true);
        child->hidden_set(false);
        // The parent passes the rectangle to its subcontrols.
        parent->extra_rect_set(&owner, Rect(0, 0, 90, 90));
        EXPECT_EQ(child->extent_rect_get().right, 90);
        parent->extra_rect_set(&owner, EXTRA_RECT_NONE);
        // Removal is passed down as well, so the child does not keep the right edge of 90.
        EXPECT_EQ(child->extent_rect_get().right, before.right);
    }

    TEST_F(PointerTest, CursorChangesAreReported)
    {
        EXPECT_EQ(child->cursor_set(os::IDC_HAND), 0);
        // cursor_set returns the cursor that was set before, 0 at first. Setting the same cursor
        // again is not a change, so cursor_changed has run once.
        EXPECT_EQ(child->cursor_set(os::IDC_HAND), os::IDC_HAND);
        EXPECT_EQ(child->cursor_changes, 1);
        EXPECT_TRUE(child->cursor_apply({ 20, 20 }));
        EXPECT_FALSE(parent->cursor_apply({ 80, 40 })); // none of its own
        parent->enabled_set(false);
        EXPECT_TRUE(parent->cursor_apply({ 80, 40 })); // the "no" cursor
    }

    TEST_F(PointerTest, ImageIsRenderedAndResampled)
    {
        parent->rect_set(Rect(0, 0, 100, 50));
        DibBitmap bitmap;
        ASSERT_TRUE(parent->image_render(bitmap, 0, 1.0));
        // Rectangles include their right and bottom edges, so 0 to 100 is 101 pixels wide and 0 to
        // 50 is 51 high.
        EXPECT_EQ(bitmap.width(), 101);
        EXPECT_EQ(bitmap.height(), 51);
        // The pixel lies to the right of the child's edge at 40, so it shows the parent's own
        // fill.
        EXPECT_EQ(bitmap.pixel_color_get(50, 40).value(), Color(0x102030).value());
        ASSERT_TRUE(parent->image_render(bitmap, 4, 0.5));
        // Half of 101 is 50.5 and half of 51 is 25.5; both are rounded up, to 51 and 26.
        EXPECT_EQ(bitmap.width(), 51);
        EXPECT_EQ(bitmap.height(), 26);
        parent->hidden_set(true);
        EXPECT_FALSE(parent->image_render(bitmap, 0, 1.0));
    }

    TEST_F(PointerTest, PointsAndRectanglesBetweenWindowAndControl)
    {
        Point p { 25, 18 };
        // Subtracts the child's top left corner (10, 10) from the window point: (25, 18) becomes
        // (15, 8).
        child->point_to_control(p);
        EXPECT_EQ(p.x, 15);
        EXPECT_EQ(p.y, 8);
        Rect r;
        child->bounds_unscaled_get(r);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.bottom, 30);
        child->rect_on_screen_get(r);
        const Point client = window->client_origin_screen_get();
        // Screen positions are the window positions plus the origin of the client area, so the
        // check holds wherever the window was opened.
        EXPECT_EQ(r.left, 10 + client.x);
        EXPECT_EQ(r.top, 10 + client.y);
        child->content_rect_set(Rect(12, 12, 38, 28));
        child->content_visible_rect_get(r);
        EXPECT_EQ(r.left, 12);
        EXPECT_EQ(r.right, 38);
        child->hidden_set(true);
        child->content_visible_rect_get(r);
        // A left edge beyond the right one is the empty rectangle, which is what a hidden control
        // gives for its visible content.
        EXPECT_GT(r.left, r.right);
        EXPECT_FALSE(child->cursor_inside_is());
    }

    TEST_F(PointerTest, DragWithoutDataEndsAndLeavesNoSource)
    {
        DragDataObject object;
        // Nothing was put into the object, so the drag reports failure. The drag source is shared
        // by the controls, so it must be cleared again on this path too.
        EXPECT_FALSE(child->drag_run(object));
        EXPECT_EQ(Control::drag_source_get(), nullptr);
    }

    TEST_F(PointerTest, FailedSaveWithFlagTwoStaysQuiet)
    {
        // The folder does not exist, so the file cannot be written and the call has to report that
        // by returning false.
        EXPECT_FALSE(parent->image_save("/nonexistent-dir/x/image.png", 2, 100, 1.0));
    }

} // namespace

} // namespace control_pointer_test
