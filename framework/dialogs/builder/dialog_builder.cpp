// The dialog builder: creating, recording and placing a dialog's controls.

#include "framework/dialogs/builder/dialog_builder.h"

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/panel.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table.h"
#include "framework/controls/tool_button.h"
#include "framework/controls/window.h"
#include "framework/core/var.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/bars/button_drawer.h"
#include "framework/dialogs/bars/drawer.h"
#include "framework/dialogs/builder/small_controls.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/stock_images.h"

#include <algorithm>

namespace {

constexpr int32_t VALUE_OUT_OF_RANGE = int32_t(0x80000000);
constexpr double STANDARD_ROW_SPACER = 0.7;
constexpr float SCROLLBAR_THICKNESS = 1.136f;
// Handed to the label's text box by static_add, which takes 0 to mean that the alignment stays as
// the control made it. A constant added here must therefore not be 0.
constexpr int32_t ALIGN_CENTERED = 97;
constexpr int32_t ALIGN_RIGHT = 98;

// The caption with its first backquote (the mnemonic mark) removed.
String balloon_title_from(const String& caption)
{
    // The work is done on a copy, because button_finish gives the untouched caption, mark
    // included, to the button itself. "Save `As" becomes "Save As" here. A second backquote would
    // stay, since one byte at the first mark is removed.
    String title = caption;
    const int32_t mark = title.find_char('`', 0);
    if (mark >= 0)
        title.replace_bytes(mark, 1, nullptr, 0);
    return title;
}

} // namespace

DialogBuilder::DialogBuilder()
{
    // The terminator has to be there before the first control_add, which inserts at count() - 1.
    // With an empty list that index, and arrange_count as well, would be -1.
    arrange_terminate();
}

DialogBuilder::~DialogBuilder()
{
    // The controls belong to the builder, so the pointers that its add operations answered must
    // not be used after this.
    clear();
}

// Leaves the list with the terminator alone. Its count is therefore at least 1, which control_add
// and arrange_count both rely on when they subtract 1.
void DialogBuilder::arrange_terminate()
{
    m_arrange.clear();
    m_arrange.add(ControlPosition {});
}

// ---- Virtual operations ----

Control* DialogBuilder::control_find(const String& name)
{
    // Without this test an empty name would match the first control that has no name of its own.
    if (name.is_empty())
        return nullptr;
    for (int32_t i = 0; i < m_controls.count(); ++i) {
        Control* control = m_controls.data()[i];
        if (control && control->name_get() == name)
            return control;
    }
    return nullptr;
}

// ---- Core and containers ----

Control* DialogBuilder::control_add(Control* control, uint32_t flags)
{
    if (!control)
        return nullptr;
    // Recording comes before the question of where the control goes, so a control's index is its
    // place in the order of creation, whether it ends up in a container, in the arrange list or in
    // neither. The value texts use the same index.
    m_controls.add(control);
    // While a container is open, the control goes to that container with its flags. It does not
    // enter the arrange list, and control_added is not called for it.
    if (ContainerRecord* record = container_innermost()) {
        switch (record->kind) {
        case CONTAINER_CHECKBOX:
            static_cast<CheckboxControl*>(record->container)->children_add({ { control, flags } });
            break;
        case CONTAINER_GROUPBOX:
            static_cast<GroupboxControl*>(record->container)->item_add(control, flags);
            break;
        case CONTAINER_BAR_DRAWER:
        case CONTAINER_BUTTON_DRAWER:
            // Controls before the first folder have no place in the drawer: only recorded.
            if (record->folder_index >= 0)
                static_cast<DrawerControl*>(record->container)
                    ->controls_add(record->folder_index, { { control, flags } });
            break;
        default:
            // The drawers take their controls through their own adders; any other record only records.
            break;
        }
        return control;
    }
    // The control is still recorded, so it can be found, has a value slot and is deleted by clear;
    // it just gets no place and no control_added call.
    if (flags & BUILDER_NOT_ARRANGED)
        return control;
    // Inserts in front of the terminator. With A, B and the null entry the count is 3, so C goes
    // in at index 2 and the list reads A, B, C, null.
    m_arrange.insert_at(m_arrange.count() - 1, ControlPosition { control, flags });
    control_added(control, flags);
    return control;
}

