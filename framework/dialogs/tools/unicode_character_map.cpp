// The Unicode character map: the favourites file, the character lists, the grid (geometry, painting,
// selection, keys and mouse) and the window with its four folders, filter, options and settings.
//
// Grid geometry, with h half the window's gap: the label room is 0 without codes, else 4 digits (5 with
// decimals) of the label font plus 2h; the character cell comes from the character font's height and the
// smaller of its text height and twice its character width, by 0.8 (0.65 with labels), at least the widest
// Latin character plus 2h; a cell is the label room plus the character cell plus h wide, and the row is
// the character font's line plus 2h high.

#include "framework/dialogs/tools/unicode_character_map.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/drawing/canvas.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/interface_settings.h"
#include "framework/drawing/shapes.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_archive.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace unicode_map_cmd = unicode_map_command;

namespace {

// Shows the characters of the 16-bit plane in a grid and gathers the chosen ones in a text that
// can be handed to an editbox. A sorted list of codes goes into the grid, which keeps a second
// list of positions for those the ticked ranges let through; layout, painting, keys and mouse all
// work on that second list. The grid reports double clicks and context menus to the window through
// callbacks, and the window turns them into inserted text or favourites. Settings and favourites
// are loaded at the end of the window's constructor, once its controls exist, and stored when it
// closes.
constexpr const char* UNICODE_CHARACTER_MAP_SETTINGS_SECTION = "CharMapUnicode";
constexpr int32_t FOLDER_CHARACTERS = 0;
constexpr int32_t FOLDER_FAVORITES = 1;
constexpr int32_t FOLDER_FILTER = 2;
constexpr size_t FAVORITES_MAX_BYTES = 2 * 0x10000; // every code of the plane once
UnicodeCharacterMapStartHook g_unicode_character_map_start_hook = nullptr;

// Marks in these ranges draw onto the character before them, so paint has to give them a space to
// stand on.
bool is_combining(char16_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string native_path(const String& path)
{
    // An empty String may have no data, and std::string must not be built from a null pointer,
    // hence the empty literal.
    return std::string(path.data() ? path.data() : "", size_t(path.length()));
}

} // namespace

// ---- The favourites file and the lists ----

std::vector<char16_t> unicode_favorites_read(const String& path)
{
    std::vector<char16_t> codes;
    std::ifstream file(native_path(path), std::ios::binary);
    // A file that cannot be opened gives an empty list, the same as having no favourites yet.
    if (!file)
        return codes;
    std::vector<unsigned char> bytes;
    bytes.reserve(256);
    char c = 0;
    while (bytes.size() < FAVORITES_MAX_BYTES && file.get(c))
        bytes.push_back(static_cast<unsigned char>(c));
    // Each code is two bytes, low byte first: 41 26 reads as 0x2641. Testing i + 1 drops an odd
    // byte at the end instead of reading past it.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        codes.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    return codes;
}

bool unicode_favorites_write(const String& path, const std::vector<char16_t>& codes)
{
    std::string bytes;
    for (char16_t code : codes) {
        // The bytes are split by hand, low one first, so the file does not depend on the machine's
        // byte order and matches what unicode_favorites_read puts together.
        bytes += char(code & 0xFF);
        bytes += char(code >> 8);
    }
    std::ofstream file(native_path(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing here brings out an error that would otherwise stay hidden in the buffer until the
    // stream is destroyed. A file that could not be opened answers false here as well.
    return bool(file.flush());
}

std::vector<char16_t> unicode_character_list(const FontCoverage* coverage)
{
    std::vector<char16_t> list;
    // Leaves out the control codes below the space, the surrogates and private use area (D800 to
    // F8FF), and the two noncharacters FFFE and FFFF.
    const auto listed = [](uint32_t c) { return c >= 32 && !(c >= 0xD800 && c <= 0xF8FF) && c <= 0xFFFD; };
    if (coverage == nullptr) {
        for (uint32_t c = 32; c <= 0xFFFD; ++c)
            if (listed(c))
                list.push_back(char16_t(c));
        return list;
    }
    // The end is worked out in 32 bits, so a range from 0xFFF0 with a count of 0x20 stops at
    // 0xFFFF instead of wrapping round to 0.
    for (const FontCoverage::Range& range : coverage->ranges)
        for (uint32_t c = range.first; c < uint32_t(range.first) + uint32_t(range.count) && c <= 0xFFFF; ++c)
            if (listed(c))
                list.push_back(char16_t(c));
    // The filter finds a block by binary search, which needs ascending codes, and a code reported
    // by two ranges would otherwise fill two cells.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

void unicode_character_map_start_hook_set(UnicodeCharacterMapStartHook hook)
{
    g_unicode_character_map_start_hook = hook;
}

// ---- The grid ----

UnicodeCharGrid::UnicodeCharGrid()
{
    // The faces that cover most of the plane when they are installed; otherwise the user's own control
    // font, which fontconfig completes with its fallbacks.
    for (const char* face : { "Arial Unicode MS", "Lucida Sans Unicode" })
        if (m_face.is_empty() && font_installed(String(face)))
            m_face = String(face);
    if (m_face.is_empty())
        m_face = interface_setting_text_get(SETTING_CONTROL_FONT_FACE);
    // The grid's own font is the small one for the code labels; character_font_get divides this
    // scale out again to reach the large one.
    font_scale_set(0.75);
    state_set(control_state::DOUBLE_CLICKS, true);
    m_scrollbar.vertical_set(true);
    subcontrol_add(&m_scrollbar);
}

UnicodeCharGrid::~UnicodeCharGrid()
{
    // The bar is a member and is destroyed before the Control base, so it is taken out of the
    // base's subcontrols while it still exists.
    subcontrol_remove(&m_scrollbar);
}

FontSpec UnicodeCharGrid::character_font_get() const
{
    // Twice the control font: the grid's own font is the control font scaled down for the codes.
    FontSpec spec = font_get();
    spec.face = m_face;
    // With a control font of 12 the grid's font is 9, and 9 / 0.75 * 2 gives 24. The lower bound
    // of 0.1 keeps a zero scale from dividing.
    spec.size = font_size_clamp(spec.size / std::max(0.1, font_scale_get()) * 2);
    return spec;
}

void UnicodeCharGrid::face_set(const String& face)
{
    // Cell sizes follow the face, hence the new layout. The list of characters is left as it was,
    // so a caller that shows just the characters present in the font must rebuild it afterwards.
    m_face = face;
    layout();
    invalidate();
}

void UnicodeCharGrid::characters_set(std::vector<char16_t> characters)
{
    // The codes must arrive in ascending order, because filter_apply searches them by halves.
    // Selection and scroll position are lost, as they are on each filter change.
    m_characters = std::move(characters);
    filter_apply();
}

void UnicodeCharGrid::filter_apply()
{
    // m_visible holds positions in m_characters, not codes. Without a filter it simply counts 0,
    // 1, 2 and so on.
    m_visible.clear();
    if (m_filter == nullptr) {
        for (size_t i = 0; i < m_characters.size(); ++i)
            m_visible.push_back(int32_t(i));
    } else {
        for (int32_t entry = 0; entry < m_filter->count_get(); ++entry) {
            if (!m_filter->entry_selected_get(entry))
                continue;
            const UnicodeBlock* block = unicode_block_get(m_filter->entry_id_get(entry));
            if (block == nullptr)
                continue;
            // The search lands on the first listed code at or after the start of the block. With
            // the codes 41, 42 and 100 (hex) and a block 80 to FF it lands on 100, which is past
            // the end, so nothing is added. A code that lies in no ticked block stays hidden.
            const auto from = std::lower_bound(m_characters.begin(), m_characters.end(), block->first);
            for (auto it = from; it != m_characters.end() && *it <= block->last; ++it)
                m_visible.push_back(int32_t(it - m_characters.begin()));
        }
    }
    // These are positions in the old visible list and would point at other characters in the new
    // one.
    m_first_row = 0;
    m_selected = -1;
    m_hovered = -1;
    layout();
    invalidate();
}

bool UnicodeCharGrid::character_select(char16_t code)
{
    // Looks through the visible characters only, so a code hidden by the filter answers false and
    // leaves the selection alone.
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_characters[size_t(m_visible[i])] == code) {
            selection_move(int32_t(i));
            return true;
        }
    return false;
}

char16_t UnicodeCharGrid::selected_get() const
{
    // Code 0 stands for no selection; it can never be a listed character, as the lists begin at
    // 32.
    return m_selected >= 0 && m_selected < visible_count() ? visible_at(m_selected) : char16_t(0);
}

int32_t UnicodeCharGrid::rows_get() const
{
    // Rounds up so that a partly filled last row counts: 33 characters in 16 columns make (33 +
    // 15) / 16 = 3 rows.
    return (visible_count() + m_columns - 1) / std::max(1, m_columns);
}

int32_t UnicodeCharGrid::page_get() const
{
    // Counts whole rows, and at least one so that paging always moves. The edges are inclusive,
    // hence the + 1: from 0 to 99 with rows of 30 makes 3.
    return std::max(1, (m_area.bottom - m_area.top + 1) / std::max(1, m_row_height));
}

void UnicodeCharGrid::metrics_update()
{
    Window* window = window_get();
    const Rect b = bounds_get();
    // Without a window there is no canvas to measure on, so the former sizes stay in place.
    if (window == nullptr || b.right < b.left)
        return;
    Canvas& canvas = window->measuring_canvas_get();
    const int32_t h = std::max(1, window->gap_get() / 2);
    int32_t digit = 0;
    if (canvas.font_push(font_get(), true) != nullptr) {
        digit = std::max(1, canvas.text_width_gdi_get("0", 1));
        canvas.font_pop();
    }
    // Five digits hold the largest decimal code, 65533, while hex needs four. With a digit 6 wide
    // and h at 4 the room is 32 for hex alone and 38 once decimals are shown.
    m_label_room = (show_hex || show_decimal) ? (show_decimal ? 5 : 4) * digit + 2 * h : 0;
    // Estimates from the control font, which stay in use when the character font cannot be
    // selected below.
    int32_t char_height = 2 * window->control_font_height_get(), char_width = char_height / 2;
    // The widest of the Latin letters and signs ('@', 'W', 'M', '%' in most faces): every one of them
    // stands inside its cell with a gap on both sides, not over the grid line and not cut.
    int32_t widest = 0;
    if (FontData* font = canvas.font_push(character_font_get(), true)) {
        char_height = std::max(1, font->height);
        char_width = std::max(1, font->ave_char_width);
        // Skips 7F to A0, the control codes and the no-break space, which have no ink to keep
        // inside a cell.
        for (int32_t code = 0x21; code <= 0xFF; ++code) {
            if (code >= 0x7F && code < 0xA1)
                continue;
            const char16_t unit = char16_t(code);
            widest = std::max(widest, canvas.text_width_gdi_wide_get(&unit, 1));
        }
        canvas.font_pop();
    }
    const double factor = m_label_room > 0 ? 0.65 : 0.8;
    // For a font 40 high and 15 wide on average the base is (40 + 30) / 2 = 35, and 0.8 of that is
    // 28. If the widest character is 30 and h is 4, the other bound of 38 wins, and without labels
    // the cell becomes 38 + 4 = 42 wide.
    const double base = (char_height + std::min(char_height, 2 * char_width)) / 2.0;
    const int32_t character_room = std::max(int32_t(std::lround(factor * base)), widest + 2 * h);
    m_cell_width = std::max(1, m_label_room + character_room + h);
    m_row_height = std::max(1, char_height + 2 * h);
    const int32_t bar = m_scrollbar.thickness_get();
    m_area = Rect(b.left, b.top, b.right - bar, b.bottom);
    // At least two columns, even where the area is too narrow for them; paint clips what sticks
    // out.
    m_columns = std::max(2, (m_area.right - m_area.left + 1) / m_cell_width);
}

void UnicodeCharGrid::layout()
{
    const Rect b = bounds_get();
    if (window_get() == nullptr || b.right < b.left)
        return;
    // The metrics come first, because the row count and the page size used below depend on the
    // columns and the row height.
    metrics_update();
    m_scrollbar.rect_set(Rect(b.right - m_scrollbar.thickness_get() + 1, b.top, b.right, b.bottom));
    // A wider grid has fewer rows, so the old first row may lie too far down. With 10 rows and a
    // page of 4 the last allowed first row is 6.
    m_first_row = std::clamp(m_first_row, 0, std::max(0, rows_get() - page_get()));
    m_scrollbar.state_set(0, std::max(0, rows_get() - 1), page_get(), m_first_row);
}

Rect UnicodeCharGrid::cell_rect_get(int32_t index) const
{
    // The row is counted from the first one shown. With 16 columns and first row 1, position 35
    // lies in row 2 and column 3, so it is drawn in the second line of the area. Positions
    // scrolled off the top get a rectangle above the area.
    const int32_t row = index / std::max(1, m_columns) - m_first_row, column = index % std::max(1, m_columns);
    const int32_t left = m_area.left + column * m_cell_width, top = m_area.top + row * m_row_height;
    return Rect(left, top, left + m_cell_width - 1, top + m_row_height - 1);
}

int32_t UnicodeCharGrid::character_at(int32_t x, int32_t y) const
{
    if (x < m_area.left || x > m_area.right || y < m_area.top || y > m_area.bottom)
        return -1;
    // The reverse of cell_rect_get. The strip right of the last column and the unused cells after
    // the last character both answer -1.
    const int32_t column = (x - m_area.left) / m_cell_width,
                  row = (y - m_area.top) / m_row_height + m_first_row;
    if (column >= m_columns)
        return -1;
    const int32_t index = row * m_columns + column;
    return index < visible_count() ? index : -1;
}

void UnicodeCharGrid::selection_move(int32_t index)
{
    if (visible_count() == 0)
        return;
    // Callers may pass positions outside the list, as the arrow keys do; they end on the first or
    // the last character.
    m_selected = std::clamp(index, 0, visible_count() - 1);
    // Scrolls no further than needed to bring the row into view: with first row 3 and a page of 4,
    // a move to row 10 makes the first row 10 - 4 + 1 = 7.
    const int32_t row = m_selected / m_columns;
    if (row < m_first_row)
        m_first_row = row;
    else if (row >= m_first_row + page_get())
        m_first_row = row - page_get() + 1;
    m_scrollbar.state_set(0, std::max(0, rows_get() - 1), page_get(), m_first_row);
    invalidate();
}

void UnicodeCharGrid::paint(Canvas& canvas)
{
    const Rect b = bounds_get();
    rect_fill(canvas, Rect(b.left, b.top, m_area.right, b.bottom), Color(255, 255, 255));
    // The empty case returns before the clip is pushed, so the push and the pop below stay paired.
    if (m_visible.empty()) {
        if (!m_empty_text.is_empty() && canvas.font_push(font_get(), false) != nullptr) {
            const Color previous = canvas.text_color_set(Color(0, 0, 0));
            canvas.text_draw(m_area, m_empty_text.data(), TEXT_CENTER, -1, nullptr);
            canvas.text_color_set(previous);
            canvas.font_pop();
        }
        return;
    }
    canvas.clip_push_rect(m_area);
    const Color previous = canvas.text_color_set(Color(0, 0, 0));
    const int32_t h = std::max(1, (window_get() ? window_get()->gap_get() : 2) / 2);
    const int32_t first = m_first_row * m_columns;
    // One row more than a page, since the page counts whole rows and a cut one may show at the
    // bottom.
    const int32_t last = std::min(visible_count(), first + (page_get() + 1) * m_columns);
    // Labels and characters are drawn in two passes, so each font is selected once and not again
    // for every cell.
    if (m_label_room > 0 && canvas.font_push(font_get(), false) != nullptr) {
        for (int32_t i = first; i < last; ++i) {
            const Rect cell = cell_rect_get(i);
            if (i == m_selected)
                rect_fill(canvas, cell, Color(0x80, 0x80, 0xFC));
            else if (i == m_hovered)
                rect_fill(canvas, cell, Color(0xC8, 0xC8, 0xFF));
            char text[32] = {};
            const int32_t code = visible_at(i);
            int32_t y = cell.top + 1;
            if (show_hex) {
                std::snprintf(text, sizeof text, "%04X", unsigned(code));
                canvas.text_draw(Rect(cell.left + 1, y, cell.left + m_label_room, y + m_row_height / 2), text,
                    0, -1, nullptr);
                // The decimal code starts a third of a row below the hex one. When hex is off, y
                // has not moved and the decimal takes the top place.
                y += m_row_height / 3;
            }
            if (show_decimal) {
                std::snprintf(text, sizeof text, "%d", int(code));
                canvas.text_draw(Rect(cell.left + 1, y, cell.left + m_label_room, y + m_row_height / 2), text,
                    0, -1, nullptr);
            }
        }
        canvas.font_pop();
    }
    if (canvas.font_push(character_font_get(), false) != nullptr) {
        for (int32_t i = first; i < last; ++i) {
            const Rect cell = cell_rect_get(i);
            // With labels on, the first pass has already filled the highlight; filling it again
            // here would paint over the codes.
            if (m_label_room == 0) {
                if (i == m_selected)
                    rect_fill(canvas, cell, Color(0x80, 0x80, 0xFC));
                else if (i == m_hovered)
                    rect_fill(canvas, cell, Color(0xC8, 0xC8, 0xFF));
            }
            border_fill(canvas, cell, Color(0xC0, 0xC0, 0xC0), 1);
            const char16_t code = visible_at(i);
            // A combining mark sits on a figure space (two for the double marks); others are moved right
            // by a negative left bearing so they are not clipped.
            char16_t text[3] = { code, 0, 0 };
            int32_t length = 1;
            // The mark 0301 becomes 2007 0301 with length 2, and the double mark 0360 becomes 2007
            // 2007 0360 with length 3. The third unit is set in both cases, but the shorter length
            // leaves it unread.
            if (is_combining(code)) {
                const bool wide = code == 0x0360 || code == 0x0361;
                text[0] = 0x2007;
                text[1] = wide ? char16_t(0x2007) : code;
                text[2] = code;
                length = wide ? 3 : 2;
            }
            const Rect glyph(cell.left + m_label_room + h, cell.top + h, cell.right, cell.bottom);
            canvas.text_draw_wide(glyph, text, 0, length, nullptr);
        }
        canvas.font_pop();
    }
    canvas.text_color_set(previous);
    canvas.clip_pop();
}

int32_t UnicodeCharGrid::height_preferred_get(int32_t)
{
    // Asks for about 8 rows, and the width below for about 16 columns, taking a cell as two label
    // lines square: a line height of 12 gives 192 by 384.
    return 8 * std::max(1, 2 * line_height_get());
}

int32_t UnicodeCharGrid::width_preferred_get()
{
    return 16 * std::max(1, 2 * line_height_get());
}

bool UnicodeCharGrid::key_down(int32_t key, uint32_t modifiers)
{
    // Combinations with a modifier are passed on, so that they can still serve as commands
    // elsewhere.
    if (modifiers & KEY_MODIFIER_MASK)
        return false;
    // With nothing selected the moves count from the first character. Right is the exception
    // below: it selects the first one instead of stepping over it.
    const int32_t at = m_selected < 0 ? 0 : m_selected;
    switch (key) {
    case KEY_LEFT:
        selection_move(at - 1);
        return true;
    case KEY_RIGHT:
        selection_move(m_selected < 0 ? 0 : at + 1);
        return true;
    case KEY_UP:
        selection_move(at - m_columns);
        // Up from the top row does not stay in its column: position 5 less 16 columns is -11,
        // which selection_move turns into 0. Down from the last row ends on the last character in
        // the same way.
        return true;
    case KEY_DOWN:
        selection_move(at + m_columns);
        return true;
    case KEY_PAGE_UP:
        selection_move(at - m_columns * page_get());
        return true;
    case KEY_PAGE_DOWN:
        selection_move(at + m_columns * page_get());
        return true;
    default:
        return false;
    }
}

bool UnicodeCharGrid::mouse_left_down(int32_t x, int32_t y, uint32_t)
{
    const int32_t index = character_at(x, y);
    if (index >= 0)
        selection_move(index);
    // The focus is taken even for a click beside the cells, so the arrow keys work afterwards.
    focus_request(true);
    return true;
}

bool UnicodeCharGrid::mouse_left_double_click(int32_t x, int32_t y, uint32_t)
{
    const int32_t index = character_at(x, y);
    // A double click outside the characters is reported too, with code -1, and the receiver
    // decides what to do with it.
    if (on_double_click)
        on_double_click(*this, index >= 0 ? int32_t(visible_at(index)) : -1, callback_data);
    return true;
}

bool UnicodeCharGrid::mouse_move(int32_t x, int32_t y, uint32_t)
{
    const int32_t index = character_at(x, y);
    // Repaints when the pointer enters another cell, not on each movement within one.
    if (index != m_hovered) {
        m_hovered = index;
        invalidate();
    }
    return true;
}

void UnicodeCharGrid::mouse_leave()
{
    if (m_hovered >= 0) {
        m_hovered = -1;
        invalidate();
    }
}

bool UnicodeCharGrid::context_menu_options(Menu& menu, Point point, int32_t)
{
    const int32_t index = character_at(point.x, point.y);
    if (index < 0 || !on_context)
        return false;
    on_context(*this, visible_at(index), menu, callback_data);
    return true;
}

bool UnicodeCharGrid::wheel(int32_t x, int32_t y, double delta)
{
    return m_scrollbar.wheel(x, y, delta);
}

void UnicodeCharGrid::child_scrolled(ScrollbarControl* bar, int32_t value)
{
    if (bar != &m_scrollbar)
        return;
    // The bar's range runs to the last row, so its value can exceed the last useful first row:
    // with 10 rows and a page of 4, a value of 9 becomes 6.
    const int32_t first = std::clamp(value, 0, std::max(0, rows_get() - page_get()));
    if (first != m_first_row) {
        m_first_row = first;
        invalidate();
    }
}

void UnicodeCharGrid::window_attached()
{
    Control::window_attached();
    m_scrollbar.window_set(window_get());
}

void UnicodeCharGrid::window_detached()
{
    // Reverses window_attached: the bar lets go of the window before the base does.
    m_scrollbar.window_set(nullptr);
    Control::window_detached();
}

// ---- The window ----

namespace {

void grid_double_clicked(UnicodeCharGrid&, int32_t code, void* data)
{
    // The cast relies on the window's constructor having stored its own pointer in callback_data
    // for both grids.
    auto* window = static_cast<UnicodeCharacterMapWindow*>(data);
    if (code < 0) {
        sound_system_hand_play();
        return;
    }
    window->character_insert(char16_t(code));
}

void grid_context(UnicodeCharGrid&, char16_t code, Menu& menu, void* data)
{
    auto* window = static_cast<UnicodeCharacterMapWindow*>(data);
    // The menu's commands arrive later and carry no character, so the window keeps the one that
    // was clicked.
    window->context_character_set(code);
    menu.option_add(String("Insert character\tDbl Click"), unicode_map_cmd::INSERT_CHARACTER, nullptr, 0);
    MenuOption* favorite = menu.option_add(String("Favorite"), unicode_map_cmd::FAVORITE_TOGGLE, nullptr, 0);
    if (favorite != nullptr)
        favorite->checked_set(window->is_favorite(code));
}

String range_entry_text(const UnicodeBlock& block)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s (%X-%X)", block.name, unsigned(block.first), unsigned(block.last));
    return String(text);
}

} // namespace

UnicodeCharacterMapWindow::UnicodeCharacterMapWindow(bool insert)
    : m_insert_shown(insert)
{
    help_topic_set(String(), String("character map"));
    DialogBuilder& b = builder_get();
    m_drawer = b.bar_begin(ROW_NEW | ROW_STRETCH_VERTICAL);
    const auto text_add = [&]() {
        EditboxControl* text = b.editbox_wide_add(ROW_NEW);
        text->copy_button_add(1);
        text->balloon_help_set(nullptr, "Double click on a character to insert it", nullptr, 0);
        return text;
    };
    // The folders are numbered in the order they are begun, and the FOLDER_ constants rely on it:
    // Characters 0, Favorites 1, Filter 2. A folder put in between would shift them.
    b.folder_begin(String("Characters"));
    m_characters = new UnicodeCharGrid();
    b.control_add(m_characters, ROW_NEW | ROW_STRETCH_VERTICAL);
    m_characters_text = text_add();
    b.folder_begin(String("Favorites"));
    m_favorites_grid = new UnicodeCharGrid();
    m_favorites_grid->empty_text_set(String(
        "To designate a character as a favorite, right\r\nclick on it and check the \"Favorite\" box."));
    b.control_add(m_favorites_grid, ROW_NEW | ROW_STRETCH_VERTICAL);
    m_favorites_text = text_add();
    b.folder_begin(String("Filter"));
    m_ranges = b.listbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_ranges->checklist_style_set();
    // Entries go in by block order, so an entry's index equals its block number; character_go_to
    // and the loading of the filter depend on that. They start ticked because the settings name
    // the unticked ones.
    for (int32_t i = 0; i < UNICODE_BLOCK_COUNT; ++i) {
        const UnicodeBlock* block = unicode_block_get(i);
        m_ranges->entry_insert(range_entry_text(*block), i, String(), 0);
        m_ranges->entry_selected_set(i, true);
    }
    m_go_to = b.button_add(ROW_NEW | ROW_FIXED_WIDTH, String("Go To"));
    m_go_to->command_set(BUTTON_CLICK, unicode_map_cmd::GO_TO);
    m_go_to->balloon_help_set(nullptr, "Jump to the first character in the selected range.", nullptr, 0);
    b.folder_begin(String("Options"));
    m_show_hex = b.checkbox_add(ROW_NEW, String("Show hex value"));
    m_show_hex->balloon_help_set(
        "Show Hex Value", "If checked, the hexadecimal code for each character is displayed.", nullptr, 0);
    m_show_decimal = b.checkbox_add(ROW_NEW, String("Show decimal value"));
    m_show_decimal->balloon_help_set(
        "Show Decimal Value", "If checked, the decimal code for each character is displayed.", nullptr, 0);
    m_show_present = b.checkbox_add(ROW_NEW, String("Show only present characters"));
    m_show_present->balloon_help_set("Show Only Present Characters",
        "If checked, only characters that exist in the font are displayed.", nullptr, 0);
    b.bar_end();
    if (m_insert_shown) {
        m_insert = b.ok_button_add(ROW_NEW);
        m_insert->text_set("Insert");
        m_insert->balloon_help_set(nullptr,
            "Insert the chosen characters into the document, and close the Character Map.", nullptr, 0);
    }
    m_exit = b.exit_button_add(m_insert_shown ? 0 : ROW_NEW);
    m_exit->balloon_help_set(nullptr, "Close the character map.", nullptr, 0);
    for (UnicodeCharGrid* grid : { m_characters, m_favorites_grid }) {
        grid->on_double_click = grid_double_clicked;
        grid->on_context = grid_context;
        grid->callback_data = this;
    }
    // Ranges limit the main grid alone; the favourites grid has no filter and shows its whole
    // list.
    m_characters->filter_set(m_ranges);
    open_style_set(63);
    keep_values_set(true);
    // The map has no Cancel button: Escape closes it as Exit does.
    escape_closes_set(true);
    size_default_set(60, 30);
    // Loading needs the checkboxes and the range list, so it comes after they are made. While
    // m_built is still false it does not fill the grid, and the single characters_build below does
    // so with the options and the filter in place.
    settings_exchange(true);
    m_built = true;
    characters_build();
}

UnicodeCharacterMapWindow::~UnicodeCharacterMapWindow() = default;

bool UnicodeCharacterMapWindow::is_favorite(char16_t code) const
{
    // Searched from end to end, because newly marked favourites are appended and the list is not
    // sorted until the grid is rebuilt.
    return std::find(m_favorites.begin(), m_favorites.end(), code) != m_favorites.end();
}

void UnicodeCharacterMapWindow::characters_build()
{
    wnd::WaitCursor wait;
    wait.start();
    // There are three cases: the codes the font reports, nothing while there is no window to
    // measure with, or the full list. If the font cannot be selected, the coverage stays empty and
    // so does the grid.
    if (m_characters->present_only && has_handle()) {
        FontCoverage coverage;
        Canvas& canvas = measuring_canvas_get();
        if (canvas.font_push(m_characters->character_font_get(), false) != nullptr) {
            canvas.unicode_ranges_get(coverage);
            canvas.font_pop();
        }
        m_characters->characters_set(unicode_character_list(&coverage));
    } else if (m_characters->present_only) {
        m_characters->characters_set(std::vector<char16_t>());
    } else {
        m_characters->characters_set(unicode_character_list(nullptr));
    }
    wait.stop();
}

void UnicodeCharacterMapWindow::options_apply()
{
    const bool present = m_show_present->checked_get();
    for (UnicodeCharGrid* grid : { m_characters, m_favorites_grid }) {
        grid->show_hex = m_show_hex->checked_get();
        grid->show_decimal = m_show_decimal->checked_get();
        // Switching the codes on or off changes the label room, and with it the cell width and the
        // number of columns.
        grid->layout();
        grid->invalidate();
    }
    // The list is built anew only when this option has really changed, since that resets the
    // selection and may mean reading the font.
    if (present != m_characters->present_only) {
        m_characters->present_only = present;
        if (m_built)
            characters_build();
    }
}

EditboxControl* UnicodeCharacterMapWindow::current_text() const
{
    // While the Filter or Options folder is open, the text of the Characters folder is the one in
    // use.
    return m_drawer->current_get() == FOLDER_FAVORITES ? m_favorites_text : m_characters_text;
}

void UnicodeCharacterMapWindow::character_insert(char16_t code)
{
    String text;
    text.append_wide_char(code);
    current_text()->text_insert(text, editbox_insert::WIDE, 0);
    // The first character makes the text non-empty, which is what enables the Insert button.
    controls_enable_update();
}

void UnicodeCharacterMapWindow::range_go_to(int32_t index)
{
    const UnicodeBlock* block = unicode_block_get(m_ranges->entry_id_get(index));
    if (block == nullptr)
        return;
    // An unticked range is ticked first, as its characters would otherwise be hidden and the
    // search below would find none.
    if (!m_ranges->entry_selected_get(index)) {
        m_ranges->entry_selected_set(index, true);
        m_characters->filter_apply();
    }
    m_drawer->folder_set(FOLDER_CHARACTERS, 2);
    // The first listed character of the range (the range's first code may not be listed).
    for (int32_t i = 0; i < m_characters->visible_count(); ++i) {
        const char16_t c = m_characters->visible_at(i);
        if (c >= block->first && c <= block->last) {
            m_characters->character_select(c);
            break;
        }
    }
}

void UnicodeCharacterMapWindow::character_go_to(char16_t code)
{
    for (int32_t i = 0; i < UNICODE_BLOCK_COUNT; ++i) {
        const UnicodeBlock* block = unicode_block_get(i);
        // Ticks the block that holds the code if it was off, so the grid can show it. A code that
        // is not listed even then selects nothing.
        if (code >= block->first && code <= block->last && !m_ranges->entry_selected_get(i)) {
            m_ranges->entry_selected_set(i, true);
            m_characters->filter_apply();
            break;
        }
    }
    m_drawer->folder_set(FOLDER_CHARACTERS, 2);
    m_characters->character_select(code);
}

void UnicodeCharacterMapWindow::favorites_grid_rebuild()
{
    // Toggling appends at the end, so the codes are put back in ascending order before the grid
    // gets them.
    std::sort(m_favorites.begin(), m_favorites.end());
    m_favorites_grid->characters_set(m_favorites);
    m_favorites_stale = false;
}

bool UnicodeCharacterMapWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case unicode_map_cmd::INSERT:
        // An empty text leaves the dialog open; the command still counts as handled.
        if (current_text()->text_get().is_empty())
            return true;
        // The text is handed over before the dialog ends, while the control it is read from is
        // certain to exist.
        accept(current_text()->text_get());
        end_with(DIALOG_RESULT_OK);
        return true;
    case unicode_map_cmd::FAVORITE_TOGGLE: {
        // Zero means that no context menu has chosen a character yet.
        if (m_context == 0)
            return true;
        const auto at = std::find(m_favorites.begin(), m_favorites.end(), m_context);
        if (at != m_favorites.end())
            m_favorites.erase(at);
        else
            m_favorites.push_back(m_context);
        // The two flags have separate lives: the first asks for the file to be written on closing,
        // the second for the grid to be rebuilt, at once if it is in view and otherwise when its
        // folder is opened.
        m_favorites_changed = true;
        m_favorites_stale = true;
        if (m_drawer->current_get() == FOLDER_FAVORITES)
            favorites_grid_rebuild();
        return true;
    }
    case unicode_map_cmd::INSERT_CHARACTER:
        if (m_context != 0)
            character_insert(m_context);
        return true;
    case unicode_map_cmd::GO_TO:
        if (m_ranges->current_index_get() >= 0)
            range_go_to(m_ranges->current_index_get());
        return true;
    default:
        return DialogWindow::command(id, argument);
    }
}

