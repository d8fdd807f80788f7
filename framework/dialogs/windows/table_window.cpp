// The table window: its parts, their arrangement, the run and the settings.

#include "framework/dialogs/windows/table_window.h"

#include "framework/controls/check_box.h"
#include "framework/controls/divider.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/push_button.h"
#include "framework/persistence/ini_archive.h"

namespace {

// These ids are what the OK and Cancel buttons send. command() turns the two into modal results,
// so a derived window that reuses either id for its own button would end the run with it.
constexpr int32_t COMMAND_OK = 11021;
constexpr int32_t COMMAND_CANCEL_ = 11022;
constexpr int32_t COMMAND_HELP_ = 11377;
// Starts a new row and collects the buttons that follow it into one group. It goes on the first
// button only; the rest carry 0 and join it.
constexpr uint32_t ROW_BUTTON_GROUP = ROW_COLLECT_BUTTONS | ROW_NEW;

} // namespace

TableWindow::TableWindow()
    : m_divider(std::make_unique<DividerControl>())
{
    size_default_fraction_set(0.65);
}

TableWindow::~TableWindow()
{
    // The parts are members and are destroyed after this body, so each is first detached from the
    // window while all of them still exist. The header, footer, check box and button box are
    // optional, hence the null test.
    for (Control* c : { static_cast<Control*>(&m_table), m_header.get(), m_footer.get(),
             static_cast<Control*>(m_checkbox.get()), static_cast<Control*>(m_divider.get()),
             static_cast<Control*>(m_button_box.get()) })
        if (c != nullptr)
            c->window_set(nullptr);
    for (auto& button : m_buttons)
        button->window_set(nullptr);
}

void TableWindow::control_attach(Control* control)
{
    // Before the window has a handle this does nothing. Parts may therefore be set up in any order
    // before open(), which attaches them all in one go; parts added later are attached at once.
    if (control != nullptr && has_handle())
        control->window_set(this);
}

bool TableWindow::open(WindowBase* owner, const String& title)
{
    // An owner that is null or no longer a live window is ignored, and the window opens without a
    // parent.
    if (owner != nullptr && is_valid(owner))
        parent_set(owner);
    title_set(title);
    if (!open_stored())
        return false;
    // Catches up on every part added before the handle existed, when control_attach had no effect.
    for (Control* c : { static_cast<Control*>(&m_table), m_header.get(), m_footer.get(),
             static_cast<Control*>(m_checkbox.get()), static_cast<Control*>(m_divider.get()),
             static_cast<Control*>(m_button_box.get()) })
        control_attach(c);
    for (auto& button : m_buttons)
        control_attach(button.get());
    m_table.shown_set(true);
    // The starting result. run() returns it when nothing sets another one, so -1 means the window
    // ended without OK, Cancel or a row activation.
    modal_result_set(-1);
    return true;
}

int32_t TableWindow::run(int32_t autosize, uint32_t flags)
{
    if (!has_handle())
        return -1;
    // The stored column layout has to be loaded before columns_autosize and refresh below, which
    // work on the columns as the user left them.
    settings_exchange(true);
    m_table.feature_buttons_update();
    open_activate();
    // Bit 2 is forced on whatever the caller passes; autosize and flags are merged into one mask.
    m_table.columns_autosize(uint32_t(autosize) | flags | 2);
    m_table.refresh();
    (void)activate();
    shown();
    modal_start_notify();
    // shown() is a hook of the derived window and may already have closed it. The loop is then
    // skipped and the result set so far is returned.
    if (has_handle() && !is_closing())
        modal_loop_run();
    return modal_result_get();
}

ButtonControl* TableWindow::button_add(
    const String& caption, int32_t command, const String& balloon, CommandImage* image)
{
    auto button = std::make_unique<ButtonControl>();
    button->setup(caption.data(), image, command, nullptr);
    button->balloon_help_set(caption.data(), balloon.data(), nullptr, 0);
    // The button is attached while the local pointer still owns it; moving it into m_buttons does
    // not change its address, so the returned pointer stays good when the vector grows. The window
    // keeps ownership.
    control_attach(button.get());
    m_buttons.push_back(std::move(button));
    if (has_handle())
        relayout();
    return m_buttons.back().get();
}

ButtonControl* TableWindow::ok_button_add()
{
    return button_add(String("OK"), COMMAND_OK, String(), nullptr);
}

ButtonControl* TableWindow::cancel_button_add()
{
    return button_add(String("Cancel"), COMMAND_CANCEL_, String(), nullptr);
}

ButtonControl* TableWindow::help_button_add(const String& help_file, const String& topic)
{
    help_topic_set(help_file, topic);
    // command() has no case for the help id, so it falls through to Window::command.
    ButtonControl* button = button_add(String("Help"), COMMAND_HELP_, String(), nullptr);
    button->flags_set(button_flags::OPENS_HELP, true);
    return button;
}

void TableWindow::button_mode_set(int32_t mode)
{
    if (mode == m_button_mode)
        return;
    m_button_mode = mode;
    // The group box exists exactly while the mode is 1. arrange_list_build relies on this and
    // tests the box, not the mode, to choose between boxed and loose buttons.
    if (mode == 1) {
        if (!m_button_box) {
            m_button_box = std::make_unique<GroupboxControl>();
            control_attach(m_button_box.get());
        }
        m_button_box->state_set(0x40, false);
    } else if (m_button_box) {
        // Detach before destroying, so that the window does not keep a pointer to a dead control.
        m_button_box->window_set(nullptr);
        m_button_box.reset();
    }
    if (has_handle())
        relayout();
}

