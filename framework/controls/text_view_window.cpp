// The text view window: its pane, its buttons, its layout and default size, and its commands.

#include "framework/controls/text_view_window.h"

#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/code_page.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/printing.h"
#include "framework/drawing/text_box.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <atomic>

namespace {

// Null until text_view_save_dialog_set supplies a dialog; save_as_run answers a null with the
// NOT_AVAILABLE message instead of a save.
std::atomic<TextSaveDialog> g_save_dialog { nullptr };
TextViewShownHook g_shown_hook = nullptr;

const char* const NOT_AVAILABLE = "Sorry, this feature is not available.";

// Copies the text byte by byte and leaves out each backquote, so "Sa`ve" gives "Save". A null
// pointer gives an empty string, which button_add relies on when a button has no text.
String backquotes_removed(const char* text)
{
    String out;
    for (const char* p = text; p && *p; ++p)
        if (*p != '`')
            out.append_bytes(p, 1);
    return out;
}

} // namespace

// The pane's own entry and a separator go in before the base class adds its entries.
// TextViewWindow::command carries out the external editor command.
bool TextViewPane::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    menu.option_add(String("Open in external editor"), COMMAND_TEXT_EXTERNAL_EDITOR, nullptr, 0);
    menu.separator_add();
    return ScrolledEditbox::context_menu_options(menu, point, flags);
}

void text_view_save_dialog_set(TextSaveDialog dialog)
{
    g_save_dialog = dialog;
}

// The hook runs in text_report_show, once the window is open and before its message loop starts; a
// null hook is skipped.
void text_view_shown_hook_set(TextViewShownHook hook)
{
    g_shown_hook = hook;
}

TextViewWindow::TextViewWindow()
{
    using namespace editbox_flags;
    m_pane.multi_line_set(true);
    // A viewer is the default state; setup clears both flags again when EDITABLE is passed.
    m_pane.edit_flags |= READ_ONLY | VIEWER;
    // The margins scale with the font size, and 10 stands in when the font reports no positive
    // size. A size of 10 gives margins of 3 and 2.5.
    const double points = m_pane.font_get().size > 0 ? m_pane.font_get().size : 10;
    m_pane.text_box.margins = Margins { 0.3 * points, 0.25 * points, 0.3 * points, 0.25 * points };
    state2_set(WINDOW_STATE2_ESCAPE_CLOSES | WINDOW_STATE2_NO_BALLOON_OFFER, true);
    hotkey_add('A', INPUT_CTRL, COMMAND_TEXT_SELECT_ALL);
    hotkey_add('P', INPUT_CTRL, COMMAND_TEXT_PRINT);
    hotkey_add('S', INPUT_ALT | INPUT_SHIFT, COMMAND_TEXT_READ_ALOUD);
    hotkey_add('S', INPUT_CTRL | INPUT_SHIFT, COMMAND_TEXT_SAVE_AS);
}

// The controls are released here because m_pane and m_buttons are destroyed only after this body
// ends, and the window must have let go of them by then.
TextViewWindow::~TextViewWindow()
{
    controls_release_and_close();
}

// An index outside the list, negative ones included, gives null. The window keeps ownership of the
// button returned.
ButtonControl* TextViewWindow::button_get(int32_t index) const
{
    return index >= 0 && index < button_count() ? m_buttons[size_t(index)].get() : nullptr;
}

ButtonControl* TextViewWindow::button_add(
    const char* text, int32_t command, const char* balloon, CommandImage* image, const char* third)
{
    auto button = std::make_unique<ButtonControl>();
    if (text)
        button->text_set(text);
    // TEXT_VIEW_BUTTON_INDEX makes the button's position its command. The count is read before the
    // button joins the list, so the first button gets 0 and the third gets 2.
    button->command_set(BUTTON_CLICK, command == TEXT_VIEW_BUTTON_INDEX ? button_count() : command);
    if (balloon && *balloon)
        button->balloon_help_set(backquotes_removed(text).data(), balloon, third, 0);
    button->image_set(image);
    // On an open window the button is attached at once; otherwise build() attaches it later.
    if (has_handle())
        button->window_set(this);
    // The list holds owning pointers, so the raw pointer returned stays good when the list grows
    // and moves its elements.
    m_buttons.push_back(std::move(button));
    return m_buttons.back().get();
}

