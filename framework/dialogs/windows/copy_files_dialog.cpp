// Copy Files: the problems of the list, the dialog for the destination and the replacement rule (with
// the file list editor), the destination's creation, the copy under a progress window with Abort and
// the log. The dialog's choices are remembered in section "FileCopy" of the global INI file.

#include "framework/dialogs/windows/copy_files_dialog.h"

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/path_field.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/copy_files.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/persistence/ini_archive.h"
#include "framework/platform/directory.h"
#include "framework/platform/last_error.h"
#include "framework/platform/operation_log.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* CAPTION = "Copy Files";
constexpr uint32_t TEXT_VIEW_WIDE = 8192;

// A single slot: setting a hook replaces the previous one, and null switches it off.
CopyFilesShownHook g_copy_files_dialog_shown_hook = nullptr;

String wide(const char* ascii)
{
    String out;
    out.assign_widened_cstr(ascii);
    return out;
}

// Both overloads append UTF-16. This one takes the length from the String, the other counts up to
// the terminator.
void copy_text_append(String& text, const String& wide_text)
{
    text.append_wide(wide_text.data_wide(), wide_text.length_wide());
}
void copy_text_append(String& text, const char16_t* units)
{
    text.append_wide(units, int32_t(std::char_traits<char16_t>::length(units)));
}

// The callback given to files_copy_run. It carries no state and works on the progress window,
// which must be open during the run. The cast keeps the fraction: 3 of 12 gives 0.25, where
// integer division would give 0. A total of 0 counts as finished instead of dividing by zero.
bool abort_asked(int32_t done, int32_t total)
{
    return progress_window_update_confirm(total > 0 ? double(done) / total : 1.0, "Abort the operation?");
}

// Drops spaces and tabs at both ends and keeps those inside. For two spaces, "/dst" and a tab,
// start stops at 2 and end at 6, leaving four units. Text of blanks alone gives an empty String,
// which files_copy refuses as a destination.
String trimmed(const String& text)
{
    const char16_t* p = text.data_wide();
    int32_t start = 0;
    int32_t end = text.length_wide();
    while (start < end && (p[start] == u' ' || p[start] == u'\t'))
        ++start;
    while (end > start && (p[end - 1] == u' ' || p[end - 1] == u'\t'))
        --end;
    String out;
    out.append_wide(p + start, end - start);
    return out;
}

} // namespace

void copy_files_shown_hook_set(CopyFilesShownHook hook)
{
    g_copy_files_dialog_shown_hook = hook;
}

CopyFilesDialog::CopyFilesDialog(CommandImage* icon)
{
    (void)icon;
    escape_closes_set(true);
    keep_values_set(true);
    DialogBuilder& b = builder_get();
    b.description_add(String(CAPTION));
    b.text_add(ROW_NEW, String("Destination folder:"));
    destination = new FolderField();
    b.control_add(destination, ROW_NEW);
    // The path is read and set through the wide calls, so the field has to hold UTF-16.
    destination->unicode_set(LIST_TEXT_UTF16);
    destination->name_set("History");
    destination->balloon_help_set(
        "Destination Folder", "The folder where the files should be copied to.", nullptr, 0);
    destination->browse_title_set(String("Please choose the folder where the files should be copied to."));
    b.text_add(ROW_NEW, String("Replacement mode:"));
    replacement_mode = b.combobox_fixed_add(0);
    // The entry ids are the COPY_REPLACE values themselves, which lets mode_get return an id
    // directly. The display order is therefore free: "Always" comes first although its id is 2.
    replacement_mode->entry_add(String("Always"), COPY_REPLACE_ALWAYS, String(), 0);
    replacement_mode->entry_add(String("If Newer"), COPY_REPLACE_IF_NEWER, String(), 0);
    replacement_mode->entry_add(String("Never"), COPY_REPLACE_NEVER, String(), 0);
    // The choice that stands when there are no stored settings to load.
    replacement_mode->entry_select_by_id(COPY_REPLACE_IF_NEWER);
    replacement_mode->balloon_help_set("Replacement Mode",
        "Determines if existing files should always be replaced, never be replaced, or "
        "only be replaced by a newer file.",
        nullptr, 0);
    keep_structure = b.checkbox_add(ROW_NEW, String("Keep folder structure"));
    keep_structure->checked_set(true, 0);
    keep_structure->balloon_help_set("Keep Folder Structure",
        "If checked, the structure of subfolders is kept intact.  If unchecked, all files "
        "are copied into the target folder without regard to subfolders.",
        nullptr, 0);
    b.spacer_add(0.7);
    edit_list = b.button_add(0x500080, String("Edit File List"));
    edit_list->balloon_help_set("Edit File List", "Edit which files will be copied.", nullptr, 0);
    // The run's result for a button is its control index plus one, so this can be worked out only
    // after the button has been added. files_copy compares the result of run_modal with it.
    edit_list_result = b.control_index(edit_list) + 1;
    buttons_standard_add(
        standard_buttons::SPACER | standard_buttons::KEEP_CLOSE | standard_buttons::OK_DEFAULT);
    b.focus_control_set(destination);
}

