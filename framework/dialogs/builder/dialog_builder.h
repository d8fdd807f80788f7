#pragma once
// DialogBuilder: makes the controls of a dialog. Each add operation creates one control, records it (the
// builder owns it until clear), and either hands it to the innermost open container (a check box with
// dependent controls, a group box, a drawer folder) or appends it with its layout flags to the arrange
// list, which the window's row layout engine places later. The builder never computes coordinates.
//
// The arrange list always ends with an entry whose control is null, so it can be given to the row layout
// as it is. Every DialogWindow embeds one builder.

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/flat_vector.h"
#include "framework/containers/list.h"
#include "framework/controls/push_button.h" // COMMAND_DIALOG_OK
#include "framework/controls/row_layout.h"
#include "framework/core/string.h"
#include "framework/desktop/window_services.h" // COMMAND_CANCEL

#include <cstdint>
#include <utility>

class ButtonControl;
class BarDrawerControl;
class FancyTextControl;
class CheckboxControl;
class ComboboxControl;
class CommandImage;
class Control;
class DividerControl;
class EditboxControl;
class GlyphCombobox;
class GroupboxControl;
class HistoryCombobox;
class ListboxControl;
class RadioControl;
class ScrollbarControl;
class TableControl;
class SpacerControl;
class SplitterControl;
class StaticEditbox;
class ToolButtonControl;
class Window;

// Kinds of an open container.
inline constexpr int32_t CONTAINER_CHECKBOX = 2;
inline constexpr int32_t CONTAINER_BAR_DRAWER = 10;
inline constexpr int32_t CONTAINER_GROUPBOX = 17;
inline constexpr int32_t CONTAINER_BUTTON_DRAWER = 28;

// An open container: its kind (CONTAINER_...), the container control and, for the drawers, the folder
// that receives the controls.
struct ContainerRecord {
    int32_t kind = 0;
    Control* container = nullptr;
    int32_t folder_index = 0;
};

CONTAINER_ELEMENT_NAME(ContainerRecord, "struct ContainerRecord");
// The created controls are kept as a FlatVector of pointers.
CONTAINER_ELEMENT_NAME(Control, "class Control");

// A layout flag only the builder knows: the control is created and recorded but never arranged.
inline constexpr uint32_t BUILDER_NOT_ARRANGED = 0x8000;

// The size factor of buttons made after large buttons was switched on.
inline constexpr double BUILDER_LARGE_BUTTON_FACTOR = 1.175;

// Options of buttons_standard_add.
namespace standard_buttons {
inline constexpr uint32_t OK_DEFAULT = 0x1; // the OK button is the default button
inline constexpr uint32_t KEEP_CLOSE = 0x2; // (DialogWindow) the window keeps its own close commands
inline constexpr uint32_t SPACER = 0x4; // a spacer of 0.7 above the row
inline constexpr uint32_t NO_CANCEL = 0x8; // no Cancel button
inline constexpr uint32_t HELP = 0x10; // a Help button
inline constexpr uint32_t BEGIN = 0x20; // the OK button reads "Begin"
inline constexpr uint32_t NO_DIVIDER = 0x40; // no divider above the row (and no large buttons)
inline constexpr uint32_t GROUPED = 0x80; // the row sits in a group box of its own
inline constexpr uint32_t OK_DEFAULT_CONTROL
    = 0x100; // (DialogWindow) OK becomes the window's default control
} // namespace standard_buttons

// The control values' text for a ticked check box or radio button and for the pressed button.
inline constexpr const char* BUILDER_VALUE_TICKED = "X";

class DialogBuilder {
public:
    DialogBuilder();
    virtual ~DialogBuilder();
    DialogBuilder(const DialogBuilder&) = delete;
    DialogBuilder& operator=(const DialogBuilder&) = delete;

    // ---- Virtual operations ----
    // The first created control whose name (the one its value is saved under) equals the name byte for
    // byte; null for an empty name or no match.
    virtual Control* control_find(const String& name);
    // Called after a control entered the arrange list.
    virtual void control_added(Control*, uint32_t) { }