ButtonControl* TextViewWindow::copy_button_add()
{
    return button_add("Copy", COMMAND_COPY_TEXT, "Copy the text to the clipboard.", nullptr, nullptr);
}

ButtonControl* TextViewWindow::print_button_add()
{
    // Adding this button also changes the pane: bit 0x8000 of its edit flags is cleared and the
    // other bits are kept.
    m_pane.edit_flags &= ~0x8000u;
    return button_add("Print", COMMAND_TEXT_PRINT, "Print the text.", nullptr, nullptr);
}

ButtonControl* TextViewWindow::save_as_button_add()
{
    return button_add("Save As", COMMAND_TEXT_SAVE_AS, "Save the text to a file.", nullptr, nullptr);
}

ButtonControl* TextViewWindow::exit_button_add()
{
    return button_add("Exit", COMMAND_TEXT_EXIT, "Close the window.", nullptr, nullptr);
}

// COMMAND_TEXT_HELP has no case in command() and so passes to Window::command; the help flag,
// document and topic are kept on the button itself.
ButtonControl* TextViewWindow::help_button_add(const String& topic)
{
    ButtonControl* button = button_add("Help", COMMAND_TEXT_HELP, "Display the help file.", nullptr, nullptr);
    button->flags_set(button_flags::OPENS_HELP, true);
    button->help_topic_set(help_document_get(), topic);
    return button;
}

// Fills the pane and adds the buttons before the window is opened, because the default size is
// computed from the text, the title and the buttons. Sizing, layout and showing follow, in that
// order. Nothing is returned: after a failed open the window simply has no handle, which
// text_report_show tests.
void TextViewWindow::setup(WindowBase* owner, const String& title, const String& text, uint32_t flags)
{
    using namespace text_view_flags;
    // The owner is replaced by what its modal_child_get returns. An owner that is invalid or has
    // no handle counts as none, and is_valid is asked before anything is called through the
    // pointer.
    owner = owner && is_valid(owner) && owner->has_handle() ? owner->modal_child_get() : nullptr;
    m_view_flags = flags;
    if (flags & BACKSLASH_BREAKS)
        m_pane.text_box.break_after = [](int32_t unit) { return unit == '\\'; };
    if (flags & CENTERED)
        m_pane.text_box.alignment_set(97);
    if (flags & PANE_FLAG_1000)
        m_pane.edit_flags |= editbox_flags::NO_VERTICAL_BAR;
    if (flags & NO_WORD_WRAP)
        m_pane.word_wrap_set(false);
    if (flags & NEVER_FOCUS_PANE)
        m_pane.tabstop_set(false);
    if (flags & EDITABLE)
        m_pane.edit_flags &= ~(editbox_flags::READ_ONLY | editbox_flags::VIEWER);
    if (flags & COPY_BUTTON)
        copy_button_add();
    if (flags & PRINT_BUTTON)
        print_button_add();
    if (flags & SAVE_AS_BUTTON)
        save_as_button_add();
    if (flags & EXIT_BUTTON)
        exit_button_add();
    // A narrow text that begins with the UTF-16 byte-order mark is UTF-16.
    const bool marked = !(flags & WIDE_TEXT) && text.length() >= 2 && uint8_t(text.data()[0]) == 0xFF
        && uint8_t(text.data()[1]) == 0xFE;
    if (marked) {
        String wide;
        // Skips the two mark bytes and counts the rest in 16-bit units: 10 bytes give (10 - 2) / 2
        // = 4 units, and an odd last byte is dropped.
        wide.assign_wide(reinterpret_cast<const char16_t*>(text.data() + 2), (text.length() - 2) / 2);
        m_pane.text_set_wide_units(wide.data_wide(), wide.length_wide());
    } else if (flags & WIDE_TEXT) {
        m_pane.text_set_wide_units(text.data_wide(), text.length_wide());
    } else {
        m_pane.text_set(text.data());
    }
    title_set(title);
    // A window that is already open is reused: its text and title change, but it is not opened or
    // given a parent again.
    if (!has_handle()) {
        uint32_t style
            = OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_MINIMIZE_BOX | OPEN_MAXIMIZE_BOX | OPEN_SIZABLE;
        if (owner) {
            parent_set(owner);
            style |= OPEN_MODAL;
        }
        if (!open(style))
            return;
        // A text view does not keep the role of main framework window, so the role is cleared if
        // it holds it after opening.
        if (main_framework_window_get() == this)
            main_framework_window_set(nullptr);
    }
    // The default size is applied only the first time, so a later setup on the same window leaves
    // its current size alone.
    if (!m_sized) {
        m_sized = true;
        size_default_apply();
    }
    after_layout();
    if (flags & ACTIVATE_CHAIN) {
        show(true);
        // The owner is activated first and this window after it, so that the text view ends up as
        // the active one.
        if (owner)
            owner->activate();
        activate();
    } else {
        open_activate();
    }
    if (!(flags & NEVER_FOCUS_PANE))
        focus_set(&m_pane, true);
}

