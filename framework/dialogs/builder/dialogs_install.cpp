// dialogs_install: the dialogs behind the lower layers' displays and the controls' dialog hooks.

#include "framework/dialogs/builder/dialogs_install.h"

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/bars/busy_swirl.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/dialogs/print/print_options.h"
#include "framework/dialogs/text/search_replace_window.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/dialogs/tools/capture_dialog.h"
#include "framework/dialogs/tools/clipboard_inspector.h"
#include "framework/dialogs/tools/macro_manager.h"
#include "framework/dialogs/windows/backup_restore_dialog.h"
#include "framework/dialogs/windows/editbox_discard_dialog.h"
#include "framework/dialogs/windows/editbox_files_dialog.h"
#include "framework/dialogs/windows/editbox_statistics_window.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/dialogs/windows/table_file_commands.h"
#include "framework/dialogs/windows/table_tool_dialog.h"
#include "framework/dialogs/windows/text_input_window.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/os/utf.h"
#include "framework/persistence/user_notice.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_class.h"

#include <cstdlib>
#include <cstring>

// Puts the dialogs behind hooks that lower layers call, so those layers can ask questions without
// knowing any dialog class. There are two separate entries: dialogs_install registers the windows,
// openers and control hooks, and user_notices_display_install registers the display of persistence
// messages. The functions above them are the hooks' targets and run later, when a control or the
// persistence layer calls. Each answers in the caller's terms: a scope to hold, a pair of numbers,
// or a notice answer.
void color_picker_opener_install();
void stock_tools_install();
void regex_tester_opener_install();

namespace {

// The wait window behind a WaitScope: open while the scope lives.
class WaitWindowScope : public WaitScope {
public:
    WaitWindowScope(WindowBase* owner, const String& caption, const String& text)
    {
        m_window.open(owner, caption, text, 0);
    }

private:
    WaitWindow m_window;
};

// The caller owns the returned scope. The window is a member of it, so destroying the scope is
// what ends the wait.
std::unique_ptr<WaitScope> wait_open(WindowBase* owner, const String& caption, const String& text)
{
    return std::make_unique<WaitWindowScope>(owner, caption, text);
}

// window_size_ask finds the controls by their order here: the first edit is the width, the second
// the height, and the first button is Proceed. Moving or adding edits or buttons changes what it
// reads.
constexpr const char* RESIZE_DESCRIPTION
    = "'Enter the new size of the window:';text { text='Width:'; right; widthgroup=1 };edit { samerow; focus "
      "};"
      "text { text='Height:'; right; widthgroup=1 };edit { samerow };divider;"
      "button { text='Proceed'; default; icon=-1 };button { text='Cancel'; samerow; icon=-3 };";

// The debug window's Resize question: two fields and Proceed, whose index (plus one) is the result.
bool window_size_ask(Window& window, int32_t& width, int32_t& height)
{
    // The builder keeps its controls until the dialog is destroyed, so the edit pointers below can
    // still be read after the run has closed the window.
    DialogWindow dialog;
    MemoryStream text;
    text.write(RESIZE_DESCRIPTION, int32_t(std::strlen(RESIZE_DESCRIPTION)));
    // The scan starts at the stream's position, which stands at the end after the write; without
    // the seek it would find no elements.
    text.seek(0);
    if (!dialog.description_build(text, nullptr, nullptr))
        return false;
    EditboxControl* edits[2] = {};
    int32_t proceed = -1;
    // The index counts every control of the builder, labels included, because the result of the
    // run is based on that index. Only the first button is kept, so Cancel cannot replace Proceed.
    for (int32_t i = 0, found = 0; i < dialog.builder_get().control_count(); ++i) {
        Control* control = dialog.builder_get().control_at(i);
        if (auto* edit = dynamic_cast<EditboxControl*>(control); edit && found < 2)
            edits[found++] = edit;
        else if (dynamic_cast<ButtonControl*>(control) && proceed < 0)
            proceed = i;
    }
    // The tests run from left to right, so the dialog is shown only when all three controls were
    // found. With Proceed at index 6 the run answers 7; Cancel, Escape and closing give other
    // results. The test for a negative index matters: -1 plus one would equal the result of a
    // plain close. The window is checked last because it may have been destroyed while the modal
    // loop ran.
    if (!edits[0] || !edits[1] || proceed < 0 || dialog.run_modal(&window, "Resize Window") != proceed + 1
        || !WindowBase::is_valid(&window))
        return false;
    // Leading digits count and the rest is ignored: "640px" gives 640, while an empty field or
    // "abc" gives 0. On the false returns above, width and height keep the caller's values.
    width = std::atoi(edits[0]->text_get().data());
    height = std::atoi(edits[1]->text_get().data());
    return true;
}

} // namespace

WindowBase* message_owner_get()
{
    if (WindowBase* active = window_from_handle(os::window_active_get()))
        return active;
    WindowBase* main = main_framework_window_get();
    // Only a main window that has a handle, is hidden and is not minimised is turned down. A
    // minimised one still becomes the owner, and a missing main window comes back as null from the
    // last line.
    if (main && main->has_handle() && !os::window_is_visible(main->handle_get()) && !main->is_minimized())
        return nullptr;
    return main;
}

