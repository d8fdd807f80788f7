// "Shell integration" and "Auto-start project": the two windows and the main window's commands that
// write the desktop entries of shell_integration.h.
//
// The verb is the user's own desktop entry, so this program never needs more rights than the user's to
// write it: the offer to restart with administrator rights is never made.

#include "app/library/song_text.h"
#include "app/library_tools/shell_integration.h"
#include "app/main_window/main_app.h"
#include "app/tools/library_windows.h"
#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "framework/platform/process.h"
#include "framework/platform/product_identity.h"

namespace {

// Runs two modal dialogs and turns their answers into desktop entries: one puts a play command on
// audio and video files, the other starts a project when the system boots. Both are built from a
// text description, and their controls are then looked up by name, so the names in the description
// and in the code must match. The first keeps its answers in the project's user settings and asks
// again until they are usable. The second stores no settings here and hands its answers straight
// to the shortcut writer. The helpers up front supply both with the program path, the product name
// and the project field.
constexpr int32_t COMMAND_PROJECT_CURRENT = 1142;
const String PROJECT_FILES_FILTER(u"Project Files (*.qvp)|*.qvp");

String program_path_wide()
{
    String path;
    program_file_name_get_wide(path);
    return path;
}

// The autostart entry is written under this name and its path is worked out from it, so both must
// get the name here. The fallback keeps it from being built from a null pointer.
String product_name_wide()
{
    const ProductIdentity& identity = product_identity();
    return String(identity.product_name_wide ? identity.product_name_wide : u"Tembrola");
}

// The project field: project files, the recently used projects in its list.
FileField* project_field_setup(LibraryDialog& dialog, FileHistory& history)
{
    // Null when the control is missing or is no file field. Both callers then return without
    // showing their window.
    auto* field = dynamic_cast<FileField*>(dialog.field("project"));
    if (!field)
        return nullptr;
    // The filter is handed over by address, which is why it is a constant at namespace scope and
    // not a local of this function.
    field->filter_set_wide(&PROJECT_FILES_FILTER);
    field->extension_set_wide(String(u"qvp"));
    Deque<String> recent;
    history.wide_get(recent);
    std::vector<String> entries;
    for (int32_t i = 0; i < recent.count(); ++i)
        entries.push_back(*recent.at(i));
    field->entries_set(entries, 0);
    return field;
}

// The dialog with one command of its own: the "Current" button, which copies the open project's
// path into the project field.
class ShellIntegrationWindow : public LibraryDialog {
public:
    // Set before the dialog runs, and only when a project with a path is open. The button is added
    // under the same condition, so the command has a path to copy.
    String current_project;
    bool command(int32_t id, os::LParam argument) override
    {
        if (id == COMMAND_PROJECT_CURRENT) {
            if (EditboxControl* project = field("project"))
                project->text_set_wide(current_project.data_wide());
            return true;
        }
        // Other commands, OK and Cancel among them, must still reach the base class.
        return LibraryDialog::command(id, argument);
    }
};

// Null when no control has the name or the control is no check box, so callers test the result
// before use.
CheckboxControl* checkbox_named(DialogWindow& dialog, const char* name)
{
    return dynamic_cast<CheckboxControl*>(dialog.builder_get().control_find(String(name)));
}

} // namespace