bool UnicodeCharacterMapWindow::button_pressed(Control* control)
{
    if (control == m_go_to) {
        command(unicode_map_cmd::GO_TO, 0);
        return true;
    }
    return DialogWindow::button_pressed(control);
}

void UnicodeCharacterMapWindow::checkbox_changed(Control* control, bool checked)
{
    DialogWindow::checkbox_changed(control, checked);
    if (control == m_show_hex || control == m_show_decimal || control == m_show_present)
        options_apply();
}

bool UnicodeCharacterMapWindow::list_notification(Control* control, int32_t reason)
{
    if (control != m_ranges)
        return DialogWindow::list_notification(control, reason);
    // A double click jumps to the range. Other notifications may mean a changed tick, so the
    // filter is applied again, which also scrolls the grid to the top and clears its selection.
    if (reason == LIST_REASON_DOUBLE_CLICK && m_ranges->current_index_get() >= 0)
        range_go_to(m_ranges->current_index_get());
    else
        m_characters->filter_apply();
    return true;
}

void UnicodeCharacterMapWindow::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    controls_enable_update();
}

bool UnicodeCharacterMapWindow::drawer_page_changing(Control* drawer, int32_t old_index, int32_t new_index)
{
    if (drawer != m_drawer)
        return DialogWindow::drawer_page_changing(drawer, old_index, new_index);
    // Both folders edit one text.
    if (new_index == FOLDER_FAVORITES) {
        if (m_favorites_stale)
            favorites_grid_rebuild();
        m_favorites_text->text_set_wide_notify(m_characters_text->text_get(), false);
        // The caret goes behind the copied text, so that the next character chosen is added at its
        // end.
        m_favorites_text->caret_move(m_favorites_text->length_get(), true);
    } else if (old_index == FOLDER_FAVORITES && new_index == FOLDER_CHARACTERS) {
        m_characters_text->text_set_wide_notify(m_favorites_text->text_get(), false);
        m_characters_text->caret_move(m_characters_text->length_get(), true);
    } else if (old_index == FOLDER_CHARACTERS && new_index == FOLDER_FILTER) {
        // Marks the range of the selected character in the list, so that Go To starts from where
        // the user was. Code 0, no selection, skips the loop.
        const char16_t code = m_characters->selected_get();
        for (int32_t i = 0; code != 0 && i < UNICODE_BLOCK_COUNT; ++i)
            if (code >= unicode_block_get(i)->first && code <= unicode_block_get(i)->last) {
                m_ranges->current_set(i, LIST_REASON_PROGRAM);
                break;
            }
    }
    return false;
}

