// The editbox's feature buttons: small buttons attached to it (spin buttons, Copy and the like), their
// enabled states, their place beside, below or above the text, and the clicks the editbox hands them.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/window.h"
#include "framework/drawing/stock_images.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>

using namespace control_state;

namespace {

// Keeps the editbox's attached buttons in feature_buttons, in adding order, as flags plus a
// ButtonControl. The stock and spin helpers go through feature_button_add, which links and dresses
// a button, then has feature_buttons_update set the states that depend on text or focus.
// feature_buttons_place cuts the buttons' room out of the rectangle it is given and records it in
// buttons_rect. Clicks are tried on the buttons before the editbox's own handling. spin_up and
// spin_down point into feature_buttons, so its entries must keep their addresses while others are
// added.
constexpr int32_t SETTING_ICON_INCREMENT = 81;
constexpr int32_t SETTING_ICON_DECREMENT = 82;
constexpr int32_t SPIN_REPEAT_MS = 180;

// Edges are inclusive, matching the widths computed here as right - left + 1: a rectangle from 0
// to 9 holds x = 9 but not x = 10.
bool inside(const Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

String backquotes_removed(const String& text)
{
    String out;
    for (int32_t i = 0; i < text.length(); ++i)
        if (text[i] != '`')
            out.append_bytes(text.data() + i, 1);
    return out;
}

} // namespace

ButtonControl* EditboxControl::feature_button_get(int32_t index) const
{
    return index >= 0 && index < feature_buttons.count()
        ? &const_cast<Deque<EditboxFeatureButton>&>(feature_buttons).at(index)->button
        : nullptr;
}

// Appends at the end, so a later button stands further out in a column and further right in a row.
// The returned button stays owned by feature_buttons.
ButtonControl* EditboxControl::feature_button_add(const String& caption, int32_t command, const String& tips,
    uint32_t flags, CommandImage* image, const String& tips_title)
{
    // A one-shot request: the bit is cleared as it is used, so it marks just the next button
    // added.
    if (edit_flags2 & editbox_flags2::NEXT_BUTTON_OWN_SIZE) {
        edit_flags2 &= ~editbox_flags2::NEXT_BUTTON_OWN_SIZE;
        flags |= editbox_feature::OWN_SIZE;
    }
    EditboxFeatureButton* entry = feature_buttons.insert_new(feature_buttons.count());
    entry->flags = flags;
    ButtonControl& button = entry->button;
    subcontrol_add(&button);
    if (flags & editbox_feature::OUTSIDE_CHAIN) {
        button.state_set(OUTSIDE_FOCUS_CHAIN | FOCUS_ROOT, true);
    } else {
        button.tabstop_set(false);
    }
    button.text_set(caption.data());
    button.command_set(BUTTON_CLICK, command);
    if (image)
        button.image_set(image);
    if (!tips.is_empty()) {
        const String title = tips_title.is_empty() ? backquotes_removed(caption) : tips_title;
        button.balloon_help_set(title.data(), tips.data(), nullptr, 0);
    }
    if (flags & editbox_feature::FONT_STEP)
        button.font_step_set(font_step_get(), false);
    if (Window* window = window_get())
        button.window_set(window);
    // feature_buttons_update returns at once for a disabled editbox, so a button added to one has
    // to be disabled here.
    if (!enabled_get())
        button.enabled_set(false);
    if (visible_get()) {
        button.shown_set(true);
        layout();
        invalidate();
    }
    feature_buttons_update();
    return &button;
}

namespace {

constexpr int32_t STYLE_PICTURE = 1;
constexpr int32_t STYLE_PICTURE_ONLY = 3;

} // namespace

// A stock feature button: the caption (none in the picture-only style), the picture in the picture
// styles.
ButtonControl* EditboxControl::stock_feature_button_add(
    const char* caption, int32_t command, const char* tips, uint32_t flags, int32_t style)
{
    // The caption doubles as the name of the stock picture, so rewording it changes which picture
    // is looked up, even when the button shows no text. Style 1 gives caption and picture, 3 the
    // picture alone, other values the caption alone.
    ButtonControl* button = feature_button_add(
        String(style == STYLE_PICTURE_ONLY ? "" : caption), command, String(tips), flags, nullptr, String());
    if (style == STYLE_PICTURE || style == STYLE_PICTURE_ONLY)
        button->image_set(stock_image_named(caption));
    return button;
}

ButtonControl* EditboxControl::copy_button_add(int32_t style)
{
    return stock_feature_button_add(
        "Copy", editbox_command::COPY, "Copy the text to the clipboard.", editbox_feature::WITH_TEXT, style);
}

// Carries no WITH_TEXT flag, unlike the other stock buttons, since pasting makes sense in an empty
// editbox.
ButtonControl* EditboxControl::paste_button_add()
{
    return stock_feature_button_add(
        "Paste", editbox_command::PASTE, "Paste the clipboard into the editbox.", 0, STYLE_PICTURE);
}

ButtonControl* EditboxControl::print_button_add()
{
    return stock_feature_button_add(
        "Print", editbox_command::PRINT, "Print the text.", editbox_feature::WITH_TEXT, STYLE_PICTURE);
}

ButtonControl* EditboxControl::reset_button_add(int32_t style)
{
    return stock_feature_button_add(
        "Reset", editbox_command::CLEAR, "Delete all text.", editbox_feature::WITH_TEXT, style);
}

ButtonControl* EditboxControl::save_button_add()
{
    return stock_feature_button_add("Save", editbox_command::SAVE_AS,
        "Save the text to a file of your choosing.", editbox_feature::WITH_TEXT, STYLE_PICTURE);
}

// Has to run after a change of text, focus or enabled state, as the states are worked out afresh
// from length_get and has_focus. Buttons with neither flag are left alone; with both, the focus
// test comes last and decides.
void EditboxControl::feature_buttons_update()
{
    // Without this return, a Copy button would be enabled on a disabled editbox that holds text.
    if (!enabled_get())
        return;
    for (int32_t i = 0; i < feature_buttons.count(); ++i) {
        EditboxFeatureButton* entry = feature_buttons.at(i);
        if (entry->flags & editbox_feature::WITH_TEXT)
            entry->button.enabled_set(length_get() > 0);
        if (entry->flags & editbox_feature::WITH_FOCUS)
            entry->button.enabled_set(has_focus());
    }
}

void EditboxControl::feature_buttons_refresh()
{
    if (spin_up)
        spin_up->icon_set(setting_get_int(SETTING_ICON_INCREMENT));
    if (spin_down)
        spin_down->icon_set(setting_get_int(SETTING_ICON_DECREMENT));
}

// Appends copies behind the entries already here. The spin buttons are recognised by their address
// in the other editbox, and the pointers are set to the copies, because pointers into the other
// editbox would dangle once it is gone.
void EditboxControl::feature_buttons_copy_from(const EditboxControl& other)
{
    for (int32_t i = 0; i < other.feature_buttons.count(); ++i) {
        const EditboxFeatureButton* from
            = const_cast<Deque<EditboxFeatureButton>&>(other.feature_buttons).at(i);
        EditboxFeatureButton* entry = feature_buttons.insert_new(feature_buttons.count());
        entry->flags = from->flags;
        entry->button = from->button;
        subcontrol_add(&entry->button);
        if (&from->button == other.spin_up)
            spin_up = &entry->button;
        if (&from->button == other.spin_down)
            spin_down = &entry->button;
    }
}

void EditboxControl::subcontrols_link()
{
    for (int32_t i = 0; i < feature_buttons.count(); ++i)
        subcontrol_add(&feature_buttons.at(i)->button);
}

// The base class goes first and the update last, so that an empty editbox, once enabled, still has
// its WITH_TEXT buttons disabled.
void EditboxControl::enabled_changed(bool enable)
{
    Control::enabled_changed(enable);
    feature_buttons_update();
}

void EditboxControl::setting_changed(int32_t code, int32_t setting)
{
    Control::setting_changed(code, setting);
    if (setting == SETTING_ICON_INCREMENT || setting == SETTING_ICON_DECREMENT)
        feature_buttons_refresh();
}

// A repeated call takes over the new kind but creates no second pair. spin_up is added first, so
// at buttons_place 0 spin_down stands to its right.
void EditboxControl::spin_buttons_add(int32_t kind)
{
    spin_kind = kind;
    if (spin_up)
        return;
    edit_flags2 |= editbox_flags2::SPIN_BUTTONS;
    spin_up = feature_button_add(
        String(), editbox_command::SPIN_UP, String(), editbox_feature::NO_MARGINS, nullptr, String());
    spin_down = feature_button_add(
        String(), editbox_command::SPIN_DOWN, String(), editbox_feature::NO_MARGINS, nullptr, String());
    for (ButtonControl* button : { spin_up, spin_down })
        button->repeat_set(SPIN_REPEAT_MS, SPIN_REPEAT_MS);
    feature_buttons_refresh();
}

// ---- Placing ----

void EditboxControl::feature_buttons_place(Rect& content)
{
    // Starts out empty: left is right + 1, so the width is 0. It stays that way, with content
    // untouched, when no button is shown or the rows do not fit.
    buttons_rect = Rect(content.right + 1, content.bottom + 1, content.right, content.bottom);
    std::vector<ButtonControl*> shown;
    for (int32_t i = 0; i < feature_buttons.count(); ++i) {
        EditboxFeatureButton* entry = feature_buttons.at(i);
        // Places 0 and 3 are columns at the right and left edge, 1 and 2 are rows; a value outside
        // 0 to 3 hides the buttons altogether.
        const bool rows = buttons_place == 1 || buttons_place == 2;
        const bool hidden = (entry->flags & editbox_feature::HIDDEN)
            || (rows && (entry->flags & editbox_feature::HIDDEN_IN_ROWS))
            || (buttons_place < 0 || buttons_place > 3);
        // A hidden button stays hidden when the editbox shows its subcontrols.
        entry->button.state_set(NEVER_SHOWN, hidden);
        if (hidden) {
            if (entry->button.state_has(SHOWN))
                entry->button.shown_set(false);
            continue;
        }
        if (visible_get() && !entry->button.state_has(SHOWN))
            entry->button.shown_set(true);
        shown.push_back(&entry->button);
    }
    if (shown.empty())
        return;
    if (buttons_place == 0 || buttons_place == 3) {
        // A column: taken from the last to the first, each against the edge, which moves inward.
        Rect area = content;
        // With content from 0 to 99 and two buttons 20 and 15 wide, place 0 gives the second 85 to
        // 99 and the first 65 to 84, and the text ends at 64. Place 3 gives the second 0 to 14 and
        // the first 15 to 34, and the text starts at 35.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const int32_t width = std::max(1, (*it)->width_preferred_get());
            // Stops while the text still has a pixel column left; a button exactly as wide as the
            // remaining room is already too wide.
            if (content.right - content.left + 1 <= width)
                break;
            Rect r = buttons_place == 0
                ? Rect(content.right - width + 1, content.top, content.right, content.bottom)
                : Rect(content.left, content.top, content.left + width - 1, content.bottom);
            (*it)->rect_set(r);
            (*it)->layout();
            if (buttons_place == 0)
                content.right -= width;
            else
                content.left += width;
        }
        buttons_rect = buttons_place == 0 ? Rect(content.right + 1, area.top, area.right, area.bottom)
                                          : Rect(area.left, area.top, content.left - 1, area.bottom);
        return;
    }
    // Rows below (1) or above (2) the text: buttons that keep their size take their preferred width,
    // the others share what is left.
    const int32_t height = std::max(1, shown.front()->height_preferred_get(0));
    const int32_t strip = height * std::max(1, button_rows);
    if (content.bottom - content.top + 1 <= strip)
        return;
    const int32_t top = buttons_place == 1 ? content.bottom - strip + 1 : content.top;
    buttons_rect = Rect(content.left, top, content.right, top + strip - 1);
    if (buttons_place == 1)
        content.bottom -= strip;
    else
        content.top += strip;
    // Measuring needs a pass of its own, since a share depends on the buttons that come later too.
    // The size flag sits in the entry while shown holds only buttons, hence the lookup.
    int32_t fixed = 0, shares = 0;
    for (int32_t i = 0; i < feature_buttons.count(); ++i) {
        EditboxFeatureButton* entry = feature_buttons.at(i);
        if (std::find(shown.begin(), shown.end(), &entry->button) == shown.end())
            continue;
        if (entry->flags & editbox_feature::OWN_SIZE)
            fixed += entry->button.width_preferred_get();
        else
            ++shares;
    }
    const int32_t width = buttons_rect.right - buttons_rect.left + 1;
    // A strip 200 wide with one button of 50 and two sharing gives (200 - 50) / 2 = 75 each.
    // Division rounds down, so a few pixels may stay free at the right. If the fixed widths use up
    // the strip, the share is held at 1 instead of going to zero or below.
    const int32_t share = shares > 0 ? std::max(1, (width - fixed) / shares) : 0;
    int32_t x = buttons_rect.left;
    for (int32_t i = 0; i < feature_buttons.count(); ++i) {
        EditboxFeatureButton* entry = feature_buttons.at(i);
        if (std::find(shown.begin(), shown.end(), &entry->button) == shown.end())
            continue;
        const int32_t w
            = (entry->flags & editbox_feature::OWN_SIZE) ? entry->button.width_preferred_get() : share;
        entry->button.rect_set(Rect(
            x, buttons_rect.top, std::min(buttons_rect.right, x + w - 1), buttons_rect.top + height - 1));
        entry->button.layout();
        x += w;
    }
}

