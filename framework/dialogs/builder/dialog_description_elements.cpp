// The dialog description language above the scanner: every element becomes builder calls. The element's
// own properties are applied first, then the properties every control shares (dependency, font style and
// size, focus, balloon help, help topic, settings name).

#include "framework/controls/check_box.h"
#include "framework/controls/control.h"
#include "framework/controls/divider.h"
#include "framework/controls/editbox/charset_combobox.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/glyph_combobox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/memory_stream.h"
#include "framework/core/var.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_description_internal.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/builder/small_controls.h"
#include "framework/dialogs/pickers/color_control.h"
#include "framework/dialogs/pickers/drop_boxes.h"
#include "framework/dialogs/pickers/font_field.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/drawing/stock_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace dialog_description;

namespace {

// These bits are ORed into an element's own layout flags or passed alone for containers.
// FLAG_CENTERED_BUTTON already contains the FLAG_FIXED_WIDTH bit (0x1100080 includes 0x1000000),
// so a centered button also carries that bit.
constexpr uint32_t FLAG_FIXED_WIDTH = 0x1000000;
constexpr uint32_t FLAG_BUTTON_GROUP = 0x80000000;
constexpr uint32_t FLAG_CENTERED_BUTTON = 0x1100080;
constexpr uint32_t FLAG_NEW_ROW = 0x400000;
constexpr int32_t DIALOG_DESCRIPTION_ELEMENTS_ALIGN_CENTERED = 97;
constexpr int32_t DIALOG_DESCRIPTION_ELEMENTS_ALIGN_RIGHT = 98;
// Separate bits, because common_apply adds each style with its own call: bold and underline
// together come to 1 + 4 = 5.
constexpr int32_t STYLE_BOLD = 1;
constexpr int32_t STYLE_ITALICS = 2;
constexpr int32_t STYLE_UNDERLINE = 4;

// The command numbers that list_create gives to a list's feature buttons.
constexpr int32_t COMMAND_LIST_ADD = 11325;
constexpr int32_t DESCRIPTION_LIST_DELETE = 11327;
constexpr int32_t COMMAND_LIST_MOVE_UP = 11018;
constexpr int32_t COMMAND_LIST_MOVE_DOWN = 11019;
constexpr int32_t DESCRIPTION_LIST_RENAME = 11345;

// The storage codes of a list's storage keyword; other texts keep the text storage.
constexpr int32_t LIST_STORAGE_TEXT = 2;

// The help topic a control gives itself: its text, trimmed, without one trailing ':'.
String own_help_topic(const Control& control)
{
    // Trimming comes first so that a colon followed by blanks is still the last character: "Name:
    // " becomes "Name". Only one colon goes, so "Name::" becomes "Name:". The emptiness test keeps
    // the index length - 1 from going below zero.
    String topic = description_trimmed(control.text_get());
    if (!topic.is_empty() && topic.data()[topic.length() - 1] == ':')
        topic = topic.mid(0, topic.length() - 1);
    return topic;
}

// Turns the elements into builder calls.
class ElementBuilder : public DescriptionSink {
public:
    explicit ElementBuilder(DialogBuilder& builder)
        : m_builder(builder)
    {
    }

    // Returns false when the element cannot be built. The refusal text is filled only where a
    // specific reason is known; an unknown element type leaves it as it came in.
    bool element_create(DescriptionElement& element, String& refusal) override;

private:
    Control* text_create(const DescriptionElement& element, String& refusal);
    Control* edit_create(const DescriptionElement& element, String& refusal);
    Control* checkbox_create(const DescriptionElement& element);
    Control* button_create(const DescriptionElement& element);
    Control* radio_create(const DescriptionElement& element);
    Control* combo_create(const DescriptionElement& element);
    Control* list_create(const DescriptionElement& element);
    Control* scroll_create(const DescriptionElement& element);
    Control* color_create(const DescriptionElement& element);
    void common_apply(Control& control, const DescriptionProperties& properties);
    void dependency_apply(Control& control, const DescriptionProperties& properties);