// A box passed in becomes the builder's property, because control_add records it and clear deletes
// it. The group stays open until container_end, and the controls added in between become its
// items.
GroupboxControl* DialogBuilder::group_begin(uint32_t flags, const String& caption, GroupboxControl* box)
{
    if (!box)
        box = new GroupboxControl();
    box->text_set(caption.is_empty() ? "" : caption.data());
    // The group takes only the height of its content.
    box->state_set(control_state::VERTICAL, false);
    // The box must be added before its record is pushed. This way it lands in the container that
    // was open so far, or in the arrange list; pushed first, it would be handed to itself as an
    // item.
    control_add(box, flags);
    container_push(CONTAINER_GROUPBOX, box);
    return box;
}

CheckboxControl* DialogBuilder::checkbox_group_begin(uint32_t flags, const String& caption)
{
    // The check box goes into the surrounding container first and becomes the innermost one
    // afterwards, in the same order as in group_begin. The caller closes it with container_end.
    CheckboxControl* box = checkbox_add(flags, caption);
    container_push(CONTAINER_CHECKBOX, box);
    return box;
}

CheckboxControl* DialogBuilder::checkbox_container_begin()
{
    Control* last = control_last();
    // The type test is what makes the cast below valid. It looks at the last recorded control, so
    // this has to be called before another control is added. On null nothing was opened, and a
    // container_end by the caller would close an outer container instead.
    if (!last || last->type_get() != CONTROL_TYPE_CHECKBOX)
        return nullptr;
    container_push(CONTAINER_CHECKBOX, last);
    return static_cast<CheckboxControl*>(last);
}

// Finds a control that was placed directly in the dialog. One that went into a container, or was
// added with BUILDER_NOT_ARRANGED, is not in this list and gives false.
bool DialogBuilder::arranged_flags_set(const Control* control, uint32_t flags)
{
    for (int32_t i = 0; i < m_arrange.count(); ++i)
        if (m_arrange.data()[i].control == control) {
            m_arrange.data()[i].flags = flags;
            return true;
        }
    return false;
}

BarDrawerControl* DialogBuilder::bar_begin(uint32_t flags)
{
    auto* drawer = new BarDrawerControl();
    control_add(drawer, flags);
    // The folder index -1 means that no folder exists yet. Until folder_begin stores a real index,
    // control_add records controls without giving them to the drawer.
    container_push(CONTAINER_BAR_DRAWER, drawer, -1);
    return drawer;
}

void DialogBuilder::folder_begin(const String& caption, const String& help_topic)
{
    // The drawer itself has to be the innermost container. If a group box inside the current
    // folder is still open, the call does nothing, so such a group must be ended first.
    ContainerRecord* record = container_innermost();
    if (!record || (record->kind != CONTAINER_BAR_DRAWER && record->kind != CONTAINER_BUTTON_DRAWER))
        return;
    auto* drawer = static_cast<DrawerControl*>(record->container);
    // Later calls of control_add read this index, so storing it redirects the controls that follow
    // into the new folder. Earlier folders keep what they have.
    record->folder_index = drawer->folder_add(caption, help_topic, nullptr);
}

FancyTextControl* DialogBuilder::fancy_text_add(uint32_t flags, const String& text)
{
    auto* fancy = new FancyTextControl();
    control_add(fancy, flags);
    fancy->text_set(text.data());
    return fancy;
}

void DialogBuilder::bar_end()
{
    // The kind is tested so that a group left open inside the drawer is not closed by mistake. In
    // that case the drawer stays open too, until the group has been ended and this is called
    // again.
    if (ContainerRecord* record = container_innermost(); record && record->kind == CONTAINER_BAR_DRAWER)
        container_end();
}