// HIDDEN_IN_ROWS is not tested because it has no effect in the columns, the only places that take
// width.
int32_t EditboxControl::feature_buttons_width_get()
{
    if (buttons_place != 0 && buttons_place != 3)
        return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < feature_buttons.count(); ++i)
        if (!(feature_buttons.at(i)->flags & editbox_feature::HIDDEN))
            width += feature_buttons.at(i)->button.width_preferred_get();
    return width;
}

int32_t EditboxControl::feature_buttons_height_get()
{
    if ((buttons_place != 1 && buttons_place != 2) || feature_buttons.count() == 0)
        return 0;
    return feature_buttons.at(0)->button.height_preferred_get(0) * std::max(1, button_rows);
}

// ---- Clicks ----

ButtonControl* EditboxControl::feature_button_at(int32_t x, int32_t y)
{
    // The first match in adding order wins. Hidden buttons must be passed over, as placing gives
    // them no new rectangle and an old one may remain.
    for (int32_t i = 0; i < feature_buttons.count(); ++i) {
        ButtonControl& button = feature_buttons.at(i)->button;
        if (button.visible_get() && inside(button.bounds_get(), x, y))
            return &button;
    }
    return nullptr;
}

ButtonControl* EditboxControl::feature_button_down()
{
    for (int32_t i = 0; i < feature_buttons.count(); ++i)
        if (feature_buttons.at(i)->button.down_get())
            return &feature_buttons.at(i)->button;
    return nullptr;
}

bool EditboxControl::mouse_left_click(int32_t x, int32_t y, uint32_t flags)
{
    // The button's result is returned as it is, so Control's click handling does not run for a
    // click on a button.
    if (ButtonControl* button = feature_button_at(x, y))
        return button->mouse_left_click(x, y, flags);
    return Control::mouse_left_click(x, y, flags);
}
