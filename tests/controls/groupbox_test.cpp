// Group boxes: the caption and the item area, preferred sizes, scrolling when the items do not fit,
// focus scrolling an item into view, the never-scroll flag, and group boxes nested in group boxes.

#include "framework/controls/groupbox.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/shapes.h"
#include "framework/os/drawing/gdi.h"
#include "tests/controls/row_layout_fixture.h"

namespace groupbox_test {

namespace {

    using namespace control_state;

    class GroupboxTest : public RowLayoutTest {
    protected:
        void attach(Control& control, const Rect& rect)
        {
            control.window_set(window.get());
            control.shown_set(true);
            control.rect_set(rect);
        }
        int32_t gaps(double x) const { return gap_pixels_get(x, window.get()); }
    };

    TEST_F(GroupboxTest, CaptionAndItemAreaFollowPaddingMarginsAndAlignment)
    {
        GroupboxControl group;
        SizedControl* a = make(10, 20);
        SizedControl* b = make(10, 20);
        group.items_add({ { a, 0 }, { b, ROW_NEW }, { nullptr, 0 }, { make(10, 20), 0 } });
        EXPECT_EQ(group.items_get().count(), 2);
        EXPECT_TRUE(group.text_set("Options"));
        EXPECT_FALSE(group.state_has(FONT_FIXED));
        const Rect bounds(10, 10, 209, 159);
        attach(group, bounds);

        const int32_t p = group.padding_get() == 0 ? group.padding_left_get() : group.padding_left_get();
        const Rect area = group.item_area_get();
        EXPECT_EQ(area.left, bounds.left + p + gaps(1));
        EXPECT_EQ(area.right, bounds.right - p - gaps(1));
        EXPECT_EQ(area.top, bounds.top + group.caption_inset_get() + gaps(1));
        EXPECT_EQ(area.bottom, bounds.bottom - p - gaps(1));
        EXPECT_EQ(group.caption_inset_get(), group.line_height_get() + 2);
        EXPECT_EQ(a->bounds_get().left, area.left);
        EXPECT_EQ(a->bounds_get().top, area.top);
        EXPECT_EQ(a->bounds_get().right, area.right);
        EXPECT_EQ(b->bounds_get().top, area.top + 20 + gap);
        EXPECT_FALSE(group.scrolling_get());

        // The caption sits on the top edge, placed by its alignment.
        const Rect left = group.caption_rect_get();
        EXPECT_EQ(left.top, bounds.top);
        EXPECT_GT(left.width(), 2);
        const int32_t inset = left.height() / 4 + 2 * p + gap;
        EXPECT_EQ(left.left, bounds.left + inset);
        group.caption_alignment_set(98);
        group.layout();
        EXPECT_EQ(group.caption_rect_get().right, bounds.right - inset);
        group.caption_alignment_set(97);
        group.layout();
        EXPECT_LE(std::abs((group.caption_rect_get().left - bounds.left)
                      - (bounds.right - group.caption_rect_get().right)),
            1);

        // A group that ignores the pointer is hit on its caption only.
        EXPECT_TRUE(group.hit_test(area.left + 1, area.top + 1));
        group.state_set(IGNORES_POINTER, true);
        EXPECT_FALSE(group.hit_test(area.left + 1, area.top + 1));
        const Rect caption = group.caption_rect_get();
        EXPECT_TRUE(group.hit_test(caption.left + 1, caption.top + 1));
        group.state_set(IGNORES_POINTER, false);

        // An empty caption leaves a plain frame: the padding is the top inset and the font is fixed again.
        EXPECT_TRUE(group.text_set(""));
        EXPECT_TRUE(group.state_has(FONT_FIXED));
        EXPECT_EQ(group.caption_inset_get(), p);
        EXPECT_EQ(group.item_area_get().top, bounds.top + p + gaps(1));

        // Cleared margins and fixed padding give the items the whole group.
        group.margins_clear();
        group.layout();
        EXPECT_EQ(group.item_area_get(), bounds);
        EXPECT_EQ(a->bounds_get().left, bounds.left);
    }

    TEST_F(GroupboxTest, PreferredHeightIsTheItemsPlusInsetsUnlessFixedOrCapped)
    {
        GroupboxControl group;
        group.margins_clear();
        SizedControl* a = make(10, 50);
        SizedControl* b = make(10, 70);
        group.items_add({ { a, 0 }, { b, ROW_NEW } });
        EXPECT_EQ(group.height_preferred_get(200), 2147483647); // no window yet
        attach(group, Rect(0, 0, 199, 299));
        EXPECT_EQ(group.height_preferred_get(200), 50 + gap + 70);
        EXPECT_FALSE(group.scrolling_get());

        group.maximum_height_set(80);
        EXPECT_EQ(group.height_preferred_get(200), 80);
        group.fixed_height_set(120);
        EXPECT_EQ(group.height_preferred_get(200), 120);

        // Width mode 1 asks for the widest item.
        EXPECT_EQ(group.width_preferred_get(), 0);
        a->width_preferred = 90;
        group.width_mode_set(1);
        EXPECT_EQ(group.width_preferred_get(), 90);
    }

