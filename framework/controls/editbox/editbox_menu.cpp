// The editbox's context menu (its edit group, its options and its tools) and the commands the menu and
// the feature buttons send to it.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/core/format.h"
#include "framework/window/menu.h"

#include <cstdint>

using namespace control_state;
using namespace editbox_flags;
namespace command = editbox_command;

namespace {

// These five bits are tested against edit_flags, not edit_flags2. The four NO_ bits remove an
// entry or submenu when set, while OFFERS_WORD_WRAP works the other way round and adds one. They
// shape the menu only: command_handle tests none of them.
constexpr uint32_t NO_PASTE_OPTION = 0x10000000;
constexpr uint32_t NO_MORE_TOOLS = 0x4000000;
constexpr uint32_t NO_CONVERT_CASE = 0x80000;
constexpr uint32_t NO_FIXED_PITCH_OPTION = 0x40000000;
constexpr uint32_t OFFERS_WORD_WRAP = 0x20000;
// The values handed to the menu with the two integer entries. command_handle receives only the
// command id and takes the direction from that, so these numbers don't set the size of the step.
constexpr int32_t INTEGER_INCREMENT_VALUE = 2;
constexpr int32_t INTEGER_DECREMENT_VALUE = 3;

// Both strings are always passed on. A format with a single %s, such as the case entries, leaves
// second at its empty default.
String formatted(const char* format, const char* first, const char* second = "")
{
    return string_format(format, first, second);
}

void check_add(Menu& menu, const char* text, int32_t id, bool checked)
{
    menu.check_option_add_plain(String(text), id)->checked_set(checked);
}

// Removes the submenu option at an index when its submenu holds nothing.
void submenu_drop_if_empty(Menu& menu, int32_t index)
{
    // Call this only after the submenu has been filled, since it judges by the count at that
    // moment. A missing option or one without a submenu is left alone. Removing an entry moves the
    // later ones down, so indexes saved beyond it no longer hold.
    MenuOption* option = menu.option_get(index);
    if (option && option->submenu.get() && option->submenu.get()->count() == 0)
        menu.option_remove(index);
}

// Characters the tools act on: the stream selection, the whole text without one, any number for a block.
int64_t characters_concerned(const EditboxControl& box)
{
    // The largest value makes every "more than one character" test pass for a block, without
    // measuring it.
    if (box.selection_mode == EDITBOX_SELECT_BLOCK)
        return INT64_MAX;
    if (box.stream_selection_exists())
        return box.selection_end_get() - box.selection_start_get();
    // With no selection the tools work on everything, which is what the "all" in their labels
    // says. A text of one character gives 1, so indenting and unindenting are not offered for it.
    return box.length_get();
}

} // namespace

// Builds the menu from top to bottom: edit entries, options, tools, tail. Submenus are created
// first, filled next and dropped if they stayed empty, so that no entry opens onto nothing.
bool EditboxControl::context_menu_options(Menu& menu, Point, int32_t)
{
    menu.separator_add();
    menu_edit_options_add(menu);
    if (!(edit_flags2 & editbox_flags2::NO_OPTIONS_MENU)) {
        Menu* options = menu.submenu_add(String("Editbox options"), nullptr, 0);
        options_menu_fill(*options);
        // The options submenu is still the last entry here, because filling it adds to the submenu
        // and not to menu. Adding anything to menu before this line would make the index point at
        // the wrong entry.
        submenu_drop_if_empty(menu, menu.count() - 1);
    }
    // tools is where the tool entries go: the menu itself, or a submenu of it. An index of -1
    // means there is no tools submenu to drop later.
    Menu* tools = &menu;
    int32_t tools_index = -1;
    if (edit_flags2 & editbox_flags2::TOOLS_IN_MENU) {
        menu.separator_add();
    } else {
        tools = menu.submenu_add(String("Editbox tools"), nullptr, 0);
        // The index is saved now because the tail is added after the submenu, so count() - 1 would
        // no longer find it at the end.
        tools_index = menu.count() - 1;
    }
    menu_tools_add(*tools);
    if (enabled_get() && !(edit_flags & NO_MORE_TOOLS)) {
        Menu* more = tools->submenu_add(String("More tools"), nullptr, 0);
        menu_more_tools_add(*more);
        // This has to come before the check of the tools submenu: if an empty "More tools" was its
        // only entry, dropping that one leaves the tools submenu empty and it goes too.
        submenu_drop_if_empty(*tools, tools->count() - 1);
    }
    context_menu_tail_add(menu);
    if (tools_index >= 0)
        submenu_drop_if_empty(menu, tools_index);
    menu.separator_add();
    return false;
}

