// The toolbar's host window on a headless window system: opening on an owner, placing, commands to the
// owner, Ctrl+Wheel and the repeat timer's period.

#include "framework/controls/scrollbar.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/messages.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <memory>
#include <string>

namespace toolbar_window_test {

namespace {

    std::shared_ptr<CommandImage> square_image()
    {
        DibBitmap bitmap;
        EXPECT_TRUE(bitmap.create(16, 16, 24));
        auto image = std::make_shared<CommandImage>();
        image->bitmap_set(bitmap);
        return image;
    }

    // Each test starts with an open owner window and a toolbar of two buttons that is not attached
    // yet. Tests that need a window call attach themselves; the others use the toolbar without a
    // handle.
    class ToolbarWindowTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            ASSERT_TRUE(owner.open());
            toolbar = std::make_unique<ToolbarWindow>();
            toolbar->toolbar().button_add(square_image(), 101, 0, "One", "One", 0);
            toolbar->toolbar().button_add(square_image(), 102, 0, "Two", "Two", 0);
        }
        void TearDown() override
        {
            // The toolbar goes before the owner it points to, and both go before the base fixture
            // ends. Tests that did not attach have no handle to destroy.
            if (toolbar->has_handle())
                toolbar->handle_destroy();
            toolbar.reset();
            owner.handle_destroy();
            WindowLayerTest::TearDown();
        }
        // Looks for the exact line anywhere in the log, so a check that something did not happen
        // needs the log cleared first.
        bool owner_heard(const std::string& line) const
        {
            return std::find(owner.log.begin(), owner.log.end(), line) != owner.log.end();
        }
        // The rectangles are filled by place, so call that before asking for a point.
        os::Point centre(int32_t index)
        {
            const Rect& r = toolbar->toolbar().item_at(index)->rect;
            return os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        }

