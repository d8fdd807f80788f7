#include "framework/interface_editor/interface_preview.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/table/table.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/builder/small_controls.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "framework/drawing/canvas.h"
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
    WINDOW_BACKGROUND = 0,
    WINDOW_TEXT = 1,
    CONTROL_BACKGROUND_DISABLED = 8,
    CONTROL_TEXT_DISABLED = 9,
    HIGHLIGHT_BACKGROUND = 10,
    HIGHLIGHT_TEXT = 11,
    CONTROL_BACKGROUND_WITH_FOCUS = 13,
    CONTROL_TEXT_WITH_FOCUS = 14,
    CONTROL_BOX = 20,
    BUTTON_BACKGROUND = 23,
    BUTTON_TEXT = 24,
    LISTBOX_BACKGROUND = 32,
    LISTBOX_TEXT = 33,
    CHECKBOX_BACKGROUND = 40,
    CHECKBOX_TEXT = 41,
    RADIO_BACKGROUND = 42,
    RADIO_TEXT = 43,
    TABLE_BACKGROUND = 52,
    TABLE_TEXT = 53,
    EDITBOX_BACKGROUND = 54,
    EDITBOX_TEXT = 55,
    HIGHLIGHT2_BACKGROUND = 69,
    HIGHLIGHT2_TEXT = 70,
};
// The colours of the first window's drawers, tree, table dividers, meter, breadcrumb, captions and
// scroll bar (the menu bar's are the frame's, with the other frame parts).
enum : int32_t {
    SCROLLBAR_INTERIOR = 12,
    DRAWER_BACKGROUND = 17,
    DRAWER_TEXT = 18,
    LISTBOX_CAPTION_BACKGROUND = 34,
    LISTBOX_CAPTION_TEXT = 35,
    TREE_BACKGROUND = 36,
    TREE_TEXT = 37,
    TREE_CAPTION_BACKGROUND = 38,
    TREE_CAPTION_TEXT = 39,
    SCROLL_ARROW_X = 44,
    SCROLL_BUTTON_X = 45,
    TABLE_DIVIDER_Y = 61,
    TABLE_DIVIDER_FOCUS_Y = 63,
    DRAWER_BAR_BACKGROUND = 71,
    DRAWER_BAR_TEXT = 72,
    TREE_FURLER_BACKGROUND = 75,
    METER_BACKGROUND = 79,
    METER_FOREGROUND = 80,
    BREADCRUMB_BACKGROUND = 81,
    BREADCRUMB_FOREGROUND = 82,
    EDITBOX_CAPTION_BACKGROUND = 84,
    EDITBOX_CAPTION_TEXT = 85,
};
// The table sample's focused cell (0-based): the column dividers on either side of its column are the
// focus dividers.
constexpr int32_t TABLE_FOCUS_ROW = 2;
constexpr int32_t TABLE_FOCUS_COLUMN = 2;
// The part of the hosting window's width the first sample window takes.
constexpr double FIRST_WINDOW_SHARE = 0.6;
// The room between the two sample windows, in pixels.
constexpr int32_t WINDOW_GAP = 8;
// The preview's height in control rows until the sample windows are open and can be measured.
constexpr int32_t PREVIEW_ROWS = 22;

// The outer width of the first sample window in a preview of a width.
int32_t first_window_width(int32_t width)
{
    return std::max(1, int32_t(std::lround(width * FIRST_WINDOW_SHARE)) - WINDOW_GAP / 2);
}

template <typename T> T* named(T* control, const char* name)
{
    control->name_set(name);
    return control;
}

// A sample control as high as a number of its font's lines, so that the samples fit the preview.
template <typename T> class LinesHigh : public T {
public:
    explicit LinesHigh(double lines)
        : m_lines(lines)
    {
    }
    int32_t height_preferred_get(int32_t) override
    {
        return int32_t(std::lround(m_lines * std::max(1, this->line_height_get())));
    }

private:
    double m_lines;
};