    // Held by reference, so the builder must outlive this object; description_parse creates the
    // object on its stack for a single scan.
    DialogBuilder& m_builder;
};

// The filters of a file field's filespec numbers; other numbers keep the field's own filter. The field
// borrows the text, so it lives as long as the program.
void description_file_filter_apply(FileField& field, int32_t number)
{
    static const String TEXT_FILES("Text Files (*.txt)|*.txt");
    static const String LOG_FILES("Text Log Files (*.log;*.txt)|*.log;*.txt");
    static const String IMAGE_FILES("Image Files (*.jpg;*.gif;*.png)|*.jpg;*.gif;*.png");
    static const String HTML_FILES("HTML Files (*.htm;*.html)|*.htm;*.html");
    switch (number) {
    case 1:
        field.filter_set(&TEXT_FILES);
        break;
    case 2:
        field.filter_set(&LOG_FILES);
        break;
    case 3:
        field.filter_set(&IMAGE_FILES);
        break;
    case 4:
        // This case goes through open_setup, which takes "htm" and an empty string besides the
        // filter; the others replace only the filter. A number such as 0 or 5 reaches the default
        // case and changes nothing.
        field.open_setup(&HTML_FILES, String("htm"), String());
        break;
    default:
        break;
    }
}

// One pointer for the whole program, shared by all builders. While it is null, texture elements
// are refused.
DialogBuilder::TextureControlMaker g_texture_control_maker = nullptr;

// A form whose control this program does not have: refused by name.
bool refuse(String& refusal, const char* form)
{
    // The constant false result lets a caller fill the refusal and fail in a single return
    // statement.
    refusal = "Element not available: ";
    refusal.append(form);
    return false;
}

// Dispatches on the element's type word. Forms that create a control leave it in `control` and
// fall through to common_apply at the end; container forms return early, so they must apply
// whatever properties they support themselves.
bool ElementBuilder::element_create(DescriptionElement& element, String& refusal)
{
    const String& type = element.type;
    const DescriptionProperties& properties = element.properties;
    // Read here for the container forms, which need it as a group or folder title. The creating
    // methods read the text property again for themselves.
    const String text = properties.text_get("text");
    Control* control = nullptr;
    if (type.equals_cstr("text")) {
        control = text_create(element, refusal);
    } else if (type.equals_cstr("edit")) {
        control = edit_create(element, refusal);
    } else if (type.equals_cstr("checkbox")) {
        control = checkbox_create(element);
    } else if (type.equals_cstr("button")) {
        control = button_create(element);
    } else if (type.equals_cstr("radio")) {
        control = radio_create(element);
    } else if (type.equals_cstr("divider")) {
        control = m_builder.divider_add(element.layout_flags);
    } else if (type.equals_cstr("combo")) {
        control = combo_create(element);
    } else if (type.equals_cstr("list")) {
        control = list_create(element);
    } else if (type.equals_cstr("scroll")) {
        control = scroll_create(element);
    } else if (type.equals_cstr("glyph")) {
        control = m_builder.glyph_add(element.layout_flags);
    } else if (type.equals_cstr("color")) {
        control = color_create(element);
    } else if (type.equals_cstr("group-start")) {
        // Groups start with FLAG_NEW_ROW alone; the element's own layout flags are not passed on.
        m_builder.group_begin(FLAG_NEW_ROW, text);
        return true;
    } else if (type.equals_cstr("cb-start")) {
        m_builder.checkbox_container_begin();
        return true;
    } else if (type.equals_cstr("group-stop") || type.equals_cstr("cb-stop")) {
        m_builder.container_end();
        return true;
    } else if (type.equals_cstr("bar-start")) {
        // A drawer with one row of tabs; its folders follow.
        BarDrawerControl* drawer
            = m_builder.bar_begin(FLAG_NEW_ROW); // the layout properties do not apply to a bar
        // Called here because this branch returns before the shared call at the end. The other
        // container forms do not receive the shared properties.
        common_apply(*drawer, properties);
        return true;
    } else if (type.equals_cstr("folder-start") || type.equals_cstr("bar-stop")) {
        // May be null when no container is open, hence the test before its kind is read.
        ContainerRecord* record = m_builder.container_innermost();
        const bool in_drawer = record != nullptr && record->kind == CONTAINER_BAR_DRAWER;
        if (type.equals_cstr("bar-stop")) {
            // Only a drawer closes here; another open container stays open.
            m_builder.bar_end();
            return true;
        }
        // Only the innermost container is examined, so a folder must start directly in the drawer;
        // a container of another kind still open inside the drawer also leads to this refusal.
        if (!in_drawer) {
            refusal = "folder-start outside bar-start";
            return false;
        }
        // The help property is passed along here because a folder never reaches common_apply.
        m_builder.folder_begin(text, properties.text_get("help"));
        return true;
    } else if (type.equals_cstr("texture")) {
        // The chooser lives in a higher layer; a program without it refuses the element by name, so
        // that a description using it fails where it stands.
        if (!g_texture_control_maker)
            return refuse(refusal, "texture");
        // The maker is called once per element, so each texture element gets its own control,
        // which is then placed with the element's layout flags like the others.
        control = m_builder.control_add(g_texture_control_maker(), element.layout_flags);
    } else {
        return false;
    }
    // A creating method that returns null makes the element fail here, before common_apply would
    // dereference the pointer.
    if (!control)
        return false;
    // Has to follow the creating method: the help value "~*~" takes its topic from the control's
    // text, which must be set by then.
    common_apply(*control, properties);
    return true;
}

// A colour field: `format` chooses its text format (hexadecimal unless given), `color` its first colour
// read in that format.
Control* ElementBuilder::color_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    ColorControl* field = m_builder.color_add(element.layout_flags);
    // The format is set before the colour because the colour text is read according to it.
    field->value_format_set(properties.number_get("format", COLOR_VALUE_HEX));
    if (const String* initial = properties.find("color")) {
        // Read back from the field rather than from the property, so that the parsing below agrees
        // with the format the field really holds.
        const int32_t format = field->value_format_get();
        const bool text = format == COLOR_VALUE_HEX || format == COLOR_VALUE_DECIMAL;
        // Hexadecimal and decimal formats are parsed as colour text; any other format takes the
        // property as a plain integer whose bits form the colour, so "-1" becomes 0xFFFFFFFF. The
        // flags keep this initial value out of undo and notification.
        field->color_set(
            text ? ColorControl::text_parse(*initial, format) : Color(uint32_t(initial->to_int())),
            color_set_flags::NO_UNDO | color_set_flags::NO_NOTIFY);
    }
    return field;
}

