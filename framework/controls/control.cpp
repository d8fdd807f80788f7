// The control root: life, the registry of live controls, subcontrols, attaching to a window, value,
// options and contents exchange, showing, hiding, enabling, bounds and ticks.

#include "framework/controls/control.h"

#include "framework/controls/window.h"
#include "framework/core/format.h"
#include "framework/core/settings_archive.h"
#include "framework/os/window/system_metrics.h"
#include "framework/persistence/settings_cipher.h"

#include <algorithm>
#include <cstdarg>
#include <unordered_set>

using namespace control_state;

namespace {

// A function-local static is built on first use, so a control constructed during static
// initialisation already finds it, and it outlives every static control whose constructor reached
// it.
std::unordered_set<const Control*>& live_controls()
{
    static std::unordered_set<const Control*> s_live;
    return s_live;
}

// Every constructed control, copies included, takes the next number; assignment leaves the
// target's number alone. That is how is_same tells a control from a later one built at the same
// address.
int32_t g_next_serial = 0;

bool is_blank_char(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

} // namespace

// Step 0 and any step outside -2..3 fall to the default and leave the size unchanged.
double font_step_factor(int32_t step)
{
    switch (step) {
    case -2:
        return 0.65;
    case -1:
        return 0.85;
    case 1:
        return 1.2;
    case 2:
        return 1.4;
    case 3:
        return 1.7;
    default:
        return 1.0;
    }
}

// ---- Life ----

Control::Control()
    : m_serial(g_next_serial++)
{
    live_controls().insert(this);
}

// The copy gets its own serial and registry entry and starts without a window, parent or
// subcontrols. Whatever copy_from does not assign keeps its member initialiser.
Control::Control(const Control& other)
    : m_serial(g_next_serial++)
{
    live_controls().insert(this);
    copy_from(other);
}

Control& Control::operator=(const Control& other)
{
    if (this != &other) {
        // Detaching must come first: copy_from overwrites the state bits and m_window, after which
        // ticks, hover, capture and focus could no longer be given back to the old window. The
        // target keeps its own parent and subcontrols.
        detach();
        copy_from(other);
    }
    return *this;
}

void Control::copy_from(const Control& other)
{
    m_padding = other.m_padding;
    m_dependency_kind = other.m_dependency_kind;
    m_menu_flags = other.m_menu_flags;
    m_item_value = other.m_item_value;
    m_font_scale = other.m_font_scale;
    m_font_style_bits = other.m_font_style_bits;
    m_font_style_mask = other.m_font_style_mask;
    // Bits that describe a live relation with a window are masked out, while lasting ones carry
    // over. A source with SHOWN, FOCUSED and DISABLED set gives a copy with only DISABLED.
    m_state
        = other.m_state & ~(SHOWN | FOCUSED | TICKING | MOUSE_INSIDE | HOLDS_CAPTURE | MENU_OPEN | UNCLIPPED);
    m_extra_flags = other.m_extra_flags;
    m_content_rect = other.m_content_rect;
    m_alignment = other.m_alignment;
    m_label_alignment = other.m_label_alignment;
    m_bounds = other.m_bounds;
    m_font_step = other.m_font_step;
    std::copy(std::begin(other.m_colors), std::end(other.m_colors), m_colors);
    m_name = other.m_name;
    m_default_value = other.m_default_value;
    m_default_value_set = other.m_default_value_set;
    m_balloon_text = other.m_balloon_text;
    m_menu = other.m_menu;
    m_charset_override = other.m_charset_override;
    m_font_face = other.m_font_face;
    m_font = other.m_font;
    m_type = other.m_type;
    m_groups = other.m_groups;
    m_help_document = other.m_help_document;
    m_help_topic = other.m_help_topic;
    m_contents_enciphered = other.m_contents_enciphered;
    m_no_balloon = other.m_no_balloon;
    m_cursor = other.m_cursor;
    m_balloon_extra = other.m_balloon_extra;
    m_balloon_value = other.m_balloon_value;
    m_no_capture_option = other.m_no_capture_option;
    m_hot_mode = other.m_hot_mode;
    m_menu_anchor = other.m_menu_anchor;
    m_live_tag = LIVE_TAG;
    m_painted = false;
    m_hot = false;
    m_tick_reasons = 0;
    m_repaint_pending = 0;
    m_next = m_previous = nullptr;
    // Measured and cached values are reset rather than copied: a line height of 0 makes window_set
    // call font_changed if font_update leaves it at 0, and the extent is worked out again on
    // demand.
    m_line_height = 0;
    m_code_page = -1;
    m_window = nullptr;
    m_focus_child = m_remembered_focus_child = nullptr;
    m_extent_stale = true;
}

// Derived parts are already destroyed here, so virtual calls made by detach reach Control's own
// versions; a derived class's window_detached does not run from this destructor.
Control::~Control()
{
    detach();
    // The tag and the registry entry go only after detach, so is_valid still accepts the control
    // while the window lets go of it and refuses it from here on.
    m_live_tag = 0;
    live_controls().erase(this);
    if (m_parent)
        m_parent->subcontrol_remove(this);
    // Subcontrols are not owned: they are left alive without a parent.
    for (Control* child : m_subcontrols)
        if (child->m_parent == this)
            child->m_parent = nullptr;
    m_subcontrols.clear();
    // Both directions of the font group are cut, so neither the leader's member list nor a
    // member's leader pointer keeps this address.
    if (m_font_leader) {
        auto& members = m_font_leader->m_font_members;
        members.erase(std::remove(members.begin(), members.end(), this), members.end());
    }
    for (Control* member : m_font_members)
        if (member->m_font_leader == this)
            member->m_font_leader = nullptr;
}

bool Control::is_valid(const Control* control)
{
    // The order of the tests matters. The registry lookup compares only the address, and the tag
    // is read only once the address is known to belong to a live control.
    return control && live_controls().count(control) != 0 && control->m_live_tag == LIVE_TAG;
}

bool Control::is_same(const Control* control, int32_t serial)
{
    return is_valid(control) && control->m_serial == serial;
}

void Control::detach()
{
    // Everything up to the subcontrol loop needs m_window still set: tick_stop and shown_set reach
    // the window through it, and shown_set does nothing without one.
    tick_stop();
    // A control that leaves its window gives up its unclipped window first.
    if (state_has(UNCLIPPED))
        unclipped_set(false);
    if (m_window)
        m_window->hover_remove(this);
    state_set(MOUSE_INSIDE, false);
    shown_set(false);
    for (Control* child : m_subcontrols)
        child->detach();
    m_extra_rects.clear();
    m_extent_stale = true;
    if (m_window) {
        // m_window is cleared before window_detached, so the hook already sees an unattached
        // control. The local copy keeps the window at hand for the call before it.
        Window* window = m_window;
        window->control_detach(this);
        m_window = nullptr;
        window_detached();
    }
    m_focus_child = m_remembered_focus_child = nullptr;
}

// Setting the same window again does nothing. Otherwise the old window is left completely before
// the new one is entered, and null stops after the leaving half.
void Control::window_set(Window* window)
{
    if (window == m_window)
        return;
    if (m_window) {
        if (state_has(UNCLIPPED))
            unclipped_set(false);
        m_window->hover_remove(this);
        m_window->control_detach(this);
        m_window = nullptr;
        m_focus_child = m_remembered_focus_child = nullptr;
        window_detached();
    }
    if (!window)
        return;
    window->control_attach(this);
    padding_update();
    window_attached();
    // The control takes the interface's font as it is now (a size or face set since it was made).
    font_update();
    // A height of 0 means the font has not been measured yet, so the measuring is forced before
    // window_attached_after runs.
    if (m_line_height == 0)
        font_changed(0);
    window_attached_after();
}

// ---- Dependencies and groups ----

void Control::depend_name_set(const String& name)
{
    m_dependency_name = name;
    // An empty name also discards a kind that dependency_set had stored.
    m_dependency_kind = name.is_empty() ? DEPEND_NONE : DEPEND_NAMED;
}

void Control::group_add(int32_t group)
{
    // CONTROL_GROUP_ALL is never stored, because group_has answers true for it on every control,
    // even one without groups.
    if (!group_has(group))
        m_groups.push_back(group);
}

bool Control::group_has(int32_t group) const
{
    return group == CONTROL_GROUP_ALL || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
}

// ---- Subcontrols ----

void Control::subcontrol_add(Control* child)
{
    // A control has at most one parent, so a child held elsewhere is moved here. The child must
    // not be a control that holds this one: the parent walks end only at a null parent. The order
    // of adding is the order in which default_child_find searches.
    if (!child || child == this || child->m_parent == this)
        return;
    if (child->m_parent)
        child->m_parent->subcontrol_remove(child);
    child->m_parent = this;
    m_subcontrols.push_back(child);
}

// Only the links between the two are undone; the child is neither destroyed nor taken out of its
// window. Both focus pointers are dropped with it so that they cannot outlive the relation.
void Control::subcontrol_remove(Control* child)
{
    auto it = std::find(m_subcontrols.begin(), m_subcontrols.end(), child);
    if (it == m_subcontrols.end())
        return;
    m_subcontrols.erase(it);
    if (child->m_parent == this)
        child->m_parent = nullptr;
    if (m_focus_child == child)
        m_focus_child = nullptr;
    if (m_remembered_focus_child == child)
        m_remembered_focus_child = nullptr;
}

// The walk starts at the parent, so a control does not count as its own ancestor; descendant_is
// keeps the same rule.
bool Control::ancestor_is(const Control* control) const
{
    for (const Control* p = m_parent; p; p = p->m_parent)
        if (p == control)
            return true;
    return false;
}

bool Control::descendant_is(const Control* control) const
{
    return control && control != this && control->ancestor_is(this);
}

// With bottoms of 300 here, 250 in the parent and 400 above that, the answer is 250.
int32_t Control::bottom_shown_get() const
{
    int32_t bottom = bounds_get().bottom;
    for (const Control* holder = m_parent; holder; holder = holder->m_parent)
        bottom = std::min(bottom, holder->bounds_get().bottom);
    return bottom;
}

Rect Control::shown_rect_get() const
{
    Rect shown = m_bounds;
    const Control* child = this;
    // Each holder is asked about the control directly below it on the path, not about the starting
    // control, because a holder may cut its children differently.
    for (const Control* holder = m_parent; holder; child = holder, holder = holder->m_parent) {
        Rect clip;
        if (holder->child_clip_get(child, clip))
            shown.intersect(clip);
    }
    return shown;
}

bool Control::point_shown(int32_t x, int32_t y) const
{
    const Control* child = this;
    for (const Control* holder = m_parent; holder; child = holder, holder = holder->m_parent) {
        Rect clip;
        // Clip edges are inclusive on all four sides, as they are for bounds.
        if (holder->child_clip_get(child, clip)
            && !(x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom))
            return false;
    }
    return true;
}

bool Control::child_clip_get(const Control*, Rect& clip) const
{
    // The rectangle is written only when the answer is true; callers must not read it otherwise.
    if (!state_has(SLIDING))
        return false;
    clip = m_bounds;
    return true;
}

Control* Control::top_control_get()
{
    Control* c = this;
    // The climb ends at a focus root, at a control without a parent, or just below a parent marked
    // NOT_TAB_STOP.
    while (!c->state_has(FOCUS_ROOT) && c->m_parent && !c->m_parent->state_has(NOT_TAB_STOP))
        c = c->m_parent;
    return c;
}

void Control::focus_child_set(Control* child, bool take)
{
    if (take) {
        // One focused child at a time: the one that had the focus here loses it.
        Control* before = m_focus_child;
        // The new child is recorded before the old one loses the focus, so handlers run by that
        // loss already find the new child. The old pointer is tested because its control may have
        // been destroyed.
        m_focus_child = child;
        if (before != nullptr && before != child && is_valid(before) && before->has_focus())
            before->focus_set(false, true);
    } else if (m_focus_child == child) {
        m_focus_child = nullptr;
        m_remembered_focus_child = nullptr;
    }
}

void Control::focus_child_clear(bool notify)
{
    Control* child = m_focus_child;
    // Cleared before focus_set, so a call that comes back here during the notification finds no
    // focus child left to clear.
    m_focus_child = nullptr;
    if (child && is_valid(child))
        child->focus_set(false, notify);
}

// ---- Value ----

void Control::default_value_set(const Var& value)
{
    m_default_value = value;
    m_default_value_set = true;
}

void Control::value_get(Var& out)
{
    out = Var(text_get());
}

bool Control::value_set(const Var& value)
{
    // The temporary string lives until the end of the full expression, so the pointer is good for
    // the length of the call; text_set must not keep it.
    return text_set(value.to_string().data());
}

bool Control::value_exchange(Var& value, bool store)
{
    if (store)
        return value_set(value);
    value_get(value);
    return true;
}

bool Control::value_reset()
{
    return value_set(m_default_value);
}

bool Control::value_is_default()
{
    Var value;
    value_get(value);
    // Both sides are compared as text, so values of different kinds count as equal when their
    // strings match.
    return value.to_string() == m_default_value.to_string();
}

// Empty text counts as blank too.
bool Control::text_blank_is() const
{
    const String text = text_get();
    for (int32_t i = 0; i < text.length(); ++i)
        if (!is_blank_char(text[i]))
            return false;
    return true;
}

void Control::setting_bind(const String& name, const Var& default_value)
{
    name_set(name);
    default_value_set(default_value);
}

// The font step is the only option kept here. A follower in a font group stores nothing, since its
// step comes from the leader. Having nothing to exchange counts as success.
bool Control::options_exchange_key(SettingsArchive& archive, const String& key)
{
    if (!state_has(FONT_STEP_ADJUSTABLE) || m_font_leader)
        return true;
    String name = key;
    if (name.is_empty()) {
        if (m_name.is_empty())
            return true;
        // A control named "list" keeps its step under "list_FS"; a key given by the caller is used
        // as it stands.
        name = m_name + "_FS";
    }
    if (archive.is_storing()) {
        Var value;
        value.set_char(int8_t(m_font_step));
        return archive.exchange(name.data(), value);
    }
    Var value;
    if (!archive.exchange(name.data(), value))
        return false;
    // A stored value outside the steps is pulled to the nearest one, so 9 becomes 3.
    font_step_set(std::clamp(value.to_int(), -2, 3), true);
    return true;
}

bool Control::options_exchange(SettingsArchive& archive)
{
    return options_exchange_key(archive, String());
}

bool Control::options_exchange_named(SettingsArchive& archive, const String& name)
{
    // The name is lent for this one exchange and is empty afterwards, so the call suits controls
    // without a name of their own.
    name_set(name);
    const bool result = options_exchange(archive);
    name_set(String());
    return result;
}

bool Control::contents_exchange_named(SettingsArchive& archive, const String& name)
{
    name_set(name);
    const bool result = contents_exchange(archive);
    name_set(String());
    return result;
}

void Control::options_broadcast(SettingsArchive& archive)
{
    if (state_has(NO_OPTIONS_EXCHANGE))
        return;
    options_exchange(archive);
    // The loop runs over a copy, so an exchange that adds or removes subcontrols does not
    // invalidate it. The other loops over a copied list do so for the same reason.
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->options_broadcast(archive);
}

bool Control::contents_exchange(SettingsArchive& archive)
{
    if (m_name.is_empty())
        return false;
    const char* key = m_name.data();
    if (archive.is_storing()) {
        Var value;
        value_get(value);
        // Enciphering comes before the choice of storage form, and loading undoes the steps in
        // reverse. An empty string is stored as it is.
        if (m_contents_enciphered && value.kind() == VAR_STRING && !value.is_empty()) {
            String text = value.to_string();
            setting_value_encipher(text, 0);
            value = Var(text);
        }
        if (state_has(CONTENTS_UTF8) && value.kind() == VAR_STRING) {
            String text = value.to_string();
            return archive.exchange_wide_text(key, text);
        }
        return archive.exchange(key, value);
    }
    // Starting from the default means that a key missing from the archive resets the control to
    // its default, while the result still tells the caller that nothing was found.
    Var value = m_default_value;
    bool found;
    if (state_has(CONTENTS_UTF8)) {
        String text = value.to_string();
        found = archive.exchange_wide_text(key, text);
        if (found)
            value = Var(text);
    } else {
        found = archive.exchange(key, value);
    }
    if (m_contents_enciphered && value.kind() == VAR_STRING) {
        String text = value.to_string();
        // When deciphering fails the text is kept unchanged.
        if (setting_value_decipher(text, 0))
            value = Var(text);
    }
    value_set(value);
    return found;
}

// ---- Showing, hiding, enabling ----

void Control::shown_set(bool show)
{
    // Without a window this does nothing, so a control has to be attached before it can be shown.
    if (!m_window || state_has(SHOWN) == show)
        return;
    m_painted = false;
    if (show) {
        if (state_has(NEVER_SHOWN))
            return;
        // The bit is set before the steps below because tick_start and invalidate return at once
        // without it.
        state_set(SHOWN, true);
        shown_changed(true);
        // A control that is shown but HIDDEN skips its layout here; hidden_set(false) does it
        // later.
        if (visible_get()) {
            m_extent_stale = true;
            layout();
            state_set(LAYOUT_PENDING, false);
            if (state_has(FONT_FITS_WIDTH))
                font_fit_width(true);
        }
        // Reasons added while the control was not shown could not start the tick; they take effect
        // now.
        if (m_tick_reasons)
            tick_start();
        subcontrols_show(true);
        invalidate();
        return;
    }
    if (state_has(HOLDS_CAPTURE))
        m_window->capture_pop();
    tick_stop();
    m_window->focus_drop(this);
    // Dropping the focus can run handlers that destroy this control or take it out of its window,
    // so both are tested before any member is used again.
    if (!is_valid(this) || !m_window)
        return;
    shown_changed(false);
    // The repaint must be asked for while SHOWN is still set, or invalidate would ignore it.
    invalidate();
    state_set(SHOWN, false);
    subcontrols_show(false);
}

void Control::subcontrols_show(bool show)
{
    for (Control* child : std::vector<Control*>(m_subcontrols)) {
        // A hidden parent hides its subcontrols before they are shown. The reverse is not done
        // here: a visible parent leaves a hidden child hidden.
        if (show && state_has(HIDDEN))
            child->hidden_set(true);
        child->shown_set(show);
    }
}

void Control::hidden_set(bool hide)
{
    // With FORCED_HIDDEN set, a request to unhide turns into a request to hide.
    if (state_has(FORCED_HIDDEN))
        hide = true;
    if (state_has(HIDDEN) == hide)
        return;
    hidden_changed(hide);
    if (state_has(SHOWN) && hide) {
        // Focus and the old area are dealt with while the control still counts as visible.
        focus_release(true);
        invalidate();
    }
    state_set(HIDDEN, hide);
    if (state_has(SHOWN)) {
        // Bounds of all zeros mean that the control has not been placed yet, so there is nothing
        // to lay out; rect_set will do it.
        if (!hide
            && !(m_bounds.left == 0 && m_bounds.top == 0 && m_bounds.right == 0 && m_bounds.bottom == 0))
            layout();
        invalidate();
    }
    shown_applied(hide);
}

void Control::hidden_changed(bool hide)
{
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->hidden_set(hide);
}

void Control::enabled_set(bool enable)
{
    if (enabled_get() == enable)
        return;
    if (!enable) {
        if (state_has(ALWAYS_ENABLED))
            return;
        hot_set(false);
        if (m_window && has_focus())
            m_window->focus_drop(this);
        // Losing the focus can run handlers that destroy the control, so it is tested before its
        // state is changed.
        if (!is_valid(this))
            return;
    }
    state_set(DISABLED, !enable);
    m_remembered_focus_child = nullptr;
    enabled_changed(enable);
}

void Control::enabled_changed(bool enable)
{
    invalidate();
    // The new state goes to every subcontrol, so a child that was disabled on its own is enabled
    // together with its parent.
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->enabled_set(enable);
}

void Control::rect_set(const Rect& rect)
{
    const bool same = rect.left == m_bounds.left && rect.top == m_bounds.top && rect.right == m_bounds.right
        && rect.bottom == m_bounds.bottom;
    // Unchanged bounds are ignored unless a layout is owed; layout_request relies on this to get
    // layouts run again at the same place.
    if (same && !state_has(LAYOUT_PENDING))
        return;
    // invalidate works from the current extent, so the old place has to be marked before the
    // bounds change.
    if (!m_parent)
        invalidate();
    m_bounds = rect;
    m_extent_stale = true;
    layout();
    if (state_has(FONT_FITS_WIDTH))
        font_fit_width(true);
    state_set(LAYOUT_PENDING, false);
}

Rect Control::extent_rect_get()
{
    // The extent is the smallest rectangle around the bounds and all extra rectangles, cached
    // until one of them changes. Code that changes either must set m_extent_stale.
    if (m_extent_stale) {
        m_extent = m_bounds;
        for (const auto& [owner, r] : m_extra_rects) {
            m_extent.left = std::min(m_extent.left, r.left);
            m_extent.top = std::min(m_extent.top, r.top);
            m_extent.right = std::max(m_extent.right, r.right);
            m_extent.bottom = std::max(m_extent.bottom, r.bottom);
        }
        m_extent_stale = false;
    }
    return m_extent;
}

void Control::extra_rect_set(const void* owner, const Rect& rect)
{
    // Subcontrols are told before the early returns below, so they receive the rectangle even when
    // this control does not keep it.
    for (Control* child : m_subcontrols)
        child->extra_rect_set(owner, rect);
    if (m_type == CONTROL_TYPE_WINDOWED)
        return;
    // Such a control drops a rectangle whose owner is one of the controls that hold it, but
    // accepts those of other owners.
    if (state_has(control_state::IGNORES_PARENT_EXTRAS)) {
        for (const Control* parent = m_parent; parent; parent = parent->m_parent)
            if (parent == owner)
                return;
    }
    m_extent_stale = true;
    // The "no rectangle" rectangle removes the owner's rectangle instead of joining the extent.
    const bool removal = rect.left == EXTRA_RECT_NONE.left && rect.top == EXTRA_RECT_NONE.top
        && rect.right == EXTRA_RECT_NONE.right && rect.bottom == EXTRA_RECT_NONE.bottom;
    for (auto entry = m_extra_rects.begin(); entry != m_extra_rects.end(); ++entry)
        if (entry->first == owner) {
            if (removal)
                m_extra_rects.erase(entry);
            else
                entry->second = rect;
            return;
        }
    if (!removal)
        m_extra_rects.emplace_back(owner, rect);
}

void Control::extent_reset(bool deep)
{
    m_extra_rects.clear();
    m_extent_stale = true;
    if (deep)
        for (Control* child : m_subcontrols)
            child->extent_reset(true);
}

void Control::rect_set_row(int32_t left, int32_t top, int32_t right)
{
    const int32_t height = height_preferred_get(os::system_metric_get(os::SM_CXSCREEN));
    // Rectangles include their last row, hence the minus one: top 10 and height 20 give bottom 29.
    rect_set(Rect(left, top, right, top + height - 1));
}

bool Control::rect_set_converted(const Rect& rect)
{
    if (!m_window)
        return false;
    rect_set(m_window->rect_to_window(rect));
    return true;
}

void Control::relayout()
{
    layout();
    invalidate();
}

Control* Control::default_child_find()
{
    if (m_focus_child)
        return m_focus_child;
    // The search is depth first in the order of adding: a child that accepts the focus comes
    // before anything inside it, and its whole subtree is tried before the next child.
    for (Control* child : m_subcontrols) {
        if (child->focus_accept())
            return child;
        if (Control* inner = child->default_child_find())
            return inner;
    }
    return nullptr;
}

void Control::subcontrols_link_deep()
{
    // A parent links before its subcontrols do, and the list is copied afterwards, so children
    // added by the linking are visited too.
    subcontrols_link();
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->subcontrols_link_deep();
}

bool Control::text_format_set(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const String text = string_format_v(format, arguments);
    va_end(arguments);
    return text_set(text.data());
}

bool Control::text_equals_nocase(const String& text) const
{
    return text_get().equals_nocase(text);
}

bool Control::wheel_handle(Point point, double delta)
{
    if (state_has(IGNORES_WHEEL) || state_has(IGNORES_POINTER))
        return false;
    return wheel(point.x, point.y, delta);
}

bool Control::hwheel_handle(Point point, double delta, uint32_t mods)
{
    // With WHEEL_TILT_TO_SCROLLBARS set the control's own hwheel is skipped and the scroll bar
    // gets the movement directly; otherwise the bar is tried only when hwheel declines.
    if (!state_has(WHEEL_TILT_TO_SCROLLBARS) && !state_has(IGNORES_POINTER)
        && hwheel(point.x, point.y, delta, mods))
        return true;
    return hwheel_to_scrollbar(point, delta, mods);
}

bool Control::hwheel_to_scrollbar(Point point, double delta, uint32_t mods)
{
    // The first visible horizontal bar decides: its answer is returned even when it is false, and
    // later bars are not asked.
    for (Control* child : m_subcontrols)
        if (child->type_get() == CONTROL_TYPE_SCROLLBAR && child->visible_get()
            && !child->state_has(VERTICAL))
            return child->hwheel(point.x, point.y, delta, mods);
    return false;
}

bool Control::hit_test(int32_t x, int32_t y)
{
    if (!visible_get())
        return false;
    const Rect& r = state_has(HIT_WHOLE_BOUNDS) ? m_bounds : m_content_rect;
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
        return true;
    const Rect e = extent_rect_get();
    return x >= e.left && x <= e.right && y >= e.top && y <= e.bottom;
}

void Control::broadcast(int32_t x, int32_t y)
{
    for (Control* child : std::vector<Control*>(m_subcontrols))
        child->broadcast(x, y);
}

void Control::highlight_set(bool on, int32_t)
{
    if (state_has(HIGHLIGHTED) == on)
        return;
    state_set(HIGHLIGHTED, on);
    invalidate();
}

void Control::hot_set(bool hot)
{
    if (m_hot == hot)
        return;
    m_hot = hot;
    invalidate();
}

void Control::invalidate()
{
    if (!m_window || !state_has(SHOWN))
        return;
    // The pending mark is set even before the window has a handle; only the platform call needs
    // one.
    m_repaint_pending = 1;
    if (!m_window->has_handle())
        return;
    // The platform's rectangle is exclusive: one past the extent, held within the int range.
    const Rect e = extent_rect_get();
    // The sum is made in 64 bits because adding one to INT32_MAX would overflow. A right edge of
    // 99 is passed as 100, and INT32_MAX stays as it is.
    os::Rect rect { e.left, e.top, int32_t(std::min<int64_t>(int64_t(e.right) + 1, INT32_MAX)),
        int32_t(std::min<int64_t>(int64_t(e.bottom) + 1, INT32_MAX)) };
    os::window_invalidate(m_window->handle_get(), &rect);
}

void Control::layout_request()
{
    // Every holder is marked as well, since an unmarked one with unchanged bounds would return
    // early from rect_set and never reach this control.
    for (Control* c = this; c; c = c->m_parent)
        c->state_set(LAYOUT_PENDING, true);
    if (m_window)
        m_window->relayout();
}

int32_t Control::width_maximum_get()
{
    return state_has(WIDTH_MAXIMUM) ? width_preferred_get() : 2147483647;
}

void Control::text_entries_collect(std::vector<String>& list)
{
    if (m_balloon_text.is_empty())
        return;
    // The entry is labelled with the nearest name upwards, starting at the control itself; if no
    // holder has a name, the label is empty and the entry begins with the colon.
    const Control* named = this;
    while (named && named->m_name.is_empty())
        named = named->m_parent;
    list.push_back((named ? named->m_name : String()) + ": " + m_balloon_text);
}

void Control::help_topic_set(const String& document, const String& topic)
{
    m_help_document = document;
    m_help_topic = topic;
}

// ---- Ticks ----

void Control::tick_reasons_add(uint32_t bits)
{
    const uint32_t added = bits & ~m_tick_reasons;
    m_tick_reasons |= bits;
    // Reasons share one tick: the first starts it and clearing the last stops it. A reason added
    // while the control is not shown is kept, and shown_set starts the tick later.
    if (added)
        tick_start();
}

void Control::tick_reason_clear(uint32_t bits)
{
    m_tick_reasons &= ~bits;
    if (!m_tick_reasons)
        tick_stop();
}

void Control::tick_start()
{
    if (state_has(TICKING) || !m_window || !state_has(SHOWN))
        return;
    state_set(TICKING, true);
    m_window->tick_add(this);
}

void Control::tick_stop()
{
    if (!state_has(TICKING))
        return;
    state_set(TICKING, false);
    if (m_window)
        m_window->tick_remove(this);
}

// ---- Notifications ----

void Control::list_shown_notify(bool shown)
{
    if (!m_window)
        return;
    const int32_t serial = m_serial;
    m_window->dropdown_list_shown(this, shown);
    // A handler may destroy this control, so it is checked before each parent is told; the serial
    // also catches a new control built at the same address.
    for (Control* c = this; c && is_same(this, serial); c = c->m_parent)
        c->child_list_shown(this, shown);
}

bool Control::choice_changing_notify(int32_t kind)
{
    if (!m_window || kind == 0)
        return false;
    const int32_t serial = m_serial;
    // The window is read before the parents are told, because a handler may detach or destroy this
    // control.
    Window* window = m_window;
    for (Control* p = m_parent; p; p = p->m_parent) {
        p->child_choice_changing(this, kind);
        // True stops the caller when the control is gone. The parents have no say in the result:
        // their operation returns nothing, and only the window's answer counts.
        if (!is_same(this, serial))
            return true;
    }
    return window->dropdown_choice_changing(this, kind);
}

void Control::choice_changed_notify(int32_t kind)
{
    if (!m_window || kind == 0)
        return;
    const int32_t serial = m_serial;
    Window* window = m_window;
    for (Control* p = m_parent; p; p = p->m_parent) {
        p->child_choice_changed(this, kind);
        if (!is_same(this, serial))
            return;
    }
    // The handlers may have closed the window while this control survived, so the window is tested
    // separately.
    if (WindowBase::is_valid(window))
        window->dropdown_choice_changed(this, kind);
}

void Control::child_menu_begin(int32_t value)
{
    // The base version only hands the value upwards, so it travels until an override takes it or
    // there is no parent left.
    if (m_parent)
        m_parent->child_menu_begin(value);
}

void Control::child_menu_end(int32_t value)
{
    if (m_parent)
        m_parent->child_menu_end(value);
}

// ---- Error reports ----

void Control::error_report(const String& message, const String& details)
{
    // A control without a window drops the report silently.
    if (m_window)
        m_window->control_error_report(this, message, details, 0);
}

void Control::error_report_wide(int32_t icon, const String& message_wide)
{
    if (m_window)
        m_window->control_error_report_wide(this, message_wide, String(), icon);
}
