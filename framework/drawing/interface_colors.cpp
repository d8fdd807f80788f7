/*
 * Serves the interface's colours by index from a constant table of defaults and a replaceable
 * store of current values. Reads and writes check the index, then treat fixed entries apart: these
 * answer with their table default and refuse changes. Other entries go to the installed store, or
 * to a built-in one when none is installed. Matching the system and resetting are loops over the
 * same setter, so they follow the same rules and change whichever store is active at that moment.
 */
#include "framework/drawing/interface_colors.h"

#include "framework/drawing/interface_settings.h"
#include "framework/os/drawing/system_colors.h"

namespace {

// clang-format off
constexpr InterfaceColorEntry ENTRIES[INTERFACE_COLOR_COUNT] = {
    {0xF0F0F0, 5, "window background", "WindowBackground", -1, 0x1}, // COLOR_WINDOW
    {0x000000, 8, "window text", "WindowText", -1, 0x0}, // COLOR_WINDOWTEXT
    {0xF9EFE5, 10, "window border-active", "WindowBorderActive", -1, 0x0}, // COLOR_ACTIVEBORDER
    {0xECD2B6, 11, "window border-inactive", "WindowBorderInactive", -1, 0x0}, // COLOR_INACTIVEBORDER
    {0xD1B499, 2, "window caption background-active", "WindowCaptionBackgroundActive", -1, 0x1}, // COLOR_ACTIVECAPTION
    {0xDBCDBF, 3, "window caption background-inactive", "WindowCaptionBackgroundInactive", -1, 0x41}, // COLOR_INACTIVECAPTION
    {0x000000, 9, "window caption text-active", "WindowCaptionTextActive", -1, 0x0}, // COLOR_CAPTIONTEXT
    {0x797161, 19, "window caption text-inactive", "WindowCaptionTextInactive", -1, 0x40}, // COLOR_INACTIVECAPTIONTEXT
    {0xB9B9B9, -1, "disabled background", "ControlBackgroundDisabled", -1, 0x1},
    {0x656565, -1, "disabled text", "ControlTextDisabled", -1, 0x0},
    {0xFFDDC6, 13, "highlight/simple background", "HighlightBackground", -1, 0x0}, // COLOR_HIGHLIGHT
    {0x000000, 14, "highlight/simplex text", "HighlightText", -1, 0x0}, // COLOR_HIGHLIGHTTEXT
    {0xEDEDED, 0, "scrollbar interior-horizontal", "ScrollbarInterior", -1, 0x1}, // COLOR_SCROLLBAR
    {0xFAF4EB, -1, "focus background", "ControlBackgroundWithFocus", -1, 0x1},
    {0x000000, -1, "focus text", "ControlTextWithFocus", -1, 0x0},
    {0xCFFDFD, 24, "balloon help background", "BalloonHelpBackground", -1, 0x9}, // COLOR_INFOBK
    {0x2D2D2D, 23, "balloon help text", "BalloonHelpText", -1, 0x8}, // COLOR_INFOTEXT
    {0xFFFFFF, -1, "drawer/tabbed background", "DrawerBackground", -1, 0x89},
    {0x000000, -1, "drawer/tabbed text", "DrawerText", -1, 0x88},
    {0xDCDCDC, -1, "divider", "Divider", -1, 0x0},
    {0x000000, -1, "groupbox", "ControlBox", -1, 0x0},
    {0xF7F7F7, -1, "hot background", "ControlBackgroundHot", SETTING_SEPARATE_HOT, 0x1},
    {0x000000, -1, "hot text", "ControlTextHot", SETTING_SEPARATE_HOT, 0x0},
    {0xE1E1E1, -1, "button background", "ButtonBackground", -1, 0x9},
    {0x000000, -1, "button text", "ButtonText", -1, 0x8},
    {0xF0F0F0, 4, "menu background", "MenuBackground", -1, 0x9}, // COLOR_MENU
    {0x000000, 7, "menu text", "MenuText", -1, 0x8}, // COLOR_MENUTEXT
    {0x808080, -1, "menu text-disabled", "MenuTextDisabled", -1, 0x40},
    {0xFAF0EE, -1, "menu bar background", "MenuBarBackground", -1, 0x9},
    {0x000000, -1, "menu bar text", "MenuBarText", -1, 0x8},
    {0xFAECE9, -1, "toolbar background", "ToolbarBackground", -1, 0x9},
    {0x000000, -1, "toolbar text", "ToolbarText", -1, 0x8},
    {0xF0F0F0, -1, "listbox background", "ListboxBackground", -1, 0x1},
    {0x000000, -1, "listbox text", "ListboxText", -1, 0x0},
    {0x905E28, -1, "listbox caption background", "ListboxCaptionBackground", -1, 0x21},
    {0xFFFFFF, -1, "listbox caption text", "ListboxCaptionText", -1, 0x20},
    {0xF0F0F0, -1, "tree background", "TreeBackground", -1, 0x1},
    {0x000000, -1, "tree text", "TreeText", -1, 0x0},
    {0x905E28, -1, "tree caption background", "TreeCaptionBackground", -1, 0x21},
    {0xFFFFFF, -1, "tree caption text", "TreeCaptionText", -1, 0x20},
    {0xF0F0F0, -1, "checkbox background", "CheckboxBackground", -1, 0x29},
    {0x000000, -1, "checkbox text", "CheckboxText", -1, 0x28},
    {0xF0F0F0, -1, "radio button background", "RadioBackground", -1, 0x29},
    {0x000000, -1, "radio button text", "RadioText", -1, 0x28},
    {0xE9E9E9, -1, "scrollbar arrow-horizontal", "ScrollArrowX", -1, 0x21},
    {0xDAD7D6, -1, "scroll button-horizontal", "ScrollButtonX", -1, 0x21},
    {0xEDEDED, -1, "scrollbar interior-vertical", "ScrollbarInteriorY", -1, 0x1},
    {0xE9E9E9, -1, "scrollbar arrow-vertical", "ScrollArrowY", -1, 0x21},
    {0xDAD7D6, -1, "scroll button-vertical", "ScrollButtonY", -1, 0x21},
    {0x353535, -1, "scrollbar foreground", "ScrollFG", -1, 0x20},
    {0xE2D4CA, -1, "window caption button background", "CaptionButtonBackground", -1, 0x21},
    {0xFFFFFF, -1, "window caption button foreground", "CaptionButtonText", -1, 0x20},
    {0xF0F0F0, -1, "table background", "TableBackground", -1, 0x1},
    {0x000000, -1, "table text", "TableText", -1, 0x0},
    {0xF0F0F0, -1, "editbox background", "EditboxBackground", -1, 0x1},
    {0x000000, -1, "editbox text", "EditboxText", -1, 0x0},
    {0xF2F6F6, -1, "checkmark background", "CheckmarkBG", -1, 0x0},
    {0xA06E5C, -1, "checkmark foreground", "CheckmarkFG", -1, 0x0},
    {0x000000, -1, nullptr, nullptr, -1, 0x100},
    {0xFFFFFF, -1, nullptr, nullptr, -1, 0x100},
    {0xB6B6B6, -1, "table divider-horizontal", "TableDividerX", -1, 0x0},
    {0xB6B6B6, -1, "table divider-vertical", "TableDividerY", -1, 0x0},
    {0x0000D6, -1, "table divider-horizontal focus", "TableDividerFocusX", -1, 0x0},
    {0x0000D6, -1, "table divider-vertical focus", "TableDividerFocusY", -1, 0x0},
    {0xE6E6E6, -1, "menu gutter", "MenuGutter", SETTING_MENU_GUTTER, 0x1},
    {0xF0F0F0, -1, "menu border", "MenuBorder", -1, 0x0},
    {0x6270DA, -1, "window exit button background", "ExitBackground", -1, 0x21},
    {0xFFFFFF, -1, "window exit button foreground", "ExitForeground", -1, 0x20},
    {0x2D2D2D, -1, "balloon help border", "BalloonHelpBorder", -1, 0x0},
    {0xFFDDC6, 13, "highlight/complex background", "Highlight2Background", -1, 0x1}, // COLOR_HIGHLIGHT
    {0x000000, 14, "highlight/complex text", "Highlight2Text", -1, 0x0}, // COLOR_HIGHLIGHTTEXT
    {0xF5DFC3, -1, "drawer/bar background", "DrawerBarBG", -1, 0x9},
    {0x000000, -1, "drawer/bar text", "DrawerBarFG", -1, 0x8},
    {0xE8E8E8, -1, "radio interior", "RadioInterior", -1, 0x0},
    {0xA06E5C, -1, "radio checkmark", "RadioCheckmark", -1, 0x0},
    {0xF8F8F8, -1, "tree furler background", "TreeFurlerBG", -1, 0x0},
    {0x656565, -1, "disabled checkbox text", "DisabledCheckboxFG", -1, 0x0},
    {0xDCDCDC, -1, "splitter", "Splitter", -1, 0x0},
    {0xDCA078, -1, "button/default border", "DefaultButtonBorder", -1, 0x0},
    {0xF0F0F0, -1, "meter background", "MeterBG", -1, 0x9},
    {0x008000, -1, "meter foreground", "MeterFG", -1, 0x1},
    {0xC5C5C5, -1, "breadcrumb background", "BreadcrumbBG", -1, 0x29},
    {0x2F2F2F, -1, "breadcrumb foreground", "BreadcrumbFG", -1, 0x28},
    {0x000000, -1, "balloon help hotkey", "BalloonHotkey", -1, 0x0},
    {0x905E28, -1, "editbox caption background", "EditboxCaptionBG", -1, 0x21},
    {0xFFFFFF, -1, "editbox caption text", "EditboxCaptionFG", -1, 0x20},
    {0xFFFFFF, -1, "window caption button transparent foreground", "CaptionButtonTransFG", -1, 0x20},
    {0x000080, -1, "window text/highlight", "WindowFGHL", -1, 0x0},
};
// clang-format on

// The current colours while no skin store is installed.
class BuiltInColorStore final : public InterfaceColorStore {
public:
    // Starts from the table's defaults, so colours can be read before anything has been set or
    // installed.
    BuiltInColorStore()
    {
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
            m_colors[i] = ENTRIES[i].default_color;
    }
    // Neither accessor checks the index; interface_color_get and interface_color_set do so before
    // they reach a store.
    Color current_get(int32_t index) override { return m_colors[index]; }
    void current_set(int32_t index, Color color) override { m_colors[index] = color; }

private:
    // One slot per table row, so a table index is used here unchanged. Fixed rows have a slot too,
    // but interface_color_get answers for them from the table.
    Color m_colors[INTERFACE_COLOR_COUNT];
};

// Null selects the built-in store. The pointer is borrowed: nothing here deletes it, so an
// installed store must stay alive until another one, or null, is installed.
InterfaceColorStore* g_store = nullptr;

// Chooses the store anew on each call, so an installation takes effect from the next read or
// write.
InterfaceColorStore& store()
{
    // Built on the first call, even if another store is installed by then. It lives on while
    // unused, so colours set in it earlier are back once null is installed.
    static BuiltInColorStore built_in;
    return g_store ? *g_store : built_in;
}

// The signed index needs both tests, since a negative value would otherwise read in front of the
// table.
bool is_index(int32_t index)
{
    return index >= 0 && index < INTERFACE_COLOR_COUNT;
}

} // namespace

