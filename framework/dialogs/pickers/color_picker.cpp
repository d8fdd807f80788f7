// The colour picker window: its controls, the colour and its fields, the undo history, the map, the
// commands and the run.

#include "framework/dialogs/pickers/color_picker.h"

#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/desktop/clipboard.h"
#include "framework/drawing/bevels.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/dib_bitmap.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/os/window/clock.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cstdio>

namespace {

// Modal with a close button (which cancels, as the Cancel button does) and no minimise box: minimised,
// the picker would leave its disabled owner behind.
constexpr uint32_t PICKER_OPEN_STYLE = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE | OPEN_MODAL;
// The map's side in font sizes when the group of number fields reports no height. Tripled, 27 font
// sizes, it is the width at which open() asks the group for its height.
constexpr double MAP_SIDE_EM = 9.0;
// The client width in average character widths (an average character is 0.38 control-font sizes);
// the height follows the controls.
constexpr double CLIENT_WIDTH_CHARACTERS = 98.8;
// Turns the client width into font sizes for a picker placed at an anchor: 98.8 * 0.38 is about
// 37.5.
constexpr double AVERAGE_CHARACTER_EM = 0.38;
constexpr const char* COLOR_PICKER_SETTINGS_SECTION = "ColorPicker";

// Null means no hook; before_modal() tests for that.
ColorPickerStartHook g_start_hook = nullptr;

// The map's pixels, made once and shared by every picker: hue across, saturation up, luminosity 0.5.
const std::vector<uint32_t>& map_pixels()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and later pickers skip the colour conversion.
    static const std::vector<uint32_t> pixels = [] {
        const int32_t side = ColorMapControl::SIDE;
        std::vector<uint32_t> out(size_t(side * side));
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                Color color;
                // Dividing by side - 1 lets both ends be reached: x = 99 gives hue 1.0, y = 0 (the
                // top row) gives saturation 1.0 and y = 99 gives 0.
                color.hsl_set_real(double(x) / (side - 1), double(side - 1 - y) / (side - 1), 0.5);
                out[size_t(y * side + x)] = color.value();
            }
        return out;
    }();
    return pixels;
}

struct NumberField {
    const char* label;
    const char* title;
    const char* text;
};

const NumberField NUMBER_FIELDS[6] = {
    { "Red:", "Red",
        "This is the red component of the color, represented as a number from 0-255.  It combines with the "
        "blue and "
        "green components to form the color." },
    { "Green:", "Green",
        "This is the green component of the color, represented as a number from 0-255.  It combines with the "
        "blue and "
        "red components to form the color." },
    { "Blue:", "Blue",
        "This is the blue component of the color, represented as a number from 0-255.  It combines with the "
        "red and "
        "green components to form the color." },
    { "Hue:", "Hue",
        "This is the hue component of the color, represented as a number from 0-255.  It combines with the "
        "saturation "
        "and luminosity components to form the color." },
    { "Saturation:", "Saturation",
        "This is the saturation component of the color, represented as a number from 0-255.  It combines "
        "with the hue "
        "and luminosity components to form the color.  High saturation makes colors vivid, low saturation "
        "makes colors "
        "gray." },
    { "Luminosity:", "Luminosity",
        "This is the luminosity component of the color, represented as a number from 0-255.  It combines "
        "with the hue "
        "and saturation components to form the color.  The lumnosity can also be controlled by the scrollbar "
        "to the "
        "right of the Color Map." },
};

// The order must match NUMBER_FIELDS, since both index m_numbers. It also shapes the layout, where
// the fields at 0 and 3 begin a row.
enum { RED, GREEN, BLUE, HUE, SATURATION, LUMINOSITY };

void position_add(ControlPositionList& list, Control* control, uint32_t flags)
{
    ControlPosition entry;
    entry.control = control;
    entry.flags = flags;
    list.add(entry);
}

String number_text(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
    // int32_t.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return String(buffer);
}

} // namespace

void color_picker_start_hook_set(ColorPickerStartHook hook)
{
    g_start_hook = hook;
}

// ---- The map ----

