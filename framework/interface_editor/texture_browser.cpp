/*
 * Shows the stock textures as a grid of samples in a modal window and returns the number of the
 * one chosen. run builds the sorted entries and one option control for each in the same order, so
 * a position indexes both lists. Clicks, Space and letter keys lead to option_select, which keeps
 * a single option selected; a double click also accepts. A separate helper merges preview refresh
 * requests, so that several lead to one refresh.
 */
#include "framework/interface_editor/texture_browser.h"

#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/pen.h"
#include "framework/drawing/shapes.h"
#include "framework/interface_editor/texture_usage.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_textures.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t OPTIONS_PER_ROW = 4;
// The sample's side in control-font heights.
constexpr double SAMPLE_SIZE = 7.0;
constexpr double PRESSED_SCALE = 0.9;
// Text on a texture is near white on a dark texture (red + green + blue below this), near black on a
// light one.
constexpr int32_t DARK_SUM = 382;
constexpr int32_t LIGHT_TEXT_LIGHTNESS = 245;
constexpr int32_t DARK_TEXT_LIGHTNESS = 50;

// One hook shared by the browsers of the process; null means none. before_modal calls it ahead of
// the browser's own on_start.
void (*g_start_hook)(TextureBrowser&) = nullptr;

} // namespace

// ---- The option list ----

std::vector<TextureOptionEntry> texture_options_build(
    int32_t first, int32_t count, const std::function<String(int32_t)>& name_of)
{
    // Each text is the padded number, a colon and the name, such as "  7:Oak", so number and name
    // move together in the sort.
    std::vector<std::string> texts;
    for (int32_t i = first; i < first + count; ++i) {
        const String name = name_of(i);
        char number[16];
        std::snprintf(number, sizeof number, "%3d:", i);
        texts.push_back(std::string(number) + std::string(name.data(), size_t(name.length())));
    }
    // By the name after the number's colon; equal names keep the order of their numbers.
    auto name_part = [](const std::string& text) { return text.c_str() + text.find(':') + 1; };
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return std::strcmp(name_part(a), name_part(b)) < 0;
    });
    std::vector<TextureOptionEntry> entries;
    for (const std::string& text : texts) {
        TextureOptionEntry entry;
        // atoi skips the padding and stops at the colon. name_part cuts at the first colon, so a
        // colon inside a name survives.
        entry.index = std::atoi(text.c_str());
        entry.label = String(name_part(text));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<TextureOptionEntry> stock_texture_options()
{
    // Stock textures are numbered from 1. One without a name is still listed, with an empty label,
    // and sorts to the front.
    return texture_options_build(1, stock_texture_count(), [](int32_t i) {
        const char* name = stock_texture_name(i);
        return String(name ? name : "");
    });
}

int32_t texture_option_for_key(const std::vector<TextureOptionEntry>& options, int32_t key)
{
    // Key codes name letters by their upper-case form whatever the shift state; codes from 'a' up are
    // other keys (the function keys start at 0x70).
    const int32_t letter = key;
    if (letter < 'A' || letter > 'Z')
        return -1;
    // The first match in sorted order wins, so pressing the same letter again stays on the same
    // entry.
    for (size_t i = 0; i < options.size(); ++i) {
        // The cast to uint8_t keeps bytes above 127 positive, and an empty label gives 0, which
        // equals no letter.
        int32_t first = options[i].label.length() > 0 ? uint8_t(options[i].label.data()[0]) : 0;
        if (first >= 'a' && first <= 'z')
            first -= 'a' - 'A';
        if (first == letter)
            return int32_t(i);
    }
    return -1;
}

String texture_usage_text(int32_t index)
{
    String text;
    texture_usage_text(index, text);
    return text;
}

// ---- One option ----

StockTextureOption::StockTextureOption(
    TextureBrowser& browser, int32_t position, int32_t index, const String& label)
    : m_browser(browser)
    , m_position(position)
    , m_index(index)
    , m_label(label)
{
    m_sample.itype = Surface::IMAGE_TILE;
    m_sample.stock = index;
    // If the check fails or there is no average, background and text keep their initial colours.
    // Otherwise red 100, green 120 and blue 140 sum to 360, below 382, so the text is the average
    // colour with its lightness set to 245.
    if (surface_image_check(m_sample)) {
        const Color average = m_sample.image_average_color_get();
        if (!average.is_none()) {
            m_background = average;
            m_text = average;
            const bool dark = int32_t(average.red()) + average.green() + average.blue() < DARK_SUM;
            m_text.lightness_set(dark ? LIGHT_TEXT_LIGHTNESS : DARK_TEXT_LIGHTNESS);
        }
    }
    m_sample.color1 = m_background;
    tabstop_set(true);
    state_set(control_state::DOUBLE_CLICKS, true);
}

void StockTextureOption::selected_set(bool on)
{
    if (m_selected == on)
        return;
    m_selected = on;
    invalidate();
}

int32_t StockTextureOption::sample_side() const
{
    Window* window = window_get();
    const int32_t font = window ? window->control_font_height_get() : 16;
    // A font height of 16 gives 7 * 16 = 112. Width and height both use this, so the preferred
    // shape is square.
    return int32_t(SAMPLE_SIZE * font);
}

int32_t StockTextureOption::width_preferred_get()
{
    return sample_side();
}

int32_t StockTextureOption::height_preferred_get(int32_t)
{
    return sample_side();
}

void StockTextureOption::paint(Canvas& canvas)
{
    const Rect& bounds = bounds_get();
    Rect area = bounds;
    if (m_pressed) {
        // Each side moves in by a twentieth, cut to whole pixels: 112 gives 5. The margin is
        // filled with the background, or the full-size sample would still show there.
        const int32_t dx = int32_t(bounds.width() * (1 - PRESSED_SCALE) / 2);
        const int32_t dy = int32_t(bounds.height() * (1 - PRESSED_SCALE) / 2);
        area = Rect(bounds.left + dx, bounds.top + dy, bounds.right - dx, bounds.bottom - dy);
        rect_fill(canvas, bounds, background_color_get());
    }
    if (!surface_fill(canvas, area, m_sample, 1.0, SURFACE_TILE_FROM_ORIGIN))
        rect_fill(canvas, area, m_background);

    // The label on a band of the sample's own colour along the bottom.
    const bool pushed = canvas.font_push(font_get(), false) != nullptr;
    // The band is the font height plus 4, but no taller than the sample itself.
    const int32_t band
        = std::min(area.height(), window_get() ? window_get()->control_font_height_get() + 4 : 20);
    const Rect label(area.left, area.bottom - band + 1, area.right, area.bottom);
    rect_fill(canvas, label, m_background);
    const Color previous = canvas.text_color_set(m_text);
    canvas.text_draw(Rect(label.left + 2, label.top, label.right - 1, label.bottom + 1), m_label.data(),
        TEXT_CENTER_VERTICAL, m_label.length(), nullptr);
    canvas.text_color_set(previous);
    if (pushed)
        canvas.font_pop();

    // Selection takes precedence over focus: a solid outline of width 3 when selected, a dotted
    // one when merely focused.
    if (m_selected || has_focus()) {
        Pen pen;
        if (m_selected)
            pen.solid_create(m_text, 3);
        else
            pen.dotted_create(m_text, &canvas);
        rect_outline_draw(canvas, Rect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1), pen);
    }
}

