#pragma once

#include "framework/controls/control.h"
#include "framework/core/geometry.h"
#include "framework/core/memory.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <vector>

class CheckboxControl;
class Menu;
class CommandImage;
class ComboboxControl;
class ScrollbarControl;
class SettingsArchive;
class Window;

// One entry of a toolbar: an image button, a static text or an embedded control.
struct ToolItem {
    // Kinds.
    static constexpr int32_t KIND_BUTTON = 1;
    static constexpr int32_t KIND_COMBOBOX = 2;
    static constexpr int32_t KIND_TEXT = 3;
    static constexpr int32_t KIND_CHECKBOX = 4;
    static constexpr int32_t KIND_SLIDER = 5;
    // Flags.
    static constexpr uint32_t GAP_AFTER = 0x1;
    static constexpr uint32_t DISABLED = 0x2;
    static constexpr uint32_t CHECKED = 0x4;
    static constexpr uint32_t HIDDEN = 0x8;
    static constexpr uint32_t HIDDEN_DEFAULT = 0x10;
    static constexpr uint32_t GAP_DEFAULT = 0x20;
    static constexpr uint32_t ENTER_RUNS = 0x40;
    static constexpr uint32_t SORTED = 0x80;
    static constexpr uint32_t DROPDOWN_ARROW = 0x100;
    static constexpr uint32_t NO_LABEL = 0x200;
    // Groups.
    static constexpr int32_t GROUP_TOGGLE = -1;
    static constexpr int32_t GROUP_TOGGLE_CHECKED = -2; // given when adding only

    String title;
    String caption;
    String label;
    String name;
    String help;
    uint32_t flags = 0;
    int32_t kind = KIND_BUTTON;
    int32_t command = 0;
    int32_t group = 0;
    Rect rect { 0x7fffffff, 0x7fffffff, static_cast<int32_t>(0x80000000), static_cast<int32_t>(0x80000000) };
    std::shared_ptr<CommandImage> image;
    String text;
    std::unique_ptr<Control> control; // kinds 2, 4 and 5
    std::shared_ptr<Menu> menu; // opened under a plain button when it is pressed
    double width_factor = 1.0;
    int32_t glyph = 0;
    double level = 0.0;
    int32_t repeat_delay = 400;
    int32_t repeat_interval = 0;
    int32_t separator_x = 0;
    int32_t row = 0;

    bool is_placed() const { return rect.left != 0x7fffffff; }
};

// A status line the toolbar writes the hovered item's status text into: a table of texts by command id
// and the panes; a pane repaints only when its text changes.
struct ToolbarStatusLine {
    std::vector<std::pair<int32_t, String>> texts;
    std::vector<String> panes = std::vector<String>(1);
    int32_t repaints = 0;
    const String* text_find(int32_t command) const
    {
        for (const auto& [id, text] : texts)
            if (id == command)
                return &text;
        return nullptr;
    }
    void pane_set(size_t pane, const String& text)
    {
        if (pane >= panes.size())
            panes.resize(pane + 1);
        if (panes[pane] == text)
            return;
        panes[pane] = text;
        ++repaints;
    }
};

// The metrics a layout works with, in pixels; the host measures them from its fonts and settings
// (toolbar_metrics_measure).
struct ToolbarMetrics {
    double base_height = 24; // the item height at scale 1.0, before the 2 pixels of edge
    int32_t gap = 2; // padding
    int32_t border = 1;
    int32_t interface_gap = 2; // the window's interface gap, for separators without labels
    int32_t control_height = 20; // the host's standard control height (drop-down lists, sliders)
};

// The metrics of a horizontal toolbar with or without labels at the screen's resolution: the item
// height follows the control font and "ToolbarHeight", the padding "ToolbarGap" (both in control-font
// sizes), the border "ToolbarBorder". The host gives its standard control height and interface gap.
ToolbarMetrics toolbar_metrics_measure(bool labels, int32_t control_height, int32_t interface_gap);
// The size in points of the label font: the control font at the size whose height is a quarter of the
// item height on the screen, 2 to 200.
double toolbar_label_points(int32_t item_height);

// A row of items that send command ids to an owner. Abstract over its host: the host starts and stops
// the repeat timer, lays it out again and executes commands.
class Toolbar : public MemoryReleaseListener {
public:
    static constexpr int32_t SIZE_COUNT = 9;
    static constexpr int32_t SIZE_DEFAULT = 4;
    static constexpr int32_t COMMAND_NONE = 11000;
    static constexpr int32_t COMMAND_CUSTOMIZE = 11367;
    static constexpr int32_t COMMAND_HELP = 11377;
    static constexpr int32_t COMMAND_CUSTOMIZE_REQUEST = 11517;
    // The scale and menu caption of a size index; index out of range gives the default size's.
    static double size_scale(int32_t size);
    static const char* size_caption(int32_t size);

