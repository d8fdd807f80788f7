#pragma once
// The colour picker: a hue and saturation map with a luminosity bar, red, green and blue and hue,
// saturation and luminosity numbers, the hexadecimal HTML code and a list of common colours, with an
// undo history. color_picker_run shows it modally and answers the accepted colour.

#include "framework/controls/divider.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/color.h"

#include <vector>

inline constexpr int32_t COMMAND_PICKER_ACCEPT = 11021;
inline constexpr int32_t COMMAND_PICKER_CANCEL = 11022;
inline constexpr int32_t COMMAND_PICKER_PASTE = 11089;
inline constexpr int32_t COMMAND_PICKER_UNDO = 11222;
inline constexpr int32_t COMMAND_PICKER_HELP = 11377;
inline constexpr int32_t COMMAND_PICKER_COPY_BUILD = 11393; // F6
inline constexpr int32_t COMMAND_PICKER_PREVIEW = 11239;

// Option of the picker: a viewer, "Accept" disabled.
inline constexpr int32_t COLOR_PICKER_VIEWER = 1;

class ColorPickerWindow;

// The map: hue across, saturation up, at half luminosity, with a marker at the current colour.
class ColorMapControl : public DibImageControl {
public:
    static constexpr int32_t SIDE = 100;
    explicit ColorMapControl(ColorPickerWindow& picker);
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_up(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    void paint(Canvas& canvas) override;
    int32_t height_preferred_get(int32_t width) override;
    int32_t width_preferred_get() override;
    int32_t side_get() const { return m_side; }
    void side_set(int32_t side) { m_side = side; }

private:
    ColorPickerWindow& m_picker;
    int32_t m_side = SIDE;
};

// Fills its area with the current colour; shows its caption only once the caption was set.
class ColorPreview : public Control {
public:
    ColorPreview();
    String text_get() const override { return m_caption; }
    bool text_set(const char* text) override;
    void color_set(Color color);
    bool caption_shown_is() const { return m_caption_shown; }
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    void paint(Canvas& canvas) override;
    int32_t height_preferred_get(int32_t width) override;

private:
    String m_caption { "Color Preview" };
    bool m_caption_shown = false;
    Color m_color;
};

// A number 0..255 with spin buttons.
class ColorNumberEdit : public EditboxControl {
public:
    ColorNumberEdit();
};

class ColorPickerWindow : public DialogWindow {
public:
    static constexpr int32_t HISTORY_MAX = 100;
    static constexpr uint32_t CLICK_GUARD_MS = 400;

    explicit ColorPickerWindow(int32_t options = 0);
    ~ColorPickerWindow() override;

    // The caption is "Color Picker", followed by " - " and the caller's title when it has one, in the
    // form the caller's title is kept in (narrow or UTF-16).
    bool open(WindowBase* owner, const WindowBase* caller);
    Color color_get() const { return m_color; }
    // Makes the colour current (flags below); values above 0xFFFFFF and the current colour are ignored.
    void color_choose(Color color, uint32_t flags = 0);
    void undo();
    const std::vector<Color>& history_get() const { return m_history; }
    int32_t history_cursor_get() const { return m_cursor; }

    // A point of the map in map coordinates: picks its colour (click), a step (drag) or ends a drag.
    void map_pressed(int32_t x, int32_t y, uint32_t modifiers);
    void map_dragged(int32_t x, int32_t y);
    void map_released(int32_t x, int32_t y);

    // Flags of color_choose.
    static constexpr uint32_t DRAG_STEP = 0x1;
    static constexpr uint32_t FROM_UNDO = 0x2;

    ColorNumberEdit& number_get(int32_t index) { return m_numbers[index]; }
    EditboxControl& html_get() { return m_html; }
    ComboboxControl& common_get() { return m_common; }
    ScrollbarControl& luminosity_bar_get() { return m_luminosity_bar; }
    ButtonControl& accept_get() { return m_accept; }
    ButtonControl& undo_button_get() { return m_undo; }
    ColorMapControl& map_get() { return m_map; }
    ColorPreview& preview_get() { return m_preview; }
    // The tick count at which the window opened (clicks on the map are ignored for 400 ms after it).
    void opened_at_set(uint32_t tick) { m_opened_at = tick; }

    bool command(int32_t id, os::LParam argument) override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    void editbox_changed(Control* control) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void scrollbar_changed(ScrollbarControl* bar, int32_t value) override;
    void controls_enable_update() override;
    void before_modal() override;
    void on_close() override;

private:
    void record(Color color);
    // The "ColorPicker" section of the global settings: the window's options, its named controls'
    // values and, when saving, "ClientX" (the client width).
    void settings_exchange(bool loading);
    void fields_write(bool rgb, bool hsl, bool html);
    void color_shown_update();
    void layout_prepare();
    void from_rgb_fields();
    void from_hsl_fields(int32_t luminosity);
    int32_t number_value(int32_t index);

    int32_t m_options = 0;
    Color m_color { Color::NONE }; // none until the first colour is set
    bool m_busy = false;
    uint32_t m_opened_at = 0;
    bool m_dragging = false;
    std::vector<Color> m_history;
    int32_t m_cursor = -1;

    ColorMapControl m_map;
    ScrollbarControl m_luminosity_bar;
    ColorPreview m_preview;
    GroupboxControl m_group; // the six number fields and the HTML code
    ColorNumberEdit m_numbers[6];
    EditboxControl m_html;
    ComboboxControl m_common;
    DividerControl m_divider;
    ButtonControl m_accept;
    ButtonControl m_cancel;
    ButtonControl m_undo;
    ButtonControl m_help;
};

// A hook called with each picker as its modal loop is about to start (tests drive the picker from it).
using ColorPickerStartHook = void (*)(ColorPickerWindow& window);
void color_picker_start_hook_set(ColorPickerStartHook hook);

// Shows the picker for the caller window (may be null) preset with the colour; true, with the colour
// stored, when the user accepted. `anchor`, when given, is the control the picker opens at.
bool color_picker_run(Window* caller, Color& color, int32_t options, Control* anchor = nullptr);

// Shows the picker as a viewer for the window (the interface command's opener).
void color_picker_viewer_show(WindowBase& window);
// Registers the interface command that shows the picker as a viewer (Accept disabled).
void color_picker_opener_install();