    TEST_F(GroupboxTest, ItemsTallerThanTheGroupScrollAndFocusShowsThem)
    {
        GroupboxControl group;
        std::vector<SizedControl*> items;
        for (int i = 0; i < 8; ++i) {
            items.push_back(make(10, 30));
            group.item_add(items.back(), ROW_NEW);
        }
        const Rect bounds(0, 0, 199, 149);
        attach(group, bounds);
        ASSERT_TRUE(group.scrolling_get());
        const int32_t p = group.padding_left_get();
        const Rect area = group.item_area_get();
        EXPECT_EQ(area.right, bounds.right - p - gaps(1) - group.scrollbar_size_get());
        EXPECT_EQ(items[0]->bounds_get().right, area.right);
        EXPECT_EQ(group.scrollbar_rect_get().right, bounds.right - p);
        EXPECT_EQ(group.scroll_page_get(), area.height());
        EXPECT_EQ(group.scroll_maximum_get(), group.content_height_get() - 1);
        EXPECT_EQ(group.scroll_offset_get(), 0);

        // Focus on the last item scrolls it just into view.
        SizedControl* last = items.back();
        ASSERT_TRUE(window->focus_set(last, true));
        EXPECT_GT(group.scroll_offset_get(), 0);
        EXPECT_EQ(last->bounds_get().bottom, area.bottom);
        // Laying the group out again keeps the scroll position.
        const int32_t offset = group.scroll_offset_get();
        group.layout();
        EXPECT_EQ(group.scroll_offset_get(), offset);
        EXPECT_EQ(last->bounds_get().bottom, area.bottom);
        // The first item shown again scrolls back to the top; to_top puts an item at the top.
        group.item_show(items[0], false);
        EXPECT_EQ(group.scroll_offset_get(), 0);
        EXPECT_EQ(items[0]->bounds_get().top, area.top);
        group.item_show(items[2], true);
        EXPECT_EQ(items[2]->bounds_get().top, area.top);
        EXPECT_EQ(group.item_find(items[2]), group.items_get().data() + 2);
        EXPECT_EQ(group.item_find(make(1, 1)), nullptr);

        // The gap beside the scroll bar follows the gap mode: mode 1 only without a right margin, mode 2
        // always.
        group.gap_mode_set(2);
        group.layout();
        EXPECT_EQ(group.item_area_get().right, bounds.right - p - gaps(1) - group.scrollbar_size_get() - gap);
        group.gap_mode_set(1);
        group.margins_set(Margins { 1, 1, 0, 1 });
        group.layout();
        EXPECT_EQ(group.item_area_get().right, bounds.right - p - group.scrollbar_size_get() - gap);
    }

    // A control in a group of its own within a scrolling group: focus on it scrolls only where the
    // control itself is out of view, and then just enough to show it, not the whole inner group.
    TEST_F(GroupboxTest, FocusScrollsToTheControlNotToItsWholeInnerGroup)
    {
        GroupboxControl outer;
        GroupboxControl inner;
        SizedControl* first = make(10, 20);
        SizedControl* second = make(10, 20);
        inner.items_add({ { first, 0 }, { second, ROW_NEW } });
        for (int i = 0; i < 3; ++i)
            outer.item_add(make(10, 25), ROW_NEW);
        outer.item_add(&inner, ROW_NEW);
        attach(outer, Rect(0, 0, 199, 149));
        ASSERT_TRUE(outer.scrolling_get());
        const Rect area = outer.item_area_get();
        ASSERT_LE(first->bounds_get().bottom, area.bottom);
        ASSERT_GE(first->bounds_get().top, area.top);
        ASSERT_GT(second->bounds_get().bottom, area.bottom);
        const Rect first_at = first->bounds_get();

        ASSERT_TRUE(window->focus_set(first, true));
        EXPECT_EQ(outer.scroll_offset_get(), 0);
        EXPECT_EQ(first->bounds_get(), first_at);

        ASSERT_TRUE(window->focus_set(second, true));
        EXPECT_GT(outer.scroll_offset_get(), 0);
        EXPECT_EQ(second->bounds_get().bottom, area.bottom);
    }

    TEST_F(GroupboxTest, NeverScrollClipsTheItems)
    {
        GroupboxControl group;
        group.group_flags_set(GROUP_NEVER_SCROLL);
        std::vector<SizedControl*> items;
        for (int i = 0; i < 8; ++i) {
            items.push_back(make(10, 30));
            group.item_add(items.back(), ROW_NEW);
        }
        attach(group, Rect(0, 0, 199, 149));
        EXPECT_FALSE(group.scrolling_get());
        EXPECT_GT(items.back()->bounds_get().bottom, 149);
        EXPECT_EQ(items[0]->bounds_get().right, group.item_area_get().right);
        ASSERT_TRUE(window->focus_set(items.back(), true));
        EXPECT_EQ(group.scroll_offset_get(), 0);
    }