Control* ElementBuilder::text_create(const DescriptionElement& element, String& refusal)
{
    const DescriptionProperties& properties = element.properties;
    // The fancy property selects a different control class with its own alignment constants, which
    // is why the alignment code exists twice. In both versions center wins when right is given
    // too.
    if (properties.has("fancy")) {
        FancyTextControl* fancy
            = m_builder.fancy_text_add(element.layout_flags | FLAG_FIXED_WIDTH, properties.text_get("text"));
        if (properties.has("center"))
            fancy->alignment_set(FancyTextControl::ALIGN_CENTER);
        else if (properties.has("right"))
            fancy->alignment_set(FancyTextControl::ALIGN_RIGHT);
        return fancy;
    }
    StaticEditbox* label
        = m_builder.text_add(element.layout_flags | FLAG_FIXED_WIDTH, properties.text_get("text"));
    if (properties.has("center"))
        label->text_box.alignment_set(DIALOG_DESCRIPTION_ELEMENTS_ALIGN_CENTERED);
    else if (properties.has("right"))
        label->text_box.alignment_set(DIALOG_DESCRIPTION_ELEMENTS_ALIGN_RIGHT);
    // Only the value 1 has an effect, and only on plain labels; a fancy text has already returned
    // above.
    if (properties.number_get("style", 0) == 1)
        label->description_style_set();
    return label;
}

