// The font face field: its list of installed families, filled when it first opens.

#include "framework/dialogs/pickers/font_field.h"

#include "framework/controls/list/listbox.h"
#include "framework/controls/window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/drawing/stock_images.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <string>

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Cuts the text at the first comma, trims it, drops every quote character and trims once more. The
// second trim takes off blanks that stood inside the quotes: "' Arial ', serif" becomes ' Arial '
// with its quotes, and then Arial.
String font_field_face_from_text(const String& text)
{
    std::string face(text.data(), size_t(text.length()));
    // Without a comma, find returns npos and substr keeps the whole text.
    face = trimmed(face.substr(0, face.find(',')));
    std::string bare;
    for (char c : face)
        if (c != '"' && c != '\'')
            bare.push_back(c);
    return String(trimmed(bare).c_str());
}

FontField::FontField()
{
    list_get().options_set(listbox_option::SORTED, true);
    feature_button_add(String(), COMMAND_FONT_BROWSE, String("Browse for a font."), 0,
        &stock_image_get(StockImage::FontBrowse), String());
}

bool FontField::browse()
{
    // The picker copies this field's entries, so a list that has not been opened yet must be
    // filled first. An empty one would make FontPicker::spec_set fill in the TrueType families
    // instead of those of this field's filter.
    families_fill_if_needed();
    FontSpec spec;
    spec.face = font_field_face_from_text(text_get());
    FontPicker picker;
    picker.field_attach(*this);
    // On Cancel the field has not been touched yet.
    if (!picker.run(window_get(), spec, font_picker_flags::FACE_ONLY))
        return false;
    change_begin(true);
    if (!entry_select_by_text(spec.face))
        text_set(spec.face.data());
    change_end();
    focus_request(true);
    return true;
}

bool FontField::command_handle(int32_t id)
{
    if (id == COMMAND_FONT_BROWSE) {
        // A cancelled browse still counts as handled, so the result is dropped.
        browse();
        return true;
    }
    return ComboboxControl::command_handle(id);
}

bool FontField::key_down(int32_t key, uint32_t modifiers)
{
    if ((modifiers & KEY_MODIFIER_MASK) == INPUT_CTRL && (key == 'B' || key == 'b')) {
        // With the list open, Ctrl+B only closes it.
        if (list_shown())
            list_close();
        else
            browse();
        return true;
    }
    return ComboboxControl::key_down(key, modifiers);
}

void FontField::families_fill_if_needed()
{
    // Once the list holds entries, a later font_filter_set does not change them unless
    // refill_set(true) was called.
    if (list_get().count_get() > 0 && !m_refill)
        return;
    fonts_fill(m_font_filter);
}

void FontField::child_list_shown(Control* child, bool shown)
{
    // The drop-down reports its own opening here before it looks at its entries.
    if (child == this && shown)
        families_fill_if_needed();
    ComboboxControl::child_list_shown(child, shown);
}

// ---- The dialog builder's font field ----

FontField* DialogBuilder::font_field_add(uint32_t flags)
{
    return created<FontField>(flags);
}
