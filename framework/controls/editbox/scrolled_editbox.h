#pragma once
// ScrolledEditbox: a multi-line editbox with a vertical scroll bar that shows while its text has more
// lines than the view holds (the automatic vertical bar). The bar follows the first visible line as the
// keys, the wheel and the caret scroll the text, and scrolls the text when it is clicked or dragged.
// There is no horizontal bar: a line wider than the view is reached with the caret.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/scrollbar.h"

class ScrolledEditbox : public EditboxControl {
public:
    ScrolledEditbox();
    ~ScrolledEditbox() override;
    ScrolledEditbox(const ScrolledEditbox&) = delete;
    ScrolledEditbox& operator=(const ScrolledEditbox&) = delete;

    ScrollbarControl& vertical_bar_get() { return m_vertical_bar; }

    // ---- Operations of EditboxControl and Control ----
    int32_t scroll_bar_size_get() override;
    void scroll_bars_place(const Rect* vertical, const Rect* horizontal) override;
    void scroll_bars_update() override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    // A point on the bar is the bar's: its presses, wheel and pointer shape are not the text's.
    bool point_test(int32_t x, int32_t y) override;
    void window_attached() override;
    void window_detached() override;
    void subcontrols_link() override;

private:
    ScrollbarControl m_vertical_bar;
    bool m_bar_updating = false; // the bar is being set from the text: its change is no scroll request
};
