/*
 * Drives Toolbar without any window: a recording subclass replaces its host hooks with counters
 * and lists, and the tests read back what the toolbar asked for. Items are added first, calcs then
 * lays them out in a given area, and from then on their rectangles give points to press. Time is a
 * plain number handed to mouse_press and tick, so delays are tested without waiting. Some calls
 * name an item by its index and others by its command id, which is why the fixture keeps the two
 * far apart.
 */
#include "framework/controls/check_box.h"
#include "framework/core/var_list.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/window/menu.h"

#include <gtest/gtest.h>
#include <vector>

namespace toolbar_test {

namespace {

    // A host that records what the toolbar asks of it.
    class RecordingToolbar : public Toolbar {
    public:
        void timer_start() override { ++timer_starts; }
        void timer_stop() override { ++timer_stops; }
        void relayout_request() override { ++relayouts; }
        // Ids are kept in the order they ran, so a test can check the sequence and catch a command
        // that ran twice.
        void command_execute(int32_t command) override { commands.push_back(command); }

        int32_t timer_starts = 0;
        int32_t timer_stops = 0;
        int32_t relayouts = 0;
        std::vector<int32_t> commands;
    };

    // button_add returns null for a missing or empty image, so tests need one with a real bitmap.
    // A failed create is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::shared_ptr<CommandImage> square_image(int32_t width = 16, int32_t height = 16)
    {
        DibBitmap bitmap;
        EXPECT_TRUE(bitmap.create(width, height, 24));
        auto image = std::make_shared<CommandImage>();
        image->bitmap_set(bitmap);
        return image;
    }

    // Wide enough for the few items used here to stand side by side, so differences between left
    // edges measure gaps and not wrapping.
    const Rect AREA { 0, 0, 1000, 100 };

