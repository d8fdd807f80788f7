// The small composite controls: the hexadecimal dump's rows and scrolling, the meter's fill and marks,
// the fancy text's outline width and the surface swatch's click.

#include "framework/controls/window.h"
#include "framework/dialogs/builder/small_controls.h"
#include "framework/dialogs/tools/hex_view.h"
#include "framework/window/window_base.h"
#include "tests/window/window_fixture.h"

namespace small_controls_test {

namespace {

    TEST(HexView, ThirtyTwoCharactersShowEightBytesARow)
    {
        // A byte takes four characters: two digits, a blank and its character in the text part.
        // The width of 230 holds 32 characters of 7 pixels, the 6 left over being too few for
        // another, so 32 / 4 = 8 bytes fit. The height of 150 holds 10 rows of 15, and 20 bytes
        // need 3 rows of 8.
        const HexViewMetrics m = hex_view_metrics(32 * 7 + 6, 10 * 15, 7, 15, 20);
        EXPECT_EQ(m.bytes_per_row, 8);
        EXPECT_EQ(m.visible_rows, 10);
        EXPECT_EQ(m.rows, 3);
        String data;
        // The literal is split after \xFF because C, D, E and F are hexadecimal digits and would
        // be read as part of the escape.
        data.assign_bytes("AB\x01\xFF"
                          "CDEFGHIJ",
            12);
        const String row = hex_view_row_text(data, 0, 8);
        ASSERT_EQ(row.length(), 32);
        // The first 24 characters are the digits, three for each of the 8 bytes, blank included.
        EXPECT_EQ(std::string(row.data(), 24), "41 42 01 FF 43 44 45 46 ");
        // In the text part the control byte 01 is replaced by a point, while FF is passed through
        // unchanged.
        EXPECT_EQ(std::string(row.data() + 24, 8),
            std::string("AB.\xFF"
                        "CDEF"));
        // The last row is filled with spaces past the data.
        EXPECT_EQ(std::string(hex_view_row_text(data, 1, 8).data(), 32),
            "47 48 49 4A " + std::string(12, ' ') + "GHIJ    ");
    }

    TEST(HexView, NoRoomForAByteGivesNoRows)
    {
        struct Case {
            int32_t width, char_width, expected_bytes, expected_rows;
        };
        // At 7 pixels a character, 27 pixels hold three characters, one short of a byte, and 28
        // hold exactly four. Ten bytes at one a row give 11 rows, not 10: a length that fills its
        // rows exactly still gets one more. A character width of 0 must give zeros and not a
        // division by it.
        for (const Case& c : { Case { 27, 7, 0, 0 }, Case { 28, 7, 1, 11 }, Case { 100, 0, 0, 0 } }) {
            SCOPED_TRACE(c.width);
            const HexViewMetrics m = hex_view_metrics(c.width, 100, c.char_width, 10, 10);
            EXPECT_EQ(m.bytes_per_row, c.expected_bytes);
            EXPECT_EQ(m.rows, c.expected_rows);
        }
    }

    class HexViewTest : public WindowLayerTest {
    protected:
        // A real popup window for the controls to attach to, which records the click commands that
        // reach it.
        class Host : public Window {
        public:
            bool open()
            {
                WindowCreateOptions options;
                options.title_wide = u"Hex";
                options.style = os::WS_POPUP | os::WS_VISIBLE;
                options.position = { 40, 40 };
                options.size = { 400, 300 };
                return create(options);
            }
            bool control_clicked(Control*, int32_t command, uint32_t flags) override
            {
                clicks.push_back(command);
                (void)flags;
                return true;
            }
            std::vector<int32_t> clicks;
        };
    };