ColorMapControl::ColorMapControl(ColorPickerWindow& picker)
    : m_picker(picker)
{
    // This runs from the picker's initialiser list, before the members declared after m_map exist,
    // so the constructor must do no more with the picker than keep the reference. When the bitmap
    // can't be had, the control is left without map pixels.
    DibBitmap* dib = dib_get();
    if (dib && dib->create(SIDE, SIDE, 24)) {
        const std::vector<uint32_t>& pixels = map_pixels();
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                dib->pixel_set(x, y, pixels[size_t(y * SIDE + x)]);
    }
    // The bitmap stays 100 by 100 pixels while side_set() changes the size the control asks for,
    // so the image has to stretch.
    options |= IMAGE_STRETCH;
    fixed_rect = true;
}

int32_t ColorMapControl::height_preferred_get(int32_t)
{
    return m_side;
}
int32_t ColorMapControl::width_preferred_get()
{
    return m_side;
}

bool ColorMapControl::mouse_left_down(int32_t x, int32_t y, uint32_t modifiers)
{
    // The mouse position and the bounds share one coordinate system; subtracting the corner gives
    // map coordinates, which the picker's map methods expect.
    const Rect& area = bounds_get();
    m_picker.map_pressed(x - area.left, y - area.top, modifiers);
    return true;
}

bool ColorMapControl::mouse_move(int32_t x, int32_t y, uint32_t modifiers)
{
    // A move without the left button is left unhandled. One with it is passed on, and
    // map_dragged() still ignores it unless a press on the map was accepted before.
    if (!(modifiers & INPUT_LEFT_BUTTON))
        return false;
    const Rect& area = bounds_get();
    m_picker.map_dragged(x - area.left, y - area.top);
    return true;
}

bool ColorMapControl::mouse_left_up(int32_t x, int32_t y, uint32_t)
{
    const Rect& area = bounds_get();
    m_picker.map_released(x - area.left, y - area.top);
    return true;
}

void ColorMapControl::paint(Canvas& canvas)
{
    DibImageControl::paint(canvas);
    const Rect& area = bounds_get();
    const Color color = m_picker.color_get();
    // Bounds include their right and bottom pixels, hence the + 1.
    const int32_t width = area.right - area.left + 1;
    const int32_t height = area.bottom - area.top + 1;
    // Scales 0..255 to the painted size: at width 200, hue 51 lands 40 pixels from the left.
    // Saturation is turned round so that 255 is at the top, as in map_pixels().
    const int32_t x = area.left + color.hue_get() * width / 255;
    const int32_t y = area.top + (255 - color.saturation_get()) * height / 255;
    // The marker grows with the map but keeps an arm of at least 2 pixels; a width of 200 gives 8.
    const int32_t arm = std::max(2, width / 25);
    Pen pen;
    pen.dotted_create(Color(0u), &canvas);
    rect_outline_draw(canvas, Rect(x - arm, y - arm, x + arm, y + arm), pen);
}

// ---- The preview ----

ColorPreview::ColorPreview() = default;

bool ColorPreview::text_set(const char* text)
{
    // Null counts as an empty caption, which paint() leaves out. Until this method is called
    // text_get() answers the default caption although it is not drawn.
    m_caption = text ? text : "";
    m_caption_shown = true;
    invalidate();
    return true;
}

void ColorPreview::color_set(Color color)
{
    m_color = color;
    invalidate();
}

bool ColorPreview::mouse_left_click(int32_t, int32_t, uint32_t)
{
    // The command is posted to the window rather than run inside the mouse handler. Without a
    // window the click is still taken as handled.
    if (Window* window = window_get())
        window->command_post(COMMAND_PICKER_PREVIEW, 0);
    return true;
}

int32_t ColorPreview::height_preferred_get(int32_t)
{
    return em_pixels_get(3.0, window_get());
}

void ColorPreview::paint(Canvas& canvas)
{
    const Rect& area = bounds_get();
    rect_fill(canvas, area, m_color);
    if (m_caption_shown && !m_caption.is_empty()) {
        // The opposite colour keeps the caption readable on the fill. The canvas gets its earlier
        // text colour back so that later drawing is not affected.
        const Color previous = canvas.text_color_set(m_color.opposite_get());
        canvas.text_draw_aligned(area, m_caption.data(), 97, m_caption.length(), nullptr);
        canvas.text_color_set(previous);
    }
}

// ---- Number fields ----