    // Three square buttons, commands 101..103.
    class ThreeButtons : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Index i carries command 101 + i, so index 1 is command 102. A fatal failure here
            // keeps the test body from running on a half-filled bar.
            for (int32_t i = 0; i < 3; ++i)
                ASSERT_NE(bar.button_add(square_image(), 101 + i, 0, "Title", "Caption", 0), nullptr);
        }
        // Middle of an item in whole pixels, read from its current rectangle. The index must
        // exist, and calcs must have run since the last change for the point to hit the item.
        Point centre(int32_t index)
        {
            const Rect& r = bar.item_at(index)->rect;
            return Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        }
        RecordingToolbar bar;
    };

    TEST_F(ThreeButtons, CustomizedOrderShowsHiddenItemsGapAndKeepsOrder)
    {
        // The text is a list of "index,flags" pairs in display order. In the flags 1 means hidden
        // and 2 means a gap after the item, so "0,3" puts item 0 second, hidden, with a gap behind
        // it.
        ASSERT_TRUE(bar.customization_apply("2,0;0,3;1,0"));
        bar.calcs(AREA, ToolbarMetrics {});
        // The hidden item 0 keeps its position in the order; it is only left out of the placement.
        EXPECT_EQ(bar.display_order(), (std::vector<int32_t> { 2, 0, 1 }));
        EXPECT_FALSE(bar.item_at(0)->is_placed());
        const Rect& first = bar.item_at(2)->rect;
        const Rect& second = bar.item_at(1)->rect;
        ASSERT_TRUE(first.left < second.left);
        // Without the gap the next item starts one spacing after the previous one.
        bar.customization_apply("2,0;0,1;1,0");
        bar.calcs(AREA, ToolbarMetrics {});
        const int32_t without_gap = bar.item_at(1)->rect.left;
        bar.customization_apply("2,0;0,3;1,0");
        bar.calcs(AREA, ToolbarMetrics {});
        // The gap belongs to hidden item 0 but still opens between items 2 and 1. Going from "0,1"
        // to "0,3" changes nothing else, so the shift is exactly one separator.
        EXPECT_EQ(bar.item_at(1)->rect.left - without_gap, bar.separator_width());
        EXPECT_EQ(bar.customization_text(), String("2,0;0,3;1,0"));
    }

    TEST_F(ThreeButtons, GapsNeverLeadNorDouble)
    {
        bar.calcs(AREA, ToolbarMetrics {});
        const int32_t plain_second = bar.item_at(1)->rect.left;
        // Distance between the left edges of neighbours with no gap. The three images have the
        // same size, so it holds for any adjacent pair and serves as the baseline below.
        const int32_t step = plain_second - bar.item_at(0)->rect.left;
        // A gap after a hidden first item leads: it takes no room.
        bar.customization_apply("0,3;1,0;2,0");
        bar.calcs(AREA, ToolbarMetrics {});
        EXPECT_EQ(bar.item_at(1)->rect.left, AREA.left + ToolbarMetrics {}.border + ToolbarMetrics {}.gap);
        // Two gaps in a row count once.
        bar.customization_apply("0,2;1,3;2,0");
        bar.calcs(AREA, ToolbarMetrics {});
        // Item 0 has a gap, and so has the hidden item 1, which leaves two gaps between the
        // visible items 0 and 2. The distance is one plain step plus a single separator.
        EXPECT_EQ(bar.item_at(2)->rect.left - bar.item_at(0)->rect.left, step + bar.separator_width());
    }

    TEST_F(ThreeButtons, CustomizationTextThatDoesNotMatchFallsBackToDefaults)
    {
        // Gives item 1 a default gap, so the fallback has something to restore and cannot pass by
        // just clearing all flags.
        bar.item_flags_set(1, bar.item_flags_get(1) | ToolItem::GAP_DEFAULT | ToolItem::GAP_AFTER);
        // Each text breaks one rule: an item missing, too many entries, an index twice, index 5 of
        // three items, letters for numbers, a pair without flags, empty trailing entries, a
        // negative index, and an index too large for 32 bits. A valid text names every item
        // exactly once.
        for (const char* text : { "0,0;1,0", "0,0;1,0;2,0;2,0", "0,0;0,0;1,0", "0,0;1,0;5,0", "a,b;c,d;e,f",
                 "0,0;1,0;2", "0,0;1,0;2,0;;", "-1,0;1,0;2,0", "99999999999,0;1,0;2,0", "" }) {
            SCOPED_TRACE(text);
            // Each round starts from a different valid customization: item 1 first and hidden, a
            // gap after item 2, three rows. A rejected text that left the old state alone would
            // therefore fail the checks below.
            bar.customization_apply("1,1;0,0;2,2");
            bar.rows_set(3);
            EXPECT_FALSE(bar.customization_apply(text));
            EXPECT_FALSE(bar.is_customized());
            EXPECT_EQ(bar.rows(), bar.default_rows);
            // The mask drops the default bits and compares just the live state, which must again
            // follow each item's own defaults.
            EXPECT_EQ(bar.item_flags_get(0) & (ToolItem::HIDDEN | ToolItem::GAP_AFTER), 0u);
            EXPECT_EQ(bar.item_flags_get(1) & (ToolItem::HIDDEN | ToolItem::GAP_AFTER), ToolItem::GAP_AFTER);
            EXPECT_EQ(bar.item_flags_get(2) & (ToolItem::HIDDEN | ToolItem::GAP_AFTER), 0u);
        }
    }

    TEST_F(ThreeButtons, SettingsRoundTripUnderThePrefix)
    {
        bool tips_off = true;
        // The toolbar works through a pointer to the caller's bool, both when storing and when
        // loading, so the variable has to outlive the exchange.
        bar.no_tips = &tips_off;
        bar.appearance_selectable = true;
        bar.size_set(7);
        bar.appearance_set(1);
        bar.rows_set(2);
        bar.customization_apply("1,0;2,1;0,2");
        VarList archive;
        // One function serves both directions: with storing set, settings_exchange writes into the
        // list, and without it the values are read back from the list.
        archive.storing_set(true);
        bar.settings_exchange(archive, "Toolbar2");
        for (const char* key :
            { "Toolbar2Size", "Toolbar2Appearance", "Toolbar2NoTips", "Toolbar2Rows", "Toolbar2Custm" })
            EXPECT_NE(archive.find(key), nullptr) << key;

        RecordingToolbar other;
        // The second bar needs the same number of items, since a customization text that does not
        // cover them exactly is refused.
        for (int32_t i = 0; i < 3; ++i)
            other.button_add(square_image(), 101 + i, 0, "Title", "Caption", 0);
        // Starts as the opposite of the stored value, so true at the end can only have come from
        // the archive.
        bool other_tips = false;
        other.no_tips = &other_tips;
        other.appearance_selectable = true;
        archive.storing_set(false);
        other.settings_exchange(archive, "Toolbar2");
        EXPECT_EQ(other.size(), 7);
        EXPECT_EQ(other.appearance(), 1);
        EXPECT_EQ(other.rows(), 2);
        EXPECT_TRUE(other_tips);
        EXPECT_EQ(other.customization_text(), String("1,0;2,1;0,2"));
    }

    TEST_F(ThreeButtons, SettingsLeaveOutWhatTheToolbarDoesNotOffer)
    {
        // With one row at most, customization off, no tips pointer and the appearance choice left
        // at its default, the size is the one setting of the five that remains to be stored.
        bar.max_rows = 1;
        bar.no_customization = true;
        VarList archive;
        archive.storing_set(true);
        bar.settings_exchange(archive, "Toolbar");
        EXPECT_NE(archive.find("ToolbarSize"), nullptr);
        for (const char* key : { "ToolbarRows", "ToolbarAppearance", "ToolbarNoTips", "ToolbarCustm" })
            EXPECT_EQ(archive.find(key), nullptr) << key;
        // Nor are they read.
        VarList stored;
        stored.set("ToolbarRows", Var(int32_t(1)));
        stored.set("ToolbarSize", Var(int32_t(99))); // out of range: kept as it was
        stored.storing_set(false);
        bar.settings_exchange(stored, "Toolbar");
        EXPECT_EQ(bar.rows(), 1);
        EXPECT_EQ(bar.size(), Toolbar::SIZE_DEFAULT);
    }

    TEST_F(ThreeButtons, CtrlWheelStepsTheSizeWithinItsRange)
    {
        // A wheel notch is 120 and moves the size by one. Size 4 goes to 5 on +120 and to 3 on
        // -120, while 0 and 8 are the ends and stay put. Without Ctrl the size is left alone.
        struct Case {
            int32_t size, delta;
            bool ctrl;
            int32_t expected;
        };
        for (const Case& c : { Case { 0, -120, true, 0 }, Case { 8, 120, true, 8 }, Case { 4, -120, true, 3 },
                 Case { 4, 120, true, 5 }, Case { 4, 120, false, 4 } }) {
            bar.size_set(c.size);
            bar.wheel(c.delta, c.ctrl);
            EXPECT_EQ(bar.size(), c.expected) << c.size << " " << c.delta;
        }
    }

    TEST_F(ThreeButtons, SizeScalesTheItemHeight)
    {
        ToolbarMetrics metrics;
        metrics.base_height = 20;
        for (int32_t size = 0; size < Toolbar::SIZE_COUNT; ++size) {
            bar.size_set(size);
            bar.calcs(AREA, metrics);
            // The scaled height is cut to whole pixels before 2 are added. With a base of 20, a
            // scale of 1.33 would give 26.6, then 26, then 28. Rounding instead of cutting would
            // break this for some sizes.
            EXPECT_EQ(bar.item_height(), static_cast<int32_t>(Toolbar::size_scale(size) * 20) + 2);
            EXPECT_EQ(bar.row_height(), bar.item_height() + metrics.gap);
        }
        EXPECT_STREQ(Toolbar::size_caption(0), "Gigantic");
        EXPECT_STREQ(Toolbar::size_caption(8), "Miniscule");
    }

    TEST_F(ThreeButtons, ItemsWrapToTheNextRowWhileRowsRemain)
    {
        bar.rows_set(2);
        // Two buttons do not fit in 50 pixels, so item 1 wraps. Item 2 does not fit beside it
        // either, but two rows is the limit, so it stays on row 1.
        bar.calcs(Rect { 0, 0, 50, 100 }, ToolbarMetrics {});
        EXPECT_EQ(bar.item_at(0)->row, 0);
        EXPECT_EQ(bar.item_at(1)->row, 1);
        EXPECT_EQ(bar.item_at(2)->row, 1); // the last row keeps what does not fit
        EXPECT_EQ(bar.item_at(1)->rect.top - bar.item_at(0)->rect.top, bar.row_height());
    }

    TEST_F(ThreeButtons, ToggleAddedCheckedUnchecksOnClickAndRunsItsCommand)
    {
        // GROUP_TOGGLE_CHECKED is just a way of adding: the item ends up in GROUP_TOGGLE and
        // starts checked, so later code has one toggle group to deal with.
        ToolItem* toggle = bar.button_add(square_image(), 200, ToolItem::GROUP_TOGGLE_CHECKED, "T", "C", 0);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(bar.item_checked(200));
        EXPECT_EQ(toggle->group, ToolItem::GROUP_TOGGLE);
        bar.calcs(AREA, ToolbarMetrics {});
        // The toggle is the fourth item, index 3, behind the fixture's three.
        EXPECT_TRUE(bar.mouse_press(centre(3), 0));
        EXPECT_TRUE(bar.mouse_release(centre(3)));
        EXPECT_FALSE(bar.item_checked(200));
        EXPECT_EQ(bar.commands, (std::vector<int32_t> { 200 }));
    }

    TEST_F(ThreeButtons, RadioGroupKeepsOneChecked)
    {
        // Sharing a group number is what links the items: checking one of them clears the others.
        for (int32_t i = 0; i < 3; ++i)
            bar.item_at(i)->group = 5;
        // This call takes a command id, the next one an index. Index 2 is command 103, so the
        // click has to move the check from 101 to 103.
        bar.item_checked_set(101, true);
        bar.item_click(2);
        EXPECT_FALSE(bar.item_checked(101));
        EXPECT_FALSE(bar.item_checked(102));
        EXPECT_TRUE(bar.item_checked(103));
    }

    TEST_F(ThreeButtons, ReleaseElsewhereOrOnADisabledItemDoesNotClick)
    {
        bar.calcs(AREA, ToolbarMetrics {});
        EXPECT_TRUE(bar.mouse_press(centre(0), 0));
        // A click needs press and release on the same item. Dragging off to another one before
        // letting go cancels it, and neither item's command runs.
        EXPECT_FALSE(bar.mouse_release(centre(1)));
        bar.item_enabled_set(102, false);
        EXPECT_FALSE(bar.mouse_press(centre(1), 0));
        EXPECT_FALSE(bar.mouse_release(centre(1)));
        EXPECT_TRUE(bar.commands.empty());
    }

    TEST_F(ThreeButtons, AutoRepeatClicksAfterTheDelayThenEveryInterval)
    {
        ToolItem* item = bar.item_at(0);
        item->repeat_delay = 400;
        item->repeat_interval = 100;
        bar.calcs(AREA, ToolbarMetrics {});
        ASSERT_TRUE(bar.mouse_press(centre(0), 1000));
        EXPECT_EQ(bar.timer_starts, 1);
        // Pairs of time and total clicks so far. The press was at 1000, so the delay of 400 ends
        // at 1400 with the first click, and the interval of 100 brings the next at 1500 and 1600.
        // A tick one millisecond early, at 1399 or 1599, must add nothing.
        const std::vector<std::pair<uint64_t, size_t>> ticks
            = { { 1150, 0 }, { 1399, 0 }, { 1400, 1 }, { 1450, 1 }, { 1500, 2 }, { 1599, 2 }, { 1600, 3 } };
        for (const auto& [now, clicks] : ticks) {
            // True means the button is still held and the timer has to go on; after the release,
            // tick answers false.
            EXPECT_TRUE(bar.tick(now));
            EXPECT_EQ(bar.commands.size(), clicks) << now;
        }
        EXPECT_FALSE(bar.mouse_release(centre(0))); // a repeat fired: no click on release
        EXPECT_EQ(bar.commands.size(), 3u);
        EXPECT_EQ(bar.timer_stops, 1);
        EXPECT_FALSE(bar.tick(1700));

        // Released before the delay: one ordinary click.
        ASSERT_TRUE(bar.mouse_press(centre(0), 2000));
        // Only 200 of the 400 milliseconds have passed, so no repeat has fired and the release
        // still counts as the click.
        EXPECT_TRUE(bar.tick(2200));
        EXPECT_TRUE(bar.mouse_release(centre(0)));
        EXPECT_EQ(bar.commands.size(), 4u);
    }

    TEST(Toolbar, AddsRefuseEmptyImagesAndApplyFlagDefaults)
    {
        RecordingToolbar bar;
        EXPECT_EQ(bar.button_add(nullptr, 1, 0, "", "", 0), nullptr);
        EXPECT_EQ(bar.button_add(std::make_shared<CommandImage>(), 1, 0, "", "", 0), nullptr);
        EXPECT_EQ(bar.item_count(), 0);
        // The add keeps live and default flags in step in both directions: HIDDEN also sets
        // HIDDEN_DEFAULT, and GAP_DEFAULT below also sets GAP_AFTER. A later return to the
        // defaults thus gives the state the item was added in.
        ToolItem* hidden = bar.button_add(square_image(), 1, 0, "", "", ToolItem::HIDDEN);
        EXPECT_EQ(hidden->flags, ToolItem::HIDDEN | ToolItem::HIDDEN_DEFAULT);
        ToolItem* gap = bar.text_add("Volume", ToolItem::GAP_DEFAULT);
        EXPECT_EQ(gap->flags, ToolItem::GAP_DEFAULT | ToolItem::GAP_AFTER);
        EXPECT_EQ(gap->kind, ToolItem::KIND_TEXT);
        ToolItem* help = bar.help_button_add(square_image());
        EXPECT_EQ(help->command, Toolbar::COMMAND_HELP);
        EXPECT_EQ(help->caption, String("Help"));
        EXPECT_EQ(help->title,
            String("Open the help file.  To get help for a specific control, right click on it "
                   "and choose \"Help\"."));
        // Acts on the item added last, here the help button, and sets the live and the default gap
        // together.
        bar.gap_after_last();
        EXPECT_EQ(help->flags & (ToolItem::GAP_AFTER | ToolItem::GAP_DEFAULT),
            ToolItem::GAP_AFTER | ToolItem::GAP_DEFAULT);
        // Out-of-range indexes and unknown ids are ignored.
        bar.item_flags_set(99, 0);
        bar.item_checked_set(12345, true);
        // An index that does not exist reads as no flags, and a command that is not found gives
        // index -1.
        EXPECT_EQ(bar.item_flags_get(-1), 0u);
        EXPECT_EQ(bar.item_find(12345), -1);
    }

    TEST(Toolbar, UnchangedOrderCountsAsNotCustomized)
    {
        RecordingToolbar bar;
        // The default gap on item 0 must not count as a change, because its live flag agrees with
        // its default.
        bar.button_add(square_image(), 1, 0, "", "", ToolItem::GAP_DEFAULT);
        bar.button_add(square_image(), 2, 0, "", "", 0);
        bar.order_set({ 0, 1 });
        bar.customization_drop_if_default();
        EXPECT_FALSE(bar.is_customized());
        bar.order_set({ 1, 0 });
        bar.customization_drop_if_default();
        EXPECT_TRUE(bar.is_customized());
        bar.order_set({ 0, 1 });
        // The order is back to normal, but item 1 is now hidden without being hidden by default.
        // Order and flags must both match the defaults before the customization is dropped.
        bar.item_flags_set(1, ToolItem::HIDDEN);
        bar.customization_drop_if_default();
        EXPECT_TRUE(bar.is_customized());
    }

    TEST(Toolbar, DiagnosticsNameTheMetrics)
    {
        RecordingToolbar bar;
        bar.calcs(AREA, ToolbarMetrics {});
        String text = bar.diagnostics();
        // The height of 26 includes the 2 pixels added after scaling, so the scaled part came to
        // 24. An empty bar still gets its metrics from calcs.
        EXPECT_NE(
            std::string(text.data(), static_cast<size_t>(text.length())).find("Toolbar item height: 26\r\n"),
            std::string::npos);
    }

} // namespace

