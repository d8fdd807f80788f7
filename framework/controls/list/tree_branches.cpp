// The tree's branches: names and their keys, paths, adding and deleting, moving, expansion,
// selection, the events, the branch stream and the saved contents and options.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"
#include "framework/persistence/settings_cipher.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Narrow names, paths, suffixes and old-style stream names are all converted with this one page,
// so the same narrow text leads to the same wide name wherever it comes in.
constexpr int32_t CODE_PAGE_WESTERN = 1252;
// A table opened for adding is rehashed to at least this many buckets; plain lookups leave the
// size alone.
constexpr int32_t TABLE_BUCKETS_MIN = 50;
// Branch records nest at most this deep in a stream; deeper ones are damage (each level is a call).
constexpr int32_t STREAM_DEPTH_MAX = 1000;
// Names are enciphered in the raw form without the marker.
constexpr uint32_t NAME_CIPHER_MODE = SETTING_TEXT_RAW | SETTING_TEXT_NO_MARKER;

// Set while a selection is being carried out. It is one flag for all trees, so a handler that
// tries to select another branch, in this tree or a different one, gets false from branch_select
// instead of recursing.
bool s_selecting = false;

std::u16string units_of(const String& wide)
{
    return std::u16string(wide.data_wide(), size_t(wide.length_wide()));
}

String wide_of(const std::u16string& units)
{
    String out;
    out.append_wide(units.data(), int32_t(units.size()));
    return out;
}

// The bytes are written lowest first by shifting, so the stream does not depend on the machine's
// byte order: 0x01020304 becomes 04 03 02 01.
void u32_append(String& out, uint32_t value)
{
    const unsigned char bytes[4]
        = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    out.append_bytes(bytes, 4);
}

// The offset moves on only when four bytes were there. The remaining length is found by
// subtraction, so an offset near the top of the range cannot overflow the test.
bool u32_read(const String& in, int32_t& offset, uint32_t& value)
{
    if (offset < 0 || in.length() - offset < 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data()) + offset;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    offset += 4;
    return true;
}

// A length-prefixed block; false when the length runs past the end.
bool block_read(const String& in, int32_t& offset, String& out)
{
    uint32_t length = 0;
    if (!u32_read(in, offset, length) || length > uint32_t(in.length() - offset))
        return false;
    // The length was checked against the bytes that remain, which are an int32_t count, so neither
    // cast can turn it negative.
    out.assign_bytes(in.data() + offset, int32_t(length));
    offset += int32_t(length);
    return true;
}

// Raises a flag for the life of a block and lowers it on every way out, including early returns.
// It clears the flag rather than restoring an earlier value, so it must not be nested on the same
// flag; branch_select tests the flag before making one.
struct FlagScope {
    explicit FlagScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    bool& m_flag;
};

} // namespace

// ---- The branch record ----

TreeControlBranch::TreeControlBranch() = default;
TreeControlBranch::~TreeControlBranch() = default;
TreeControlBranch::TreeControlBranch(TreeControlBranch&& other) noexcept
{
    *this = std::move(other);
}
TreeControlBranch::TreeControlBranch(const TreeControlBranch& other)
{
    *this = other;
}

// Makes a deep copy: the children are copied into a table of their own. The measured fields, such
// as row height and box, are not copied, so the result keeps the values of a new record until the
// next layout. The parent is copied, but the copy is not entered in that parent's table.
TreeControlBranch& TreeControlBranch::operator=(const TreeControlBranch& other)
{
    if (this == &other)
        return *this;
    // The parts that own memory are built in a local record first, so a failed allocation leaves
    // this record as it was.
    TreeControlBranch copy;
    copy.data = other.data;
    copy.name = other.name;
    copy.suffix = other.suffix;
    copy.help_topic = other.help_topic;
    if (other.children)
        copy.children = std::make_unique<TreeBranchTable>(*other.children);
    // The scalar fields are copied by moving the copy in with them.
    TreeControlBranch& self = *this = std::move(copy);
    // These come after the move because the move assignment also carries over the local record's
    // default scalars; setting them earlier would lose them.
    self.reserved_a = other.reserved_a;
    self.reserved_b = other.reserved_b;
    self.reserved_c = other.reserved_c;
    std::memcpy(self.factors, other.factors, sizeof(self.factors));
    self.flags = other.flags;
    self.font_scale = other.font_scale;
    self.image = other.image;
    self.image_scale = other.image_scale;
    self.colour = other.colour;
    self.font_style = other.font_style;
    self.reserved_d = other.reserved_d;
    self.space_above = other.space_above;
    self.depth = other.depth;
    self.parent = other.parent;
    return self;
}

// Takes over the strings and the child table without copying the children. Because children hold a
// plain pointer to their parent, any move of a record has to go through here to keep the links
// right.
TreeControlBranch& TreeControlBranch::operator=(TreeControlBranch&& other) noexcept
{
    if (this == &other)
        return *this;
    data = std::move(other.data);
    reserved_a = other.reserved_a;
    reserved_b = other.reserved_b;
    reserved_c = other.reserved_c;
    std::memcpy(factors, other.factors, sizeof(factors));
    flags = other.flags;
    font_scale = other.font_scale;
    name = std::move(other.name);
    suffix = std::move(other.suffix);
    help_topic = std::move(other.help_topic);
    children = std::move(other.children);
    image = other.image;
    image_scale = other.image_scale;
    colour = other.colour;
    font_style = other.font_style;
    reserved_d = other.reserved_d;
    space_above = other.space_above;
    row_height = other.row_height;
    text_height = other.text_height;
    depth = other.depth;
    offspring_height = other.offspring_height;
    space_above_px = other.space_above_px;
    box = other.box;
    label_rect = other.label_rect;
    parent = other.parent;
    // The display links belong to the layout, which is made again after a move.
    next_shown = next_all = next_sibling = previous_shown = previous_all = previous_sibling = nullptr;
    // The children point at their parent's new place.
    if (children)
        for (auto* b = children->first_bucket(); b; b = b->next)
            b->value.parent = this;
    return *this;
}

// ---- Construction ----

TreeControl::TreeControl()
{
    type_set(CONTROL_TYPE_TREE);
    state_set(control_state::VERTICAL | control_state::DOUBLE_CLICKS, true);
    state_set(control_state::bit(32 + 15) | control_state::bit(32 + 26), true);
    color_pair_set(COLOR_PAIR_NORMAL, 36, 37); // TreeBackground, TreeText
    color_pair_set(COLOR_PAIR_HIGHLIGHT, 69, 70); // Highlight2Background, Highlight2Text
    m_scrollbar_x.vertical_set(false);
    m_scrollbar_y.vertical_set(true);
    subcontrol_add(&m_scrollbar_x);
    subcontrol_add(&m_scrollbar_y);
    m_scrollbar_x.hidden_set(true);
    m_scrollbar_y.hidden_set(true);
}