ColorNumberEdit::ColorNumberEdit()
{
    // Three digits still allow 256 to 999, so number_value() clamps again when it reads the text.
    limit_set(3);
    range_set(0, 255);
}

// ---- The window ----

ColorPickerWindow::ColorPickerWindow(int32_t options)
    : m_options(options)
    , m_map(*this)
{
    size_default_set(CLIENT_WIDTH_CHARACTERS, 1);
    help_topic_set(String(), String("color picker"));
    m_map.balloon_help_set("Color Map", "Click on the Color Map to select a new color.", nullptr, 0);
    m_luminosity_bar.vertical_set(true);
    // The bar's value runs against the luminosity: 0 at the bar's start stands for luminosity 255.
    // color_shown_update() and scrollbar_changed() both convert with 255 - value and must stay in
    // step.
    m_luminosity_bar.range_set(0, 255);
    m_luminosity_bar.balloon_help_set(
        "Luminosity", "This scrollbar controls the color's brightness.", nullptr, 0);
    for (int32_t i = 0; i < 6; ++i) {
        m_numbers[i].label_set(String(NUMBER_FIELDS[i].label));
        m_numbers[i].balloon_help_set(NUMBER_FIELDS[i].title, NUMBER_FIELDS[i].text, nullptr, 0);
    }
    m_html.label_set(String("HTML code: "));
    // Seven characters hold a code such as #FF8000, the hash sign included.
    m_html.limit_set(7);
    m_html.balloon_help_set(
        "HTML Code", "This is the color's hexadecimal representation for HTML or CSS.", nullptr, 0);
    m_html.copy_button_add(0);
    // The button does not insert text itself: its command reads the clipboard as a colour and goes
    // through color_choose(), so a paste can be undone.
    m_html.feature_button_add(String("Paste"), COMMAND_PICKER_PASTE,
        String("Paste the clipboard into the editbox."), 0, nullptr, String());
    m_common.list_only_set();
    // Sorting means an entry's position says nothing about its colour; the id stored with it is
    // used instead.
    m_common.list_get().options_set(listbox_option::SORTED, true);
    m_common.balloon_help_set("Common Colors", "Choose from a list of common colors.", nullptr, 0);
    int32_t index = 0;
    String name;
    // Each entry's id is its colour value. color_shown_update() looks the current colour up by
    // that id and dropdown_choice_changed() turns it back into a colour. The index carries the
    // place in the list from one call to the next, and a none colour ends it.
    for (Color color = named_color_first(index, &name); !color.is_none();
         color = named_color_next(index, &name))
        m_common.entry_add(name, int32_t(color.value()), String(), 0);
    m_common.fixed_text_set(String("Common Colors"));
    m_accept.setup("Accept", nullptr, COMMAND_PICKER_ACCEPT, nullptr);
    m_accept.balloon_help_set("Accept", "Accept this color and close the window.", nullptr, 0);
    m_accept.default_set(true);
    m_cancel.setup("Cancel", nullptr, COMMAND_PICKER_CANCEL, nullptr);
    m_cancel.balloon_help_set("Cancel", "Discard this color and close the window.", nullptr, 0);
    m_undo.setup("Undo", nullptr, COMMAND_PICKER_UNDO, nullptr);
    m_undo.balloon_help_set("Undo", "Undo the last change.", nullptr, 0);
    m_help.setup("Help", nullptr, COMMAND_PICKER_HELP, nullptr);
    m_help.balloon_help_set("Help", "Get help on this dialog.", nullptr, 0);
    keep_values_set(true);
    show_mode_set(DIALOG_SHOW_RESTORE);
    // The controls get their window and the row list is filled before the stored values are
    // exchanged with them.
    layout_prepare();
    settings_exchange(true);
}

ColorPickerWindow::~ColorPickerWindow()
{
    // The controls are members and are destroyed before the base class destructor runs, so they
    // are released here, while they still exist.
    controls_release_and_close();
}

