/*
 * Lets the user rename or move a folder on disk and brings the song library into line with it.
 * Editing either folder field goes through editbox_changed, which drops the plan and updates the
 * buttons. The preview button and OK both build m_plan through preview(); OK then checks it
 * against the songs, moves the folder and applies the plan to the library, in that order. In
 * ok_pressed, true keeps the window open and false lets it close.
 */
#include "app/tools/folder_rename_window.h"

#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/platform/product_identity.h"

namespace {

FolderRenameWindow::ShownHook g_folder_rename_window_shown_hook = nullptr;

constexpr const char* CAPTION = "Rename/Move Folder";

String field_text(EditboxControl* field)
{
    String text;
    field->text_wide_get(text);
    return text;
}

void error_show(FolderRenameWindow& window, const String& text_wide)
{
    message_box_show_wide(String(u"Error"), text_wide, 0, &window, message_flags::ICON_ERROR);
}

} // namespace

void FolderRenameWindow::shown_hook_set(ShownHook hook)
{
    g_folder_rename_window_shown_hook = hook;
}

FolderRenameWindow::FolderRenameWindow(SongLibrary& library, const String& folder_wide)
    : m_library(library)
{
    DialogBuilder& builder = builder_get();
    builder.description_add(
        "This will rename/move an entire folder on the hard drive, while keeping the Song Table "
        "synchronized.");
    builder.label_add(ROW_NEW, "Old folder:");
    old_field = builder.editbox_wide_add(0);
    old_field->name_set("OldFolder");
    old_field->balloon_help_set("Old Folder", "The folder to be renamed.", nullptr, 0);
    old_field->text_set_wide(folder_wide.data_wide());
    builder.label_add(ROW_NEW, "New folder:");
    new_field = builder.editbox_wide_add(0);
    new_field->name_set("NewFolder");
    new_field->balloon_help_set("New Folder", "The new name of the folder.", nullptr, 0);
    new_field->text_set_wide(folder_wide.data_wide());
    preview_button = builder.button_add(ROW_NEW, "Preview Changes");
    preview_button->balloon_help_set("Preview Changes", "Display the details of the operation.", nullptr, 0);
    preview_box = builder.editbox_wide_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    preview_box->name_set("Preview");
    preview_box->multi_line_set(true);
    preview_box->edit_flags |= editbox_flags::READ_ONLY;
    preview_box->balloon_help_set("Preview",
        "A description of what the operation will do is displayed here when the \"Preview "
        "Changes\" button is clicked.",
        nullptr, 0);
    ok_button = buttons_standard_add(standard_buttons::OK_DEFAULT | standard_buttons::HELP);
    builder.focus_control_set(new_field);
    keep_values_set(true);
    escape_closes_set(true);
}

void FolderRenameWindow::preview_reset()
{
    preview_box->text_set_wide(u"");
    // Only the changes and the text are emptied. old_exists and old_folder keep their last values,
    // so read them only after preview() has returned true, as ok_pressed does.
    m_plan.changes.clear();
    m_plan.text = String();
}

void FolderRenameWindow::states_update()
{
    const bool both = !wide_is_blank(wide_view(field_text(old_field)))
        && !wide_is_blank(wide_view(field_text(new_field)));
    preview_button->enabled_set(both);
    // ok_button stays null until buttons_standard_add has returned in the constructor.
    if (ok_button)
        ok_button->enabled_set(both);
}

bool FolderRenameWindow::preview()
{
    // Emptied first, so that a result other than Ready leaves a blank box beside the error instead
    // of an older plan.
    preview_reset();
    const FolderPreviewResult result
        = folder_rename_preview(m_library.songs, field_text(old_field), field_text(new_field), m_plan);
    if (result != FolderPreviewResult::Ready) {
        error_show(*this, wide_from_utf8(folder_preview_result_text(result)));
        return false;
    }
    preview_box->text_set_wide(m_plan.text.data_wide());
    states_update();
    return true;
}

bool FolderRenameWindow::ok_pressed()
{
    // The plan is rebuilt even right after a preview, so it comes from the texts and songs of this
    // moment. On failure preview() has already shown its message.
    if (!preview())
        return true;
    // Last check before the disk step: when it fails, nothing has been moved or applied yet.
    if (!folder_rename_plan_is_current(m_library.songs, m_plan)) {
        error_show(*this,
            wide_from_utf8(
                std::string(product_identity().product_name ? product_identity().product_name : "Tembrola")
                + FOLDER_CHECK_FAILED_TEXT));
        return true;
    }
    int32_t moved = 0;
    // moved stays 0 when the old folder does not exist, the same value as a full move. Otherwise 2
    // is a partial move the user may accept, 3 means the new folder could not be created, and
    // other non-zero values end in the general error.
    if (m_plan.old_exists) {
        moved = folder_rename_move(m_plan);
        if (moved == 2) {
            if (!::message_box_yes_no(String(CAPTION),
                    String("Only part of the folder could be moved.  You should inspect the old and new "
                           "locations to find out what happended.\n\nDo you wish to proceed with changing "
                           "the Song Table?"),
                    0, this, message_flags::ICON_QUESTION))
                return true;
        } else if (moved == 3) {
            error_show(*this, String(u"Failed to create the new folder."));
            return true;
        } else if (moved != 0) {
            error_show(*this, String(u"Failed to rename/move the folder."));
            return true;
        }
    } else {
        std::u16string question = u"The old folder \"";
        question += wide_view(m_plan.old_folder);
        question += u"\" does not exist.  Do you still want to make changes to the Song Table?";
        if (!::message_box_yes_no_wide(
                String(CAPTION), wide_string(question), 0, this, message_flags::ICON_QUESTION))
            return true;
    }
    // The library changes only after the disk step has passed or the user has agreed to go on;
    // each refusal above returns first and leaves it alone. After an accepted partial move (moved
    // is 2) no success message follows.
    folder_rename_apply(m_library, m_plan);
    m_applied = true;
    if (moved == 0)
        message_box_show(String(CAPTION), String("Success!"), 0, this, message_flags::ICON_INFORMATION);
    return false;
}

bool FolderRenameWindow::button_pressed(Control* control)
{
    if (control == preview_button) {
        (void)preview();
        return true;
    }
    return DialogWindow::button_pressed(control);
}

void FolderRenameWindow::editbox_changed(Control* control)
{
    DialogWindow::editbox_changed(control);
    // Only the two folder fields make the plan stale; a change in the preview box must not empty
    // it.
    if (control != old_field && control != new_field)
        return;
    preview_reset();
    states_update();
}

void FolderRenameWindow::before_modal()
{
    DialogWindow::before_modal();
    states_update();
    if (g_folder_rename_window_shown_hook)
        g_folder_rename_window_shown_hook(*this);
}

bool FolderRenameWindow::open_at(WindowBase* owner)
{
    // Without a kept position the window takes its default placement when it runs.
    keep_position_set(position_text && !position_text->is_empty());
    if (!open(owner, String(CAPTION)))
        return false;
    // The result is dropped on purpose: a position text that does not apply still leaves the
    // window open.
    if (position_text && !position_text->is_empty())
        (void)position_text_apply(*position_text);
    return true;
}

void FolderRenameWindow::on_close()
{
    if (position_text) {
        const String position = position_text_get();
        // An empty position text must not overwrite the one kept from an earlier run.
        if (!position.is_empty())
            *position_text = position;
    }
    DialogWindow::on_close();
}
