// The Interface Editor's sample windows without a display: what a press on each part of a sample
// window's frame selects and whether the press goes on, and the second window's toolbar and balloon
// help samples with what a click on them selects.

#include "framework/controls/groupbox.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/interface_editor/interface_preview_windows.h"
#include "framework/window/window_frame.h"
#include "tests/interface_editor/editor_test_home.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace preview_frame_click_test {

namespace {

    // One press on a frame: the number of the sample window, whether its caption is drawn active,
    // and the zone hit, followed by the elements expected and whether the press goes on to the
    // frame's own handling.
    struct FrameCase {
        const char* where;
        int32_t window;
        bool active;
        int32_t zone;
        std::vector<int32_t> candidates;
        bool passes;
    };

    // Needs no fixture, because preview_frame_click gets everything it decides on as arguments and
    // no window has to exist.
    TEST(PreviewFrameClick, EachPartOfTheFrameSelectsItsColours)
    {
        // The border's element goes by the window, 2 for the first and 3 for the second, where
        // even the client zone counts as border. The caption's pair goes by the active flag: 4, 6
        // or 5, 7. The menu bar's arrows both select and pass the press on, while an empty list,
        // as for the icon, selects nothing and passes.
        const std::vector<FrameCase> cases = {
            { "the sizable border of the first window", 1, true, FRAME_ZONE_LEFT, { 2 }, false },
            { "a corner of the first window's border", 1, true, FRAME_ZONE_BOTTOM_RIGHT, { 2 }, false },
            { "the fixed border of the second window", 2, false, FRAME_ZONE_CLIENT, { 3 }, false },
            { "a border point of no zone", 2, false, FRAME_ZONE_NONE, { 3 }, false },
            { "the caption drawn active", 1, true, FRAME_ZONE_CAPTION, { 4, 6 }, false },
            { "the caption drawn inactive", 2, false, FRAME_ZONE_CAPTION, { 5, 7 }, false },
            { "the exit button", 2, false, FRAME_ZONE_CLOSE, { 66, 67 }, false },
            { "the maximise button", 1, true, FRAME_ZONE_MAXIMIZE, { 50, 51 }, false },
            { "the minimise button", 2, false, FRAME_ZONE_MINIMIZE, { 50, 51 }, false },
            { "the enlarge button", 1, true, FRAME_ZONE_ENLARGE, { 50, 51 }, false },
            { "the shrink button", 1, true, FRAME_ZONE_SHRINK, { 50, 51 }, false },
            { "the menu bar's left arrow", 1, true, FRAME_ZONE_MENU_BAR_LEFT, { 23, 24 }, true },
            { "the menu bar's right arrow", 1, true, FRAME_ZONE_MENU_BAR_RIGHT, { 23, 24 }, true },
            { "the first window's sample menu bar", 1, true, FRAME_ZONE_MENU_BAR, { 28, 29 }, false },
            { "the caption icon", 1, true, FRAME_ZONE_ICON, {}, true },
            { "a transparent point", 2, false, FRAME_ZONE_TRANSPARENT, {}, true },
        };
        for (const FrameCase& c : cases) {
            SCOPED_TRACE(c.where);
            const PreviewFrameClick click = preview_frame_click(c.window, c.active, c.zone);
            EXPECT_EQ(click.candidates, c.candidates);
            EXPECT_EQ(click.passes, c.passes);
        }
    }

    // Unlike the frame cases, these tests build real sample windows with their controls, so they
    // need the editor's surroundings.
    class PreviewSamplesTest : public EditorGuiHome { };

    TEST_F(PreviewSamplesTest, TheSecondWindowHoldsItsToolbarAndBalloonHelp)
    {
        // Made without an editor and never opened: the samples have to be there as soon as the
        // window is constructed.
        InterfacePreviewWindow second(nullptr, 2);
        EXPECT_NE(second.builder_get().control_find(String("Toolbar")), nullptr)
            << "the toolbar's place in the rows";
        EXPECT_NE(second.builder_get().control_find(String("Balloon help")), nullptr);

        // Seven image buttons in two groups, the third pressed.
        PreviewToolbarWindow* toolbar_window = second.toolbar_get();
        ASSERT_NE(toolbar_window, nullptr);
        EXPECT_EQ(toolbar_window->title_get().compare(String("Toolbar")), 0);
        Toolbar& toolbar = toolbar_window->toolbar();
        // Stops the test on any other count, since the loop fetches exactly seven items and uses
        // each without a null check.
        ASSERT_EQ(toolbar.item_count(), 7);
        for (int32_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const ToolItem* item = toolbar.item_at(i);
            EXPECT_EQ(item->kind, ToolItem::KIND_BUTTON);
            EXPECT_NE(item->glyph, 0) << "a picture on every button";
            // Comparing the flag with i == 2 checks both sides at once: it has to be set on the
            // third button and clear on the other six.
            EXPECT_EQ((item->flags & ToolItem::CHECKED) != 0, i == 2);
            EXPECT_EQ((item->flags & ToolItem::GAP_AFTER) != 0, i == 2)
                << "one gap: the groups of three and four";
        }
        // Asked of the class and not of the window, so the pair is the same wherever on the
        // toolbar the click lands.
        EXPECT_EQ(PreviewToolbarWindow::candidates(), (std::vector<int32_t> { 30, 31 }));

        PreviewBalloonWindow* balloon = second.balloon_get();
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->title_get().compare(String(u"Title")), 0);
        EXPECT_EQ(balloon->text_get().compare(String(u"This is balloon help.")), 0);
        EXPECT_EQ(balloon->third_get().compare(String(u"Hotkey")), 0);
        EXPECT_EQ(balloon->mode_get(), BALLOON_MODE_FULL);
        // Three elements instead of a pair, so a balloon takes three clicks to walk through.
        EXPECT_EQ(PreviewBalloonWindow::candidates(), (std::vector<int32_t> { 15, 16, 83 }));

        // The groupbox selects its colour wherever it is clicked, anything else the window background.
        GroupboxControl* group = nullptr;
        // The loop ends at the first null that control_at returns, and the !group test keeps the
        // first groupbox found. The type is compared before the static_cast, which checks nothing
        // itself.
        for (int32_t i = 0; Control* control = second.builder_get().control_at(i); ++i)
            if (!group && control->type_get() == CONTROL_TYPE_GROUPBOX)
                group = static_cast<GroupboxControl*>(control);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(second.candidates_for(group, 0, 0), (std::vector<int32_t> { 20 }));
        // A null control stands for a click that hit no sample; the point 5, 5 then falls to the
        // window background, element 0.
        EXPECT_EQ(second.candidates_for(nullptr, 5, 5), (std::vector<int32_t> { 0 }));

        // The first window has neither.
        InterfacePreviewWindow first(nullptr, 1);
        // Both have to be null and not merely empty, so code that handles either window must check
        // before using them.
        EXPECT_EQ(first.toolbar_get(), nullptr);
        EXPECT_EQ(first.balloon_get(), nullptr);
    }

} // namespace

} // namespace preview_frame_click_test