    // ---- Core and containers ----
    // Records the control and hands it to the innermost container, or (without 0x8000) to the arrange
    // list. Answers the control.
    Control* control_add(Control* control, uint32_t flags);
    // Opens a group box (a new one unless given) with the caption (none when empty).
    GroupboxControl* group_begin(uint32_t flags, const String& caption, GroupboxControl* box = nullptr);
    // A check box whose following controls become its dependent children.
    CheckboxControl* checkbox_group_begin(uint32_t flags, const String& caption);
    // Opens the most recently created control as a container when it is a check box; null otherwise.
    CheckboxControl* checkbox_container_begin();
    // Pushes a container record (the drawers open theirs through it).
    void container_push(int32_t kind, Control* container, int32_t folder_index = 0);
    // Closes the innermost container; nothing when none is open.
    void container_end();
    // The innermost open container; null when none.
    ContainerRecord* container_innermost();
    int32_t container_depth() const { return m_containers.count(); }

    // ---- Drawers ----
    // Adds a bar drawer and opens it as the innermost container; its folders follow.
    BarDrawerControl* bar_begin(uint32_t flags);
    // Adds a folder with the caption to the innermost open drawer; later controls go into it. Nothing
    // without an open container.
    void folder_begin(const String& caption, const String& help_topic = String());
    // Closes the innermost container when it is a bar drawer; another container stays open.
    void bar_end();

    // ---- Controls ----
    // A line of outlined letters.
    FancyTextControl* fancy_text_add(uint32_t flags, const String& text);
    ButtonControl* button_add(uint32_t flags, const String& caption);
    ButtonControl* button_image_add(uint32_t flags, const String& caption, CommandImage* image);
    ButtonControl* ok_button_plain_add(uint32_t flags);
    ButtonControl* ok_button_add(uint32_t flags);
    ButtonControl* begin_button_add(uint32_t flags);
    ButtonControl* cancel_button_plain_add(uint32_t flags);
    ButtonControl* cancel_button_add(uint32_t flags);
    ButtonControl* exit_button_add(uint32_t flags);
    // The topic is "document" or "document#topic" style text handed to the button's help; empty: none.
    ButtonControl* help_button_add(uint32_t flags, const String& topic);
    ToolButtonControl* tool_button_add(uint32_t flags, const String& caption, CommandImage* image);
    CheckboxControl* checkbox_add(uint32_t flags, const String& caption);
    RadioControl* radio_add(uint32_t flags, const String& caption);
    EditboxControl* editbox_add(uint32_t flags);
    EditboxControl* editbox_wide_add(uint32_t flags);
    StaticEditbox* text_add(uint32_t flags, const String& text);
    // The text is UTF-16.
    StaticEditbox* text_wide_add(uint32_t flags, const String& text);
    StaticEditbox* text_centered_add(uint32_t flags, const String& text);
    StaticEditbox* label_add(uint32_t flags, const String& text);
    StaticEditbox* description_add(const String& text);
    StaticEditbox* description_wide_add(const String& text);
    ComboboxControl* combobox_add(uint32_t flags);
    ComboboxControl* combobox_fixed_add(uint32_t flags);
    ComboboxControl* combobox_fixed_unicode_add(uint32_t flags);
    HistoryCombobox* history_add(uint32_t flags);
    GlyphCombobox* glyph_add(uint32_t flags);
    ListboxControl* listbox_add(uint32_t flags);
    ScrollbarControl* scrollbar_add(uint32_t flags);
    TableControl* table_add(uint32_t flags);
    DividerControl* divider_add(uint32_t flags);
    // A divider; every button made afterwards is large.
    DividerControl* button_divider_add(uint32_t flags);
    // An empty row of a height in control-font sizes.
    SpacerControl* spacer_add(double height);
    // A splitter at a fraction (clamped to 0..1).
    SplitterControl* splitter_add(double fraction);

    // ---- The standard bottom row (options: standard_buttons::...); answers the OK button ----
    ButtonControl* buttons_standard_add(uint32_t options);