void UnicodeCharacterMapWindow::controls_enable_update()
{
    DialogWindow::controls_enable_update();
    // A map opened without Insert has no such button, and the pointer stays null.
    if (m_insert != nullptr)
        m_insert->enabled_set(!current_text()->text_get().is_empty());
}

bool UnicodeCharacterMapWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    // Page keys that the focused control did not use turn the grid's pages, so they work while the
    // caret is in the text below it.
    if ((key == KEY_PAGE_UP || key == KEY_PAGE_DOWN) && (modifiers & KEY_MODIFIER_MASK) == 0) {
        UnicodeCharGrid* grid = m_drawer->current_get() == FOLDER_FAVORITES ? m_favorites_grid : m_characters;
        return grid->key_down(key, modifiers);
    }
    return DialogWindow::key_unhandled(key, modifiers);
}

void UnicodeCharacterMapWindow::before_modal()
{
    // The present-only list needs the window's canvas to read the font's characters.
    if (m_characters->present_only)
        characters_build();
    controls_enable_update();
    if (g_unicode_character_map_start_hook)
        g_unicode_character_map_start_hook(*this);
}

void UnicodeCharacterMapWindow::on_close()
{
    // The settings are read from the controls, so they are stored before the base class closes the
    // window.
    settings_exchange(false);
    DialogWindow::on_close();
}

