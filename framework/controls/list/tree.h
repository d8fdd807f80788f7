#pragma once
// TreeControl: the framework's own tree control. A hierarchy of named branches (UTF-16 names, unique
// among their siblings, compared without case unless the tree says otherwise), each in its parent's
// table in insertion order, optionally shown alphabetized. Branches carry the caller's bytes, a suffix,
// a help topic, an image, a colour and a font style and scale. Branches are found by paths of names
// joined by the separator; the branch stream (tree_branch_stream_*) carries a branch and its subtree
// through the clipboard, drag and drop and the saved contents.
//
// tree_branches.cpp: the data, names and paths, adding and deleting, selection and expansion, the
// stream and the saved values. tree_view.cpp: layout, scrolling and painting. tree_input.cpp: keys,
// mouse, renaming, drag and drop, the clipboard, the context menu, commands and statistics.

#include "framework/containers/deque.h"
#include "framework/containers/element_traits.h"
#include "framework/containers/hash_table.h"
#include "framework/controls/control.h"
#include "framework/controls/control_caption.h"
#include "framework/controls/push_button.h"
#include "framework/controls/scrollbar.h"
#include "framework/drawing/color.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/margins.h"

#include <cstdint>
#include <memory>
#include <string>

class CommandImage;
class EditboxControl;
struct TextPrintJob;
struct TreeControlBranch;

// The children of a branch (and the main branches): keyed by the name's key, in insertion order.
using TreeBranchTable = HashTable<TreeControlBranch, String>;

// Branch flag bits.
namespace tree_branch {
inline constexpr uint32_t FIXED = 0x80;
inline constexpr uint32_t NOT_PRINTED = 0x1000;
inline constexpr uint32_t FURLER_ONLY_WITH_CHILDREN = 0x10000;
inline constexpr uint32_t EXPANDED = 0x20000;
inline constexpr uint32_t SHOWN = 0x40000;
inline constexpr uint32_t ALPHABETIZED = 0x80000;
} // namespace tree_branch

struct TreeControlBranch {
    TreeControlBranch();
    TreeControlBranch(TreeControlBranch&&) noexcept;
    TreeControlBranch& operator=(TreeControlBranch&&) noexcept;
    // Copies take the whole subtree; the copied children point at the copy.
    TreeControlBranch(const TreeControlBranch& other);
    TreeControlBranch& operator=(const TreeControlBranch& other);
    ~TreeControlBranch();

    String data;
    int32_t reserved_a = 0;
    int32_t reserved_b = int32_t(0x80000000);
    int32_t reserved_c = 0;
    double factors[4] = { 1.0, 1.0, 1.0, 1.0 };
    uint32_t flags = 0;
    double font_scale = 1.0;
    String name; // UTF-16
    String suffix; // narrow, code page 1252
    String help_topic;
    std::unique_ptr<TreeBranchTable> children;
    CommandImage* image = nullptr;
    float image_scale = 1.0f;
    Color colour = Color(0xFFFFFFFFu);
    uint32_t font_style = 0;
    int32_t reserved_d = 1;
    double space_above = 0;
    // Layout.
    int32_t row_height = 0;
    int32_t text_height = 0;
    int32_t depth = 0;
    int32_t offspring_height = 0;
    int32_t space_above_px = 0;
    Rect box { -1, -1, -1, -1 };
    Rect label_rect { 0, 0, 0, 0 };
    TreeControlBranch* next_shown = nullptr;
    TreeControlBranch* next_all = nullptr;
    TreeControlBranch* next_sibling = nullptr;
    TreeControlBranch* parent = nullptr;
    TreeControlBranch* previous_shown = nullptr;
    TreeControlBranch* previous_all = nullptr;
    TreeControlBranch* previous_sibling = nullptr;

    bool expanded() const { return flags & tree_branch::EXPANDED; }
    int32_t children_count() const { return children ? children->count() : 0; }
};
CONTAINER_ELEMENT_NAME(TreeControlBranch, "struct TreeControlBranch");

struct TreeFeatureButton {
    uint32_t rule = 0; // 0x1 while focused, 0x2 while there are main branches, 0x4 while a branch is current
    ButtonControl button;
};
CONTAINER_ELEMENT_NAME(TreeFeatureButton, "struct TreeFeatureButton");