CopyFilesDialog::~CopyFilesDialog() = default;

// One routine for both directions, so that the keys used for loading and storing cannot drift
// apart. The locals are filled from the controls, passed through the archive and, when loading,
// written back to the controls.
void CopyFilesDialog::settings_exchange(bool loading)
{
    INI_Archive archive;
    // Without an INI file or its section nothing is exchanged, and the dialog keeps the values it
    // has.
    if (archive.file().is_empty() || !archive.enter_path("FileCopy"))
        return;
    // Sets the direction for every exchange below, including those the destination field makes
    // itself, so it has to come first.
    archive.storing_set(!loading);
    String path = destination->path_get_wide();
    archive.exchange_wide_text("CopyFilesTo", path);
    destination->options_exchange(archive);
    int32_t mode = mode_get();
    bool keep = keep_structure->checked_get();
    archive.int_exchange("ReplacementMode", mode);
    archive.bool_exchange("KeepStructure", keep);
    if (loading) {
        destination->path_set_wide(path);
        // A stored number outside the range is pulled to the nearest mode: 7 becomes 2 (always)
        // and -3 becomes 0 (never).
        if (!replacement_mode->entry_select_by_id(std::clamp(mode, 0, 2)))
            replacement_mode->entry_select_by_id(COPY_REPLACE_IF_NEWER);
        keep_structure->checked_set(keep, 0);
    }
}

// With no current entry the answer is "if newer", the same choice the constructor makes.
int32_t CopyFilesDialog::mode_get() const
{
    const ListboxEntry* entry = replacement_mode->list_get().entry_get(replacement_mode->current_index_get());
    return entry ? entry->id : COPY_REPLACE_IF_NEWER;
}

void CopyFilesDialog::before_modal()
{
    // The base class prepares the dialog first, so the hook works on it after that step and can
    // still change the controls before the user gets them.
    DialogWindow::before_modal();
    if (g_copy_files_dialog_shown_hook)
        g_copy_files_dialog_shown_hook(*this);
}