void UnicodeCharacterMapWindow::settings_exchange(bool loading)
{
    // Before the framework's settings start there is no per-user folder, and the file names below would
    // be taken in the working folder.
    if (global_ini_path().is_empty())
        return;
    INI_Archive archive;
    archive.file_set(zuvadodi_ini_path());
    if (!archive.file().is_empty() && archive.enter_path(UNICODE_CHARACTER_MAP_SETTINGS_SECTION)) {
        // One routine serves both directions: the exchange calls below read into their variables
        // when loading and write from them when storing.
        archive.storing_set(!loading);
        options_exchange(archive);
        // The unchecked ranges, by their first codes.
        String filter;
        if (!loading) {
            std::string text;
            // Storing first codes rather than positions keeps the setting valid if the block table
            // is reordered. With the blocks from 0x100 and 0x370 unticked the text is "256,880".
            for (int32_t i = 0; i < m_ranges->count_get(); ++i)
                if (!m_ranges->entry_selected_get(i))
                    text += (text.empty() ? "" : ",")
                        + std::to_string(int(unicode_block_get(m_ranges->entry_id_get(i))->first));
            filter = String(text.c_str());
        }
        archive.string_exchange("Filter", filter);
        if (loading) {
            std::string text(filter.data() ? filter.data() : "", size_t(filter.length()));
            size_t start = 0;
            // Takes the text apart at the commas; the last number has none, so it ends with the
            // text. A code that starts no block matches nothing and is passed over.
            while (start < text.size()) {
                size_t end = text.find(',', start);
                if (end == std::string::npos)
                    end = text.size();
                const long first = std::strtol(text.substr(start, end - start).c_str(), nullptr, 10);
                for (int32_t i = 0; i < UNICODE_BLOCK_COUNT; ++i)
                    if (unicode_block_get(i)->first == first) {
                        m_ranges->entry_selected_set(i, false);
                        break;
                    }
                start = end + 1;
            }
            if (m_ranges->count_get() > 0)
                m_ranges->current_set(0, LIST_REASON_PROGRAM);
        }
        bool hex = m_show_hex->checked_get(), decimal = m_show_decimal->checked_get(),
             present = m_show_present->checked_get();
        archive.bool_exchange("ShowHex", hex);
        archive.bool_exchange("ShowDecimal", decimal);
        archive.bool_exchange("ShowPresent", present);
        if (loading) {
            m_show_hex->checked_set(hex, 0);
            m_show_decimal->checked_set(decimal, 0);
            m_show_present->checked_set(present, 0);
            options_apply();
            // While the constructor is loading the grid has no characters yet, and
            // characters_build applies the filter afterwards.
            if (m_built)
                m_characters->filter_apply();
        }
    }
    // The favourites have their own file and are handled even when the settings section could not
    // be entered.
    const String path = unicode_favorites_path();
    if (path.is_empty())
        return;
    if (loading) {
        m_favorites = unicode_favorites_read(path);
        // Freshly read favourites match the file, so closing does not write them again unless one
        // is toggled. The grid is filled when its folder is first opened.
        m_favorites_changed = false;
        m_favorites_stale = true;
    } else if (m_favorites_changed) {
        (void)unicode_favorites_write(path, m_favorites); // a file error loses only this session's marks
        m_favorites_changed = false;
    }
}

