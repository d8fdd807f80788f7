#pragma once
// HexViewControl: a read-only hexadecimal dump of a byte string, one row of bytes per line (each byte
// as two hexadecimal digits and a space, then the same bytes as characters), with a vertical scroll
// bar at the right edge.

#include "framework/controls/control.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/string.h"

#include <cstdint>

// How many bytes a row holds and how many rows show, for a text area of a size.
struct HexViewMetrics {
    int32_t bytes_per_row = 0;
    int32_t visible_rows = 0;
    int32_t rows = 0; // data length / bytes per row + 1; 0 without room for a byte
};
HexViewMetrics hex_view_metrics(
    int32_t area_width, int32_t area_height, int32_t char_width, int32_t line_height, int32_t data_length);
// The text of one row: 4 x bytes_per_row characters, the hexadecimal digits from column 0 and the
// bytes themselves from column 3 x bytes_per_row (control bytes shown as '.').
String hex_view_row_text(const String& data, int32_t row, int32_t bytes_per_row);

class HexViewControl : public Control {
public:
    HexViewControl();
    ~HexViewControl() override;

    String hex_data_get() const { return m_data; }
    int32_t hex_data_length() const { return m_data.length(); }
    // Shows the bytes from the first row.
    void hex_data_set(const String& data);
    void hex_data_set(const char* data, int32_t length);
    int32_t top_row_get() const { return m_top_row; }
    const HexViewMetrics& metrics_get() const { return m_metrics; }
    ScrollbarControl& scrollbar_get() { return m_scrollbar; }

    void layout() override;
    void paint(Canvas& canvas) override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    void window_attached() override;
    void window_detached() override;

private:
    void scrollbar_update();

    String m_data;
    ScrollbarControl m_scrollbar;
    int32_t m_top_row = 0;
    int32_t m_char_width = 0;
    int32_t m_line_height = 0;
    Rect m_area;
    HexViewMetrics m_metrics;
};