void EditboxControl::menu_edit_options_add(Menu& menu)
{
    const bool enabled = enabled_get();
    const bool editable = enabled && !read_only_is();
    const bool empty = length_get() == 0;
    const bool selected = selection_exists();
    // Cut and "Cut line" exclude each other through selected and send the same command. A
    // single-line box without a selection gets neither.
    if (!empty && editable && selected)
        menu.option_add(String("Cut\tCtrl+X"), command::CUT, nullptr, 0);
    if (!empty && editable && !selected && multi_line_is())
        menu.option_add(String("Cut line\tCtrl+X"), command::CUT, nullptr, 0);
    // Copying doesn't depend on enabled or read-only, only on there being text that isn't a
    // password. Without a selection the label reads "Copy all", and the shortcut is left out when
    // NOT_TAB_STOP is set.
    if (!empty && !password_is)
        menu.option_add(
            formatted("Copy%s%s", selected ? "" : " all", state_has(NOT_TAB_STOP) ? "" : "\tCtrl+C"),
            command::COPY, nullptr, 0);
    if (editable && !(edit_flags & NO_PASTE_OPTION) && paste_available())
        menu.option_add(String("Paste\tCtrl+V"), command::PASTE, nullptr, 0);
    if (editable && !empty && !whole_text_selected() && selection_allowed())
        menu.option_add(String("Select &all\tCtrl+A"), command::SELECT_ALL, nullptr, 0);
    if (editable && undo_available())
        menu.option_add(String("&Undo\tCtrl+Z"), command::UNDO, nullptr, 0);
    if (editable && redo_available())
        menu.option_add(String("&Redo\tCtrl+Y"), command::REDO, nullptr, 0);
    if (enabled && read_only_is() && selected)
        menu.option_add(String("Deselect"), command::DESELECT, nullptr, 0);
    // The search entries open the search window the dialogs install; continuing needs an earlier search.
    const ControlDialogHooks& hooks = control_dialog_hooks();
    // The hooks are function pointers that may be null, so each is tested before its entry is
    // added, and editbox_search_pending also before it is called.
    const bool searchable
        = enabled && multi_line_is() && !empty && !(edit_flags2 & editbox_flags2::NO_SEARCH);
    if (searchable && hooks.editbox_search_show) {
        menu.option_add(String("&Search\tCtrl+F"), command::SEARCH, nullptr, 0);
        if (!read_only_is())
            menu.option_add(String("Search and &replace\tCtrl+R"), command::SEARCH_REPLACE, nullptr, 0);
    }
    if (searchable && hooks.editbox_search_continue && hooks.editbox_search_pending
        && hooks.editbox_search_pending())
        menu.option_add(String("&Continue search\tF3"), command::SEARCH_CONTINUE, nullptr, 0);
    if ((edit_flags2 & editbox_flags2::OPEN_FROM_FILE_IN_EDIT) && editable && multi_line_is())
        menu.option_add(String("&Open from file"), command::OPEN_FROM_FILE, nullptr, 0);
    if (save_mode == 3 && !empty)
        menu.option_add(String("Save as"), editbox_command::SAVE_AS, nullptr, 0);
    if (!password_is && hyperlink_at_caret())
        menu.option_add(String("Visit hyperlink\tCtrl+H"), command::HYPERLINK_VISIT, nullptr, 0);
}

