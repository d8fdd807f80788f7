// Whole-text transformations of the editbox: the work text taken from the selection or the whole
// text, a tool run on it, the result put back as one undoable change; indenting and case conversion
// built on them; and the bytes that Save to file writes.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/core/code_page.h"
#include "framework/platform/file_object.h"

#include <algorithm>

namespace units = editbox_units;

namespace {

// The OP_ and TOOL_ bits share one word: text_tool_apply hands the same flags to operation_begin
// and operation_end, so a new bit must not collide with either group.
constexpr uint32_t OP_KEEP_BREAK_UNREMEMBERED = 0x10;
constexpr uint32_t OP_NO_FINAL_BREAK = 0x40;
constexpr uint32_t OP_STRIP_BLANKS = 0x80;
constexpr uint32_t OP_SELECTION_WITHOUT_BREAK = 0x100;
constexpr uint32_t OP_WHOLE_TEXT = 0x200;
constexpr uint32_t OP_TO_NARROW = 0x400;
constexpr uint32_t OP_TO_WIDE = 0x2000;
constexpr uint32_t OP_BREAK_IN_FRONT = 0x8;
constexpr uint32_t OP_KEEP_CARET = 0x1000;
constexpr uint32_t TOOL_NEEDS_TAB_INSERTS = 0x1;
constexpr uint32_t TOOL_NEEDS_MULTI_LINE = 0x2;
constexpr uint32_t TOOL_NEEDS_SELECTION = 0x4;
constexpr uint32_t TOOL_UNCHANGED_SUCCEEDS = 0x20;

// Each line of the work text (ending in a line break or the text's end) with one tab more or less.
int32_t indent_tool(String& text, bool wide, int32_t unindent)
{
    const std::u16string in = units::of(text, wide);
    std::u16string out;
    out.reserve(in.size() + in.size() / 8 + 1);
    bool line_start = true;
    int32_t changed = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        // Empty lines stay empty, and the second half of a CR LF pair does not count as a line of
        // its own.
        if (line_start && !units::is_break(u)) {
            if (!unindent) {
                out += u'\t';
                ++changed;
            } else if (u == u'\t') {
                // Clearing line_start limits the removal to one tab per line; a second tab is
                // copied as text.
                line_start = false;
                ++changed;
                continue;
            } else if (u == u' ') {
                size_t spaces = 0;
                while (i + spaces < in.size() && in[i + spaces] == u' ' && spaces < 8)
                    ++spaces;
                // The loop's own increment passes the last space. Of ten leading spaces eight are
                // dropped, and the other two are copied because line_start is now false.
                i += spaces - 1;
                line_start = false;
                ++changed;
                continue;
            }
        }
        line_start = units::is_break(u);
        out += u;
    }
    text = units::to_string(out, wide);
    return changed;
}

// The unnamed argument is there to match the signature that text_tool_apply calls.
int32_t upper_tool(String& text, bool wide, int32_t)
{
    return wide ? text.change_case_wide(1) : text.to_upper();
}

int32_t lower_tool(String& text, bool wide, int32_t)
{
    return wide ? text.change_case_wide(2) : text.to_lower();
}

} // namespace