// Option bits.
namespace tree_option {
inline constexpr uint32_t FURLERS_ALWAYS = 0x1;
inline constexpr uint32_t USER_ADDS_MAIN = 0x2;
inline constexpr uint32_t USER_ADDS_CHILDREN = 0x4;
inline constexpr uint32_t USER_DELETES_MAIN = 0x8;
inline constexpr uint32_t USER_DELETES_DEEPER = 0x10;
inline constexpr uint32_t USER_RENAMES_MAIN = 0x20;
inline constexpr uint32_t USER_RENAMES_DEEPER = 0x40;
inline constexpr uint32_t NO_BRANCH_OPTIONS = 0x100;
inline constexpr uint32_t CLICK_KEEPS_FOCUS = 0x200;
inline constexpr uint32_t DOUBLE_CLICK_KEEPS = 0x400;
inline constexpr uint32_t LAYOUT_VALID = 0x800;
inline constexpr uint32_t ENCIPHERED_NAMES = 0x2000;
inline constexpr uint32_t SLOW_CLICK_RENAMES = 0x4000;
inline constexpr uint32_t DROPS_ON_BRANCHES = 0x8000;
inline constexpr uint32_t CASE_SENSITIVE = 0x100000;
inline constexpr uint32_t CLIPBOARD = 0x200000;
inline constexpr uint32_t USER_MOVES_MAIN = 0x400000;
inline constexpr uint32_t USER_MOVES_DEEPER = 0x800000;
inline constexpr uint32_t PRINT = 0x2000000;
inline constexpr uint32_t DRAG_AND_DROP = 0x4000000;
inline constexpr uint32_t COLLAPSABLE_CHOICE = 0x8000000;
inline constexpr uint32_t NO_CTRL_A = 0x10000000;
inline constexpr uint32_t TOOLS_INLINE = 0x20000000;
inline constexpr uint32_t SCROLLBARS_ALWAYS = 0x80000000;
} // namespace tree_option

// Flags of TreeControl::branch_add.
namespace tree_add {
inline constexpr uint32_t UNIQUE = 0x1;
inline constexpr uint32_t PATH = 0x2;
inline constexpr uint32_t FROM_MAIN = 0x4;
inline constexpr uint32_t NEW_ONLY = 0x8;
inline constexpr uint32_t EXPANDED = 0x10;
inline constexpr uint32_t FIRST = 0x20;
inline constexpr uint32_t NOTIFY = 0x40;
} // namespace tree_add

// Flags of selection and path selection.
namespace tree_select {
inline constexpr uint32_t EXPAND = 0x1;
inline constexpr uint32_t NOT_PARENT = 0x4;
inline constexpr uint32_t CLEAR_ON_MISS = 0x20;
inline constexpr uint32_t QUIET = 0x40;
inline constexpr uint32_t NOTIFY_STEPS = 0x200;
inline constexpr uint32_t FROM_CURRENT = 0x400;
inline constexpr uint32_t EXPAND_FINAL = 0x800;
inline constexpr uint32_t SCROLL_X_RESET = 0x1000;
inline constexpr uint32_t SAME_IS_TRUE = 0x2000;
inline constexpr uint32_t FINAL_ONLY = 0x4000;
inline constexpr uint32_t NO_SCROLL = 0x200000;
inline constexpr uint32_t SCROLL_OFFSPRING = 0x100000;
inline constexpr uint32_t SCROLL_FROM_TOP = 0x300000;
} // namespace tree_select

// Selection reasons and events.
enum TreeEvent : int32_t {
    TREE_REASON_PROGRAM = 0,
    TREE_REASON_KEY = 1,
    TREE_REASON_MOUSE = 2,
    TREE_EVENT_DOUBLE_CLICK = 3,
    TREE_EVENT_CLEARED = 4,
    TREE_EVENT_COPY = 5,
    TREE_EVENT_RENAME = 6,
    TREE_REASON_RENAME = 7,
    TREE_REASON_NEW = 8,
    TREE_REASON_PARENT = 9,
};