void EditboxControl::options_menu_fill(Menu& menu)
{
    options_menu_head_add(menu);
    if (!(edit_flags & NO_FIXED_PITCH_OPTION))
        check_add(menu, "Fixed pitch", command::FIXED_PITCH, state_has(FIXED_PITCH));
    if (!read_only_is() && !(edit_flags & OVERWRITE_ONLY))
        check_add(menu, "Insert mode\tInsert", command::INSERT_MODE, insert_mode_get());
    if (multi_line_is() && (edit_flags & OFFERS_WORD_WRAP))
        check_add(menu, "Word wrap", command::WORD_WRAP, text_box.word_wrap_get());
    // NO_UNICODE_OPTION wins when both bits are set.
    if ((edit_flags2 & editbox_flags2::UNICODE_OPTION) && !(edit_flags2 & editbox_flags2::NO_UNICODE_OPTION))
        check_add(menu, "Unicode", command::UNICODE, wide_is());
    options_menu_tail_add(menu);
}

void EditboxControl::menu_tools_add(Menu& menu)
{
    tools_menu_head_add(menu);
    const bool enabled = enabled_get();
    const bool editable = enabled && !read_only_is();
    const bool empty = length_get() == 0;
    const bool multi = multi_line_is();
    const int64_t concerned = characters_concerned(*this);
    const char* target = selection_exists() ? "selection" : "all";
    if (enabled) {
        // A negative bookmark_caret means no bookmark is set, so there is nowhere to return to.
        if (editable && multi && !empty && bookmark_caret >= 0)
            menu.option_add(String("Bookmark-return\tCtrl+B"), command::BOOKMARK_RETURN, nullptr, 0);
        if (editable && multi && !empty)
            menu.option_add(String("&Bookmark-set\tCtrl+Shift+B"), command::BOOKMARK_SET, nullptr, 0);
        if (!read_only_is() && !(edit_flags2 & editbox_flags2::NO_CALCULATOR)
            && editbox_calculator_available())
            menu.option_add(String("Calcu&lator\tCtrl+L"), command::CALCULATOR, nullptr, 0);
        if (!read_only_is() && (edit_flags2 & editbox_flags2::CALENDAR_OFFER) && editbox_calendar_available())
            menu.option_add(String("Calen&dar\tCtrl+D"), command::CALENDAR, nullptr, 0);
        // A read-only box offers the map only while the caret stands before the end of the text;
        // an editable one offers it at any caret, even in an empty text.
        if (!(edit_flags & NO_CHARACTER_MAP) && !(edit_flags & VIEWER)
            && (caret < length_get() || !read_only_is()) && editbox_character_map_available())
            menu.option_add(String("Character map\tCtrl+M"), command::CHARACTER_MAP, nullptr, 0);
        if (!empty && !read_only_is() && !(edit_flags & NO_CONVERT_CASE)) {
            Menu* cases = menu.submenu_add(String("Convert case"), nullptr, command::CONVERT_CASE_MENU);
            cases->option_add(
                formatted("Convert %s to lower case\tCtrl+Shift+L", target), command::LOWER_CASE, nullptr, 0);
            cases->option_add(
                formatted("Convert %s to upper case\tCtrl+Shift+U", target), command::UPPER_CASE, nullptr, 0);
            menu_case_options_add(*cases);
        }
        if (!empty && editable && multi)
            menu.option_add(String("Delete current line\tCtrl+Q"), command::LINE_DELETE, nullptr, 0);
        // Indenting needs TAB_INSERTS, whereas unindenting below is offered without it and merely
        // loses its shortcut from the label. Both show a shortcut only for a stream selection, not
        // for a block.
        if (concerned > 1 && multi && !read_only_is() && (edit_flags & TAB_INSERTS))
            menu.option_add(
                formatted("&Indent %s with tab%s", target, stream_selection_exists() ? "\tTab" : ""),
                command::INDENT_TAB, nullptr, 0);
    }
    if (enabled && concerned > 1 && multi && !read_only_is())
        menu.option_add(formatted("&Unindent %s%s", target,
                            stream_selection_exists() && (edit_flags & TAB_INSERTS) ? "\tShift+Tab" : ""),
            command::UNINDENT, nullptr, 0);
    // The text tools: encodings, indenting with spaces, files, printing, speaking.
    menu_text_tools_add(menu);
}