    TEST_F(GroupboxTest, ColumnsHoldEqualRows)
    {
        GroupboxControl group;
        group.margins_clear();
        group.columns_set(true);
        std::vector<SizedControl*> items;
        for (int i = 0; i < 6; ++i) {
            items.push_back(make(10, 20));
            group.item_add(items.back(), 0);
        }
        attach(group, Rect(0, 0, 299, 40 + gap - 1)); // room for two rows
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(column);
            const Rect& top = items[size_t(2 * column)]->bounds_get();
            const Rect& below = items[size_t(2 * column + 1)]->bounds_get();
            EXPECT_EQ(top.top, 0);
            EXPECT_EQ(below.left, top.left);
            EXPECT_EQ(below.top, top.bottom + 1 + gap);
            if (column > 0) {
                EXPECT_EQ(top.left, items[size_t(2 * column - 2)]->bounds_get().right + 1 + gap);
            }
        }
        EXPECT_FALSE(group.scrolling_get());
    }

    TEST_F(GroupboxTest, FrameRunsAroundTheItemsBrokenByTheCaption)
    {
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 200, 100 }));
        rect_fill(canvas, Rect(0, 0, 199, 99), Color(255, 255, 255));
        GroupboxControl group;
        group.text_set("Caption");
        attach(group, Rect(0, 0, 199, 99));
        group.paint(canvas);
        const Color frame = group.text_color_get();
        const int32_t p = group.padding_left_get();
        const Rect caption = group.caption_rect_get();
        const int32_t middle = caption.top + caption.height() / 2;
        auto at = [&](int32_t x, int32_t y) { return os::pixel_get(canvas.hdc_get(), x, y); };
        EXPECT_EQ(at(p / 2, 60), frame.value()); // left side
        EXPECT_EQ(at(199 - p / 2, 60), frame.value()); // right side
        EXPECT_EQ(at(100, 99 - p / 2), frame.value()); // bottom
        EXPECT_EQ(at(p / 2 + 1, middle), frame.value()); // the top line before the caption
        EXPECT_NE(at(caption.left + 1, middle - caption.height()), frame.value());

        // An opaque group fills its background with rounded corners.
        ASSERT_GT(p, 0);
        const Color black(0, 0, 0);
        rect_fill(canvas, Rect(0, 0, 199, 99), black);
        group.transparent_set(false);
        group.paint(canvas);
        EXPECT_EQ(at(100, 50), group.background_color_get().value());
        EXPECT_EQ(at(0, 0), black.value());
    }

    TEST_F(GroupboxTest, DestroyedItemsLeaveTheGroup)
    {
        GroupboxControl group;
        group.margins_clear();
        SizedControl* kept = make(10, 20);
        auto gone = std::make_unique<SizedControl>(10, 20);
        group.items_add({ { gone.get(), 0 }, { kept, 0 } });
        attach(group, Rect(0, 0, 199, 99));
        EXPECT_GT(kept->bounds_get().left, 0);
        gone.reset();
        group.layout();
        EXPECT_EQ(group.items_get().count(), 1);
        EXPECT_EQ(kept->bounds_get(), Rect(0, 0, 199, 19));
    }

    TEST_F(GroupboxTest, GroupsNestInsideGroups)
    {
        GroupboxControl outer;
        GroupboxControl inner;
        SizedControl* label = make(10, 20);
        SizedControl* inside = make(10, 20);
        inner.item_add(inside, 0);
        outer.items_add({ { label, 0 }, { &inner, ROW_NEW } });
        EXPECT_EQ(outer.item_find(inside), outer.items_get().data() + 1);
        attach(outer, Rect(0, 0, 249, 199));
        const Rect outer_area = outer.item_area_get();
        const Rect inner_bounds = inner.bounds_get();
        EXPECT_EQ(inner_bounds.left, outer_area.left);
        EXPECT_EQ(inner_bounds.right, outer_area.right);
        EXPECT_EQ(inner_bounds.top, outer_area.top + 20 + gap);
        // The inner group stretches to the bottom of the outer one's item area.
        EXPECT_EQ(inner_bounds.bottom, outer_area.bottom);
        const Rect inner_area = inner.item_area_get();
        EXPECT_EQ(inside->bounds_get().left, inner_area.left);
        EXPECT_EQ(inside->bounds_get().top, inner_area.top);
        EXPECT_GT(inner_area.left, outer_area.left);

        // Hiding the outer group hides everything in it; clearing lets the items go.
        outer.hidden_set(true);
        outer.layout();
        EXPECT_TRUE(inside->state_has(HIDDEN));
        outer.clear();
        EXPECT_EQ(outer.items_get().count(), 0);
        EXPECT_EQ(label->parent_control_get(), nullptr);
    }

} // namespace

} // namespace groupbox_test