void DialogBuilder::container_push(int32_t kind, Control* container, int32_t folder_index)
{
    // The record borrows the control. Closing the container drops the record, while the control
    // lives on in m_controls.
    m_containers.add(ContainerRecord { kind, container, folder_index });
}

void DialogBuilder::container_end()
{
    m_containers.remove_last();
}

ContainerRecord* DialogBuilder::container_innermost()
{
    // The pointer leads to the record in the list, which lets folder_begin change the open
    // drawer's folder index in place. Do not keep it past the container_end that removes the
    // record.
    return m_containers.last();
}

// ---- Buttons ----

ButtonControl* DialogBuilder::button_finish(ButtonControl* button, uint32_t flags, const String& caption)
{
    control_add(button, flags);
    button->text_set(caption.data());
    // The switch is read once, while the button is being made. Turning it on or off later leaves
    // existing buttons at their size.
    if (m_large_buttons)
        button->font_scale_set(BUILDER_LARGE_BUTTON_FACTOR);
    // The balloon shows the caption without its mnemonic mark, while the text set above keeps it.
    // The title does not follow later text changes, so code that gives the button a new text must
    // set the title as well.
    button->balloon_title_set(balloon_title_from(caption));
    return button;
}

ButtonControl* DialogBuilder::button_add(uint32_t flags, const String& caption)
{
    return button_finish(new ButtonControl(), flags, caption);
}

ButtonControl* DialogBuilder::button_image_add(uint32_t flags, const String& caption, CommandImage* image)
{
    ButtonControl* button = button_add(flags, caption);
    button->image_set(image);
    return button;
}

ButtonControl* DialogBuilder::stock_button_add(uint32_t flags, const char* caption, const char* image)
{
    return button_image_add(flags, caption, stock_image_named(image));
}

ButtonControl* DialogBuilder::ok_button_plain_add(uint32_t flags)
{
    // The plain form has just a caption and a stock picture. ok_button_add leaves the rest to the
    // button's own ok_setup instead, and the two Cancel forms differ in the same way.
    return stock_button_add(flags, "OK", "Accept");
}

ButtonControl* DialogBuilder::ok_button_add(uint32_t flags)
{
    ButtonControl* button = button_add(flags, "OK");
    button->ok_setup();
    return button;
}

ButtonControl* DialogBuilder::begin_button_add(uint32_t flags)
{
    return stock_button_add(flags, "Begin", "Accept");
}

ButtonControl* DialogBuilder::cancel_button_plain_add(uint32_t flags)
{
    return stock_button_add(flags, "Cancel", "Cancel");
}

ButtonControl* DialogBuilder::cancel_button_add(uint32_t flags)
{
    ButtonControl* button = button_add(flags, "Cancel");
    button->cancel_setup();
    return button;
}

ButtonControl* DialogBuilder::exit_button_add(uint32_t flags)
{
    return stock_button_add(flags, "Exit", "Exit");
}

ButtonControl* DialogBuilder::help_button_add(uint32_t flags, const String& topic)
{
    ButtonControl* button = button_add(flags, "Help");
    button->help_setup(topic);
    return button;
}

ToolButtonControl* DialogBuilder::tool_button_add(uint32_t flags, const String& caption, CommandImage* image)
{
    auto* button = new ToolButtonControl();
    // button_finish answers the base type, so its result is left unused and the pointer of the
    // derived type is returned.
    button_finish(button, flags, caption);
    button->image_set(image);
    return button;
}

// ---- Check boxes, fields and texts ----

CheckboxControl* DialogBuilder::checkbox_add(uint32_t flags, const String& caption)
{
    auto* box = created<CheckboxControl>(flags);
    box->text_set(caption.data());
    return box;
}

RadioControl* DialogBuilder::radio_add(uint32_t flags, const String& caption)
{
    auto* radio = created<RadioControl>(flags);
    radio->text_set(caption.data());
    return radio;
}

EditboxControl* DialogBuilder::editbox_add(uint32_t flags)
{
    return created<EditboxControl>(flags);
}

