#pragma once
// Message windows: every question and notice of the framework. A MessageWindow is a modal Window with
// an optional heading, the message in a static text pane, optional check boxes and a row of answer
// buttons; running it answers the index of the answer chosen (0 for the first), -1 when it was
// cancelled (Esc, Alt+F4, the Close button) and -2 when the session ended. LongMessageWindow adds a
// scrolling details pane under the message. The message_box_ functions build, run and destroy one in a
// single call.
//
// Answer labels use the button notation: a backquote marks the mnemonic ("`OK"), and "~!~" splits off
// a balloon text ("Keep~!~Keeps the file as it is"). In a message window plain letters are mnemonics.

#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/window.h"

#include <memory>
#include <vector>

class ButtonControl;
class CheckboxControl;
class CommandImage;
class DividerControl;
class GroupboxControl;

// Message-window flags.
namespace message_flags {
inline constexpr uint32_t CENTERED_ANSWERS = 0x1; // answers centred, all as wide as the widest
inline constexpr uint32_t BACKSLASH_BREAKS = 0x2; // the backslash is an extra line-break point
inline constexpr uint32_t FIRST_DEFAULT = 0x4; // the first answer is the default button
inline constexpr uint32_t CANCELLABLE = 0x10; // Esc and Alt+F4 close with -1
inline constexpr uint32_t HEADING = 0x20; // the message's first line is a heading
inline constexpr uint32_t DELAYED_ANSWERS = 0x80; // the answers are usable 3 s after opening
inline constexpr uint32_t TIMEOUT_ZERO = 0x100; // closes by itself after 30 s (answer 0)
inline constexpr uint32_t TIMEOUT_ONE = 0x200; // alone: closes by itself after 30 s with answer 1
inline constexpr uint32_t SILENT = 0x400; // no sound on opening
inline constexpr uint32_t ANSWER_STYLE = 0x800; // button style bit 1 on every answer
inline constexpr uint32_t CLOSE_ALLOWED = 0x1000; // like CANCELLABLE for the preparation
inline constexpr uint32_t CENTER_TEXT = 0x2000; // heading and message centred
inline constexpr uint32_t SHOW_ACTIVATE_CHAIN = 0x4000; // shown with its owner chain activated
inline constexpr uint32_t SHOW_NO_ACTIVATE = 0x8000; // shown without activation
inline constexpr uint32_t NORMAL_ANSWER_FONT = 0x10000; // answers in the normal control font
inline constexpr uint32_t NO_DIVIDER = 0x20000; // no line above the answers
inline constexpr uint32_t ANSWER_GROUP = 0x40000; // icon-style answers inside a group box
inline constexpr uint32_t NOT_NATURAL_WIDTH = 0x80000; // not sized to the message's natural width
inline constexpr uint32_t SIZE_CLASS = 0x600000; // width limit / default size class
inline constexpr uint32_t ICON_MASK = 0x3800000; // icon and sound kind
inline constexpr uint32_t ICON_ERROR = WindowBase::MESSAGE_ICON_ERROR;
inline constexpr uint32_t ICON_INFORMATION = WindowBase::MESSAGE_ICON_INFORMATION;
inline constexpr uint32_t ICON_WARNING = 0x1800000;
inline constexpr uint32_t ICON_QUESTION = 0x2000000;
inline constexpr uint32_t ICON_STOP = 0x2800000;
inline constexpr uint32_t ICON_WARNING_2 = 0x3000000;
inline constexpr uint32_t ICON_INFORMATION_2 = 0x3800000;
inline constexpr uint32_t WRAP_DIVISOR = 0xc000000; // wrap divisor 3, 4 or 5 instead of 2
inline constexpr uint32_t NARROWER = 0x20000000; // the message two thirds as wide
inline constexpr uint32_t WIDER = 0x40000000; // the message one and a half times as wide
} // namespace message_flags

