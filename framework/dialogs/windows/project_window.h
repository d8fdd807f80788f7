#pragma once
// The window side of a project application: the main window that works on one project file. It owns
// the window's file history and gives it to the project, builds the File and Options menus of the
// project, runs the project commands, asks before it closes, answers another copy that asks which
// project is open, opens a project file dropped on its caption, and runs the Project Properties dialog.
//
// The project (a ProjectApplication) is attached after both are made: the derived main window usually
// holds it as a member.

#include "framework/controls/window.h"
#include "framework/desktop/file_history.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/persistence/project_application.h"

#include <cstdint>
#include <vector>

class EditboxControl;
class Menu;
class MenuBar;
struct DropInfo;

// The project commands.
namespace project_command {
inline constexpr int32_t NEW = 11373;
inline constexpr int32_t OPEN = 11374;
inline constexpr int32_t SAVE = 11375;
inline constexpr int32_t SAVE_AS = 11158;
inline constexpr int32_t CLOSE = 11376;
inline constexpr int32_t PROPERTIES = 11323;
inline constexpr int32_t RESTORE_BACKUP = 11464;
inline constexpr int32_t AUTO_OPEN = 11124;
inline constexpr int32_t AUTO_SAVE = 11125;
inline constexpr int32_t AUTO_BACKUP = 11131;
inline constexpr int32_t LOCK = 11141;
inline constexpr int32_t RECORD_HISTORY = 11168;
inline constexpr int32_t FULL_PATH_ON_CAPTION = 11169;
inline constexpr int32_t STARTUP = 11178;
inline constexpr int32_t STATE_WORD = 11535;
} // namespace project_command

// The File menu's id.
inline constexpr int32_t PROJECT_FILE_MENU_ID = 11062;

// Flags of file_menu_build.
inline constexpr uint32_t FILE_MENU_NO_SHORTCUTS = 0x1; // no shortcut texts, no shortcuts registered
inline constexpr uint32_t FILE_MENU_SEPARATOR = 0x2; // a separator after "Close project"
inline constexpr uint32_t FILE_MENU_NO_PROPERTIES = 0x4;
inline constexpr uint32_t FILE_MENU_NO_RESTORE = 0x8;

// Flags of project_required_prompt.
inline constexpr uint32_t PROJECT_PROMPT_NO_NEW = 0x1; // no "Create New Project" ("Open Project" instead)
inline constexpr uint32_t PROJECT_PROMPT_NO_OPEN = 0x2; // no "Open Existing Project" ("New Project" instead)

// Clipboard format of a dropped file list.
inline constexpr uint32_t DROP_FORMAT_FILES = 15;

// The Project Properties dialog: the project's path, its file facts, the five information texts the
// user keeps for reference, OK and Cancel. OK copies the texts into the project.
class ProjectPropertiesDialog : public DialogWindow {
public:
    explicit ProjectPropertiesDialog(ProjectApplication& project);

    EditboxControl* path_box_get() const { return m_path; }
    EditboxControl* facts_box_get() const { return m_facts; }
    EditboxControl* title_box_get() const { return m_title; }
    EditboxControl* description_box_get() const { return m_description; }
    EditboxControl* author_box_get() const { return m_author; }
    EditboxControl* manager_box_get() const { return m_manager; }
    EditboxControl* notes_box_get() const { return m_notes; }
    ButtonControl* ok_button_get() const { return m_ok; }
    ButtonControl* cancel_button_get() const { return m_cancel; }

    // Copies the boxes into the project.
    void values_store();

private:
    ProjectApplication& m_project;
    EditboxControl* m_path = nullptr;
    EditboxControl* m_facts = nullptr;
    EditboxControl* m_title = nullptr;
    EditboxControl* m_description = nullptr;
    EditboxControl* m_author = nullptr;
    EditboxControl* m_manager = nullptr;
    EditboxControl* m_notes = nullptr;
    ButtonControl* m_ok = nullptr;
    ButtonControl* m_cancel = nullptr;
};

// Called when the Properties dialog's modal run starts (tests drive it from there); null for none.
void project_properties_start_hook_set(void (*hook)(ProjectPropertiesDialog&));

class ProjectWindow : public Window {
public:
    ProjectWindow();
    ~ProjectWindow() override;