// The dynamic combobox sample: as wide as its text with the border, margins and drop button around it,
// so that its text shows whole at any font size; the static combobox beside it takes the rest of the row.
class TextWideCombobox : public ComboboxControl {
public:
    int32_t width_minimum_get() override
    {
        Window* window = window_get();
        const String text = text_get();
        if (!window || !text.data())
            return 0;
        Canvas& measure = window->measuring_canvas_get();
        if (!measure.font_push(font_get(), true))
            return 0;
        const int32_t width = measure.text_width_gdi_get(text.data(), text.length());
        measure.font_pop();
        // What the laid-out box leaves around its text (a line's height each side until then), and a
        // little room after the text.
        const int32_t text_room = text_rect_get().width();
        const int32_t around = text_room > 0 ? bounds_get().width() - text_room : 2 * line_height_get();
        return width + around + line_height_get() / 4;
    }
    int32_t width_preferred_get() override
    {
        return std::max(ComboboxControl::width_preferred_get(), width_minimum_get());
    }
};

// The breadcrumb sample: never narrower than its layers side by side, so that every layer shows.
class WholePathBar : public PathBarControl {
public:
    int32_t width_minimum_get() override
    {
        int32_t width = 0;
        for (int32_t i = 0; i < button_count(); ++i)
            width += std::max(1, button_get(i)->width_preferred_get());
        return width;
    }
};

String numbered(const char* text, int32_t number)
{
    return String((text + std::to_string(number)).c_str());
}

bool inside(const Rect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// The column divider of the table under a point: the gap after a shown column (widened to a few pixels
// so that a thin divider can be hit), by column; -1 for none.
int32_t table_divider_at(TableControl& table, int32_t x, int32_t y)
{
    const Rect& content = table.content_rect_get();
    if (!inside(content, x, y))
        return -1;
    const int32_t gap = table.column_gap_get();
    const int32_t tolerance = std::max(2, gap / 2);
    int32_t left = content.left - table.scroll_x_get();
    for (int32_t column = 0; column < table.column_count_get(); ++column) {
        const TableColumn* record = table.column_get(column);
        if (!record || !record->shown_is())
            continue;
        left += record->width;
        if (x >= left - tolerance && x <= left + gap - 1 + tolerance)
            return column;
        left += gap;
    }
    return -1;
}

} // namespace

// ---- The sample windows ----

InterfacePreviewWindow::InterfacePreviewWindow(InterfaceEditor* editor, int32_t number)
    : m_editor(editor)
    , m_number(number == 1 ? 1 : 2)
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

InterfacePreviewWindow::~InterfacePreviewWindow()
{
    menu_bar_set(nullptr);
}

bool InterfacePreviewWindow::open_in(WindowBase& parent)
{
    title_set(String(m_number == 1 ? "Active Window, Sizable" : "Inactive Window, Unsizable"));
    parent_set(&parent);
    // The caption buttons are there to be clicked (they select their colours): minimise, and maximise on
    // the sizable window.
    const uint32_t frame = m_number == 1 ? OPEN_SIZABLE | OPEN_MAXIMIZE_BOX : OPEN_BORDER;
    return open(OPEN_CHILD | OPEN_CAPTION | OPEN_MINIMIZE_BOX | frame);
}

void InterfacePreviewWindow::sample_set(
    Control* control, std::vector<int32_t> candidates, bool passes_click, SampleParts parts)
{
    if (control)
        m_samples[control] = Sample { std::move(candidates), passes_click, parts };
}

void InterfacePreviewWindow::disabled_samples_set(std::initializer_list<Control*> controls, bool selecting)
{
    for (Control* control : controls) {
        control->enabled_set(false);
        if (selecting)
            sample_set(control, { CONTROL_BACKGROUND_DISABLED, CONTROL_TEXT_DISABLED });
    }
}

