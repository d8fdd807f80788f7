/*
 * Ties a main window to one project file: menu picks, shortcuts, caption drops and closing all end
 * in calls on the attached ProjectApplication. Commands enter at command(), go to
 * project_command_dispatch first and reach the window base only when that returns false. The
 * project in turn writes its recent paths through HistoryLink into the window's own file_history,
 * which the File menu shows as numbered entries. project_attach has to come before the menus are
 * built, since they read the project's settings while being built. On the way out, close_query
 * asks and closes the project, and window_gone then tells it once that the window has gone.
 */
#include "framework/dialogs/windows/project_window.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/core/code_page.h"
#include "framework/core/format.h"
#include "framework/desktop/drop_info.h"
#include "framework/desktop/message_pumps.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/shell.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "framework/window/window_frame.h"

#include <string>

namespace {

// Results of project_open_dialog beside project_open's.
constexpr int32_t OPEN_DIALOG_NO_WINDOW = 1;
constexpr int32_t OPEN_DIALOG_CANCELLED = 17;
// Dialog flags of the system file dialog.
constexpr uint32_t FILE_DIALOG_FLAG_SAVE = 0x1;
constexpr uint32_t FILE_DIALOG_FLAG_MUST_EXIST = 0x8;
// Flags of the required-project question.
constexpr uint32_t PROMPT_WINDOW_FLAGS = 0x800010;
// Key code of the letters of the shortcuts.
constexpr int32_t KEY_O = 'O';
constexpr int32_t KEY_S = 'S';

void (*g_properties_start_hook)(ProjectPropertiesDialog&) = nullptr;

// Null stands for both a missing and a blank folder name, so callers need only one test before
// offering anything about backups.
const char* backups_folder()
{
    const char* folder = product_identity().project_backups_folder;
    return folder && *folder ? folder : nullptr;
}

// Titles and captions given as narrow text pass through here to reach the UTF-16 interfaces; the
// byte 0xE9, for example, becomes the single unit U+00E9.
String from_1252(const String& text)
{
    String wide;
    string_multibyte_to_wide(text, wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}

// Expects UTF-16 content in the String, not narrow bytes. Together with from_1252 it turns code
// page 1252 text into UTF-8: the byte 0xE9 becomes U+00E9 and then the two bytes C3 A9.
String utf8_of_wide(const String& wide)
{
    String out;
    string_wide_to_multibyte(wide, out, CODE_PAGE_UTF8, nullptr, 0);
    return out;
}

// An information box of the dialog: a label before it and its balloon help.
EditboxControl* info_box_add(DialogBuilder& builder, const char* label, const char* title, const char* help)
{
    StaticEditbox* caption = builder.label_add(ROW_NEW | row_width_group(1), String(label));
    (void)caption;
    // Flag 0 instead of ROW_NEW keeps the box on the row its label has just begun.
    EditboxControl* box = builder.editbox_add(0);
    box->balloon_help_set(title, help, nullptr, 0);
    return box;
}

} // namespace

// ---- The Project Properties dialog ----

void project_properties_start_hook_set(void (*hook)(ProjectPropertiesDialog&))
{
    g_properties_start_hook = hook;
}

// Fills the boxes once from the project; later changes to the project do not show in an open
// dialog. The path, the facts and the title go in as UTF-16, the remaining texts as the narrow
// strings the project holds, and values_store has to read each box back in the matching form.
ProjectPropertiesDialog::ProjectPropertiesDialog(ProjectApplication& project)
    : m_project(project)
{
    size_default_set(114.4, 31.0);
    DialogBuilder& builder = builder_get();

    builder.label_add(ROW_NEW | row_width_group(1), String("Project filepath:"));
    m_path = builder.editbox_wide_add(0);
    String path_wide;
    path_to_wide(project.project_path, path_wide);
    m_path->text_set_wide(path_wide.data_wide());
    // The flag is added with |= so that the edit flags the builder has already set stay in place.
    m_path->edit_flags |= editbox_flags::READ_ONLY;

    m_facts = builder.editbox_wide_add(ROW_NEW);
    m_facts->multi_line_set(true);
    String facts_wide;
    // The facts text is taken as UTF-8 here, whereas the path above goes through path_to_wide
    // because it is in the narrow path form.
    string_multibyte_to_wide(project.file_info_text(), facts_wide, CODE_PAGE_UTF8);
    m_facts->text_set_wide(facts_wide.data_wide());
    m_facts->edit_flags |= editbox_flags::READ_ONLY;

    builder.group_begin(ROW_NEW, String("Project Info"));
    builder.description_add(
        String("The following project information is for the user's reference, and is not used "
               "by the program in any way."));
    builder.label_add(ROW_NEW | row_width_group(1), String("Title:"));
    m_title = builder.editbox_wide_add(0);
    m_title->balloon_help_set("Title", "The title of the project.", nullptr, 0);
    m_title->text_set_wide(project.title_text_wide_get().data_wide());
    m_description = info_box_add(
        builder, "Description:", "Description", "A brief description of the project's purpose.");
    m_description->text_set(project.project_description.data());
    m_author = info_box_add(
        builder, "Created by:", "Created By", "The name of the person who created the project.");
    m_author->text_set(project.project_author.data());
    m_manager = info_box_add(
        builder, "Manager:", "Manager", "The name of the person responsible for maintaining the project.");
    m_manager->text_set(project.project_manager.data());
    builder.label_add(ROW_NEW, String("Notes"));
    // The notes go on a row of their own below their label, and this row asks for the vertical
    // stretch, so spare height goes to the notes.
    m_notes = builder.editbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    m_notes->multi_line_set(true);
    m_notes->text_set(project.project_notes.data());
    builder.container_end();

    builder.divider_add(ROW_NEW);
    m_ok = builder.ok_button_add(ROW_COLLECT_BUTTONS | ROW_NEW);
    m_ok->balloon_help_set("OK", "Save changes and exit.", nullptr, 0);
    m_ok->default_set(true);
    m_cancel = builder.cancel_button_add(0);
    m_cancel->balloon_help_set("Cancel", "Exit without saving changes.", nullptr, 0);
    // The path and facts boxes come first but are read-only, so the focus starts at the title, the
    // first box that can be edited.
    builder.focus_control_set(m_title);
    escape_closes_set(true);
}

// Overwrites all five texts without comparing them with the old ones, so an emptied box empties
// the project's field. It neither saves the project nor marks it as changed.
void ProjectPropertiesDialog::values_store()
{
    String title;
    // The title box is a wide one, so its text is fetched as UTF-8; the other four boxes hand over
    // their narrow text directly.
    m_title->text_utf8_get(title);
    m_project.project_title = title;
    m_project.project_author = m_author->text_get();
    m_project.project_notes = m_notes->text_get();
    m_project.project_manager = m_manager->text_get();
    m_project.project_description = m_description->text_get();
}

namespace {

// The dialog as project_properties_run starts it. The hook is called after the base class has
// finished its own preparation, so it meets a dialog that is ready to run.
class PropertiesRun : public ProjectPropertiesDialog {
public:
    using ProjectPropertiesDialog::ProjectPropertiesDialog;
    void before_modal() override
    {
        ProjectPropertiesDialog::before_modal();
        if (g_properties_start_hook)
            g_properties_start_hook(*this);
    }
};

} // namespace

// ---- ProjectWindow ----

namespace {

constexpr double PROJECT_WINDOW_SCREEN_FRACTION = 0.8;

} // namespace

ProjectWindow::ProjectWindow()
{
    // A project window takes most of the screen: 0.8 of it each way, and maximised when it is shown at
    // its default place.
    size_default_fraction_set(PROJECT_WINDOW_SCREEN_FRACTION);
    placement_default_get().maximize = true;
    // The callback captures this, which is sound because the history is a member and goes with the
    // window. Changes made before the window has a handle, such as settings being read in, are not
    // announced to the other copies.
    file_history.on_notify = [this] {
        if (has_handle())
            peer_instances_notify();
    };
}

// The attached project is usually a member of the derived window and gone by now: it is not touched.
ProjectWindow::~ProjectWindow() = default;

// Links both ways: the window keeps a pointer to the project, and the project gets the address of
// a link object embedded in this window. Call it before building menus: without a project,
// file_menu_build falls back to the modifiers 3 and options_menu_items_add adds nothing.
void ProjectWindow::project_attach(ProjectApplication& project)
{
    m_project = &project;
    project.file_history = &m_history_link;
}

// The window's history as the project's.

void ProjectWindow::HistoryLink::add(const String& path)
{
    // The window's closing state goes along with the path, because a project can still record its
    // path while the window is shutting down.
    m_window.file_history.add(path, 0, m_window.is_closing());
}

bool ProjectWindow::HistoryLink::remove_path(const String& path)
{
    return m_window.file_history.remove_path(path);
}

void ProjectWindow::HistoryLink::clear()
{
    m_window.file_history.clear();
}

void ProjectWindow::HistoryLink::exchange(SettingsArchive& archive)
{
    // The project's settings exchange thus reads or writes the window's list directly; there is no
    // second copy to keep in step.
    m_window.file_history.exchange(archive);
}

// ---- Menus ----

Menu* ProjectWindow::file_menu_build(MenuBar& bar, uint32_t flags)
{
    const bool plain = (flags & FILE_MENU_NO_SHORTCUTS) != 0;
    // Read once, for both the menu text and the hotkey below, so the two agree. A later change of
    // save_modifiers shows in neither until the menu is built again.
    const int32_t modifiers = m_project ? m_project->save_modifiers : 3;
    Menu* menu = bar.menu_add(String("&File"), nullptr);
    menu->command_id = PROJECT_FILE_MENU_ID;
    menu->option_add(String("&New project"), project_command::NEW, nullptr, 0);
    menu->option_add(
        String(plain ? "&Open project" : "&Open project\tCtrl+Shift+O"), project_command::OPEN, nullptr, 0);
    String save("&Save project");
    // Builds the text after the tab from the current modifiers: if their names read "Ctrl", the
    // item becomes "&Save project", a tab and "Ctrl+S". The numbers 1 and 2 are the byte lengths
    // of the pieces and must follow any change to them.
    if (!plain) {
        save.append_bytes("\t", 1);
        save.append(modifier_names_get(uint32_t(modifiers)));
        save.append_bytes("+S", 2);
    }
    menu->option_add(save, project_command::SAVE, nullptr, 0);
    menu->option_add(String("Save project &as"), project_command::SAVE_AS, nullptr, 0);
    menu->option_add(String("&Close project"), project_command::CLOSE, nullptr, 0);
    if (flags & FILE_MENU_SEPARATOR)
        menu->separator_add();
    if (!(flags & FILE_MENU_NO_PROPERTIES))
        properties_menu_item_add(*menu);
    if (!(flags & FILE_MENU_NO_RESTORE))
        restore_menu_item_add(*menu);
    if (!plain) {
        // The Open shortcut is also spelled out in the menu text above; change both together.
        hotkey_add(KEY_O, INPUT_CTRL | INPUT_SHIFT, project_command::OPEN);
        hotkey_add(KEY_S, uint32_t(modifiers), project_command::SAVE);
    }
    return menu;
}

void ProjectWindow::properties_menu_item_add(Menu& menu)
{
    menu.option_add(String("Project properties"), project_command::PROPERTIES, nullptr, 0);
}

void ProjectWindow::restore_menu_item_add(Menu& menu)
{
    if (backups_folder())
        menu.option_add(String("Restore project backup"), project_command::RESTORE_BACKUP, nullptr, 0);
}

Menu* ProjectWindow::options_menu_build(MenuBar& bar)
{
    Menu* menu = bar.menu_add(String("&Options"), nullptr);
    options_menu_items_add(*menu);
    return menu;
}

void ProjectWindow::options_menu_items_add(Menu& menu)
{
    if (!m_project)
        return;
    ProjectApplication& p = *m_project;
    // Each check item gets the address of the project's own boolean, the same one
    // project_command_dispatch flips, so the mark needs no separate update. The project therefore
    // has to stay in place as long as the menu uses these addresses.
    menu.check_option_add(String("Always save project"), project_command::AUTO_SAVE, &p.auto_save_project, 0);
    if (backups_folder())
        menu.check_option_add(String("Auto-backup project"), project_command::AUTO_BACKUP, &p.auto_backup, 0);
    menu.check_option_add(
        String("Auto-open last project"), project_command::AUTO_OPEN, &p.auto_open_project, 0);
    menu.check_option_add(
        String("Full path on caption"), project_command::FULL_PATH_ON_CAPTION, &p.full_path_on_caption, 0);
    menu.check_option_add(String("Lock project"), project_command::LOCK, &p.lock_project, 0);
    menu.check_option_add(
        String("Record project history"), project_command::RECORD_HISTORY, &p.record_file_history, 0);
}

void ProjectWindow::menu_popup_update(Menu* menu)
{
    if (!menu || menu->command_id != PROJECT_FILE_MENU_ID)
        return;
    // A missing project counts as a closed one, so the four items are disabled in that case too.
    const bool open = m_project && m_project->project_open_flag;
    for (int32_t id : { project_command::SAVE, project_command::SAVE_AS, project_command::CLOSE,
             project_command::PROPERTIES })
        menu->option_enable(id, open);
}

void ProjectWindow::history_section_build(Menu* menu)
{
    // Only the first menu of the bar carries the history, and the count is tested before menu 0 is
    // asked for. A set empty mark ends the work early; it is set below when a rebuild reports
    // false, and menu_option_deleted clears it to force a new attempt.
    MenuBar* bar = menu_bar_get();
    if (!menu || !bar || bar->count() == 0 || bar->menu_get(0) != menu || file_history.empty_mark_get())
        return;
    Deque<String> entries;
    for (int32_t i = 0; i < file_history.count(); ++i)
        entries.add(*file_history.entry_get(i));
    if (!menu_recent_items_rebuild(*menu, entries))
        file_history.empty_mark_set(true);
}

// The window's history takes the place of the window base's list of recent items.
void ProjectWindow::menu_prepare(Menu* menu, uint32_t&)
{
    history_section_build(menu);
    menu_popup_update(menu);
}

// Recent entries have consecutive ids, so the id minus COMMAND_FILE_HISTORY_FIRST is the index in
// file_history: the id FIRST + 2 removes entry 2. This relies on the menu and the history having
// the same order.
bool ProjectWindow::menu_option_delete(Menu* menu, int32_t index)
{
    MenuOption* option = menu ? menu->option_get(index) : nullptr;
    if (option && option->command_id >= COMMAND_FILE_HISTORY_FIRST
        && option->command_id <= COMMAND_FILE_HISTORY_LAST)
        file_history.remove(option->command_id - COMMAND_FILE_HISTORY_FIRST);
    return false;
}

void ProjectWindow::menu_option_deleted(Menu* menu, int32_t index)
{
    Window::menu_option_deleted(menu, index);
    // The remaining entries are numbered again.
    file_history.empty_mark_set(false);
    // Needed because the ids are positions: after entry 2 is removed, the old entry 3 is at index
    // 2, and an item still carrying FIRST + 3 would open the wrong file.
    history_section_build(menu);
}

// ---- Commands ----

void ProjectWindow::option_toggled()
{
    // Before the window exists there is nothing to announce; the option itself has already been
    // changed by the caller.
    if (has_handle())
        peer_instances_notify();
}

// True means the id was recognised, not that the action succeeded: a cancelled dialog or a failed
// save still returns true. False lets command() pass the id on to the window base.
bool ProjectWindow::project_command_dispatch(int32_t id)
{
    if (id >= COMMAND_FILE_HISTORY_FIRST && id <= COMMAND_FILE_HISTORY_LAST) {
        const String* entry = file_history.entry_get(id - COMMAND_FILE_HISTORY_FIRST);
        if (!entry || !m_project)
            return false;
        // A copy, because entry points into file_history and project_open can change that list
        // through HistoryLink while it is still using the path.
        const String path = *entry;
        m_project->project_open(path, 0);
        return true;
    }
    if (!m_project)
        return false;
    ProjectApplication& p = *m_project;
    using namespace project_command;
    switch (id) {
    case NEW:
        p.project_new();
        return true;
    case OPEN:
        project_open_dialog();
        return true;
    case SAVE:
        // Three cases: with no project open only the system sound is played; a protected project
        // gets its message and then Save As, so that the work can go to another file; otherwise it
        // is saved in place.
        if (!p.project_open_flag) {
            sound_system_hand_play();
        } else if (p.project_is_protected()) {
            p.protected_message_show();
            p.project_save_as(0);
        } else {
            p.project_save(0);
        }
        return true;
    case SAVE_AS:
        p.project_save_as(0);
        return true;
    case CLOSE:
        // Shift decides between two meanings of Close: held, the project is closed and none takes
        // its place; otherwise project_new runs, which replaces it with a new one.
        if (shift_held()) {
            // No project at all: the next start opens none either.
            p.last_open_project.empty();
            if (p.project_close_query())
                p.project_close(0);
            // Cleared again because the query and the close run in between and may have written
            // the path back. This also happens when the user refuses to close.
            p.last_open_project.empty();
        } else {
            p.project_new();
        }
        return true;
    case PROPERTIES:
        project_properties_run();
        return true;
    case RESTORE_BACKUP:
        p.project_backup_restore();
        return true;
    case AUTO_OPEN:
        p.auto_open_project = !p.auto_open_project;
        option_toggled();
        return true;
    case AUTO_SAVE:
        p.auto_save_project = !p.auto_save_project;
        option_toggled();
        return true;
    case AUTO_BACKUP:
        p.auto_backup = !p.auto_backup;
        option_toggled();
        return true;
    case LOCK:
        p.lock_project = !p.lock_project;
        option_toggled();
        return true;
    case RECORD_HISTORY:
        p.record_file_history = !p.record_file_history;
        // The list is cleared on switching the recording on as well as off, so recording begins
        // with an empty list.
        file_history.clear();
        option_toggled();
        return true;
    case FULL_PATH_ON_CAPTION:
        p.full_path_on_caption = !p.full_path_on_caption;
        p.caption_update();
        option_toggled();
        return true;
    case STARTUP:
        update_now();
        p.project_startup_open();
        return true;
    case STATE_WORD:
        // The word is left in a member because this function can only return whether it knew the
        // id.
        project_state_word_stored = p.project_state_word(secondary);
        return true;
    default:
        return false;
    }
}

bool ProjectWindow::command(int32_t id, os::LParam argument)
{
    if (project_command_dispatch(id))
        return true;
    return Window::command(id, argument);
}

int32_t ProjectWindow::project_open_dialog()
{
    if (!has_handle() || !m_project)
        return OPEN_DIALOG_NO_WINDOW;
    ProjectApplication& p = *m_project;
    // Repeats only after the choice of the project already open. The path is taken afresh from the
    // project folder each time, so the refused file is not offered again.
    for (;;) {
        String path = p.project_dir_get();
        if (!project_file_dialog(path, String("Open Project"), FILE_DIALOG_FLAG_MUST_EXIST))
            return OPEN_DIALOG_CANCELLED;
        // A project can be open without a path yet; the empty test keeps it out of the comparison.
        if (p.project_open_flag && !p.project_path.is_empty() && path.equals(p.project_path)) {
            user_notice_show(String("That project is already open."), String("Error"), NOTICE_ERROR);
            continue;
        }
        return p.project_open(path, 0);
    }
}

bool ProjectWindow::project_save_as_path_ask(String& path)
{
    if (!m_project)
        return false;
    // Works on a copy, so the caller's path is untouched when the dialog is cancelled.
    String chosen
        = m_project->project_path.is_empty() ? m_project->project_dir_get() : m_project->project_path;
    if (!project_file_dialog(chosen, String("Save Project"), FILE_DIALOG_FLAG_SAVE))
        return false;
    path = chosen;
    return true;
}

bool ProjectWindow::project_file_dialog(String& path, const String& title_1252, uint32_t dialog_flags)
{
    if (!m_project)
        return false;
    String path_wide;
    path_to_wide(path, path_wide);
    // The filter is the description, "|*." and the extension: "Sample files" and "abc" give
    // "Sample files|*.abc". The 3 is the number of UTF-16 units appended.
    String filter(m_project->file_type_description_wide);
    filter.append_wide(u"|*.", 3);
    filter.append(m_project->extension_wide);
    // Only the save bit is looked at here; without it the dialog runs with flags 0, as for
    // opening.
    const uint32_t flags = (dialog_flags & FILE_DIALOG_FLAG_SAVE) ? FILE_DIALOG_SAVE : 0;
    if (!file_dialog_run(
            handle_get(), flags, path_wide, filter, m_project->extension_wide, from_1252(title_1252)))
        return false;
    // Reached only after a choice, so path keeps its old value on cancel.
    wide_to_path(path_wide, path, 0);
    return true;
}

int32_t ProjectWindow::prompt_choose(const String& caption, const String& text,
    const std::vector<String>& answers, uint32_t flags, uint32_t icon)
{
    return message_box_choose(caption, text, answers, flags, this, icon);
}

bool ProjectWindow::shift_held()
{
    return wnd::shift_down_async();
}

bool ProjectWindow::project_open_check()
{
    if (m_project && m_project->project_open_flag)
        return true;
    user_notice_show(
        String("To use this feature, a project must be open.  Select \"Open project\" from the File menu."),
        String("Project Not Open"), NOTICE_INFORMATION);
    return false;
}

bool ProjectWindow::project_required_prompt(const String& caption, uint32_t flags, uint32_t icon)
{
    if (!m_project)
        return false;
    if (m_project->project_open_flag)
        return true;
    std::vector<String> answers;
    // The buttons' positions depend on the flags, so they are noted as they are added. With flags
    // 0, New is 0, Open is 1 and Cancel is 2; with PROJECT_PROMPT_NO_NEW, New stays -1, Open is 0
    // and Cancel is 1.
    int32_t new_answer = -1, open_answer = -1;
    if (!(flags & PROJECT_PROMPT_NO_NEW)) {
        new_answer = int32_t(answers.size());
        answers.push_back(String((flags & PROJECT_PROMPT_NO_OPEN) ? "New Project" : "Create New Project"));
    }
    if (!(flags & PROJECT_PROMPT_NO_OPEN)) {
        open_answer = int32_t(answers.size());
        answers.push_back(String((flags & PROJECT_PROMPT_NO_NEW) ? "Open Project" : "Open Existing Project"));
    }
    answers.push_back(String("Cancel"));
    uint32_t window_flags = PROMPT_WINDOW_FLAGS;
    if (!(flags & (PROJECT_PROMPT_NO_NEW | PROJECT_PROMPT_NO_OPEN)))
        window_flags |= 1;
    const int32_t chosen = prompt_choose(caption.is_empty() ? String("Error") : caption,
        String("This feature requires that a project be open."), answers, window_flags, icon);
    // The test for a negative answer is essential: a cancelled question returns a negative index,
    // and -1 would otherwise equal the -1 of a button that was not offered.
    if (chosen >= 0 && chosen == new_answer) {
        if (m_project->project_new())
            wnd::messages_pump_noninput();
    } else if (chosen >= 0 && chosen == open_answer) {
        project_open_dialog();
    }
    // The answer comes from the project's state, not from the button, so a cancelled file dialog
    // or a failed opening gives false without further tests.
    return m_project->project_open_flag;
}

bool ProjectWindow::project_required_prompt_narrow(const String& caption_1252, uint32_t flags, uint32_t icon)
{
    return project_required_prompt(utf8_of_wide(from_1252(caption_1252)), flags, icon);
}

bool ProjectWindow::project_properties_run()
{
    if (!m_project || !m_project->project_open_flag)
        return false;
    PropertiesRun dialog(*m_project);
    if (dialog.run_modal(this, String("Project Properties")) != DIALOG_RESULT_OK)
        return false;
    // The boxes are read after the modal run has ended, so their texts must outlast it; the dialog
    // object itself lives until this function returns.
    dialog.values_store();
    return true;
}

// ---- Closing ----

bool ProjectWindow::close_query(uint32_t flags)
{
    if (!Window::close_query(flags))
        return false;
    if (!m_project)
        return true;
    // The order matters: the window base may refuse first, then the user is asked, and only then
    // is the project closed. Once this returns true the project is already closed, so a derived
    // window with objections of its own should raise them before calling it.
    if (!m_project->project_close_query())
        return false;
    m_project->project_close(0);
    return true;
}

// Both closed() and destroyed() come here, and m_gone lets the project hear of it only once. The
// flag is set before the call, so a nested arrival during window_destroyed() returns at once.
void ProjectWindow::window_gone()
{
    if (m_gone || !m_project)
        return;
    m_gone = true;
    m_project->window_destroyed();
}

void ProjectWindow::closed()
{
    // The project is told before the base does its part, while the window's own state is still as
    // it was; destroyed() keeps the same order.
    window_gone();
    Window::closed();
}

void ProjectWindow::destroyed()
{
    window_gone();
    Window::destroyed();
}

os::LResult ProjectWindow::string_message_wide(os::WParam code, const String& text_wide)
{
    // Only the path query is answered by the project; any other code, or a query with no project
    // attached, goes to the window base.
    if (m_project && code == os::WParam(PROJECT_PATH_QUERY))
        return os::LResult(m_project->string_message_wide(uint32_t(code), text_wide));
    return Window::string_message_wide(code, text_wide);
}

// ---- Caption drops ----

bool ProjectWindow::caption_hit(const DropInfo& info)
{
    if (!has_handle() || info.position.x == DROP_POSITION_UNKNOWN)
        return false;
    const os::Rect frame = os::window_rect_get(handle_get());
    // The drop position is in screen coordinates and hit_test is given window-relative ones: with
    // the frame's left edge at 100, a drop at x 130 is tested at x 30.
    const os::Point point { info.position.x - frame.left, info.position.y - frame.top };
    return hit_test(point) == FRAME_ZONE_CAPTION;
}

bool ProjectWindow::caption_drag_over(DropInfo& info)
{
    if (!caption_hit(info))
        return false;
    // Over the caption the drag counts as handled even when it carries no files; the effect is
    // then left alone and the window base is not asked.
    if (info.format_available(DROP_FORMAT_FILES))
        info.effect_set(1);
    return true;
}

// Returns true for refused drops too, since the user has been told why; false comes only without a
// project. An empty list ends at the last message, which is also where a drop with no readable
// files arrives.
bool ProjectWindow::caption_files_drop(const std::vector<String>& paths_wide)
{
    if (!m_project)
        return false;
    if (paths_wide.size() > 1) {
        user_notice_show(String("Only one project file can be dropped on the window caption at a time."),
            String("Drag And Drop"), NOTICE_ERROR);
        return true;
    }
    if (paths_wide.size() == 1) {
        const String& path_wide = paths_wide.front();
        String path;
        wide_to_path(path_wide, path, 0);
        const String extension = path_extension_get_bare(path);
        String project_extension;
        wide_to_path(m_project->extension_wide, project_extension, 0);
        // A folder may be named like a project file, so the extension alone is not enough. The
        // comparison ignores case, and a project type without an extension accepts nothing.
        if (!directory_exists(path) && !project_extension.is_empty()
            && extension.equals_nocase(project_extension)) {
            // Opens from the original UTF-16 path; the narrow form was made only for the checks
            // above.
            m_project->project_open_wide(path_wide, 0);
            return true;
        }
    }
    user_notice_show(string_format("Only .%s project files can be dropped on the window caption.",
                         utf8_of_wide(m_project->extension_wide).data()),
        String("Drag And Drop"), NOTICE_ERROR);
    return true;
}

bool ProjectWindow::caption_drop(DropInfo& info)
{
    if (!caption_hit(info))
        return false;
    std::vector<String> paths_wide;
    String block;
    if (info.format_available(DROP_FORMAT_FILES) && info.data_get(DROP_FORMAT_FILES, block)) {
        // The block is passed with its explicit length because a file list contains zero
        // characters between its names. If it can't be read, paths_wide stays empty and
        // caption_files_drop reports the refusal.
        if (auto names = os::drop_files_to_file_list(std::string_view(block.data(), size_t(block.length()))))
            for (const std::u16string& name : *names) {
                String wide;
                wide.assign_wide(name.data(), int32_t(name.size()));
                paths_wide.push_back(wide);
            }
    }
    return caption_files_drop(paths_wide);
}

bool ProjectWindow::drag_over(DropInfo& info)
{
    if (caption_drag_over(info))
        return true;
    return Window::drag_over(info);
}

bool ProjectWindow::drop(DropInfo& info)
{
    // The caption has the first say; a drop elsewhere on the window, or one with no project
    // attached, goes on to the window base.
    if (caption_drop(info))
        return true;
    return Window::drop(info);
}
