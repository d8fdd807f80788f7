// The unclipped window of a control: shown and hidden through the control, the host's popup control
// (which holds back the host's focus handling) set and freed, and the control's copies and departures.

#include "framework/controls/check_box.h"
#include "framework/controls/control_factory.h"
#include "framework/controls/unclipped_control_window.h"
#include "tests/controls/buttons_fixture.h"

#include <memory>

namespace unclipped_control_window_test {

namespace {

    // Counts its paints and the origin of the canvas it was painted on.
    class CountingBox : public CheckboxControl {
    public:
        // Notes the origin before the base class paints, so the value is the one the caller set up
        // for this control.
        void paint(Canvas& canvas) override
        {
            ++paints;
            origin = canvas.window_origin_get();
            CheckboxControl::paint(canvas);
        }
        int paints = 0;
        Point origin { 0, 0 };
    };

    class UnclippedTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<ButtonHost>(journal);
            ASSERT_TRUE(window->open_visible());
            for (CheckboxControl* box : { &list, &other }) {
                box->window_set(window.get());
                box->shown_set(true);
            }
            // Edges are inclusive: 10 to 109 is 100 wide and 10 to 29 is 20 high, the size the
            // unclipped window is later checked against.
            list.rect_set(Rect(10, 10, 109, 29));
            other.rect_set(Rect(10, 40, 109, 59));
        }
        void TearDown() override
        {
            // The boxes are members and outlive the window reset below, so they are detached while
            // the window still exists. Detaching also drops an unclipped window that a test left
            // showing.
            list.window_set(nullptr);
            other.window_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }

