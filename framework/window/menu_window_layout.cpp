// The popup menu's measuring and placement, as computations: the window feeds them its fonts and the
// monitor's area, so they run without a display.

#include "framework/core/code_page.h"
#include "framework/window/menu_window.h"

#include <algorithm>
#include <string>

namespace {

// Turns a menu's options into row positions, widths and a window size, then finds where a window
// of that size goes next to an anchor rectangle. Measuring comes first and changes the menu: stray
// separators are removed, and each remaining option gets its display text, mnemonic and text
// widths stored in it. Option text holds title and shortcut in one string, split at the first tab.
// Placement uses none of this state, just the size and rectangles passed in.
constexpr char16_t TAB = u'\t';
constexpr int32_t MINIMUM_CONTENT_HEIGHT = 10;

int32_t tab_position(const String& text)
{
    for (int32_t i = 0; i < text.length_wide(); ++i)
        if (text.wide_at(i) == TAB)
            return i;
    return -1;
}

String option_text_wide(const MenuOption& option)
{
    // Wide text wins when it is set; multibyte text is converted with the menu code page just when
    // it is the sole text. With both empty, the empty wide string comes back.
    if (!option.text_wide_get().is_empty() || option.text_get().is_empty())
        return option.text_wide_get();
    String wide;
    string_multibyte_to_wide(option.text_get(), wide, menu_code_page_get());
    return wide;
}

// The text before the tab without its '&' markers ("&&" shows one '&'); the mnemonic is the character
// after the first single '&'.
void display_text_fill(MenuOption& option)
{
    const String text = option_text_wide(option);
    int32_t end = tab_position(text);
    if (end < 0)
        end = text.length_wide();
    std::u16string shown;
    option.mnemonic_position = -1;
    option.mnemonic_letter = 0;
    for (int32_t i = 0; i < end; ++i) {
        char16_t c = text.wide_at(i);
        // An '&' in the last place before the end has nothing to mark and is shown as it is. "Save
        // &as" gives "Save as", position 5 and letter 'A'.
        if (c == u'&' && i + 1 < end) {
            c = text.wide_at(++i);
            if (c != u'&' && option.mnemonic_position < 0) {
                option.mnemonic_position = int32_t(shown.size());
                option.mnemonic_letter = (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
            }
        }
        shown.push_back(c);
    }
    option.display_text_wide.assign_wide(shown.data(), int32_t(shown.size()));
}

bool has_icon(const MenuOption& option)
{
    return option.image != nullptr;
}

} // namespace

String menu_option_shortcut_text(const MenuOption& option)
{
    const String text = option_text_wide(option);
    int32_t tab = tab_position(text);
    if (tab < 0)
        return String(u"");
    // For "Open\tCtrl+O" the tab is at 4 and the length is 11, so 6 characters from index 5 are
    // taken: "Ctrl+O".
    return text.mid_wide(tab + 1, text.length_wide() - tab - 1);
}

MenuWindowLayout menu_window_measure(
    Menu& menu, MenuTitleMeasurer& measurer, const MenuWindowMetrics& metrics, MenuTitleMeasurer* bold)
{
    MenuWindowLayout layout;
    const int32_t h = metrics.font_height + 2 * metrics.text_margin_y;
    layout.item_height = h;
    // With h = 22 the line is int(3.3) = 3 and the separator 2 * 3 + int(4.4) = 10 high. The floor
    // of 1 keeps the line visible for very small fonts.
    layout.separator_line = std::max(1, int32_t(0.15 * h));
    layout.separator_height = 2 * layout.separator_line + int32_t(0.2 * h);

    // Separators that lead, trail or follow another separator are dropped from the menu.
    for (int32_t i = 0; i < menu.count();) {
        const bool separator = menu.is_separator(i);
        // The last-index test comes before the look at i + 1, so no option past the end is asked
        // for. After a removal i stays, because the next option has moved into its place.
        const bool stray = separator && (i == 0 || i == menu.count() - 1 || menu.is_separator(i + 1));
        if (stray)
            (void)menu.option_remove(i);
        else
            ++i;
    }

    int32_t y = metrics.border + metrics.outer_margin_y;
    for (int32_t i = 0; i < menu.count(); ++i) {
        MenuOption& option = *menu.option_get(i);
        // Separators get an entry too, so row_tops has the same indexes as the menu.
        layout.row_tops.push_back(y);
        if (option.is_separator()) {
            y += layout.separator_height;
            continue;
        }
        y += h;
        const bool icon = has_icon(option) && !metrics.icons_disabled;
        const bool check = (option.flags & MENU_OPTION_CHECK) || option.is_radio();
        if (option.value != 0 && !option.image)
            layout.flags |= MENU_WINDOW_VALUE_IMAGES;
        if (icon)
            layout.flags |= MENU_WINDOW_HAS_ICONS;
        if (check)
            layout.flags |= MENU_WINDOW_HAS_CHECKS;
        if (check && icon)
            layout.flags |= MENU_WINDOW_CHECK_AND_ICON;
        if (option.submenu)
            layout.flags |= MENU_WINDOW_HAS_SUBMENUS;
    }

    // Row widths depend on the gutter, and the gutter on the flags of all options, hence the
    // separate second pass. It becomes two squares wide as soon as one option has both a check and
    // an icon.
    if (layout.flags & (MENU_WINDOW_VALUE_IMAGES | MENU_WINDOW_HAS_ICONS | MENU_WINDOW_HAS_CHECKS))
        layout.gutter_width = h;
    if (layout.flags & MENU_WINDOW_CHECK_AND_ICON)
        layout.gutter_width = 2 * h;
    if (metrics.gutter_always)
        layout.gutter_width = std::max(layout.gutter_width, h);

    for (int32_t i = 0; i < menu.count(); ++i) {
        MenuOption& option = *menu.option_get(i);
        if (option.is_separator())
            continue;
        display_text_fill(option);
        MenuTitleMeasurer& text_measurer = (bold && (option.flags & MENU_OPTION_BOLD)) ? *bold : measurer;
        option.text_width = text_measurer.text_width_wide(
            option.display_text_wide.data_wide(), option.display_text_wide.length_wide());
        int32_t row = option.text_width + 2 * metrics.text_margin_x;
        if (!(option.flags & MENU_OPTION_AT_LEFT_EDGE) || metrics.gutter_always)
            row += layout.gutter_width;
        const String shortcut = menu_option_shortcut_text(option);
        option.shortcut_width = 0;
        if (!shortcut.is_empty() && !metrics.no_shortcuts) {
            // Shortcuts are measured with the normal font even when the title is bold.
            option.shortcut_width = measurer.text_width_wide(shortcut.data_wide(), shortcut.length_wide());
            row += option.shortcut_width + metrics.shortcut_gap;
            layout.flags |= MENU_WINDOW_HAS_SHORTCUTS;
        }
        if (option.submenu)
            row += h + metrics.shortcut_gap;
        layout.text_width = std::max(layout.text_width, row);
    }

    layout.content_height = std::max(MINIMUM_CONTENT_HEIGHT, y + metrics.outer_margin_y + metrics.border);
    layout.content_width = layout.text_width + 2 * (metrics.border + metrics.outer_margin_x);
    return layout;
}

Rect menu_window_place(Size size, const Rect& anchor, bool beside, const Rect& bounds, int32_t* side)
{
    // Limiting the size to the bounds first keeps the upper limit of the clamps below from falling
    // under the lower one, which std::clamp does not allow.
    const int32_t width = std::min(size.width, bounds.width());
    const int32_t height = std::min(size.height, bounds.height());
    int32_t x = 0;
    int32_t y = 0;
    int32_t opened = MENU_SIDE_FORWARD;
    if (beside) {
        y = anchor.top;
        x = anchor.right + 1;
        // Edges are inclusive. With bounds 0 to 999, an anchor from 800 to 899 and width 150, x =
        // 900 would end at 1049, so the window goes to 650 and ends at 799, just before the
        // anchor.
        if (x + width - 1 > bounds.right && anchor.left - width >= bounds.left) {
            x = anchor.left - width;
            opened = MENU_SIDE_BACKWARD;
        }
    } else {
        x = anchor.left;
        y = anchor.bottom + 1;
        if (y + height - 1 > bounds.bottom && anchor.top - height >= bounds.top) {
            y = anchor.top - height;
            opened = MENU_SIDE_BACKWARD;
        }
    }
    // If neither side has room, the forward side stays chosen and the window is pushed back into
    // the bounds, where it may cover the anchor.
    x = std::clamp(x, bounds.left, bounds.right - width + 1);
    y = std::clamp(y, bounds.top, bounds.bottom - height + 1);
    if (side)
        *side = opened;
    Rect placed;
    placed.set_xywh(x, y, width, height);
    return placed;
}