namespace {

    TEST(ToolbarControls, CheckboxItemsByCommand)
    {
        RecordingToolbar bar;
        bar.button_add(square_image(), 300, 0, "", "", 0);
        ToolItem* item = bar.checkbox_add("Shuffle", 301, "Shuffle", "Shuffle", 0);
        ASSERT_NE(item->control, nullptr);
        // A new control stays hidden until calcs gives it a place, since it has no position to be
        // shown at before that.
        EXPECT_TRUE(item->control->state_has(control_state::HIDDEN));
        EXPECT_EQ(bar.checkbox_item_get(300), nullptr); // a button, not a check box
        EXPECT_EQ(bar.checkbox_item_get(999), nullptr);
        EXPECT_FALSE(bar.checkbox_item_checked(999));
        bar.checkbox_item_checked_set(999, true); // nothing to set
        bar.checkbox_item_checked_set(301, true);
        EXPECT_TRUE(bar.checkbox_item_checked(301));
        // The bar finds the item by its control and runs the item's command. The list then holds a
        // single 301, so setting the check above ran nothing on this host.
        EXPECT_TRUE(bar.control_item_changed(item->control.get()));
        EXPECT_EQ(bar.commands, (std::vector<int32_t> { 301 }));
        bar.calcs(AREA, ToolbarMetrics {});
        EXPECT_FALSE(item->control->state_has(control_state::HIDDEN));
        // Index 1 is the check box. The flag reaches the control at the next calcs, which hides it
        // along with its item.
        bar.item_flags_set(1, ToolItem::HIDDEN);
        bar.calcs(AREA, ToolbarMetrics {});
        EXPECT_TRUE(item->control->state_has(control_state::HIDDEN));
        bar.item_enabled_set(301, false);
        EXPECT_FALSE(item->control->enabled_get());
    }

