// Message windows: building the answers and panes, the message layout, the modal run and the answer.

#include "framework/controls/message_window.h"

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/image_control.h"
#include "framework/controls/panel.h"
#include "framework/controls/push_button.h"
#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/interface_scaling.h"
#include "framework/drawing/stock_images.h"
#include "framework/os/utf.h"
#include "framework/os/window/clock.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_gui.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu_window.h"

#include <algorithm>

using namespace message_flags;

namespace {

// Key handlers mask the modifiers with this before comparing, so other bits in the word do not
// matter. Ctrl+C arrives as 2 in these three bits, Alt+Shift as 4 + 1 = 5.
constexpr uint32_t MODS = 0x7;
constexpr uint32_t MOD_ALT_BIT = 0x4;
constexpr uint32_t MOD_CTRL_BIT = 0x2;
constexpr uint32_t MOD_SHIFT_BIT = 0x1;
// A close request carrying this bit is turned down in close_query.
constexpr uint32_t CLOSE_REQUEST_REFUSED = 0x80;
constexpr int32_t SETTING_SOUND_DISABLE_MW = 104;
constexpr uint32_t TIMER_INTERVAL_MS = 500;
constexpr uint32_t CONTROL_BLINK_MS = 400;
constexpr double ANSWER_FONT_SCALE = 1.175;
constexpr double HEADING_FONT_SCALE = 1.4;
constexpr double ICON_SIZE_EM = 3.5;
// Bounds the message's preferred width before NARROWER or WIDER scale it, so WIDER can still reach
// 4096 * 3 / 2 = 6144 before the divisor is applied.
constexpr int32_t NATURAL_WIDTH_CAP = 4096;
// Marks an edge of m_position as not given. Cast to int32_t it is the smallest value, -2147483648,
// and prepare() places the window itself only when all four edges hold it.
constexpr uint32_t NO_POSITION = 0x80000000;

// Tick count taken at the end of the last run_modal, on the unattended path too; 0 until a first
// run has ended.
uint32_t g_last_close = 0;
// Counts runs as they start, so a message still waiting for its answer is already included.
int32_t g_run_count = 0;
// Called by run_modal once the window is open and before its message loop; an unattended run does
// not call it.
MessageWindowShownHook g_shown_hook = nullptr;

// The answer labels of the presets and their glyphs in style 2 (0: none).
struct Preset {
    // The backquote stays in the text given to the button; answer_add strips it for the balloon
    // title and for recognising Cancel.
    const char* label;
    int32_t glyph;
};
constexpr Preset PRESET_OK { "`OK", 7 };
constexpr Preset PRESET_CANCEL { "`Cancel", 1 };
constexpr Preset PRESET_YES { "`Yes", 7 };
constexpr Preset PRESET_NO { "`No", 1 };
constexpr Preset PRESET_RETRY { "`Retry", 0 };
constexpr Preset PRESET_ABORT { "`Abort", 1 };
constexpr Preset PRESET_CONTINUE { "Continue", 23 };
constexpr Preset PRESET_IGNORE { "Ignore", 0 };
constexpr Preset PRESET_HELP { "Help", 0 };

// A label without its backquotes (the balloon title).
String backquotes_removed(const String& label, bool wide)
{
    // Every backquote goes, not just the first: "`Cancel" becomes "Cancel". answer_add relies on
    // this form to find the Cancel answer.
    String out;
    if (wide) {
        for (int32_t i = 0; i < label.length_wide(); ++i)
            if (label.wide_at(i) != u'`')
                out.append_wide_char(label.wide_at(i));
    } else {
        for (int32_t i = 0; i < label.length(); ++i)
            if (label.data()[i] != '`')
                out.append_bytes(label.data() + i, 1);
    }
    return out;
}

// Splits off the balloon text of a UTF-16 label at its first "~!~".
void wide_label_split(const String& text, String& label, String& balloon)
{
    // The 3 used below is the length of the marker. In "Save~!~Writes the file" the marker is at
    // 4, so the label takes 4 characters and the balloon starts at 7 with 22 - 4 - 3 = 15. Later
    // markers stay in the balloon text.
    const std::u16string all(text.data_wide(), size_t(text.length_wide()));
    const size_t at = all.find(u"~!~");
    if (at == std::u16string::npos) {
        label = text;
        balloon = String();
        return;
    }
    label = String();
    label.assign_wide(all.data(), int32_t(at));
    balloon = String();
    balloon.assign_wide(all.data() + at + 3, int32_t(all.size() - at - 3));
}

// The text with white space trimmed from its end.
String trimmed_end(const String& text, bool wide)
{
    String out = text;
    if (wide)
        out.trim_end_wide();
    else
        out.trim_end();
    return out;
}

// Splits the first line off (the heading) and the rest (the message).
void heading_split(const String& text, bool wide, String& heading, String& rest)
{
    if (wide) {
        const std::u16string all(text.data_wide(), size_t(text.length_wide()));
        // Either break character ends the heading, and a CR LF pair counts as one break. In
        // "Title\r\nBody" end is 5, moves on to 6, and the rest starts at 7. A second break after
        // the first is kept at the start of the rest.
        size_t end = all.find_first_of(u"\r\n");
        heading = String();
        rest = String();
        if (end == std::u16string::npos) {
            // Without a break the whole text is the heading and the message stays empty.
            heading.assign_wide(all.data(), int32_t(all.size()));
            return;
        }
        heading.assign_wide(all.data(), int32_t(end));
        if (all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            ++end;
        rest.assign_wide(all.data() + end + 1, int32_t(all.size() - end - 1));
        return;
    }
    const std::string all(text.data(), size_t(text.length()));
    size_t end = all.find_first_of("\r\n");
    if (end == std::string::npos) {
        heading = text;
        rest = String();
        return;
    }
    heading = String(all.substr(0, end).c_str());
    if (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n')
        ++end;
    rest = String(all.substr(end + 1).c_str());
}

// A pane's text as UTF-8 (narrow text is Windows-1252).
std::string pane_text_utf8(const StaticEditbox& pane)
{
    const String text = pane.text_get();
    String wide;
    if (pane.wide_is())
        wide = text;
    else if (!text.is_empty())
        (void)multibyte_to_wide(text.data(), text.length(), wide, CODE_PAGE_WINDOWS_1252);
    return os::utf16_to_utf8(std::u16string_view(wide.data_wide(), size_t(wide.length_wide())));
}

} // namespace

uint32_t message_window_last_close_get()
{
    return g_last_close;
}

int32_t message_windows_run_count()
{
    return g_run_count;
}

void message_window_shown_hook_set(MessageWindowShownHook hook)
{
    g_shown_hook = hook;
}

// ---- Construction ----

MessageWindow::MessageWindow()
{
    // Set before anything can fail or close, so a window that never opens or closes without an
    // answer reads as cancelled.
    modal_result_set(MESSAGE_ANSWER_CANCELLED);
    end_session_result_set(MESSAGE_ANSWER_SESSION_END);
    // No minimise box: the window is modal, and minimised it would leave its disabled owner behind.
    open_style_set(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE | OPEN_MODAL);
    state2_set(WINDOW_STATE2_NO_BALLOON_OFFER, true);
    m_heading.font_scale_set(HEADING_FONT_SCALE);
    // The pane's margins follow its font size, with 10 points assumed when the font gives none. At
    // 10 points they come to 2, 4, 6 and 8.
    const double points = m_message.font_get().size > 0 ? m_message.font_get().size : 10;
    m_message.text_box.margins = Margins { 0.2 * points, 0.4 * points, 0.6 * points, 0.8 * points };
    m_message.text_box.line_spacing_set(1.1);
}

MessageWindow::~MessageWindow()
{
    // The controls leave the window before they go.
    controls_release_and_close();
}

ButtonControl* MessageWindow::answer_get(int32_t index) const
{
    // An index outside the list gives null rather than an error, so callers have to test the
    // result.
    return index >= 0 && index < answer_count() ? m_answers[size_t(index)].get() : nullptr;
}

// ---- Answers ----

ButtonControl* MessageWindow::answer_add(const MessageAnswer& answer)
{
    // The button's place in m_answers is the number the window later returns for it, so the order
    // in which answers are added is part of the result. Buttons can be added freely before the
    // text is set, since prepare() opens the window with those present.
    auto button = std::make_unique<ButtonControl>();
    String label, balloon;
    if (answer.wide)
        wide_label_split(answer.label, label, balloon);
    else
        button_text_split(answer.label, label, balloon);
    // Balloon text inside the label wins; the separate field is used only when the label carries
    // none.
    if (balloon.is_empty())
        balloon = answer.balloon;
    if (answer.wide)
        button->text_set_wide(label.data_wide());
    else
        button->text_set(label.data());
    // Serves both as the balloon's title and as the text compared with "Cancel" below.
    const String title = backquotes_removed(label, answer.wide);
    if (!balloon.is_empty()) {
        if (answer.wide)
            button->balloon_help_set_wide(title.data_wide(), balloon.data_wide(),
                answer.balloon_extra.is_empty() ? nullptr : answer.balloon_extra.data_wide(), 0);
        else
            button->balloon_help_set(title.data(), balloon.data(),
                answer.balloon_extra.is_empty() ? nullptr : answer.balloon_extra.data(), 0);
    }
    button->image_set(answer.image);
    if (answer.glyph)
        button->icon_set(answer.glyph);
    const bool cancel = answer.wide ? title.compare_wide(String(u"Cancel")) == 0 : title == String("Cancel");
    // Only the first Cancel counts, and its index is the list's size before the button is pushed.
    // prepare() reads it to make the window cancellable, unless the answers are delayed.
    if (cancel && m_cancel_answer < 0)
        m_cancel_answer = int32_t(m_answers.size());
    m_answers.push_back(std::move(button));
    return m_answers.back().get();
}

ButtonControl* MessageWindow::answer_add_wide(const MessageAnswer& answer)
{
    // Works on a copy, so the caller's answer keeps its own wide flag.
    MessageAnswer wide = answer;
    wide.wide = true;
    return answer_add(wide);
}

namespace {
ButtonControl* preset_add(MessageWindow& window, const Preset& preset, int32_t style)
{
    MessageAnswer answer;
    // The label is the same in every style; the glyph is added only in the glyph style, and a
    // glyph of 0 leaves the button without one.
    answer.label = String(preset.label);
    if (style == ANSWER_STYLE_GLYPH)
        answer.glyph = preset.glyph;
    return window.answer_add(answer);
}
} // namespace

ButtonControl* MessageWindow::answer_ok_add(int32_t style)
{
    return preset_add(*this, PRESET_OK, style);
}
ButtonControl* MessageWindow::answer_cancel_add(int32_t style)
{
    return preset_add(*this, PRESET_CANCEL, style);
}
ButtonControl* MessageWindow::answer_yes_add(int32_t style)
{
    return preset_add(*this, PRESET_YES, style);
}
ButtonControl* MessageWindow::answer_no_add(int32_t style)
{
    return preset_add(*this, PRESET_NO, style);
}
ButtonControl* MessageWindow::answer_retry_add(int32_t style)
{
    return preset_add(*this, PRESET_RETRY, style);
}
ButtonControl* MessageWindow::answer_abort_add(int32_t style)
{
    return preset_add(*this, PRESET_ABORT, style);
}
ButtonControl* MessageWindow::answer_continue_add(int32_t style)
{
    return preset_add(*this, PRESET_CONTINUE, style);
}
ButtonControl* MessageWindow::answer_ignore_add(int32_t style)
{
    return preset_add(*this, PRESET_IGNORE, style);
}

ButtonControl* MessageWindow::answer_help_add(int32_t style, const String& topic)
{
    ButtonControl* button = preset_add(*this, PRESET_HELP, style);
    // This flag makes button_pressed leave the window open when the button is pressed. The button
    // still takes up an index, so answers added after it are numbered one higher.
    button->flags_set(button_flags::OPENS_HELP, true);
    button->help_topic_set(help_document_get(), topic);
    return button;
}

void MessageWindow::answer_ok_cancel_add()
{
    // OK becomes answer 0 and Cancel answer 1 on an empty window; message_box_ok_cancel tests for
    // 0, so the order must stay.
    answer_ok_add(ANSWER_STYLE_IMAGE);
    answer_cancel_add(ANSWER_STYLE_IMAGE);
}

void MessageWindow::answer_yes_no_add()
{
    // Yes must come first: on an empty window it is answer 0 and No is answer 1, which the yes/no
    // boxes depend on.
    answer_yes_add(ANSWER_STYLE_IMAGE);
    answer_no_add(ANSWER_STYLE_IMAGE);
}

void MessageWindow::answers_from_list(const std::vector<String>& labels)
{
    // Labels are appended after any answers already present. With two buttons there before, the
    // first label here returns 2. Equal labels still get separate indices.
    for (const String& label : labels) {
        MessageAnswer answer;
        answer.label = label;
        answer_add(answer);
    }
}

void MessageWindow::answers_enable(bool enable)
{
    // build() calls this with false for DELAYED_ANSWERS, and timer() calls it with true when the
    // delay has passed.
    for (auto& answer : m_answers)
        answer->enabled_set(enable);
}

// ---- Contents ----

CheckboxControl* MessageWindow::check_box_add(const String& text, bool* result, const String& balloon)
{
    auto box = std::make_unique<CheckboxControl>();
    box->text_set(text.data());
    if (!balloon.is_empty())
        box->balloon_help_set(text.data(), balloon.data(), nullptr, 0);
    // The caller's bool gives the box its starting state and is written again in on_close, so it
    // must live until the window has closed. A null result leaves an earlier stored pointer in
    // place.
    if (result) {
        box->checked_set(*result, 0);
        m_check_result = result;
    }
    m_check_boxes.push_back(std::move(box));
    return m_check_boxes.back().get();
}

CheckboxControl* MessageWindow::check_box_get(int32_t index) const
{
    return index >= 0 && index < int32_t(m_check_boxes.size()) ? m_check_boxes[size_t(index)].get() : nullptr;
}

void MessageWindow::spacer_set(double size)
{
    // The control leaves the window before it is released, as the window would otherwise keep a
    // pointer to a destroyed control. A control passed in by the caller is only detached, since
    // m_extra_owned is empty then.
    if (m_extra && control_owns(m_extra))
        control_detach(m_extra);
    m_extra = nullptr;
    m_extra_owned.reset();
    // A size of zero or less only removes what was there, which is how extra_control_set uses it.
    if (size <= 0)
        return;
    auto spacer = std::make_unique<SpacerControl>();
    spacer->height_set(size);
    m_extra_owned = std::move(spacer);
    m_extra = m_extra_owned.get();
}

void MessageWindow::extra_control_set(Control* control)
{
    // Clears any spacer or earlier control first. m_extra_owned stays empty afterwards, so the
    // caller keeps ownership and must keep the control alive while the window uses it.
    spacer_set(0);
    m_extra = control;
}

const char* MessageWindow::icon_sound_get(uint32_t kind)
{
    // The mask lets a whole flag word be passed, as prepare() does. Kinds without a case,
    // ICON_STOP among them, give an empty name, and prepare() then plays nothing.
    switch (kind & ICON_MASK) {
    case ICON_ERROR:
        return "SystemHand";
    case ICON_INFORMATION:
    case ICON_INFORMATION_2:
        return "SystemAsterisk";
    case ICON_WARNING:
    case ICON_WARNING_2:
        return "SystemExclamation";
    case ICON_QUESTION:
        return "SystemQuestion";
    default:
        return "";
    }
}

CommandImage* MessageWindow::icon_image_get(uint32_t kind)
{
    // Null means the flags ask for no icon; owner_flags_set then leaves whatever image the window
    // already has.
    switch (kind & ICON_MASK) {
    case ICON_ERROR:
        return &stock_image_get(StockImage::MessageError);
    case ICON_INFORMATION:
        return &stock_image_get(StockImage::MessageInformation);
    case ICON_WARNING:
        return &stock_image_get(StockImage::MessageWarning);
    case ICON_QUESTION:
        return &stock_image_get(StockImage::MessageQuestion);
    case ICON_STOP:
        return &stock_image_get(StockImage::MessageStop);
    case ICON_WARNING_2:
        return &stock_image_get(StockImage::MessageWarning2);
    case ICON_INFORMATION_2:
        return &stock_image_get(StockImage::MessageInformation2);
    default:
        return nullptr;
    }
}

void MessageWindow::image_set(CommandImage* image)
{
    // The old icon is detached before it is destroyed, for the same reason as in spacer_set. A
    // null image ends here and leaves the window without an icon.
    if (m_icon && control_owns(m_icon.get()))
        control_detach(m_icon.get());
    m_icon.reset();
    if (!image)
        return;
    m_icon = std::make_unique<CommandImageControl>(image);
    // Before the window is open, build() attaches the icon; on an open window it has to be
    // attached and laid out at once.
    if (has_handle()) {
        m_icon->window_set(this);
        message_layout();
    }
}

// ---- Running ----

bool MessageWindow::owner_chain_away(WindowBase* owner)
{
    // Bounds the walk, so owners that refer to each other in a ring cannot hang it.
    constexpr int32_t CHAIN_LIMIT = 256;
    for (int32_t depth = 0; depth < CHAIN_LIMIT && owner && is_valid(owner); ++depth) {
        // One window off the screen anywhere up the chain is enough, because hiding or minimising
        // an owner takes the windows it owns along. Both the framework's own state and the
        // system's are asked.
        if (!owner->has_handle() || owner->is_minimized() || !os::window_is_visible(owner->handle_get())
            || os::window_is_minimized(owner->handle_get()))
            return true;
        owner = owner->owner_get();
    }
    // Reached when the chain ends, meets an invalid owner or hits the limit; the owner then counts
    // as on the screen.
    return false;
}

void MessageWindow::owner_flags_set(WindowBase* owner, uint32_t flags)
{
    // This step comes before the text is set: text_set reads m_flags to split off a heading, and
    // prepare() needs the owner to open the window.
    menu_window_open_close();
    wnd::messages_pump_noninput();
    WindowBase* chosen = owner && is_valid(owner) ? owner->modal_child_get() : nullptr;
    // A window that is closing or has no handle cannot carry the message, so its owner is tried
    // next, up to none at all.
    while (chosen && (chosen->is_closing() || !chosen->has_handle()))
        chosen = chosen->owner_get();
    // An owner off the screen (minimised, hidden, or not shown yet, as the main window of a program
    // started minimised) would keep an owned message off it too, and the person could never answer:
    // the message then stands alone, and the owner waits for the answer as under an owned one.
    m_away_owner = nullptr;
    if (chosen && owner_chain_away(chosen)) {
        m_away_owner = chosen;
        chosen = nullptr;
    }
    m_owner_window = chosen;
    // With delayed answers the window must not be cancelled during the wait, so the flag is
    // removed even when a box function added it. prepare() likewise does not add it for a Cancel
    // answer then.
    if (flags & DELAYED_ANSWERS)
        flags &= ~CANCELLABLE;
    m_flags = flags;
    // An image chosen by the caller goes before the icon named in the flags.
    if (m_caller_image)
        image_set(m_caller_image);
    else if (CommandImage* icon = icon_image_get(flags))
        image_set(icon);
    if ((flags & ANSWER_GROUP) && !m_answer_group) {
        m_answer_group = std::make_unique<GroupboxControl>();
        m_answer_group->transparent_set(false);
        m_answer_group->state_set(control_state::VERTICAL, false);
    }
}

void MessageWindow::text_set(const String& caption, const String& text)
{
    // Setting the text also opens and shows the window through prepare(), so owner, flags, answers
    // and other contents have to be in place by now.
    title_set(caption);
    if (m_flags & HEADING) {
        // Heading and message are trimmed separately, so blank lines at the end of either take no
        // height in the layout.
        String heading, rest;
        heading_split(text, false, heading, rest);
        m_heading.text_set(trimmed_end(heading, false).data());
        m_message.text_set(trimmed_end(rest, false).data());
    } else {
        m_message.text_set(trimmed_end(text, false).data());
    }
    prepare();
}

void MessageWindow::text_set_wide(const String& caption, const String& text)
{
    // Has to be set before prepare(), which is where the window is opened with these styles.
    open_style_set(open_style_get() | OPEN_UNICODE);
    title_set_wide(caption);
    if (m_flags & HEADING) {
        String heading, rest;
        heading_split(text, true, heading, rest);
        m_heading.text_set_wide(trimmed_end(heading, true).data_wide());
        m_message.text_set_wide(trimmed_end(rest, true).data_wide());
    } else {
        m_message.text_set_wide(trimmed_end(text, true).data_wide());
    }
    prepare();
}

void MessageWindow::prepare()
{
    // A message without answers gets OK; the code below relies on there being at least one, as
    // front() on an empty list is undefined.
    if (m_answers.empty())
        answer_ok_add(ANSWER_STYLE_IMAGE);
    if (m_flags & FIRST_DEFAULT)
        m_answers.front()->default_set(true);
    // Lets long paths wrap: "C:\one\two" may break after each backslash instead of running on as
    // one word.
    if (m_flags & BACKSLASH_BREAKS)
        m_message.text_box.break_after = [](int32_t unit) { return unit == '\\'; };
    if (m_flags & CENTER_TEXT) {
        m_heading.text_box.alignment_set(97);
        m_message.text_box.alignment_set(97);
    }
    if (!(m_flags & NO_DIVIDER) && !m_divider)
        m_divider = std::make_unique<DividerControl>();
    if (!(m_flags & NORMAL_ANSWER_FONT))
        for (auto& answer : m_answers)
            answer->font_scale_set(ANSWER_FONT_SCALE);
    const uint32_t divisor = (m_flags & WRAP_DIVISOR) >> 26;
    // The top bits of the flags hold the divisor less 2, and 0 keeps the current one. A field of 1
    // gives 3, so a natural width of 900 wraps at 300.
    if (divisor)
        m_wrap_divisor = int32_t(divisor) + 2;
    // A question with a Cancel answer closes as cancelled from its caption's close button, Escape and
    // Alt+F4, as Cancel does.
    if (m_cancel_answer >= 0 && !(m_flags & DELAYED_ANSWERS))
        m_flags |= CANCELLABLE;
    // Decided after the Cancel answer has had its say above, and before the window is opened with
    // its styles below.
    if (!(m_flags & (CANCELLABLE | CLOSE_ALLOWED))) {
        state_set(WINDOW_STATE_CLOSE_HANDLED, true);
        open_style_set(open_style_get() | OPEN_NO_EXIT);
    }
    // Skipped when the window is already open, so setting a new text on it only sizes, lays out
    // and shows it again.
    if (!has_handle()) {
        if (m_owner_window && is_valid(m_owner_window) && m_owner_window != this)
            parent_set(m_owner_window);
        else
            open_style_set(open_style_get() & ~uint32_t(OPEN_MODAL));
        // If opening fails nothing is shown; run_modal then finds no handle, skips its loop and
        // returns the result set in the constructor.
        if (!open_stored())
            return;
        // A message window is never the program's main window (whose close ends the program).
        if (main_framework_window_get() == this)
            main_framework_window_set(nullptr);
    }
    state_set(WINDOW_STATE_NO_ENLARGE | WINDOW_STATE_NO_SHRINK, true);
    // The flag keeps a second prepare() from adding the same buttons to the group again.
    if (m_answer_group && !m_answer_group_filled) {
        m_answer_group_filled = true;
        for (auto& answer : m_answers) {
            answer->icon_style_set();
            m_answer_group->item_add(answer.get(), 0);
        }
    }
    // The window's size: the message's natural width within the size class's limit.
    const bool placed_by_default = m_position.left == int32_t(NO_POSITION)
        && m_position.top == int32_t(NO_POSITION) && m_position.right == int32_t(NO_POSITION)
        && m_position.bottom == int32_t(NO_POSITION);
    if (placed_by_default) {
        const Rect work = work_area_get();
        const int32_t work_width = std::max(1, work.right - work.left + 1);
        const int32_t work_height = std::max(1, work.bottom - work.top + 1);
        // Limits are in character widths, fractions are shares of the work area, and the size
        // class picks the same column in both. Class 0 at 7 pixels a character allows 728 pixels;
        // without the grow or fit flags it takes half the work area each way.
        static constexpr int32_t LIMITS[4] = { 104, 85, 135, 167 };
        static constexpr double FRACTIONS[4] = { 0.5, 0.4, 0.6, 0.8 };
        const int32_t size_class = int32_t((m_flags & SIZE_CLASS) >> 21);
        if (m_arrange_flags & (ARRANGE_GROW_WINDOW | ARRANGE_FIT_WINDOW)) {
            const int32_t limit = int32_t(LIMITS[size_class] * std::max(1.0, control_char_width_get()));
            const int32_t gap = gap_get();
            int32_t content = 0;
            if (!(m_flags & NOT_NATURAL_WIDTH))
                content = m_message.width_preferred_get();
            // Under a heading the message starts a row of its own, so the icon does not stand
            // beside it and adds nothing to its width.
            if (!(m_flags & HEADING) && m_icon)
                content += gap + icon_size_get() + icon_margins_get().horizontal_get(this);
            // Answers in a row need their widths added up with a gap after each; the wider of that
            // row and the message decides.
            if (!(m_flags & CENTERED_ANSWERS)) {
                int32_t answers = 0;
                for (auto& answer : m_answers)
                    answers += answer->width_preferred_get() + gap;
                content = std::max(content, answers);
            }
            const os::Rect frame = frame_thickness_get();
            const int32_t frame_width = frame.left + frame.right;
            content += frame_width + 2 * gap;
            // With limit 728, content 400, gap 8 and a frame of 16 in all, this is 400 + 16 + 16 =
            // 432. A longer caption or heading may widen it beyond the limit, but not beyond 0.9
            // of the work area. The client then gets 432 - 16 = 416.
            int32_t width = std::min(limit, content);
            TextBox caption_box;
            caption_box.canvas_set(this);
            caption_box.text_set(title_get().is_empty() ? title_wide_get() : title_get());
            width = std::max(width, caption_box.natural_width_get() + frame_width);
            if (m_flags & HEADING)
                width = std::max(width, m_heading.width_preferred_get() + 2 * gap);
            width = std::min(width, int32_t(0.9 * work_width));
            client_size_set(Size { std::max(1, width - frame_width), 50 });
        } else {
            client_size_set(Size {
                int32_t(FRACTIONS[size_class] * work_width), int32_t(FRACTIONS[size_class] * work_height) });
        }
        center_current();
    } else {
        // A position given by the caller is used as it stands and is not centred, either here or
        // after the layout.
        rect_set(m_position, 0);
    }
    message_layout();
    // The layout gives the window the height of its message: centred again at that height.
    if (placed_by_default && is_valid(this) && has_handle())
        center_current();
    if (window_base_hooks_get().balloon_help_hide)
        window_base_hooks_get().balloon_help_hide(nullptr);
    if (m_flags & SHOW_NO_ACTIVATE) {
        show(true);
    } else if (m_flags & SHOW_ACTIVATE_CHAIN) {
        show(true);
        // The owner is activated first and the message second, so the message ends up as the
        // active window. activate_on_open is then called to put the focus on the default answer.
        if (m_owner_window && is_valid(m_owner_window))
            m_owner_window->activate();
        activate();
        activate_on_open();
    } else {
        open_activate();
    }
    if (!(m_flags & SILENT) && !setting_get_bool(SETTING_SOUND_DISABLE_MW)) {
        // The empty name stands for no sound, so its first character is tested before anything is
        // played.
        const char* sound = icon_sound_get(m_flags);
        if (*sound)
            interface_sound_play(String(sound));
    }
}

void MessageWindow::message_layout()
{
    // Nothing can be placed without a window, and an unprepared message has no answers yet.
    if (!has_handle() || m_answers.empty())
        return;
    ControlPositionList list;
    auto add = [&](Control* control, uint32_t flags) {
        ControlPosition entry;
        entry.control = control;
        entry.flags = flags;
        list.add(entry);
    };
    // Controls are listed in reading order from icon to answers. The layout_after_ calls between
    // them let a derived class put its own rows in; LongMessageWindow adds its details after the
    // message this way.
    layout_begin(list);
    if (m_icon) {
        m_icon->fixed_size_set(icon_size_get());
        m_icon->margins = icon_margins_get();
        add(m_icon.get(), ROW_FIXED_WIDTH);
    }
    layout_after_icon(list);
    if (m_flags & HEADING) {
        add(&m_heading, ROW_NO_WRAP);
        layout_after_heading(list);
    }
    add(&m_message, (m_flags & HEADING) ? ROW_NEW : ROW_NO_WRAP);
    layout_after_message(list);
    if (m_extra)
        add(m_extra, ROW_NEW);
    // With two boxes per row, boxes 0, 2 and 4 start new rows. The number per row must not be
    // zero, since it is used as a divisor.
    for (size_t i = 0; i < m_check_boxes.size(); ++i)
        add(m_check_boxes[i].get(), i % size_t(m_check_boxes_per_row) == 0 ? ROW_NEW : 0);
    layout_after_check_boxes(list);
    if (m_divider)
        add(m_divider.get(), ROW_NEW);
    // The group holds the buttons itself, so they must not be listed a second time.
    if (m_answer_group) {
        add(m_answer_group.get(), ROW_NEW);
    } else {
        for (size_t i = 0; i < m_answers.size(); ++i) {
            ButtonControl* answer = m_answers[i].get();
            uint32_t flags = (m_flags & CENTERED_ANSWERS)
                ? (ROW_KEEP_PREFERRED | row_width_group(1) | ROW_CENTER)
                : ROW_FIXED_WIDTH;
            if (i == 0)
                flags |= ROW_NEW | ((m_flags & CENTERED_ANSWERS) ? 0 : ROW_COLLECT_BUTTONS);
            // An answer with neither text nor picture is hidden but keeps its index, so the
            // numbers of the others do not shift.
            if (answer->text_get().is_empty() && !answer->picture_shown_is())
                flags |= ROW_HIDE;
            add(answer, flags);
        }
    }
    layout_end(list);
    // The message's wrap width.
    if (m_wrap_width > 0) {
        // A width set explicitly is taken as it is, without the scaling flags or the divisor.
        m_message_wrap = m_wrap_width;
    } else {
        // A natural width of 900 becomes 600 with NARROWER or 1350 with WIDER, and a divisor of 3
        // makes that 200 or 450. NARROWER wins when both are set. The max keeps the division from
        // a divisor below 1.
        double natural = std::min(NATURAL_WIDTH_CAP, m_message.width_preferred_get());
        if (m_flags & NARROWER)
            natural = natural * 2 / 3;
        else if (m_flags & WIDER)
            natural = natural * 3 / 2;
        m_message_wrap = int32_t(natural / std::max(1, m_wrap_divisor));
    }
    const int32_t content = controls_arrange_list(m_arrange_flags, list);
    // A message taller than the screen has room for (the window is as tall as the work area then) would
    // push the answers out of the window: the pane shows as many lines as leave room for them.
    const int32_t overflow = content - client_size_get().height;
    // Runs only while no row count of 2 or more is set. As the result is at least 2, later layouts
    // keep that count instead of shrinking the pane again.
    if (overflow > 0 && m_message.rows < 2 && is_valid(this) && has_handle()) {
        const Rect pane = m_message.bounds_get();
        const int32_t line = std::max(1, m_message.text_box.line_height_get());
        // A pane of 900 with 300 too much and lines of 20 gives 600 / 20 - 1 = 29 lines. The spare
        // line leaves some room, and the second pass places the answers under the shortened pane.
        m_message.rows = std::max(2, (pane.height() - overflow) / line - 1);
        controls_arrange_list(m_arrange_flags, list);
    }
}

int32_t MessageWindow::unattended_answer_get() const
{
    // Picks the answer a person would give with the least effort: cancelled where Escape closes,
    // else the first default button, else answer 0.
    if (escape_closes() || m_answers.empty())
        return MESSAGE_ANSWER_CANCELLED;
    for (size_t i = 0; i < m_answers.size(); ++i)
        if (m_answers[i]->is_default_button())
            return int32_t(i);
    return 0;
}

int32_t MessageWindow::run_modal()
{
    ++g_run_count;
    // Nobody is there to answer, so the text is reported and an answer chosen without a message
    // loop. The window was already opened by prepare() and is closed here.
    if (framework_unattended_get()) {
        std::string text = pane_text_utf8(m_heading);
        const std::string message = pane_text_utf8(m_message);
        if (!text.empty() && !message.empty())
            text += "\n";
        text += message;
        framework_unattended_report(*this, text);
        const int32_t answer = unattended_answer_get();
        // Checked again because the report receives the window and might have closed it.
        if (is_valid(this) && has_handle())
            answer_close(answer);
        g_last_close = os::tick_count_get();
        return answer;
    }
    wnd::messages_pump_noninput();
    // Kept in a local because the window may be gone when the loop returns; it is read again below
    // only if the window is still valid.
    int32_t result = modal_result_get();
    // The owner away from the screen takes no input while its message waits, as an owner does.
    WindowBase* away = m_away_owner && is_valid(m_away_owner) && m_away_owner->has_handle()
            && os::window_is_enabled(m_away_owner->handle_get())
        ? m_away_owner
        : nullptr;
    if (away)
        away->disabled_set(true);
    if (is_valid(this) && has_handle() && !is_closing()) {
        if (g_shown_hook)
            g_shown_hook(*this);
        // The hook may have answered or closed the message; the loop is then skipped, as it would
        // have no open window to wait for.
        if (is_valid(this) && has_handle() && !is_closing())
            message_loop_run();
    }
    // The owner may have been destroyed while the message waited, so it is checked before it is
    // enabled again.
    if (away && is_valid(away))
        away->disabled_set(false);
    if (is_valid(this))
        result = modal_result_get();
    g_last_close = os::tick_count_get();
    wnd::messages_pump_noninput();
    return result;
}

int32_t MessageWindow::run(WindowBase* owner, const String& caption, const String& text, uint32_t flags)
{
    // The order matters: text_set uses the flags and owner stored here, and opens the window that
    // run_modal then waits on.
    owner_flags_set(owner, flags);
    text_set(caption, text);
    return run_modal();
}

int32_t MessageWindow::run_wide(WindowBase* owner, const String& caption, const String& text, uint32_t flags)
{
    owner_flags_set(owner, flags);
    text_set_wide(caption, text);
    return run_modal();
}

int32_t MessageWindow::run_with_answers(const String& caption, const String& text,
    const std::vector<String>& answers, uint32_t flags, WindowBase* owner)
{
    owner_flags_set(owner, flags);
    // The answers go in before the text, because text_set opens the window and would add an OK
    // button to an empty list.
    answers_from_list(answers);
    text_set(caption, text);
    return run_modal();
}

void MessageWindow::answer_close(int32_t answer)
{
    // The result is stored first, since run_modal reads it once the close has ended the loop.
    modal_result_set(answer);
    (void)close(CLOSE_FORCED | CLOSE_NO_FADE);
}

// ---- Operations of the window ----

void MessageWindow::build()
{
    // The base goes first, and the result is then reset to cancelled. Controls are attached here
    // rather than when they are added, because that may happen before the window exists.
    Window::build();
    modal_result_set(MESSAGE_ANSWER_CANCELLED);
    mnemonic_modifiers_set(0);
    // A size not given by the caller is 3.5 em, worked out now because the conversion takes the
    // window.
    if (m_icon_size <= 0)
        m_icon_size = em_pixels_get(ICON_SIZE_EM, this);
    if (m_icon)
        m_icon->window_set(this);
    if (m_flags & HEADING)
        m_heading.window_set(this);
    m_message.window_set(this);
    if (m_extra)
        m_extra->window_set(this);
    for (auto& box : m_check_boxes)
        box->window_set(this);
    if (m_divider)
        m_divider->window_set(this);
    if (m_answer_group)
        m_answer_group->window_set(this);
    for (auto& answer : m_answers)
        if (!answer->window_get())
            answer->window_set(this);
    if (m_flags & DELAYED_ANSWERS)
        answers_enable(false);
    // Both the answer delay and the timeout are measured from here. The timer ticks each 500 ms,
    // so either can take effect up to about that much late.
    m_open_time = os::tick_count_get();
    timer_set(TIMER_INTERVAL_MS, TIMER_MESSAGE_WINDOW);
}

void MessageWindow::activate_on_open()
{
    Window::activate_on_open();
    // Checked after the base call, which may have ended the window. With an answer group no single
    // answer is given the focus here.
    if (m_answers.empty() || (m_flags & ANSWER_GROUP) || !is_valid(this))
        return;
    // The default answer takes the focus, so that Enter gives it; the first when none is marked.
    ButtonControl* focused = m_answers.front().get();
    for (auto& answer : m_answers)
        if (answer->is_default_button()) {
            focused = answer.get();
            break;
        }
    focus_set(focused, true);
}

bool MessageWindow::close_query(uint32_t flags)
{
    return !(flags & CLOSE_REQUEST_REFUSED);
}

void MessageWindow::on_close()
{
    Window::on_close();
    // Written on every close, cancelled or not, from the first check box only.
    if (m_check_result && !m_check_boxes.empty())
        *m_check_result = m_check_boxes.front()->checked_get();
}

bool MessageWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_MESSAGE_COPY) {
        m_message.clipboard_copy(editbox_copy::WHOLE);
        return true;
    }
    // Command ids map straight to answers: the first id gives answer 0, the next one answer 1.
    if (id >= COMMAND_MESSAGE_ANSWER_FIRST && id <= COMMAND_MESSAGE_ANSWER_LAST) {
        answer_close(id - COMMAND_MESSAGE_ANSWER_FIRST);
        return true;
    }
    return Window::command(id, argument);
}

