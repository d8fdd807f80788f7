// A table with a column of check box controls, meter bars and cell images inside a dialog on the X
// server: a click on a row's check box checks that row's control only, and the screen read back shows
// the meter bars and the image. A column of radio buttons keeps one chosen row: a click on a row's
// radio button chooses that row, tells the dialog, and makes the cell the focus cell.

#include "framework/controls/check_box.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"
#include "framework/skins/skin_colors.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace x11_table_cells_test {

namespace {

    using x11_dialog::await;

    // Bounds each wait below, in milliseconds. Clicks and redraws pass through the X server, so
    // their effect is polled for, not expected at once.
    constexpr int32_t AWAIT_MS = 20000;

    class X11TableCellsTest : public X11DialogTest { };

    // Whether the colour shows anywhere in the rectangle of the screen.
    bool screen_shows(const os::Rect& rect, uint32_t colour)
    {
        // One exact match is enough. An image without pixels never matches, so a failed read looks
        // like a colour that is not there, and the callers' waits simply try again.
        const x11_dialog::ScreenImage image = x11_dialog::screen_read(rect);
        // The top byte is masked off, so colours are passed as 0xRRGGBB without alpha.
        for (uint32_t pixel : image.pixels)
            if ((pixel & 0xFFFFFFu) == colour)
                return true;
        return false;
    }