// The scrollbars and feature buttons are registered as subcontrols, so they are taken off before
// they are destroyed. The buttons must be removed one by one before clear() drops the entries that
// hold them.
TreeControl::~TreeControl()
{
    m_editor.reset();
    m_retired_editor.reset();
    for (int32_t i = 0; i < m_feature_buttons.count(); ++i)
        subcontrol_remove(&m_feature_buttons.at(i)->button);
    m_feature_buttons.clear();
    subcontrol_remove(&m_scrollbar_x);
    subcontrol_remove(&m_scrollbar_y);
}

void TreeControl::options_set(uint32_t bits, bool on)
{
    // Only the given bits change. With options 0101 and bits 0110, on gives 0111 and off gives
    // 0001.
    m_options = on ? (m_options | bits) : (m_options & ~bits);
    layout_invalidate();
}

// Turning collapsing off also opens the tree, since the user could not open closed branches
// afterwards. The argument of all_expand_set says whether to collapse, so false there means
// expand. Branches marked FIXED keep their state.
void TreeControl::collapsable_set(bool on)
{
    if (m_collapsable == on)
        return;
    m_collapsable = on;
    if (!on)
        all_expand_set(false);
    layout_invalidate();
}

void TreeControl::alphabetize_main_set(bool on)
{
    m_alphabetize_main = on;
    layout_invalidate();
}

// ---- Names and tables ----

String TreeControl::name_key(const String& name) const
{
    String key = name;
    if (!(m_options & tree_option::CASE_SENSITIVE) && key.length_wide() > 0) {
        std::u16string units = units_of(key);
        key = wide_of(units);
        key.to_lower_wide();
    }
    return key;
}

// A null parent stands for the main branches. A branch has no table until its first child is
// added, so without create the result can be null and callers have to test it.
TreeBranchTable* TreeControl::children_table(TreeControlBranch* parent, bool create)
{
    TreeBranchTable* table = &m_branches;
    if (parent) {
        if (!parent->children) {
            if (!create)
                return nullptr;
            parent->children = std::make_unique<TreeBranchTable>();
        }
        table = parent->children.get();
    }
    if (create && table->bucket_count() < TABLE_BUCKETS_MIN)
        table->rehash(TABLE_BUCKETS_MIN);
    return table;
}

// Gives the table that holds the branch itself, not the one with its children. Removing and
// reordering need this one.
TreeBranchTable* TreeControl::table_of(const TreeControlBranch* branch)
{
    if (!branch)
        return nullptr;
    return branch->parent ? branch->parent->children.get() : &m_branches;
}

TreeControlBranch* TreeControl::branch_add_narrow(
    const String& name, TreeControlBranch* parent, uint32_t flags, TreeControlBranch* after)
{
    String wide;
    string_multibyte_to_wide(name, wide, CODE_PAGE_WESTERN);
    return branch_add(wide, parent, flags, after);
}

// In path mode, splits the name at the separator and calls itself for each part, using each result
// as the next parent. Otherwise adds one branch, or returns the one that already has the name.
// Null means the name was taken under NEW_ONLY, no bucket could be made, or a path had no parts.
TreeControlBranch* TreeControl::branch_add(
    const String& name, TreeControlBranch* parent, uint32_t flags, TreeControlBranch* after)
{
    if (flags & tree_add::PATH) {
        // In path mode the given parent is ignored. A leading separator or FROM_MAIN starts at the
        // main branches; otherwise the path is relative to the current branch, or to the main
        // branches when nothing is current.
        std::u16string units = units_of(name);
        if (!units.empty() && units[0] == m_separator)
            parent = nullptr;
        else if (flags & tree_add::FROM_MAIN)
            parent = nullptr;
        else
            parent = m_current;
        TreeControlBranch* branch = nullptr;
        size_t start = 0;
        while (start <= units.size()) {
            size_t end = units.find(m_separator, start);
            if (end == std::u16string::npos)
                end = units.size();
            // Empty parts are skipped, so with "/" as separator "/a//b" adds a and then b beneath
            // it, and returns b.
            if (end > start) {
                // PATH and FROM_MAIN are taken out so that the inner call treats its text as one
                // plain name and uses the parent passed here. The other flags hold for each part,
                // so NEW_ONLY fails on a part that already exists.
                branch = branch_add(wide_of(units.substr(start, end - start)), parent,
                    flags & ~(tree_add::PATH | tree_add::FROM_MAIN), nullptr);
                if (!branch)
                    return nullptr;
                parent = branch;
            }
            start = end + 1;
        }
        return branch;
    }

    TreeBranchTable* table = children_table(parent, true);
    std::u16string units = units_of(name);
    // Control characters and the tree's illegal characters turn into spaces before the key is
    // made, so the key always agrees with the stored name. Units of 256 and above are not checked.
    for (char16_t& c : units) {
        if (c >= 1 && c <= 31)
            c = u' ';
        else if (c < 256 && c != 0 && m_illegal_chars.find_char(char(c)) >= 0)
            c = u' ';
    }
    // Without UNIQUE, a taken name ends the call at once with the existing branch, or with null
    // under NEW_ONLY. With UNIQUE, the name is changed and tried again until its key is free.
    for (;;) {
        TreeBranchTable::BucketType* found = table->find_bucket(name_key(wide_of(units)));
        if (!found)
            break;
        if (!(flags & tree_add::UNIQUE))
            return (flags & tree_add::NEW_ONLY) ? nullptr : &found->value;
        units = text_number_raise(units);
    }
    TreeBranchTable::BucketType* bucket = table->find_or_add(name_key(wide_of(units)));
    if (!bucket)
        return nullptr;
    TreeControlBranch* branch = &bucket->value;
    // The parent is set before the created notice, but the name, depth and flags are not yet.
    // Handlers of that notice see an unnamed branch; the added notice further down comes when the
    // record is filled in.
    branch->parent = parent;
    if (flags & tree_add::NOTIFY)
        branch_created_notify(branch);
    // A given neighbour takes precedence over FIRST. If that neighbour is not in this table, the
    // new branch stays where it was added.
    if (after && after != branch) {
        if (TreeBranchTable::BucketType* after_bucket = table->bucket_of_value(after))
            table->move_after(bucket, after_bucket);
    } else if (flags & tree_add::FIRST) {
        table->move_to_front(bucket);
    }
    branch->name = wide_of(units);
    // Main branches have depth 0, their children 1, and so on.
    branch->depth = parent ? parent->depth + 1 : 0;
    if (m_alphabetize_main)
        branch->flags |= tree_branch::ALPHABETIZED;
    branch->image_scale = m_new_image_scale;
    // In a tree that cannot collapse, each new branch starts open, so children added later are
    // shown without anyone having to expand it.
    if (!m_collapsable || (flags & tree_add::EXPANDED))
        branch->flags |= tree_branch::EXPANDED;
    if (flags & tree_add::NOTIFY)
        branch_added_notify(branch);
    layout_invalidate();
    return branch;
}

