#pragma once
// FontPicker: the stock window in which the user chooses a font: a face, a character set, a point
// size, bold, underline and italics, with a preview of the characters 32..255 and a button that opens
// the character map for the face. It edits a FontSpec; picker flags hide parts of the window, and a
// hidden part keeps the FontSpec's own value (the character set and size then come from the settings).

#include "framework/dialogs/builder/dialog_window.h"
#include "framework/drawing/font_spec.h"

#include <cstdint>

class CheckboxControl;
class CharsetCombobox;
class ComboboxControl;
class EditboxControl;
class FontField;
class GroupboxControl;
class StaticEditbox;

// Picker flags.
namespace font_picker_flags {
inline constexpr int32_t READY = 0x2; // set once the controls hold a font
inline constexpr int32_t NO_CHARSET = 0x4;
inline constexpr int32_t NO_SIZE = 0x8;
inline constexpr int32_t NO_BOLD = 0x10;
inline constexpr int32_t NO_UNDERLINE = 0x20;
inline constexpr int32_t NO_ITALICS = 0x40;
inline constexpr int32_t FACE_ONLY = 124;
} // namespace font_picker_flags

inline constexpr int32_t COMMAND_FONT_PICKER_CHARACTER_MAP = 11161;

// The client size the picker opens at from a stored one: at least 200 x 100 (each dimension by
// itself); a stored width of 0 or less means the default size (answered as 0 x 0).
Size font_picker_client_size(int32_t stored_width, int32_t stored_height);

class FontPicker : public DialogWindow {
public:
    FontPicker();
    ~FontPicker() override;

    // A description line above everything (replacing an earlier one).
    void description_set(const String& text);
    // The picker offers exactly the field's faces.
    void field_attach(const FontField& field);
    // Shows the picker over the owner; on Accept writes the controls into the FontSpec and answers true.
    bool run(Window* owner, FontSpec& spec, int32_t flags);
    void spec_set(const FontSpec& spec, int32_t flags);
    void spec_get(FontSpec& spec) const;
    int32_t picker_flags_get() const { return m_flags; }

    ComboboxControl& face_list_get() { return *m_face; }
    EditboxControl& size_field_get() { return *m_size; }
    CheckboxControl& bold_get() { return *m_bold; }
    CheckboxControl& underline_get() { return *m_underline; }
    CheckboxControl& italics_get() { return *m_italics; }
    CharsetCombobox& charset_list_get() { return *m_charset; }
    StaticEditbox& preview_get() { return *m_preview; }
    ButtonControl& character_map_button_get() { return *m_map_button; }

    bool command(int32_t id, os::LParam argument) override;
    void checkbox_changed(Control* control, bool checked) override;
    void dropdown_choice_changed(Control* control, int32_t choice) override;
    void editbox_changed(Control* control) override;
    void before_modal() override;
    void on_close() override;

private:
    void preview_update();
    void rows_arrange();

    int32_t m_flags = 0;
    // The controls belong to the builder.
    StaticEditbox* m_description = nullptr;
    StaticEditbox* m_face_label = nullptr;
    ComboboxControl* m_face = nullptr;
    StaticEditbox* m_charset_label = nullptr;
    CharsetCombobox* m_charset = nullptr;
    StaticEditbox* m_size_label = nullptr;
    EditboxControl* m_size = nullptr;
    CheckboxControl* m_bold = nullptr;
    CheckboxControl* m_underline = nullptr;
    CheckboxControl* m_italics = nullptr;
    ButtonControl* m_map_button = nullptr;
    GroupboxControl* m_preview_group = nullptr;
    StaticEditbox* m_preview = nullptr;
};

// A hook called with each picker as its modal loop is about to start (tests drive the picker from it).
using FontPickerStartHook = void (*)(FontPicker& picker);
void font_picker_start_hook_set(FontPickerStartHook hook);