    Toolbar() = default;
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;
    virtual ~Toolbar() = default;

    // Memory is short: the next paint lays the toolbar out afresh; nothing is freed here.
    bool release_memory() override
    {
        m_layout_dirty = true;
        return false;
    }

    // ---- Host operations ----
    virtual void timer_start() { }
    virtual void timer_stop() { }
    virtual void relayout_request() { }
    virtual void command_execute(int32_t command) { (void)command; }
    // Width of a static text (label false) or of a label under an image (label true); the base knows no
    // fonts.
    virtual int32_t text_width_measure(const String& text, bool label)
    {
        (void)text;
        (void)label;
        return 0;
    }
    // Repaints an item (index -1: nothing).
    virtual void item_repaint(int32_t index) { (void)index; }
    // Shows balloon help for the item; true when a balloon was shown.
    virtual bool balloon_show(int32_t index, const String& title, const String& caption, const String& help)
    {
        (void)index;
        (void)title;
        (void)caption;
        (void)help;
        return false;
    }
    virtual bool balloon_showing() { return false; }
    // Opens the item's drop-down menu under it; the chosen command, 0 for none.
    virtual int32_t menu_open(int32_t index)
    {
        (void)index;
        return 0;
    }
    // Whether the pointer is over the host and the host is active; the hover ends otherwise.
    virtual bool pointer_inside() { return true; }
    // The window embedded controls live on; none in the base.
    virtual Window* control_host() { return nullptr; }

    // ---- Adding items (each appended; the result is owned by the toolbar) ----
    ToolItem* item_add(int32_t kind, int32_t command, int32_t group, const String& title,
        const String& caption, uint32_t flags, const String& label = String(), const String& help = String());
    // Null, adding nothing, for a missing or empty image.
    ToolItem* button_add(std::shared_ptr<CommandImage> image, int32_t command, int32_t group,
        const String& title, const String& caption, uint32_t flags, const String& label = String(),
        const String& help = String());
    ToolItem* button_add_glyph(int32_t glyph, int32_t command, int32_t group, const String& title,
        const String& caption, uint32_t flags, const String& label = String(), const String& help = String());
    ToolItem* text_add(const String& text, uint32_t flags);
    // A button with the given image and command 11377; an empty title gives the standard one.
    ToolItem* help_button_add(std::shared_ptr<CommandImage> image, const String& title = String());
    void gap_after_last();
    // Embedded controls, attached to the host's window and hidden until laid out; a command other
    // than 11000 is what the item runs when the control changes.
    ToolItem* checkbox_add(
        const String& name, int32_t command, const String& title, const String& caption, uint32_t flags);
    ToolItem* combobox_add(
        double width_factor, int32_t command, const String& title, const String& caption, uint32_t flags);
    ToolItem* slider_add(double width_factor, const String& title, const String& caption, uint32_t flags);
    // The check box of the kind-4 item with the command; null without one.
    CheckboxControl* checkbox_item_get(int32_t command) const;
    bool checkbox_item_checked(int32_t command) const;
    // Sets the box through its own setter, with its notifications; nothing without such an item.
    void checkbox_item_checked_set(int32_t command, bool ticked);
    // An embedded control changed (a check box toggled, a choice made): the item's command runs.
    // True when the control belongs to an item.
    bool control_item_changed(Control* control);

    // ---- Item state (indexes and ids out of range are ignored) ----
    int32_t item_count() const { return static_cast<int32_t>(m_items.size()); }
    ToolItem* item_at(int32_t index) const;
    int32_t item_find(int32_t command) const; // -1 when no item has the id
    void item_checked_set(int32_t command, bool checked);
    bool item_checked(int32_t command) const;
    void item_enabled_set(int32_t command, bool enabled);
    void item_image_set(int32_t command, std::shared_ptr<CommandImage> image);
    uint32_t item_flags_get(int32_t index) const;
    void item_flags_set(int32_t index, uint32_t flags);