inline constexpr int32_t MESSAGE_ANSWER_CANCELLED = -1;
inline constexpr int32_t MESSAGE_ANSWER_SESSION_END = -2;
inline constexpr int32_t COMMAND_MESSAGE_COPY = 11219;
inline constexpr int32_t COMMAND_MESSAGE_ANSWER_FIRST = 11287; // 11287..11296 choose the answers 0..9
inline constexpr int32_t COMMAND_MESSAGE_ANSWER_LAST = 11296;
inline constexpr int32_t COMMAND_MUTE_MESSAGE_SOUNDS = 14104;
inline constexpr uint32_t TIMER_MESSAGE_WINDOW = 11117;
inline constexpr uint32_t TIMER_MESSAGE_BLINK = 11065;
inline constexpr uint32_t MESSAGE_ANSWER_DELAY_MS = 3000;
inline constexpr uint32_t MESSAGE_TIMEOUT_MS = 30000;

// What an answer button shows: a label (with the button notation), balloon texts, an image and a glyph.
struct MessageAnswer {
    String label;
    String balloon;
    String balloon_extra;
    CommandImage* image = nullptr; // borrowed
    int32_t glyph = 0;
    bool wide = false; // the texts are UTF-16
};

// Styles of the preset answers.
inline constexpr int32_t ANSWER_STYLE_PLAIN = 0;
inline constexpr int32_t ANSWER_STYLE_IMAGE = 1; // the stock image
inline constexpr int32_t ANSWER_STYLE_GLYPH = 2; // a glyph instead

class MessageWindow : public Window {
public:
    MessageWindow();
    ~MessageWindow() override;

    // ---- Answers ----
    ButtonControl* answer_add(const MessageAnswer& answer);
    ButtonControl* answer_add_wide(const MessageAnswer& answer);
    ButtonControl* answer_ok_add(int32_t style);
    ButtonControl* answer_cancel_add(int32_t style);
    ButtonControl* answer_yes_add(int32_t style);
    ButtonControl* answer_no_add(int32_t style);
    ButtonControl* answer_retry_add(int32_t style);
    ButtonControl* answer_abort_add(int32_t style);
    ButtonControl* answer_continue_add(int32_t style);
    ButtonControl* answer_ignore_add(int32_t style);
    ButtonControl* answer_help_add(int32_t style, const String& topic);
    void answer_ok_cancel_add();
    void answer_yes_no_add();
    void answers_from_list(const std::vector<String>& labels);
    void answers_enable(bool enable);
    int32_t answer_count() const { return int32_t(m_answers.size()); }
    ButtonControl* answer_get(int32_t index) const;

    // ---- Contents ----
    CheckboxControl* check_box_add(const String& text, bool* result, const String& balloon);
    CheckboxControl* check_box_get(int32_t index) const;
    void check_boxes_per_row_set(int32_t count) { m_check_boxes_per_row = std::max(1, count); }
    void spacer_set(double size);
    // An extra control under the message (borrowed; the caller keeps it alive while the window runs).
    void extra_control_set(Control* control);
    void position_set(const Rect& rect) { m_position = rect; }
    void icon_size_set(int32_t pixels) { m_icon_size = pixels; }
    void wrap_width_set(int32_t pixels) { m_wrap_width = pixels; }
    int32_t wrap_divisor_get() const { return m_wrap_divisor; }
    void arrange_flags_set(uint32_t flags) { m_arrange_flags = flags; }
    uint32_t arrange_flags_get() const { return m_arrange_flags; }
    uint32_t flags_get() const { return m_flags; }
    void flags_set(uint32_t flags) { m_flags = flags; }
    // The icon kind of the flags (0 for none).
    uint32_t icon_kind_get() const { return m_flags & message_flags::ICON_MASK; }
    StaticEditbox& heading_pane() { return m_heading; }
    StaticEditbox& message_pane() { return m_message; }
    // The system sound of an icon kind ("" for none).
    static const char* icon_sound_get(uint32_t kind);