        RecordingWindow owner;
        std::unique_ptr<ToolbarWindow> toolbar;
    };

    TEST_F(ToolbarWindowTest, PlacesItselfOnTheOwnerAndClicksReachTheOwner)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        EXPECT_EQ(toolbar->owner_get(), &owner);
        const int32_t height = toolbar->place(200);
        EXPECT_GT(height, 0);
        EXPECT_EQ(height, toolbar->toolbar().toolbar_height());
        // Press and release at the same spot make a click. Index 1 carries command 102, which
        // travels from the toolbar through its window to the owner's log.
        toolbar->mouse_button(MouseButton::Left, true, centre(1), 0);
        toolbar->mouse_button(MouseButton::Left, false, centre(1), 0);
        EXPECT_TRUE(owner_heard("command 102"));
        // The customize command goes to the owner.
        EXPECT_TRUE(toolbar->command(Toolbar::COMMAND_CUSTOMIZE, 0));
        // The log holds the command as a number, so this text has to change together with
        // COMMAND_CUSTOMIZE.
        EXPECT_TRUE(owner_heard("command 11367"));
    }

    TEST_F(ToolbarWindowTest, HiddenToolbarTakesNoRoom)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        toolbar->displayed = false;
        EXPECT_EQ(toolbar->place(200), 0);
        ToolbarWindow unattached;
        // Placing a toolbar that has no owner is allowed and simply takes no height.
        EXPECT_EQ(unattached.place(200), 0);
    }

    TEST_F(ToolbarWindowTest, CtrlWheelAloneResizes)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        toolbar->place(200);
        toolbar->wheel_vertical(-1, os::Point { 5, 5 }, os::MK_CONTROL | os::MK_SHIFT);
        EXPECT_EQ(toolbar->toolbar().size(), Toolbar::SIZE_DEFAULT);
        // The window counts in notches: -1 here lowers the size by one, as -120 does in
        // Toolbar::wheel. Ctrl has to be the only modifier, so the call with Shift above changed
        // nothing.
        toolbar->wheel_vertical(-1, os::Point { 5, 5 }, os::MK_CONTROL);
        EXPECT_EQ(toolbar->toolbar().size(), Toolbar::SIZE_DEFAULT - 1);
    }

    TEST_F(ToolbarWindowTest, RepeatTimerFollowsTheFastestItemUpTo150Ms)
    {
        // The period is the smallest interval set on an item, with 150 as the upper limit. Items
        // without an interval do not count, 400 is above the limit, and 60 brings the period down
        // to 60.
        EXPECT_EQ(toolbar->timer_period(), 150);
        toolbar->toolbar().item_at(0)->repeat_interval = 400;
        EXPECT_EQ(toolbar->timer_period(), 150);
        toolbar->toolbar().item_at(1)->repeat_interval = 60;
        EXPECT_EQ(toolbar->timer_period(), 60);
    }

    TEST_F(ToolbarWindowTest, TickingAnEmbeddedCheckBoxRunsItsCommandOnTheOwner)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        ToolItem* item = toolbar->toolbar().checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
        // The bar is already attached, so a control added now gets its window at once and its
        // changes can reach the owner.
        EXPECT_EQ(item->control->window_get(), toolbar.get());
        toolbar->place(300);
        toolbar->toolbar().checkbox_item_checked_set(120, true);
        EXPECT_TRUE(owner_heard("command 120"));
        // Without this the line from the first tick would still be found, and the check below
        // would fail for the wrong reason.
        owner.log.clear();
        toolbar->toolbar().checkbox_item_checked_set(120, true); // unchanged: nothing
        EXPECT_FALSE(owner_heard("command 120"));
    }

    TEST_F(ToolbarWindowTest, StaticTextsAndLabelsTakeTheRoomOfTheirWords)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        ToolItem* text = toolbar->toolbar().text_add("Volume and balance", 0);
        toolbar->place(600);
        EXPECT_GT(text->rect.right - text->rect.left, toolbar->toolbar().separator_width() + 20);
        toolbar->toolbar().item_at(0)->caption = "A rather long caption";
        toolbar->toolbar().appearance_set(1);
        toolbar->place(600);
        // A reference into the item, not a copy: the next place changes it, so the width is saved
        // in one_line before the caption is replaced.
        const Rect& labelled = toolbar->toolbar().item_at(0)->rect;
        EXPECT_GT(labelled.right - labelled.left, toolbar->toolbar().item_height());
        // A label with a line break takes the width of its wider line, not of both lines side by side.
        const int32_t one_line = labelled.right - labelled.left;
        toolbar->toolbar().item_at(0)->caption = "A rather\nlong caption";
        toolbar->place(600);
        const int32_t two_lines
            = toolbar->toolbar().item_at(0)->rect.right - toolbar->toolbar().item_at(0)->rect.left;
        EXPECT_LT(two_lines, one_line);
        // The lower bound is the measured width of "long caption", the wider of the two lines, so
        // the label cannot pass by being cut short.
        EXPECT_GE(two_lines, toolbar->toolbar().text_width_measure(String("long caption"), true));
    }

    TEST_F(ToolbarWindowTest, PaintsEveryKindOfItem)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        toolbar->toolbar().text_add("Volume", 0);
        toolbar->toolbar().checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
        toolbar->toolbar().item_checked_set(101, true);
        toolbar->toolbar().item_at(1)->level = 0.5;
        // Between them the items now cover a static text, an embedded check box, a checked button,
        // one with a level of 0.5 and a disabled one. The loop paints them in both appearances.
        toolbar->toolbar().item_enabled_set(102, false);
        for (int32_t appearance : { 0, 1 }) {
            toolbar->toolbar().appearance_set(appearance);
            ASSERT_GT(toolbar->place(400), 0);
            // Moving over item 0 makes it hot, so that it is painted highlighted as well as
            // checked.
            toolbar->mouse_move(centre(0).x, centre(0).y, 0);
            EXPECT_EQ(toolbar->toolbar().hot_item(), 0);
            toolbar->invalidate();
            toolbar->update_now();
        }
        toolbar->mouse_leave();
        EXPECT_EQ(toolbar->toolbar().hot_item(), -1);
    }

    // The embedded controls of every kind are painted over the toolbar, each on its item's place.
    TEST_F(ToolbarWindowTest, PaintsTheEmbeddedControls)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        Toolbar& bar = toolbar->toolbar();
        ToolItem* box = bar.checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
        ToolItem* list = bar.combobox_add(8.0, 121, "Genre", "Genre", 0);
        ToolItem* slider = bar.slider_add(12.0, "Volume", "Volume", 0);
        // The cast relies on slider_add creating a ScrollbarControl. The slider is laid flat
        // before place, so layout and painting see it horizontal.
        static_cast<ScrollbarControl*>(slider->control.get())->vertical_set(false);
        ASSERT_GT(toolbar->place(600), 0);
        toolbar->invalidate();
        toolbar->update_now();
        for (const ToolItem* item : { box, list, slider }) {
            SCOPED_TRACE("kind " + std::to_string(item->kind));
            ASSERT_TRUE(item->is_placed());
            EXPECT_TRUE(item->control->visible_get());
            // Bounds equal to the item's rectangle show that the layout moved the control too, not
            // just the item that holds it.
            EXPECT_EQ(item->control->bounds_get(), item->rect);
            EXPECT_TRUE(item->control->painted_get());
        }
    }

    // A slider item's thumb is a part of its track: both ends of the track reach the ends of the range.
    TEST_F(ToolbarWindowTest, SliderThumbLeavesRoomToSlide)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        ToolItem* item = toolbar->toolbar().slider_add(12.0, "Volume", "Volume", 0);
        auto* slider = static_cast<ScrollbarControl*>(item->control.get());
        slider->vertical_set(false);
        slider->range_set(0, 65535);
        ASSERT_GT(toolbar->place(600), 0);
        const Rect track = slider->track_get();
        const Rect thumb = slider->thumb_rect_get();
        ASSERT_GT(track.width(), 0);
        EXPECT_GT(thumb.width(), 0);
        EXPECT_LT(thumb.width(), track.width() / 2);
        const int32_t middle = (track.top + track.bottom) / 2;
        // The ends of the track must give exactly 0 and 65535, though the thumb takes up part of
        // the track. Dividing by the full track width without allowing for the thumb would miss
        // this.
        EXPECT_EQ(slider->value_from_point(track.left, middle), 0);
        EXPECT_EQ(slider->value_from_point(track.right, middle), 65535);
    }

    // The item height follows the control font at the screen's resolution, with and without labels; the
    // label font keeps its size in points, so at 144 dpi it is as readable as at 96.
    TEST_F(ToolbarWindowTest, ItemsFollowTheControlFontAtTheScreensResolution)
    {
        ASSERT_TRUE(toolbar->attach(&owner, 0));
        Toolbar& bar = toolbar->toolbar();
        struct Case {
            int32_t appearance;
            double em; // control-font sizes at scale 1.0 with the default "ToolbarHeight" of 0.25
        };
        // Appearance 0 gives 1.5 * (0.35 + 0.6) = 1.425 and appearance 1, with labels, 2.1 * (0.35
        // + 0.9) = 2.625 control-font sizes.
        for (const Case c : { Case { 0, 1.5 * (0.25 * 1.4 + 0.6) }, Case { 1, 2.1 * (0.25 * 1.4 + 0.9) } }) {
            bar.appearance_set(c.appearance);
            int32_t heights[2] = {};
            double label_points[2] = {};
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t dpi = i == 0 ? 96 : 144;
                SCOPED_TRACE(
                    "appearance " + std::to_string(c.appearance) + " at " + std::to_string(dpi) + " dpi");
                os::screen_dpi_set(dpi);
                ASSERT_GT(toolbar->place(600), 0);
                heights[i] = bar.item_height();
                // The font size is converted at the resolution just set and cut to whole pixels,
                // then 2 fixed pixels are added. The expected value has to do it in the same
                // order.
                EXPECT_EQ(heights[i], static_cast<int32_t>(em_pixels_exact_get(c.em, nullptr)) + 2);
                EXPECT_EQ(bar.toolbar_height(),
                    bar.row_height() + toolbar->metrics_measure().gap
                        + 2 * toolbar->metrics_measure().border);
                label_points[i] = toolbar_label_points(heights[i]);
            }
            // The resolution outlives this loop, so it is put back before the next case and the
            // tests that follow.
            os::screen_dpi_set(96);
            // The 2 fixed pixels do not scale and are taken off first. What remains should grow by
            // 144 / 96 = 1.5, with a small tolerance because both heights were cut to whole
            // pixels.
            EXPECT_NEAR((heights[1] - 2) / double(heights[0] - 2), 1.5, 0.05);
            EXPECT_NEAR(label_points[1], label_points[0], 0.3);
        }
    }

    TEST_F(ToolbarWindowTest, SizeMenuCommandsAreTheToolbars)
    {
        // Size commands are handled by the toolbar itself, so this works with no owner attached,
        // unlike the customize command, which is passed on. The first one selects size 0.
        EXPECT_TRUE(toolbar->command(Toolbar::COMMAND_SIZE_FIRST, 0));
        EXPECT_EQ(toolbar->toolbar().size(), 0);
    }

} // namespace

} // namespace toolbar_window_test