void InterfacePreviewWindow::samples_first_build()
{
    // The samples in rows that fit the preview at its usual size: the drawer; the comboboxes and the
    // scroll bar; the highlights, radio buttons and check boxes; the tree beside the listbox and the
    // tabs; the table; the hint and the meter; the groupbox beside the editbox; the breadcrumb.
    DialogBuilder& builder = builder_get();
    // An icon bar drawer whose first folder holds the drawer texts.
    auto* drawer = named(new LinesHigh<BarDrawerControl>(3.0), "Drawer");
    builder.control_add(drawer, ROW_NEW);
    builder.container_push(CONTAINER_BAR_DRAWER, drawer, -1);
    for (int32_t folder = 1; folder <= 6; ++folder) {
        builder.folder_begin(numbered("Folder ", folder));
        if (folder == 1) {
            sample_set(builder.text_add(ROW_NEW, String("Drawer Text")), { WINDOW_TEXT, DRAWER_BACKGROUND });
            sample_set(builder.text_add(0, String("Drawer Text")), { WINDOW_TEXT, DRAWER_BACKGROUND });
        }
    }
    builder.bar_end();
    sample_set(drawer, { DRAWER_BACKGROUND }, true, SampleParts::DRAWER_BAR);

    auto* dynamic = named(new TextWideCombobox(), "Dynamic combobox");
    dynamic->combo_flags_value |= combo_flags::CLEAR_LIST_OPTION;
    builder.control_add(dynamic, ROW_NEW | ROW_KEEP_PREFERRED);
    for (int32_t i = 1; i <= 7; ++i)
        dynamic->entry_add(numbered("Entry ", i), i, String(), 0);
    dynamic->text_set("Dynamic combobox with focus");
    builder.focus_control_set(dynamic);
    sample_set(dynamic, { CONTROL_BACKGROUND_WITH_FOCUS, CONTROL_TEXT_WITH_FOCUS });
    ComboboxControl* fixed = named(builder.combobox_fixed_add(0), "Static combobox");
    fixed->entry_add(String("Static combobox"), 1, String(), 0);
    (void)fixed->entry_select(0);
    sample_set(fixed, { EDITBOX_BACKGROUND, EDITBOX_TEXT });
    ScrollbarControl* scroll = named(builder.scrollbar_add(ROW_CENTER_VERTICAL), "Horizontal scrollbar");
    scroll->vertical_set(false);
    scroll->state_set(0, 100, 25, 30);
    sample_set(scroll, { SCROLLBAR_INTERIOR, SCROLL_ARROW_X, SCROLL_BUTTON_X });

    sample_set(named(builder.text_add(ROW_NEW, String("Highlight/simple")), "Highlight/simple"),
        { HIGHLIGHT_BACKGROUND, HIGHLIGHT_TEXT });
    RadioControl* checked_radio = builder.radio_add(0, String("Radio button (checked)"));
    RadioControl* radio = builder.radio_add(0, String("Radio button (unchecked)"));
    (void)checked_radio->checked_set(true, 0);
    sample_set(checked_radio, { RADIO_BACKGROUND, RADIO_TEXT });
    sample_set(radio, { RADIO_BACKGROUND, RADIO_TEXT });
    sample_set(
        named(builder.text_add(ROW_NEW | ROW_NO_ROW_GAP, String("Highlight/complex")), "Highlight/complex"),
        { HIGHLIGHT2_BACKGROUND, HIGHLIGHT2_TEXT });
    CheckboxControl* checked_box = builder.checkbox_add(0, String("Checkbox (checked)"));
    CheckboxControl* box = builder.checkbox_add(ROW_NO_ROW_GAP_END, String("Checkbox (unchecked)"));
    (void)checked_box->checked_set(true, 0);
    sample_set(checked_box, { CHECKBOX_BACKGROUND, CHECKBOX_TEXT });
    sample_set(box, { CHECKBOX_BACKGROUND, CHECKBOX_TEXT });

    // The tree with the second main branch open, so that open and closed furlers show.
    auto* tree = named(new LinesHigh<TreeControl>(5.0), "Tree");
    tree->heading_set(String("Tree"));
    tree->collapsable_set(true);
    (void)tree->branch_add_narrow(String("Main branch 1"), nullptr, 0);
    TreeControlBranch* second = tree->branch_add_narrow(String("Main branch 2"), nullptr, tree_add::EXPANDED);
    (void)tree->branch_add_narrow(String("Sub branch 2-1"), second, 0);
    (void)tree->branch_add_narrow(String("Sub branch 2-2"), second, 0);
    TreeControlBranch* third_sub = tree->branch_add_narrow(String("Sub branch 2-3"), second, 0);
    (void)tree->branch_add_narrow(String("Sub branch 2-3-1"), third_sub, 0);
    (void)tree->branch_add_narrow(String("Sub branch 2-3-2"), third_sub, 0);
    TreeControlBranch* third = tree->branch_add_narrow(String("Main branch 3"), nullptr, 0);
    (void)tree->branch_add_narrow(String("Sub branch 3-1"), third, 0);
    (void)tree->branch_add_narrow(String("Sub branch 3-2"), third, 0);
    builder.control_add(tree, ROW_NEW);
    sample_set(tree, { TREE_BACKGROUND, TREE_TEXT }, false, SampleParts::TREE);
    auto* list = named(new LinesHigh<ListboxControl>(4.8), "Listbox");
    list->heading_set(String("Listbox"));
    builder.control_add(list, 0);
    list->entries_set({ String("Entry 1"), String("Entry 2"), String("Entry 3") }, 0);
    sample_set(list, { LISTBOX_BACKGROUND, LISTBOX_TEXT }, false, SampleParts::LISTBOX_CAPTION);
    auto* tabs = named(new LinesHigh<DrawerControl>(1.5), "Tabs");
    for (int32_t tab = 1; tab <= 3; ++tab)
        (void)tabs->folder_add(numbered("Tab ", tab), String(), nullptr);
    builder.control_add(tabs, ROW_STACKED);
    sample_set(tabs, { DRAWER_BACKGROUND, DRAWER_TEXT });

    auto* table = named(new LinesHigh<TableControl>(5.3), "Table");
    builder.control_add(table, ROW_NEW);
    for (int32_t column = 1; column <= 4; ++column)
        (void)table->column_text_add(numbered("Column ", column), 0, 64, column == 3 ? 1.0 : 1.6);
    table->row_count_set(4);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            if (column != 2)
                (void)table->cell_text_set(row, column,
                    String(("column " + std::to_string(column + 1) + " row " + std::to_string(row + 1))
                               .c_str()));
    // The focused cell is drawn as focused even while the combobox has the focus (it is set once the
    // table shows, see layout).
    table->table_flags_set(table_flag::FOCUS_LOOK_ALWAYS, true);
    m_table = table;
    sample_set(table, { TABLE_BACKGROUND, TABLE_TEXT }, false, SampleParts::TABLE);

    sample_set(builder.text_add(ROW_NEW | ROW_CENTER_VERTICAL | ROW_KEEP_PREFERRED,
                   String("Click anywhere to select the corresponding skin element.")),
        { WINDOW_TEXT });
    builder.label_add(ROW_NO_WRAP | ROW_KEEP_PREFERRED, String("Meter:"));
    auto* meter = named(new MeterControl(), "Meter");
    meter->meter_value_set(0.25);
    builder.control_add(meter, ROW_NO_WRAP | ROW_CENTER_VERTICAL);
    sample_set(meter, { METER_BACKGROUND, METER_FOREGROUND });

    m_group = builder.group_begin(ROW_NEW, String("Groupbox"));
    CheckboxControl* disabled_box = builder.checkbox_add(ROW_NEW, String("Disabled checkbox"));
    ButtonControl* disabled_button = builder.button_add(0, String("Disabled button"));
    RadioControl* disabled_radio = builder.radio_add(ROW_NEW, String("Disabled radio"));
    EditboxControl* disabled_edit = builder.editbox_add(0);
    disabled_edit->text_set("Disabled editbox");
    builder.container_end();
    disabled_samples_set({ disabled_box, disabled_button, disabled_radio, disabled_edit }, true);
    // The editbox, high enough for its caption and a line of text, over the breadcrumb.
    auto* edit = named(new LinesHigh<EditboxControl>(2.4), "Editbox");
    builder.control_add(edit, 0);
    edit->caption.text = String("Editbox");
    edit->cue_text = String("This is an empty-text watermark.");
    sample_set(edit, { EDITBOX_BACKGROUND, EDITBOX_TEXT }, false, SampleParts::EDITBOX_CAPTION);
    // The breadcrumb: one layer per element, each offering its own name.
    auto* crumbs = named(new WholePathBar(), "Breadcrumb");
    for (const char* layer : { "This", "Is", "A", "Breadcrumb", "Bar" }) {
        (void)crumbs->dropdown_add();
        (void)crumbs->element_add(String(layer));
        crumbs->levels.push_back({ String(layer) });
    }
    builder.control_add(crumbs, ROW_NEW);
    sample_set(crumbs, { BREADCRUMB_BACKGROUND, BREADCRUMB_FOREGROUND });

    // The menu bar, drawn in the window's frame.
    Menu* first_menu = m_menu_bar.menu_add(String("&Menu1"), nullptr);
    (void)first_menu->option_add(String("Option 1\tHotkey 1"), 0, nullptr, 0);
    (void)first_menu->option_add(String("Option 2\tHotkey 2"), 0, nullptr, 0);
    for (int32_t menu = 2; menu <= 9; ++menu)
        (void)m_menu_bar.menu_add(numbered("Menu", menu), nullptr);
    menu_bar_set(&m_menu_bar);
}

