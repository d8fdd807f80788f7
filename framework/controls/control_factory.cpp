// Making and copying controls by type code; the control slot.

#include "framework/controls/control_factory.h"

#include "framework/controls/check_box.h"
#include "framework/controls/control.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table.h"

#include <new>
#include <typeinfo>
#include <utility>

// The caller owns the result. A type that is to be copied as well needs its case in control_clone
// too, since the two switches are independent.
Control* control_create_by_type(int32_t type)
{
    switch (type) {
    case CONTROL_TYPE_BUTTON:
        return new (std::nothrow) ButtonControl();
    case CONTROL_TYPE_CHECKBOX:
        return new (std::nothrow) CheckboxControl();
    case CONTROL_TYPE_RADIO:
        return new (std::nothrow) RadioControl();
    case CONTROL_TYPE_EDITBOX:
        return new (std::nothrow) EditboxControl();
    case CONTROL_TYPE_LISTBOX:
        return new (std::nothrow) ListboxControl();
    case CONTROL_TYPE_COMBOBOX:
        return new (std::nothrow) ComboboxControl();
    case CONTROL_TYPE_SCROLLBAR:
        return new (std::nothrow) ScrollbarControl();
    case CONTROL_TYPE_STATIC_EDITBOX:
        return new (std::nothrow) StaticEditbox();
    case CONTROL_TYPE_TABLE:
        return new (std::nothrow) TableControl();
    case CONTROL_TYPE_GLYPH_COMBOBOX:
        return new (std::nothrow) GlyphCombobox();
    default:
        return nullptr;
    }
}

namespace {

// The copy when the control is exactly of class T; null for a derived class.
template <typename T> Control* copy_exact(const Control& control)
{
    // typeid on the reference gives the class of the object itself. A derived class can carry the
    // same type code, and copying it as T would slice off its own members.
    if (typeid(control) != typeid(T))
        return nullptr;
    return new (std::nothrow) T(static_cast<const T&>(control));
}

// The list has no copy constructor of its own (its editor and feature buttons belong to one window): the
// copy takes the control part, the list's settings and its entries, as the drop-down's list is copied.
Control* listbox_copy(const Control& control)
{
    if (typeid(control) != typeid(ListboxControl))
        return nullptr;
    const auto& source = static_cast<const ListboxControl&>(control);
    auto* copy = new (std::nothrow) ListboxControl();
    if (!copy)
        return nullptr;
    // Assigns the base part only, through Control's own assignment; what the list adds is carried
    // over one setting at a time below. A new list setting therefore has to be added here, or
    // copies fall back to its default.
    static_cast<Control&>(*copy) = source;
    // All bits are switched off first, so that an option the constructor turns on does not survive
    // in the copy when the source has it off.
    copy->options_set(0xFFFFFFFFu, false);
    copy->options_set(source.options_get(), true);
    copy->flags2_set(0xFFFFFFFFu, false);
    copy->flags2_set(source.flags2_get(), true);
    copy->storage_mode_set(source.storage_mode_get());
    copy->contents_encoding_set(source.contents_encoding_get());
    copy->text_rule_set(source.text_rule_get());
    copy->preferred_rows_set(source.preferred_rows_get());
    copy->double_click_command_set(source.double_click_command_get());
    copy->current_glyph_set(source.current_glyph_get());
    copy->frame_margins_set(source.frame_margins_get());
    copy->text_padding_set(source.text_padding_get());
    copy->double_click_chooses_set(source.double_click_chooses_get());
    // The entries come after the settings, so the storage mode, encoding and text rule are already
    // in place when they arrive.
    copy->entries_copy(source);
    // The index refers to the entries just copied, so this has to come last. A negative index
    // means that no entry is current.
    if (source.current_index_get() >= 0)
        copy->current_set(source.current_index_get(), LIST_REASON_PROGRAM);
    return copy;
}

} // namespace

Control* control_clone(const Control* control)
{
    if (!control)
        return nullptr;
    // The type code only picks the candidate class; the helpers then compare the real class and
    // return null when it differs.
    switch (control->type_get()) {
    case CONTROL_TYPE_BUTTON:
        return copy_exact<ButtonControl>(*control);
    case CONTROL_TYPE_CHECKBOX:
        return copy_exact<CheckboxControl>(*control);
    case CONTROL_TYPE_RADIO:
        return copy_exact<RadioControl>(*control);
    case CONTROL_TYPE_EDITBOX:
        return copy_exact<EditboxControl>(*control);
    case CONTROL_TYPE_LISTBOX:
        return listbox_copy(*control);
    case CONTROL_TYPE_COMBOBOX:
        return copy_exact<ComboboxControl>(*control);
    case CONTROL_TYPE_SCROLLBAR:
        return copy_exact<ScrollbarControl>(*control);
    case CONTROL_TYPE_STATIC_EDITBOX:
        return copy_exact<StaticEditbox>(*control);
    case CONTROL_TYPE_GLYPH_COMBOBOX:
        return copy_exact<GlyphCombobox>(*control);
    // The table holds its rows, columns and cell editors for one window and cannot be copied.
    case CONTROL_TYPE_TABLE:
    default:
        return nullptr;
    }
}

// The member initialisers have already made this slot empty, so the assignment finds nothing to
// release.
ControlSlot::ControlSlot(const ControlSlot& other)
{
    *this = other;
}

ControlSlot& ControlSlot::operator=(const ControlSlot& other)
{
    // Without this test, assigning an owning slot to itself would delete its control and hold a
    // clone instead, leaving other pointers to the old one dangling.
    if (this == &other)
        return *this;
    // The clone is made before set releases the old control. When the control cannot be cloned,
    // the slot ends up empty and not owning.
    if (other.m_owned)
        set(control_clone(other.m_control), true);
    else
        set(other.m_control, false);
    return *this;
}

// The source is left empty and not owning, so exactly one slot deletes the control.
ControlSlot::ControlSlot(ControlSlot&& other) noexcept
    : m_control(std::exchange(other.m_control, nullptr))
    , m_owned(std::exchange(other.m_owned, false))
{
}

ControlSlot& ControlSlot::operator=(ControlSlot&& other) noexcept
{
    // On a move to itself, release would delete the very control that is to be kept.
    if (this != &other) {
        release();
        m_control = std::exchange(other.m_control, nullptr);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

void ControlSlot::set(Control* control, bool owned)
{
    // Setting the control already held changes only the ownership; releasing first would delete
    // it. set(get(), false) thus gives up ownership without deleting the control.
    if (control == m_control) {
        m_owned = owned && control;
        return;
    }
    release();
    m_control = control;
    // An empty slot never counts as owning, whatever the caller passed.
    m_owned = owned && control;
}

void ControlSlot::release()
{
    // The pointer is cleared before the delete, so code run by the control's destructor finds the
    // slot empty and cannot reach the dying control through it.
    Control* old = std::exchange(m_control, nullptr);
    if (m_owned)
        delete old;
    m_owned = false;
}
