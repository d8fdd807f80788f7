/*
 * Keeps a list of tool items, lays them out in rows or in a column, and turns mouse input into
 * command ids for the host. An item's index in the order of adding is its identity; a separate
 * order vector, the hidden and gap flags and the row count hold the customization. Setters of
 * size, rows and order mark the layout dirty and normally ask the host for a new one; calcs then
 * gives the items the rectangles that hit testing depends on. A press arms a button, and a release
 * over it or a timer tick clicks it.
 */
#include "framework/dialogs/bars/toolbar.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/scrollbar.h"
#include "framework/core/settings_archive.h"
#include "framework/drawing/command_image.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/gdi.h"
#include "framework/window/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct SizeEntry {
    double scale;
    const char* caption;
};

// Sorted from largest to smallest, with scale 1.0 at SIZE_DEFAULT. The index is what the settings
// store, what the size commands are counted from and what the wheel steps through, so reordering
// the entries changes the meaning of all three.
constexpr SizeEntry SIZES[Toolbar::SIZE_COUNT] = {
    { 2.0, "Gigantic" },
    { 1.65, "Huge" },
    { 1.3, "Larger" },
    { 1.15, "Large" },
    { 1.0, "Normal" },
    { 0.9, "Small" },
    { 0.8, "Smaller" },
    { 0.65, "Tiny" },
    { 0.5, "Miniscule" },
};

constexpr const char* HELP_TITLE
    = "Open the help file.  To get help for a specific control, right click on it and choose \"Help\".";

// Parses "index,value;index,value..." into pairs; false on anything else.
bool pairs_parse(const String& text, std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    const char* p = text.data();
    const char* end = p + text.length();
    // "2,1;0,3" gives (2,1) and (0,3). Empty text succeeds with no pairs, and a semicolon at the
    // very end is accepted. On failure the pairs read so far stay in the vector, so the caller
    // must look at the result first.
    while (p < end) {
        int32_t numbers[2] = { 0, 0 };
        for (int32_t i = 0; i < 2; ++i) {
            const char* start = p;
            bool negative = false;
            if (p < end && *p == '-') {
                negative = true;
                ++p;
            }
            int64_t value = 0;
            // Stopping once the value reaches 0x7fffffff keeps the 64-bit sum far from overflow
            // however many digits follow. The test below then refuses it, so 2147483646 is the
            // largest number accepted.
            while (p < end && *p >= '0' && *p <= '9' && value < 0x7fffffff)
                value = value * 10 + (*p++ - '0');
            // Refuses a missing number, a minus sign without digits and a number that is too
            // large.
            if (p == start || (negative && p == start + 1) || value >= 0x7fffffff)
                return false;
            numbers[i] = static_cast<int32_t>(negative ? -value : value);
            if (i == 0) {
                if (p >= end || *p != ',')
                    return false;
                ++p;
            }
        }
        pairs.emplace_back(numbers[0], numbers[1]);
        if (p < end) {
            if (*p != ';')
                return false;
            ++p;
        }
    }
    return true;
}

} // namespace

double Toolbar::size_scale(int32_t size)
{
    return SIZES[(size >= 0 && size < SIZE_COUNT) ? size : SIZE_DEFAULT].scale;
}

const char* Toolbar::size_caption(int32_t size)
{
    return SIZES[(size >= 0 && size < SIZE_COUNT) ? size : SIZE_DEFAULT].caption;
}

// ---- Adding items ----

ToolItem* Toolbar::item_add(int32_t kind, int32_t command, int32_t group, const String& title,
    const String& caption, uint32_t flags, const String& label, const String& help)
{
    auto item = std::make_unique<ToolItem>();
    // What is hidden at adding time is hidden by default, so customization_reset can hide it again
    // after the user has shown it.
    if (flags & ToolItem::HIDDEN)
        flags |= ToolItem::HIDDEN_DEFAULT;
    // This works one way: GAP_AFTER given alone is not a default and disappears at
    // customization_reset.
    if (flags & ToolItem::GAP_DEFAULT)
        flags |= ToolItem::GAP_AFTER;
    // The checked variant exists only as an argument. It is stored as a plain toggle with its flag
    // set, so item_click has a single toggle group to test.
    if (group == ToolItem::GROUP_TOGGLE_CHECKED) {
        group = ToolItem::GROUP_TOGGLE;
        flags |= ToolItem::CHECKED;
    }
    item->kind = kind;
    item->command = command;
    item->group = group;
    item->title = title;
    item->caption = caption;
    item->flags = flags;
    item->label = label;
    item->help = help;
    m_items.push_back(std::move(item));
    layout_dirty_set();
    // The vector holds pointers to the items, so this address stays valid when later additions
    // make the vector grow.
    return m_items.back().get();
}