bool StockTextureOption::mouse_left_down(int32_t, int32_t, uint32_t)
{
    m_pressed = true;
    m_browser.option_select(m_position);
    focus_request(true);
    invalidate();
    return true;
}

bool StockTextureOption::mouse_left_up(int32_t, int32_t, uint32_t)
{
    if (m_pressed) {
        m_pressed = false;
        invalidate();
    }
    return true;
}

bool StockTextureOption::mouse_left_double_click(int32_t, int32_t, uint32_t)
{
    m_pressed = false;
    // Selecting has to come before accept, because run reads its answer from the browser's
    // selection once the window has ended.
    m_browser.option_select(m_position);
    m_browser.accept();
    return true;
}

bool StockTextureOption::key_down(int32_t key, uint32_t modifiers)
{
    // Ctrl and Alt combinations are not taken. A letter that matches no label also returns false,
    // so it is not swallowed here.
    if (modifiers & (INPUT_CTRL | INPUT_ALT))
        return false;
    if (key == KEY_SPACE) {
        m_browser.option_select(m_position);
        return true;
    }
    return m_browser.letter_select(key);
}

bool StockTextureOption::context_menu_options(Menu& menu, Point, int32_t)
{
    menu.option_add(String("Usage"), COMMAND_TEXTURE_USAGE, nullptr, 0);
    return false;
}