    TEST(ToolbarControls, SliderAndDropdownItems)
    {
        RecordingToolbar bar;
        ToolItem* slider = bar.slider_add(3.0, "Volume", "", 0);
        EXPECT_EQ(slider->kind, ToolItem::KIND_SLIDER);
        EXPECT_EQ(slider->command, 0);
        ToolItem* list = bar.combobox_add(2.0, 400, "Mode", "", ToolItem::ENTER_RUNS);
        // The change is recognised, hence true, but ENTER_RUNS keeps a mere change of selection
        // from running command 400.
        EXPECT_TRUE(bar.control_item_changed(list->control.get()));
        EXPECT_TRUE(bar.commands.empty()); // only Enter runs it
        EXPECT_FALSE(bar.control_item_changed(nullptr));
    }

    TEST(ToolbarMenu, OptionsFollowWhatTheToolbarOffers)
    {
        RecordingToolbar bar;
        bool displayed = true;
        // An option is offered when the bar has something to switch: this pointer brings in the
        // display toggle, while no_tips is not set and the tips toggle is missing.
        bar.display_toolbar = &displayed;
        Menu menu;
        bar.context_menu_options(menu);
        EXPECT_NE(menu.option_find(Toolbar::COMMAND_CUSTOMIZE), nullptr);
        EXPECT_NE(menu.option_find(Toolbar::COMMAND_DISPLAY_TOGGLE), nullptr);
        EXPECT_EQ(menu.option_find(Toolbar::COMMAND_TIPS_TOGGLE), nullptr);
        EXPECT_NE(menu.option_find(Toolbar::COMMAND_SIZE_FIRST + 8), nullptr);
        Menu plain;
        bar.no_customization = true;
        bar.context_menu_options(plain);
        EXPECT_EQ(plain.option_find(Toolbar::COMMAND_CUSTOMIZE), nullptr);
        EXPECT_TRUE(bar.command_handle(Toolbar::COMMAND_SIZE_FIRST + 1));
        EXPECT_EQ(bar.size(), 1);
        // The size commands are COMMAND_SIZE_FIRST + 0 to + 8, one for each size, so + 9 is not
        // the toolbar's own.
        EXPECT_FALSE(bar.command_handle(Toolbar::COMMAND_SIZE_FIRST + 9));
    }

} // namespace