// ---- The branch stream ----
inline constexpr uint32_t TREE_STREAM_MAGIC = 0x4F9BC281;
inline constexpr uint32_t TREE_STREAM_COUNT_MAX = 100000;
inline constexpr uint32_t TREE_RECORD_WIDE = 0x40000000;
inline constexpr uint32_t TREE_RECORD_ENCIPHERED = 0x2000;
// Insert flag: the branches come without their data (an empty structure).
inline constexpr uint32_t TREE_INSERT_EMPTY = 0x80;
// Insert flag: the first inserted branch is selected even when the parent was not current.
inline constexpr uint32_t TREE_INSERT_SELECT = 0x100;

// What a statistics run counts.
struct TreeStatistics {
    int32_t branches = 0;
    int32_t shown = -1;
    int32_t childless = 0;
    int32_t depth = 0;
    int32_t current_children = 0;
    int32_t current_descendants = 0;
};

class TreeControl : public Control {
public:
    TreeControl();
    TreeControl(const TreeControl&) = delete;
    TreeControl& operator=(const TreeControl&) = delete;
    ~TreeControl() override;

    // ---- Settings ----
    uint32_t options_get() const { return m_options; }
    void options_set(uint32_t bits, bool on);
    uint32_t flags2_get() const { return m_flags2; }
    void flags2_set(uint32_t bits, bool on) { m_flags2 = on ? (m_flags2 | bits) : (m_flags2 & ~bits); }
    char16_t separator_get() const { return m_separator; }
    void separator_set(char16_t separator) { m_separator = separator; }
    void illegal_chars_set(const String& chars) { m_illegal_chars = chars; }
    bool collapsable_get() const { return m_collapsable; }
    void collapsable_set(bool on);
    bool alphabetize_main_get() const { return m_alphabetize_main; }
    void alphabetize_main_set(bool on);
    bool auto_collapse_get() const { return m_auto_collapse; }
    void auto_collapse_set(bool on) { m_auto_collapse = on; }
    bool auto_expand_get() const { return m_auto_expand; }
    void auto_expand_set(bool on) { m_auto_expand = on; }
    bool auto_switch_get() const { return m_auto_switch; }
    void auto_switch_set(bool on) { m_auto_switch = on; }
    void auto_switch_hidden_set(bool on) { m_auto_switch_hidden = on; }
    int32_t drag_mode_get() const { return m_drag_mode; }
    void drag_mode_set(int32_t mode) { m_drag_mode = mode; }
    int32_t paste_flags_get() const { return m_paste_flags; }
    void paste_flags_set(int32_t flags) { m_paste_flags = flags; }
    void child_position_set(int32_t position) { m_child_position = position; }
    void sibling_position_set(int32_t position) { m_sibling_position = position; }
    void row_spacing_set(double em)
    {
        m_row_spacing = em;
        layout_invalidate();
    }
    void main_spacing_set(double em)
    {
        m_main_spacing = em;
        layout_invalidate();
    }
    void new_image_scale_set(float scale) { m_new_image_scale = scale; }
    void show_images_set(bool on)
    {
        m_show_images = on;
        layout_invalidate();
    }
    int32_t linkage_mode_get() const { return m_linkage_mode; }
    void linkage_mode_set(int32_t mode)
    {
        m_linkage_mode = mode;
        invalidate();
    }
    int32_t fade_mode_get() const { return m_fade_mode; }
    void fade_mode_set(int32_t mode);
    int32_t fade_state_get() const { return m_fade_state; }
    ControlCaption& heading_get() { return m_heading; }
    void heading_set(const String& text)
    {
        m_heading.text_set(text);
        layout_invalidate();
    }
    const String& clipboard_format_name_get() const { return m_clipboard_format_name; }
    uint32_t clipboard_format_get();