void ColorPickerWindow::layout_prepare()
{
    ControlPositionList list;
    position_add(list, &m_map, ROW_FIXED_WIDTH | ROW_FIXED_HEIGHT);
    position_add(list, &m_luminosity_bar, ROW_STRETCH_VERTICAL);
    position_add(list, &m_group, 0);
    position_add(list, &m_preview, ROW_NEW);
    position_add(list, &m_common, ROW_NEW);
    position_add(list, &m_divider, ROW_NEW);
    position_add(list, &m_accept, ROW_COLLECT_BUTTONS | ROW_NEW);
    position_add(list, &m_cancel, 0);
    position_add(list, &m_undo, 0);
    position_add(list, &m_help, 0);
    // An entry without a control ends the list. The loop below stops one short of it, because it
    // would otherwise call through a null pointer.
    position_add(list, nullptr, 0);
    for (int32_t i = 0; i + 1 < list.count(); ++i)
        if (list.data()[i].control->window_get() != this)
            list.data()[i].control->window_set(this);
    // Fields 0 and 3 start a row, which puts red, green and blue above hue, saturation and
    // luminosity.
    for (int32_t i = 0; i < 6; ++i)
        m_group.item_add(&m_numbers[i], i % 3 == 0 ? ROW_NEW : 0);
    m_group.item_add(&m_html, ROW_NEW);
    m_row_list = list;
    m_row_flags = ARRANGE_GROW_WINDOW;
    arrange_flags_set(ARRANGE_GROW_WINDOW);
}

bool ColorPickerWindow::open(WindowBase* owner, const WindowBase* caller)
{
    open_style_set(PICKER_OPEN_STYLE);
    bool opened;
    // The UTF-16 form is taken when the caller has a wide title and no narrow one. In the other
    // cases the caption is narrow, with nothing appended if there is no caller or its title is
    // empty.
    if (caller && caller->title_get().is_empty() && !caller->title_wide_get().is_empty()) {
        String title(u"Color Picker - ");
        title.append_wide(caller->title_wide_get().data_wide(), caller->title_wide_get().length_wide());
        opened = DialogWindow::open_wide(owner, title);
    } else {
        String title("Color Picker");
        if (caller && !caller->title_get().is_empty()) {
            title.append(" - ");
            title.append(caller->title_get());
        }
        opened = DialogWindow::open(owner, title);
    }
    if (!opened)
        return false;
    // The map is a square as high as the group of number fields.
    const int32_t group_height = m_group.height_preferred_get(em_pixels_get(MAP_SIDE_EM * 3, this));
    m_map.side_set(group_height > 0 ? group_height : em_pixels_get(MAP_SIDE_EM, this));
    // Starts the time during which map_pressed() ignores clicks.
    m_opened_at = os::tick_count_get();
    controls_enable_update();
    return true;
}

void ColorPickerWindow::settings_exchange(bool loading)
{
    INI_Archive archive;
    // Without a settings file or section nothing is exchanged, and the picker keeps the values it
    // has.
    if (archive.file().is_empty() || !archive.enter_path(COLOR_PICKER_SETTINGS_SECTION))
        return;
    // The same calls load and store; this switch gives the direction, so an option or control
    // added to them is covered both ways.
    archive.storing_set(!loading);
    options_exchange(archive);
    controls_exchange(archive);
    // The client width needs a real window, so it is left out when there is no handle. It is
    // written here but not read back by this method.
    if (!loading && has_handle()) {
        int32_t client_x = client_size_get().width;
        archive.int_exchange("ClientX", client_x);
    }
}

void ColorPickerWindow::on_close()
{
    // Stores before the base class does its part of the closing, so the values are taken from the
    // window as the user left it.
    settings_exchange(false);
    DialogWindow::on_close();
}

void ColorPickerWindow::before_modal()
{
    // color_picker_run() sets the colour before it starts the run, so the hook finds the fields
    // already filled.
    if (g_start_hook)
        g_start_hook(*this);
}

void ColorPickerWindow::controls_enable_update()
{
    // The base class goes first, so that the rules for Accept and Undo below have the last word.
    DialogWindow::controls_enable_update();
    m_accept.enabled_set(!(m_options & COLOR_PICKER_VIEWER));
    m_undo.enabled_set(!m_history.empty());
}

// ---- The colour and its fields ----