bool MessageWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & MODS;
    if (key == KEY_ESCAPE && mods == 0) {
        if (escape_closes())
            answer_close(MESSAGE_ANSWER_CANCELLED);
        // Escape is used up even when the window may not be closed, so it does not travel on to
        // the base class.
        return true;
    }
    if ((key == 'C' || key == 'c') && mods == MOD_CTRL_BIT) {
        m_message.clipboard_copy(0);
        return true;
    }
    if ((key == 'S' || key == 's') && mods == (MOD_ALT_BIT | MOD_SHIFT_BIT)) {
        m_message.selection_speak();
        return true;
    }
    if (key == key_function(4) && mods == MOD_ALT_BIT) {
        if (escape_closes())
            answer_close(MESSAGE_ANSWER_CANCELLED);
        return true; // swallowed otherwise
    }
    return Window::key_unhandled(key, modifiers);
}

bool MessageWindow::end_session_refuse()
{
    // If the base class refuses, the message stays open. Otherwise it closes with the session-end
    // answer, which callers can tell from a cancel, and the session may go on ending.
    if (Window::end_session_refuse())
        return true;
    answer_close(MESSAGE_ANSWER_SESSION_END);
    return false;
}

void MessageWindow::timer(uint32_t id)
{
    if (id != TIMER_MESSAGE_WINDOW) {
        Window::timer(id);
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: opened at 0xFFFFFF00 and now at
    // 0x100 gives 0x200, or 512 ms.
    const uint32_t elapsed = os::tick_count_get() - m_open_time;
    if ((m_flags & DELAYED_ANSWERS) && elapsed >= MESSAGE_ANSWER_DELAY_MS) {
        answers_enable(true);
        // Clearing the flag makes this happen once. CANCELLABLE, removed in owner_flags_set, is
        // not put back.
        m_flags &= ~DELAYED_ANSWERS;
    }
    if ((m_flags & (TIMEOUT_ZERO | TIMEOUT_ONE)) && elapsed >= MESSAGE_TIMEOUT_MS) {
        // TIMEOUT_ONE alone answers 1; TIMEOUT_ZERO, or both together, answers 0. The flags are
        // cleared before closing, so a further tick cannot answer twice, and the method returns at
        // once because the window is closing.
        const bool one = (m_flags & (TIMEOUT_ZERO | TIMEOUT_ONE)) == TIMEOUT_ONE;
        m_flags &= ~(TIMEOUT_ZERO | TIMEOUT_ONE);
        answer_close(one ? 1 : 0);
        return;
    }
    // With no delay or timeout pending the timer has nothing left to do; a plain message stops it
    // at the first tick.
    if (!(m_flags & (DELAYED_ANSWERS | TIMEOUT_ZERO | TIMEOUT_ONE)))
        timer_kill(TIMER_MESSAGE_WINDOW);
}

bool MessageWindow::button_pressed(Control* control)
{
    for (size_t i = 0; i < m_answers.size(); ++i)
        if (m_answers[i].get() == control) {
            // A help button counts as handled but gives no answer, so the message stays open
            // behind the help.
            if (!(m_answers[i]->flags_get() & button_flags::OPENS_HELP))
                answer_close(int32_t(i));
            return true;
        }
    return Window::button_pressed(control);
}

bool MessageWindow::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    const uint32_t mods = modifiers & MODS;
    // The same Escape rule as in key_unhandled, applied here to keys that reach a control.
    if (key == KEY_ESCAPE && mods == 0) {
        if (escape_closes())
            answer_close(MESSAGE_ANSWER_CANCELLED);
        return true;
    }
    if (mods == 0 && (key == KEY_LEFT || key == KEY_UP || key == KEY_RIGHT || key == KEY_DOWN)) {
        // Right and Down move the focus forward, Left and Up back. With a modifier held the arrows
        // go to the base class.
        focus_move(key == KEY_RIGHT || key == KEY_DOWN);
        return true;
    }
    return Window::control_key(control, key, modifiers);
}

