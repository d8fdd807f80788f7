#pragma once
// ButtonDrawerControl: a drawer whose folders open with push buttons standing side by side in one row
// across the top; the open folder's button is shown pressed and a separator line runs under the row.
// The folders, their panels, opening and the keys are the tab drawer's; only the row differs.

#include "framework/dialogs/bars/drawer.h"

#include <cstdint>
#include <memory>
#include <vector>

class ButtonControl;
class CommandImage;

class ButtonDrawerControl : public DrawerControl {
public:
    ButtonDrawerControl();
    ~ButtonDrawerControl() override;

    // Appends a folder with its button (caption the name, tips the help topic, the image borrowed);
    // a folder that opens at once shows its button pressed. Its index.
    int32_t folder_add_with_image(
        const String& name, const String& help_topic, Control* focus, CommandImage* image);
    ButtonControl* folder_button_get(int32_t index) const;
    const Rect& button_row_get() const { return m_row; }

    bool no_gap_left = false;
    bool no_gap_right = false;
    bool no_gap_top = false;
    bool no_gap_bottom = false;
    bool no_separator = false;
    // 0 off, 1 as the framework's slide setting says, 2 always.
    int32_t animation = 1;

    void layout() override;
    void paint(Canvas& canvas) override;
    int32_t folder_at_point(Point point) const override;
    bool child_button_clicked(Control* child) override;
    void window_attached() override;
    void window_detached() override;

protected:
    void folder_added(int32_t index) override;
    void folder_opened(int32_t old, uint32_t flags) override;

private:
    int32_t separator_width_get() const;

    std::vector<std::unique_ptr<ButtonControl>> m_buttons;
    Rect m_row;
};