ToolItem* Toolbar::button_add(std::shared_ptr<CommandImage> image, int32_t command, int32_t group,
    const String& title, const String& caption, uint32_t flags, const String& label, const String& help)
{
    // Tested before item_add, because that call already appends the item.
    if (!image || image->is_absent())
        return nullptr;
    ToolItem* item = item_add(ToolItem::KIND_BUTTON, command, group, title, caption, flags, label, help);
    item->image = std::move(image);
    return item;
}

ToolItem* Toolbar::button_add_glyph(int32_t glyph, int32_t command, int32_t group, const String& title,
    const String& caption, uint32_t flags, const String& label, const String& help)
{
    ToolItem* item = item_add(ToolItem::KIND_BUTTON, command, group, title, caption, flags, label, help);
    item->glyph = glyph;
    return item;
}

ToolItem* Toolbar::text_add(const String& text, uint32_t flags)
{
    ToolItem* item = item_add(ToolItem::KIND_TEXT, 0, 0, String(), String(), flags);
    item->text = text;
    return item;
}

ToolItem* Toolbar::help_button_add(std::shared_ptr<CommandImage> image, const String& title)
{
    return button_add(
        std::move(image), COMMAND_HELP, 0, title.is_empty() ? String(HELP_TITLE) : title, "Help", 0);
}

void Toolbar::gap_after_last()
{
    // Both flags are set so that the gap also survives customization_reset.
    if (!m_items.empty())
        m_items.back()->flags |= ToolItem::GAP_AFTER | ToolItem::GAP_DEFAULT;
}

ToolItem* Toolbar::checkbox_add(
    const String& name, int32_t command, const String& title, const String& caption, uint32_t flags)
{
    ToolItem* item = item_add(ToolItem::KIND_CHECKBOX, command, 0, title, caption, flags);
    auto box = std::make_unique<CheckboxControl>();
    box->text_set(caption.data());
    // The name decides whether settings_exchange includes the box: with an empty one its state is
    // left out of the settings.
    box->name_set(name);
    item->control = std::move(box);
    control_join(*item);
    return item;
}

ToolItem* Toolbar::combobox_add(
    double width_factor, int32_t command, const String& title, const String& caption, uint32_t flags)
{
    ToolItem* item = item_add(ToolItem::KIND_COMBOBOX, command, 0, title, caption, flags);
    item->width_factor = width_factor;
    item->control = std::make_unique<ComboboxControl>();
    control_join(*item);
    return item;
}

ToolItem* Toolbar::slider_add(double width_factor, const String& title, const String& caption, uint32_t flags)
{
    ToolItem* item = item_add(ToolItem::KIND_SLIDER, COMMAND_NONE, 0, title, caption, flags);
    item->width_factor = width_factor;
    auto bar = std::make_unique<ScrollbarControl>();
    bar->thumb_fraction_set(SLIDER_THUMB_FRACTION);
    // The direction is read once, here, so the toolbar's vertical option has to be set before
    // sliders are added.
    bar->vertical_set(vertical); // it slides along the toolbar
    item->control = std::move(bar);
    control_join(*item);
    return item;
}

void Toolbar::control_join(ToolItem& item)
{
    // Commands run only when they are above 0, so the "no command" id has to become 0 here or a
    // change of the control would send it to the host.
    if (item.command == COMMAND_NONE)
        item.command = 0;
    if (Window* host = control_host())
        item.control->window_set(host);
    // The control has no place yet; calcs shows it once it has set its rectangle.
    item.control->hidden_set(true);
}

CheckboxControl* Toolbar::checkbox_item_get(int32_t command) const
{
    // The kind is part of the test because it makes the cast valid: checkbox_add stores a
    // CheckboxControl under this kind, while another kind may carry the same command.
    for (const auto& item : m_items)
        if (item->command == command && item->kind == ToolItem::KIND_CHECKBOX)
            return static_cast<CheckboxControl*>(item->control.get());
    return nullptr;
}

bool Toolbar::checkbox_item_checked(int32_t command) const
{
    const CheckboxControl* box = checkbox_item_get(command);
    return box != nullptr && box->checked_get();
}