// Fills op with the work text and where it came from. Kind 1 is a continuous range that
// operation_end replaces, kind 3 a block selection that it writes back by inserting. Returns false
// when there is no text to work on.
bool EditboxControl::operation_begin(EditboxTextOperation& op, uint32_t flags)
{
    op = EditboxTextOperation {};
    op.wide = wide_is();
    const int32_t length = length_get();
    if ((flags & OP_WHOLE_TEXT) || !selection_exists()) {
        op.kind = 1;
        op.start = 0;
        // op.end is the last unit itself, not the one after it: a text of 5 units gives 0 to 4,
        // and the count is end - start + 1.
        op.end = length - 1;
        op.text = text_get();
    } else if (selection_mode == EDITBOX_SELECT_BLOCK) {
        op.kind = 3;
        selection_text_get(op.text);
    } else {
        op.kind = 1;
        op.start = selection_start_get();
        op.end = selection_end_get() - 1;
        op.caret_first = caret < anchor;
        // Takes one line break off the end. With "ab\r\n" selected, end goes from 3 to 2 and then
        // to 1, because the two units differ; of "\n\n" only the last is dropped, as those are two
        // breaks.
        if ((flags & OP_SELECTION_WITHOUT_BREAK) && op.end >= op.start && units::is_break(unit_at(op.end))) {
            --op.end;
            if (op.end >= op.start && units::is_break(unit_at(op.end))
                && unit_at(op.end) != unit_at(op.end + 1))
                --op.end;
        }
        const int32_t n = op.end - op.start + 1;
        op.text = wide_is() ? text_get().mid_wide(op.start, n) : text_get().mid(op.start, n);
    }
    if (op.text.is_empty())
        return false;
    std::u16string work = units::of(op.text, op.wide);
    // Line tools can rely on a closing break. It is noted in break_added so that operation_end can
    // take it off again, unless the caller asked not to remember it.
    if (!(flags & OP_NO_FINAL_BREAK) && op.kind != 3 && !units::is_break(work.back())) {
        work += multi_line_is() ? u"\r\n" : u"\n";
        op.break_added = !(flags & OP_KEEP_BREAK_UNREMEMBERED);
    }
    // This also removes the break just added, so the work text can become empty here.
    if (flags & OP_STRIP_BLANKS)
        work.erase(std::remove_if(work.begin(), work.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || units::is_break(c); }),
            work.end());
    op.text = units::to_string(work, op.wide);
    // Only the work text changes width. op.wide records this for the tool, and operation_end
    // converts the result back to the width of the storage.
    if ((flags & OP_TO_NARROW) && op.wide) {
        String narrow;
        wide_to_narrow(op.text, narrow);
        op.text = narrow;
        op.wide = false;
    } else if ((flags & OP_TO_WIDE) && !op.wide) {
        String wide;
        narrow_to_wide(op.text, wide);
        op.text = wide;
        op.wide = true;
    }
    return true;
}

bool EditboxControl::operation_end(EditboxTextOperation& op, uint32_t flags)
{
    String own;
    convert_to_own_width(op.text, op.wide, own);
    if (op.kind == 3) {
        // Inserting the text disturbs the block selection, so it is kept and set again afterwards.
        const EditboxSelection kept = selection_block_get();
        const bool result = text_insert(own, editbox_insert::OWN_WIDTH, 0);
        selection_block_set(kept);
        invalidate();
        return result;
    }
    std::u16string work = units::of(own, wide_is());
    if (op.break_added) {
        // Each unit is checked before it is removed, since the tool or OP_STRIP_BLANKS may already
        // have taken the break away.
        if (!work.empty() && work.back() == u'\n')
            work.pop_back();
        if (!work.empty() && work.back() == u'\r')
            work.pop_back();
    }
    if ((flags & OP_BREAK_IN_FRONT) && op.start > 0 && !units::is_break(unit_at(op.start - 1)))
        work.insert(0, multi_line_is() ? u"\r\n" : u"\n");
    const int32_t before = length_get();
    const int32_t count = op.end - op.start + 1;
    change_begin(true);
    text_replace_units(units::to_string(work, wide_is()), op.start, count, false);
    // The new end follows from the change in length, so it holds even if the number of stored
    // units differs from the work text. With length 10, start 2, count 3 and a new length of 12,
    // it is 2 + (12 - 7) = 7.
    const int32_t end = op.start + (length_get() - (before - count));
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    if (op.kind == 1 && selection_allowed()) {
        // Keeps the direction of the selection, with the caret at the end where the user had it.
        if (op.caret_first)
            selection_set(end, op.start);
        else
            selection_set(op.start, end);
    } else {
        caret_move((flags & OP_KEEP_CARET) ? std::min(caret, length_get()) : 0, true);
    }
    change_end();
    caret_update(false);
    return true;
}