TreeControlBranch* TreeControl::child_find_or_add(TreeControlBranch* parent, const String& narrow_name)
{
    return branch_add_narrow(narrow_name, parent, 0);
}

// Looks only at the direct children, or at the main branches for a null parent, and creates
// nothing.
TreeControlBranch* TreeControl::child_find(const String& name, TreeControlBranch* parent)
{
    TreeBranchTable* table = children_table(parent, false);
    return table ? table->find(name_key(name)) : nullptr;
}

// Follows a path one name at a time and returns the last branch, or null as soon as a part is
// missing. A leading separator starts at the main branches even with FROM_CURRENT.
TreeControlBranch* TreeControl::branch_find(const String& path, uint32_t flags)
{
    std::u16string units = units_of(path);
    TreeControlBranch* node = (flags & tree_select::FROM_CURRENT) ? m_current : nullptr;
    size_t start = 0;
    if (!units.empty() && units[0] == m_separator) {
        node = nullptr;
        // One or two leading separators are accepted, matching the two prefixed forms that
        // branch_path_get makes. With "/" as separator, "//a/b/" starts at position 2, loses its
        // last separator and finds a, then b.
        start = units.size() > 1 && units[1] == m_separator ? 2 : 1;
    }
    while (!units.empty() && units.size() > start && units.back() == m_separator)
        units.pop_back();
    if (start >= units.size())
        return nullptr;
    // Unlike branch_add, this does not skip an empty part in the middle; it is looked up as a
    // branch with an empty name.
    while (start <= units.size()) {
        size_t end = units.find(m_separator, start);
        if (end == std::u16string::npos)
            end = units.size();
        node = child_find(wide_of(units.substr(start, end - start)), node);
        if (!node)
            return nullptr;
        start = end + 1;
    }
    return node;
}

// Selects along a path in one of two ways. With FINAL_ONLY the whole path is looked up and only
// its last branch is selected. Otherwise each branch on the way is selected in turn, with one
// question before the walk and one notice after it, both with a null branch.
bool TreeControl::branch_select_path(const String& path, uint32_t flags, int32_t reason)
{
    if (path.length_wide() == 0)
        return false;
    // FROM_CURRENT is added here, so a path without a leading separator is relative to the current
    // branch even if the caller did not ask for that.
    if (flags & tree_select::FINAL_ONLY)
        return branch_select(branch_find(path, flags | tree_select::FROM_CURRENT), flags, reason);
    std::u16string units = units_of(path);
    TreeControlBranch* node = (flags & tree_select::FROM_CURRENT) ? m_current : nullptr;
    size_t start = 0;
    if (!units.empty() && units[0] == m_separator) {
        node = nullptr;
        start = units.size() > 1 && units[1] == m_separator ? 2 : 1;
    }
    while (units.size() > start && units.back() == m_separator)
        units.pop_back();
    if (!(flags & tree_select::QUIET) && !event_ask(reason, nullptr, flags))
        return false;
    // Scrolling waits until the end, so the view does not jump at each step. SAME_IS_TRUE is
    // needed because a step may already be the current branch, which branch_select would otherwise
    // report as false. Steps stay quiet unless NOTIFY_STEPS is given.
    const uint32_t step_flags = tree_select::NO_SCROLL | tree_select::SAME_IS_TRUE
        | ((flags & tree_select::NOTIFY_STEPS) ? 0 : tree_select::QUIET);
    bool ok = start < units.size();
    while (ok && start <= units.size()) {
        size_t end = units.find(m_separator, start);
        if (end == std::u16string::npos)
            end = units.size();
        TreeControlBranch* next = child_find(wide_of(units.substr(start, end - start)), node);
        if (!next || !branch_select(next, step_flags, reason)) {
            ok = false;
            break;
        }
        node = next;
        start = end + 1;
    }
    if (!ok) {
        // After a miss the selection stays on the last branch reached, unless CLEAR_ON_MISS
        // empties it.
        if (flags & tree_select::CLEAR_ON_MISS)
            m_current = nullptr;
        return false;
    }
    if ((flags & tree_select::EXPAND_FINAL) && node)
        expand_path(node);
    if (!(flags & tree_select::QUIET))
        event_tell(reason, nullptr, flags);
    if (!(flags & tree_select::NO_SCROLL) && node && window_get())
        branch_scroll_to(
            node, (flags & tree_select::SCROLL_FROM_TOP) == tree_select::SCROLL_FROM_TOP ? 1 : 0, 0);
    return true;
}

// Collects the names from the branch up to its main branch and writes them in reverse. Kind 1 or 2
// puts that many separators in front; other kinds put none. For b under a, with "/" as separator,
// kind 1 gives "/a/b". A null branch gives just the prefix.
String TreeControl::branch_path_get(const TreeControlBranch* branch, int32_t kind) const
{
    std::vector<const TreeControlBranch*> chain;
    for (const TreeControlBranch* b = branch; b; b = b->parent)
        chain.push_back(b);
    std::u16string out;
    if (kind == 1 || kind == 2)
        out.append(size_t(kind), m_separator);
    for (size_t i = chain.size(); i-- > 0;) {
        out += units_of(chain[i]->name);
        if (i > 0)
            out.push_back(m_separator);
    }
    return wide_of(out);
}

String TreeControl::branch_path_get_narrow(const TreeControlBranch* branch, int32_t kind) const
{
    String out;
    string_wide_to_multibyte(branch_path_get(branch, kind), out, CODE_PAGE_WESTERN, "?", 0);
    return out;
}

bool TreeControl::branch_help_set(const String& narrow_path, const String& topic)
{
    String wide;
    string_multibyte_to_wide(narrow_path, wide, CODE_PAGE_WESTERN);
    TreeControlBranch* branch = branch_find(wide, 0);
    if (!branch)
        return false;
    branch->help_topic = topic;
    return true;
}

// The name is stored wide and the suffix narrow, so the suffix is converted before the two are
// joined.
String TreeControl::branch_label_get(const TreeControlBranch* branch) const
{
    if (!branch)
        return String();
    String suffix;
    string_multibyte_to_wide(branch->suffix, suffix, CODE_PAGE_WESTERN);
    String out = branch->name;
    out.append_wide(suffix.data_wide(), suffix.length_wide());
    return out;
}

int32_t TreeControl::children_count(const TreeControlBranch* branch) const
{
    return branch ? branch->children_count() : m_branches.count();
}