namespace {

    TEST(ToolbarControls, NamedControlsKeepTheirNamesThroughTheExchange)
    {
        RecordingToolbar bar;
        ToolItem* item = bar.checkbox_add("Shuffle", 301, "Shuffle", "Shuffle", 0);
        VarList archive;
        archive.storing_set(true);
        bar.settings_exchange(archive, "Toolbar2");
        // The prefix belongs to the keys in the list. The control must come out as "Shuffle" and
        // not as "Toolbar2Shuffle".
        EXPECT_EQ(item->control->name_get(), String("Shuffle"));
    }

} // namespace

namespace {

    // A host that records balloons and repaints.
    class HoverToolbar : public RecordingToolbar {
    public:
        // Writes "index:title/caption", which lets one comparison check item and texts together.
        // It does not touch showing, so the test decides when a balloon counts as visible.
        bool balloon_show(int32_t index, const String& title, const String& caption, const String&) override
        {
            balloons.push_back(std::to_string(index) + ":" + std::string(title.data(), size_t(title.length()))
                + "/" + std::string(caption.data(), size_t(caption.length())));
            return true;
        }
        bool balloon_showing() override { return showing; }
        bool pointer_inside() override { return inside; }
        void item_repaint(int32_t index) override { repainted.push_back(index); }
        std::vector<std::string> balloons;
        std::vector<int32_t> repainted;
        bool showing = false;
        bool inside = true;
    };