// Checks the conditions, takes the work text, runs the tool on it and puts the result back. Until
// operation_end runs the field is untouched, so a tool can refuse by returning a negative number;
// result is then not written either.
bool EditboxControl::text_tool_apply(EditboxTextTool tool, uint32_t flags, int32_t* result, int32_t argument)
{
    if (length_get() == 0 || !tool)
        return false;
    if ((flags & TOOL_NEEDS_TAB_INSERTS) && !(edit_flags & editbox_flags::TAB_INSERTS))
        return false;
    if ((flags & TOOL_NEEDS_MULTI_LINE) && !multi_line_is())
        return false;
    if ((flags & TOOL_NEEDS_SELECTION) && !stream_selection_exists())
        return false;
    EditboxTextOperation op;
    if (!operation_begin(op, flags))
        return false;
    // Copied after operation_begin, so that an added break or a changed width is not taken for a
    // change made by the tool.
    const String before = op.text;
    const int32_t answer = tool(op.text, op.wide, argument);
    if (answer < 0)
        return false;
    if (result)
        *result = answer;
    // Unchanged text is not put back, which avoids an empty undo step; result has already been
    // filled at this point.
    if (op.text == before)
        return (flags & TOOL_UNCHANGED_SUCCEEDS) != 0;
    return operation_end(op, flags);
}

bool EditboxControl::lines_indent(bool unindent)
{
    // Both directions need a multi-line field, but only indenting also needs TAB_INSERTS.
    return text_tool_apply(indent_tool, unindent ? 2u : 3u, nullptr, unindent ? 1 : 0);
}

bool EditboxControl::case_convert(bool upper)
{
    if (read_only_is())
        return false;
    // Case conversion does not depend on line ends, so no closing break is added.
    return text_tool_apply(upper ? upper_tool : lower_tool, OP_NO_FINAL_BREAK, nullptr, 0);
}

// Narrow text is returned without a mark. For wide text the byte order mark of the file already at
// path picks the encoding, so saving over a file keeps it; without a known mark the result is
// little-endian UTF-16.
bool EditboxControl::save_text_get(const String& path, uint32_t flags, String& out)
{
    String own;
    if (flags & 1)
        selection_text_get(own);
    else
        own = text_get();
    const String crlf = units::to_string(units::breaks_to_crlf(units::of(own, wide_is())), wide_is());
    if (!wide_is()) {
        out = crlf;
        return true;
    }
    unsigned char mark[3] = { 0, 0, 0 };
    if (!path.is_empty()) {
        FileObject file;
        file.open(path, FILE_OPEN_EXISTING | FILE_NO_WRITE | FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (file.is_open()) {
            // Fewer than two bytes cannot hold a mark, so the buffer is zeroed and the default
            // encoding applies. After a two-byte read the third byte is still 0 and cannot pass
            // for a UTF-8 mark.
            if (file.read_some(mark, 3) < 2)
                mark[0] = mark[1] = mark[2] = 0;
            file.close();
        }
    }
    if (mark[0] == 0xFE && mark[1] == 0xFF) {
        String swapped = crlf;
        units::bytes_swap(swapped);
        out.assign_bytes("\xFE\xFF", 2);
        out.append_bytes(swapped.data(), swapped.length());
    } else if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        String utf8;
        // An empty text skips the conversion and produces just the mark.
        if (!crlf.is_empty())
            string_wide_to_multibyte(crlf, utf8, CODE_PAGE_UTF8, "?", 0);
        out.assign_bytes("\xEF\xBB\xBF", 3);
        out.append_bytes(utf8.data(), utf8.length());
    } else {
        out.assign_bytes("\xFF\xFE", 2);
        out.append_bytes(crlf.data(), crlf.length());
    }
    return true;
}