// ---- LongMessageWindow ----

LongMessageWindow::LongMessageWindow()
{
    m_details.edit_flags |= editbox_flags::READ_ONLY;
    m_details.multi_line_set(true);
    m_details.edit_flags &= ~editbox_flags::NO_VERTICAL_BAR;
    m_details.edit_flags &= ~editbox_flags::LABEL_ABOVE;
}

LongMessageWindow::~LongMessageWindow()
{
    // m_details is destroyed before the base destructor runs, so the window has to let go of its
    // controls here, while that member still exists.
    controls_release();
}

void LongMessageWindow::details_set(const String& details, bool wide)
{
    if (wide)
        m_details.text_set_wide(details.data_wide());
    else
        m_details.text_set(details.data());
    // Text the editbox counts as blank is treated like none: the window fits its message and
    // layout_after_message leaves the pane out. Otherwise the window may grow.
    m_details_blank = m_details.text_blank_is();
    m_arrange_flags = m_details_blank ? ARRANGE_FIT_WINDOW : ARRANGE_GROW_WINDOW;
}

void LongMessageWindow::layout_after_message(ControlPositionList& list)
{
    if (m_details_blank)
        return;
    // The base build() attaches only its own controls, so the details pane joins the window at the
    // first layout that shows it.
    if (!m_details.window_get())
        m_details.window_set(this);
    ControlPosition entry;
    entry.control = &m_details;
    entry.flags = ROW_NEW;
    list.add(entry);
}