void InterfacePreviewWindow::samples_second_build()
{
    DialogBuilder& builder = builder_get();
    toolbar_sample_add();
    builder.text_add(ROW_NEW, String("Window Text"));
    sample_set(
        builder.text_add(0, String("Window Text/Highlight")), { HIGHLIGHT_BACKGROUND, HIGHLIGHT_TEXT });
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
    disabled_samples_set({ disabled_box, disabled_button, disabled_radio, disabled_edit }, false);
    builder.button_add(ROW_NEW, String("Regular Button"));
    ButtonControl* default_button = builder.button_add(0, String("Default Button"));
    default_button->default_set(true);
    balloon_sample_add();
}

const InterfacePreviewWindow::Sample* InterfacePreviewWindow::sample_of(
    Control* control, Control** sample) const
{
    // The innermost sample that is or holds the control (a scroll bar of the tree, a folder of the drawer).
    for (Control* c = control; c; c = c->parent_control_get())
        if (auto found = m_samples.find(c); found != m_samples.end()) {
            if (sample)
                *sample = c;
            return &found->second;
        }
    return nullptr;
}

std::vector<int32_t> InterfacePreviewWindow::candidates_for(Control* control, int32_t x, int32_t y) const
{
    if (control) {
        Control* owner = nullptr;
        if (const Sample* sample = sample_of(control, &owner))
            return part_candidates(*owner, *sample, x, y);
        if (control == m_group) {
            const Rect& inner = control->content_rect_get();
            const bool on_frame = x < inner.left || x > inner.right || y < inner.top || y > inner.bottom;
            if (on_frame || m_number == 2)
                return { CONTROL_BOX };
        }
        if (m_number == 1)
            return {};
    }
    if (m_number == 1)
        return { WINDOW_BACKGROUND, WINDOW_TEXT };
    return { WINDOW_BACKGROUND };
}