// The pointer leads into the constant table and stays valid while the program runs; an index
// outside the table gives null. Two rows have null names, so a caller must test a name before
// using it. The entry holds the default colour, not the current one, which comes from
// interface_color_get.
const InterfaceColorEntry* interface_color_entry_get(int32_t index)
{
    return is_index(index) ? &ENTRIES[index] : nullptr;
}

// Tells whether a colour applies under the present settings. It does not guard access:
// interface_color_get and interface_color_set ignore the required setting, so a colour that is not
// offered can still be read and changed.
bool interface_color_is_offered(int32_t index)
{
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    if (!entry || (entry->flags & INTERFACE_COLOR_FIXED))
        return false;
    // A negative required_setting means no condition. The "hot background" row names
    // SETTING_SEPARATE_HOT instead, so its answer follows that setting and can change between
    // calls.
    return entry->required_setting < 0 || interface_setting_bool_get(entry->required_setting);
}

// Only switches the pointer. No colours are copied from the old store to the new one, so the
// visible colours become whatever the new store returns. Passing null goes back to the built-in
// store.
void interface_color_store_install(InterfaceColorStore* s)
{
    g_store = s;
}

Color interface_color_get(int32_t index)
{
    // COLOR_NONE marks an index outside the table, and no store is asked.
    if (!is_index(index))
        return COLOR_NONE;
    // Fixed colours bypass the store, so an installed one cannot change them.
    if (ENTRIES[index].flags & INTERFACE_COLOR_FIXED)
        return ENTRIES[index].default_color;
    return store().current_get(index);
}

// False means the index is outside the table or the entry is fixed, and nothing was written. True
// means the colour was handed to the active store; current_set returns nothing, so the store's own
// outcome is not reported.
bool interface_color_set(int32_t index, Color color)
{
    if (!is_index(index) || (ENTRIES[index].flags & INTERFACE_COLOR_FIXED))
        return false;
    store().current_set(index, color);
    return true;
}

// Takes over the system's colours for the rows that name one and leaves the rest at their current
// values, so this is not a reset: a "button background" changed earlier stays changed. It reads
// the system once per call, so a later change there needs another call.
void interface_colors_match_system()
{
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
        if (ENTRIES[i].system_color >= 0)
            interface_color_set(i, Color(os::sys_color_get(ENTRIES[i].system_color)));
}

// Writes the defaults through the setter, so an installed store receives them and loses its own
// values for those indices. Fixed rows refuse the write, which can be ignored because they read as
// their default anyway. Colours taken from the system are overwritten too; to have defaults with
// system colours on top, call this before interface_colors_match_system.
void interface_colors_reset()
{
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
        interface_color_set(i, ENTRIES[i].default_color);
}