bool LongMessageWindow::control_key(Control* control, int32_t key, uint32_t modifiers)
{
    // Left to the editbox, so the arrows move within the details instead of moving the focus
    // between answers. Escape still goes to the message window.
    if (control == &m_details && key != KEY_ESCAPE)
        return false;
    return MessageWindow::control_key(control, key, modifiers);
}

int32_t LongMessageWindow::run_details(WindowBase* owner, const String& caption, const String& message,
    const String& details, uint32_t flags, bool wide)
{
    // prepare() would add the same OK button, but adding it here allows CANCELLABLE to go with it:
    // a lone OK may be dismissed with Escape.
    if (m_answers.empty()) {
        answer_ok_add(ANSWER_STYLE_IMAGE);
        flags |= CANCELLABLE;
    }
    if (!(wide ? details.length_wide() == 0 : details.is_empty())) {
        details_set(details, wide);
        // With details present the message's natural width no longer sets the window's width;
        // icon, answers, caption and heading still do.
        flags |= NOT_NATURAL_WIDTH;
    }
    return wide ? MessageWindow::run_wide(owner, caption, message, flags)
                : MessageWindow::run(owner, caption, message, flags);
}

int32_t LongMessageWindow::run(
    WindowBase* owner, const String& caption, const String& message, const String& details, uint32_t flags)
{
    return run_details(owner, caption, message, details, flags, false);
}