bool StockTextureOption::command_handle(int32_t id)
{
    if (id != COMMAND_TEXTURE_USAGE)
        return Control::command_handle(id);
    message_box_show(String("Texture Usage"), texture_usage_text(m_index), 0, window_get(), 0);
    return true;
}

// ---- The browser ----

void texture_browser_start_hook_set(void (*hook)(TextureBrowser&))
{
    g_start_hook = hook;
}

TextureBrowser::TextureBrowser(const String& subject)
    : m_subject(subject)
{
    size_default_fraction_set(0.8);
    position_place_set(String("StockTexturePicker"), String("WindowPosition"));
}

TextureBrowser::~TextureBrowser() = default;

StockTextureOption* TextureBrowser::option_get(int32_t position) const
{
    return position >= 0 && position < option_count() ? m_options[size_t(position)] : nullptr;
}

void TextureBrowser::options_build(int32_t current)
{
    m_entries = stock_texture_options();
    DialogBuilder& builder = builder_get();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        auto* option = new StockTextureOption(*this, int32_t(i), m_entries[i].index, m_entries[i].label);
        builder.control_add(option, i % OPTIONS_PER_ROW == 0 ? ROW_NEW : 0);
        // The option has to be in m_options before option_select looks it up. If no entry has the
        // number current, nothing is selected here.
        m_options.push_back(option);
        if (m_entries[i].index == current)
            option_select(int32_t(i));
    }
    builder.ok_button_add(ROW_NEW | ROW_CENTER);
    builder.cancel_button_add(0);
}

void TextureBrowser::option_select(int32_t position)
{
    if (position < 0 || position >= option_count())
        return;
    // The old option is cleared before the new one is set, so choosing the current one again
    // leaves it selected.
    if (StockTextureOption* old = option_get(m_selection))
        old->selected_set(false);
    m_selection = position;
    StockTextureOption* option = m_options[size_t(position)];
    option->selected_set(true);
    // An option not yet in a window takes no focus here; before_modal asks again for the selected
    // one.
    if (option->window_get())
        (void)option->focus_request(true);
}

bool TextureBrowser::letter_select(int32_t key)
{
    const int32_t position = texture_option_for_key(m_entries, key);
    if (position < 0)
        return false;
    option_select(position);
    return true;
}

void TextureBrowser::accept()
{
    end_with(DIALOG_RESULT_OK);
}

void TextureBrowser::before_modal()
{
    DialogWindow::before_modal();
    if (StockTextureOption* option = option_get(m_selection))
        (void)option->focus_request(true);
    // Both hooks run after the selected option has asked for focus, so a selection they make
    // themselves comes last.
    if (g_start_hook)
        g_start_hook(*this);
    if (on_start)
        on_start(*this);
}

bool TextureBrowser::key_unhandled(int32_t key, uint32_t modifiers)
{
    if (!(modifiers & (INPUT_CTRL | INPUT_ALT)) && letter_select(key))
        return true;
    return DialogWindow::key_unhandled(key, modifiers);
}

int32_t TextureBrowser::run(WindowBase* owner, int32_t current)
{
    // options_build appends to m_options without clearing it, so a browser object is meant for a
    // single run.
    options_build(current);
    String title("Texture Browser");
    if (!m_subject.is_empty()) {
        title.append(String(" - "));
        title.append(m_subject);
    }
    const int32_t result = run_modal(owner, title);
    if (result != DIALOG_RESULT_OK)
        return -1;
    const StockTextureOption* option = option_get(m_selection);
    // OK without a selection gives -1, the same as Cancel. Otherwise the result is the texture's
    // number, not its position in the sorted list.
    return option ? option->index_get() : -1;
}

// ---- The preview's refresh ----

void PreviewRefresh::request(bool full)
{
    // full is remembered even when a refresh is already pending, so a partial request followed by
    // a full one ends in a full refresh.
    if (full)
        m_full = true;
    if (m_pending)
        return;
    // Set before post, so a post that serves at once finds the request.
    m_pending = true;
    if (post)
        post();
}

bool PreviewRefresh::serve(bool has_layout)
{
    if (!m_pending)
        return false;
    // A partial refresh is turned into a full one when there is no layout yet.
    const bool full = m_full || !has_layout;
    // Both flags are cleared before the call, so a request made during refresh is kept and posted
    // anew.
    m_pending = false;
    m_full = false;
    if (refresh)
        refresh(full);
    return true;
}
