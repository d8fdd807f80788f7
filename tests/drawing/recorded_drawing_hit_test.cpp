// Hit testing laid-out items: the item under a point, the nearest one forward or backward, and the
// character of a text run under the point.

#include "framework/drawing/recorded_drawing.h"

#include <gtest/gtest.h>

namespace recorded_drawing_hit_test {

namespace {

    // Two runs side by side on one row, a picture below them, and a state change that never counts.
    ArtifactList layout()
    {
        ArtifactList list;
        const int32_t widths[] = { 5, 5, 5 };
        list.text_add(Rect(10, 0, 24, 9), "abc", 3, widths, 0); // 0
        list.font_add(FontSpec(String("Other"), 12, 0)); // 1
        list.text_add(Rect(40, 0, 54, 9), "def", 3, widths, 0); // 2
        list.image_add(Rect(10, 30, 29, 49), String("x")); // 3
        return list;
    }

    TEST(LayoutHitTest, PointsAndDirections)
    {
        const ArtifactList list = layout();
        struct Case {
            Point point;
            int32_t direction;
            bool text_only;
            bool found;
            int32_t index;
            int32_t character;
            int32_t offset;
        } const cases[] = {
            { { 17, 5 }, LAYOUT_HIT_EXACT, false, true, 0, 1, 5 }, // dx = 7: the second character
            { { 17, 5 }, LAYOUT_HIT_BACKWARD, false, true, 0, 2, 10 }, // the place after it
            { { 10, 0 }, LAYOUT_HIT_FORWARD, false, true, 0, 0, 0 },
            { { 30, 5 }, LAYOUT_HIT_EXACT, false, false, -1, 0, 0 }, // between the runs
            { { 30, 5 }, LAYOUT_HIT_FORWARD, false, true, 2, 0, 0 }, // the run to the right
            { { 30, 5 }, LAYOUT_HIT_BACKWARD, false, true, 0, 3, 15 }, // the end of the run to the left
            { { 60, 5 }, LAYOUT_HIT_FORWARD, false, true, 3, 0, 0 }, // rows below count only after this row
            { { 60, 60 }, LAYOUT_HIT_FORWARD, false, false, -1, 0, 0 }, // nothing after the last row
            { { 60, 60 }, LAYOUT_HIT_BACKWARD, false, true, 3, 0, 20 }, // a picture has no characters
            { { 20, 40 }, LAYOUT_HIT_EXACT, false, true, 3, 0, 0 },
            { { 20, 40 }, LAYOUT_HIT_EXACT, true, false, -1, 0, 0 }, // pictures do not count for text
            { { 20, 40 }, LAYOUT_HIT_BACKWARD, true, true, 2, 3, 15 },
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const Case& c = cases[i];
            LayoutHit hit;
            ASSERT_EQ(layout_item_hit_test(list, c.point, c.direction, c.text_only, &hit), c.found);
            EXPECT_EQ(layout_item_hit_test(list, c.point, c.direction, c.text_only, nullptr), c.found);
            if (!c.found)
                continue;
            EXPECT_EQ(hit.index, c.index);
            EXPECT_EQ(hit.item, &list.item_get(c.index));
            EXPECT_EQ(hit.character, c.character);
            EXPECT_EQ(hit.offset, c.offset);
        }
    }

    TEST(LayoutHitTest, EquallyNearItemsGoToTheFirstForwardAndTheLastBackward)
    {
        ArtifactList row;
        row.line_add(Rect(10, 0, 19, 9));
        row.line_add(Rect(10, 0, 19, 9));
        LayoutHit hit;
        ASSERT_TRUE(layout_item_hit_test(row, Point { 30, 5 }, LAYOUT_HIT_BACKWARD, false, &hit));
        EXPECT_EQ(hit.index, 1);
        ASSERT_TRUE(layout_item_hit_test(row, Point { 0, 5 }, LAYOUT_HIT_FORWARD, false, &hit));
        EXPECT_EQ(hit.index, 0);
    }

    TEST(LayoutHitTest, APointPastTheAdvancesOfARunLiesAfterItsLastCharacter)
    {
        ArtifactList list;
        const int32_t widths[] = { 5, 5 };
        list.text_add(Rect(0, 0, 49, 9), "ab", 2, widths, 0);
        LayoutHit hit;
        ASSERT_TRUE(layout_item_hit_test(list, Point { 30, 5 }, LAYOUT_HIT_EXACT, false, &hit));
        EXPECT_EQ(hit.character, 2);
        EXPECT_EQ(hit.offset, 10);
    }

} // namespace

} // namespace recorded_drawing_hit_test