void TextViewWindow::size_default_apply()
{
    // The default size: every line of the text whole (as the pane shows it, in its font) within 0.9
    // of the work area, the caption and the buttons; the text's height within four lines and 0.9 of
    // the work area.
    const Rect work = work_area_get();
    const os::Rect frame = frame_thickness_get();
    // The work area's edges are inclusive, hence the + 1. With a width of 1920 and frame sides of
    // 8 each, the limit is 1728 - 16 = 1712 for the client area.
    const int32_t most_width = int32_t(0.9 * (work.right - work.left + 1)) - frame.left - frame.right;
    const int32_t screen_h = work.bottom - work.top + 1;
    // Measured on a copy, so the pane's own text box keeps its width. The huge width prevents
    // wrapping, and the result is the width of the longest line.
    TextBox measure = m_pane.text_box;
    measure.width_set(INT32_MAX);
    const int32_t text_width = measure.natural_width_get();
    const int32_t gap = gap_get();
    // A line is taken as 1.2 times the font height, cut to a whole number: 13 gives 15. The lower
    // bound of 1 keeps the heights below from becoming zero.
    const int32_t line = std::max(1, int32_t(control_font_height_get() * 1.2));
    // Counts newlines plus one, so an empty text is one line and a final newline adds another.
    // Lines produced by word wrap are not counted.
    int32_t lines = 1;
    const String all = m_pane.text_get();
    for (int32_t i = 0, n = m_pane.wide_is() ? all.length_wide() : all.length(); i < n; ++i)
        if ((m_pane.wide_is() ? all.data_wide()[i] : char16_t(all.data()[i])) == u'\n')
            ++lines;
    int32_t width = std::min(text_width, most_width) + 4 * gap + m_pane.scrollbar_size_get();
    TextBox caption_box;
    caption_box.canvas_set(this);
    caption_box.text_set(title_get());
    width = std::max(width, caption_box.natural_width_get() + frame.left + frame.right);
    int32_t buttons = 0;
    for (auto& button : m_buttons)
        buttons += button->width_preferred_get() + gap;
    width = std::max(width, buttons + gap);
    // A text of more than 24 lines gets room for at least 70 characters across, even if its own
    // lines are short.
    if (lines > 24)
        width = std::max(width, int32_t(70 * std::max(1.0, control_char_width_get())));
    int32_t row = 0;
    if (!m_buttons.empty())
        row = m_buttons.front()->height_preferred_get(9999) + 2 * gap;
    int32_t height = lines * line + 2 * gap + row;
    height = std::clamp(height, 4 * line + row, std::max(4 * line + row, int32_t(0.9 * screen_h)));
    // The height never shrinks below four text lines (with the buttons) and the frame.
    minimum_size_set(int32_t(0x80000000), 4 * line + row + frame.top + frame.bottom);
    if (m_size_fraction > 0) {
        // A size asked for as a fraction of the work area, frame included.
        const int32_t work_w = work.right - work.left + 1;
        // The fraction covers the whole window, so the frame is taken off to get the client size:
        // 0.5 of 1920 with sides of 8 gives 960 - 16 = 944. The height still keeps four lines and
        // the button row.
        client_size_set(Size { int32_t(m_size_fraction * work_w) - frame.left - frame.right,
            std::max(4 * line + row, int32_t(m_size_fraction * screen_h) - frame.top - frame.bottom) });
        center_current();
        return;
    }
    Size size { std::min(width, most_width), height };
    // Laid out once, the pane tells how much of the width its border, margins and scroll bar take:
    // the window grows by what the longest line still lacks.
    client_size_set(size);
    after_layout();
    const Rect room = m_pane.text_rect_get();
    // If the longest line needs 600 and the laid-out pane offers 560, the window grows by 40, but
    // not past most_width; beyond that the line does not fit whole.
    const int32_t lacking = text_width - (room.right - room.left + 1);
    if (lacking > 0)
        size.width = std::min(size.width + lacking, std::max(size.width, most_width));
    // size_adjust may still change the size, so it comes after the growth and before the final
    // size is set.
    size_adjust(size);
    client_size_set(size);
    center_current();
}

