// The font picker window: its rows, the hidden parts, the preview, the character map and the stored
// client size.

#include "framework/dialogs/pickers/font_picker.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/charset_combobox.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/window.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/interface_settings.h"
#include "framework/persistence/ini_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* FONT_PICKER_SETTINGS_SECTION = "FontPicker";
constexpr uint32_t ROW_NEW_GROUP_1 = 0x410000;
constexpr uint32_t ROW_NEW_FIXED = 0x1400000;
constexpr uint32_t ROW_BUTTONS = 0x80400000;
constexpr uint32_t ROW_CENTERED_ALONE = 0x500080;
constexpr int32_t PICKER_ACCEPT = 11021;
constexpr int32_t PICKER_CANCEL = 11022;
constexpr int32_t PICKER_HELP = 11377;
FontPickerStartHook g_start_hook = nullptr;

// The characters 32..255 in seven lines of 32.
String preview_text()
{
    String text;
    for (int32_t c = 32; c < 256; ++c) {
        // append takes a terminated string, so each character is wrapped in a two-byte one.
        const char byte[2] = { char(c), 0 };
        text.append(byte);
        // The break follows 63, 95 and so on up to 223, since (63 - 31) % 32 is 0. 255 also ends a
        // line but gets no break, which would add an empty eighth line to the preview.
        if ((c - 31) % 32 == 0 && c != 255)
            text.append("\n");
    }
    return text;
}

int32_t setting_charset()
{
    const int32_t charset = int32_t(interface_setting_number_get(SETTING_CONTROL_FONT_CHARSET));
    return charset > 0 ? charset : 1;
}

} // namespace

// The hook is one global shared by all pickers; nullptr turns it off.
void font_picker_start_hook_set(FontPickerStartHook hook)
{
    g_start_hook = hook;
}

// The width alone decides between stored and default size: 150 x 50 gives 200 x 100, 500 x 0 gives
// 500 x 100, but 0 x 400 gives 0 x 0. run() tests the returned width for 0 to fall back to its
// default size.
Size font_picker_client_size(int32_t stored_width, int32_t stored_height)
{
    if (stored_width <= 0)
        return Size { 0, 0 };
    return Size { std::max(200, stored_width), std::max(100, stored_height) };
}

// Creates every row, including those that a given run hides; rows_arrange later changes the row
// flags and visibility according to the picker flags. READY is not set yet, so preview_update does
// nothing until spec_set has filled the controls.
FontPicker::FontPicker()
{
    help_topic_set(String(), String("font picker"));
    DialogBuilder& b = builder_get();
    // The description row is left out of the layout until description_set gives it ROW_NEW.
    m_description = b.text_add(ROW_SKIP, String());
    m_face_label = b.label_add(ROW_NEW_GROUP_1, String("Font face:"));
    m_face = new ComboboxControl(true);
    m_face->list_get().options_set(listbox_option::SORTED, true);
    m_face->balloon_help_set("Font Face", "The font face that text is drawn with.", nullptr, 0);
    b.control_add(m_face, 0);
    m_charset_label = b.label_add(ROW_NEW_GROUP_1, String("Character set:"));
    m_charset = new CharsetCombobox();
    b.control_add(m_charset, 0);
    m_size_label = b.label_add(ROW_NEW_GROUP_1, String("Point size:"));
    m_size = b.editbox_add(0);
    m_size->limit_set(5);
    m_size->number_range_set(FONT_SIZE_MIN, FONT_SIZE_MAX);
    m_size->balloon_help_set(
        "Point Size", "The height of the font, in points.  A point is 1/72 of an inch.", nullptr, 0);
    m_bold = b.checkbox_add(ROW_NEW_FIXED, String("Bold"));
    m_bold->balloon_help_set("Bold", "If checked, the font will have thicker strokes.", nullptr, 0);
    m_underline = b.checkbox_add(ROW_FIXED_WIDTH, String("Underline"));
    m_underline->balloon_help_set("Underline", "If checked, the font will be underlined.", nullptr, 0);
    m_italics = b.checkbox_add(ROW_FIXED_WIDTH, String("Italics"));
    m_italics->balloon_help_set("Italics", "If checked, the font will be in italics.", nullptr, 0);
    m_map_button = b.button_add(ROW_CENTERED_ALONE, String("`View character map"));
    m_map_button->command_set(BUTTON_CLICK, COMMAND_FONT_PICKER_CHARACTER_MAP);
    m_map_button->balloon_help_set("View Character Map", "Display all characters in the font.", nullptr, 0);
    m_preview_group = b.group_begin(ROW_NEW, String("Preview"));
    m_preview = b.text_centered_add(ROW_NEW, preview_text());
    b.container_end();
    b.divider_add(ROW_NEW);
    ButtonControl* accept = b.button_add(ROW_BUTTONS, String("Accept"));
    accept->command_set(BUTTON_CLICK, PICKER_ACCEPT);
    accept->flags_set(button_flags::DEFAULT, true);
    b.button_add(0, String("Cancel"))->command_set(BUTTON_CLICK, PICKER_CANCEL);
    ButtonControl* help = b.button_add(0, String("Help"));
    help->command_set(BUTTON_CLICK, PICKER_HELP);
    keep_values_set(true);
}