std::vector<int32_t> InterfacePreviewWindow::part_candidates(
    Control& control, const Sample& sample, int32_t x, int32_t y) const
{
    switch (sample.parts) {
    case SampleParts::DRAWER_BAR: {
        const Rect& bar = static_cast<BarDrawerControl&>(control).tab_area_get();
        if (y >= bar.top && y <= bar.bottom && x >= control.bounds_get().left
            && x <= control.bounds_get().right)
            return { DRAWER_BAR_BACKGROUND, DRAWER_BAR_TEXT };
        break;
    }
    case SampleParts::TREE: {
        auto& tree = static_cast<TreeControl&>(control);
        const Rect& bounds = tree.bounds_get();
        if (y >= bounds.top && y < bounds.top + tree.heading_get().height_get(tree))
            return { TREE_CAPTION_BACKGROUND, TREE_CAPTION_TEXT };
        bool on_furler = false;
        if (tree.branch_at_point(x, y, &on_furler) && on_furler)
            return { TREE_FURLER_BACKGROUND };
        break;
    }
    case SampleParts::LISTBOX_CAPTION: {
        auto& list = static_cast<ListboxControl&>(control);
        if (y >= list.bounds_get().top && y < list.bounds_get().top + list.heading_height_get())
            return { LISTBOX_CAPTION_BACKGROUND, LISTBOX_CAPTION_TEXT };
        break;
    }
    case SampleParts::TABLE: {
        auto& table = static_cast<TableControl&>(control);
        const int32_t divider = table_divider_at(table, x, y);
        if (divider == TABLE_FOCUS_COLUMN - 1 || divider == TABLE_FOCUS_COLUMN)
            return { TABLE_DIVIDER_FOCUS_Y };
        if (divider >= 0)
            return { TABLE_DIVIDER_Y };
        if (table.row_at_point(Point { x, y }) == TABLE_FOCUS_ROW
            && table.column_at_point(Point { x, y }) == TABLE_FOCUS_COLUMN)
            return { CONTROL_BACKGROUND_WITH_FOCUS, CONTROL_TEXT_WITH_FOCUS };
        break;
    }
    case SampleParts::EDITBOX_CAPTION:
        if (inside(static_cast<EditboxControl&>(control).caption_rect, x, y))
            return { EDITBOX_CAPTION_BACKGROUND, EDITBOX_CAPTION_TEXT };
        break;
    case SampleParts::WHOLE:
        break;
    }
    return sample.candidates;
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
    // A part inside a sample that passes its clicks on (a folder of the drawer) leaves the selection to
    // the sample itself, which hears the same click next.
    Control* owner = nullptr;
    if (const Sample* sample = sample_of(control, &owner); sample && sample->passes_click && owner != control)
        return false;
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
    const Sample* sample = sample_of(control, nullptr);
    return sample && !sample->passes_click;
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
        (void)select(preview_frame_click(m_number, state_has(WINDOW_STATE_CAPTION_ACTIVE), FRAME_ZONE_NONE)
                         .candidates);
        return;
    }
    (void)select(candidates_for(nullptr, x, y));
    DialogWindow::left_down(x, y, flags);
}