Control* ElementBuilder::edit_create(const DescriptionElement& element, String& refusal)
{
    const DescriptionProperties& properties = element.properties;
    EditboxControl* edit = nullptr;
    // The kind of field is chosen by precedence: dirspec wins over filespec, and filespec together
    // with multiline gives a file list instead of a single file field. The filespec number selects
    // a filter only for the single field.
    if (properties.has("dirspec")) {
        edit = m_builder.folder_field_add(element.layout_flags);
    } else if (properties.has("filespec")) {
        if (properties.has("multiline")) {
            FileListDropBox* list = m_builder.file_list_add(element.layout_flags);
            list->browse_button_show();
            edit = list;
        } else {
            FileField* field = m_builder.file_field_add(element.layout_flags);
            description_file_filter_apply(*field, properties.number_get("filespec", 0));
            edit = field;
        }
    } else {
        edit = m_builder.editbox_add(element.layout_flags);
    }
    // A folder field stays single-line even if multiline is given. A file list does get this setup
    // in addition to its browse button.
    if (properties.has("multiline") && !properties.has("dirspec")) {
        edit->multi_line_set(true);
        const int32_t lines = properties.number_get("multiline", 0);
        // A positive number fixes the height in rows, and VERTICAL is cleared along with it. With
        // zero or a negative number the field is still multi-line but keeps its default rows.
        if (lines > 0) {
            edit->rows = lines;
            edit->state_set(control_state::VERTICAL, false);
        }
    }
    if (properties.has("fixed"))
        edit->fixed_pitch_set(true);
    if (properties.has("password"))
        edit->password_set();
    if (const String* incdec = properties.find("incdec")) {
        // One number is the spin kind; two are the range of a number field; a third is its step.
        const std::vector<double> numbers = description_numbers(*incdec);
        // A single number is rounded to the nearest integer, so 1.6 gives kind 2. The numbers 0,
        // 100 and 5 give the range 0 to 100 with step 5. Numbers after the third are ignored, and
        // an empty list changes nothing.
        if (numbers.size() == 1) {
            edit->spin_buttons_add(int32_t(std::lround(numbers[0])));
        } else if (numbers.size() >= 2) {
            edit->range_set(numbers[0], numbers[1]);
            if (numbers.size() >= 3)
                edit->step = numbers[2];
        }
    }
    if (const String* label = properties.find("label"))
        edit->label_set(*label);
    if (properties.has("limit"))
        edit->limit_set(properties.number_get("limit", 0));
    // The text goes in last, when line mode, password, range and limit are already set, so the
    // field receives it in its final configuration.
    const String text = properties.text_get("text");
    if (properties.has("wide")) {
        String wide;
        // The field itself does the conversion to wide text. The local string has to stay alive
        // through the next call, which gets a pointer into it.
        edit->narrow_to_wide(text, wide);
        edit->text_set_wide(wide.data_wide());
    } else {
        edit->text_set(text.data());
    }
    return edit;
}

Control* ElementBuilder::checkbox_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    CheckboxControl* box = m_builder.checkbox_add(element.layout_flags, properties.text_get("text"));
    // Only the presence of the property counts; its value is not read. CHECK_QUIET marks this as
    // setting the initial state rather than a user's click.
    if (properties.has("checked"))
        box->checked_set(true, CHECK_QUIET);
    if (properties.has("right"))
        box->right_align_set();
    if (properties.has("advance"))
        box->check_flags_set(check_flags::FOCUS_NEXT_ON_CHECK, true);
    return box;
}

Control* ElementBuilder::radio_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    RadioControl* radio = m_builder.radio_add(element.layout_flags, properties.text_get("text"));
    // The group is assigned before the button is checked, so that checking works with the final
    // group number.
    if (properties.has("group"))
        radio->group_set(properties.number_get("group", 0));
    if (properties.has("checked"))
        radio->checked_set(true, CHECK_QUIET);
    if (properties.has("advance"))
        radio->check_flags_set(check_flags::FOCUS_NEXT_ON_CHECK, true);
    return radio;
}

Control* ElementBuilder::button_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    uint32_t flags = element.layout_flags;
    // brab and center are independent and may both add their bits to the element's own flags.
    if (properties.has("brab"))
        flags |= FLAG_BUTTON_GROUP;
    if (properties.has("center"))
        flags |= FLAG_CENTERED_BUTTON;
    ButtonControl* button = m_builder.button_add(flags, properties.text_get("text"));
    if (properties.has("default"))
        button->default_set(true);
    if (const String* topic = properties.find("showhelp")) {
        button->flags_set(button_flags::OPENS_HELP, true);
        // The value of showhelp is the topic. If the element also has a help property,
        // common_apply sets the topic again later, after this call.
        button->help_topic_set(String(), *topic);
        button->image_set(stock_image_named("Help"));
    }
    if (properties.has("icon")) {
        const int32_t icon = properties.number_get("icon", 0);
        static const char* const STOCK[] = { "Accept", "No", "Cancel", "Abort" };
        // The values -1 to -4 select a stock image through index -icon - 1: -1 gives STOCK[0],
        // "Accept", and -4 gives STOCK[3], "Abort". Everything else, including 0 and -5, is passed
        // to icon_set as an icon number. This runs after showhelp, so a stock image chosen here is
        // set later than the "Help" image.
        if (icon <= -1 && icon >= -4)
            button->image_set(stock_image_named(STOCK[-icon - 1]));
        else
            button->icon_set(icon);
    }
    return button;
}

