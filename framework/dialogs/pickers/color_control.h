#pragma once
// ColorControl: a colour field. A swatch shows the colour, and a small button at its right end (as
// Space and Down do) opens the colour picker. The colour can be copied to and pasted from the
// clipboard as text, and the last ten earlier colours can be taken back one by one.

#include "framework/controls/control.h"
#include "framework/controls/push_button.h"
#include "framework/drawing/color.h"

#include <vector>

inline constexpr int32_t COMMAND_COLOR_CHOOSE = 11298;
inline constexpr int32_t COMMAND_COLOR_COPY = 11452;
inline constexpr int32_t COMMAND_COLOR_PASTE = 11089;
inline constexpr int32_t COMMAND_COLOR_UNDO = 11222;

// How the value is exchanged as a Var.
enum ColorValueFormat : int32_t {
    COLOR_VALUE_NUMBER = 0, // the colour number
    COLOR_VALUE_HEX = 1, // "RRGGBB"
    COLOR_VALUE_DECIMAL = 2 // "r,g,b"
};

// Flags of ColorControl::color_set.
namespace color_set_flags {
inline constexpr uint32_t NO_UNDO = 0x1; // the old colour is not remembered
inline constexpr uint32_t NO_NOTIFY = 0x2; // no command, no hook
} // namespace color_set_flags

class ColorControl : public Control {
public:
    static constexpr int32_t UNDO_MAX = 10;

    ColorControl();
    ~ColorControl() override;

    Color color_get() const { return m_color; }
    // A colour above 0xFFFFFF (no colour among them) is stored as black.
    void color_set(Color color, uint32_t flags = 0);
    int32_t change_command_get() const { return m_change_command; }
    void change_command_set(int32_t id) { m_change_command = id; }
    int32_t value_format_get() const { return m_value_format; }
    void value_format_set(int32_t format) { m_value_format = format; }
    // The earlier colours, the most recent last.
    const std::vector<Color>& undo_list_get() const { return m_undo; }
    bool picker_open_is() const { return m_picker_open; }
    ButtonControl& button_get() { return m_button; }
    const Rect& swatch_rect_get() const { return m_swatch; }

    // Runs the colour picker on the colour; a second call while it runs does nothing.
    void choose();
    void copy();
    void paste();
    void undo_last();
    void swap(ColorControl& other);

    // The colour of a text in one of the value formats; black when it does not parse.
    static Color text_parse(const String& text, int32_t format);
    static String text_format(Color color, int32_t format);

    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool contents_exchange(SettingsArchive& archive) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool command_handle(int32_t id) override;
    bool child_button_clicked(Control* button) override;
    void window_attached() override;
    void window_detached() override;
    void layout() override;
    void paint(Canvas& canvas) override;

private:
    void remember(Color color);

    Color m_color { 0u };
    int32_t m_change_command = 0;
    int32_t m_value_format = COLOR_VALUE_HEX;
    std::vector<Color> m_undo;
    bool m_picker_open = false;
    int32_t m_border_width = 1;
    ButtonControl m_button;
    Rect m_swatch;
};