namespace {

// The messages and questions of the persistence layer and of the program's headless core, in message
// windows (their texts are UTF-8), owned by the window the person works in.
int32_t user_notice_display(const String& text, const String& caption, UserNoticeKind kind, void*)
{
    // The message boxes called below are the wide variants, so both texts are converted once here
    // for all kinds.
    const String text_wide(os::utf8_to_utf16(text.data()).c_str());
    const String caption_wide(os::utf8_to_utf16(caption.data()).c_str());
    WindowBase* owner = message_owner_get();
    switch (kind) {
    case NOTICE_ERROR:
        message_box_show_wide(caption_wide, text_wide, 0, owner, message_flags::ICON_ERROR);
        return NOTICE_ANSWER_OK;
    case NOTICE_INFORMATION:
        message_box_show_wide(caption_wide, text_wide, 0, owner, message_flags::ICON_INFORMATION);
        return NOTICE_ANSWER_OK;
    case NOTICE_OK_CANCEL:
        // This call takes the text before the caption, while the other message boxes here take the
        // caption first. Both are of type String, so a swap would compile unnoticed.
        return message_box_ok_cancel_wide(text_wide, caption_wide, 0, owner, message_flags::ICON_QUESTION)
            ? NOTICE_ANSWER_OK
            : NOTICE_ANSWER_CANCEL;
    case NOTICE_YES_NO_CANCEL:
        // Yes is 1 and No is 0; any other answer counts as Cancel.
        switch (
            message_box_yes_no_cancel_wide(caption_wide, text_wide, 0, owner, message_flags::ICON_QUESTION)) {
        case 1:
            return NOTICE_ANSWER_YES;
        case 0:
            return NOTICE_ANSWER_NO;
        default:
            return NOTICE_ANSWER_CANCEL;
        }
    case NOTICE_SAVE_OVER_OPEN_CANCEL: {
        // Cancel is the default and has the focus: Enter, Escape and the close button leave the file.
        MessageWindow question;
        // The order of adding sets the answer numbers tested below: saving over is 0 and becomes
        // YES, opening theirs is 1 and becomes NO. Reordering these lines means changing the cases
        // too.
        question.answer_add({ String(NOTICE_SAVE_OVER_TEXT) });
        question.answer_add({ String(NOTICE_OPEN_THEIRS_TEXT) });
        question.answer_cancel_add(ANSWER_STYLE_IMAGE)->default_set(true);
        switch (question.run_wide(
            owner, caption_wide, text_wide, message_flags::CANCELLABLE | message_flags::ICON_QUESTION)) {
        case 0:
            return NOTICE_ANSWER_YES;
        case 1:
            return NOTICE_ANSWER_NO;
        default:
            return NOTICE_ANSWER_CANCEL;
        }
    }
    }
    // Reached only by a kind that has no case above: nothing is shown and the answer is Cancel.
    return NOTICE_ANSWER_CANCEL;
}

} // namespace

void user_notices_display_install()
{
    // The null is the context argument, which user_notice_display ignores.
    user_notice_hook_set(user_notice_display, nullptr);
}

void dialogs_install()
{
    message_windows_install();
    net_windows_install();
    backup_restore_dialog_install();
    capture_dialog_install();
    color_picker_opener_install();
    regex_tester_opener_install();
    // These three setters hand the editbox plain functions, so its own code need not refer to the
    // dialogs.
    editbox_macro_manager_set(macro_manager_run);
    editbox_statistics_window_set(editbox_statistics_window_show);
    editbox_files_insert_chooser_set(editbox_files_insert_choose);
    clipboard_inspector_install();
    dialog_hooks_install();
    stock_tools_install();
    printer_dialog_window_install();
}

void dialog_hooks_install()
{
    // The table is filled in completely before the single control_dialog_hooks_set call at the
    // end; a new hook has to be assigned above that call.
    ControlDialogHooks hooks;
    hooks.wait_open = wait_open;
    hooks.text_ask = text_input_ask;
    hooks.discard_paragraphs_ask = discard_paragraphs_dialog_run;
    hooks.window_size_ask = window_size_ask;
    hooks.editbox_search_show = editbox_search_window_show;
    hooks.editbox_search_continue = editbox_search_continue;
    // Evaluated at each call, not at installation, so it follows the current search text: a search
    // is pending while that text is not empty.
    hooks.editbox_search_pending = [] { return !editbox_search_spec().search_text.is_empty(); };
    // The table hooks capture nothing and get their table with each call, so no table is held
    // between calls.
    hooks.table_row_jump = [](TableControl& table) { table.row_jump_ask(); };
    hooks.table_search
        = [](TableControl& table, bool new_search) { return table.table_search_ask(new_search); };
    hooks.table_column_search = [](TableControl& table, int32_t column, bool continue_search) {
        return table.column_search_ask(column, continue_search);
    };
    hooks.table_column_trim_dialog
        = [](TableControl& table, int32_t column) { table.column_trim_ask(column); };
    hooks.table_column_fill = [](TableControl& table, int32_t column) { table.column_fill_ask(column); };
    hooks.table_file_command = table_file_command;
    // The deletion is done here because this code includes the full class; deleting through a
    // merely declared type would not run its destructor.
    hooks.table_tool_dialog_delete = [](TableToolDialog* dialog) { delete dialog; };
    // The swirl is started before it is handed over, and the caller then owns it. The declared
    // return type makes the lambda yield the base class pointer instead of one to BusySwirl.
    hooks.busy_animation_start = [](WindowBase& window) -> std::unique_ptr<Decoration> {
        auto swirl = std::make_unique<BusySwirl>();
        swirl->start(window);
        return swirl;
    };
    hooks.tree_print = tree_print_dialog_run;
    control_dialog_hooks_set(hooks);
}