void Toolbar::checkbox_item_checked_set(int32_t command, bool ticked)
{
    CheckboxControl* box = checkbox_item_get(command);
    // An unchanged state skips the setter, and with it the notifications.
    if (box != nullptr && box->checked_get() != ticked)
        box->checked_set(ticked, 0);
}

bool Toolbar::control_item_changed(Control* control)
{
    for (const auto& item : m_items) {
        // Buttons and texts have a null control, so a null argument would otherwise match the
        // first of them.
        if (control == nullptr || item->control.get() != control)
            continue;
        // The change is claimed, since the control is ours, but the command is not run for a mere
        // change of the choice.
        if (item->kind == ToolItem::KIND_COMBOBOX && (item->flags & ToolItem::ENTER_RUNS))
            return true;
        if (item->command > 0)
            command_execute(item->command);
        return true;
    }
    return false;
}

// ---- Item state ----

ToolItem* Toolbar::item_at(int32_t index) const
{
    // The range check the other methods lean on: the -1 that item_find and item_at_point give for
    // "nothing" becomes null here.
    if (index < 0 || index >= item_count())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

int32_t Toolbar::item_find(int32_t command) const
{
    // The first match in the order of adding wins. Texts and controls without a command share id
    // 0, so looking for 0 finds just the first of them.
    for (int32_t i = 0; i < item_count(); ++i)
        if (m_items[static_cast<size_t>(i)]->command == command)
            return i;
    return -1;
}

ToolItem* Toolbar::item_by_command(int32_t command) const
{
    return item_at(item_find(command));
}

void Toolbar::item_checked_set(int32_t command, bool checked)
{
    // The check mark does not affect the item's size, so no layout is requested.
    if (ToolItem* item = item_by_command(command))
        item->flags = checked ? (item->flags | ToolItem::CHECKED) : (item->flags & ~ToolItem::CHECKED);
}

bool Toolbar::item_checked(int32_t command) const
{
    const ToolItem* item = item_by_command(command);
    return item != nullptr && (item->flags & ToolItem::CHECKED) != 0;
}

void Toolbar::item_enabled_set(int32_t command, bool enabled)
{
    if (ToolItem* item = item_by_command(command)) {
        // The flag makes mouse_press ignore a button; an embedded control takes its own input and
        // has to be told separately.
        item->flags = enabled ? (item->flags & ~ToolItem::DISABLED) : (item->flags | ToolItem::DISABLED);
        if (item->control)
            item->control->enabled_set(enabled);
    }
}

void Toolbar::item_image_set(int32_t command, std::shared_ptr<CommandImage> image)
{
    if (ToolItem* item = item_by_command(command)) {
        item->image = std::move(image);
        // The width of a button follows the proportions of its picture, so a new image can move
        // the items after it.
        layout_dirty_set();
    }
}

uint32_t Toolbar::item_flags_get(int32_t index) const
{
    const ToolItem* item = item_at(index);
    return item ? item->flags : 0;
}

void Toolbar::item_flags_set(int32_t index, uint32_t flags)
{
    if (ToolItem* item = item_at(index)) {
        // Replaces the whole set, including the checked, disabled and default bits. To change one
        // bit, start from item_flags_get.
        item->flags = flags;
        layout_dirty_set();
    }
}

// ---- Order ----

void Toolbar::order_set(const std::vector<int32_t>& order)
{
    m_order = order;
    layout_dirty_set();
}

std::vector<int32_t> Toolbar::display_order() const
{
    std::vector<int32_t> out;
    // An empty order stands for the order of adding. Otherwise just the listed items appear, and
    // indexes without an item are dropped here, which is why the callers index m_items without a
    // check.
    if (!m_order.empty()) {
        for (int32_t index : m_order)
            if (index >= 0 && index < item_count())
                out.push_back(index);
        return out;
    }
    for (int32_t i = 0; i < item_count(); ++i)
        out.push_back(i);
    return out;
}

void Toolbar::customization_reset()
{
    m_rows = default_rows;
    m_order.clear();
    for (auto& item : m_items) {
        // The two customizable flags are cleared and derived again from their defaults; the
        // others, such as CHECKED and DISABLED, keep their present state.
        uint32_t flags = item->flags & ~(ToolItem::HIDDEN | ToolItem::GAP_AFTER);
        if (flags & ToolItem::HIDDEN_DEFAULT)
            flags |= ToolItem::HIDDEN;
        if (flags & ToolItem::GAP_DEFAULT)
            flags |= ToolItem::GAP_AFTER;
        item->flags = flags;
    }
    layout_dirty_set();
}

void Toolbar::customization_drop_if_default()
{
    // An order counts as default when it is the identity over the full set. With three items, 0,1
    // passes this loop but fails the size test below, because it leaves the third item out.
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] != static_cast<int32_t>(i))
            return;
    if (m_order.size() != m_items.size() && !m_order.empty())
        return;
    for (const auto& item : m_items) {
        const bool hidden = (item->flags & ToolItem::HIDDEN) != 0;
        const bool gap = (item->flags & ToolItem::GAP_AFTER) != 0;
        if (hidden != ((item->flags & ToolItem::HIDDEN_DEFAULT) != 0))
            return;
        if (gap != ((item->flags & ToolItem::GAP_DEFAULT) != 0))
            return;
    }
    // The items shown stay the same, so no layout is needed; what changes is that is_customized
    // turns false.
    m_order.clear();
}