void TableWindow::enter_is_ok()
{
    // 13 is the Enter key. The hotkey sends the same command as the OK button and so ends the run
    // with -2, even in a window that has no OK button.
    hotkey_add(13, 0, COMMAND_OK);
}

void TableWindow::checkbox_set(const String& caption, bool checked)
{
    // A second call replaces the check box. The old one is detached first because the assignment
    // below destroys it, and pointers got earlier from checkbox_get become stale.
    if (m_checkbox)
        m_checkbox->window_set(nullptr);
    m_checkbox = std::make_unique<CheckboxControl>();
    m_checkbox->text_set(caption.data());
    m_checkbox->checked_set(checked, 0);
    control_attach(m_checkbox.get());
}

void TableWindow::header_set(std::unique_ptr<Control> header)
{
    // The previous header is detached before the move destroys it. Passing null removes the
    // header, and control_attach then does nothing.
    if (m_header)
        m_header->window_set(nullptr);
    m_header = std::move(header);
    control_attach(m_header.get());
}

void TableWindow::footer_set(std::unique_ptr<Control> footer)
{
    if (m_footer)
        m_footer->window_set(nullptr);
    m_footer = std::move(footer);
    control_attach(m_footer.get());
}

void TableWindow::settings_set(const String& section, const String& file)
{
    // An empty section turns loading and saving off altogether. An empty file keeps the archive on
    // its default file.
    m_settings_section = section;
    m_settings_file = file;
    m_table.name_set(String("Table"));
}

bool TableWindow::row_activated()
{
    // The sentinel is the lowest 32-bit integer, so ordinary results such as 0 or -1 can be used
    // as activation results.
    if (m_activation_result == NO_ACTIVATION_RESULT)
        return false;
    // The result is stored before the close, since run() reads it once the loop has ended.
    modal_result_set(m_activation_result);
    (void)close(0);
    return true;
}

bool TableWindow::table_mouse(Control* control, int32_t row, int32_t column)
{
    // Events of other controls, and rows of the table when no activation result is set, go on to
    // the base class.
    if (control == &m_table && row_activated())
        return true;
    return Window::table_mouse(control, row, column);
}

bool TableWindow::settings_exchange(bool loading)
{
    // run() calls this with true and on_close() with false. A derived window that overrides it
    // takes over both directions.
    if (m_settings_section.is_empty())
        return false;
    INI_Archive archive;
    if (!m_settings_file.is_empty())
        archive.file_set(m_settings_file);
    if (archive.file().is_empty() || !archive.enter_path(m_settings_section.data()))
        return false;
    archive.storing_set(!loading);
    options_exchange(archive);
    m_table.options_exchange(archive);
    return true;
}

void TableWindow::arrange_list_build(ControlPositionList& list)
{
    // The list is rebuilt from nothing at each layout, so the hooks only append. It holds plain
    // pointers and does not own the controls.
    list.clear();
    layout_hook_before_header(list);
    if (m_header)
        list.add(ControlPosition { m_header.get(), ROW_NEW });
    layout_hook_before_table(list);
    list.add(ControlPosition { &m_table, ROW_NEW });
    layout_hook_after_table(list);
    if (m_footer)
        list.add(ControlPosition { m_footer.get(), ROW_NEW });
    if (m_checkbox && !m_checkbox_hidden)
        list.add(ControlPosition { m_checkbox.get(), ROW_NEW });
    layout_hook_before_buttons(list);
    if (!m_buttons.empty()) {
        if (m_button_mode == 0)
            list.add(ControlPosition { m_divider.get(), ROW_NEW });
        // With OK and Cancel, mode 0 gives the divider, OK with ROW_BUTTON_GROUP and Cancel with
        // 0. Mode 2 gives OK with ROW_NEW and Cancel with 0, with no divider.
        const uint32_t first = m_button_mode == 2 ? ROW_NEW : ROW_BUTTON_GROUP;
        if (m_button_box) {
            // The box keeps its items between layouts, so it is emptied first; otherwise each
            // relayout would add the buttons again.
            m_button_box->clear();
            for (size_t i = 0; i < m_buttons.size(); ++i)
                m_button_box->item_add(m_buttons[i].get(), i == 0 ? first : 0);
            list.add(ControlPosition { m_button_box.get(), ROW_NEW });
        } else {
            for (size_t i = 0; i < m_buttons.size(); ++i)
                list.add(ControlPosition { m_buttons[i].get(), i == 0 ? first : 0 });
        }
    }
    layout_hook_after_buttons(list);
}

void TableWindow::layout()
{
    ControlPositionList list;
    arrange_list_build(list);
    controls_arrange_list(arrange_flags_get(), list);
}

bool TableWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_OK || id == COMMAND_CANCEL_) {
        // OK ends the run with -2 and Cancel with -3, both distinct from the -1 set by open().
        modal_result_set(id == COMMAND_OK ? -2 : -3);
        (void)close(0);
        return true;
    }
    return Window::command(id, argument);
}

void TableWindow::on_close()
{
    // Saved before the base class handles the close, while the window's state is still there to be
    // read. It runs for every close, so a cancelled window keeps its new layout too.
    settings_exchange(false);
    Window::on_close();
}