void TextViewWindow::build()
{
    Window::build();
    m_pane.window_set(this);
    // Attaches the buttons added before the window existed; those that already have a window are
    // skipped.
    for (auto& button : m_buttons)
        if (!button->window_get())
            button->window_set(this);
}

// Rebuilds the control list from scratch on each call and arranges it. List order is layout order:
// entries from layout_begin, the pane, entries from layout_after_pane, then the buttons. Without a
// handle there is nothing to arrange.
void TextViewWindow::after_layout()
{
    if (!has_handle())
        return;
    ControlPositionList list;
    auto add = [&](Control* control, uint32_t flags) {
        ControlPosition entry;
        entry.control = control;
        entry.flags = flags;
        list.add(entry);
    };
    layout_begin(list);
    add(&m_pane, ROW_STRETCH_VERTICAL);
    layout_after_pane(list);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        uint32_t flags = ROW_FIXED_WIDTH;
        // With 3 per row, buttons 0 and 3 start new rows. With no count set, the first button
        // opens a single row, and its flags replace ROW_FIXED_WIDTH instead of adding to it.
        if (m_buttons_per_row > 0) {
            if (i % size_t(m_buttons_per_row) == 0)
                flags |= ROW_NEW;
        } else if (i == 0) {
            flags = ROW_NEW | ROW_COLLECT_BUTTONS;
        }
        // The pane is flush with the frame; the buttons keep the window's gap above and below them, so
        // they never touch the pane or the bottom of the frame.
        if (i == 0)
            flags |= ROW_NO_ROW_GAP_END;
        add(m_buttons[i].get(), flags);
    }
    controls_arrange_list(ARRANGE_NO_GAP_BEFORE | ARRANGE_NO_ROW_GAP, list);
}

bool TextViewWindow::text_print_run()
{
    TextPrintJob job;
    job.owner = handle_get();
    job.output_path = print_output_path;
    // The encoding must match the form in which text_get hands over the text, so both follow the
    // pane's wide state.
    job.text_encoding = m_pane.wide_is() ? TEXT_BOX_WIDE : TEXT_BOX_NARROW;
    string_multibyte_to_wide(title_get(), job.document_name, CP_ACP);
    return text_print(m_pane.text_get(), job);
}

// Gives the bytes that go into a file: wide text is converted to UTF-8, while narrow text keeps
// its bytes unchanged. Saving and the external editor both use it.
String TextViewWindow::text_bytes_get() const
{
    String bytes = m_pane.text_get();
    if (m_pane.wide_is()) {
        String utf8;
        string_wide_to_multibyte(bytes, utf8, CODE_PAGE_UTF8, nullptr, 0);
        bytes = utf8;
    }
    return bytes;
}

// The editor works on a temporary copy, and nothing here reads that file back into the pane. An
// empty file name means the copy could not be made, and no editor is started.
bool TextViewWindow::external_editor_open()
{
    const String bytes = text_bytes_get();
    const String file = temp_file_with_content(bytes.data(), bytes.length(), ".txt");
    return !file.is_empty() && shell_edit(file, String(), 1);
}

