#include "framework/interface_editor/interface_preview.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/table/table.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/ticks.h"
#include "framework/window/window_class.h"
#include "framework/window/window_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t SETTING_SEPARATE_FOCUS = 58;
constexpr int32_t SETTING_FOCUS_BRIGHTNESS = 121;
// The skin's colour indices the samples select.
enum : int32_t {
    WINDOW_BACKGROUND = 0, WINDOW_TEXT = 1, CONTROL_BACKGROUND_DISABLED = 8, CONTROL_TEXT_DISABLED = 9,
    HIGHLIGHT_BACKGROUND = 10, HIGHLIGHT_TEXT = 11, CONTROL_BACKGROUND_WITH_FOCUS = 13, CONTROL_TEXT_WITH_FOCUS = 14,
    CONTROL_BOX = 20, BUTTON_BACKGROUND = 23, BUTTON_TEXT = 24, LISTBOX_BACKGROUND = 32, LISTBOX_TEXT = 33,
    CHECKBOX_BACKGROUND = 40, CHECKBOX_TEXT = 41, RADIO_BACKGROUND = 42, RADIO_TEXT = 43, TABLE_BACKGROUND = 52,
    TABLE_TEXT = 53, EDITBOX_BACKGROUND = 54, EDITBOX_TEXT = 55, HIGHLIGHT2_BACKGROUND = 69, HIGHLIGHT2_TEXT = 70,
};
// The part of the hosting window's width the first sample window takes.
constexpr double FIRST_WINDOW_SHARE = 0.6;
// The room between the two sample windows, in pixels.
constexpr int32_t WINDOW_GAP = 8;
// The preview's height in control rows.
constexpr int32_t PREVIEW_ROWS = 22;

template <typename T>
T* named(T* control, const char* name)
{
    control->name_set(name);
    return control;
}

} // namespace

// ---- The sample windows ----

InterfacePreviewWindow::InterfacePreviewWindow(InterfaceEditor* editor, int32_t number)
    : m_editor(editor), m_number(number == 1 ? 1 : 2)
{
    const char* class_name = m_number == 1 ? PREVIEW_WINDOW_CLASS_1 : PREVIEW_WINDOW_CLASS_2;
    if (!window_class_is_registered(class_name))
        (void)window_class_register(window_procedure, class_name, {}, CLASS_STYLE_DEFAULT);
    class_name_set(class_name);
    keep_values_set(true);
    keep_position_set(true);
    if (m_number == 1) {
        state_set(WINDOW_STATE_CAPTION_ACTIVE, true);
        samples_first_build();
    } else {
        samples_second_build();
        refresh.post = [this] { (void)command_post(COMMAND_PREVIEW_REFRESH, 0); };
        refresh.refresh = [this](bool full) {
            ++m_refreshes;
            if (!has_handle())
                return;
            if (full)
                relayout();
            else
                layout();
            invalidate();
        };
    }
}

InterfacePreviewWindow::~InterfacePreviewWindow() = default;

bool InterfacePreviewWindow::open_in(WindowBase& parent)
{
    title_set(String(m_number == 1 ? "Active Window, Sizable" : "Inactive Window, Unsizable"));
    parent_set(&parent);
    // The caption buttons are there to be clicked (they select their colours): minimise, and maximise on
    // the sizable window.
    const uint32_t frame = m_number == 1 ? OPEN_SIZABLE | OPEN_MAXIMIZE_BOX : OPEN_BORDER;
    return open(OPEN_CHILD | OPEN_CAPTION | OPEN_MINIMIZE_BOX | frame);
}

void InterfacePreviewWindow::sample_set(Control* control, std::vector<int32_t> candidates, bool passes_click)
{
    if (control)
        m_samples[control] = Sample { std::move(candidates), passes_click };
}

void InterfacePreviewWindow::disabled_samples_set(std::initializer_list<Control*> controls, bool selecting)
{
    for (Control* control : controls) {
        control->enabled_set(false);
        if (selecting)
            sample_set(control, {CONTROL_BACKGROUND_DISABLED, CONTROL_TEXT_DISABLED});
    }
}