// Runs in stages: problems, dialog loop, copy, log. The caller's list is sorted and may be edited
// here, and it stays changed even when the user cancels later. A result of 0 differs from -1: the
// run took place but copied no file.
int32_t files_copy(WindowBase* owner, std::vector<String>& files, const String& problems, CommandImage* icon,
    const String& destination_preset, const String& help_document, const String& help_topic)
{
    if (problems.length_wide() > 0) {
        LongMessageWindow window;
        String message = wide("The following problems occurred in the file specification.");
        if (!files.empty()) {
            copy_text_append(message, u"  Continue anyway?");
            window.answer_add(MessageAnswer { String("Continue"), String() });
            window.answer_add(MessageAnswer { String("Cancel"), String() });
        } else {
            // With no usable file there is nothing to continue with, so the window only informs.
            window.answer_ok_add(0);
        }
        // Answer 0 is the first one added, "Continue" or the plain OK. Any other answer ends the
        // operation, and so does an empty list whatever the answer.
        if (window.run_wide(owner, wide(CAPTION), message, problems, 0) != 0 || files.empty())
            return -1;
    }
    // Reached with an empty list only when there was no problems text; otherwise the window above
    // has already told the user.
    if (files.empty()) {
        message_box_show(
            String(CAPTION), String("No files have been specified."), 0, owner, message_flags::ICON_ERROR);
        return -1;
    }
    // The same order by UTF-16 units that files_copy_run uses, so the list editor shows the files
    // in the order they will be copied. The views compare the text without copying it.
    std::sort(files.begin(), files.end(), [](const String& a, const String& b) {
        return std::u16string_view(a.data_wide(), size_t(a.length_wide()))
            < std::u16string_view(b.data_wide(), size_t(b.length_wide()));
    });
    const String root = files_common_root(files);

    CopyFilesDialog dialog(icon);
    // Loaded before the preset is applied, so that a preset from the caller wins over the
    // remembered folder.
    dialog.settings_exchange(true);
    // Files such as "/a/x" and "/b/y" share no folder, so there is no structure to keep relative
    // to a root.
    dialog.keep_structure->enabled_set(root.length_wide() > 0);
    if (destination_preset.length_wide() > 0)
        dialog.destination->path_set_wide(destination_preset);
    if (help_document.length() > 0)
        dialog.help_topic_set(help_document, help_topic);
    String destination;
    // The same dialog object is run again until an existing or newly created folder has been
    // accepted, or the user gives up. Each "continue" leads back to the dialog; only a "break"
    // leads on to the copy.
    for (;;) {
        const int32_t result = dialog.run_modal(owner, String(CAPTION));
        // The editor works directly on the list, and afterwards the user is back in the dialog to
        // confirm or edit again.
        if (result == dialog.edit_list_result) {
            CheckListWindow list;
            list.check_list_run(owner, String("Edit File List"),
                String("Only files with a checkmark will be copied."), files, choice_flags::KEEP_CHECKED);
            continue;
        }
        if (result != DIALOG_RESULT_OK)
            return -1;
        // The trimmed text is used for the checks, the creation and the copy; the field itself
        // keeps what was typed.
        destination = trimmed(dialog.destination->path_get_wide());
        if (destination.length_wide() == 0) {
            message_box_show(String("Error"), String("You must specify the destination folder."), 0, owner,
                message_flags::ICON_ERROR);
            continue;
        }
        if (directory_exists_wide(destination))
            break;
        String question;
        question.assign_format_wide(
            u"The destination folder \"%s\" does not exist.  Would you like to create it?",
            destination.data_wide());
        // Declining does not cancel the operation but returns to the dialog, where another folder
        // can be entered.
        if (!message_box_ok_cancel_wide(question, wide(CAPTION), 0x2200010, owner, 0))
            continue;
        if (!directory_create_wide(destination)) {
            String failure = wide("Failed to create the destination folder.\r\n\r\n");
            // The error text is fetched before the message box opens, while it still describes the
            // failed creation.
            copy_text_append(failure, last_error_text_get_wide());
            message_box_show_wide(wide(CAPTION), failure, 0, owner, message_flags::ICON_ERROR);
            continue;
        }
        break;
    }
    // Stored only after a destination has been accepted, so a cancelled dialog leaves the
    // remembered choices alone.
    dialog.settings_exchange(false);
    const int32_t mode = dialog.mode_get();
    // A disabled checkbox can still be checked, so both states are asked. The settings above store
    // the check mark alone, so a list without a common root does not erase the user's usual
    // choice.
    const bool keep = dialog.keep_structure->enabled_get() && dialog.keep_structure->checked_get();

    // Has to be open before the copying starts, because abort_asked updates it before each file.
    progress_window_open(owner, String(CAPTION), String("Copying..."), icon, 0);
    String log;
    operation_log_header_append(u"File Copy Operation\r\n", log, 0);
    copy_text_append(log, u"\r\nDestination: ");
    copy_text_append(log, destination);
    copy_text_append(log, u"\r\n");
    if (keep) {
        copy_text_append(log, u"Common Root: ");
        copy_text_append(log, root);
        copy_text_append(log, u"\r\n");
    }
    CopyFilesCounts counts;
    // The run gets its own copy of the list and fills the counts. Its text goes between the header
    // lines and the footer.
    copy_text_append(log, files_copy_run(files, destination, mode, keep, counts, abort_asked));
    operation_log_footer_append_now(log, OPERATION_LOG_NO_BLANK_LINES);
    // Closed before the log is shown, as no more progress will be reported.
    progress_window_close();
    text_view_show(owner, wide(CAPTION), log, icon, TEXT_VIEW_WIDE);
    // Counts successful copies only, so after an abort this is the number copied up to that point.
    return counts.copied;
}