// ---- Size, appearance, rows ----

void Toolbar::layout_dirty_set()
{
    // Set before the request: if the host lays out within that call, calcs clears the flag, and
    // setting it afterwards would mark a fresh layout as stale.
    m_layout_dirty = true;
    relayout_request();
}

void Toolbar::size_set(int32_t size, bool relayout)
{
    // An index out of range, for instance from the settings, is ignored rather than clamped, and
    // the present size stays.
    if (size < 0 || size >= SIZE_COUNT || size == m_size)
        return;
    m_size = size;
    m_layout_dirty = true;
    if (relayout)
        relayout_request();
}

void Toolbar::appearance_set(int32_t appearance)
{
    if ((appearance != 0 && appearance != 1) || appearance == m_appearance)
        return;
    m_appearance = appearance;
    layout_dirty_set();
}

void Toolbar::rows_set(int32_t rows)
{
    // The inner max keeps the upper bound at 1 or more, because std::clamp needs its bounds in
    // order.
    rows = std::clamp(rows, 1, std::max(1, max_rows));
    if (rows == m_rows)
        return;
    m_rows = rows;
    layout_dirty_set();
}

// ---- Settings ----

String Toolbar::customization_text() const
{
    String out;
    bool first = true;
    for (int32_t index : display_order()) {
        const uint32_t flags = m_items[static_cast<size_t>(index)]->flags;
        // Bit 0 is hidden and bit 1 is a gap after the item. Three items in default order, the
        // second hidden and the third followed by a gap, give "0,0;1,1;2,2".
        const int32_t value = ((flags & ToolItem::HIDDEN) ? 1 : 0) | ((flags & ToolItem::GAP_AFTER) ? 2 : 0);
        out.append_format(first ? "%d,%d" : ";%d,%d", index, value);
        first = false;
    }
    return out;
}

bool Toolbar::customization_apply(const String& text)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // The equal count matters together with the loop below: as many pairs as items, all in range
    // and none repeated, can only be a permutation. With three items "0,0;1,0" fails here and
    // "0,0;1,0;1,0" fails there.
    bool valid = pairs_parse(text, pairs) && pairs.size() == m_items.size();
    // Every item exactly once, or the text belongs to another set of items.
    if (valid) {
        std::vector<bool> seen(m_items.size(), false);
        for (const auto& [index, value] : pairs) {
            if (index < 0 || index >= item_count() || seen[static_cast<size_t>(index)]) {
                valid = false;
                break;
            }
            seen[static_cast<size_t>(index)] = true;
        }
    }
    if (!valid) {
        customization_reset();
        return false;
    }
    // Flags and order are touched only after the whole text has passed, so a bad text cannot be
    // half applied. The order is filled even when it is the identity, so is_customized stays true
    // until customization_drop_if_default.
    m_order.clear();
    for (const auto& [index, value] : pairs) {
        ToolItem& item = *m_items[static_cast<size_t>(index)];
        item.flags &= ~(ToolItem::HIDDEN | ToolItem::GAP_AFTER);
        if (value & 1)
            item.flags |= ToolItem::HIDDEN;
        if (value & 2)
            item.flags |= ToolItem::GAP_AFTER;
        m_order.push_back(index);
    }
    layout_dirty_set();
    return true;
}