    // ---- Running ----
    // Takes the owner (the last of its modal chain) and the flags. An owner away from the screen
    // (owner_chain_away) is not taken: the window stands alone, and the owner is disabled while it runs.
    void owner_flags_set(WindowBase* owner, uint32_t flags);
    // Whether the window or one of its owners is minimised, hidden or not shown yet.
    static bool owner_chain_away(WindowBase* owner);
    void text_set(const String& caption, const String& text);
    void text_set_wide(const String& caption, const String& text);
    int32_t run_modal();
    int32_t run(WindowBase* owner, const String& caption, const String& text, uint32_t flags);
    int32_t run_wide(WindowBase* owner, const String& caption, const String& text, uint32_t flags);
    int32_t run_with_answers(const String& caption, const String& text, const std::vector<String>& answers,
        uint32_t flags, WindowBase* owner);
    // Closes the window with an answer.
    void answer_close(int32_t answer);
    // The owner the window was opened on (null when it runs unowned).
    WindowBase* owner_window_get() const { return m_owner_window; }
    // The message's wrap width as the layout last computed it.
    int32_t message_wrap_width_get() const { return m_message_wrap; }

    // ---- Operations of WindowBase and Window ----
    void activate_on_open() override;
    bool close_query(uint32_t flags) override;
    void on_close() override;
    bool command(int32_t id, os::LParam argument) override;
    void build() override;
    bool key_unhandled(int32_t key, uint32_t modifiers) override;
    bool end_session_refuse() override;
    void timer(uint32_t id) override;
    bool button_pressed(Control* control) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;

    // ---- Added operations ----
    // The answer a run takes when nobody can answer (framework_unattended_get): Cancel when the window
    // can be cancelled, else the default answer (the first when none is marked).
    virtual int32_t unattended_answer_get() const;
    virtual int32_t icon_size_get() const { return m_icon_size; }
    virtual void layout_begin(ControlPositionList&) { }
    virtual void layout_after_icon(ControlPositionList&) { }
    virtual void layout_after_heading(ControlPositionList&) { }
    virtual void layout_after_message(ControlPositionList&) { }
    virtual void layout_after_check_boxes(ControlPositionList&) { }
    virtual void layout_end(ControlPositionList&) { }

    // ---- The icon: an image control (image_control.h) left of the message ----
    // Replaces the icon by a new image control showing the picture (borrowed); null leaves no icon.
    void image_set(CommandImage* image);
    // The caller's picture (borrowed), shown as the icon in place of the stock picture of the flags'
    // icon kind when the window is run; null leaves the kind's picture.
    void caller_image_set(CommandImage* image) { m_caller_image = image; }
    // The icon's image control; null when the window has no icon.
    class CommandImageControl* icon_get() const { return m_icon.get(); }
    // The icon's margins in control-font sizes.
    Margins icon_margins_get() const
    {
        return Margins { m_icon_margin_left, m_icon_margin_top, m_icon_margin_right, m_icon_margin_bottom };
    }
    // The stock picture of an icon kind (null for none).
    static CommandImage* icon_image_get(uint32_t kind);

protected:
    // After the text: default answer, panes, divider, the handle, the size, showing and the sound.
    void prepare();
    // Builds the message layout and hands it to the row layout.
    void message_layout();
    bool escape_closes() const { return (m_flags & message_flags::CANCELLABLE) != 0; }