    TEST(ToolbarHover, BalloonsStatusTextsAndTheTickEndingIt)
    {
        HoverToolbar bar;
        bar.button_add(square_image(), 501, 0, "Play", "Play", 0);
        bar.button_add(square_image(), 502, 0, "", "Stop", 0);
        ToolbarStatusLine status;
        // Status texts are looked up by command id, while hover_update takes an index.
        status.texts = { { 501, "Plays the song" }, { 502, "Stops playing" } };
        bar.status_line = &status;
        bool tips_off = false;
        bar.no_tips = &tips_off;

        bar.hover_update(0);
        EXPECT_EQ(bar.balloons, (std::vector<std::string> { "0:Play/Play" }));
        EXPECT_EQ(status.panes[0], String("Plays the song"));
        // The item losing the highlight is repainted first, then the new one. Nothing was hot
        // before, hence the -1.
        EXPECT_EQ(bar.repainted, (std::vector<int32_t> { -1, 0 }));
        // The same item while its balloon shows: nothing new.
        bar.showing = true;
        bar.hover_update(0);
        EXPECT_EQ(bar.balloons.size(), 1u);
        // An item without a title shows its status text as balloon help.
        bar.hover_update(1);
        // A visible balloon for item 0 does not hold back the one for item 1. With no title, the
        // status text takes the place of the caption "Stop".
        EXPECT_EQ(bar.balloons.back(), "1:/Stops playing");
        // Tips off: no balloons, the status line still follows.
        tips_off = true;
        bar.hover_update(0);
        EXPECT_EQ(bar.balloons.size(), 2u);
        EXPECT_EQ(status.panes[0], String("Plays the song"));
        // The pointer left: the tick ends the hover and clears the pane.
        bar.inside = false;
        // The hover has no leave event here: tick asks pointer_inside, drops the hot item when the
        // answer is no, and returns false as nothing is left to time.
        EXPECT_FALSE(bar.tick(0));
        EXPECT_EQ(bar.hot_item(), -1);
        EXPECT_EQ(status.panes[0], String());
        const int32_t repaints = status.repaints;
        status.pane_set(0, String()); // unchanged text: no repaint
        EXPECT_EQ(status.repaints, repaints);
    }

} // namespace