FontPicker::~FontPicker() = default;

void FontPicker::description_set(const String& text)
{
    m_description->text_set(text.data());
    builder_get().arranged_flags_set(m_description, ROW_NEW);
}

// Call this before run() or spec_set: with entries already in the list, spec_set does not add the
// TrueType families of its own.
void FontPicker::field_attach(const FontField& field)
{
    m_face->entries_copy_from(field);
}

void FontPicker::rows_arrange()
{
    DialogBuilder& b = builder_get();
    // Row flags and visibility are separate: ROW_SKIP takes a control out of the arrangement and
    // hidden_set stops it from showing. Each optional part below therefore gets both, under the
    // same condition.
    const auto skip_if = [](bool hidden, uint32_t flags) { return hidden ? (flags | ROW_SKIP) : flags; };
    const bool no_bold = m_flags & font_picker_flags::NO_BOLD;
    const bool no_underline = m_flags & font_picker_flags::NO_UNDERLINE;
    b.arranged_flags_set(m_charset_label, skip_if(m_flags & font_picker_flags::NO_CHARSET, ROW_NEW_GROUP_1));
    b.arranged_flags_set(m_charset, skip_if(m_flags & font_picker_flags::NO_CHARSET, 0));
    b.arranged_flags_set(m_size_label, skip_if(m_flags & font_picker_flags::NO_SIZE, ROW_NEW_GROUP_1));
    b.arranged_flags_set(m_size, skip_if(m_flags & font_picker_flags::NO_SIZE, 0));
    // With NO_BOLD alone, underline takes ROW_NEW_FIXED and italics follows it in the row. With
    // NO_BOLD and NO_UNDERLINE, italics starts the row. With NO_UNDERLINE alone, bold still starts
    // it and italics stays beside it.
    b.arranged_flags_set(m_bold, skip_if(no_bold, ROW_NEW_FIXED));
    // A hidden box hands the start of the row to the next one.
    b.arranged_flags_set(m_underline, skip_if(no_underline, no_bold ? ROW_NEW_FIXED : ROW_FIXED_WIDTH));
    b.arranged_flags_set(m_italics,
        skip_if(m_flags & font_picker_flags::NO_ITALICS,
            no_bold && no_underline ? ROW_NEW_FIXED : ROW_FIXED_WIDTH));
    for (Control* c : { static_cast<Control*>(m_charset_label), static_cast<Control*>(m_charset) })
        c->hidden_set(m_flags & font_picker_flags::NO_CHARSET);
    for (Control* c : { static_cast<Control*>(m_size_label), static_cast<Control*>(m_size) })
        c->hidden_set(m_flags & font_picker_flags::NO_SIZE);
    m_bold->hidden_set(no_bold);
    m_underline->hidden_set(no_underline);
    m_italics->hidden_set(m_flags & font_picker_flags::NO_ITALICS);
    // spec_set can be called before the window is open; the flags set above then wait for the
    // first layout.
    if (has_handle())
        relayout();
}

