#pragma once
// The Surface Editor: the modal window in which one skin element's Surface is edited field by field
// with a live preview, with the colour tools around it (colour adjustment, the average colour report,
// "set to image average" and the four lighting effects). The rules behind the fields are those of
// surface_fields.h; this window moves the values in and out of its controls.
//
// Also here: the editor's small dialogs ("Set All Fonts" and the effect and adjustment dialogs).

#include "framework/core/string.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/surface.h"
#include "framework/interface_editor/surface_fields.h"
#include "framework/interface_editor/texture_control.h"

#include <cstdint>

class ButtonControl;
class CheckboxControl;
class ColorControl;
class ComboboxControl;
class EditboxControl;
class FileField;
class RadioControl;
class StaticEditbox;
class SurfaceSwatch;

namespace surface_command {
inline constexpr int32_t BROWSE_TEXTURE = 11274;
inline constexpr int32_t BROWSE_FILE = 1931;
inline constexpr int32_t SAVE_AND_EXIT = 11021;
inline constexpr int32_t CANCEL_AND_EXIT = 11022;
inline constexpr int32_t ADJUST_COLORS = 1935;
inline constexpr int32_t AVERAGE_REPORT = 11538;
inline constexpr int32_t COLOR_CHANGED = 11472;
inline constexpr int32_t PERCENT_TOGGLE = 11344;
inline constexpr int32_t CYLINDER = 1928;
inline constexpr int32_t DOME = 1934;
inline constexpr int32_t PYRAMID = 1933;
inline constexpr int32_t SPLIT = 1932;
inline constexpr int32_t HELP = 11377;
} // namespace surface_command

// The average commands of colours 1..4, and the copy and swap commands: (command, target, source).
struct SurfaceColorCommand {
    int32_t command;
    int32_t target; // 1..4
    int32_t source; // 1..4, or 0 for the image average
    bool swap;
};
// The row of a colour command; null for another command.
const SurfaceColorCommand* surface_color_command_find(int32_t command);

// Asks for the values of a lighting effect (the colour preset from the clipboard when it holds one);
// false when cancelled.
bool lighting_effect_dialog_run(Window* owner, LightingEffect effect, Color& base, int32_t values[3]);
// "Set All Fonts": a face picker preset with the face; false when cancelled.
bool all_fonts_dialog_run(Window* owner, String& face);

class SurfaceEditor : public DialogWindow {
public:
    SurfaceEditor();
    ~SurfaceEditor() override;

    // Shows the editor over the owner with the fields loaded from the surface; true (the surface
    // replaced by the edited one) after OK, false after Cancel or closing.
    static bool run(Window* owner, Surface& surface, const String& name);

    // Builds the form (once) and loads the surface.
    void form_build();
    void fields_load(const Surface& surface);
    SurfaceFields fields_get() const;
    void fields_put(const SurfaceFields& fields);
    // The fields stored into a surface.
    void surface_get(Surface& out) const;
    // Refreshes the preview and the enabling after a change.
    void refresh();
    const SurfaceSwatch* preview_get() const { return m_preview; }

    // The editor's commands (surface_command, the colour commands); others go to the window.
    bool command(int32_t id, os::LParam argument) override;

protected:
    bool button_pressed(Control* control) override;
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void radio_changed(Control* control, int32_t value) override;
    void color_control_changed(Control* control) override;

private:
    void labels_update();
    void average_set(int32_t field);

    ComboboxControl* m_color_type = nullptr;
    StaticEditbox* m_color_labels[4] = {};
    ColorControl* m_colors[4] = {};
    ButtonControl* m_averages[4] = {};
    ComboboxControl* m_image_type = nullptr;
    RadioControl* m_use_stock = nullptr;
    RadioControl* m_use_file = nullptr;
    TextureControl* m_texture = nullptr;
    ButtonControl* m_browse = nullptr;
    FileField* m_file = nullptr;
    CheckboxControl* m_alter[2] = {};
    EditboxControl* m_sizes[2] = {};
    ButtonControl* m_percent[2] = {};
    EditboxControl* m_offsets[3] = {};
    EditboxControl* m_brightness = nullptr;
    SurfaceSwatch* m_preview = nullptr;
    MenuBar m_menu_bar;
    bool m_loading = false;
    bool m_built = false;
};