void Toolbar::settings_exchange(SettingsArchive& archive, const String& prefix, uint32_t flags)
{
    const auto key = [&prefix](const char* name) {
        String out = prefix;
        out.append_format("%s", name);
        return out;
    };
    // A copy is exchanged, not the member. When loading, the value goes through the setter, which
    // applies its range check and requests a layout; when storing, the setter is skipped.
    int32_t size = m_size;
    if (archive.int_exchange(key("Size").data(), size) && !archive.is_storing())
        size_set(size);
    if (appearance_selectable) {
        int32_t appearance = m_appearance;
        if (archive.int_exchange(key("Appearance").data(), appearance) && !archive.is_storing())
            appearance_set(appearance);
    }
    if (no_tips != nullptr)
        archive.bool_exchange(key("NoTips").data(), *no_tips);
    if (max_rows > 1) {
        int32_t rows = m_rows;
        if (archive.int_exchange(key("Rows").data(), rows) && !archive.is_storing())
            rows_set(rows);
    }
    if (!no_customization) {
        String text = customization_text();
        if (archive.string_exchange(key("Custm").data(), text) && !archive.is_storing())
            customization_apply(text);
    }
    // Bit 0 of the flags limits the exchange to the toolbar's own values and leaves out the
    // embedded controls' options.
    if (flags & 1)
        return;
    for (const auto& item : m_items)
        if (item->control && !item->control->name_get().is_empty())
            item->control->options_exchange(archive);
}

// ---- Layout ----

namespace {

// A line break splits a label in two lines: the wider one counts.
int32_t label_width_measure(Toolbar& toolbar, const String& label)
{
    // "Paste\nspecial" is measured as "Paste" and "special", and the larger width is returned. The
    // cut is made at the first break only.
    const std::string text(label.data(), static_cast<size_t>(label.length()));
    const size_t cut = text.find('\n');
    if (cut == std::string::npos)
        return toolbar.text_width_measure(label, true);
    return std::max(toolbar.text_width_measure(String(text.substr(0, cut).c_str()), true),
        toolbar.text_width_measure(String(text.substr(cut + 1).c_str()), true));
}

} // namespace

ToolbarMetrics toolbar_metrics_measure(bool labels, int32_t control_height, int32_t interface_gap)
{
    ToolbarMetrics metrics;
    const double height = interface_setting_number_get(SETTING_TOOLBAR_HEIGHT);
    // At a height setting of 1 the second factor is 2.3 with labels and 2.0 without, and the
    // font-based part is larger with labels too, which leaves room for the text under the picture.
    metrics.base_height
        = em_pixels_exact_get(labels ? 2.1 : 1.5, nullptr) * (height * 1.4 + (labels ? 0.9 : 0.6));
    metrics.gap
        = std::max(0, em_pixels_get(0.6 * interface_setting_number_get(SETTING_TOOLBAR_GAP), nullptr));
    // Tenths become pixels, with the 0.4 lifting values just below a whole number: 0.07 gives 1.1
    // and so 1 pixel, while 0.05 gives 0.9 and so none.
    metrics.border
        = std::max(0, static_cast<int32_t>(interface_setting_number_get(SETTING_TOOLBAR_BORDER) * 10 + 0.4));
    metrics.interface_gap = interface_gap;
    metrics.control_height = control_height;
    return metrics;
}

double toolbar_label_points(int32_t item_height)
{
    // Converts pixels to points at 72 to the inch: a 48 pixel item at 96 dpi gives 12 pixels, or 9
    // points. The inner max prevents a division by zero.
    return std::clamp(item_height / 4.0 * 72.0 / std::max(1, os::screen_dpi_get()), 2.0, 200.0);
}