void ColorPickerWindow::record(Color color)
{
    // A colour equal to the entry at the cursor is not added again. color_choose() relies on this
    // when it records the old colour before the new one.
    if (m_cursor >= 0 && m_cursor < int32_t(m_history.size()) && m_history[size_t(m_cursor)] == color)
        return;
    // Drops what lies after the cursor, so a new choice after an undo replaces the entries above
    // it. With the cursor at -1 this empties the history.
    m_history.resize(size_t(m_cursor + 1));
    m_history.push_back(color);
    ++m_cursor;
    // Beyond 100 entries the oldest go and the cursor moves with them: at 101 entries one is
    // dropped and the cursor goes from 100 to 99.
    if (int32_t(m_history.size()) > HISTORY_MAX) {
        const int32_t drop = int32_t(m_history.size()) - HISTORY_MAX;
        m_history.erase(m_history.begin(), m_history.begin() + drop);
        m_cursor -= drop;
    }
}

void ColorPickerWindow::color_choose(Color color, uint32_t flags)
{
    if (color.value() > 0xFFFFFF || color == m_color)
        return;
    const bool recording = !(flags & (DRAG_STEP | FROM_UNDO));
    // Typed values and the luminosity bar change m_color without recording it, so the colour being
    // left is recorded here first. With history A, a typed B and then a chosen C, the history
    // becomes A, B, C.
    if (recording && !m_color.is_none())
        record(m_color);
    m_color = color;
    fields_write(true, true, true);
    color_shown_update();
    // Comes after the controls were updated, so the first colour of a picker leaves Undo disabled
    // in that update: the history was still empty then.
    if (recording)
        record(m_color);
}

void ColorPickerWindow::fields_write(bool rgb, bool hsl, bool html)
{
    // The flag is restored rather than cleared, so a call made while it is already set does not
    // end the outer caller's protection.
    const bool was_busy = m_busy;
    // While set, editbox_changed() does not read the fields back. Otherwise a half-written group
    // would be taken as a new colour.
    m_busy = true;
    if (rgb) {
        m_numbers[RED].text_set(number_text(m_color.red()).data());
        m_numbers[GREEN].text_set(number_text(m_color.green()).data());
        m_numbers[BLUE].text_set(number_text(m_color.blue()).data());
    }
    if (hsl) {
        m_numbers[HUE].text_set(number_text(m_color.hue_get()).data());
        m_numbers[SATURATION].text_set(number_text(m_color.saturation_get()).data());
        m_numbers[LUMINOSITY].text_set(number_text(m_color.lightness_get()).data());
    }
    if (html)
        m_html.text_set(m_color.hex_get().data());
    m_busy = was_busy;
}

void ColorPickerWindow::color_shown_update()
{
    const bool was_busy = m_busy;
    m_busy = true;
    // When no common colour has this value, the selection is cleared and the heading text returns,
    // so the list doesn't name a colour that is no longer current.
    if (!m_common.entry_select_by_id(int32_t(m_color.value()))) {
        m_common.selection_clear(0);
        m_common.fixed_text_set(String("Common Colors"));
    }
    m_luminosity_bar.value_set(255 - m_color.lightness_get(), false);
    m_preview.color_set(m_color);
    m_map.invalidate();
    m_busy = was_busy;
    controls_enable_update();
}

int32_t ColorPickerWindow::number_value(int32_t index)
{
    const String text = m_numbers[index].text_get();
    int32_t value = 0;
    // Reads leading digits only: "12a" gives 12, and empty text gives 0. Capping at 1000 on each
    // step keeps long input from overflowing, and the clamp then brings 300 down to 255.
    for (const char* p = text.data(); *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), 1000);
    return std::clamp(value, 0, 255);
}

void ColorPickerWindow::from_rgb_fields()
{
    const Color color = color_pack(number_value(RED), number_value(GREEN), number_value(BLUE));
    // An edit that leaves the value alone, such as 7 typed as 07, rewrites nothing.
    if (color == m_color)
        return;
    m_color = color;
    // The red, green and blue fields are left out because the user is typing in one of them. The
    // change isn't recorded here; the next color_choose() that records does it.
    fields_write(false, true, true);
    color_shown_update();
}

void ColorPickerWindow::from_hsl_fields(int32_t luminosity)
{
    Color color;
    color.hsl_set(number_value(HUE), number_value(SATURATION), luminosity);
    m_color = color;
    // The hue, saturation and luminosity fields keep what was entered. A grey has no hue of its
    // own, so writing them back from m_color at saturation 0 could lose the typed hue.
    fields_write(true, false, true);
    color_shown_update();
}