    // ---- Branches and paths ----
    TreeBranchTable& main_branches_get() { return m_branches; }
    // The key a name is stored under (lower case unless names are case-sensitive).
    String name_key(const String& name) const;
    TreeControlBranch* branch_add(
        const String& name, TreeControlBranch* parent, uint32_t flags, TreeControlBranch* after = nullptr);
    // The name in code page 1252.
    TreeControlBranch* branch_add_narrow(
        const String& name, TreeControlBranch* parent, uint32_t flags, TreeControlBranch* after = nullptr);
    TreeControlBranch* child_find_or_add(TreeControlBranch* parent, const String& narrow_name);
    TreeControlBranch* child_find(const String& name, TreeControlBranch* parent);
    TreeControlBranch* branch_find(const String& path, uint32_t flags);
    bool branch_select_path(const String& path, uint32_t flags, int32_t reason);
    String branch_path_get(const TreeControlBranch* branch, int32_t kind) const;
    String branch_path_get_narrow(const TreeControlBranch* branch, int32_t kind) const;
    bool branch_help_set(const String& narrow_path, const String& topic);
    String branch_label_get(const TreeControlBranch* branch) const;
    int32_t children_count(const TreeControlBranch* branch) const;
    bool has_children(const TreeControlBranch* branch) const { return children_count(branch) > 0; }
    int32_t descendants_count(const TreeControlBranch* branch) const;
    static bool contains(const TreeControlBranch* ancestor, const TreeControlBranch* branch);
    static TreeControlBranch* top_ancestor(TreeControlBranch* branch);
    TreeControlBranch* next_sibling(TreeControlBranch* branch);
    TreeControlBranch* previous_sibling(TreeControlBranch* branch);
    bool is_first_child(TreeControlBranch* branch) { return branch && !previous_sibling(branch); }
    bool is_last_child(TreeControlBranch* branch) { return branch && !next_sibling(branch); }
    // The table a branch lives in.
    TreeBranchTable* table_of(const TreeControlBranch* branch);
    TreeBranchTable* children_table(TreeControlBranch* parent, bool create);

    // ---- Changing branches ----
    bool branch_delete(TreeControlBranch* branch);
    bool current_delete() { return branch_delete(m_current); }
    bool current_delete_ask();
    bool branch_move_up(TreeControlBranch* branch);
    bool branch_move_down(TreeControlBranch* branch);
    bool moving_allowed(const TreeControlBranch* branch) const;
    void alphabetize_toggle(TreeControlBranch* branch);
    bool expand_toggle(TreeControlBranch* branch);
    bool expand_path(TreeControlBranch* branch);
    void collapse_if_expanded(TreeControlBranch* branch);
    void subtree_expand_set(bool collapse, TreeControlBranch* branch);
    bool all_expand_set(bool collapse);
    bool adding_allowed(const TreeControlBranch* parent) const;
    bool deleting_allowed(const TreeControlBranch* branch) const;
    bool renaming_allowed(const TreeControlBranch* branch) const;
    bool branch_new(TreeControlBranch* parent, TreeControlBranch* after, uint32_t flags);
    bool child_new();
    bool main_new();
    bool sibling_new();
    void clear() override;

    // ---- Renaming ----
    bool rename_begin(TreeControlBranch* branch, uint8_t rename_flags);
    bool rename_end(bool cancel);
    bool renaming_is() const { return m_editor != nullptr; }
    EditboxControl* editor_get() const { return m_editor.get(); }

    // ---- Selection ----
    TreeControlBranch* current_get() const { return m_current; }
    TreeControlBranch* hot_get() const { return m_hot; }
    bool branch_select(TreeControlBranch* branch, uint32_t flags, int32_t reason);
    bool navigate(int32_t kind, uint32_t flags, int32_t reason);
    void selection_clear();

    // ---- Events ----
    bool event_ask(int32_t event, TreeControlBranch* branch, uint32_t flags);
    bool event_tell(int32_t event, TreeControlBranch* branch, uint32_t flags);
    bool branch_created_notify(TreeControlBranch* branch);
    bool branch_added_notify(TreeControlBranch* branch);

    // ---- The branch stream ----
    // A record of the branch and its subtree appended to out.
    void branch_record_write(const TreeControlBranch* branch, String& out) const;
    // Magic, count 1 and the branch's record.
    String branch_stream_get(const TreeControlBranch* branch) const;
    // Reads a count and that many records at offset under the parent (null: the main branches);
    // false when something could not be read (the branches read so far stay).
    bool records_read(const String& stream, int32_t& offset, TreeControlBranch* parent, uint32_t insert_flags,
        String* first_name);
    // The saved contents: magic, flags, header size, then the main branches.
    String contents_get() const;
    // False for a corrupt value (the branches read before the damage stay).
    bool contents_set(const String& value, bool warn);