int32_t LongMessageWindow::run_wide(
    WindowBase* owner, const String& caption, const String& message, const String& details, uint32_t flags)
{
    return run_details(owner, caption, message, details, flags, true);
}

// ---- ControlMessageWindow ----

ControlMessageWindow::ControlMessageWindow(Control* control)
    : m_control(control && Control::is_valid(control) ? control : nullptr)
    , m_serial(m_control ? m_control->serial_get() : 0)
{
}

ControlMessageWindow::~ControlMessageWindow()
{
    // The serial shows whether this is still the control given to the constructor, and not another
    // one at the same address. The highlight is taken off in case the last blink left it on.
    if (m_control && Control::is_same(m_control, m_serial))
        m_control->highlight_set(false);
}

void ControlMessageWindow::build()
{
    LongMessageWindow::build();
    if (m_control && Control::is_same(m_control, m_serial))
        timer_set(CONTROL_BLINK_MS, TIMER_MESSAGE_BLINK);
}

void ControlMessageWindow::timer(uint32_t id)
{
    // Other ids go on to the base, which runs the answer delay and the timeout on its own timer.
    if (id != TIMER_MESSAGE_BLINK) {
        LongMessageWindow::timer(id);
        return;
    }
    // The control can disappear while the message is open; blinking then stops for good.
    if (!m_control || !Control::is_same(m_control, m_serial)) {
        timer_kill(TIMER_MESSAGE_BLINK);
        return;
    }
    // Flipped every 400 ms, so a full on and off cycle takes 800 ms.
    m_control->highlight_set(!m_control->state_has(control_state::HIGHLIGHTED));
}