void InterfacePreviewWindow::samples_first_build()
{
    DialogBuilder& builder = builder_get();
    ComboboxControl* dynamic = named(builder.combobox_add(ROW_NEW), "Dynamic combobox");
    for (int32_t i = 1; i <= 7; ++i)
        dynamic->entry_add(String(("Entry " + std::to_string(i)).c_str()), i, String(), 0);
    dynamic->text_set("Dynamic combobox with focus");
    builder.focus_control_set(dynamic);
    sample_set(dynamic, {CONTROL_BACKGROUND_WITH_FOCUS, CONTROL_TEXT_WITH_FOCUS});
    ComboboxControl* fixed = named(builder.combobox_fixed_add(0), "Static combobox");
    fixed->entry_add(String("Static combobox"), 1, String(), 0);
    (void)fixed->entry_select(0);
    sample_set(fixed, {EDITBOX_BACKGROUND, EDITBOX_TEXT});

    sample_set(named(builder.text_add(ROW_NEW, String("Highlight/simple")), "Highlight/simple"),
               {HIGHLIGHT_BACKGROUND, HIGHLIGHT_TEXT});
    sample_set(named(builder.text_add(0, String("Highlight/complex")), "Highlight/complex"),
               {HIGHLIGHT2_BACKGROUND, HIGHLIGHT2_TEXT});

    RadioControl* checked_radio = builder.radio_add(ROW_NEW, String("Radio button (checked)"));
    RadioControl* radio = builder.radio_add(0, String("Radio button (unchecked)"));
    (void)checked_radio->checked_set(true, 0);
    sample_set(checked_radio, {RADIO_BACKGROUND, RADIO_TEXT});
    sample_set(radio, {RADIO_BACKGROUND, RADIO_TEXT});
    CheckboxControl* checked_box = builder.checkbox_add(ROW_NEW, String("Checkbox (checked)"));
    CheckboxControl* box = builder.checkbox_add(0, String("Checkbox (unchecked)"));
    (void)checked_box->checked_set(true, 0);
    sample_set(checked_box, {CHECKBOX_BACKGROUND, CHECKBOX_TEXT});
    sample_set(box, {CHECKBOX_BACKGROUND, CHECKBOX_TEXT});

    ListboxControl* list = named(builder.listbox_add(ROW_NEW), "Listbox");
    list->entries_set({String("Entry 1"), String("Entry 2"), String("Entry 3")}, 0);
    sample_set(list, {LISTBOX_BACKGROUND, LISTBOX_TEXT});

    TableControl* table = named(builder.table_add(ROW_NEW), "Table");
    for (int32_t column = 1; column <= 4; ++column)
        (void)table->column_text_add(String(("Column " + std::to_string(column)).c_str()), 0, 64, 1.0);
    table->row_count_set(4);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            if (column != 2)
                (void)table->cell_text_set(row, column,
                                           String(("column " + std::to_string(column + 1) + " row "
                                                   + std::to_string(row + 1))
                                                      .c_str()));
    sample_set(table, {TABLE_BACKGROUND, TABLE_TEXT});

    sample_set(builder.text_add(ROW_NEW, String("Click anywhere to select the corresponding skin element.")),
               {WINDOW_TEXT});
    m_group = builder.group_begin(ROW_NEW, String("Groupbox"));
    CheckboxControl* disabled_box = builder.checkbox_add(ROW_NEW, String("Disabled checkbox"));
    ButtonControl* disabled_button = builder.button_add(0, String("Disabled button"));
    RadioControl* disabled_radio = builder.radio_add(ROW_NEW, String("Disabled radio"));
    EditboxControl* disabled_edit = builder.editbox_add(0);
    disabled_edit->text_set("Disabled editbox");
    builder.container_end();
    disabled_samples_set({disabled_box, disabled_button, disabled_radio, disabled_edit}, true);
    EditboxControl* edit = named(builder.editbox_add(ROW_NEW), "Editbox");
    edit->label_set("Editbox");
    sample_set(edit, {EDITBOX_BACKGROUND, EDITBOX_TEXT});
}