// Reports a failure to the user itself, so save_as_run can ignore the result. The error text is
// converted from wide because the message format takes narrow strings.
bool TextViewWindow::text_save(const String& path)
{
    const String bytes = text_bytes_get();
    const int32_t result = file_write_bytes(path, bytes.data(), bytes.length());
    if (result == FILE_OK)
        return true;
    String text;
    string_wide_to_multibyte(file_error_text_wide(result), text, CODE_PAGE_UTF8, nullptr, 0);
    error_box_format(this, message_flags::ICON_ERROR, "Unable to save the text to:\r\n%s\r\n\r\n%s",
        path.data(), text.data());
    return false;
}

void TextViewWindow::save_as_run()
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread sets a new dialog in between.
    const TextSaveDialog dialog = g_save_dialog.load();
    if (!dialog) {
        message_box_show(String("Save As"), String(NOT_AVAILABLE), 0, this, message_flags::ICON_INFORMATION);
        return;
    }
    String path;
    String suggested = title_get();
    suggested.append(".txt");
    if (dialog(this, suggested, path) && !path.is_empty())
        text_save(path);
}

// True means the command was recognized, not that it succeeded: a failed print or editor start
// also returns true. Other commands go to the base class.
bool TextViewWindow::command(int32_t id, os::LParam argument)
{
    switch (id) {
    case COMMAND_COPY_TEXT:
        m_pane.clipboard_copy(editbox_copy::WHOLE | editbox_copy::EVEN_EMPTY);
        return true;
    case COMMAND_TEXT_SELECT_ALL:
        m_pane.select_all(false);
        return true;
    case COMMAND_TEXT_PRINT:
        text_print_run();
        return true;
    case COMMAND_TEXT_SAVE_AS:
        save_as_run();
        return true;
    case COMMAND_TEXT_EXIT:
        (void)close(0);
        return true;
    case COMMAND_TEXT_EXTERNAL_EDITOR:
        external_editor_open();
        return true;
    default:
        break;
    }
    return Window::command(id, argument);
}

// Offers keys that no control used to the pane, so it can respond to them even when it lacks the
// focus, as under NEVER_FOCUS_PANE.
bool TextViewWindow::key_unhandled(int32_t key, uint32_t modifiers)
{
    if (m_pane.key_down(key, modifiers))
        return true;
    return Window::key_unhandled(key, modifiers);
}

TextViewWindow* text_view_show(
    WindowBase* owner, const String& title, const String& text, CommandImage* icon, uint32_t flags)
{
    const bool wide = (flags & text_view_flags::WIDE_TEXT) != 0;
    // The emptiness test uses the length in the text's own form. Null is returned both for an
    // empty text and after a modal run, so it does not tell the two apart.
    if (wide ? text.length_wide() == 0 : text.length() == 0)
        return nullptr;
    auto window = std::make_unique<TextViewWindow>();
    if (icon)
        window->icon_set(icon);
    // The caller receives the released window even if it could not be opened, so its handle has to
    // be tested. Without LEAVE_OPEN the window is destroyed when this function returns.
    if (flags & text_view_flags::LEAVE_OPEN) {
        window->setup(owner, title, text, flags);
        return window.release();
    }
    text_report_show(*window, owner, title, text, flags);
    return nullptr;
}

int32_t text_report_show(
    TextViewWindow& window, WindowBase* owner, const String& title, const String& text, uint32_t flags)
{
    // Cleared first so that a result from an earlier run of the same window is not returned again.
    window.modal_result_set(0);
    window.setup(owner, title, text, flags & ~text_view_flags::LEAVE_OPEN);
    if (!window.has_handle())
        return 0;
    wnd::messages_pump_noninput();
    // Pumped messages and the hook can both close or destroy the window, so its validity is tested
    // again before each further use, including the final read of the result. A window that is gone
    // gives 0.
    if (g_shown_hook && WindowBase::is_valid(&window) && window.has_handle())
        g_shown_hook(window);
    if (WindowBase::is_valid(&window) && window.has_handle() && !window.is_closing())
        window.message_loop_run();
    return WindowBase::is_valid(&window) ? window.modal_result_get() : 0;
}