EditboxControl* DialogBuilder::editbox_wide_add(uint32_t flags)
{
    EditboxControl* edit = editbox_add(flags);
    edit->wide_storage_set();
    return edit;
}

// The shared maker behind the text, label and description operations. With wide set, the text is
// read through data_wide, so the String must already hold UTF-16; nothing is converted here.
StaticEditbox* DialogBuilder::static_add(uint32_t flags, const String& text, bool wide, int32_t alignment)
{
    auto* label = created<StaticEditbox>(flags);
    if (alignment)
        label->text_box.alignment_set(alignment);
    if (wide) {
        label->wide_storage_set();
        label->text_set_wide(text.data_wide());
    } else {
        label->text_set(text.data());
    }
    return label;
}

StaticEditbox* DialogBuilder::text_add(uint32_t flags, const String& text)
{
    return static_add(flags, text, false, 0);
}

StaticEditbox* DialogBuilder::text_wide_add(uint32_t flags, const String& text)
{
    return static_add(flags, text, true, 0);
}

StaticEditbox* DialogBuilder::text_centered_add(uint32_t flags, const String& text)
{
    return static_add(flags, text, false, ALIGN_CENTERED);
}

StaticEditbox* DialogBuilder::label_add(uint32_t flags, const String& text)
{
    return static_add(flags, text, false, ALIGN_RIGHT);
}

StaticEditbox* DialogBuilder::description_add(const String& text)
{
    // A description starts a row of its own, which is why these two operations take no flags.
    StaticEditbox* label = static_add(ROW_NEW, text, false, 0);
    label->description_style_set();
    return label;
}

StaticEditbox* DialogBuilder::description_wide_add(const String& text)
{
    StaticEditbox* label = static_add(ROW_NEW, text, true, 0);
    label->description_style_set();
    return label;
}

// ---- Lists and drop-downs ----

ComboboxControl* DialogBuilder::combobox_add(uint32_t flags)
{
    auto* combo = created<ComboboxControl>(flags);
    // The bit is added with |= so that the options the constructor set are kept.
    combo->combo_flags_value |= combo_flags::CLEAR_LIST_OPTION;
    return combo;
}

ComboboxControl* DialogBuilder::combobox_fixed_add(uint32_t flags)
{
    return created<ComboboxControl>(flags, true);
}

ComboboxControl* DialogBuilder::combobox_fixed_unicode_add(uint32_t flags)
{
    ComboboxControl* combo = combobox_fixed_add(flags);
    combo->unicode_set(LIST_TEXT_UTF16);
    return combo;
}

HistoryCombobox* DialogBuilder::history_add(uint32_t flags)
{
    return created<HistoryCombobox>(flags);
}

GlyphCombobox* DialogBuilder::glyph_add(uint32_t flags)
{
    return created<GlyphCombobox>(flags);
}

ListboxControl* DialogBuilder::listbox_add(uint32_t flags)
{
    auto* list = created<ListboxControl>(flags);
    list->storage_mode_set(LIST_STORE_TEXT);
    return list;
}

// ---- Bars, dividers, spacers ----

ScrollbarControl* DialogBuilder::scrollbar_add(uint32_t flags)
{
    auto* bar = created<ScrollbarControl>(flags);
    bar->vertical_set(false);
    bar->thickness_override_set(SCROLLBAR_THICKNESS);
    return bar;
}

TableControl* DialogBuilder::table_add(uint32_t flags)
{
    return created<TableControl>(flags);
}

DividerControl* DialogBuilder::divider_add(uint32_t flags)
{
    return created<DividerControl>(flags);
}

DividerControl* DialogBuilder::button_divider_add(uint32_t flags)
{
    // The switch outlives this row: clear does not reset it, so a builder that is filled again
    // goes on making large buttons until large_buttons_set(false) is called.
    m_large_buttons = true;
    return divider_add(flags);
}

SpacerControl* DialogBuilder::spacer_add(double height)
{
    auto* spacer = created<SpacerControl>(ROW_NEW);
    spacer->height_set(height);
    return spacer;
}