void InterfacePreviewWindow::samples_second_build()
{
    DialogBuilder& builder = builder_get();
    toolbar_sample_add();
    builder.text_add(ROW_NEW, String("Window Text"));
    sample_set(builder.text_add(0, String("Window Text/Highlight")), {HIGHLIGHT_BACKGROUND, HIGHLIGHT_TEXT});
    m_group = builder.group_begin(ROW_NEW, String("Groupbox"));
    EditboxControl* fixed = builder.editbox_add(ROW_NEW);
    (void)fixed->fixed_pitch_set(true);
    fixed->text_set("Fixed-Pitch Editbox");
    CheckboxControl* box = builder.checkbox_add(ROW_NEW, String("Checkbox"));
    (void)box->checked_set(true, 0);
    CheckboxControl* disabled_box = builder.checkbox_add(0, String("Disabled checkbox"));
    RadioControl* radio = builder.radio_add(ROW_NEW, String("Radio"));
    (void)radio->checked_set(true, 0);
    RadioControl* disabled_radio = builder.radio_add(0, String("Disabled radio"));
    ButtonControl* disabled_button = builder.button_add(ROW_NEW, String("Disabled button"));
    EditboxControl* disabled_edit = builder.editbox_add(0);
    disabled_edit->text_set("Disabled editbox");
    builder.container_end();
    disabled_samples_set({disabled_box, disabled_button, disabled_radio, disabled_edit}, false);
    builder.button_add(ROW_NEW, String("Regular Button"));
    ButtonControl* default_button = builder.button_add(0, String("Default Button"));
    default_button->default_set(true);
    balloon_sample_add();
}

std::vector<int32_t> InterfacePreviewWindow::candidates_for(Control* control, int32_t x, int32_t y) const
{
    if (control) {
        if (auto found = m_samples.find(control); found != m_samples.end())
            return found->second.candidates;
        if (control == m_group) {
            const Rect& inner = control->content_rect_get();
            const bool on_frame = x < inner.left || x > inner.right || y < inner.top || y > inner.bottom;
            if (on_frame || m_number == 2)
                return {CONTROL_BOX};
        }
        if (m_number == 1)
            return {};
    }
    if (m_number == 1)
        return {WINDOW_BACKGROUND, WINDOW_TEXT};
    return {WINDOW_BACKGROUND};
}

double InterfacePreviewWindow::focus_brightness_get()
{
    if (setting_get_int(SETTING_SEPARATE_FOCUS) != 0)
        return 1.0;
    return setting_get_double(SETTING_FOCUS_BRIGHTNESS);
}

bool InterfacePreviewWindow::select(const std::vector<int32_t>& candidates)
{
    return m_editor && !candidates.empty() && m_editor->sample_select(candidates, tick_count_get());
}

bool InterfacePreviewWindow::left_down_filter(Control* control, int32_t x, int32_t y, uint32_t event)
{
    // Only the innermost control under the pointer selects: a group's own frame, not its children.
    if (control == m_group) {
        const Rect& inner = control->content_rect_get();
        if (x >= inner.left && x <= inner.right && y >= inner.top && y <= inner.bottom && m_number == 1)
            return false;
    }
    (void)select(candidates_for(control, x, y));
    // The samples stay inert: the click goes no further (the groupbox's inside lets it through).
    return keeps_click(control, x, y);
}

bool InterfacePreviewWindow::keeps_click(Control* control, int32_t x, int32_t y) const
{
    if (control == m_group) {
        const Rect& inner = control->content_rect_get();
        return !(x >= inner.left && x <= inner.right && y >= inner.top && y <= inner.bottom);
    }
    const auto found = m_samples.find(control);
    return found != m_samples.end() && !found->second.passes_click;
}

bool InterfacePreviewWindow::left_up_filter(Control* control, int32_t x, int32_t y, uint32_t)
{
    return keeps_click(control, x, y);
}

bool InterfacePreviewWindow::left_click_filter(Control* control, int32_t x, int32_t y, uint32_t)
{
    return keeps_click(control, x, y);
}

void InterfacePreviewWindow::left_down(int32_t x, int32_t y, uint32_t flags)
{
    // A fixed border answers as the client area does, so a press on it arrives here, outside the client
    // area; the frame stays put.
    const Size client = client_size_get();
    if (x < 0 || y < 0 || x >= client.width || y >= client.height) {
        (void)select(preview_frame_click(m_number, state_has(WINDOW_STATE_CAPTION_ACTIVE), FRAME_ZONE_NONE).candidates);
        return;
    }
    (void)select(candidates_for(nullptr, x, y));
    DialogWindow::left_down(x, y, flags);
}

bool InterfacePreviewWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_PREVIEW_REFRESH) {
        (void)refresh.serve(!first_layout_get());
        return true;
    }
    return DialogWindow::command(id, argument);
}

