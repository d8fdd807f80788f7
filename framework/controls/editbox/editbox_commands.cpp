// The editbox's commands: the text tools and encodings, jumping, speaking, inserting the date and
// time, opening a web address, reading a file in and saving the text; the tool shortcut keys; and the
// hooks through which the windows built elsewhere (search, printing, prompts, statistics, macros,
// character map, spell check, calculator, calendar) are reached.

#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_text_tools.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/message_window.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/number_text.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/shell.h"
#include "framework/platform/speech.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"

#include <algorithm>
#include <memory>

namespace units = editbox_units;
namespace tools = editbox_tools;

namespace {

// The ini section in which the open and save commands keep their last file paths.
constexpr const char* SECTION = "Editbox";
constexpr uint32_t TOOL_MULTI_LINE = 0x2;
// Used by the tools that report a count. An unchanged text then counts as success, and they can
// say that nothing was changed where the command would otherwise give the error sound.
constexpr uint32_t TOOL_UNCHANGED_SUCCEEDS = 0x20;
constexpr uint32_t TOOL_NO_FINAL_BREAK = 0x40;
// Above this many characters the long paragraph tools show a wait window while they work.
constexpr int32_t WAIT_WINDOW_LENGTH = 500000;

bool web_prefix_has(const String& text)
{
    static const char* const PREFIXES[] = { "http://", "https://", "ftp://", "mailto:", "file:///" };
    // The comparison ignores ASCII case, working on a lowered copy so the text itself is
    // untouched.
    std::string lower(text.data(), size_t(text.length()));
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return char(units::ascii_lower(uint8_t(c))); });
    // Searching backwards from position 0 can match just at the start, so a prefix further inside
    // the text does not count.
    for (const char* p : PREFIXES)
        if (lower.rfind(p, 0) == 0)
            return true;
    return false;
}

} // namespace

// ---- Commands ------------------------------------------------------------------------------------------

bool EditboxControl::command_execute(int32_t id)
{
    // A failed command gives the error sound but still returns true: the command was recognised
    // here and must not be passed on to another handler. An id unknown to the switch goes to the
    // base class, whose answer is returned as it is.
    const auto acted = [this](bool ok) {
        if (!ok)
            error_sound();
        return true;
    };
    // Encoding ids are recognised by a lookup and not by cases, so they are tested before the
    // switch.
    if (tools::encoding_tool(id))
        return acted(!read_only_is() && encoding_apply(id));
    switch (id) {
    case 11006:
        selection_clear();
        return true;
    case editbox_command::PRINT_MENU:
    case editbox_command::PRINT:
        return acted(print());
    case 11056:
    case 11057:
        return acted(!read_only_is() && integer_step(id == 11057 ? 1 : -1));
    // Clearing an empty editbox is not an error: nothing happens and no sound is given.
    case editbox_command::CLEAR:
        if (length_get() > 0)
            text_clear_notify();
        return true;
    case 11091:
        return acted(web_address_open());
    case 11132:
        return acted(!read_only_is() && redo());
    case 11160:
        return acted(file_open_ask());
    case 11173:
        return acted(search_continue(false));
    case 11182:
    case 11224:
        return acted(search_show(id == 11224));
    case 11184:
        return acted(select_all(false));
    case 11185:
        return acted(bookmark_return());
    case 11186:
        return acted(bookmark_set());
    case 11196:
        return acted(!read_only_is() && paste());
    case 11219:
        return acted(clipboard_copy(0));
    case 11221:
        return acted(!read_only_is() && cut());
    case 11222:
        return acted(!read_only_is() && undo());
    case 11227:
        word_wrap_set(!text_box.word_wrap_get());
        return true;
    case 11245:
        return acted(text_tool_command(id));
    case 11249:
    case 11251:
        return acted(!read_only_is() && lines_indent(id == 11251));
    case 11250:
    case 11256:
    case 11265:
    case 11470:
    case 11473:
    case 11474:
    case 11475:
    case 11476:
    case 11477:
    case 11478:
    case 11479:
    case 11480:
        return acted(text_tool_command(id));
    case 11281:
        return acted(jump_to_line());
    case 11283:
        return acted(jump_to_offset());
    case 11343:
        // An editbox fixed to overwriting refuses the toggle with the error sound, since
        // insert_mode_get would ignore the change anyway.
        if (edit_flags & editbox_flags::OVERWRITE_ONLY)
            return acted(false);
        insert_mode_toggle();
        return true;
    case 11346:
        fixed_pitch_set(!state_has(control_state::FIXED_PITCH));
        return true;
    case editbox_command::SAVE_AS:
        return acted(file_save_ask());
    case 11400:
        return acted(!read_only_is() && line_delete(EDITBOX_CARET_POSITION, 0));
    case 11407:
        selection_speak();
        return true;
    case 11411:
        return acted(paragraphs_discard_ask());
    case 11447:
        storage_width_toggle();
        return true;
    case 11448:
        return acted(date_time_insert());
    case 16018:
        edit_flags2 ^= editbox_flags2::WORD_SCAN_OPTION;
        return true;
    case editbox_command::CALCULATOR:
        return acted(calculator_show());
    case editbox_command::CALENDAR:
        return acted(calendar_show());
    case 11120: // macro manager, macros, hyperlink, spell check, character map, statistics: the windows
    case 11161: // of those tools answer through the hook
    case 11228:
    case 11257:
    case 11284:
    case 11286:
    case 11380:
        return acted(tool_window_open(id));
    default:
        return Control::command_handle(id);
    }
}