    // ---- Display order ----
    const std::vector<int32_t>& order() const { return m_order; }
    void order_set(const std::vector<int32_t>& order);
    void order_clear()
    {
        m_order.clear();
        layout_dirty_set();
    }
    bool is_customized() const { return !m_order.empty(); }
    // The item indexes in display order.
    std::vector<int32_t> display_order() const;
    // Back to the default order, rows and flags.
    void customization_reset();
    // Drops the order when it is the identity and every item's hidden and gap flags are the defaults.
    void customization_drop_if_default();

    // ---- Size, appearance, rows ----
    int32_t size() const { return m_size; }
    void size_set(int32_t size, bool relayout = true);
    int32_t appearance() const { return m_appearance; }
    void appearance_set(int32_t appearance);
    bool has_labels() const { return m_appearance == 1; }
    int32_t rows() const { return m_rows; }
    void rows_set(int32_t rows);
    int32_t max_rows = 5;
    int32_t default_rows = 1;

    // Options.
    bool vertical = false;
    bool customizable = false;
    bool no_customization = false;
    bool appearance_selectable = false;
    bool* no_tips = nullptr;
    bool* display_toolbar = nullptr;
    bool layout_dirty() const { return m_layout_dirty; }
    // Marks the toolbar for a fresh layout and asks the host for one.
    void layout_invalidate() { layout_dirty_set(); }

    // ---- Settings: prefix + "Size", "Appearance", "NoTips", "Rows", "Custm" ----
    void settings_exchange(SettingsArchive& archive, const String& prefix, uint32_t flags = 0);
    // The "Custm" text of the present order and flags.
    String customization_text() const;
    // Rebuilds the order and flags from such a text; false (and the defaults) when it does not match.
    bool customization_apply(const String& text);

    // ---- Layout ----
    void calcs(const Rect& area, const ToolbarMetrics& metrics);
    int32_t item_height() const { return m_item_height; }
    int32_t row_height() const { return m_row_height; }
    int32_t toolbar_height() const { return m_toolbar_height; }
    int32_t separator_width() const { return m_separator_width; }
    int32_t padding() const { return m_gap; }
    int32_t item_at_point(Point point) const; // the visible item there, -1 outside items
    // "Toolbar height: %d\r\n" and the rest.
    String diagnostics() const;

    // ---- Context menu and commands ----
    static constexpr int32_t COMMAND_SIZE_FIRST = 12920; // .. 12928, one per size
    static constexpr int32_t COMMAND_TIPS_TOGGLE = 11417;
    static constexpr int32_t COMMAND_DISPLAY_TOGGLE = 11529;
    // "Customize toolbar", the "Toolbar size" submenu, the Ctrl+Wheel hint, "Display toolbar" and
    // "Balloon help disabled" (each only where the toolbar offers it).
    void context_menu_options(Menu& menu);
    // The toolbar's own commands (the size choices); true when handled.
    bool command_handle(int32_t command);

    // ---- Input ----
    // Ctrl+Wheel: one size step, smaller for a positive delta... larger for a negative one; true when
    // the size changed.
    bool wheel(int32_t delta, bool ctrl_only);
    // Press at the point at the tick count `now` (ms); true when an item was armed.
    bool mouse_press(Point point, uint64_t now);
    // Release at the point; true when it clicked.
    bool mouse_release(Point point);
    // The repeat timer's tick; false when there is nothing left to time.
    bool tick(uint64_t now);
    // A click on the item: toggles, radio groups, then its command.
    void item_click(int32_t index);
    int32_t armed_item() const { return m_armed_item; }
    // The item under the pointer changed (or is the same): repaints, the status line and balloon help.
    void hover_update(int32_t index);
    int32_t hot_item() const { return m_hot_item; }
    ToolbarStatusLine* status_line = nullptr;
    int32_t pressed_item() const { return m_pressed_item; }

private:
    void layout_dirty_set();
    void control_join(ToolItem& item);
    ToolItem* item_by_command(int32_t command) const;

    std::vector<std::unique_ptr<ToolItem>> m_items;
    std::vector<int32_t> m_order;
    int32_t m_size = SIZE_DEFAULT;
    int32_t m_appearance = 0;
    int32_t m_rows = 1;
    bool m_layout_dirty = true;
    int32_t m_item_height = 0;
    int32_t m_row_height = 0;
    int32_t m_toolbar_height = 0;
    int32_t m_separator_width = 0;
    int32_t m_gap = 0;
    Rect m_rect;
    int32_t m_pressed_item = -1;
    int32_t m_hot_item = -1;
    int32_t m_armed_item = -1;
    uint64_t m_repeat_next = 0;
    bool m_repeated = false;
};