void unicode_character_map_run(WindowBase* caller, char16_t initial)
{
    UnicodeCharacterMapWindow window;
    if (!window.open(caller, String("Unicode Character Map")))
        return;
    if (initial != 0)
        window.character_go_to(initial);
    window.run();
}

// ---- The editbox's map ----

EditboxUnicodeCharacterMap::EditboxUnicodeCharacterMap(EditboxControl& box)
    : UnicodeCharacterMapWindow(true)
    , m_box(box)
    , m_serial(box.serial_get())
{
    const String face = box.font_get().face;
    if (!face.is_empty()) {
        // Both grids take the editbox's face, so a character looks here as it will in the text.
        // The list is rebuilt after that, since the characters present depend on the face.
        characters_get().face_set(face);
        favorites_grid_get().face_set(face);
        characters_build();
    }
}

void EditboxUnicodeCharacterMap::accept(const String& text_wide)
{
    // The editbox may have gone while the map was open.
    if (!Control::is_same(&m_box, m_serial) || m_box.read_only_is())
        return;
    m_box.text_insert(text_wide, editbox_insert::WIDE, 0);
}

bool unicode_character_map_insert_run(EditboxControl& box, char16_t initial)
{
    EditboxUnicodeCharacterMap window(box);
    if (!window.open(box.window_get(), String("Unicode Character Map")))
        return false;
    // Codes below the space are never listed, so there is nothing to go to for them.
    if (initial >= 32)
        window.character_go_to(initial);
    // The Insert command ends the dialog with this result, and it does so only when some text has
    // been collected.
    return window.run() == DIALOG_RESULT_OK;
}