// Walks the items in display order with a moving position, x along a row or y down a column, and
// gives each visible one its rectangle. Embedded controls are moved, shown and hidden along the
// way.
void Toolbar::calcs(const Rect& area, const ToolbarMetrics& metrics)
{
    const bool labels = has_labels();
    m_rect = area;
    m_gap = std::max(0, metrics.gap);
    const int32_t border = std::max(0, metrics.border);
    // Clamped again because max_rows is a public field and customization_reset copies default_rows
    // unchecked.
    m_rows = std::clamp(m_rows, 1, std::max(1, max_rows));
    if (vertical) {
        // In a column the width of the area sets the item size; the chosen size and the base
        // height play no part.
        m_item_height = std::max(1, area.right - area.left - 2 * m_gap - 2 * border);
        m_row_height = m_item_height;
    } else {
        // Scale 1.3 on a base height of 24 gives 31.2, cut to 31, and 33 with the edge. With a gap
        // of 2, a border of 1 and two rows, the toolbar is then 2 + 2 * 35 + 2 = 74 high.
        m_item_height = static_cast<int32_t>(size_scale(m_size) * metrics.base_height) + 2;
        m_row_height = m_item_height + m_gap;
        m_toolbar_height = std::max(10, m_gap + m_rows * m_row_height + 2 * border);
    }
    // With labels it is twice a line of at least 1 pixel, so 2 for a 33 pixel item. Without labels
    // an interface gap of 2 gives 4.4, rounded to 4.
    m_separator_width = labels ? 2 * std::max(1, static_cast<int32_t>(0.02 * m_item_height))
                               : std::max(2, static_cast<int32_t>(std::lround(2.2 * metrics.interface_gap)));
    const int32_t spacing = vertical
        ? static_cast<int32_t>(0.2 * m_item_height)
        : static_cast<int32_t>((labels ? 0.28 : 0.12) * (m_separator_width + 4 * m_gap));
    const int32_t start_x = area.left + border + m_gap;
    const int32_t usable_right = area.right - border - m_gap;
    int32_t x = start_x;
    int32_t y = area.top + border + m_gap;
    int32_t row = 0;
    // True once an item has been placed after the last gap. It prevents a gap at the start and two
    // gaps in a row when the items between them are hidden.
    bool placed_since_gap = false;
    for (int32_t index : display_order()) {
        ToolItem& item = *m_items[static_cast<size_t>(index)];
        if (item.flags & ToolItem::HIDDEN) {
            // Back to the unplaced rectangle, so is_placed turns false and no old position is left
            // to hit.
            item.rect = ToolItem().rect;
            if (item.control)
                item.control->hidden_set(true);
        } else {
            int32_t width = m_item_height;
            int32_t height = m_item_height;
            switch (item.kind) {
            case ToolItem::KIND_BUTTON:
                // Keeps the picture's proportions: 32 by 16 in a 33 pixel item gives a width of
                // 66. Multiplying before dividing keeps the integer result exact, and a picture of
                // height 0 leaves the item square.
                if (item.glyph == 0 && item.image) {
                    const Size picture = item.image->size_get();
                    if (picture.height != 0)
                        width = m_item_height * picture.width / picture.height;
                }
                // With labels, a button marked NO_LABEL gets half the item height whatever its
                // picture. The others are widened to fit the label, or the caption if there is
                // none. Extra room for the drop-down arrow is added only without labels.
                if (labels && (item.flags & ToolItem::NO_LABEL))
                    width = m_item_height / 2;
                else if (labels)
                    width = std::max(width,
                        label_width_measure(*this, item.label.is_empty() ? item.caption : item.label)
                            + static_cast<int32_t>(0.105 * m_item_height));
                else if (item.flags & ToolItem::DROPDOWN_ARROW)
                    width += m_item_height / 3;
                break;
            case ToolItem::KIND_TEXT:
                width = text_width_measure(item.text, false) + m_separator_width;
                break;
            case ToolItem::KIND_CHECKBOX:
                // At least half the control height, but no more than the item height; the outer
                // min wins when the two conflict.
                height = std::min(m_item_height,
                    std::max(metrics.control_height / 2,
                        static_cast<int32_t>((labels ? 0.4 : 0.6) * m_item_height)));
                width = height + text_width_measure(item.caption, false) + m_gap;
                // The box paints its caption in its own font: its whole width.
                if (item.control)
                    width = std::max(width, item.control->width_preferred_get());
                break;
            // Drop-down lists and sliders. The width factor counts in units of 0.4 heights, so a
            // factor of 10 at a height of 24 gives 96 pixels.
            default: {
                height = std::min(m_item_height,
                    std::max(
                        metrics.control_height, static_cast<int32_t>((labels ? 0.6 : 0.7) * m_item_height)));
                width = static_cast<int32_t>(item.width_factor * height * 0.4);
                if (labels)
                    width += m_gap + 1;
                break;
            }
            }
            if (vertical) {
                const int32_t left = area.left + (area.right - area.left - width) / 2;
                item.rect = Rect(left, y, left + width, y + height);
                y += height + spacing;
            } else {
                // Wraps only when the row already holds something, or an item wider than the area
                // would leave an empty row behind. In the last allowed row items run on past the
                // right edge instead.
                if (x + width > usable_right && x > start_x && row + 1 < m_rows) {
                    ++row;
                    x = start_x;
                }
                const int32_t top
                    = area.top + border + m_gap + row * m_row_height + (m_item_height - height) / 2;
                item.rect = Rect(x, top, x + width, top + height);
                x += width + spacing;
            }
            item.row = row;
            placed_since_gap = true;
            if (item.control) {
                item.control->rect_set(item.rect);
                item.control->hidden_set(false);
            }
        }
        // Runs for hidden items too: with B hidden and carrying the gap, A and C are still
        // separated. If A is hidden as well, nothing was placed and the gap is dropped.
        if ((item.flags & ToolItem::GAP_AFTER) && placed_since_gap) {
            // With labels the separator gets this margin on both sides, hence twice in the advance
            // below.
            const int32_t extra = labels ? static_cast<int32_t>(0.035 * m_item_height) : 0;
            item.separator_x = x + extra;
            if (vertical)
                y += m_separator_width + 2 * extra;
            else
                x += m_separator_width + 2 * extra;
            placed_since_gap = false;
        }
    }
    m_layout_dirty = false;
}