// Counts every level below the branch but not the branch itself. With two children, one of which
// has three leaves, the sum is (1 + 3) + (1 + 0) = 5. Null counts the whole tree.
int32_t TreeControl::descendants_count(const TreeControlBranch* branch) const
{
    const TreeBranchTable* table = branch ? branch->children.get() : &m_branches;
    if (!table)
        return 0;
    int32_t count = 0;
    for (auto* b = table->first_bucket(); b; b = b->next)
        count += 1 + descendants_count(&b->value);
    return count;
}

// The walk starts at the branch's parent, so a branch does not contain itself. Callers that want
// the whole subtree test for equality as well.
bool TreeControl::contains(const TreeControlBranch* ancestor, const TreeControlBranch* branch)
{
    if (!ancestor)
        return false;
    for (const TreeControlBranch* b = branch ? branch->parent : nullptr; b; b = b->parent)
        if (b == ancestor)
            return true;
    return false;
}

TreeControlBranch* TreeControl::top_ancestor(TreeControlBranch* branch)
{
    while (branch && branch->parent)
        branch = branch->parent;
    return branch;
}

TreeControlBranch* TreeControl::next_sibling(TreeControlBranch* branch)
{
    return sibling_get(branch, true);
}

TreeControlBranch* TreeControl::previous_sibling(TreeControlBranch* branch)
{
    return sibling_get(branch, false);
}

// The sibling links are set by the layout and reset when a record moves, so they are used only
// while the layout is valid. Otherwise the neighbour comes from the order of the table.
TreeControlBranch* TreeControl::sibling_get(TreeControlBranch* branch, bool next)
{
    if (!branch)
        return nullptr;
    if (layout_valid())
        return next ? branch->next_sibling : branch->previous_sibling;
    TreeBranchTable* table = table_of(branch);
    auto* bucket = table ? table->bucket_of_value(branch) : nullptr;
    auto* other = bucket ? (next ? bucket->next : bucket->previous) : nullptr;
    return other ? &other->value : nullptr;
}

// ---- Permissions ----

bool TreeControl::adding_allowed(const TreeControlBranch* parent) const
{
    return m_options & (parent ? tree_option::USER_ADDS_CHILDREN : tree_option::USER_ADDS_MAIN);
}

bool TreeControl::deleting_allowed(const TreeControlBranch* branch) const
{
    return branch
        && (m_options & (branch->parent ? tree_option::USER_DELETES_DEEPER : tree_option::USER_DELETES_MAIN));
}

bool TreeControl::renaming_allowed(const TreeControlBranch* branch) const
{
    return branch
        && (m_options & (branch->parent ? tree_option::USER_RENAMES_DEEPER : tree_option::USER_RENAMES_MAIN));
}

// Besides the user's permission, the siblings must not be alphabetized, as a hand-made order has
// no place there. For a main branch the tree's own setting decides, for a deeper one its parent's
// flag.
bool TreeControl::moving_allowed(const TreeControlBranch* branch) const
{
    if (!branch)
        return false;
    if (!(m_options & (branch->parent ? tree_option::USER_MOVES_DEEPER : tree_option::USER_MOVES_MAIN)))
        return false;
    return branch->parent ? !(branch->parent->flags & tree_branch::ALPHABETIZED) : !m_alphabetize_main;
}

// ---- Deleting ----

void TreeControl::pointers_forget(const TreeControlBranch* branch)
{
    const auto inside
        = [branch](const TreeControlBranch* b) { return b && (b == branch || contains(branch, b)); };
    if (inside(m_current))
        m_current = nullptr;
    if (inside(m_hot))
        m_hot = nullptr;
    if (inside(m_pressed))
        m_pressed = nullptr;
    if (inside(m_clicked))
        m_clicked = nullptr;
    if (inside(m_slow_rename))
        m_slow_rename = nullptr;
}

// Deletes a branch with all below it. The window, this tree and each parent control may refuse
// first. Then the selection is led out of the subtree, the remembered pointers are dropped, the
// bucket is removed, and the window and controls are told.
bool TreeControl::branch_delete(TreeControlBranch* branch)
{
    if (!branch)
        return false;
    m_slow_rename = nullptr;
    m_pressed = nullptr;
    m_clicked = nullptr;
    Window* window = window_get();
    if (window && window->tree_branch_deleting(this, branch))
        return false;
    for (Control* c = this; c; c = c->parent_control_get())
        if (!c->child_branch_delete_query(this, branch))
            return false;
    // Each round takes the selection one step. Below the branch it climbs to its parent; on the
    // branch itself it goes to the next sibling, the previous one, or the parent. A current
    // grandchild thus needs three rounds. The limit ends the loop if handlers keep putting the
    // selection back.
    for (int32_t round = 0; round < 255 && m_current && (m_current == branch || contains(branch, m_current));
         ++round) {
        TreeControlBranch* target = nullptr;
        if (m_current == branch) {
            target = next_sibling(branch);
            if (!target)
                target = previous_sibling(branch);
        }
        if (!target)
            target = m_current->parent;
        if (!target) {
            m_current = nullptr;
            break;
        }
        // A selection can be refused by a handler or by one already under way. The pointer is then
        // set directly, so the loop still gets on.
        if (!branch_select(target, 0, TREE_REASON_PROGRAM))
            m_current = target;
    }
    // The path is read while the branch still exists; those told afterwards get this text because
    // the record is gone.
    const String path = branch_path_get(branch, 1);
    pointers_forget(branch);
    TreeControlBranch* parent = branch->parent;
    TreeBranchTable* table = table_of(branch);
    if (table)
        table->bucket_remove(table->bucket_of_value(branch));
    if (parent && parent->children_count() == 0 && parent == m_current)
        parent->flags &= ~tree_branch::EXPANDED;
    layout_invalidate();
    if (window)
        window->tree_branch_deleted(this, path);
    for (Control* c = this; c; c = c->parent_control_get())
        c->child_branch_deleted(this, path);
    return true;
}

// Asks only when the branch has children; a leaf is deleted at once. The number in the question
// counts direct children, not the whole subtree. deleting_allowed is false for null, so the branch
// can be used after that test.
bool TreeControl::current_delete_ask()
{
    TreeControlBranch* branch = m_current;
    if (!deleting_allowed(branch)) {
        sound_system_hand_play();
        return false;
    }
    const int32_t children = branch->children_count();
    if (children > 0) {
        String name;
        string_wide_to_multibyte(branch->name, name, CODE_PAGE_WESTERN, "?", 0);
        String question;
        question.assign_format("Do you want to delete the branch \"%s\" and its %d child branch%s?",
            name.data(), children, children >= 2 ? "es" : "");
        if (!message_box_yes_no("Delete Branch?", question, 0, window_get(), message_flags::ICON_QUESTION))
            return false;
    }
    return branch_delete(branch);
}

// ---- Moving, alphabetizing and expanding ----