        // Declared ahead of the window, which is constructed with it, so that it is destroyed
        // after the window.
        Journal journal;
        std::unique_ptr<ButtonHost> window;
        CountingBox list;
        CountingBox other;
    };

    TEST_F(UnclippedTest, ShowingMakesABorderlessChildThatCarriesTheControl)
    {
        list.unclipped_set(true);
        ASSERT_TRUE(list.state_has(control_state::UNCLIPPED));
        UnclippedControlWindow* unclipped = unclipped_window_get(list);
        ASSERT_NE(unclipped, nullptr);
        EXPECT_TRUE(unclipped->has_handle());
        EXPECT_EQ(unclipped->root_control_get(), &list);
        EXPECT_EQ(unclipped->class_name_get(), String("Corvane Unclipped Control"));
        EXPECT_EQ(unclipped->window_kind_get(), WINDOW_KIND_DROP_DOWN);
        // The state goes with the refusal on the next line: the window can be shown over the host
        // without taking the focus from it.
        EXPECT_TRUE(unclipped->state_has(WINDOW_STATE_NO_FOCUS));
        EXPECT_FALSE(unclipped->focus_take());
        EXPECT_EQ(os::window_owner_get(unclipped->handle_get()), window->handle_get());
        // The window lies over the control.
        const os::Rect rect = os::window_rect_get(unclipped->handle_get());
        // The control's corner is in the host's client coordinates, while the window rectangle is
        // in screen coordinates, so the corner is converted before comparing.
        const os::Point corner = os::window_client_to_screen(window->handle_get(), { 10, 10 });
        EXPECT_EQ(rect.left, corner.x);
        EXPECT_EQ(rect.top, corner.y);
        EXPECT_EQ(rect.width(), 100);
        EXPECT_EQ(rect.height(), 20);

        // Showing again keeps the one window.
        list.unclipped_set(true);
        EXPECT_EQ(unclipped_window_get(list), unclipped);

        list.unclipped_set(false);
        EXPECT_FALSE(list.state_has(control_state::UNCLIPPED));
        EXPECT_EQ(unclipped_window_get(list), nullptr);
    }

    TEST_F(UnclippedTest, RefusedWithoutAWindowOrForAForeignHandle)
    {
        // Never attached to a window, so there is no host to own an unclipped window and the
        // request leaves no state behind.
        CheckboxControl loose;
        loose.unclipped_set(true);
        EXPECT_FALSE(loose.state_has(control_state::UNCLIPPED));
        EXPECT_EQ(unclipped_window_get(loose), nullptr);

        // The optional second argument is a window handle. The host's own handle is not an
        // unclipped window of this control, so the request is refused.
        list.unclipped_set(true, window->handle_get());
        EXPECT_FALSE(list.state_has(control_state::UNCLIPPED));
        EXPECT_EQ(unclipped_window_get(list), nullptr);
        // The refused request leaves the host's focus handling free.
        ASSERT_TRUE(window->focus_set(&other, false));
        // Had the refused request left the list as popup control, this loss would be ignored and
        // the focus would stay on other.
        window->focus_notify(false, {});
        EXPECT_EQ(window->focus_control_get(), nullptr);
    }

    TEST_F(UnclippedTest, HidingFreesTheHostsFocusHandling)
    {
        // The focus goes to the other box first, so that a loss which is ignored can be told from
        // one that is carried out.
        ASSERT_TRUE(window->focus_set(&other, false));
        list.unclipped_set(true);
        ASSERT_TRUE(list.state_has(control_state::UNCLIPPED));
        // While the control is the popup control the host ignores losing the focus.
        EXPECT_FALSE(window->focus_notify(false, {}));
        EXPECT_EQ(window->focus_control_get(), &other);

        list.unclipped_set(false);
        // The same notification as before, now with no popup control in place, clears the focus.
        window->focus_notify(false, {});
        EXPECT_EQ(window->focus_control_get(), nullptr);
    }

    TEST_F(UnclippedTest, LeavingTheWindowOrCopyingDropsTheUnclippedWindow)
    {
        CheckboxControl plain;
        plain.window_set(window.get());
        plain.rect_set(Rect(10, 70, 109, 89));
        plain.unclipped_set(true);
        ASSERT_TRUE(plain.state_has(control_state::UNCLIPPED));
        // Cloned while the original is unclipped: the copy must start without the state and
        // without a window, or two controls would refer to the same one.
        std::unique_ptr<Control> copy(control_clone(&plain));
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->state_has(control_state::UNCLIPPED));
        EXPECT_EQ(unclipped_window_get(*copy), nullptr);
        // Detached without hiding first; leaving the host has to remove the unclipped window by
        // itself.
        plain.window_set(nullptr);
        EXPECT_EQ(unclipped_window_get(plain), nullptr);

        list.unclipped_set(true);

        // The same departure for a control of the fixture, this time followed through to the host,
        // which must no longer treat the list as its popup control.
        list.window_set(nullptr);
        EXPECT_FALSE(list.state_has(control_state::UNCLIPPED));
        EXPECT_EQ(unclipped_window_get(list), nullptr);
        // The host's focus handling is free again.
        ASSERT_TRUE(window->focus_set(&other, false));
        window->focus_notify(false, {});
        EXPECT_EQ(window->focus_control_get(), nullptr);
    }

    TEST_F(UnclippedTest, EachWindowPaintsOnlyItsOwnPart)
    {
        list.unclipped_set(true);
        UnclippedControlWindow* unclipped = unclipped_window_get(list);
        ASSERT_NE(unclipped, nullptr);
        // Painting is called directly with the window as its own canvas, so the counts do not
        // depend on paint messages.
        unclipped->controls_paint(*unclipped);
        EXPECT_EQ(list.paints, 1);
        EXPECT_EQ(other.paints, 0);
        // The control's corner is the unclipped window's (0, 0).
        EXPECT_EQ(list.origin.x, 10);
        // The origin equals the control's corner, so the point (10, 10) in host coordinates lands
        // on (0, 0) of the small window.
        EXPECT_EQ(list.origin.y, 10);
        // The shift lasts only for the painting; afterwards the window's origin is back at 0.
        EXPECT_EQ(unclipped->window_origin_get().x, 0);

        // Reset so that the counts below belong to the host's painting alone.
        list.paints = other.paints = 0;
        window->controls_paint(*window);
        EXPECT_EQ(list.paints, 0) << "the host leaves the unclipped control to its own window";
        EXPECT_EQ(other.paints, 1);
    }

} // namespace

} // namespace unclipped_control_window_test