// ---- The hosting control ----

InterfacePreviewControl::InterfacePreviewControl() { type_set(CONTROL_TYPE_INTERFACE_PREVIEW); }

InterfacePreviewControl::~InterfacePreviewControl()
{
    for (InterfacePreviewWindow* preview : {m_first.get(), m_second.get()})
        if (preview && preview->has_handle())
            preview->handle_destroy();
    if (m_host.has_handle())
        m_host.handle_destroy();
}

void InterfacePreviewControl::previews_make(InterfaceEditor* editor)
{
    m_first = std::make_unique<InterfacePreviewWindow>(editor, 1);
    m_second = std::make_unique<InterfacePreviewWindow>(editor, 2);
}

InterfacePreviewWindow* InterfacePreviewControl::preview_get(int32_t number) const
{
    return number == 1 ? m_first.get() : number == 2 ? m_second.get() : nullptr;
}

bool InterfacePreviewControl::previews_open()
{
    Window* owner = window_get();
    if (!owner || !owner->has_handle())
        return false;
    if (!m_host.has_handle()) {
        m_host.parent_set(owner);
        if (!m_host.open(OPEN_CHILD))
            return false;
    }
    for (InterfacePreviewWindow* preview : {m_first.get(), m_second.get()})
        if (preview && !preview->has_handle() && !preview->open_in(m_host))
            return false;
    return m_first && m_second;
}

// The first window takes the left part of the control's rectangle, the second the rest of its width and
// the upper three quarters of its height.
void InterfacePreviewControl::previews_place()
{
    if (!m_host.has_handle())
        return;
    const Rect& bounds = bounds_get();
    const int32_t width = bounds.right - bounds.left + 1;
    const int32_t height = bounds.bottom - bounds.top + 1;
    (void)os::window_move(m_host.handle_get(), os::Rect {bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1});
    const int32_t first_width = std::max(1, int32_t(std::lround(width * FIRST_WINDOW_SHARE)) - WINDOW_GAP / 2);
    if (m_first->has_handle())
        (void)os::window_move(m_first->handle_get(), os::Rect {0, 0, first_width, height});
    if (m_second->has_handle())
        (void)os::window_move(m_second->handle_get(), os::Rect {first_width + WINDOW_GAP, 0, width, height * 3 / 4});
}

void InterfacePreviewControl::previews_show(bool show)
{
    for (InterfacePreviewWindow* preview : {m_first.get(), m_second.get()})
        if (preview && preview->has_handle())
            preview->show(show);
    if (m_host.has_handle())
        m_host.show(show);
}

int32_t InterfacePreviewControl::width_preferred_get()
{
    Window* owner = window_get();
    const double inch = owner ? owner->measuring_canvas_get().dpi_x_scaled_get() : 96.0;
    return Control::width_preferred_get() + int32_t(std::lround(0.3 * inch));
}

int32_t InterfacePreviewControl::height_preferred_get(int32_t width)
{
    // Room for the first window's rows of samples and its frame.
    return PREVIEW_ROWS * Control::height_preferred_get(width);
}

void InterfacePreviewControl::layout()
{
    Control::layout();
    if (!visible_get() || !previews_open())
        return;
    previews_place();
    previews_show(true);
}

void InterfacePreviewControl::shown_changed(bool shown)
{
    if (!shown) {
        previews_show(false);
        return;
    }
    if (previews_open()) {
        previews_place();
        previews_show(true);
    }
}

// ---- The editor's side ----

namespace {

class EditorPreview : public InterfacePreview {
public:
    explicit EditorPreview(InterfaceEditor& editor)
    {
        m_control = new InterfacePreviewControl();
        m_control->name_set("Interface Preview");
        m_control->previews_make(&editor);
    }
    Control* control_get() override { return m_control; }
    void refresh_request(bool full) override
    {
        if (InterfacePreviewWindow* second = m_control->preview_get(2))
            second->refresh.request(full);
        if (InterfacePreviewWindow* first = m_control->preview_get(1); first && first->has_handle())
            first->invalidate();
    }

private:
    InterfacePreviewControl* m_control; // owned by the editor's builder
};

} // namespace

std::unique_ptr<InterfacePreview> interface_preview_make(InterfaceEditor& editor)
{
    return std::make_unique<EditorPreview>(editor);
}