    // The dark pixels of an image: a check mark adds some.
    int32_t dark_count(const std::vector<uint32_t>& pixels)
    {
        int32_t count = 0;
        // Dark means each of red, green and blue below 96: 0x505050 counts, 0x606060 does not.
        // Looking at all three keeps strong colours out.
        for (uint32_t pixel : pixels)
            if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60)
                ++count;
        return count;
    }

    // Fills one text column with meters and an image and a second column with check boxes, then
    // checks one row's box by a click. The neighbouring rows are read as well, to show that each
    // row has its own state.
    TEST_F(X11TableCellsTest, CheckBoxCellsTakeClicksAndMetersAndImagesAreDrawn)
    {
        DibBitmap bitmap;
        ASSERT_TRUE(bitmap.create(16, 16, 32));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_TRUE(bitmap.pixel_set(x, y, 0xFF20D020)); // the same in either byte order
        // The table cell gets a pointer to this image, so it is declared before the dialog and
        // outlives it.
        CommandImage image;
        image.bitmap_set(bitmap);

        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW | ROW_STRETCH_VERTICAL);
        table->column_text_add(String("Title"), 0, 0, 3.0);
        table->column_control_add(String("Play"), 0, 0, 1.0, CONTROL_TYPE_CHECKBOX, nullptr);
        table->row_count_set(4);
        const char* titles[] = { "Morning", "Noon", "Evening", "Night" };
        for (int32_t r = 0; r < 4; ++r) {
            table->cell_text_set(r, 0, String(titles[r]));
            // The rows get 0.25, 0.5, 0.75 and 1.0. Only the last is full, which is why the script
            // looks for the bar's colour in row 3.
            table->cell_meter_set(r, 0, 0.25f * float(r + 1));
        }
        table->cell_image_set(2, 0, &image);
        builder.buttons_standard_add(0);
        dialog.size_default_set(40, 14);

        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // Row 1 is "Noon" and column 1 is "Play". It has a row above and a row below, and both
            // are checked for staying unchecked.
            Control* box = table->cell_control_get(1, 1);
            ASSERT_NE(box, nullptr);
            // The control must be visible and have some width before it is clicked; until then the
            // centre of its bounds means nothing.
            ASSERT_TRUE(await(
                handle,
                [&] { return box->visible_get() && box->bounds_get().right > box->bounds_get().left; },
                AWAIT_MS))
                << "the row's check box stands on its cell";
            // The meter bar of the last row (full width) and the image are on the screen.
            const uint32_t bar = colour_surface_get(80)->average_color_get().value() & 0xFFFFFFu;
            // The bar's colour comes from the skin surface itself, so the test holds for whatever
            // colour the skin gives it.
            const os::Rect last = x11_dialog::screen_rect_of(handle, table->cell_rect_get(3, 0));
            ASSERT_TRUE(await(
                handle, [&] { return screen_shows(last, bar); }, AWAIT_MS))
                << "the meter bar";
            const os::Rect imaged = x11_dialog::screen_rect_of(handle, table->cell_rect_get(2, 0));
            // This is the bitmap's fill colour without its alpha byte, so it has to reach the
            // screen unchanged.
            ASSERT_TRUE(await(
                handle, [&] { return screen_shows(imaged, 0x20D020u); }, AWAIT_MS))
                << "the cell image";

            const os::Rect box_rect = x11_dialog::screen_rect_of(handle, box->bounds_get());
            // Read before the click, as the count of dark pixels to compare with.
            const std::vector<uint32_t> unchecked = x11_dialog::screen_read(box_rect).pixels;
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *box)));
            ASSERT_TRUE(await(
                handle, [&] { return table->cell_checked_get(1, 1); }, AWAIT_MS));
            // A checked cell also reads as the text "1", so the cell's text and its checked state
            // must agree.
            EXPECT_EQ(table->cell_text_get(1, 1), String("1"));
            EXPECT_FALSE(table->cell_checked_get(0, 1));
            EXPECT_FALSE(table->cell_checked_get(2, 1));
            // The pointer leaves, so that the box is drawn as it is, not hot.
            ASSERT_TRUE(os::input_mouse_move_send(os::window_client_to_screen(handle, os::Point { 2, 2 })));
            ASSERT_TRUE(await(
                handle,
                [&] {
                    // Asks for at least five more dark pixels than before, so that a few changed
                    // edge pixels do not pass for a check mark: from 20 the count has to reach 25.
                    return dark_count(x11_dialog::screen_read(box_rect).pixels) > dark_count(unchecked) + 4;
                },
                AWAIT_MS))
                << "the check mark is drawn";
            // Asked a second time after the redraw, because a table that handled the same click
            // again would have cleared the box by now.
            EXPECT_TRUE(table->cell_checked_get(1, 1)) << "checked once, not toggled back by the table";
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "table_cells"));
            // Ends the dialog by a posted command, so the result expected from run_modal is the
            // cancel one.
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Table Cells")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }

    // A dialog that notes the table's reports of its cells.
    class CellsDialog : public ScriptedDialog {
    public:
        // Keeps row and column of each report in order of arrival, so a test can compare the whole
        // list and notice an extra report.
        void table_cell_value_changed(Control*, Control*, int32_t row, int32_t column) override
        {
            values.push_back({ row, column });
        }
        // Keeps only the row; the number of entries tells how many times a choice was reported.
        void table_cell_radio_changed(Control*, Control*, int32_t row, int32_t) override
        {
            radio_rows.push_back(row);
        }
        std::vector<std::pair<int32_t, int32_t>> values;
        std::vector<int32_t> radio_rows;
    };

    // Clicks the last row's radio button and then the first row's. After each click it compares
    // the report to the dialog, the column's chosen row, the focus cell and the dots on the
    // screen.
    TEST_F(X11TableCellsTest, RadioCellsChooseOneRowTellTheOwnerAndTakeTheFocus)
    {
        CellsDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW | ROW_STRETCH_VERTICAL);
        table->column_text_add(String("Room"), 0, 0, 3.0);
        table->column_control_add(String("Use"), 0, 0, 1.0, CONTROL_TYPE_RADIO, nullptr);
        table->row_count_set(3);
        const char* rooms[] = { "Hall", "Bar", "Garden" };
        for (int32_t r = 0; r < 3; ++r)
            table->cell_text_set(r, 0, String(rooms[r]));
        builder.buttons_standard_add(0);
        dialog.size_default_set(40, 14);

        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            Control* first = table->cell_control_get(0, 1);
            Control* last = table->cell_control_get(2, 1);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(last, nullptr);
            ASSERT_TRUE(await(
                handle,
                [&] { return last->visible_get() && last->bounds_get().right > last->bounds_get().left; },
                AWAIT_MS))
                << "the row's radio button stands on its cell";
            const Color mark = interface_color_get(74);
            // Packs the colour as 0xRRGGBB, the form screen_shows compares with: red 0x12, green
            // 0x34 and blue 0x56 give 0x123456.
            const uint32_t dot
                = uint32_t(mark.red()) << 16 | uint32_t(mark.green()) << 8 | uint32_t(mark.blue());
            const os::Rect first_rect = x11_dialog::screen_rect_of(handle, first->bounds_get());
            const os::Rect last_rect = x11_dialog::screen_rect_of(handle, last->bounds_get());
            // A point near the client area's corner, away from the buttons. The pointer is sent
            // there before each look at the dots, so that no button is drawn hot.
            const os::Point away = os::window_client_to_screen(handle, os::Point { 2, 2 });
            ASSERT_TRUE(os::input_mouse_move_send(away));
            // The starting point for the checks below: the dot's colour is not in the cell
            // beforehand, so finding it later means that the dot was drawn.
            ASSERT_FALSE(screen_shows(last_rect, dot)) << "no row chosen yet";

            // A click on the last row's radio button chooses that row.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *last)));
            ASSERT_TRUE(await(
                handle, [&] { return dialog.radio_rows.size() == 1; }, AWAIT_MS));
            EXPECT_EQ(dialog.radio_rows[0], 2);
            // Exactly one change of value, for row 2 and column 1; the list comparison would also
            // fail on a second report.
            EXPECT_EQ(dialog.values, (std::vector<std::pair<int32_t, int32_t>> { { 2, 1 } }));
            EXPECT_EQ(table->column_selected_row_get(1), 2);
            // Start values that no cell can have, so the numbers compared below must come from
            // focus_cell_get.
            int32_t row = -1;
            int32_t column = -1;
            ASSERT_TRUE(table->focus_cell_get(row, column));
            EXPECT_EQ(row, 2) << "the cell of the clicked control is the focus cell";
            EXPECT_EQ(column, 1);
            EXPECT_TRUE(last->has_focus());
            ASSERT_TRUE(os::input_mouse_move_send(away));
            ASSERT_TRUE(await(
                handle, [&] { return screen_shows(last_rect, dot); }, AWAIT_MS))
                << "the dot is drawn";

            // A click on the first row's moves the choice there and clears the last row's dot.
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *first)));
            ASSERT_TRUE(await(
                handle, [&] { return dialog.radio_rows.size() == 2; }, AWAIT_MS));
            // The second report names row 0. The wait asked for exactly two entries, so the row
            // that lost the choice had sent no radio report of its own by then.
            EXPECT_EQ(dialog.radio_rows[1], 0);
            EXPECT_FALSE(table->cell_checked_get(2, 1));
            EXPECT_EQ(table->column_selected_row_get(1), 0);
            ASSERT_TRUE(table->focus_cell_get(row, column));
            EXPECT_EQ(row, 0);
            ASSERT_TRUE(os::input_mouse_move_send(away));
            // Both cells are tested in one condition, since the new dot and the cleared one may
            // reach the screen at different times.
            ASSERT_TRUE(await(
                handle, [&] { return screen_shows(first_rect, dot) && !screen_shows(last_rect, dot); },
                AWAIT_MS))
                << "one dot, on the first row";
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "table_radio_cells"));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Table Radio Cells")), DIALOG_RESULT_CANCEL);
        EXPECT_FALSE(dialog.gave_up);
    }

} // namespace

} // namespace x11_table_cells_test