SplitterControl* DialogBuilder::splitter_add(double fraction)
{
    // Flags of 0 leave out ROW_NEW, so unlike a spacer the splitter does not ask for a new row.
    auto* splitter = created<SplitterControl>(0);
    splitter->fraction_set(std::clamp(fraction, 0.0, 1.0));
    return splitter;
}

// ---- The standard bottom row ----

ButtonControl* DialogBuilder::buttons_standard_add(uint32_t options)
{
    using namespace standard_buttons;
    // The steps follow the order on screen: spacer, divider, group, buttons. Options of
    // OK_DEFAULT, HELP and GROUPED together (0x91) give a divider, then a group box with a default
    // OK, a Cancel and a Help button.
    if (options & SPACER)
        spacer_add(STANDARD_ROW_SPACER);
    // The divider has to come before the buttons, since button_divider_add also switches on the
    // large size that button_finish reads.
    if (!(options & NO_DIVIDER))
        button_divider_add(ROW_NEW);
    if (options & GROUPED) {
        // The group is opened without a caption, and the buttons made below fall into it as the
        // innermost container.
        GroupboxControl* group = group_begin(ROW_NEW, String());
        group->padding_fixed_set(true);
    }
    // OK alone carries the row flags. Cancel and Help are added with 0 and so continue the row
    // that it starts.
    ButtonControl* ok = ok_button_add(ROW_COLLECT_BUTTONS | ROW_NEW);
    if (options & OK_DEFAULT)
        ok->default_set(true);
    if (options & BEGIN) {
        // The button was set up as an OK button and stays one; just its wording changes. Its
        // balloon title was taken from "OK" when it was made, so it has to be replaced too.
        ok->text_set("Begin");
        ok->balloon_title_set("Begin");
    }
    if (!(options & NO_CANCEL))
        cancel_button_add(0);
    if (options & HELP)
        help_button_add(0, String());
    // Closes the group opened above. Both tests must stay the same, or this would end a container
    // that belongs to the caller.
    if (options & GROUPED)
        container_end();
    return ok;
}

// ---- Created controls and their values ----

Control* DialogBuilder::control_at(int32_t index) const
{
    return index >= 0 && index < m_controls.count() ? m_controls.data()[index] : nullptr;
}

Control* DialogBuilder::control_last() const
{
    return m_controls.count() > 0 ? m_controls.data()[m_controls.count() - 1] : nullptr;
}

int32_t DialogBuilder::control_index(const Control* control) const
{
    if (!control)
        return -1;
    // Compares addresses, not names. The index found is also the one under which values_collect
    // stores the control's text.
    for (int32_t i = 0; i < m_controls.count(); ++i)
        if (m_controls.data()[i] == control)
            return i;
    return -1;
}

int32_t DialogBuilder::control_int(int32_t index) const
{
    Control* control = control_at(index);
    if (!control)
        return VALUE_OUT_OF_RANGE;
    // A list-only drop-down is asked for its value, not its text, because the text shown may hold
    // no number or a different one. An editable drop-down falls through to the text search below,
    // where "Size 12" gives 12.
    if (auto* combo = dynamic_cast<ComboboxControl*>(control); combo && !combo->editable_is()) {
        Var value;
        combo->value_get(value);
        return value.to_int();
    }
    const String text = control->text_get();
    // In UTF-16 a digit is followed by a zero byte, so "12" is not two neighbouring digit bytes
    // and needs the wide search.
    if (auto* edit = dynamic_cast<EditboxControl*>(control); edit && edit->wide_is())
        return text.find_int_wide(0);
    return text.find_int(0);
}

void DialogBuilder::controls_window_set(Window* window)
{
    if (!window)
        return;
    // Runs over the record list and not the arrange list, so that controls inside containers and
    // those left out of the arrangement get their window too.
    for (int32_t i = 0; i < m_controls.count(); ++i)
        m_controls.data()[i]->window_set(window);
}

