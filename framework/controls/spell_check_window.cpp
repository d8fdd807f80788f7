// The spell check's window beside a misspelled word.

#include "framework/controls/spell_check_window.h"

#include "framework/controls/row_layout.h"
#include "framework/persistence/ini_archive.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/path.h"
#include "framework/window/menu.h"

#include <cmath>

namespace {

// Shows a misspelled word with its suggestions and turns the user's choice into a command number.
// The caller sets the word, suggestions and rectangle, then modal_run opens the window, runs the
// message loop and returns the result that command or list_notification stored before closing.
// position_restore reads the settings file, close_blocked writes the size while the window still
// has its handle, and modal_run writes the position after the loop. An empty m_settings_path turns
// all of this file access off.
constexpr int32_t SIZE_CHARS = 70;
constexpr int32_t SIZE_LINES = 10;

} // namespace

Size spell_check_window_size(int32_t stored_width, int32_t stored_height, double em_width, int32_t em_height)
{
    // One small dimension discards both, so a stored 300 x 40 is not used. With an em_width of 7.5
    // and an em_height of 16 the result is 525 x 160.
    if (stored_width <= 50 || stored_height <= 40)
        return { std::max(1, int32_t(std::lround(SIZE_CHARS * em_width))),
            std::max(1, SIZE_LINES * em_height) };
    return { stored_width, stored_height };
}

SpellCheckWindow::SpellCheckWindow(const String& engine_folder)
{
    if (engine_folder.length() > 0)
        m_settings_path = path_join(engine_folder, "vorlex.ini");
    class_name_set("Corvane Window/W");
    title_set("Spell Check");
    help_topic_set("corvane.yrfc", "spell checker");
    state2_set(WINDOW_STATE2_ESCAPE_CLOSES, true);
    size_default_set(SIZE_CHARS, SIZE_LINES);
}

SpellCheckWindow::~SpellCheckWindow()
{
    // The controls are members and are destroyed before the Window base, so they are detached here
    // while both sides are still whole.
    for (Control* control : std::initializer_list<Control*> {
             &m_word, &m_change, &m_suggestions, &m_add, &m_ignore_all, &m_ignore, &m_stop })
        control->window_set(nullptr);
}

void SpellCheckWindow::word_set(const String& word)
{
    // Set before the field's text, so that a change report raised by text_set would already
    // compare with the new word.
    m_word_first = word;
    m_word.text_set(word.data());
    controls_enable_update();
}

void SpellCheckWindow::suggestions_set(const std::vector<String>& suggestions)
{
    m_suggestion_texts = suggestions;
    m_suggestions.clear();
    for (const String& text : suggestions)
        m_suggestions.entry_insert(text, LIST_ID_NONE, String(), 0);
}

void SpellCheckWindow::word_rect_set(const Rect& rect)
{
    placement_anchor_set(rect, ANCHOR_KEEP_HORIZONTAL);
}

void SpellCheckWindow::build()
{
    Window::build();
    // Opening puts the original word back in the field, whatever was typed there before.
    m_word.text_set(m_word_first.data());
    m_word.window_set(this);
    m_change.setup(" Change ", nullptr, COMMAND_SPELL_CHANGE, nullptr);
    m_change.window_set(this);
    m_suggestions.heading_set("Suggestions");
    m_suggestions.window_set(this);
    m_add.setup("Add", nullptr, COMMAND_SPELL_ADD, nullptr);
    m_ignore_all.setup("Ignore All", nullptr, COMMAND_SPELL_IGNORE_ALL, nullptr);
    m_ignore.setup("Ignore", nullptr, COMMAND_SPELL_IGNORE, nullptr);
    m_stop.setup("Stop", nullptr, COMMAND_SPELL_STOP, nullptr);
    for (ButtonControl* button : { &m_add, &m_ignore_all, &m_ignore, &m_stop })
        button->window_set(this);
    controls_enable_update();
}

void SpellCheckWindow::after_layout()
{
    if (!has_handle())
        return;
    // ROW_NEW starts a row: the word and Change share the first, the suggestions take the second
    // with the spare height, and the four answer buttons fill the third.
    control_row_arrange(0x200,
        { { &m_word, 0 }, { &m_change, ROW_FIXED_WIDTH }, { &m_suggestions, ROW_NEW | ROW_STRETCH_VERTICAL },
            { &m_add, ROW_NEW | ROW_COLLECT_BUTTONS }, { &m_ignore_all, ROW_FIXED_WIDTH },
            { &m_ignore, ROW_FIXED_WIDTH }, { &m_stop, ROW_FIXED_WIDTH } });
}

void SpellCheckWindow::controls_enable_update()
{
    // Change is on only while the field differs from the word first set: editing "teh" to "the"
    // enables it, typing "teh" again disables it.
    m_change.enabled_set(m_word.text_get() != m_word_first);
}

void SpellCheckWindow::editbox_changed(Control*)
{
    controls_enable_update();
}