Control* ElementBuilder::combo_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    ComboboxControl* combo = nullptr;
    // Starting values for storage and editing. The field kind, then the storage keyword, then an
    // explicit editable property may change them in that order, and they are applied together near
    // the end.
    int32_t storage = COMBO_STORE_TEXT;
    bool editable = true;
    if (properties.has("fontspec")) {
        FontField* field = m_builder.font_field_add(element.layout_flags);
        field->font_filter_set(description_font_filter(properties.text_get("fontspec")));
        combo = field;
    } else if (properties.has("charsetspec")) {
        // Created directly and handed to control_add, unlike the other two kinds, which come from
        // the builder's own adding methods. Its values are ids instead of free text, so storage
        // and editing change with it.
        auto* charsets = new CharsetCombobox();
        m_builder.control_add(charsets, element.layout_flags);
        combo = charsets;
        storage = COMBO_STORE_ID;
        editable = false;
    } else {
        combo = m_builder.combobox_add(element.layout_flags);
    }
    if (const String* keyword = properties.find("storage")) {
        const int32_t code = description_storage(*keyword);
        // Storing an id, position or alias requires an entry from the list, so typing is turned
        // off. Text storage leaves `editable` alone: a charset box with text storage stays
        // non-editable unless the editable property says otherwise. Other codes keep the storage
        // chosen above.
        if (code == COMBO_STORE_ID || code == COMBO_STORE_POSITION || code == COMBO_STORE_ALIAS) {
            storage = code;
            editable = false;
        } else if (code == COMBO_STORE_TEXT) {
            storage = code;
        }
    }
    if (const String* label = properties.find("label"))
        combo->label_set(*label);
    if (const String* entries = properties.find("entries"))
        combo->entries_set(description_entries_split(*entries),
            listbox_insert::ALIAS_IN_BRACES | listbox_insert::ID_IN_BRACKETS
                | listbox_insert::KEEP_DOUBLE_COMMAS);
    bool sorted = false;
    if (properties.has("sorted"))
        sorted = properties.boolean_get("sorted");
    // Read after the storage keyword, so an explicit value overrides what the storage implied.
    if (properties.has("editable"))
        editable = properties.boolean_get("editable");
    // Applied even when the property is missing, so a combo box without sorted has the option
    // switched off explicitly.
    combo->list_get().options_set(listbox_option::SORTED, sorted);
    combo->editable_set(editable);
    combo->storage_set(storage);
    // The value is set last, when entries, editing and storage mode are all in place. Without a
    // text property the combo keeps the value it has.
    if (const String* text = properties.find("text"))
        combo->value_set(Var(*text));
    return combo;
}