// Loads the controls from the FontSpec and applies the picker flags. READY is off while the
// controls are being filled and on again before the first preview, because preview_update reads
// all of them back through spec_get.
void FontPicker::spec_set(const FontSpec& spec, int32_t flags)
{
    // Dropping READY also covers a second call on a picker in use: a change notice raised by the
    // setters below would otherwise preview a mix of the old and new font.
    m_flags = flags & ~font_picker_flags::READY;
    // Only an empty list is filled here, so the faces from field_attach stay as they are.
    if (m_face->list_get().count_get() == 0)
        m_face->fonts_fill(FONT_FAMILIES_TRUETYPE);
    // A face that is not in the list is still shown, as typed text.
    if (!m_face->entry_select_by_text(spec.face))
        m_face->text_set(spec.face.data());
    char size[32];
    // %g leaves out trailing zeros, so 12.0 shows as 12 and 10.5 as 10.5, which fit the field's
    // limit of five characters.
    std::snprintf(size, sizeof size, "%g", spec.size);
    m_size->text_set(size);
    m_bold->checked_set(spec.flags & FONT_BOLD, 0);
    m_italics->checked_set(spec.flags & FONT_ITALIC, 0);
    m_underline->checked_set(spec.flags & FONT_UNDERLINE, 0);
    m_charset->entry_select_by_id(spec.charset);
    m_flags |= font_picker_flags::READY;
    preview_update();
    controls_enable_update();
    rows_arrange();
}

// Writes the controls into a FontSpec the caller has already set up. An empty face field keeps the
// caller's face, and hidden style boxes keep the caller's bits. A hidden size or character set is
// overwritten from the interface settings, so after a run with FACE_ONLY (124, all five NO_ flags
// together) only the face is the user's choice.
void FontPicker::spec_get(FontSpec& spec) const
{
    // A face the list does not offer leaves the FontSpec's own face.
    if (!m_face->text_get().is_empty())
        spec.face = m_face->text_get();
    // Sizes outside 2..200 points are taken as the nearest size the fonts are made in.
    if (m_flags & font_picker_flags::NO_SIZE)
        spec.size = font_size_clamp(interface_setting_number_get(SETTING_CONTROL_FONT_SIZE));
    else
        spec.size = font_size_clamp(m_size->number_get());
    if (m_flags & font_picker_flags::NO_CHARSET) {
        spec.charset = setting_charset();
    } else {
        // The index is negative when no entry is selected; the default character set then stands
        // in. Otherwise the entry's id is the character set value, matching entry_select_by_id in
        // spec_set.
        const int32_t index = m_charset->current_index_get();
        const ListboxEntry* entry = index >= 0 ? m_charset->list_get().entry_get(index) : nullptr;
        spec.charset = entry != nullptr ? entry->id : CharsetCombobox::DEFAULT_CHARSET_ID;
    }
    // Sets or clears a single bit and leaves the others alone, so flags that have no check box
    // here survive the edit.
    const auto style = [&spec](const CheckboxControl* box, bool hidden, uint32_t bit) {
        if (hidden)
            return;
        spec.flags = box->checked_is() ? (spec.flags | bit) : (spec.flags & ~bit);
    };
    style(m_bold, m_flags & font_picker_flags::NO_BOLD, FONT_BOLD);
    style(m_italics, m_flags & font_picker_flags::NO_ITALICS, FONT_ITALIC);
    style(m_underline, m_flags & font_picker_flags::NO_UNDERLINE, FONT_UNDERLINE);
}