bool TreeControl::branch_move_up(TreeControlBranch* branch)
{
    return branch_swap(branch, true);
}

bool TreeControl::branch_move_down(TreeControlBranch* branch)
{
    return branch_swap(branch, false);
}

// Works on the order of the table. In A B C, moving C up puts B after C and gives A C B. Fails at
// either end of the list and where moving is not allowed.
bool TreeControl::branch_swap(TreeControlBranch* branch, bool up)
{
    TreeBranchTable* table = table_of(branch);
    auto* bucket = table ? table->bucket_of_value(branch) : nullptr;
    auto* other = bucket ? (up ? bucket->previous : bucket->next) : nullptr;
    if (!other || !moving_allowed(branch))
        return false;
    // Swapping two neighbours is putting the earlier one after the later one.
    if (up)
        table->move_after(other, bucket);
    else
        table->move_after(bucket, other);
    layout_invalidate();
    return true;
}

void TreeControl::alphabetize_toggle(TreeControlBranch* branch)
{
    if (branch)
        branch->flags ^= tree_branch::ALPHABETIZED;
    else
        m_alphabetize_main = !m_alphabetize_main;
    layout_invalidate();
}

bool TreeControl::expand_toggle(TreeControlBranch* branch)
{
    // This call comes before the children are counted, so children added while the branch is being
    // opened already count in the next test.
    if (branch && !branch->expanded())
        branch_opening(branch);
    if (!branch || branch->children_count() == 0 || (branch->flags & tree_branch::FIXED))
        return false;
    expansion_changing(branch);
    branch->flags ^= tree_branch::EXPANDED;
    layout_invalidate();
    if (branch->expanded() && window_get() && visible_get()) {
        // The flag change has made the boxes out of date, so the layout is renewed before they are
        // read. The range covers the row and all that opened below it: top 40, bottom 59 and 60 of
        // offspring give a height of 80.
        layout_make_valid(nullptr, tree_select::NO_SCROLL);
        range_scroll_to(branch->box.top, branch->box.bottom - branch->box.top + 1 + branch->offspring_height);
    }
    balloon_help_hide_for();
    return true;
}

// Opens all ancestors from the top down, then the branch itself if it has children. A closed FIXED
// branch on the way ends it with false, and ancestors opened before that stay open. For a branch
// without children the result is still true.
bool TreeControl::expand_path(TreeControlBranch* branch)
{
    if (!branch)
        return false;
    std::vector<TreeControlBranch*> chain;
    for (TreeControlBranch* b = branch->parent; b; b = b->parent)
        chain.push_back(b);
    for (size_t i = chain.size(); i-- > 0;) {
        if (chain[i]->expanded())
            continue;
        if (chain[i]->flags & tree_branch::FIXED)
            return false;
        chain[i]->flags |= tree_branch::EXPANDED;
        layout_invalidate();
    }
    if (!branch->expanded())
        branch_opening(branch);
    if (!branch->expanded() && branch->children_count() > 0) {
        if (branch->flags & tree_branch::FIXED)
            return false;
        expansion_changing(branch);
        branch->flags |= tree_branch::EXPANDED;
        layout_invalidate();
    }
    return true;
}

void TreeControl::collapse_if_expanded(TreeControlBranch* branch)
{
    if (branch && branch->expanded() && !(branch->flags & tree_branch::FIXED)) {
        expansion_changing(branch);
        branch->flags &= ~tree_branch::EXPANDED;
        layout_invalidate();
    }
}

// Opens or closes all branches below the given one, which itself is left alone; null means the
// whole tree. FIXED branches keep their state, but the walk still goes on beneath them.
void TreeControl::subtree_expand_set(bool collapse, TreeControlBranch* branch)
{
    TreeBranchTable* table = branch ? branch->children.get() : &m_branches;
    if (!table)
        return;
    for (auto* b = table->first_bucket(); b; b = b->next) {
        TreeControlBranch& child = b->value;
        if (!(child.flags & tree_branch::FIXED) && child.children_count() > 0) {
            if (collapse)
                child.flags &= ~tree_branch::EXPANDED;
            else
                child.flags |= tree_branch::EXPANDED;
        }
        subtree_expand_set(collapse, &child);
    }
    layout_invalidate();
}

bool TreeControl::all_expand_set(bool collapse)
{
    if (collapse && !m_collapsable)
        return false;
    subtree_expand_set(collapse, nullptr);
    // Closing everything can hide the current branch, so nothing stays selected. No event is sent
    // for this.
    if (collapse)
        m_current = nullptr;
    return true;
}

// ---- New branches ----

bool TreeControl::branch_new(TreeControlBranch* parent, TreeControlBranch* after, uint32_t flags)
{
    if (!adding_allowed(parent)) {
        sound_system_hand_play();
        return false;
    }
    // A rename already in progress must end first. If it will not end, nothing is added.
    if (renaming_is() && !rename_end(false))
        return false;
    // UNIQUE matters even for an empty name: without it, a sibling whose name is still empty would
    // be returned instead of a new branch.
    TreeControlBranch* branch = branch_add(String(), parent, flags | tree_add::UNIQUE, after);
    if (!branch)
        return false;
    branch_created_notify(branch);
    if (parent)
        expand_path(parent);
    branch_select(branch, 0, TREE_REASON_NEW);
    if (rename_begin(branch, 0x3))
        return true;
    branch_delete(branch);
    return false;
}

bool TreeControl::child_new()
{
    return branch_new(m_current, nullptr, m_child_position == 1 ? tree_add::FIRST : 0);
}

bool TreeControl::main_new()
{
    return branch_new(nullptr, top_ancestor(m_current), 0);
}

bool TreeControl::sibling_new()
{
    if (!m_current || !m_current->parent)
        return main_new();
    TreeControlBranch* parent = m_current->parent;
    switch (m_sibling_position) {
    case 1:
        return branch_new(parent, nullptr, tree_add::FIRST);
    case 3:
        // "Before the current branch" is expressed as "after the one before it". In A B with B
        // current, the new one goes after A; with A current there is no earlier sibling, so it
        // goes to the front.
        return branch_new(
            parent, previous_sibling(m_current), previous_sibling(m_current) ? 0 : tree_add::FIRST);
    default:
        return branch_new(parent, m_current, 0);
    }
}

// Ends any rename, then drops every pointer into the records before the table destroys them. The
// deletion queries and notices of branch_delete are not sent.
void TreeControl::clear()
{
    if (renaming_is())
        rename_end(true);
    m_current = m_hot = m_slow_rename = m_pressed = m_clicked = nullptr;
    m_shown_first = m_shown_last = m_all_first = m_all_last = nullptr;
    m_shown_count = 0;
    m_cache.count = 0;
    m_branches.clear();
    layout_invalidate();
}

// ---- Selection ----