    std::vector<std::unique_ptr<ButtonControl>> m_answers;
    uint32_t m_flags = 0;
    uint32_t m_arrange_flags = ARRANGE_FIT_WINDOW;
    uint32_t m_open_time = 0;
    bool* m_check_result = nullptr;
    int32_t m_check_boxes_per_row = 1;
    Rect m_position { int32_t(0x80000000), int32_t(0x80000000), int32_t(0x80000000), int32_t(0x80000000) };
    int32_t m_icon_size = 0;
    int32_t m_wrap_divisor = 2;
    int32_t m_cancel_answer = -1; // the first answer labelled "Cancel", -1 for none
    int32_t m_wrap_width = 0;
    int32_t m_message_wrap = 0;
    StaticEditbox m_heading;
    StaticEditbox m_message;
    std::unique_ptr<Control> m_extra_owned;
    Control* m_extra = nullptr;
    std::vector<std::unique_ptr<CheckboxControl>> m_check_boxes;
    std::unique_ptr<DividerControl> m_divider;
    std::unique_ptr<GroupboxControl> m_answer_group;
    // The icon's margins in control-font sizes (left, top, right, bottom).
    double m_icon_margin_left = 0.4;
    double m_icon_margin_top = 0.4;
    double m_icon_margin_right = 0.2;
    double m_icon_margin_bottom = 0.4;
    bool m_answer_group_filled = false;
    WindowBase* m_owner_window = nullptr;
    // The owner asked for when it was away from the screen and the window runs unowned (null else).
    WindowBase* m_away_owner = nullptr;
    // The icon (image_set).
    std::unique_ptr<CommandImageControl> m_icon;
    CommandImage* m_caller_image = nullptr;
};

// A message window with a scrolling details pane under the message.
class LongMessageWindow : public MessageWindow {
public:
    LongMessageWindow();
    ~LongMessageWindow() override;
    void details_set(const String& details, bool wide);
    EditboxControl& details_pane() { return m_details; }
    using MessageWindow::run;
    using MessageWindow::run_wide;
    int32_t run(WindowBase* owner, const String& caption, const String& message, const String& details,
        uint32_t flags);
    int32_t run_wide(WindowBase* owner, const String& caption, const String& message, const String& details,
        uint32_t flags);
    void layout_after_message(ControlPositionList& list) override;
    bool control_key(Control* control, int32_t key, uint32_t modifiers) override;

private:
    int32_t run_details(WindowBase* owner, const String& caption, const String& message,
        const String& details, uint32_t flags, bool wide);
    EditboxControl m_details;
    bool m_details_blank = true;
};

// A long message window about one control, which blinks while the message is shown.
class ControlMessageWindow : public LongMessageWindow {
public:
    explicit ControlMessageWindow(Control* control);
    ~ControlMessageWindow() override;
    void build() override;
    void timer(uint32_t id) override;

private:
    Control* m_control = nullptr;
    int32_t m_serial = 0;
};

// ---- One-call message boxes (`icon` is an icon kind of message_flags, 0 for none) ----
void message_box_show(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);
void message_box_show_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);
bool message_box_ok_cancel(
    const String& message, const String& caption, uint32_t flags, WindowBase* owner, uint32_t icon);
bool message_box_ok_cancel_wide(
    const String& message, const String& caption, uint32_t flags, WindowBase* owner, uint32_t icon);
bool message_box_retry_abort(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);
int32_t message_box_choose(const String& caption, const String& message, const std::vector<String>& answers,
    uint32_t flags, WindowBase* owner, uint32_t icon);
// The same with a UTF-16 caption and message (the answers stay narrow).
int32_t message_box_choose_wide(const String& caption, const String& message,
    const std::vector<String>& answers, uint32_t flags, WindowBase* owner, uint32_t icon);
bool message_box_yes_no(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);
bool message_box_yes_no_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);
int32_t message_box_yes_no_cancel_wide(
    const String& caption, const String& message, uint32_t flags, WindowBase* owner, uint32_t icon);

// The tick count of the last modal close of a message window (0 before the first).
uint32_t message_window_last_close_get();
// How many message windows have run in this process (shown, or answered at once in an unattended run).
int32_t message_windows_run_count();

// A hook tests use to watch every message window as it runs: called once the window is shown, before
// its modal loop starts (null: none).
using MessageWindowShownHook = void (*)(MessageWindow& window);
void message_window_shown_hook_set(MessageWindowShownHook hook);