// ---- One-call message boxes ----

namespace {

int32_t box_run(MessageWindow& window, const String& caption, const String& message, uint32_t flags,
    WindowBase* owner, uint32_t icon, bool wide)
{
    // The mask keeps other bits of the icon argument from switching on unrelated message flags.
    flags |= icon & ICON_MASK;
    return wide ? window.run_wide(owner, caption, message, flags)
                : window.run(owner, caption, message, flags);
}

} // namespace

void message_box_show(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.state_set(WINDOW_STATE_NO_EXIT, false);
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    // The result is dropped: with a single OK button, closing the window means the same as
    // pressing it.
    box_run(
        window, caption, message, flags | CLOSE_ALLOWED | CANCELLABLE | FIRST_DEFAULT, owner, icon, false);
}

void message_box_show_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answer_ok_add(ANSWER_STYLE_IMAGE);
    box_run(window, caption, message, flags | CLOSE_ALLOWED | CANCELLABLE | FIRST_DEFAULT, owner, icon, true);
}

// Here the message comes before the caption, unlike in the other boxes. Both are strings, so a
// swapped call compiles and shows them in each other's place.
bool message_box_ok_cancel(
    const String& message, const String& caption, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answer_ok_cancel_add();
    // Only OK, answer 0, gives true; Cancel, a closed window and the end of the session all give
    // false.
    return box_run(window, caption, message, flags | CANCELLABLE | FIRST_DEFAULT, owner, icon, false) == 0;
}