int32_t Toolbar::item_at_point(Point point) const
{
    // Gives the index in the order of adding, not the display position. Right and bottom edges are
    // outside the item, so a point on an edge shared by two items belongs to one of them.
    for (int32_t index : display_order()) {
        const ToolItem& item = *m_items[static_cast<size_t>(index)];
        if (!item.is_placed() || (item.flags & ToolItem::HIDDEN))
            continue;
        if (point.x >= item.rect.left && point.x < item.rect.right && point.y >= item.rect.top
            && point.y < item.rect.bottom)
            return index;
    }
    return -1;
}

String Toolbar::diagnostics() const
{
    String out;
    out.append_format("Toolbar height: %d\r\n", m_toolbar_height);
    out.append_format("Toolbar item height: %d\r\n", m_item_height);
    out.append_format("Toolbar row height: %d\r\n", m_row_height);
    out.append_format("Toolbar padding: %d\r\n", m_gap);
    out.append_format("Toolbar separator width: %d\r\n", m_separator_width);
    return out;
}

// ---- Context menu and commands ----

void Toolbar::context_menu_options(Menu& menu)
{
    if (!no_customization)
        menu.option_add("Customize toolbar", COMMAND_CUSTOMIZE, nullptr, 0);
    if (Menu* sizes = menu.submenu_add("Toolbar size", nullptr, 0)) {
        // The id is the first size command plus the index, which command_handle subtracts again.
        for (int32_t size = 0; size < SIZE_COUNT; ++size)
            sizes->radio_option_add(size_caption(size), COMMAND_SIZE_FIRST + size, 0, 0x80);
        sizes->option_check(COMMAND_SIZE_FIRST + m_size, true);
        sizes->separator_add();
        sizes->option_add("or use Ctrl+Wheel", COMMAND_NONE, nullptr, 0x2201);
    }
    if (display_toolbar != nullptr)
        menu.check_option_add("Display toolbar", COMMAND_DISPLAY_TOGGLE, display_toolbar, 0);
    if (no_tips != nullptr)
        menu.check_option_add("Balloon help disabled", COMMAND_TIPS_TOGGLE, no_tips, 0);
    menu.separator_add();
}

bool Toolbar::command_handle(int32_t command)
{
    // Only the size choices are handled here; for the other menu entries false leaves them to the
    // caller. Choosing the present size still counts as handled.
    if (command >= COMMAND_SIZE_FIRST && command < COMMAND_SIZE_FIRST + SIZE_COUNT) {
        size_set(command - COMMAND_SIZE_FIRST);
        return true;
    }
    return false;
}

// ---- Input ----

bool Toolbar::wheel(int32_t delta, bool ctrl_only)
{
    if (!ctrl_only)
        return false;
    // A lower index is a larger size: from 4, a negative delta goes to 3, scale 1.15, and a
    // positive one to 5, scale 0.9. Past either end nothing changes and false is returned.
    const int32_t size = m_size + (delta < 0 ? -1 : 1);
    if (size < 0 || size >= SIZE_COUNT)
        return false;
    size_set(size);
    return true;
}