    TEST_F(HexViewTest, SettingDataScrollsBackToTheFirstRow)
    {
        Host host;
        ASSERT_TRUE(host.open());
        HexViewControl view;
        EXPECT_EQ(view.type_get(), 38);
        view.window_set(&host);
        view.shown_set(true);
        // The edges of a Rect are inclusive, so this is 300 by 100 pixels.
        view.rect_set(Rect(0, 0, 299, 99));
        std::string bytes(4000, 'x');
        view.hex_data_set(bytes.data(), int32_t(bytes.size()));
        const HexViewMetrics& m = view.metrics_get();
        ASSERT_GT(m.bytes_per_row, 0);
        // The scrolling below proves something only if the data is longer than one page.
        ASSERT_GT(m.rows, m.visible_rows);
        // Calls the scroll notification directly with the wanted position, without moving the
        // scrollbar itself.
        view.child_scrolled(&view.scrollbar_get(), 5);
        EXPECT_EQ(view.top_row_get(), 5);
        // Never past the last page.
        view.child_scrolled(&view.scrollbar_get(), 1000000);
        EXPECT_EQ(view.top_row_get(), m.rows - m.visible_rows);
        // Replacing the data while scrolled to the last page must reset the row, as row 0 is the
        // only one that three bytes can fill.
        view.hex_data_set("abc", 3);
        EXPECT_EQ(view.top_row_get(), 0);
        EXPECT_EQ(view.hex_data_length(), 3);
        view.window_set(nullptr);
    }

    TEST_F(HexViewTest, SwatchClickReachesTheWindow)
    {
        Host host;
        ASSERT_TRUE(host.open());
        SurfaceSwatchControl swatch;
        swatch.window_set(&host);
        EXPECT_TRUE(swatch.mouse_left_click(1, 1, 0));
        EXPECT_EQ(host.clicks, std::vector<int32_t>({ SurfaceSwatchControl::COMMAND_SWATCH_CLICK }));
        swatch.height_px = 10;
        swatch.height_factor = 1.25;
        // 10 * 1.25 is 12.5, which has to come out as 13 and not be cut to 12.
        EXPECT_EQ(swatch.height_preferred_get(100), 13);
        swatch.window_set(nullptr);
    }

    TEST(Meter, HalfFilledWithAMarkAtAQuarter)
    {
        MeterControl meter;
        meter.meter_value_set(0.5);
        meter.marks.push_back(0.25);
        const Rect box(10, 0, 109, 19); // 100 wide
        // Half of 100 pixels is 50, and with inclusive edges the fill runs from 10 to 59.
        const Rect fill = meter.fill_rect_get(box);
        EXPECT_EQ(fill.left, 10);
        EXPECT_EQ(fill.right, 59);
        // A quarter is 25 pixels, and the mark sits on the last of them: 10 + 25 - 1 = 34. At 0
        // the same sum would give 9, outside the box, so the mark is held at the left edge.
        EXPECT_EQ(meter.mark_position_get(box, 0.25), 34);
        EXPECT_EQ(meter.mark_position_get(box, 0.0), 10);
        meter.vertical = true;
        const Rect tall(0, 0, 9, 99);
        // A vertical meter fills from the bottom, so half of 100 rows covers 50 to 99. The mark is
        // measured from the bottom as well: 99 - 25 = 74.
        EXPECT_EQ(meter.fill_rect_get(tall).top, 50);
        EXPECT_EQ(meter.mark_position_get(tall, 0.25), 74);
        // The value is kept within 0..1.
        meter.meter_value_set(7);
        EXPECT_EQ(meter.meter_value_get(), 1.0);
        meter.meter_value_set(-1);
        EXPECT_EQ(meter.meter_value_get(), 0.0);
    }

    TEST(FancyText, OutlineFollowsTheScaleWithinItsBounds)
    {
        struct Case {
            double scale;
            int32_t width;
        };
        // The width is the whole part of the scale, so 2.5 gives 2, kept between 1 and 2000.
        for (const Case& c : { Case { 0.5, 1 }, Case { 1.0, 1 }, Case { 2.5, 2 }, Case { 1e9, 2000 } }) {
            SCOPED_TRACE(c.scale);
            EXPECT_EQ(FancyTextControl::outline_width_for(c.scale), c.width);
        }
        FancyTextControl text;
        text.text_set("Party");
        EXPECT_STREQ(text.text_get().data(), "Party");
    }

} // namespace

} // namespace small_controls_test