Control* ElementBuilder::list_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    ListboxControl* list = m_builder.listbox_add(element.layout_flags);
    if (const String* caption = properties.find("caption"))
        list->heading_get().text_set(*caption);
    if (const String* entries = properties.find("entries"))
        list->entries_set(description_entries_split(*entries),
            listbox_insert::ALIAS_IN_BRACES | listbox_insert::ID_IN_BRACKETS
                | listbox_insert::KEEP_DOUBLE_COMMAS);
    if (properties.has("dclick"))
        list->double_click_chooses_set(true);
    if (const String* keyword = properties.find("storage")) {
        const int32_t code = description_storage(*keyword);
        // Accepts any non-negative code, while combo_create acts only on the storage codes it
        // lists. A negative code falls back to text storage.
        list->storage_mode_set(code >= 0 ? code : LIST_STORAGE_TEXT);
    }
    if (const String* buttons = properties.find("fb")) {
        struct FeatureButton {
            uint32_t bit;
            const char* caption;
            int32_t command;
            const char* tip;
            uint32_t rule;
        };
        // One row per button, not per feature: MOVE appears twice because its single bit produces
        // both Move Up and Move Down. Buttons are added in table order, whatever the order in the
        // fb property. Add has rule 0 because it needs no selected entry; the others depend on a
        // selection.
        static const FeatureButton FEATURES[] = {
            { feature_button::ADD, "Add", COMMAND_LIST_ADD, "Add a new entry to the list.", 0 },
            { feature_button::DELETE, "Delete", DESCRIPTION_LIST_DELETE, "Delete the current entry.",
                listbox_feature::WHILE_SELECTION },
            { feature_button::MOVE, "Move Up", COMMAND_LIST_MOVE_UP, "Move the current entry up.",
                listbox_feature::WHILE_SELECTION },
            { feature_button::MOVE, "Move Down", COMMAND_LIST_MOVE_DOWN, "Move the current entry down.",
                listbox_feature::WHILE_SELECTION },
            { feature_button::RENAME, "Rename", DESCRIPTION_LIST_RENAME,
                "Rename the current entry.  Press Enter when you are done.",
                listbox_feature::WHILE_SELECTION },
        };
        const uint32_t wanted = description_feature_buttons(*buttons);
        // With the ADD and MOVE bits set, for example, the loop adds Add, Move Up and Move Down,
        // and each new button gets its tip at once through the returned pointer.
        for (const FeatureButton& feature : FEATURES)
            if (wanted & feature.bit)
                list->feature_button_add(String(feature.caption), feature.command, feature.rule)
                    ->balloon_help_set(nullptr, feature.tip, nullptr, 0);
    }
    // Comes after the entries and the storage mode, so that the selection is set on a filled list
    // with its final way of storing values.
    if (const String* selection = properties.find("selection"))
        list->value_set(Var(*selection));
    return list;
}

Control* ElementBuilder::scroll_create(const DescriptionElement& element)
{
    const DescriptionProperties& properties = element.properties;
    ScrollbarControl* bar = m_builder.scrollbar_add(element.layout_flags);
    // Clears the state so that the scrollbar can be reached with the Tab key.
    bar->state_set(control_state::NOT_TAB_STOP, false);
    if (properties.has("vertical"))
        bar->vertical_set(true);
    const int32_t minimum = properties.number_get("min", 0);
    const int32_t maximum = properties.number_get("max", 100);
    // The range must be set before the button size and the value, since both read the limits back
    // from the bar.
    bar->range_set(minimum, maximum);
    if (properties.has("notches"))
        bar->notches_set(properties.number_get("notches", 0));
    if (properties.has("bsize")) {
        // Counts the positions including both ends: the default range 0 to 100 gives 101. The
        // arithmetic is 64-bit because the difference of two 32-bit limits can overflow. The lower
        // bound of 1 keeps the bounds of the following clamp valid.
        const int64_t span = std::max<int64_t>(1, int64_t(bar->maximum_get()) - bar->minimum_get() + 1);
        // With a span of 101, a bsize of 500 becomes 101 and a bsize of 0 becomes 1.
        const int64_t size = std::clamp<int64_t>(properties.number_get("bsize", 1), 1, span);
        bar->button_size_set(int32_t(std::min<int64_t>(size, INT32_MAX)), true);
    }
    if (properties.has("leaptoclick"))
        bar->bar_flags_set(SCROLLBAR_TRACK_JUMPS, properties.boolean_get("leaptoclick"));
    // Without a value property the bar starts at its minimum, so a range of 10 to 20 begins at 10
    // rather than 0.
    bar->value_set(properties.number_get("value", bar->minimum_get()), false);
    return bar;
}