// Rebuilds the preview font from the controls. It works on a FontSpec of its own, so the one given
// to run() stays unchanged until Accept.
void FontPicker::preview_update()
{
    if (!(m_flags & font_picker_flags::READY))
        return;
    FontSpec spec;
    spec_get(spec);
    // Without a size field the preview is drawn a quarter larger than the control font: a setting
    // of 8 points previews at 10. This affects the preview only; spec_get still returns the plain
    // setting.
    if (m_flags & font_picker_flags::NO_SIZE)
        spec.size = font_size_clamp(1.25 * interface_setting_number_get(SETTING_CONTROL_FONT_SIZE));
    m_preview->font_exact_set(spec);
    m_preview->invalidate();
}

// The size must be settled before open() creates the window, and the controls are filled before
// the modal loop starts. The FontSpec is written only on Accept; a failed open or a Cancel leaves
// it as it was.
bool FontPicker::run(Window* owner, FontSpec& spec, int32_t flags)
{
    // The stored client size, else the default size.
    int32_t stored_x = 0, stored_y = 0;
    INI_Archive archive;
    if (!archive.file().is_empty() && archive.enter_path(FONT_PICKER_SETTINGS_SECTION)) {
        archive.int_exchange("ClientX", stored_x);
        archive.int_exchange("ClientY", stored_y);
    }
    // Without an archive or its section both values stay 0, which selects the default size below.
    const Size client = font_picker_client_size(stored_x, stored_y);
    if (client.width > 0)
        placement_default_get().pixel_size = client;
    else
        size_default_set(104, 24);
    if (!open(owner, String("Font Picker")))
        return false;
    spec_set(spec, flags);
    if (DialogWindow::run() != DIALOG_RESULT_OK)
        return false;
    spec_get(spec);
    return true;
}

bool FontPicker::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case 11121:
    case 11122:
        return true;
    case COMMAND_FONT_PICKER_CHARACTER_MAP: {
        const bool no_charset = m_flags & font_picker_flags::NO_CHARSET;
        // The map starts from what the controls show now, not from the FontSpec given to run().
        FontSpec spec;
        spec_get(spec);
        CharacterMapFont shown;
        character_map_run(this, -1, no_charset ? 2 : 10, spec.face, nullptr, nullptr,
            no_charset ? -1 : spec.charset, &shown);
        // The face and set the user chose in the map come back.
        if (!shown.face.is_empty() && !m_face->entry_select_by_text(shown.face))
            m_face->text_set(shown.face.data());
        // With the character set hidden, -1 was passed to the map and its answer is ignored, as
        // spec_get takes the set from the settings in that case.
        if (!no_charset)
            m_charset->entry_select_by_id(shown.charset);
        preview_update();
        return true;
    }
    default:
        return DialogWindow::command(id, argument);
    }
}

void FontPicker::checkbox_changed(Control* control, bool checked)
{
    DialogWindow::checkbox_changed(control, checked);
    preview_update();
}

void FontPicker::dropdown_choice_changed(Control* control, int32_t choice)
{
    DialogWindow::dropdown_choice_changed(control, choice);
    preview_update();
}

// The preview gets its new font first, so that the relayout works with the new size. Changes in
// other edit fields redraw the preview but keep the layout.
void FontPicker::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    preview_update();
    // A new size needs a new layout of the preview.
    if (control == m_size && has_handle())
        relayout();
}

// run() has called spec_set by now, so the hook finds the controls filled and can change or read
// them.
void FontPicker::before_modal()
{
    m_face->focus_request(true);
    if (g_start_hook)
        g_start_hook(*this);
}

// The size is stored before the base class closes, while the window handle still exists to be
// measured. A minimized window is passed over, which keeps the size stored earlier.
void FontPicker::on_close()
{
    INI_Archive archive;
    if (has_handle() && !is_minimized() && !archive.file().is_empty()
        && archive.enter_path(FONT_PICKER_SETTINGS_SECTION)) {
        // int_exchange works in both directions. Without this call it would read the old values
        // into client, as it does in run(), instead of writing them.
        archive.storing_set(true);
        Size client = client_size_get();
        archive.int_exchange("ClientX", client.width);
        archive.int_exchange("ClientY", client.height);
    }
    DialogWindow::on_close();
}