void DialogBuilder::value_text_set(int32_t index, const char* text)
{
    // A null text is stored as an empty one.
    value_text_set_string(index, String(text ? text : ""));
}

void DialogBuilder::value_text_set_string(int32_t index, const String& text)
{
    // The limit is the number of controls, not of stored values: a slot may be set before it
    // exists, and the loop below creates it.
    if (index < 0 || index >= m_controls.count())
        return;
    // Fills the gap with empty texts so that the slot at the index exists. With one value stored
    // and index 3, three are added and the count becomes 4.
    while (m_values.count() <= index)
        m_values.add(String());
    *m_values.at(index) = text;
}

String DialogBuilder::value_text_get(int32_t index) const
{
    // The value list can be shorter than the control list, since it grows just as far as the
    // highest index set. A control beyond its end reads as empty.
    if (index < 0 || index >= m_values.count())
        return String();
    // The cast is needed to call at() on the member of a const object. The text is merely read,
    // and the caller gets a copy.
    return *const_cast<Deque<String>&>(m_values).at(index);
}

void DialogBuilder::values_collect()
{
    for (int32_t i = 0; i < m_controls.count(); ++i) {
        Control* control = m_controls.data()[i];
        switch (control->type_get()) {
        case CONTROL_TYPE_CHECKBOX:
        case CONTROL_TYPE_RADIO:
            // An unticked box stores an empty text, which replaces a tick left from an earlier
            // collection.
            value_text_set(i, control->checked_is() ? BUILDER_VALUE_TICKED : "");
            break;
        case CONTROL_TYPE_EDITBOX:
            value_text_set_string(i, control->text_get());
            break;
        case CONTROL_TYPE_LISTBOX:
        case CONTROL_TYPE_COMBOBOX:
        case CONTROL_TYPE_COLOR:
        case CONTROL_TYPE_GLYPH_COMBOBOX: {
            Var value;
            // These kinds are read through their value, which need not be the text they show, and
            // it is then turned into text.
            control->value_get(value);
            value_text_set_string(i, value.to_string());
            break;
        }
        case CONTROL_TYPE_SCROLLBAR: {
            String number;
            // The scrollbar's own value_get answers a number directly, hence the cast; the number
            // is stored in decimal, so 40 becomes "40".
            number.assign_format("%d", static_cast<ScrollbarControl*>(control)->value_get());
            value_text_set_string(i, number);
            break;
        }
        default:
            // Buttons, labels and the other kinds leave their slot alone, so a text put there with
            // value_text_set survives the collection.
            break;
        }
    }
}

void DialogBuilder::clear()
{
    // The focus control is one of those deleted below or belongs to someone else; either way the
    // pointer is borrowed and is dropped without a delete.
    m_focus = nullptr;
    // Controls inside containers are in this list as well, so one pass reaches them all. It also
    // means that a control may be passed to control_add once only and must not be deleted
    // elsewhere while it is recorded.
    for (int32_t i = 0; i < m_controls.count(); ++i)
        delete m_controls.data()[i];
    m_controls.clear();
    // The entries now point to deleted controls. Putting the terminator back, instead of just
    // emptying the list, lets the builder take new controls at once.
    arrange_terminate();
    m_values.clear();
    m_containers.clear();
}

// ---- Image controls ----

CommandImageControl* DialogBuilder::image_add(
    uint32_t flags, CommandImage* image, double size, bool transparent)
{
    auto* control = new CommandImageControl(image);
    control_add(control, flags);
    control->transparent_set(transparent);
    // A size of 0 or less leaves the control's height as it is. The size counts in control-font
    // sizes and is converted to pixels here.
    if (size > 0)
        control->height_set(em_pixels_get(size, nullptr));
    return control;
}

DibImageControl* DialogBuilder::image_owned_add(uint32_t flags)
{
    auto* control = new DibImageControl();
    control_add(control, flags);
    return control;
}

EmbeddedImageControl* DialogBuilder::embedded_image_add(uint32_t flags)
{
    auto* control = new EmbeddedImageControl();
    control_add(control, flags);
    return control;
}