bool message_box_ok_cancel_wide(
    const String& message, const String& caption, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answer_ok_cancel_add();
    return box_run(window, caption, message, flags | CANCELLABLE | FIRST_DEFAULT, owner, icon, true) == 0;
}

bool message_box_retry_abort(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    // Retry has to be added first, as answer 0 is what returns true. Neither a default button nor
    // CANCELLABLE is added to the caller's flags.
    window.answer_retry_add(ANSWER_STYLE_IMAGE);
    window.answer_abort_add(ANSWER_STYLE_IMAGE);
    return box_run(window, caption, message, flags, owner, icon, false) == 0;
}

int32_t message_box_choose(const String& caption, const String& message, const std::vector<String>& answers,
    uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    // The result is an index into the caller's list, or one of the special answers for cancelled
    // and session end. An empty list gets an OK button, which returns 0.
    window.answers_from_list(answers);
    return box_run(window, caption, message, flags, owner, icon, false);
}

int32_t message_box_choose_wide(const String& caption, const String& message,
    const std::vector<String>& answers, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answers_from_list(answers);
    return box_run(window, caption, message, flags, owner, icon, true);
}

bool message_box_yes_no(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    // Without a Cancel answer or CANCELLABLE from the caller, the window is not made cancellable.
    // Only Yes, answer 0, returns true.
    window.answer_yes_no_add();
    return box_run(window, caption, message, flags | FIRST_DEFAULT, owner, icon, false) == 0;
}

bool message_box_yes_no_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answer_yes_no_add();
    return box_run(window, caption, message, flags | FIRST_DEFAULT, owner, icon, true) == 0;
}

int32_t message_box_yes_no_cancel_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon)
{
    MessageWindow window;
    window.answer_yes_no_add();
    window.answer_cancel_add(ANSWER_STYLE_IMAGE);
    // Escape, Alt+F4 and the caption's close button answer Cancel.
    const int32_t answer
        = box_run(window, caption, message, flags | CANCELLABLE | FIRST_DEFAULT, owner, icon, true);
    // Button indices are turned into 1 for Yes and 0 for No. The Cancel button's own index 2 falls
    // through to MESSAGE_ANSWER_CANCELLED, the same value Escape gives, while the session-end
    // answer is passed on unchanged.
    if (answer == 0)
        return 1;
    if (answer == 1)
        return 0;
    return answer == MESSAGE_ANSWER_SESSION_END ? MESSAGE_ANSWER_SESSION_END : MESSAGE_ANSWER_CANCELLED;
}
