// The hexadecimal dump control: its metrics, row texts, scrolling and painting.

#include "framework/dialogs/tools/hex_view.h"

#include "framework/controls/window.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Splits a byte string into rows of hexadecimal digits and characters and paints the rows in view.
// Setting the data runs layout, which measures the font, places the scroll bar and the text area,
// derives the metrics and clamps the top row. paint relies on the area, cell size and metrics left
// by the last layout and builds each row's text anew. Scrolling needs no layout: child_scrolled
// changes the top row and asks for a repaint.
constexpr int32_t COLOR_EDITBOX_BACKGROUND = 54;
constexpr int32_t COLOR_EDITBOX_TEXT = 55;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

} // namespace

HexViewMetrics hex_view_metrics(
    int32_t area_width, int32_t area_height, int32_t char_width, int32_t line_height, int32_t data_length)
{
    HexViewMetrics m;
    // Guards the divisions below; the caller gets all zeros, which paint takes as nothing to draw.
    if (char_width <= 0 || line_height <= 0)
        return m;
    // A byte takes four cells: two digits, a space and its character. An area 643 wide with cells
    // of 8 has 80 whole cells, so 20 bytes.
    m.bytes_per_row = std::max(0, area_width) / char_width / 4;
    m.visible_rows = std::max(0, area_height) / line_height;
    // The extra row holds the remainder: 100 bytes at 16 a row give 6 + 1 = 7. An exact multiple
    // ends with a blank row, and empty data has one.
    m.rows = m.bytes_per_row > 0 ? data_length / m.bytes_per_row + 1 : 0;
    return m;
}

String hex_view_row_text(const String& data, int32_t row, int32_t bytes_per_row)
{
    if (bytes_per_row <= 0 || row < 0)
        return String();
    // Starting from spaces supplies the gaps between bytes and pads a short last row, so the
    // length is fixed: 64 characters for 16 bytes.
    std::string line(size_t(4 * bytes_per_row), ' ');
    // Widened to 64 bits before multiplying, so a large row number cannot overflow. A row past the
    // end skips the loop and comes out blank.
    const int64_t start = int64_t(row) * bytes_per_row;
    // Unsigned, so that the shift below yields 0 to 15 for bytes from 0x80 up as well.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (int32_t i = 0; i < bytes_per_row && start + i < data.length(); ++i) {
        const uint8_t byte = bytes[start + i];
        // With 16 bytes a row, byte 2 of value 0xAF puts 'A' in column 6, 'F' in column 7 and its
        // character in column 50.
        line[size_t(3 * i)] = HEX_DIGITS[byte >> 4];
        line[size_t(3 * i + 1)] = HEX_DIGITS[byte & 0xF];
        // Control bytes would break the line or draw nothing: a dot stands for them.
        line[size_t(3 * bytes_per_row + i)] = byte < 32 || byte == 127 ? '.' : char(byte);
    }
    String text;
    text.assign_bytes(line.data(), int32_t(line.size()));
    return text;
}

HexViewControl::HexViewControl()
{
    type_set(CONTROL_TYPE_TEXT_STRIP); // type 38: the hexadecimal dump
    color_pair_set(COLOR_PAIR_NORMAL, COLOR_EDITBOX_BACKGROUND, COLOR_EDITBOX_TEXT);
    m_scrollbar.vertical_set(true);
    subcontrol_add(&m_scrollbar);
}

HexViewControl::~HexViewControl()
{
    // The member is destroyed before the Control base, so it leaves the subcontrols while it still
    // exists.
    subcontrol_remove(&m_scrollbar);
}

void HexViewControl::hex_data_set(const String& data)
{
    m_data = data;
    m_top_row = 0;
    layout();
    invalidate();
}

// Null data or a length of zero or less empties the view.
void HexViewControl::hex_data_set(const char* data, int32_t length)
{
    String bytes;
    if (data != nullptr && length > 0)
        bytes.assign_bytes(data, length);
    hex_data_set(bytes);
}