    // ---- Layout and scrolling (tree_view.cpp) ----
    void layout_invalidate();
    bool layout_valid() const { return m_options & tree_option::LAYOUT_VALID; }
    bool layout_make_valid(Canvas* canvas, uint32_t flags);
    bool branch_scroll_to(TreeControlBranch* branch, int32_t mode, uint32_t flags);
    void scroll_bars_update();
    bool scroll_y_set(int32_t y);
    bool scroll_x_set(int32_t x);
    void scroll_to_end();
    void range_scroll_to(int32_t top, int32_t height);
    TreeControlBranch* branch_at_point(int32_t x, int32_t y, bool* on_furler);
    TreeControlBranch* row_at_point(int32_t x, int32_t y);
    void hot_set(TreeControlBranch* branch);
    int32_t shown_order_compare(const TreeControlBranch* a, const TreeControlBranch* b) const;
    void feature_buttons_update();
    ButtonControl* feature_button_add(
        const String& caption, int32_t command, const String& tip, uint32_t rule, CommandImage* image);
    TreeControlBranch* shown_first_get() const { return m_shown_first; }
    TreeControlBranch* shown_last_get() const { return m_shown_last; }
    int32_t shown_count_get() const { return m_shown_count; }
    int32_t scroll_x_get() const { return m_scroll_x; }
    int32_t scroll_y_get() const { return m_scroll_y; }
    int32_t total_width_get() const { return m_cache.total_width; }
    int32_t total_height_get() const { return m_cache.total_height; }
    int32_t text_height_get() const { return m_cache.text_height; }
    int32_t furler_size_get() const { return m_cache.furler_size; }
    int32_t furler_inset_get() const { return m_cache.furler_inset; }
    int32_t level_width_get() const { return m_cache.level_width; }
    const Rect& tree_content_get() const { return m_content; }
    ScrollbarControl& scrollbar_x_get() { return m_scrollbar_x; }
    ScrollbarControl& scrollbar_y_get() { return m_scrollbar_y; }
    // Furlers and linkage lines are drawn now.
    bool linkage_drawn() const;
    // The line height of the tree font; tests replace it to get fixed geometry.
    virtual int32_t font_line_height_get(Canvas& canvas);
    virtual int32_t label_width_get(Canvas& canvas, const TreeControlBranch& branch);