// Sets at most one dependency. The forms are tried in a fixed order, depend_cb, depend_eb,
// depend_rb, depend_combo and finally depend, and the first usable one wins.
void ElementBuilder::dependency_apply(Control& control, const DescriptionProperties& properties)
{
    struct Preceding {
        const char* property;
        int32_t kind;
    };
    static const Preceding PRECEDING[] = { { "depend_cb", DEPEND_CHECKBOX }, { "depend_eb", DEPEND_EDITBOX },
        { "depend_rb", DEPEND_RADIO } };
    for (const Preceding& preceding : PRECEDING) {
        const String* value = properties.find(preceding.property);
        // The value "0" counts as absent, so the search goes on to the next form. "2" inverts the
        // dependency; any other value, such as "1", gives the normal sense.
        if (!value || value->equals_cstr("0"))
            continue;
        control.dependency_set(preceding.kind);
        control.state_set(control_state::DEPENDENCY_INVERTED, value->equals_cstr("2"));
        return;
    }
    if (properties.has("depend_combo")) {
        // The sign carries the inversion and the magnitude the number: -3 means 3, inverted.
        // Widening to 64 bits before llabs keeps the absolute value of the smallest 32-bit integer
        // representable, and the cap then fits it back into 32 bits.
        const int64_t wanted = properties.number_get("depend_combo", 0);
        control.dependency_set(DEPEND_COMBOBOX, int32_t(std::min<int64_t>(std::llabs(wanted), INT32_MAX)));
        control.state_set(control_state::DEPENDENCY_INVERTED, wanted < 0);
        return;
    }
    if (const String* name = properties.find("depend")) {
        String source = *name;
        // A leading '~' inverts the dependency and is cut off before the name is stored, so
        // "~width" depends on "width" with the opposite sense.
        const bool inverted = !source.is_empty() && source.data()[0] == '~';
        if (inverted)
            source = source.mid(1, source.length() - 1);
        control.depend_name_set(source);
        control.state_set(control_state::DEPENDENCY_INVERTED, inverted);
    }
}

void ElementBuilder::common_apply(Control& control, const DescriptionProperties& properties)
{
    dependency_apply(control, properties);
    if (properties.has("depend_ignore"))
        control.state_set(control_state::NOT_DEPENDENCY_SOURCE, true);
    if (properties.has("bold"))
        control.font_style_add(STYLE_BOLD);
    if (properties.has("italics"))
        control.font_style_add(STYLE_ITALICS);
    if (properties.has("underline"))
        control.font_style_add(STYLE_UNDERLINE);
    struct SizeFactor {
        const char* property;
        double factor;
    };
    static const SizeFactor SIZES[]
        = { { "small", 0.85 }, { "big", 1.175 }, { "large", 1.4 }, { "huge", 1.8 } };
    // The first match in table order wins, so an element with both small and huge is scaled by
    // 0.85.
    for (const SizeFactor& size : SIZES) {
        if (properties.has(size.property)) {
            control.font_scale_set(size.factor);
            break;
        }
    }
    if (properties.has("focus"))
        m_builder.focus_control_set(&control);
    // A title takes effect only together with tips; without one, a null title is passed.
    if (const String* tips = properties.find("tips")) {
        const String* title = properties.find("title");
        control.balloon_help_set(title ? title->data() : nullptr, tips->data(), nullptr, 0);
    }
    // The value "~*~" asks for the control's own text as topic, so a control labelled "Name:" gets
    // the topic "Name". Any other value is used as written.
    if (const String* topic = properties.find("help"))
        control.help_topic_set(String(), topic->equals_cstr("~*~") ? own_help_topic(control) : *topic);
    if (const String* name = properties.find("name"))
        control.name_set(*name);
}

} // namespace

// ---- The builder's and the dialog window's entry points ----

bool DialogBuilder::description_parse(
    Window*, MemoryStream& text, int32_t* error_position, String* error_text)
{
    // The sink lives only for this scan and passes every element to this builder. On failure,
    // nothing here undoes builder calls already made.
    ElementBuilder elements(*this);
    DescriptionFailure failure;
    if (description_scan(text, elements, failure))
        return true;
    // Both result pointers are optional, and on success neither is written.
    if (error_position)
        *error_position = failure.position;
    if (error_text)
        *error_text = error_report(failure.message, text.buffer(), failure.position);
    return false;
}

String DialogBuilder::error_report(const String& message, const String& text, int32_t position)
{
    return description_error_report(message, text, position);
}

bool DialogWindow::description_build(const MemoryStream& text, int32_t* error_position, String* error_text)
{
    // The parser needs a stream it may modify, while this one is const, so the scan works on a
    // copy and the caller's read position does not move.
    MemoryStream copy;
    copy.write(text.data(), text.size());
    // Writing moves the copy's position to its end, so it is set back to the caller's. The whole
    // content was copied, so error positions in the copy are also valid in the original stream.
    copy.seek(text.position());
    return builder_get().description_parse(this, copy, error_position, error_text);
}

void DialogBuilder::texture_control_maker_set(TextureControlMaker maker)
{
    // Must be called before a description with a texture element is parsed. Passing null makes
    // such elements refused again.
    g_texture_control_maker = maker;
}