void ColorPickerWindow::undo()
{
    if (m_history.empty())
        return;
    m_cursor = std::min(m_cursor, int32_t(m_history.size()) - 1);
    if (m_cursor < 0)
        m_cursor = 0;
    // If the entry at the cursor is already shown, the one before it is taken, and from the first
    // entry the search wraps to the last. A current colour that was never recorded, such as a
    // typed one, instead goes back to the entry at the cursor.
    if (m_history[size_t(m_cursor)] == m_color)
        m_cursor = m_cursor == 0 ? int32_t(m_history.size()) - 1 : m_cursor - 1;
    const Color target = m_history[size_t(m_cursor)];
    color_choose(target, FROM_UNDO);
    // Leaves the cursor one below the colour shown. With A, B, C and C shown, the first undo shows
    // B and leaves 0, the second shows A and leaves -1, the third wraps to C. A new colour D
    // chosen while B is shown records B again first, giving A, B, D.
    --m_cursor;
}

// ---- Map ----

void ColorPickerWindow::map_pressed(int32_t x, int32_t y, uint32_t modifiers)
{
    if (modifiers & (INPUT_SHIFT | INPUT_CTRL | INPUT_ALT))
        return;
    // A press 399 ms after opening is ignored, one at 400 ms counts.
    if (os::tick_count_get() - m_opened_at < CLICK_GUARD_MS)
        return;
    const int32_t side = m_map.bounds_get().right - m_map.bounds_get().left + 1;
    // A side below 2 would make the division by side - 1 fail. The width serves for both
    // directions, as the map is square.
    if (side < 2 || x < 0 || y < 0 || x >= side || y >= side)
        return;
    Color color;
    // Must stay the same mapping as in map_pixels(), or the colour picked would differ from the
    // one under the pointer.
    color.hsl_set_real(double(x) / (side - 1), double(side - 1 - y) / (side - 1), 0.5);
    // Set after the checks, so a refused press starts no drag and the moves and the release that
    // follow are ignored.
    m_dragging = true;
    color_choose(color);
}

void ColorPickerWindow::map_dragged(int32_t x, int32_t y)
{
    if (!m_dragging)
        return;
    const int32_t side = m_map.bounds_get().right - m_map.bounds_get().left + 1;
    if (side < 2)
        return;
    Color color;
    // Outside the map the position is held at the nearest edge, so a drag can reach full or zero
    // saturation without exact aim.
    color.hsl_set_real(double(std::clamp(x, 0, side - 1)) / (side - 1),
        double(side - 1 - std::clamp(y, 0, side - 1)) / (side - 1), 0.5);
    // Steps are not recorded, so a drag adds one entry at its end rather than one for each mouse
    // move.
    color_choose(color, DRAG_STEP);
}

void ColorPickerWindow::map_released(int32_t x, int32_t y)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const int32_t side = m_map.bounds_get().right - m_map.bounds_get().left + 1;
    // Released outside the map, the colour stays current but is not recorded yet; the next
    // recording color_choose() adds it as the colour being left.
    if (x >= 0 && y >= 0 && x < side && y < side)
        record(m_color);
}

// ---- Notifications and commands ----

void ColorPickerWindow::editbox_changed(Control* control)
{
    // The text was set by the picker itself, so the base class is told but no colour is read.
    if (m_busy) {
        DialogWindow::editbox_changed(control);
        return;
    }
    if (control == &m_numbers[RED] || control == &m_numbers[GREEN] || control == &m_numbers[BLUE]) {
        from_rgb_fields();
    } else if (control == &m_numbers[HUE] || control == &m_numbers[SATURATION]
        || control == &m_numbers[LUMINOSITY]) {
        from_hsl_fields(number_value(LUMINOSITY));
    } else if (control == &m_html) {
        Color parsed;
        // Unfinished or unreadable text leaves the colour alone. The HTML field is not rewritten,
        // so the user can go on typing in it.
        if (parsed.parse(m_html.text_get().data()) && parsed != m_color) {
            m_color = parsed;
            fields_write(true, true, false);
            color_shown_update();
        }
    }
    DialogWindow::editbox_changed(control);
}