    // ---- Created controls and their values ----
    int32_t control_count() const { return m_controls.count(); }
    Control* control_at(int32_t index) const;
    Control* control_last() const;
    int32_t control_index(const Control* control) const;
    // The integer value: a list-only drop-down's value, else the first integer of the text (0 when none);
    // 0x80000000 for an index outside the created controls.
    int32_t control_int(int32_t index) const;
    // Attaches every created control to the window; nothing for null.
    void controls_window_set(Window* window);
    // Sets a value text (narrow, or a String as it is); an index outside the created controls is ignored.
    void value_text_set(int32_t index, const char* text);
    void value_text_set_string(int32_t index, const String& text);
    // The value text at an index; empty when none was stored.
    String value_text_get(int32_t index) const;
    int32_t value_count() const { return m_values.count(); }
    // Stores every created control's value as text at its index.
    void values_collect();
    // Deletes every created control and forgets the containers, the arrange list and the values.
    void clear();

    // ---- Fields ----
    Control* focus_control_get() const { return m_focus; }
    void focus_control_set(Control* control) { m_focus = control; }
    bool large_buttons_get() const { return m_large_buttons; }
    void large_buttons_set(bool on) { m_large_buttons = on; }
    // The arrange list, ending with its null terminator.
    const ControlPositionList& arrange_list_get() const { return m_arrange; }
    // Gives an arranged control new layout flags; false when it is not in the arrange list.
    bool arranged_flags_set(const Control* control, uint32_t flags);
    // The arrange list's entries without the terminator.
    int32_t arrange_count() const { return m_arrange.count() - 1; }

    // ---- Description language (dialog_description.cpp, dialog_description_elements.cpp) ----
    // Reads a description from the stream's position to its end and makes the controls of its elements
    // through this builder; the owner window is not used. False at the first error: the elements before
    // it keep their controls, and whichever out-parameter is given receives the error's byte offset in
    // the whole text, or the report (error_report).
    bool description_parse(
        Window* owner, class MemoryStream& text, int32_t* error_position, String* error_text);
    // The message, "\r\n\r\n", then the text with " <!ERROR!> " inserted at the byte offset.
    static String error_report(const String& message, const String& text, int32_t position);
    // The maker of the description language's texture element (a stock texture chooser, which the
    // Interface Editor's layer has): installed by that layer at start-up; without it the element is
    // refused as not available.
    using TextureControlMaker = Control* (*)();
    static void texture_control_maker_set(TextureControlMaker maker);

    // ---- Image controls (image_control.cpp) ----
    // A command-image control showing the borrowed picture (loaded now), transparent when asked; with a
    // size above 0 its preferred height is that many control-font sizes and its width follows the
    // picture's aspect ratio.
    class CommandImageControl* image_add(uint32_t flags, CommandImage* image, double size, bool transparent);
    // A control that owns a DibBitmap made on first use.
    class DibImageControl* image_owned_add(uint32_t flags);
    // A control that contains its own CommandImage.
    class EmbeddedImageControl* embedded_image_add(uint32_t flags);

    // ---- Colour fields (color_control.cpp) ----
    // A colour field, black, exchanging its value as "RRGGBB" text.
    class ColorControl* color_add(uint32_t flags);

    // ---- Path and font fields (path_field.cpp, drop_boxes.cpp, font_field.cpp) ----
    // A folder field, a file field (its text narrow or UTF-16) and a file list drop box.
    class FolderField* folder_field_add(uint32_t flags);
    class FileField* file_field_add(uint32_t flags);
    class FileField* file_field_unicode_add(uint32_t flags);
    class FileListDropBox* file_list_add(uint32_t flags);
    // A drop-down of the installed font faces.
    class FontField* font_field_add(uint32_t flags);

private:
    // Creates a control, adds it with the flags and answers it.
    template <typename T, typename... Args> T* created(uint32_t flags, Args&&... args)
    {
        T* control = new T(std::forward<Args>(args)...);
        control_add(control, flags);
        return control;
    }
    void arrange_terminate();
    ButtonControl* button_finish(ButtonControl* button, uint32_t flags, const String& caption);
    ButtonControl* stock_button_add(uint32_t flags, const char* caption, const char* image);
    StaticEditbox* static_add(uint32_t flags, const String& text, bool wide, int32_t alignment);

    Control* m_focus = nullptr;
    List<ContainerRecord> m_containers;
    FlatVector<Control*> m_controls;
    ControlPositionList m_arrange;
    Deque<String> m_values;
    bool m_large_buttons = false;
};