namespace {

    TEST(ToolbarMemory, ReleaseAsksForAFreshLayoutAndFreesNothing)
    {
        RecordingToolbar bar;
        bar.calcs(AREA, ToolbarMetrics {});
        ASSERT_FALSE(bar.layout_dirty());
        // False reports that no memory was given back; the layout is merely marked stale, so that
        // it is worked out again.
        EXPECT_FALSE(bar.release_memory());
        EXPECT_TRUE(bar.layout_dirty());
    }

} // namespace

namespace {

    class MenuToolbar : public RecordingToolbar {
    public:
        // Stands in for the popup menu: it notes which item asked and returns the preset command
        // at once, with 0 for a cancelled menu.
        int32_t menu_open(int32_t index) override
        {
            opened.push_back(index);
            return choice;
        }
        std::vector<int32_t> opened;
        int32_t choice = 0;
    };

    TEST(ToolbarMenu, PlainButtonWithAMenuOpensItAndRunsTheChoice)
    {
        MenuToolbar bar;
        // This pointer is used again after the next button is added, so adding must not move
        // existing items in memory.
        ToolItem* plain = bar.button_add(square_image(), 600, 0, "", "", ToolItem::DROPDOWN_ARROW);
        plain->menu = std::make_shared<Menu>();
        ToolItem* toggle = bar.button_add(square_image(), 601, ToolItem::GROUP_TOGGLE, "", "", 0);
        toggle->menu = std::make_shared<Menu>();
        bar.calcs(AREA, ToolbarMetrics {});
        const auto centre = [&](const ToolItem* item) {
            return Point { (item->rect.left + item->rect.right) / 2,
                (item->rect.top + item->rect.bottom) / 2 };
        };
        bar.choice = 650;
        // The menu opens and closes within the press, and choice 650 runs there. False says no
        // button is held, so the release has nothing to click.
        EXPECT_FALSE(bar.mouse_press(centre(plain), 0));
        EXPECT_FALSE(bar.mouse_release(centre(plain))); // the menu did the work
        bar.choice = 0;
        bar.mouse_press(centre(plain), 0); // cancelled: nothing runs
        // A toggle with a menu is an ordinary toggle.
        EXPECT_TRUE(bar.mouse_press(centre(toggle), 0));
        EXPECT_TRUE(bar.mouse_release(centre(toggle)));
        // Two openings, both from index 0: the toggle at index 1 did not open its menu. Its own
        // command 601 ran, and the cancelled menu left no 0 among the commands.
        EXPECT_EQ(bar.opened, (std::vector<int32_t> { 0, 0 }));
        EXPECT_EQ(bar.commands, (std::vector<int32_t> { 650, 601 }));
    }

} // namespace

} // namespace toolbar_test