// Shows the "Shell Integration" window and applies its answers; nothing is restarted here. Cancel
// leaves both the settings and the installed verb as they were.
void MainApp::restart_as_admin()
{
    // The dialog gets this window as its parent, so a minimized main window is brought back first.
    if (is_minimized())
        os::window_show(handle_get(), os::SW_RESTORE);
    activate();
    static const char description[]
        = "'This feature allows you to right click on an audio or video file and choose \"Play with "
          "Tembrola\".';"
          "checkbox { text='Enable ''Play'' context option'; name='on'; title='Enabled'; tips='If checked, "
          "the user can "
          "right click on an audio or video file and choose \"Play with Tembrola\".' };"
          "combo { label='Extensions:'; name='ext'; editable; title='Extensions'; tips='The shell "
          "integration will "
          "apply to these filename extensions.  Separate each extension with a comma.' };"
          "edit { label='Project:'; name='project'; filespec; wide; title='Project'; tips='The settings in "
          "this "
          "project are used to determine which media player will play the song, and whether or not remote "
          "control "
          "is used.' };";
    const String caption(u"Shell Integration");
    // These three live outside the loop because each round builds a new window. After a refused
    // answer the next window is filled from them and shows what was entered, not the stored
    // settings.
    String extensions = setting_wide(project.user.shell_play_song_ext);
    String project_path = setting_wide(project.user.shell_play_song_project_w);
    bool enabled = project.user.shell_play_song_enabled;
    for (;;) {
        ShellIntegrationWindow window;
        if (!window.build_from(description))
            return;
        window.buttons_standard_add(standard_buttons::OK_DEFAULT);
        window.help_topic_set(String(), String("shell integration"));
        FileField* field = project_field_setup(window, file_history);
        auto* ext = dynamic_cast<ComboboxControl*>(window.field("ext"));
        CheckboxControl* on = checkbox_named(window, "on");
        if (!field || !ext || !on)
            return;
        ext->entries_set({ String(u"mp2,mp3,wma,aac,flac,m4a,mpc,ogg,wav,dsf,dff") }, 0);
        ext->text_set_wide(extensions.data_wide());
        field->text_set_wide(project_path.data_wide());
        on->checked_set(enabled, CHECK_QUIET);
        if (project.project_open_flag && !project.project_path.is_empty()) {
            window.current_project = setting_wide(project.project_path);
            field->feature_button_add(String("Current"), COMMAND_PROJECT_CURRENT,
                String("Set to the currently open project."), 0, nullptr, String());
        }
        if (window.run_modal(this, String("Shell Integration")) != DIALOG_RESULT_OK)
            return;
        enabled = on->checked_get();
        ext->text_wide_get(extensions);
        // The trimmed path is what gets checked, installed and stored.
        project_path = wide_string(wide_trim(wide_view(field->path_get_wide())));
        // Kept apart from the entered text, so that a refused answer comes back as it was typed.
        const std::u16string cleaned = shell_extensions_clean(std::u16string(wide_view(extensions)));
        // The answers are checked only when the verb is to be enabled. Someone turning it off can
        // leave the project or the extensions empty.
        if (enabled) {
            const char16_t* problem = nullptr;
            if (project_path.is_empty())
                problem = u"A project file must be specified.";
            else if (!file_exists_wide(project_path))
                problem = u"The project file does not exist.";
            else if (wide_is_blank(cleaned))
                problem = u"At least one filename extension must be specified.";
            if (problem) {
                message_show_wide(caption, String(problem), 0, 0);
                continue;
            }
        }
        // The stored text is the cleaned one.
        extensions = wide_string(cleaned);
        // Stays true when the verb is only being turned off, so the failure message can come only
        // from an install.
        bool applied = true;
        // Tests the stored flag, not the new answer: a verb from an earlier OK is taken out first,
        // whether it is being replaced or turned off. The flag must therefore not be overwritten
        // before this point.
        if (project.user.shell_play_song_enabled)
            shell_verb_register();
        if (enabled)
            applied = shell_verb_install(program_path_wide(), project_path, shell_extensions_split(cleaned));
        project.user.shell_play_song_enabled = enabled;
        project.user.shell_play_song_ext = setting_narrow(extensions);
        project.user.shell_play_song_project_w = setting_narrow(project_path);
        if (!applied)
            message_show_wide(caption, String(u"The changes could not be applied."), 0, 0);
        return;
    }
}

// Takes the installed verb out. The dialog calls this before it installs a new one.
void MainApp::shell_verb_register()
{
    shell_verb_remove();
}