void InterfacePreviewWindow::layout()
{
    DialogWindow::layout();
    // A table takes a focused cell only while it is shown.
    int32_t row = -1, column = -1;
    if (m_table && m_table->visible_get()
        && !(m_table->focus_cell_get(row, column) && row == TABLE_FOCUS_ROW && column == TABLE_FOCUS_COLUMN))
        (void)m_table->focus_cell_set(TABLE_FOCUS_ROW, TABLE_FOCUS_COLUMN, table_focus::NO_EDIT);
}

os::Size InterfacePreviewWindow::size_needed(int32_t outer_width)
{
    if (!has_handle())
        return {};
    const os::Rect outer = os::window_rect_get(handle_get());
    const os::Rect client = os::window_client_rect_get(handle_get());
    const int32_t frame_x = outer.width() - client.width();
    const int32_t frame_y = outer.height() - client.height();
    const uint32_t flags = arrange_flags_get();
    const ControlPositionList& list = builder_get().arrange_list_get();
    const int32_t gap = gap_get();
    const int32_t width = std::max(outer_width, arrange_width_least(flags, list) + 2 * gap + frame_x);
    // As the window arranges itself: a margin at the sides and the top, the rows at their own heights.
    const int32_t content = arrange_rows(
        flags | ARRANGE_MEASURE | ARRANGE_NO_STRETCH, list, Rect(gap, gap, width - frame_x - gap - 1, gap));
    return { width, std::max(0, content) + gap + frame_y };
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

InterfacePreviewControl::InterfacePreviewControl()
{
    type_set(CONTROL_TYPE_INTERFACE_PREVIEW);
    m_scrollbar.vertical_set(true);
    m_scrollbar.hidden_set(true);
    subcontrol_add(&m_scrollbar);
    m_host.wheel_turned = [this](int32_t notches) {
        // The window counts notches toward the user (down) as positive, the scroll bar up.
        return m_scrollbar.visible_get() && m_scrollbar.wheel(0, 0, -double(notches));
    };
}

InterfacePreviewControl::~InterfacePreviewControl()
{
    subcontrol_remove(&m_scrollbar);
    for (InterfacePreviewWindow* preview : { m_first.get(), m_second.get() })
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
    for (InterfacePreviewWindow* preview : { m_first.get(), m_second.get() })
        if (preview && !preview->has_handle() && !preview->open_in(m_host))
            return false;
    return m_first && m_second;
}

// The first window takes the left part of the control's rectangle, the second the rest of its width and
// the upper three quarters of its height. Where less of the rectangle shows than the windows need, a
// scroll bar takes the right edge and the windows keep the height they need, moved up by the scroll.
void InterfacePreviewControl::previews_place()
{
    if (!m_host.has_handle())
        return;
    const Rect& bounds = bounds_get();
    const int32_t bottom = std::max(bounds.top, bottom_shown_get());
    const int32_t shown = bottom - bounds.top + 1;
    int32_t width = bounds.right - bounds.left + 1;
    int32_t height = shown;
    const bool scrolls = samples_height(width) > shown;
    if (scrolls) {
        const int32_t bar = scrollbar_size_get();
        width = std::max(1, width - bar - WINDOW_GAP);
        height = std::max(shown, samples_height(width));
        m_scroll = std::clamp(m_scroll, 0, height - shown);
        if (Window* window = window_get(); window && m_scrollbar.window_get() != window)
            m_scrollbar.window_set(window);
        m_scrollbar.state_set(0, height - 1, shown, m_scroll);
        m_scrollbar.line_distance_set(std::max(1, line_height_get()));
        m_scrollbar.page_distance_set(std::max(1, shown - line_height_get()));
        m_scrollbar.rect_set(Rect(bounds.right - bar + 1, bounds.top, bounds.right, bottom));
        m_scrollbar.hidden_set(state_has(control_state::HIDDEN));
        if (state_has(control_state::SHOWN))
            m_scrollbar.shown_set(true);
    } else {
        m_scroll = 0;
        m_scrollbar.hidden_set(true);
    }
    (void)os::window_move(
        m_host.handle_get(), os::Rect { bounds.left, bounds.top, bounds.left + width, bottom + 1 });
    const int32_t first_width = first_width_get(width);
    const int32_t top = -m_scroll;
    if (m_first->has_handle())
        (void)os::window_move(m_first->handle_get(), os::Rect { 0, top, first_width, top + height });
    if (m_second->has_handle())
        (void)os::window_move(
            m_second->handle_get(), os::Rect { first_width + WINDOW_GAP, top, width, top + height * 3 / 4 });
}

int32_t InterfacePreviewControl::first_width_get(int32_t width)
{
    // Never narrower than its rows need; the second window takes what is left.
    return std::max(first_window_width(width), m_first->size_needed(0).width);
}

void InterfacePreviewControl::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    if (bar != &m_scrollbar || value == m_scroll)
        return;
    m_scroll = value;
    previews_place();
}

