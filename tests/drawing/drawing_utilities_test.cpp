// Moving runs of UTF-16 units inside a buffer, and trimming the recoloured image caches.

#include "framework/drawing/canvas.h"
#include "framework/drawing/control_faces.h"
#include "framework/drawing/drawing_utilities.h"
#include "framework/drawing/shapes.h"

#include <gtest/gtest.h>
#include <string>

namespace drawing_utilities_test {

namespace {

    TEST(WideRunMove, RunsMoveWithinTheBufferOrNotAtAll)
    {
        struct Case {
            int32_t from;
            int32_t to;
            int32_t destination;
            bool moved;
            const char16_t* result;
        } const cases[] = {
            { 0, 2, 3, true, u"abcabcg" }, // overlapping, forward
            { 3, 5, 1, true, u"adefefg" }, // overlapping, backward
            { 4, 99, 0, true, u"efgdefg" }, // the end is cut to the last unit
            { 2, 2, 2, true, u"abcdefg" }, // in place
            { 5, 6, 6, false, u"abcdefg" }, // does not fit
            { 7, 7, 0, false, u"abcdefg" }, // from outside
            { -1, 2, 0, false, u"abcdefg" }, { 1, 2, 7, false, u"abcdefg" }, // destination outside
            { 1, 2, -1, false, u"abcdefg" }, { 3, 2, 0, false, u"abcdefg" }, // an empty run
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.from * 100 + c.destination);
            std::u16string buffer = u"abcdefg";
            EXPECT_EQ(
                wide_run_move(buffer.data(), int32_t(buffer.size()), c.from, c.to, c.destination), c.moved);
            EXPECT_EQ(buffer, c.result);
        }
    }

    TEST(DrawingCaches, TrimmingKeepsTheNewestImageOfEachCache)
    {
        MemoryCanvas canvas;
        ASSERT_TRUE(canvas.create_for(screen_canvas_get(), Size { 16, 16 }));
        for (int32_t i = 1; i <= 3; ++i) {
            ASSERT_TRUE(
                arrow_draw(canvas, Rect(0, 0, 11, 11), ARROW_LEFT, 0, Color(i, 0, 0), Color(i, 0, 0)));
            ASSERT_TRUE(
                checkbox_face_draw(canvas, Rect(0, 0, 11, 11), Color(i, 0, 0), Color(0u), FACE_CHECKED));
        }
        ASSERT_EQ(arrow_cache_count(ARROW_LEFT), 3);
        EXPECT_TRUE(drawing_caches_trim());
        EXPECT_EQ(arrow_cache_count(ARROW_LEFT), 1);
        EXPECT_TRUE(arrow_cache_has(ARROW_LEFT, Color(3, 0, 0)));
        EXPECT_FALSE(drawing_caches_trim()); // nothing left to give back
    }

} // namespace

} // namespace drawing_utilities_test