void MainApp::autostart_command()
{
    // The action is kept as an index, so the order of the entries is part of what the shortcut
    // means: "None" is 0 and "Enter Server Mode" is 1. Moving an entry changes the number passed
    // on for it.
    static const char description[]
        = "'x';"
          "group-start { text='Enable/Disable' };"
          "radio { text='Disable'; name='off'; group=1; checked; tips='If checked, the project will not be "
          "auto-started.' };"
          "radio { text='Enable'; name='on'; group=1; tips='If checked, the project will be auto-started.' };"
          "group-stop;"
          "group-start { text='Options' };"
          "edit { label='Project:'; name='project'; filespec; wide; tips='The filepath of the project that "
          "will be "
          "opened.' };"
          "combo { label='Action:'; name='action'; storage='index'; entries='None,Enter Server "
          "Mode,Generate,, Play,, "
          "Save,Play,Shuffle & Play'; };"
          "checkbox { text='Minimize'; name='minimize'; };"
          "checkbox { text='Terminate'; name='terminate'; };"
          "group-stop;";
    const String product = product_name_wide();
    const std::u16string name(wide_view(product));
    LibraryDialog window;
    if (!window.build_from(description))
        return;
    window.buttons_standard_add(standard_buttons::OK_DEFAULT);
    window.help_topic_set(String(), String("auto-start"));
    DialogBuilder& builder = window.builder_get();
    // Replaces the 'x' that opens the description with a sentence holding the product name. Only
    // the first static text is changed, so that line must stay ahead of any other text or label.
    for (int32_t i = 0; i < builder.control_count(); ++i)
        if (auto* text = dynamic_cast<StaticEditbox*>(builder.control_at(i))) {
            text->text_set_wide(wide_string(u"Would you like to enable or disable auto-starting of " + name
                + u" when the system boots up?")
                                    .data_wide());
            break;
        }
    FileField* field = project_field_setup(window, file_history);
    auto* action = dynamic_cast<ComboboxControl*>(window.field("action"));
    CheckboxControl* minimize = checkbox_named(window, "minimize");
    CheckboxControl* terminate = checkbox_named(window, "terminate");
    // Only the "on" button of the pair is read. The description checks "off", so pressing OK
    // without touching the pair asks for the shortcut to be deleted.
    auto* enable = dynamic_cast<CheckboxControl*>(builder.control_find(String("on")));
    if (!field || !action || !minimize || !terminate || !enable)
        return;
    // Built at run time because they contain the product name. The array lives until the function
    // ends, so the pointers passed below stay valid while the window runs.
    const std::u16string tips[]
        = { u"Determines what, if anything, " + name + u" does after opening the project.",
              u"If checked, " + name + u"'s window will be minimized to the taskbar.",
              u"If checked, " + name + u" will close after taking the specified action." };
    action->balloon_help_set_wide(nullptr, tips[0].c_str(), nullptr, 0);
    minimize->balloon_help_set_wide(nullptr, tips[1].c_str(), nullptr, 0);
    terminate->balloon_help_set_wide(nullptr, tips[2].c_str(), nullptr, 0);
    if (project.project_open_flag)
        field->text_set_wide(setting_wide(project.project_path).data_wide());
    action->entry_select(0);
    // An empty string accepts the OK; other text refuses it and is the message. The path matters
    // only while "on" is checked, and an empty path is then refused like a missing file.
    window.ok_check = [](LibraryDialog& self) -> const char* {
        auto* on = dynamic_cast<CheckboxControl*>(self.builder_get().control_find(String("on")));
        auto* path_field = dynamic_cast<FileField*>(self.field("project"));
        if (!on || !on->checked_get() || !path_field)
            return "";
        const String path = path_field->path_get_wide();
        if (!path.is_empty() && file_exists_wide(path))
            return "";
        // Static because the caller gets a pointer into it after the lambda has returned. The next
        // refusal overwrites it.
        static std::string text;
        text = "The file \"" + utf8_from_wide(path) + "\" does not exist.";
        self.builder_get().focus_control_set(path_field);
        return text.c_str();
    };
    if (window.run_modal(this, String("Auto-start")) != DIALOG_RESULT_OK)
        return;
    autostart_shortcut_set(enable->checked_get(), field->path_get_wide(), action->current_index_get(),
        minimize->checked_get(), terminate->checked_get());
}

// Writes the autostart shortcut or, with enable false, deletes it. Success is silent; a failure is
// shown with its reason.
void MainApp::autostart_shortcut_set(
    bool enable, const String& project_wide, int32_t action, bool minimize, bool terminate)
{
    if (autostart_shortcut_write(
            enable, product_name_wide(), program_path_wide(), project_wide, action, minimize, terminate))
        return;
    std::u16string text = enable ? u"Failed to install the autostart shortcut.\r\n\r\n"
                                 : u"Failed to delete the autostart shortcut.\r\n\r\n";
    // A path the entry cannot hold is told as such; the system's text says why a file could not be
    // written or deleted.
    const std::u16string reason
        = enable ? autostart_unwritable_reason(program_path_wide(), project_wide) : std::u16string();
    // When deleting, the reason is always empty, so the system's error text is used.
    text += reason.empty() ? std::u16string(wide_view(last_error_text_get_wide())) : reason;
    message_show_wide(String(u"Error"), wide_string(text), 0, 0);
}

void MainApp::autostart_shortcut_path(String& out)
{
    // The leading :: picks the free function; without it the name would find this member instead.
    out = ::autostart_shortcut_path(product_name_wide());
}