bool TreeControl::branch_select(TreeControlBranch* branch, uint32_t flags, int32_t reason)
{
    if (!branch)
        return false;
    // Choosing the current branch again asks and tells nobody and reports false unless
    // SAME_IS_TRUE is set. This comes before the nesting test, so it works inside a handler too.
    if (branch == m_current) {
        if (flags & tree_select::EXPAND)
            expand_path(branch);
        return flags & tree_select::SAME_IS_TRUE;
    }
    if (s_selecting)
        return false;
    FlagScope scope(s_selecting);
    return branch_select_inner(branch, flags, reason);
}

// Carries out the selection in a fixed order: questions, end of a rename, folding and unfolding,
// the change itself, the notice, then scrolling. A refusal up to the end of the rename leaves the
// selection as it was. Must be called with s_selecting raised.
bool TreeControl::branch_select_inner(TreeControlBranch* branch, uint32_t flags, int32_t reason)
{
    if ((flags & tree_select::NOT_PARENT) && m_current && branch == m_current->parent)
        return false;
    Window* window = window_get();
    // Without a window there is nothing to ask, lay out or scroll, so only the pointer changes.
    if (!window) {
        m_current = branch;
        return true;
    }
    // The window is asked here even for a QUIET selection; QUIET leaves out only the event
    // question and the notice.
    if (!window->tree_branch_selecting(this, branch, flags))
        return false;
    if (!(flags & tree_select::QUIET) && !event_ask(reason, branch, flags))
        return false;
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    if (renaming_is()) {
        if (!rename_end(false))
            return false;
        focus_set(true, true);
    }
    // Closes the old branch and its ancestors, except those that lead to the new one. Going from
    // A/B/C to A/D closes C and B, while A stays open because it contains D.
    if (m_auto_collapse)
        for (TreeControlBranch* b = m_current; b; b = b->parent)
            if (b != branch && !contains(b, branch))
                collapse_if_expanded(b);
    // The new branch must have a row of its own, so all its ancestors are opened.
    for (TreeControlBranch* b = branch->parent; b; b = b->parent)
        if (!b->expanded()) {
            b->flags |= tree_branch::EXPANDED;
            layout_invalidate();
        }
    if (((flags & tree_select::EXPAND) || m_auto_expand) && !branch->expanded()
        && branch->children_count() > 0) {
        branch->flags |= tree_branch::EXPANDED;
        layout_invalidate();
    }
    TreeControlBranch* previous = m_current;
    rows_repaint(previous, branch);
    m_current = branch;
    if (!(flags & tree_select::QUIET))
        event_tell(reason, previous, flags);
    // A handler of the notice may have cleared or moved the selection, or deleted the branch. It
    // must not be touched after that, so the scrolling is skipped.
    if (m_current != branch)
        return true;
    // SCROLL_FROM_TOP doubles as the mask for the way of scrolling, so the masked value has to be
    // compared whole rather than tested for being non-zero.
    const uint32_t scroll = flags & tree_select::SCROLL_FROM_TOP;
    // SCROLL_FROM_TOP scrolls even when NO_SCROLL is set. The layout is renewed first because the
    // opening above may have moved the boxes.
    if (!(flags & tree_select::NO_SCROLL) || scroll == tree_select::SCROLL_FROM_TOP) {
        layout_make_valid(nullptr, tree_select::NO_SCROLL);
        if (scroll == tree_select::SCROLL_OFFSPRING)
            range_scroll_to(
                branch->box.top, branch->box.bottom - branch->box.top + 1 + branch->offspring_height);
        else if (scroll == tree_select::SCROLL_FROM_TOP)
            scroll_y_set(branch->box.top - m_cache.frame_top);
        else
            branch_scroll_to(branch, 0, 0);
        if (flags & tree_select::SCROLL_X_RESET)
            scroll_x_set(0);
    }
    feature_buttons_update();
    return true;
}

// The question comes before anything changes. The notice carries the branch that was current,
// since m_current is already null by then.
void TreeControl::selection_clear()
{
    if (!event_ask(TREE_EVENT_CLEARED, nullptr, 0))
        return;
    TreeControlBranch* previous = m_current;
    m_current = nullptr;
    rows_repaint(previous, nullptr);
    event_tell(TREE_EVENT_CLEARED, previous, 0);
}