void HexViewControl::layout()
{
    Window* window = window_get();
    const Rect b = bounds_get();
    // Without a window there is no canvas to measure with; the data stays stored and the old
    // metrics stand until a later layout.
    if (window == nullptr || b.right < b.left || b.bottom < b.top)
        return;
    Canvas& canvas = window->measuring_canvas_get();
    const bool pushed = canvas.font_push(font_get(), true) != nullptr;
    m_char_width = std::max(1, canvas.text_width_gdi_get("0", 1));
    if (pushed)
        canvas.font_pop();
    m_line_height = std::max(1, line_height_get());
    const int32_t em = std::max(1, window->control_font_height_get());
    const int32_t bar = m_scrollbar.thickness_get();
    const int32_t border = std::max(0, padding_left_get());
    // Edges are inclusive, hence the + 1: right edge 400, border 1 and a bar of 17 give columns
    // 383 to 399.
    m_scrollbar.rect_set(
        Rect(b.right - border - bar + 1, b.top + border, b.right - border, b.bottom - border));
    const int32_t pad_x = static_cast<int32_t>(std::lround(0.35 * em));
    const int32_t pad_y = static_cast<int32_t>(std::lround(0.2 * em));
    m_area = Rect(b.left + border + pad_x, b.top + border + pad_y, b.right - border - bar - pad_x,
        b.bottom - border - pad_y);
    m_metrics = hex_view_metrics(m_area.right - m_area.left + 1, m_area.bottom - m_area.top + 1, m_char_width,
        m_line_height, m_data.length());
    scrollbar_update();
}

void HexViewControl::scrollbar_update()
{
    // Keeps the last page full: 100 rows with 30 visible let the top row go up to 70. If
    // everything fits, it is 0.
    m_top_row = std::clamp(m_top_row, 0, std::max(0, m_metrics.rows - m_metrics.visible_rows));
    m_scrollbar.state_set(0, std::max(0, m_metrics.rows - 1), std::max(1, m_metrics.visible_rows), m_top_row);
}

void HexViewControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    if (bar != &m_scrollbar)
        return;
    const int32_t top = std::clamp(value, 0, std::max(0, m_metrics.rows - m_metrics.visible_rows));
    if (top == m_top_row)
        return;
    m_top_row = top;
    invalidate();
}

bool HexViewControl::wheel(int32_t x, int32_t y, double delta)
{
    return m_scrollbar.wheel(x, y, delta);
}

void HexViewControl::window_attached()
{
    Control::window_attached();
    m_scrollbar.window_set(window_get());
}

void HexViewControl::window_detached()
{
    m_scrollbar.window_set(nullptr);
    Control::window_detached();
}

void HexViewControl::paint(Canvas& canvas)
{
    const Rect b = bounds_get();
    // Painted before the check below, so a view too narrow for a single byte still gets its
    // background.
    rect_fill(
        canvas, Rect(b.left, b.top, m_scrollbar.bounds_get().left - 1, b.bottom), background_color_get());
    if (m_metrics.bytes_per_row <= 0)
        return;
    const bool pushed = canvas.font_push(font_get(), false) != nullptr;
    const Color previous = canvas.text_color_set(interface_color_get(COLOR_EDITBOX_TEXT));
    // The loop runs one row beyond the whole visible ones to show a partial row at the bottom; the
    // clip cuts off what sticks out.
    canvas.clip_push_rect(m_area);
    // Each character in its own cell, so that the columns line up in any face.
    for (int32_t r = 0; r <= m_metrics.visible_rows && m_top_row + r < m_metrics.rows; ++r) {
        const String line = hex_view_row_text(m_data, m_top_row + r, m_metrics.bytes_per_row);
        const int32_t y = m_area.top + r * m_line_height;
        for (int32_t c = 0; c < line.length(); ++c) {
            if (line.data()[c] == ' ')
                continue;
            const int32_t x = m_area.left + c * m_char_width;
            canvas.text_draw(
                Rect(x, y, x + m_char_width, y + m_line_height), line.data() + c, TEXT_CENTER, 1, nullptr);
        }
    }
    canvas.clip_pop();
    canvas.text_color_set(previous);
    if (pushed)
        canvas.font_pop();
}
