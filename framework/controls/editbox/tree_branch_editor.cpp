#include "framework/controls/editbox/tree_branch_editor.h"

#include "framework/controls/list/tree.h"

TreeBranchEditor::TreeBranchEditor()
{
    edit_flags |= editbox_flags::NO_CHARACTER_MAP | editbox_flags::NO_STATISTICS;
    edit_flags2 &= ~editbox_flags2::CALENDAR_OFFER;
    edit_flags2 |= editbox_flags2::NO_CALCULATOR | editbox_flags2::NO_SPELL_CHECK
        | editbox_flags2::NO_DRAG_AWAY | editbox_flags2::NO_SEARCH | editbox_flags2::NO_MACROS
        | editbox_flags2::NO_SPEAK_VIEWER;
}

void TreeBranchEditor::focus_changed(bool gained)
{
    // The tree keeps this editor alive until its next rename, so ending the rename here is safe.
    Control* owner = parent_control_get();
    if (!gained && owner && owner->type_get() == CONTROL_TYPE_TREE)
        (void)static_cast<TreeControl*>(owner)->rename_end(false);
    if (Control::is_valid(this) && window_get())
        ComboboxControl::focus_changed(gained);
}