// Returning early for a read-only box leaves the submenu empty, and context_menu_options then
// removes it.
void EditboxControl::menu_more_tools_add(Menu& menu)
{
    if (read_only_is())
        return;
    if (length_get() > 0 && !(edit_flags2 & editbox_flags2::NO_INTEGER_STEP) && spin_kind == EDITBOX_SPIN_NONE
        && input_type == 0 && selection_mode != EDITBOX_SELECT_BLOCK) {
        menu.value_option_add(String("Integer/decrement\tCtrl+Alt+Minus"), command::INTEGER_DECREMENT,
            INTEGER_DECREMENT_VALUE, 0);
        menu.value_option_add(String("Integer/increment\tCtrl+Alt+Plus"), command::INTEGER_INCREMENT,
            INTEGER_INCREMENT_VALUE, 0);
    }
    menu_more_text_tools_add(menu);
}

// Returns true for every command listed here, whether or not it succeeded; for other ids the
// result is that of command_execute. Read-only is tested again for the editing commands because an
// id need not come from a menu entry that was offered.
bool EditboxControl::command_handle(int32_t id)
{
    // Turns a refusal into a beep but still reports the command as handled.
    const auto acted = [this](bool ok) {
        if (!ok)
            beep();
        return true;
    };
    switch (id) {
    case command::SPIN_UP:
        spin(step);
        return true;
    case command::SPIN_DOWN:
        spin(-step);
        return true;
    case command::CUT:
        // In a read-only box the && stops before cut() is called, so the text is untouched and the
        // user hears the beep. Paste, undo, redo, line delete and indenting follow the same
        // pattern.
        return acted(!read_only_is() && cut());
    case command::COPY:
        return acted(clipboard_copy(0));
    case command::PASTE:
        return acted(!read_only_is() && paste());
    case command::SELECT_ALL:
        return acted(select_all(false));
    case command::UNDO:
        return acted(!read_only_is() && undo());
    case command::REDO:
        return acted(!read_only_is() && redo());
    case command::DESELECT:
        selection_clear();
        return true;
    case command::FIXED_PITCH:
        fixed_pitch_set(!state_has(FIXED_PITCH));
        return true;
    case command::INSERT_MODE:
        // The menu hides this entry under OVERWRITE_ONLY, and the command is refused here as well,
        // so the mode can't be switched by another route.
        if (edit_flags & OVERWRITE_ONLY)
            return acted(false);
        insert_mode_toggle();
        return true;
    case command::WORD_WRAP:
        word_wrap_set(!text_box.word_wrap_get());
        return true;
    case command::UNICODE:
        storage_width_toggle();
        return true;
    case command::BOOKMARK_RETURN:
        return acted(bookmark_return());
    case command::BOOKMARK_SET:
        return acted(bookmark_set());
    case command::LOWER_CASE:
    case command::UPPER_CASE:
        // Two ids share one call, the comparison choosing the direction: true for upper case.
        // Indenting and the integer step are paired in the same way, with true meaning unindent
        // and +1 or -1 as the amount.
        return acted(case_convert(id == command::UPPER_CASE));
    case command::LINE_DELETE:
        return acted(!read_only_is() && line_delete(EDITBOX_CARET_POSITION, 0));
    case command::INDENT_TAB:
    case command::UNINDENT:
        return acted(!read_only_is() && lines_indent(id == command::UNINDENT));
    case command::CALCULATOR:
        return acted(calculator_show());
    case command::CALENDAR:
        return acted(calendar_show());
    case command::INTEGER_INCREMENT:
    case command::INTEGER_DECREMENT:
        return acted(integer_add(id == command::INTEGER_INCREMENT ? 1 : -1));
    default:
        // The text tools and the rest of the editbox's commands.
        return command_execute(id);
    }
}