bool SpellCheckWindow::list_notification(Control* control, int32_t code)
{
    if (control != &m_suggestions)
        return Window::list_notification(control, code);
    const int32_t current = m_suggestions.current_index_get();
    // The suggestion is copied before the double-click test, so word_get already gives it when
    // modal_run returns COMMAND_SPELL_CHANGE.
    if (current >= 0)
        m_word.text_set(m_suggestions.entry_text_get(current).data());
    if (code == LIST_REASON_DOUBLE_CLICK) {
        modal_result_set(COMMAND_SPELL_CHANGE);
        (void)close(0);
        return true;
    }
    controls_enable_update();
    return true;
}

bool SpellCheckWindow::command(int32_t id, os::LParam argument)
{
    // The test relies on the answers being consecutive, 12910 to 12914. The auto-position command,
    // 12915, lies just outside, so it does not close the window.
    if (id >= COMMAND_SPELL_ADD && id <= COMMAND_SPELL_STOP) {
        modal_result_set(id);
        (void)close(0);
        return true;
    }
    if (id == COMMAND_SPELL_AUTO_POSITION)
        return true; // the menu option flips the bound option itself
    return Window::command(id, argument);
}

void SpellCheckWindow::window_menu_extend(Menu& menu)
{
    // The menu works on m_auto_position through this pointer, so the window must outlive the menu.
    menu.check_option_add("Auto-position", COMMAND_SPELL_AUTO_POSITION, &m_auto_position, 0);
}

void SpellCheckWindow::settings_exchange(bool saving)
{
    if (m_settings_path.length() == 0)
        return;
    INI_Archive archive;
    archive.file_set(m_settings_path);
    archive.storing_set(saving);
    // When the section cannot be entered, the options keep their present values.
    if (!archive.enter_path(m_section.data()))
        return;
    options_exchange(archive);
    archive.bool_exchange("AutoPos", m_auto_position);
}

void SpellCheckWindow::peer_sync(bool saving, char)
{
    settings_exchange(saving);
}

void SpellCheckWindow::position_restore()
{
    if (!has_handle())
        return;
    // Read first, because the stored auto-position option decides which branch below is taken.
    settings_exchange(false);
    DefaultPlacement& placement = placement_default_get();
    if (m_auto_position && placement.kind == PLACEMENT_ANCHOR) {
        // Zeros stand for a missing file or key and make spell_check_window_size fall back to the
        // default size.
        int32_t width = 0;
        int32_t height = 0;
        if (m_settings_path.length() > 0) {
            width = ini_read_int(m_section.data(), m_width_key.data(), 0, m_settings_path);
            height = ini_read_int(m_section.data(), m_height_key.data(), 0, m_settings_path);
        }
        const Size client
            = spell_check_window_size(width, height, control_char_width_get(), control_font_height_get());
        // The stored size is the client area, so the frame is added: a client width of 525 with 8
        // pixels at each side gives 541.
        const os::Rect frame = frame_thickness_get();
        placement.pixel_size
            = { client.width + frame.left + frame.right, client.height + frame.top + frame.bottom };
        placement_default_apply();
        return;
    }
    String position;
    if (m_settings_path.length() > 0
        && ini_read_string_if_present(&position, m_section.data(), m_position_key.data(), m_settings_path)
        && position_text_apply(position))
        return;
    // Checked again because applying a position may have run handlers that closed the window.
    if (!is_valid(this) || !has_handle())
        return;
    size_default_set(SIZE_CHARS, SIZE_LINES);
    placement_default_apply();
}

// Never blocks the close; it serves as the last moment when the client size and position can still
// be read.
bool SpellCheckWindow::close_blocked()
{
    if (m_settings_path.length() > 0 && has_handle()) {
        const Size client = client_size_get();
        ini_write_int(m_section.data(), m_width_key.data(), client.width, m_settings_path);
        ini_write_int(m_section.data(), m_height_key.data(), client.height, m_settings_path);
    }
    // The handle is gone once the modal run ends: the position is taken now and written then.
    if (has_handle())
        m_position_at_close = position_text_get();
    settings_exchange(true);
    return false;
}

int32_t SpellCheckWindow::modal_run(WindowBase* owner)
{
    // Cleared so that closing without an answer returns 0, not the answer of an earlier run.
    modal_result_set(0);
    m_position_at_close = String();
    // A window that is already open is used as it is, without a new parent or style.
    if (!has_handle()) {
        uint32_t style = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE | OPEN_NO_MAXIMIZE;
        // Without a valid owner that has a handle, the window opens without OPEN_MODAL.
        if (owner && is_valid(owner) && owner->has_handle()) {
            parent_set(owner->modal_child_get());
            style |= OPEN_MODAL;
        }
        if (!open(style))
            return 0;
    }
    after_layout();
    open_activate();
    focus_set(&m_word, true);
    // Opening and focusing can run handlers, so the loop starts only if the window is still there
    // and not closing.
    if (is_valid(this) && has_handle() && !is_closing())
        message_loop_run();
    // After the loop the object itself may be gone; no member may be touched before this check.
    if (!is_valid(this))
        return 0;
    if (m_settings_path.length() > 0) {
        ini_write_bool(m_section.data(), "AutoPos", m_auto_position, m_settings_path);
        if (!m_auto_position) {
            // An empty text means no position was taken at closing, and the one stored earlier
            // stays.
            if (m_position_at_close.length() > 0)
                ini_write_string(
                    m_section.data(), m_position_key.data(), m_position_at_close.data(), m_settings_path);
        }
    }
    return modal_result_get();
}
