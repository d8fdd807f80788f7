// The drawing commands at run time: shapes at the cursor and at absolute places, pens, brushes and
// pictures, against a fake page.
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace yrf_drawing_test {

namespace {

    // Runs drawing commands from markup and compares the elements that reach the fake page with
    // the expected boxes, colours and sizes. Shapes without a position are placed at the cursor
    // and move it right, while shapes with absolute coordinates leave it alone. Boxes include
    // their right and bottom edges, so a width is right - left + 1. The picture test builds its
    // own bitmap header in Base64, which the \bitmap command decodes again.
    TEST(YRFDrawing, ShapesAtTheCursorAndAbsolute)
    {
        struct Row {
            const char* markup;
            const char* steps; // the element steps
            int32_t cx;
        };
        // A negative width is a percentage of the 940 units between the indents: 50% is 470, drawn
        // as 0 to 469. Beyond 100%, or with a zero side, nothing is drawn and the cursor stays.
        // \circle5 takes a radius, so its box is 10 wide; \disk5,100,200 reaches 5 to each side of
        // its centre. In the last row 2147483000 + 1000 passes the 32-bit limit, so both the edge
        // and cx stop at 2147483647.
        const Row rows[] = {
            { "\\rect-50,100", "element:103:0,0,469,99\n", 470 },
            { "\\rect-101,100", "", 0 },
            { "\\rect0,100", "", 0 },
            { "\\rect10,0", "", 0 },
            { "\\setxy5,7\\block10,20", "element:104:5,7,14,26\n", 15 },
            { "\\line1,2,3,4", "element:102:1,2,3,4\n", 0 },
            { "\\oval1,2,3", "element:106:1,2,3,0\n", 0 },
            { "\\circle5", "element:105:0,0,9,9\n", 10 },
            { "\\disk5,100,200", "element:106:95,195,105,205\n", 0 },
            { "\\disk5,100", "element:106:95,-5,105,5\n", 0 },
            { "\\disk5,2147483647,0", "element:106:2147483642,-5,2147483647,5\n", 0 }, // saturates
            { "\\setx2147483000\\block1000,1", "element:104:2147483000,0,2147483647,0\n", 2147483647 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.markup);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(row.markup));
            std::string elements;
            for (const std::string& step : fixture.page.steps) {
                // Searching backwards from position 0 can match only there, which makes this a
                // test for the prefix.
                if (step.rfind("element:", 0) == 0)
                    elements += step + "\n";
            }
            EXPECT_EQ(elements, row.steps);
            EXPECT_EQ(fixture.variable("cx")->to_int(), row.cx);
        }
    }

    TEST(YRFDrawing, PenAndBrush)
    {
        MarkupFixture fixture;
        // A bare \pen or \brush is recorded as an element of its own that goes back to the
        // default, hence four elements.
        ASSERT_TRUE(fixture.run("\\pen2,\"#FF0000\",1\\pen\\brush3,\"blue\"\\brush"));
        ASSERT_EQ(fixture.page.elements.size(), 4u);
        EXPECT_EQ(fixture.page.elements[0].kind, YRF_ELEMENT_PEN);
        EXPECT_EQ(fixture.page.elements[0].width, 2);
        // Red sits in the lowest byte, so "#FF0000" is stored as 0x0000FF, and "blue" further down
        // as 0xFF0000.
        EXPECT_EQ(fixture.page.elements[0].color, 0x0000FF);
        EXPECT_EQ(fixture.page.elements[0].style, 1);
        EXPECT_EQ(fixture.page.elements[1].color, 0);
        EXPECT_EQ(fixture.page.elements[2].kind, YRF_ELEMENT_BRUSH);
        EXPECT_EQ(fixture.page.elements[2].style, 3);
        EXPECT_EQ(fixture.page.elements[2].color, 0xFF0000);
        EXPECT_EQ(fixture.page.elements[3].style, 1); // solid black
    }

    // A 40-byte information header of a w x h bitmap, in Base64.
    std::string dib_base64(int32_t width, int32_t height)
    {
        // The first byte is the header's own size; the remaining bytes start as zero.
        unsigned char header[40] = { 40 };
        for (int i = 0; i < 4; ++i) {
            // Width goes to offset 4 and height to offset 8, lowest byte first. The cast to
            // unsigned keeps the shifts well defined for negative sizes.
            header[4 + i] = static_cast<unsigned char>(uint32_t(width) >> (8 * i));
            header[8 + i] = static_cast<unsigned char>(uint32_t(height) >> (8 * i));
        }
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // 40 bytes make 13 full groups and one of a single byte, so the text ends in two padding
        // signs and has 56 characters.
        for (int i = 0; i < 40; i += 3) {
            const uint32_t group
                = header[i] << 16 | (i + 1 < 40 ? header[i + 1] << 8 : 0) | (i + 2 < 40 ? header[i + 2] : 0);
            out += alphabet[group >> 18 & 63];
            out += alphabet[group >> 12 & 63];
            out += i + 1 < 40 ? alphabet[group >> 6 & 63] : '=';
            out += i + 2 < 40 ? alphabet[group & 63] : '=';
        }
        return out;
    }

    TEST(YRFDrawing, PictureSizes)
    {
        struct Row {
            const char* size;
            int32_t width;
            int32_t height;
        };
        // A side of -1 is worked out from the other by the 10 to 20 ratio: width 100 gives height
        // 200, and height 100 gives width 50. Two given sides are used as they are, even out of
        // proportion.
        const Row rows[] = {
            { "-1,-1", 78, 156 },
            { "100,-1", 100, 200 },
            { "-1,100", 50, 100 },
            { "30,40", 30, 40 },
            { "30,0", 0, 0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.size);
            MarkupFixture fixture;
            ASSERT_TRUE(fixture.run(std::string("\\bitmap") + row.size + ",1,\"" + dib_base64(10, 20) + "\""))
                << fixture.last_warning();
            // A zero side is no error: the run succeeds and simply adds no element.
            if (row.width == 0) {
                EXPECT_TRUE(fixture.page.elements.empty());
                continue;
            }
            ASSERT_EQ(fixture.page.elements.size(), 1u);
            const YRFElement& picture = fixture.page.elements[0];
            EXPECT_EQ(picture.kind, YRF_ELEMENT_PICTURE);
            EXPECT_EQ(picture.right - picture.left + 1, row.width);
            EXPECT_EQ(picture.bottom - picture.top + 1, row.height);
            // The header alone is enough here; no pixel data follows it.
            EXPECT_EQ(picture.data.length(), 40);
        }
    }

} // namespace

} // namespace yrf_drawing_test