void InterfacePreviewControl::previews_show(bool show)
{
    for (InterfacePreviewWindow* preview : { m_first.get(), m_second.get() })
        if (preview && preview->has_handle())
            preview->show(show);
    if (m_host.has_handle())
        m_host.show(show);
}

int32_t InterfacePreviewControl::width_minimum_get()
{
    if (!previews_open())
        return 0;
    // The first window takes its share of the width, the second the rest after the gap.
    const int32_t first = m_first->size_needed(0).width + WINDOW_GAP / 2;
    const int32_t second = m_second->size_needed(0).width + WINDOW_GAP / 2;
    return std::max(int32_t(std::ceil(first / FIRST_WINDOW_SHARE)) + 1,
        int32_t(std::ceil(second / (1.0 - FIRST_WINDOW_SHARE))) + 1);
}

int32_t InterfacePreviewControl::width_preferred_get()
{
    Window* owner = window_get();
    const double inch = owner ? owner->measuring_canvas_get().dpi_x_scaled_get() : 96.0;
    return std::max(width_minimum_get(), Control::width_preferred_get() + int32_t(std::lround(0.3 * inch)));
}

int32_t InterfacePreviewControl::height_preferred_get(int32_t width)
{
    if (!previews_open())
        return PREVIEW_ROWS * Control::height_preferred_get(width);
    return samples_height(width);
}

int32_t InterfacePreviewControl::samples_height(int32_t width)
{
    // The first window's rows and frame, and the second's in the upper three quarters of the height.
    const int32_t first_width = first_width_get(width);
    const int32_t first = m_first->size_needed(first_width).height;
    const int32_t second = m_second->size_needed(width - first_width - WINDOW_GAP).height;
    return std::max(first, (second * 4 + 2) / 3);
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