bool EditboxControl::text_tool_command(int32_t id)
{
    // A refusal here makes command_execute give the error sound. Past this point each case hands a
    // tool function and its flags to text_tool_apply, which fills in count for the cases that
    // report it.
    if (read_only_is())
        return false;
    int32_t count = 0;
    switch (id) {
    case 11473:
        return text_tool_apply(tools::lower_case, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11475:
        return text_tool_apply(tools::upper_case, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11474:
        return text_tool_apply(tools::sentence_case, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11476:
        return text_tool_apply(tools::toggle_case, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11477:
        return text_tool_apply(tools::title_case, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11480:
        return text_tool_apply(tools::characters_reverse, TOOL_NO_FINAL_BREAK, &count, 0);
    case 11256:
        return text_tool_apply(tools::indent_space, TOOL_MULTI_LINE, &count, 0);
    case 11245: {
        // The wait window belongs to this block, so it stays open until the tool has finished and
        // closes on return. It appears above 500000 characters; exactly 500000 still runs without
        // it.
        std::unique_ptr<WaitScope> wait;
        if (length_get() > WAIT_WINDOW_LENGTH)
            wait = wait_scope_open(window_get(), String("Alphabetize Paragraphs"), String("Working..."));
        return text_tool_apply(tools::paragraphs_alphabetize, TOOL_MULTI_LINE, &count, 0);
    }
    case 11265:
        return text_tool_apply(tools::paragraphs_reverse, TOOL_MULTI_LINE, &count, 0);
    case 11478:
        return text_tool_apply(tools::paragraphs_randomize, TOOL_MULTI_LINE, &count, 0);
    case 11470: {
        std::unique_ptr<WaitScope> wait;
        if (length_get() > WAIT_WINDOW_LENGTH)
            wait
                = wait_scope_open(window_get(), String("Discard Duplicate Paragraphs"), String("Working..."));
        const bool done = text_tool_apply(
            tools::paragraphs_discard_duplicates, TOOL_MULTI_LINE | TOOL_UNCHANGED_SUCCEEDS, &count, 0);
        // The wait window is closed before the result is shown, so that it does not stay up beside
        // the message.
        wait.reset();
        if (!done)
            return false;
        const char* caption = "Discard Duplicate Paragraphs";
        // The word ending and the verb are chosen together: a count of 1 reads "1 duplicate
        // paragraph was discarded." and 2 reads "2 duplicate paragraphs were discarded."
        if (count == 0)
            tool_message_show(String(caption), String("No duplicate paragraphs were found."));
        else
            tool_message_show(String(caption),
                string_format("%s duplicate paragraph%s discarded.", string_from_int64_grouped(count).data(),
                    count == 1 ? " was" : "s were"));
        return true;
    }
    case 11250: {
        // False here means the tool could not run. A run that found nothing to change succeeds
        // with a count of 0 and gets its own message.
        if (!text_tool_apply(tools::spaces_normalize, TOOL_MULTI_LINE | TOOL_UNCHANGED_SUCCEEDS, &count, 0))
            return false;
        tool_message_show(String("Normalize Spaces"),
            count > 0 ? string_format("%d changes were made.", count) : String("No changes were made."));
        return true;
    }
    case 11479: {
        if (!text_tool_apply(
                tools::trailing_spaces_trim, TOOL_MULTI_LINE | TOOL_UNCHANGED_SUCCEEDS, &count, 0))
            return false;
        // The number shown counts the characters removed, not the lines that were trimmed.
        tool_message_show(String("Trim Trailing Spaces"),
            count > 0 ? string_format("%d whitespace characters were deleted.", count)
                      : String("No changes were made."));
        return true;
    }
    // An id without a tool counts as a failure, which command_execute turns into the error sound.
    default:
        return false;
    }
}

bool EditboxControl::encoding_apply(int32_t id)
{
    tools::Tool tool = tools::encoding_tool(id);
    if (!tool)
        return false;
    int32_t count = 0;
    // The flags come from the same id as the tool, so both must be kept in step when an encoding
    // is added. The editbox's code page goes along as the tool's last argument.
    return text_tool_apply(tool, tools::encoding_flags(id), &count, code_page_get());
}

bool EditboxControl::paragraphs_discard_run(const tools::DiscardRequest& request, int32_t& discarded)
{
    // Set before the checks, so a caller reads 0 and not an old value when the run is refused.
    discarded = 0;
    if (read_only_is() || !multi_line_is() || length_get() == 0 || selection_mode == EDITBOX_SELECT_BLOCK)
        return false;
    EditboxTextOperation op;
    // operation_begin fills op with the text to work on and its range. The result is put back
    // through the same op, so both ends agree on the place.
    if (!operation_begin(op, TOOL_NO_FINAL_BREAK | 0x2000))
        return false;
    std::u16string work = units::of(op.text, true);
    discarded = tools::paragraphs_discard(work, request);
    // No matching paragraph is a success with nothing to write back. The text and the selection
    // are left as they are.
    if (discarded == 0)
        return true;
    op.text = units::to_string(work, true);
    // When nothing is left of the text, the range is deleted instead of being replaced by an empty
    // string. An editbox that ends up empty counts as success whatever range_delete returned.
    if (op.kind == 1 && work.empty()) {
        // Everything went: the range is simply deleted.
        return range_delete(op.start, op.end, true) || length_get() == 0;
    }
    return operation_end(op, 0);
}

bool EditboxControl::paragraphs_discard_ask()
{
    tools::DiscardRequest request;
    // The conditions of paragraphs_discard_run are tested before the dialog opens, so the user
    // does not fill in a request that would then be refused.
    if (read_only_is() || !multi_line_is() || length_get() == 0 || selection_mode == EDITBOX_SELECT_BLOCK)
        return false;
    // Cancelling returns true, because the user ended the command and no error sound should
    // follow. With no dialog installed the hook also returns false, and the command ends in the
    // same silent way.
    if (!discard_dialog_hook(request))
        return true; // cancelled
    int32_t discarded = 0;
    if (!paragraphs_discard_run(request, discarded))
        return false;
    const char* caption = "Discard Paragraphs Containing";
    if (discarded > 0)
        tool_message_show(String(caption),
            string_format("%d paragraph%s discarded.", discarded, discarded == 1 ? " was" : "s were"));
    else if (request.test <= tools::DISCARD_CONTAINS_MEMBER)
        tool_message_show(String(caption), String("The search string was not found."));
    else
        tool_message_show(String(caption), String("No paragraphs were discarded."));
    return true;
}

// ---- Hooks with their defaults -------------------------------------------------------------------------

void EditboxControl::error_sound()
{
    sound_system_hand_play();
}

void EditboxControl::tool_message_show(const String& caption, const String& text)
{
    message_box_show(caption, text, 0, window_get(), 0);
}

bool EditboxControl::search_show(bool replace)
{
    // The search window is reached through a function held in the shared hook table. If none is
    // installed the result is false, and the command gives the error sound.
    const auto hook = control_dialog_hooks().editbox_search_show;
    return hook && hook(*this, replace);
}

bool EditboxControl::search_continue(bool backward)
{
    // Works like search_show: without an installed function there is nothing to continue and the
    // answer is false.
    const auto hook = control_dialog_hooks().editbox_search_continue;
    return hook && hook(*this, backward);
}
bool EditboxControl::print_hook()
{
    // False means the hook did not print, so print goes on to print_dialog_run.
    return false;
}
bool EditboxControl::print_dialog_run()
{
    // By default no dialog is available, and print reports failure.
    return false;
}
bool EditboxControl::discard_dialog_hook(tools::DiscardRequest& request)
{
    // False stands both for a cancelled dialog and for one that is not installed.
    // paragraphs_discard_ask treats the two alike.
    auto ask = control_dialog_hooks().discard_paragraphs_ask;
    return ask && ask(*this, request);
}
bool EditboxControl::number_prompt_hook(const String&, const String&, const String&, int32_t&, int32_t)
{
    // jump_prompt reads false as a cancelled prompt, so with this default a jump ends quietly and
    // the caret stays.
    return false;
}
bool EditboxControl::file_open_hook(const String&, uint32_t)
{
    // True would mean the hook has dealt with the file completely. With false, file_insert reads
    // it itself.
    return false;
}
bool EditboxControl::file_read_hook(const String&, uint32_t, const String&)
{
    // Called with the bytes just read, before they are decoded. True would end file_insert at that
    // point with the result false.
    return false;
}
// Called by file_save after the file has been written, with the same bytes. By default nothing
// more is done.
void EditboxControl::file_saved_hook(const String&, bool, const String&) { }

bool EditboxControl::date_format_prompt_hook(String& pattern, bool)
{
    // The format chooser reads the same setting and asks or takes the format chosen last time.
    if (const auto choose = control_dialog_hooks().date_format_choose)
        return choose(*this, pattern);
    // With no chooser installed the default pattern is used without asking, and true lets the
    // insertion go ahead.
    pattern = String(date_time_pattern_default_get());
    return true;
}

bool EditboxControl::speak_hook(const String& text, bool wide)
{
    // An installed speaker takes precedence and its answer is final. Otherwise the platform speech
    // is used, in the form that fits the width of the text.
    if (const auto speak = control_dialog_hooks().text_speak)
        return speak(window_get(), text, wide);
    return wide ? speech_speak(text) : speech_speak_narrow(text);
}

// ---- Printing, the web address, speaking, the date -----------------------------------------------------

bool EditboxControl::print()
{
    // An empty text is explained in a message, and the result is true so that the error sound does
    // not follow as well.
    if (length_get() == 0) {
        message_box_show(String("Error"), String("There is nothing to print."), 0, window_get(), 0);
        return true;
    }
    if (print_hook())
        return true;
    return print_dialog_run();
}

bool EditboxControl::web_address_open()
{
    String address;
    text_narrow_get(address);
    // Blanks around the address are removed first, because one in front would hide the prefix from
    // web_prefix_has. Text that is blank throughout fails.
    address.trim_start();
    address.trim_end();
    if (address.is_empty())
        return false;
    // Text without a known prefix is taken as a web address and gets the plain http prefix. A mail
    // address starting with "mailto:" is passed on as it stands.
    if (!web_prefix_has(address))
        address = String("http://") + address;
    return shell_open(address);
}

void EditboxControl::selection_speak()
{
    if (edit_flags2 & 0x100000)
        return;
    String text;
    if (stream_selection_exists() || selection_mode == EDITBOX_SELECT_BLOCK) {
        selection_text_get(text);
    } else {
        // With nothing selected, speaking runs from the caret to the end. A caret at the very end
        // starts over from the beginning: for a length of 20, caret 5 reads 15 units and caret 20
        // reads all 20.
        const int32_t from = caret >= length_get() ? 0 : caret;
        text = wide_is() ? text_get().mid_wide(from, length_get() - from)
                         : text_get().mid(from, length_get() - from);
    }
    // Nothing to say and a failed speaker both end in the same beep. The method returns nothing,
    // so command_execute counts the command as done.
    if (text.is_empty() || !speak_hook(text, wide_is()))
        beep();
}

bool EditboxControl::date_time_insert()
{
    if (read_only_is())
        return false;
    String pattern;
    if (!date_format_choose(pattern))
        return true; // cancelled: nothing inserted
    // The time is taken after the format has been chosen, so time spent in the prompt does not
    // make the inserted text out of date.
    DateTime now = DateTime::now();
    // An empty pattern is passed as a null pointer and not as an empty format string.
    const String text = now.format(pattern.is_empty() ? nullptr : pattern.data());
    return text_insert(text, 0, 0);
}

bool EditboxControl::date_format_choose(String& pattern)
{
    // The setting decides whether the format prompt asks or takes the format chosen last time.
    return date_format_prompt_hook(pattern, prompt_date_format_get());
}

// ---- Jumping -------------------------------------------------------------------------------------------

bool EditboxControl::jump_prompt(bool to_line)
{
    if (!multi_line_is() || (edit_flags & editbox_flags::VIEWER) || !usable_get() || !window_get())
        return false;
    // The upper limit is the number of lines or of characters. For offsets it is at least 1, so an
    // empty text still has one valid answer, and the range 1 to count is not empty.
    const int32_t count = to_line ? text_box.lines_count() : std::max(1, length_get());
    // With a single line there is nowhere to jump, and the user is not asked.
    if (to_line && count < 2)
        return false;
    // The user counts from 1 while the code counts from 0. The prompt therefore starts at the
    // present line or position plus 1, and 1 is taken off again before the caret moves.
    int32_t value = to_line ? caret_line_get() + 1 : caret + 1;
    const String title(to_line ? "Jump To Line" : "Jump To Offset");
    const String text = string_format(to_line ? "Enter the line number (1-%s) to jump to."
                                              : "Enter the character offset (1-%s) to jump to.",
        string_from_int64_grouped(count).data());
    const String label(to_line ? "Line:" : "Offset:");
    // Asks until the number is in range or the prompt is cancelled. The value goes in by
    // reference, so a rejected entry is what the next prompt starts with.
    for (;;) {
        if (!number_prompt_hook(title, text, label, value, count))
            return true; // cancelled
        if (value >= 1 && value <= count)
            break;
        tool_message_show(title,
            string_format(to_line ? "The line number must be between 1 and %d."
                                  : "The offset must be between 1 and %d.",
                count));
    }
    // Done before the move because caret_move leaves the anchor alone: a selection still standing
    // would stretch to the new place. For a text of length 10, the offsets 1 to 10 give the
    // positions 0 to 9.
    selection_clear();
    if (to_line)
        caret_move(text_box.line_start_get(value - 1), true);
    else
        caret_move(value - 1, true);
    caret_into_view();
    focus_set(true, true);
    return true;
}

bool EditboxControl::jump_to_line()
{
    return jump_prompt(true);
}
bool EditboxControl::jump_to_offset()
{
    return jump_prompt(false);
}

// ---- Files ---------------------------------------------------------------------------------------------

bool EditboxControl::file_insert(const String& path, uint32_t mode)
{
    // The mode bits used here are 0x1 to stay quiet when the file cannot be read, 0x2 to replace
    // the whole text, and 0x4 to look for a byte order mark. The hook comes first and, by
    // returning true, takes over the whole job.
    if (file_open_hook(path, mode))
        return true;
    String bytes;
    if (file_read_all(path, bytes) != 0) {
        if (!(mode & 0x1))
            message_box_show(String("Open From File"),
                string_format("Failed to open file \"%s\":\r\n%s", path.data(), last_error_text_get().data()),
                0, window_get(), 0);
        return false;
    }
    // A second hook sees the raw bytes; when it returns true nothing is inserted here.
    if (file_read_hook(path, mode, bytes))
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t n = bytes.length();
    String wide;
    bool have_wide = false;
    bool utf8_mark = false;
    // Without this bit, or with no known mark, the bytes are taken as narrow text. The UTF-32
    // marks must be tested before the UTF-16 ones, because the little-endian UTF-32 mark FF FE 00
    // 00 begins with the UTF-16 mark FF FE.
    if (mode & 0x4) {
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            String utf8;
            utf8.assign_bytes(bytes.data() + 3, n - 3);
            // A file holding just the mark leaves the wide text empty, and empty text is then
            // inserted.
            if (!utf8.is_empty())
                string_multibyte_to_wide(utf8, wide, CODE_PAGE_UTF8);
            utf8_mark = true; // keeps the storage as it is
        } else if (n >= 4
            && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
                || (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF))) {
            const bool little = b[0] == 0xFF;
            std::u16string u;
            // Starts behind the four mark bytes and takes whole groups of four; up to three
            // left-over bytes at the end are ignored.
            for (int32_t i = 4; i + 3 < n; i += 4) {
                uint32_t cp = little ? uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16
                        | uint32_t(b[i + 3]) << 24
                                     : uint32_t(b[i + 3]) | uint32_t(b[i + 2]) << 8 | uint32_t(b[i + 1]) << 16
                        | uint32_t(b[i]) << 24;
                // Values beyond Unicode's range and lone surrogate values are no characters, so a
                // question mark takes their place and the UTF-16 result stays well formed.
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    cp = '?';
                // Characters above 0xFFFF need two units. For 0x1F600 the rest is 0xF600; its
                // upper bits give 0xD800 + 0x3D = 0xD83D and its lower ten bits give 0xDC00 +
                // 0x200 = 0xDE00.
                if (cp >= 0x10000) {
                    u += char16_t(0xD800 + ((cp - 0x10000) >> 10));
                    u += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    u += char16_t(cp);
                }
            }
            wide = units::to_string(u, true);
            have_wide = true;
        } else if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
            String body;
            // The two mark bytes are skipped and an odd last byte is dropped: with n = 7, five
            // bytes remain and four are used. Big-endian text is then swapped into the order the
            // storage uses.
            body.assign_bytes(bytes.data() + 2, (n - 2) & ~1);
            if (b[0] == 0xFE)
                units::bytes_swap(body);
            wide.assign_wide(reinterpret_cast<const char16_t*>(body.data()), body.length() / 2);
            have_wide = true;
        }
        // The storage is widened before the conversion below, which produces the width in force at
        // that moment. In the other order, characters outside the code page would be lost. UTF-8
        // text does not widen the storage.
        if (have_wide && !wide_is())
            wide_storage_set();
    }
    String own;
    if (have_wide || utf8_mark)
        convert_to_own_width(wide, true, own);
    else
        convert_to_own_width(bytes, false, own);
    if (mode & 0x2) {
        // Replacing the whole text runs between change_begin and change_end. If the change is
        // refused, the old text stays.
        if (!change_begin(true))
            return false;
        text_replace_units(own, 0, length_get(), false);
        // The old anchor refers to text that is gone, so the selection is dropped by hand before
        // the caret goes to the start.
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
        caret_move(0, true);
        change_end();
        refresh();
        return true;
    }
    // Without the replace bit the text goes in like other inserted text. OWN_WIDTH says that it
    // has already been converted.
    return text_insert(own, editbox_insert::OWN_WIDTH, 0);
}

bool EditboxControl::file_save(const String& path, bool selection_only)
{
    String bytes;
    // If the text cannot be prepared, the method returns before the file is touched.
    if (!save_text_get(path, selection_only ? 1 : 0, bytes))
        return false;
    // A non-zero result is a failure, and the message quotes the last system error. The hook below
    // therefore runs just for files that were written.
    if (file_write_bytes(path, bytes.data(), bytes.length()) != 0) {
        message_box_show(String("Save To File"),
            string_format("Failed to create file \"%s\":\r\n%s", path.data(), last_error_text_get().data()),
            0, window_get(), 0);
        return false;
    }
    file_saved_hook(path, selection_only, bytes);
    return true;
}

bool EditboxControl::file_open_ask()
{
    // Refused before the dialog opens, since the text could not be changed afterwards.
    if (!enabled_get() || read_only_is())
        return false;
    String start;
    // The dialog starts at the path used last. Without one it starts in the documents folder, and
    // the final slash marks it as a folder without a file name.
    if (!global_ini_read_path(SECTION, "OpenFromFilepath", start) || start.is_empty())
        start = documents_directory_get() + String("/");
    String path;
    narrow_to_wide(start, path);
    WindowBase* window = window_get();
    // Closing the dialog without a choice counts as handled, so no error sound follows.
    if (!file_dialog_run(window ? window->handle_get() : os::WindowHandle {}, FILE_DIALOG_MUST_EXIST, path,
            wide_of(file_filter), wide_of(file_extension), wide_of(String("Open From File"))))
        return true;
    String chosen;
    wide_to_narrow(path, chosen);
    // Remembered before the file is read, so the next dialog starts there even if reading fails or
    // the next question is cancelled.
    global_ini_write_path(SECTION, "OpenFromFilepath", chosen);
    uint32_t mode = 0x4;
    // The question is asked when there is text to lose. Answer 1 replaces it, 0 inserts the file
    // into it, and others cancel the command.
    if (length_get() > 0) {
        const int32_t answer = message_box_yes_no_cancel_wide(wide_of(String("Open From File")),
            wide_of(string_format(
                "Do you want to discard the editbox's current contents before inserting the file \"%s\"?",
                chosen.data())),
            0, window, 0);
        if (answer != 1 && answer != 0)
            return true; // Cancel
        if (answer == 1)
            mode |= 0x2;
    }
    return file_insert(chosen, mode);
}

bool EditboxControl::file_save_ask()
{
    // Read-only is not tested, because saving does not change the text. The path is remembered
    // under its own key, separate from the one for opening.
    String start;
    if (!global_ini_read_path(SECTION, "SaveAsFilepath", start) || start.is_empty())
        start = documents_directory_get() + String("/");
    String path;
    narrow_to_wide(start, path);
    WindowBase* window = window_get();
    if (!file_dialog_run(window ? window->handle_get() : os::WindowHandle {}, FILE_DIALOG_SAVE, path,
            wide_of(file_filter), wide_of(file_extension), wide_of(String("Save Editbox Contents"))))
        return true;
    String chosen;
    wide_to_narrow(path, chosen);
    global_ini_write_path(SECTION, "SaveAsFilepath", chosen);
    bool selection_only = false;
    if (selection_exists()) {
        // The answer is the index of the button: 0 saves the selection, 1 saves everything, and
        // others cancel without writing. Without a selection the whole text is saved and no
        // question is asked.
        const int32_t answer = message_box_choose(String("Save To File"),
            String("Do you wish to save the current selection or the entire editbox contents?"),
            { String("Save selection"), String("Save all"), String("Cancel") }, 0, window, 0);
        if (answer != 0 && answer != 1)
            return true;
        selection_only = answer == 0;
    }
    return file_save(chosen, selection_only);
}

String EditboxControl::wide_of(const String& narrow)
{
    // Returns the converted text by value, so narrow strings can be converted right inside the
    // dialog calls above.
    String wide;
    narrow_to_wide(narrow, wide);
    return wide;
}

// ---- Tool keys -----------------------------------------------------------------------------------------

bool EditboxControl::tool_key(int32_t key, uint32_t modifiers)
{
    const bool shift = modifiers & INPUT_SHIFT, ctrl = modifiers & INPUT_CTRL, alt = modifiers & INPUT_ALT;
    // command_execute returns true for the commands it knows even when they fail, so their keys
    // count as used and are not handled a second time.
    const auto run = [this](int32_t id) { return command_execute(id); };
    // With Alt held just one function key is taken, and not together with Ctrl. Ctrl+Alt
    // combinations are left alone, which matters on keyboards where AltGr arrives as Ctrl+Alt and
    // types characters.
    if (alt) {
        if (key == key_function(3) && !ctrl && !(edit_flags2 & editbox_flags2::NO_SEARCH))
            return run(11224);
        return false;
    }
    if (!ctrl)
        return false;
    // A key whose tool is switched off by a flag returns false without running the command. The
    // caller can then use the key for something else, and no error sound is given.
    switch (key) {
    case 'D':
        return run(shift ? 11448 : 11156);
    case 'E':
        return !shift && !(edit_flags2 & editbox_flags2::NO_SPELL_CHECK) && run(11257);
    case 'F':
        return !shift && !(edit_flags2 & editbox_flags2::NO_SEARCH) && run(11182);
    case 'R':
        return !shift && !(edit_flags2 & editbox_flags2::NO_SEARCH) && run(11224);
    case 'H':
        return !shift && run(11228);
    case 'J':
        // Shift chooses between the two jumps: without it the user is asked for a line, with it
        // for a character offset.
        return run(shift ? 11283 : 11281);
    case 'L':
        return !shift && !(edit_flags2 & editbox_flags2::NO_CALCULATOR) && run(11155);
    case 'M':
        // The two uses of this key are switched off separately, and their flags lie in different
        // words: macros in edit_flags2, the character map in edit_flags.
        if (shift)
            return !(edit_flags2 & editbox_flags2::NO_MACROS) && run(11120);
        return !(edit_flags & editbox_flags::NO_CHARACTER_MAP) && run(11161);
    case 'S':
        return !shift && !(edit_flags2 & 0x20) && run(11380);
    default:
        return false;
    }
}