bool Toolbar::mouse_press(Point point, uint64_t now)
{
    const int32_t index = item_at_point(point);
    ToolItem* item = item_at(index);
    if (item == nullptr || item->kind != ToolItem::KIND_BUTTON || (item->flags & ToolItem::DISABLED))
        return false;
    // A plain button with a menu does its work at the press. Nothing is armed, so the result is
    // false even when a command has run, and the release that follows clicks nothing.
    if (item->menu && item->group == 0) {
        const int32_t command = menu_open(index);
        if (command > 0)
            command_execute(command);
        return false;
    }
    m_pressed_item = index;
    m_armed_item = index;
    m_repeated = false;
    if (item->repeat_interval > 0) {
        // The first repeat waits for the delay, and later ones follow at the interval. A nonzero
        // m_repeat_next also records that the timer runs, which mouse_release uses to stop it.
        m_repeat_next = now + static_cast<uint64_t>(std::max(0, item->repeat_delay));
        timer_start();
    }
    return true;
}

bool Toolbar::mouse_release(Point point)
{
    // The state is copied and cleared before the click, so the command it runs finds no armed
    // item.
    const int32_t armed = m_armed_item;
    const bool repeated = m_repeated;
    m_pressed_item = -1;
    m_armed_item = -1;
    m_repeated = false;
    if (m_repeat_next != 0) {
        m_repeat_next = 0;
        timer_stop();
    }
    // Letting go elsewhere cancels the click, and a button that has repeated has already clicked,
    // so the release adds none.
    if (armed < 0 || repeated || item_at_point(point) != armed)
        return false;
    item_click(armed);
    return true;
}

void Toolbar::hover_update(int32_t index)
{
    const bool changed = index != m_hot_item;
    if (changed) {
        item_repaint(m_hot_item);
        item_repaint(index);
        m_hot_item = index;
        // Cleared first, so an item without a status text does not leave the previous item's text
        // standing.
        if (status_line != nullptr)
            status_line->pane_set(0, String());
    }
    const ToolItem* item = item_at(index);
    // Also the way out when the pointer has left the items. For an unchanged item the balloon is
    // offered again only while none is showing.
    if (item == nullptr || (!changed && balloon_showing()))
        return;
    const bool tips = no_tips == nullptr || !*no_tips;
    if (!item->title.is_empty() && tips)
        balloon_show(index, item->title, item->caption, item->help);
    if (status_line != nullptr) {
        if (const String* text = status_line->text_find(item->command)) {
            status_line->pane_set(0, *text);
            // An item without a title still gets a balloon, with its status text as the caption.
            if (item->title.is_empty() && tips)
                balloon_show(index, String(), *text, String());
        }
    }
}

bool Toolbar::tick(uint64_t now)
{
    // The end of the hover is found by polling here, so the result stays true while an item is
    // hot.
    if (m_hot_item >= 0 && !pointer_inside())
        hover_update(-1);
    if (m_repeat_next == 0 || m_armed_item < 0)
        return m_hot_item >= 0;
    const ToolItem* item = item_at(m_armed_item);
    if (item == nullptr)
        return false;
    if (now < m_repeat_next)
        return true;
    // One click a tick: a stalled timer does not fire a burst of clicks afterwards.
    m_repeated = true;
    const uint64_t interval = static_cast<uint64_t>(item->repeat_interval);
    // Keeps the rhythm unless it has fallen behind. Due at 1000 with an interval of 50, a tick at
    // 1010 sets 1050, while one at 1200 sets 1250. It is set before the click, so a release during
    // the command can still zero it, which the return value then reports.
    m_repeat_next = (m_repeat_next + interval > now) ? m_repeat_next + interval : now + interval;
    item_click(m_armed_item);
    return m_repeat_next != 0;
}

void Toolbar::item_click(int32_t index)
{
    ToolItem* item = item_at(index);
    if (item == nullptr)
        return;
    // The check marks change before the command runs, so the owner reads the new state with
    // item_checked.
    if (item->group == ToolItem::GROUP_TOGGLE) {
        item->flags ^= ToolItem::CHECKED;
    } else if (item->group > 0) {
        // The whole group is cleared and then this item is checked, so clicking the checked one
        // again leaves it checked.
        for (auto& other : m_items)
            if (other->group == item->group)
                other->flags &= ~ToolItem::CHECKED;
        item->flags |= ToolItem::CHECKED;
    }
    if (item->command > 0)
        command_execute(item->command);
}