// Finds a target for one kind of step and selects it. Kinds 0 and 10 are the ends of the shown
// rows, 1 and 9 the ends of the siblings, 3 and 4 go up, 5 and 6 go by row, 7 goes to the first
// child, 11 and 12 to a sibling, 2 and 8 by page. False when there is no target or it is already
// current.
bool TreeControl::navigate(int32_t kind, uint32_t flags, int32_t reason)
{
    layout_make_valid(nullptr, tree_select::NO_SCROLL);
    // The shown order exists only while laid out (a hidden tree has none).
    if (!layout_valid())
        return false;
    TreeControlBranch* c = m_current;
    // With nothing selected, a step by row becomes kind 1, which then picks the first shown row.
    if (!c && (kind == 5 || kind == 6))
        kind = 1;
    const bool in_shown = c && (c->flags & tree_branch::SHOWN);
    const int32_t view = m_content.bottom - m_content.top + 1;
    TreeControlBranch* target = nullptr;
    switch (kind) {
    case 0:
        target = m_shown_first;
        break;
    case 1:
        if (!c) {
            target = m_shown_first;
        } else if (!c->parent || c->parent->expanded()) {
            target = c;
            while (previous_sibling(target))
                target = previous_sibling(target);
            // Flag bit 2 lets the step go on past the end: already on the first sibling, it moves
            // to the parent. Kind 9 goes to the parent's next sibling in the same way.
            if (target == c && (flags & 2) && c->parent)
                target = c->parent;
        }
        break;
    case 3:
        target = top_ancestor(c);
        break;
    case 4:
        target = c ? c->parent : nullptr;
        break;
    case 5:
        target = in_shown ? c->previous_shown : nullptr;
        break;
    case 6:
        target = in_shown ? c->next_shown : nullptr;
        break;
    case 7:
        if (c && c->children_count() > 0) {
            if (!c->expanded())
                expand_path(c);
            layout_make_valid(nullptr, tree_select::NO_SCROLL);
            // Once the branch is open, its first child is the next shown row. The parent test
            // keeps the step from leaving for an unrelated row when no child is shown.
            target = c->next_shown && c->next_shown->parent == c ? c->next_shown : nullptr;
        }
        break;
    case 9:
        if (!c) {
            target = m_shown_last;
        } else if (!c->parent || c->parent->expanded()) {
            target = c;
            while (next_sibling(target))
                target = next_sibling(target);
            if (target == c && (flags & 2) && c->parent)
                target = next_sibling(c->parent);
        }
        break;
    case 10:
        target = m_shown_last;
        break;
    case 11:
        target = previous_sibling(c);
        break;
    case 12:
        target = next_sibling(c);
        break;
    case 2:
    case 8: {
        if (!in_shown)
            break;
        // The edges of the view in the coordinates of the boxes. With a scroll of 100, a frame top
        // of 0 and a view of 200, the view covers 100 to 299.
        const int32_t top = m_scroll_y + m_cache.frame_top;
        const int32_t bottom = top + view - 1;
        if (kind == 2) {
            for (TreeControlBranch* b = m_shown_first; b; b = b->next_shown)
                if (b->box.bottom >= top) {
                    // A row cut off by the upper edge is passed over for the one after it, if
                    // there is one.
                    target = b->box.top < top && b->next_shown ? b->next_shown : b;
                    break;
                }
            // The selection is already at the upper edge, so go back by as many rows as fit in one
            // view. With rows of 20 and a view of 200, that is ten rows: the sum of 200 is still
            // allowed, and 220 ends the loop.
            if (target == c) {
                int32_t sum = 0;
                target = c;
                for (TreeControlBranch* b = c->previous_shown; b; b = b->previous_shown) {
                    sum += b->row_height;
                    if (sum > view)
                        break;
                    target = b;
                }
            }
        } else {
            // There is no break, so the last row that ends within the view wins. If that is
            // already current, the loop below goes on by up to one view of row heights.
            for (TreeControlBranch* b = m_shown_first; b; b = b->next_shown)
                if (b->box.bottom <= bottom)
                    target = b;
            if (target == c) {
                int32_t sum = 0;
                for (TreeControlBranch* b = c->next_shown; b; b = b->next_shown) {
                    sum += b->row_height;
                    if (sum > view)
                        break;
                    target = b;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    if (!target || target == c)
        return false;
    // Bit 2 has its meaning only in this method, so it is removed before the flags reach
    // branch_select.
    return branch_select(target, flags & ~uint32_t(2), reason);
}

// ---- Events ----

bool TreeControl::event_ask(int32_t event, TreeControlBranch* branch, uint32_t flags)
{
    if (!event_query(event))
        return false;
    for (Control* c = parent_control_get(); c; c = c->parent_control_get())
        if (!c->child_tree_event_query(this, event, branch, flags))
            return false;
    Window* window = window_get();
    return !window || window->tree_event_query(this, event, branch, flags);
}

// Goes the same way outwards as event_ask, but stops at the first one that returns true. The
// result says whether anyone handled the event.
bool TreeControl::event_tell(int32_t event, TreeControlBranch* branch, uint32_t flags)
{
    feature_buttons_update();
    if (event_notify(event))
        return true;
    for (Control* c = parent_control_get(); c; c = c->parent_control_get())
        if (c->child_tree_event(this, event, branch, flags))
            return true;
    Window* window = window_get();
    return window && window->tree_event_notify(this, event, branch, flags);
}

// Starts at the tree itself and goes outwards; a control that returns true keeps the notice from
// those further out and from the window.
bool TreeControl::branch_created_notify(TreeControlBranch* branch)
{
    for (Control* c = this; c; c = c->parent_control_get())
        if (c->child_branch_created(this, branch))
            return true;
    Window* window = window_get();
    return window && window->tree_branch_created(this, branch, false);
}

bool TreeControl::branch_added_notify(TreeControlBranch* branch)
{
    for (Control* c = this; c; c = c->parent_control_get())
        if (c->child_branch_added(this, branch))
            return true;
    Window* window = window_get();
    return window && window->tree_branch_added(this, branch);
}

// ---- The branch stream ----

void TreeControl::branch_record_write(const TreeControlBranch* branch, String& out) const
{
    uint32_t flags = TREE_RECORD_WIDE | (branch->flags & tree_branch::ALPHABETIZED);
    // With automatic collapsing, the open state is left out of the record, and the reader ignores
    // it likewise.
    if (!m_auto_collapse)
        flags |= branch->flags & tree_branch::EXPANDED;
    String name = branch->name;
    if (m_options & tree_option::ENCIPHERED_NAMES) {
        // The record itself says that its name is enciphered, so a tree with other options can
        // still read it. Only the local copy of the name is changed.
        flags |= TREE_RECORD_ENCIPHERED;
        setting_value_encipher(name, NAME_CIPHER_MODE);
    }
    u32_append(out, flags);
    // The length is in bytes, not characters: a wide "ab" counts as 4, and the reader halves it.
    u32_append(out, uint32_t(name.length()));
    out.append_bytes(name.data(), name.length());
    u32_append(out, uint32_t(branch->data.length()));
    out.append_bytes(branch->data.data(), branch->data.length());
    u32_append(out, uint32_t(branch->children_count()));
    if (branch->children)
        for (auto* b = branch->children->first_bucket(); b; b = b->next)
            branch_record_write(&b->value, out);
}

// Writes the magic number, a count of 1 and the record with all its descendants, which is the form
// stream_insert reads. The branch must not be null.
String TreeControl::branch_stream_get(const TreeControlBranch* branch) const
{
    String out;
    u32_append(out, TREE_STREAM_MAGIC);
    u32_append(out, 1);
    branch_record_write(branch, out);
    return out;
}

// Reads a count and that many records, with their descendants, and adds them below the parent. The
// first damaged field ends it with false, and the branches added up to then stay in the tree.
bool TreeControl::records_read(const String& stream, int32_t& offset, TreeControlBranch* parent,
    uint32_t insert_flags, String* first_name)
{
    // The nesting is walked with an explicit stack so that a deep stream cannot exhaust the call stack.
    struct Level {
        TreeControlBranch* parent;
        uint32_t left;
    };
    // Each level holds a parent and the number of its records still to read. A record with
    // children pushes a level, so they are read before its next sibling, in the order the writer
    // used. The walk ends when the last level is used up.
    std::vector<Level> stack;
    uint32_t count = 0;
    if (!u32_read(stream, offset, count) || count > TREE_STREAM_COUNT_MAX)
        return false;
    const bool single = count == 1;
    stack.push_back({ parent, count });
    bool first = true;
    while (!stack.empty()) {
        if (stack.back().left == 0) {
            stack.pop_back();
            continue;
        }
        --stack.back().left;
        TreeControlBranch* under = stack.back().parent;
        uint32_t flags = 0;
        String name;
        if (!u32_read(stream, offset, flags) || !block_read(stream, offset, name))
            return false;
        if (flags & TREE_RECORD_ENCIPHERED)
            setting_value_decipher(name, NAME_CIPHER_MODE);
        String wide;
        if (flags & TREE_RECORD_WIDE) {
            wide.append_wide(reinterpret_cast<const char16_t*>(name.data()), name.length() / 2);
        } else {
            string_multibyte_to_wide(name, wide, CODE_PAGE_WESTERN);
        }
        // Only UNIQUE is taken from the paste flags. Without it, a record whose name already
        // exists here is read into the existing branch, and its children are merged in.
        TreeControlBranch* branch = branch_add(wide, under, uint32_t(m_paste_flags) & tree_add::UNIQUE);
        // The name is taken from the branch because branch_add may have replaced characters or
        // made it unique; stream_insert needs the final form to find it. It is given only when the
        // top level has one record.
        if (first && single && first_name)
            *first_name = branch ? branch->name : wide;
        first = false;
        uint32_t data_length = 0;
        // The test also refuses data that ends exactly at the end of the stream, because the
        // number of children has to follow it. With 10 bytes left, a data length of 10 is damage.
        if (!u32_read(stream, offset, data_length) || data_length >= uint32_t(stream.length() - offset))
            return false;
        if (branch && !(insert_flags & TREE_INSERT_EMPTY))
            branch->data.assign_bytes(stream.data() + offset, int32_t(data_length));
        // The data is passed over even when it is not kept, or the next field would be read from
        // the middle of it.
        offset += int32_t(data_length);
        if (branch) {
            branch->flags
                = (branch->flags & ~tree_branch::ALPHABETIZED) | (flags & tree_branch::ALPHABETIZED);
            if (!m_auto_collapse)
                branch->flags = (branch->flags & ~tree_branch::EXPANDED) | (flags & tree_branch::EXPANDED);
            if (Window* window = window_get())
                window->tree_pasted(this, branch);
        }
        uint32_t children = 0;
        if (!u32_read(stream, offset, children) || children > TREE_STREAM_COUNT_MAX)
            return false;
        if (children > 0) {
            if (int32_t(stack.size()) >= STREAM_DEPTH_MAX)
                return false;
            // Each child record takes at least 16 bytes.
            if (uint64_t(children) * 16 > uint64_t(stream.length() - offset))
                return false;
            // If a branch could not be added, its children go under the parent it would have had.
            stack.push_back({ branch ? branch : under, children });
        }
    }
    layout_invalidate();
    return true;
}

// Checks the magic number, adds the records below the parent and opens the parent if it has
// children. The added branch is selected when the parent is the current one or TREE_INSERT_SELECT
// is given. Even when false is returned, some branches may have been added, and out may be set.
bool TreeControl::stream_insert(
    TreeControlBranch* parent, const String& stream, uint32_t flags, TreeControlBranch** out)
{
    if (out)
        *out = nullptr;
    int32_t offset = 0;
    uint32_t magic = 0;
    if (stream.length() < 8 || !u32_read(stream, offset, magic) || magic != TREE_STREAM_MAGIC)
        return false;
    String first_name;
    const bool ok = records_read(stream, offset, parent, flags, &first_name);
    if (parent && parent->children_count() > 0)
        parent->flags |= tree_branch::EXPANDED;
    TreeControlBranch* first = child_find(first_name, parent);
    if (first && (parent == m_current || (flags & TREE_INSERT_SELECT)))
        branch_select(first, 0, TREE_REASON_PROGRAM);
    if (out)
        *out = first;
    return ok;
}

// A header of 12 bytes comes first: the magic number, the flags and the header's own length. After
// it come the number of main branches and their records, in the form records_read expects.
String TreeControl::contents_get() const
{
    String out;
    u32_append(out, TREE_STREAM_MAGIC);
    u32_append(out, m_alphabetize_main ? tree_branch::ALPHABETIZED : 0);
    u32_append(out, 12);
    u32_append(out, uint32_t(m_branches.count()));
    for (auto* b = m_branches.first_bucket(); b; b = b->next)
        branch_record_write(&b->value, out);
    return out;
}

bool TreeControl::contents_set(const String& value, bool warn)
{
    int32_t offset = 0;
    uint32_t magic = 0, flags = 0, header = 0;
    // A value that is too short or has no proper header, such as an empty one, counts as an empty
    // tree: it clears the branches and is a success. The header length must lie between 12 and the
    // length of the value, so it can serve as an offset.
    if (value.length() < 12 || !u32_read(value, offset, magic) || !u32_read(value, offset, flags)
        || !u32_read(value, offset, header) || magic != TREE_STREAM_MAGIC || header < 12
        || header > uint32_t(value.length())) {
        clear();
        return true;
    }
    m_alphabetize_main = flags & tree_branch::ALPHABETIZED;
    // Reading goes on where the stored length says the header ends, so a header longer than 12
    // bytes is skipped over correctly.
    offset = int32_t(header);
    if (records_read(value, offset, nullptr, 0, nullptr))
        return true;
    if (warn)
        message_box_show("Warning", "A corruption was detected.  The tree may have been cut off.", 0,
            window_get(), message_flags::ICON_WARNING);
    return false;
}

// ---- Saved values ----

void TreeControl::value_get(Var& out)
{
    const String bytes = contents_get();
    // The contents are binary and can hold zero bytes, so the length is passed along with them.
    out.set_bytes(bytes.data(), bytes.length());
}

bool TreeControl::value_set(const Var& value)
{
    contents_set(value.to_string(), true);
    invalidate();
    return true;
}

// Passes the tree's options through the archive under keys made of the control's name and a
// suffix, so a tree named "List" uses "ListAlphabetize". A tree without a name has no keys of its
// own and stops with false.
bool TreeControl::options_exchange(SettingsArchive& archive)
{
    const String& name = name_get();
    if (name.is_empty())
        return false;
    const auto key = [&name](const char* suffix) { return std::string(name.data()) + suffix; };
    // The old value is kept so that the layout is given up at the end only if the exchange changed
    // it.
    const bool alphabetize = m_alphabetize_main;
    archive.bool_exchange(key("Alphabetize").c_str(), m_alphabetize_main);
    if (m_options & tree_option::DRAG_AND_DROP)
        archive.int_exchange(key("DragMode").c_str(), m_drag_mode);
    if (m_options & tree_option::COLLAPSABLE_CHOICE) {
        // The exchange works on a local copy so that a change goes through collapsable_set, which
        // also opens the tree when collapsing is turned off.
        bool collapsable = m_collapsable;
        archive.bool_exchange(key("Collapsable").c_str(), collapsable);
        collapsable_set(collapsable);
    }
    // This must follow the exchange above, as it depends on whether the tree can now collapse.
    if (m_collapsable) {
        archive.bool_exchange(key("AutoFurl").c_str(), m_auto_collapse);
        archive.bool_exchange(key("AutoUnfurl").c_str(), m_auto_expand);
    }
    if (!m_auto_switch_hidden)
        archive.bool_exchange(key("AutoSwitch").c_str(), m_auto_switch);
    if (alphabetize != m_alphabetize_main)
        layout_invalidate();
    return Control::options_exchange(archive);
}