    // ---- Input and tools (tree_input.cpp) ----
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool type_ahead(char ch);
    bool mouse_left_down(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_left_double_click(int32_t x, int32_t y, uint32_t modifiers) override;
    bool mouse_right_click(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_enter(int32_t x, int32_t y, uint32_t modifiers) override;
    void mouse_leave() override;
    bool mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
    bool wheel(int32_t x, int32_t y, double delta) override;
    void focus_changed(bool focused) override;
    void hidden_changed(bool hide) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    bool command_handle(int32_t id) override;
    bool child_key_down(Control* child, int32_t key, uint32_t modifiers) override;
    void slow_rename_tick();
    void context_menu_fill(Menu& menu);
    bool command_execute(int32_t id);
    bool clipboard_paste(uint32_t flags);
    String diagnostics_text_get();
    String statistics_text_get(const TreeStatistics& statistics) const;
    bool drag_start(int32_t x, int32_t y, uint32_t flags) override;
    bool drop_accept_query(DropInfo& drop) override;
    bool tree_branch_drop(DropInfo& drop) override;
    // While a drag from this tree is over it: a point over the first fully shown row scrolls up one
    // row, over the last one down one row, at most every 250 ms; true when it scrolled.
    bool drag_scroll_at(int32_t y);
    // Marks a drag of the branch from this tree as under way (null: none).
    void dragging_set(TreeControlBranch* branch);
    // Moves or copies a branch stream under the target (null: the main branches); the checks of a drop.
    bool branch_drop_stream(const String& stream, TreeControlBranch* target, bool move, bool on_empty_space);

    // ---- Added virtual operations ----
    virtual bool branch_copy(TreeControlBranch* branch, bool cut);
    virtual bool stream_insert(
        TreeControlBranch* parent, const String& stream, uint32_t flags, TreeControlBranch** out);
    virtual bool hook_a(void*, void*) { return false; }
    virtual bool drag_data_fill(void*, DragDataObject& data, TreeControlBranch* branch);
    virtual void drag_started() { }
    virtual void expansion_changing(TreeControlBranch*) { }
    virtual bool event_query(int32_t) { return true; }
    virtual bool event_notify(int32_t) { return false; }
    virtual void view_changed();
    virtual void statistics_begin(TreeStatistics&) { }
    virtual void statistics_text_begin(TreeStatistics&, String&) { }
    virtual void statistics_text_end(String&) { }
    virtual void statistics_fill(TreeStatistics& statistics);
    virtual void statistics_run();
    virtual void statistics_show(const String& text);

    // ---- Printing (tree_print.cpp) ----
    // "Print tree": the print options (and the preview, when asked for) through the dialogs' hook, then
    // the printing. Nothing (false) without a window, without a line height or without main branches,
    // or when the user cancels. `file_text` names the file the tree shows, for the footer's fields.
    bool print_run(const String& file_text);
    // Prints (or previews) the branches on the job's pages in the job's font, indented by level as the
    // tree shows them and cut at whole rows: the shown branches, or with print_all_set every branch
    // (collapsed ones opened). Branches marked NOT_PRINTED are left out with their children.
    bool print(TextPrintJob& job);
    void print_all_set(bool all) { m_print_all = all; }
    bool print_all_get() const { return m_print_all; }
    // Where "Print tree" writes its pages instead of the print system (a PDF file); empty: printing.
    String print_output_path;

    // ---- Lazily filled trees ----
    // Called as a branch is about to open, before its children are counted: a tree that fills its
    // branches on demand adds the children here.
    virtual void branch_opening(TreeControlBranch*) { }

    // ---- Control operations ----
    void value_get(Var& out) override;
    bool value_set(const Var& value) override;
    bool value_is_default() override { return m_branches.count() == 0; }
    bool options_exchange(SettingsArchive& archive) override;
    int32_t height_preferred_get(int32_t width) override;
    void shown_changed(bool shown) override;
    void font_changed(int32_t flags) override;
    void layout() override;
    void paint(Canvas& canvas) override;
    void tick() override;
    void window_attached_after() override;
    void child_scrolled(ScrollbarControl* bar, int32_t value) override;
    void subcontrols_link() override;
    // The hot branch whose painted label the content rectangle cuts off shows its whole label.
    bool balloon_request_fill(BalloonHelpRequest& request) override;

protected:
    friend class TreePrintPages;
    int32_t em_to_pixels(double em) const;
    // The tree's font: the control's, or the print font while printing.
    void tree_font_get(FontSpec& out) const;
    // Whether a branch's children are laid out and painted: expanded, or printing every branch.
    bool branch_open(const TreeControlBranch& branch) const
    {
        return branch.expanded() || (m_print_mode && m_print_all);
    }
    // The layout's measures and the branches' places, measured on the canvas.
    void layout_measure(Canvas& measure);
    // The shown branches in the tree's font, clipped to the rectangle, at the scroll offset.
    void branches_paint(Canvas& canvas, const Rect& clip);
    void branch_paint(Canvas& canvas, TreeControlBranch& branch, const Rect& clip, int32_t parent_line_x);
    void level_layout(Canvas* canvas, TreeBranchTable* table, TreeControlBranch* parent, int32_t depth,
        bool shown, int32_t& cursor, bool printer);
    void branch_layout(Canvas* canvas, TreeControlBranch& branch, bool shown, int32_t& cursor, bool printer);
    void rows_repaint(TreeControlBranch* a, TreeControlBranch* b);
    void pointers_forget(const TreeControlBranch* branch);
    bool branch_select_inner(TreeControlBranch* branch, uint32_t flags, int32_t reason);
    // Swaps the branch with its previous (up) or next sibling in the insertion order.
    bool branch_swap(TreeControlBranch* branch, bool up);
    // The next or previous sibling: in display order while laid out, else in insertion order.
    TreeControlBranch* sibling_get(TreeControlBranch* branch, bool next);
    bool scroll_set(int32_t value, bool horizontal);
    void feature_buttons_place();

    ControlCaption m_heading { CAPTION_TREE };
    Margins m_label_padding { 0.2, 0.05, 0.25, 0.05 };
    Margins m_frame_margins { 0.1, 0.1, 0.1, 0.1 };
    uint32_t m_options = 0;
    uint32_t m_flags2 = 0;
    uint8_t m_rename_flags = 0;
    TreeBranchTable m_branches;
    TreeControlBranch* m_current = nullptr;
    TreeControlBranch* m_hot = nullptr;
    TreeControlBranch* m_shown_first = nullptr;
    TreeControlBranch* m_shown_last = nullptr;
    TreeControlBranch* m_all_first = nullptr;
    TreeControlBranch* m_all_last = nullptr;
    TreeControlBranch* m_pressed = nullptr;
    TreeControlBranch* m_clicked = nullptr;
    int32_t m_shown_count = 0;
    int32_t m_scroll_x = 0;
    int32_t m_scroll_y = 0;
    double m_row_spacing = 0;
    String m_illegal_chars;
    Point m_scroll_offset { 0, 0 };
    int32_t m_saved_scroll_x = 0;
    char16_t m_separator = u'\\';
    bool m_alphabetize_main = false;
    bool m_auto_collapse = false;
    bool m_auto_expand = false;
    bool m_auto_switch = false;
    bool m_auto_switch_hidden = false;
    bool m_dragging = false;
    bool m_collapsable = false;
    bool m_print_mode = false;
    bool m_print_all = false;
    FontSpec m_print_font; // the print font and its em and line height on the printer, while printing
    int32_t m_print_em = 0;
    int32_t m_print_line_height = 0;
    bool m_show_images = true;
    bool m_rename_busy = false;
    bool m_animated_frames = true;
    String m_clipboard_format_name { "Tree Clipboard Format" };
    String m_drag_path;
    int32_t m_drag_mode = 1;
    uint32_t m_clipboard_format = 0;
    int32_t m_click_modifiers = 7;
    double m_image_gap = 0.125;
    int32_t m_child_position = 0;
    int32_t m_sibling_position = 2;
    uint32_t m_switch_tick = 0;
    int32_t m_fade_mode = 2;
    int32_t m_linkage_mode = 1;
    int32_t m_paste_flags = 1;
    double m_main_spacing = 0;
    float m_new_image_scale = 1.0f;
    struct LayoutCache {
        int32_t row_height = 0;
        int32_t text_height = 0;
        int32_t image_gap = 0;
        int32_t furler_size = 0;
        int32_t furler_inset = 0;
        int32_t furler_line = 1;
        int32_t level_width = 0;
        int32_t frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
        int32_t pad_left = 0, pad_top = 0, pad_right = 0, pad_bottom = 0;
        int32_t row_spacing = 0;
        int32_t main_spacing = 0;
        int32_t total_width = 0;
        int32_t total_height = 0;
        int32_t deepest = 0;
        int32_t count = 0;
    } m_cache;
    Color m_text_colour = Color(0xFFFFFFFFu);
    Color m_background_colour = Color(0xFFFFFFFFu);
    int32_t m_fade_state = 1;
    uint32_t m_fade_start = 0;
    float m_fade_fraction = 1.0f;
    Color m_linkage_colour = Color(0xFFFFFFFFu);
    TreeControlBranch* m_slow_rename = nullptr;
    Point m_slow_rename_point { 0, 0 };
    uint32_t m_slow_rename_time = 0;
    ScrollbarControl m_scrollbar_x;
    ScrollbarControl m_scrollbar_y;
    bool m_need_x = false;
    bool m_need_y = false;
    Rect m_content { 0, 0, -1, -1 };
    std::unique_ptr<EditboxControl> m_editor;
    std::unique_ptr<EditboxControl> m_retired_editor; // the last rename's, kept until the next

    Deque<TreeFeatureButton> m_feature_buttons;
};