void ColorPickerWindow::dropdown_choice_changed(Control* control, int32_t choice)
{
    // The busy flag tells a choice by the user from the selection that color_shown_update() makes.
    if (control == &m_common && !m_busy) {
        const int32_t index = m_common.current_index_get();
        if (const ListboxEntry* entry = m_common.list_get().entry_get(index))
            color_choose(Color(uint32_t(entry->id)));
        return;
    }
    DialogWindow::dropdown_choice_changed(control, choice);
}

void ColorPickerWindow::scrollbar_changed(ScrollbarControl* bar, int32_t value)
{
    if (bar != &m_luminosity_bar || m_busy)
        return;
    const int32_t luminosity = 255 - value;
    const bool was_busy = m_busy;
    m_busy = true;
    // from_hsl_fields() leaves this group of fields unwritten, so the luminosity number is set
    // here. The busy flag keeps that from starting a second conversion.
    m_numbers[LUMINOSITY].text_set(number_text(luminosity).data());
    m_busy = was_busy;
    from_hsl_fields(luminosity);
}

bool ColorPickerWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    // Plain F6 copies the colour; with Shift, Ctrl or Alt held the key goes to the base class.
    if (key == key_function(6) && !(modifiers & (INPUT_SHIFT | INPUT_CTRL | INPUT_ALT))) {
        command(COMMAND_PICKER_COPY_BUILD, 0);
        return true;
    }
    return DialogWindow::key_unhandled(key, modifiers);
}

bool ColorPickerWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_PICKER_PASTE: {
        Color pasted;
        // Clipboard text that is no colour changes nothing, and the command still counts as
        // handled.
        if (pasted.from_clipboard_text())
            color_choose(pasted);
        return true;
    }
    case COMMAND_PICKER_UNDO:
        undo();
        return true;
    case COMMAND_PICKER_COPY_BUILD: {
        char buffer[48];
        // At most 24 characters, as in RGB32_BUILD(255,255,255), so the buffer has room to spare.
        std::snprintf(
            buffer, sizeof buffer, "RGB32_BUILD(%d,%d,%d)", m_color.red(), m_color.green(), m_color.blue());
        (void)wnd::clipboard_text_set(String(buffer), 0);
        return true;
    }
    case COMMAND_PICKER_ACCEPT:
        // Tested here as well as on the button, so a viewer cannot end with OK when the command
        // arrives another way.
        if (m_options & COLOR_PICKER_VIEWER)
            return true;
        end_with(DIALOG_RESULT_OK);
        return true;
    case COMMAND_PICKER_CANCEL:
        end_with(DIALOG_RESULT_CANCEL);
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

// ---- The run ----

bool color_picker_run(Window* caller, Color& color, int32_t options, Control* anchor)
{
    ColorPickerWindow picker(options);
    if (anchor && caller && caller->has_handle()) {
        // Next to the control, at the picker's usual width. Its height follows its rows (the window only
        // grows to them), and the placement next to the control is made again at that height.
        const Point origin = caller->client_origin_screen_get();
        const Rect& bounds = anchor->bounds_get();
        // The same width that size_default_set() is given in characters, here in pixels measured
        // with the caller's font.
        const int32_t width = em_pixels_get(CLIENT_WIDTH_CHARACTERS * AVERAGE_CHARACTER_EM, caller);
        picker.placement_default_get().pixel_size = Size { width, 1 };
        // The anchor's bounds are relative to the caller's client area; adding its origin turns
        // them into screen coordinates.
        picker.placement_anchor_set(Rect(bounds.left + origin.x, bounds.top + origin.y,
            bounds.right + origin.x, bounds.bottom + origin.y));
    }
    if (!picker.open(caller, caller))
        return false;
    // A value outside the 24-bit range, which color_choose() would ignore, starts the picker at
    // black.
    picker.color_choose(color.value() > 0xFFFFFF ? Color(0u) : color);
    if (picker.run() != DIALOG_RESULT_OK)
        return false;
    // Written after an accepted run only, so the caller's colour is untouched by a cancel or a
    // failed open.
    color = picker.color_get();
    return true;
}

void color_picker_viewer_show(WindowBase& window)
{
    // Only a starting value: the viewer refuses Accept, so no colour comes back. A window that is
    // not a Window becomes a null caller, which the run allows.
    Color color(0u);
    (void)color_picker_run(dynamic_cast<Window*>(&window), color, COLOR_PICKER_VIEWER);
}