    // Attaches the project: it puts its paths into this window's file history from now on. The project
    // must not outlive the window (it is usually a member of the derived window).
    void project_attach(ProjectApplication& project);
    ProjectApplication* project_get() const { return m_project; }

    // The window's list of recently used files (the first nine are shown at the end of the File menu).
    FileHistory file_history;
    // The window's "secondary" flag, added to the project state word.
    bool secondary = false;
    // The project state word last stored by command 11535.
    int32_t project_state_word_stored = 0;

    // ---- Menus ----
    // "&File" with the project commands (FILE_MENU_ flags); the menu.
    Menu* file_menu_build(MenuBar& bar, uint32_t flags);
    // "&Options" with the project's own options; the menu.
    Menu* options_menu_build(MenuBar& bar);
    // The project's options as check items bound to its booleans.
    void options_menu_items_add(Menu& menu);
    // "Project properties" and (only with a backups folder) "Restore project backup".
    void properties_menu_item_add(Menu& menu);
    void restore_menu_item_add(Menu& menu);
    // When the File menu opens: Save, Save As, Close and Properties usable only with a project open.
    void menu_popup_update(Menu* menu);

    // ---- Commands ----
    // Runs a project command; false for any other id.
    bool project_command_dispatch(int32_t id);
    // 1 before the window is created, 17 when cancelled, else project_open's result. The project
    // already open is refused and the dialog comes back.
    int32_t project_open_dialog();
    // The path for Save As (the current path, else the project folder, to start with).
    bool project_save_as_path_ask(String& path);
    // True with a project open; otherwise "Project Not Open" and false.
    bool project_open_check();
    // True at once with a project open; otherwise offers to create or open one (flags
    // PROJECT_PROMPT_...). Whether a project is open afterwards.
    bool project_required_prompt(const String& caption, uint32_t flags, uint32_t icon);
    bool project_required_prompt_narrow(const String& caption_1252, uint32_t flags, uint32_t icon);
    // The Properties dialog (nothing without an open project). True when OK stored the texts.
    bool project_properties_run();

    // ---- What tests and derived windows may replace ----
    // The system file dialog for a project file: `path` (narrow path form) in and out; the title in
    // code page 1252; dialog flags 8 to open, 1 to save. False when cancelled.
    virtual bool project_file_dialog(String& path, const String& title_1252, uint32_t dialog_flags);
    // A question with answer buttons: the index chosen, negative when cancelled.
    virtual int32_t prompt_choose(const String& caption, const String& text,
        const std::vector<String>& answers, uint32_t flags, uint32_t icon);
    // Whether Shift is held now.
    virtual bool shift_held();

    // ---- Caption drops ----
    // Only a drag over the caption is handled here; true when handled.
    bool caption_drag_over(DropInfo& info);
    bool caption_drop(DropInfo& info);
    // The dropped files (UTF-16 paths) of a drop on the caption.
    bool caption_files_drop(const std::vector<String>& paths_wide);

    // ---- Window operations ----
    bool command(int32_t id, os::LParam argument) override;
    void menu_prepare(Menu* menu, uint32_t& popup_style) override;
    bool menu_option_delete(Menu* menu, int32_t index) override;
    void menu_option_deleted(Menu* menu, int32_t index) override;
    // The save question; then the project is closed. False when the user cancels.
    bool close_query(uint32_t flags) override;
    void closed() override;
    void destroyed() override;
    os::LResult string_message_wide(os::WParam code, const String& text_wide) override;
    bool drag_over(DropInfo& info) override;
    bool drop(DropInfo& info) override;

private:
    // The window's history as the project sees it.
    class HistoryLink : public ProjectFileHistory {
    public:
        explicit HistoryLink(ProjectWindow& window)
            : m_window(window)
        {
        }
        void add(const String& path) override;
        bool remove_path(const String& path) override;
        void clear() override;
        void exchange(SettingsArchive& archive) override;

    private:
        ProjectWindow& m_window;
    };

    bool caption_hit(const DropInfo& info);
    // The history section at the end of the menu bar's first menu.
    void history_section_build(Menu* menu);
    void option_toggled();
    void window_gone();

    HistoryLink m_history_link { *this };
    ProjectApplication* m_project = nullptr;
    bool m_gone = false;
};
