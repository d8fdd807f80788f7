// Every change to an editbox's text: the input filters, typing, inserting and replacing, deleting,
// the clipboard, and the undo list of full-text snapshots.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/desktop/clipboard.h"
#include "framework/persistence/settings_store.h"

#include <algorithm>
#include <cstring>

using namespace control_state;
using namespace editbox_flags;
namespace units = editbox_units;

namespace {

constexpr int32_t SETTING_SELECT_ON_PASTE = 22;
constexpr int32_t SETTING_AUTO_INDENT = 84;
constexpr int64_t UNDO_BYTES_LIMIT = 0x200000;
constexpr int32_t UNDO_RECORDS_MAX = 100;
constexpr int32_t UNDO_RECORDS_KEPT = 11;
constexpr int32_t CHANGE_KIND_TEXT = 1;

// Control characters pasting drops: 0-8, 11, 12 and 14-31.
bool paste_drops(char16_t u)
{
    return u < 32 && u != u'\t' && u != u'\n' && u != u'\r';
}

} // namespace

// ---- Filters ---------------------------------------------------------------------------------------------

void EditboxControl::line_breaks_normalise(String& text, bool wide) const
{
    // The steps run in a fixed order on a UTF-16 copy: breaks, letter case, then input type. A
    // single-line box loses its breaks without a space in their place, so "a\r\nb" becomes "ab".
    std::u16string u = units::of(text, wide);
    if (!multi_line_is()) {
        u.erase(std::remove_if(u.begin(), u.end(), [](char16_t c) { return units::is_break(c); }), u.end());
    } else if (!(edit_flags2 & editbox_flags2::BREAKS_AS_GIVEN)) {
        u = units::breaks_to_crlf(u);
    }
    if (edit_flags & UPPER_CASE)
        for (char16_t& c : u)
            c = char16_t(units::ascii_upper(c));
    else if (edit_flags & LOWER_CASE)
        for (char16_t& c : u)
            c = char16_t(units::ascii_lower(c));
    if (input_type >= 1 && input_type <= 6) {
        // The letter o is turned into a zero before the type filter sees it, so "1o5" reaches the
        // filter as "105".
        if (input_type == 4)
            for (char16_t& c : u)
                if (c == u'o' || c == u'O')
                    c = u'0';
        const int32_t type = input_type;
        u.erase(std::remove_if(
                    u.begin(), u.end(), [type](char16_t c) { return !units::input_type_accepts(type, c); }),
            u.end());
    }
    text = units::to_string(u, wide);
}

void EditboxControl::inserted_text_filter(String& narrow)
{
    line_breaks_normalise(narrow, false);
}

void EditboxControl::inserted_text_filter_wide(String& wide)
{
    line_breaks_normalise(wide, true);
}

// ---- Change notification ---------------------------------------------------------------------------------

bool EditboxControl::change_begin(bool with_undo)
{
    // The snapshot is taken before anyone is notified, so it holds the text and selection as they
    // were before the change. A false result means the editbox did not survive a handler, and then
    // nothing of it may be used.
    if (with_undo)
        undo_record_push();
    const int32_t serial = serial_get();
    Window* window = window_get();
    // Ancestors are told from the nearest outward. The serial is checked after each call because
    // the next step passes this again, and the chain may have gone with it.
    for (Control* p = parent_control_get(); p; p = p->parent_control_get()) {
        p->child_choice_changing(this, CHANGE_KIND_TEXT);
        if (!is_same(this, serial))
            return false;
    }
    if (window)
        window->editbox_changing(this);
    return is_same(this, serial);
}

// Counterpart to change_begin: the editing methods set caret and selection first, since a handler
// may read them or destroy the editbox.
void EditboxControl::change_end()
{
    const int32_t serial = serial_get();
    Window* window = window_get();
    for (Control* p = parent_control_get(); p; p = p->parent_control_get()) {
        p->child_choice_changed(this, CHANGE_KIND_TEXT);
        if (!is_same(this, serial))
            return;
    }
    if (window)
        window->editbox_changed(this);
    if (is_same(this, serial))
        feature_buttons_update();
}

// ---- Typing ----------------------------------------------------------------------------------------------

bool EditboxControl::character_accepted(uint32_t& c, bool typing) const
{
    // May alter c: a carriage return comes back as a line feed, so callers need to test for one
    // kind of break only. The typing flag governs just the zero for o and the input type test.
    if (c == '\t') {
        if (!(edit_flags & TAB_INSERTS))
            return false;
    } else if (c == '\n' || c == '\r') {
        if (!multi_line_is())
            return false;
        c = '\n';
    } else if (c < 32) {
        return false;
    }
    if (c >= (wide_is() ? 0x10000u : 0x100u))
        return false;
    if (typing && input_type == 4 && (c == 'o' || c == 'O'))
        c = '0';
    if (typing && !units::input_type_accepts(input_type, c))
        return false;
    return true;
}

bool EditboxControl::character_insert(uint32_t character)
{
    uint32_t c = character;
    if (!character_accepted(c, true))
        return false;
    if (mask_active())
        return mask_type(c);
    if (edit_flags & UPPER_CASE)
        c = units::ascii_upper(c);
    else if (edit_flags & LOWER_CASE)
        c = units::ascii_lower(c);
    // The selection goes before the length test so that typing over it works in a full box. That
    // deletion pushes its own undo record, separate from the one for the character.
    if (selection_exists())
        selection_delete();
    if (length_get() >= max_length)
        return false;
    std::u16string u(1, char16_t(c));
    if (c == '\n' && !(edit_flags2 & editbox_flags2::BREAKS_AS_GIVEN))
        u = u"\r\n";
    change_begin(true);
    const int32_t position = std::clamp(caret, first_editable, length_get());
    const int32_t before = length_get();
    text_replace_units(units::to_string(u, wide_is()), position, 0, false);
    // The caret advances by the real growth in length, two for a CRLF pair, because
    // text_replace_units may cut what it is given.
    caret_move(position + (length_get() - before), true);
    change_end();
    return true;
}

bool EditboxControl::character_overwrite(uint32_t character)
{
    if (selection_exists())
        return character_insert(character);
    uint32_t c = character;
    if (mask_active())
        return mask_type(c);
    if ((c < 32 && c != '\t' && c != '\n') || c >= 256)
        return false;
    const int32_t position = caret;
    // At the end of the text or before a break the character is inserted instead, so overwriting a
    // character never swallows a line break.
    if (position >= length_get() || units::is_break(unit_at(position)) || c == '\n')
        return character_insert(c);
    if (edit_flags & UPPER_CASE)
        c = units::ascii_upper(c);
    else if (edit_flags & LOWER_CASE)
        c = units::ascii_lower(c);
    // A surrogate pair is replaced whole; taking one unit would leave half a character behind.
    int32_t replaced = 1;
    if (wide_is() && units::is_high_surrogate(unit_at(position))
        && units::is_low_surrogate(unit_at(position + 1)))
        replaced = 2;
    change_begin(true);
    text_replace_units(
        units::to_string(std::u16string(1, char16_t(c)), wide_is()), position, replaced, false);
    caret_move(position + 1, true);
    change_end();
    return true;
}

bool EditboxControl::enter_key_handle()
{
    if (!multi_line_is())
        return false;
    if (setting_get_int(SETTING_AUTO_INDENT) == 1) {
        const int32_t line = caret_line_get();
        const int32_t start = text_box.line_start_get(line);
        int32_t tabs = 0;
        while (start + tabs < length_get() && unit_at(start + tabs) == '\t')
            ++tabs;
        // Leading tabs to the right of the caret are stepped over and taken off the count. In a
        // line opened by two tabs, a caret between them moves past the second and the new line
        // gets one tab; a caret at the line start moves past both and none are added.
        int32_t after = caret;
        while (after < length_get() && unit_at(after) == '\t' && after < start + tabs)
            ++after;
        tabs -= std::max(0, after - std::max(caret, start));
        if (after != caret)
            caret_move(after, true);
        if (tabs > 0) {
            std::u16string u = u"\n" + std::u16string(size_t(tabs), u'\t');
            return text_insert(units::to_string(u, wide_is()), editbox_insert::OWN_WIDTH, 0);
        }
    }
    return character_insert('\n');
}

// ---- Inserting and replacing -----------------------------------------------------------------------------

bool EditboxControl::text_replace_units(const String& own, int32_t position, int32_t count, bool notify)
{
    // Edits in this file reach text_box through here, except that undo and redo set the whole
    // text. It neither filters the text nor pushes an undo record, and it moves the caret only
    // when that would lie past the end, so callers see to those.
    const int32_t length = length_get();
    if (position < 0 || position > length || count < 0)
        return false;
    count = std::min(count, length - position);
    if (notify)
        change_begin(false);
    // The inserted text is cut so that the whole stays within max_length; the text after the
    // insertion point is never lost to the limit.
    const int32_t room = std::max(0, max_length - (length - count));
    const int32_t unit_size = wide_is() ? 2 : 1;
    // With max_length 10, length 9 and count 2 the room is 3, so a five-unit text is cut to three.
    // String::length counts bytes, hence the division by the unit size.
    int32_t inserted = std::min(own.length() / unit_size, room);
    // A cut that would fall between the halves of a surrogate pair drops the first half too.
    if (wide_is() && inserted > 0 && inserted < own.length_wide()
        && units::is_high_surrogate(own.data_wide()[inserted - 1]))
        --inserted;
    if (count > 0)
        text_box.erase(position, count);
    if (inserted > 0) {
        if (wide_is())
            text_box.insert_wide(position, own.data_wide(), inserted);
        else
            text_box.insert(position, own.data(), inserted);
    }
    state_set(CONTENTS_CHANGED, true);
    caret_line_forget();
    if (caret > length_get())
        caret = length_get();
    refresh();
    if (notify)
        change_end();
    return true;
}

// No filter is called here, and notify leads to change_begin(false), so this makes no undo record.
// Position and count are in the box's own storage units, not those of the narrow text.
bool EditboxControl::text_replace_at(const String& narrow, int32_t position, int32_t count, bool notify)
{
    String own;
    convert_to_own_width(narrow, false, own);
    return text_replace_units(own, position, count, notify);
}

bool EditboxControl::text_replace_at_wide(const String& wide, int32_t position, int32_t count, bool notify)
{
    String own;
    convert_to_own_width(wide, true, own);
    return text_replace_units(own, position, count, notify);
}

// Replaces the selection or inserts at the caret. For a stream selection or plain caret,
// select_mode 0 leaves the caret after the text, 2 selects it where selection is allowed, and 1
// lets the setting choose between the two.
bool EditboxControl::text_insert(const String& text, uint32_t flags, int32_t select_mode)
{
    const bool text_wide
        = (flags & editbox_insert::WIDE) || ((flags & editbox_insert::OWN_WIDTH) && wide_is());
    // The undo record is pushed inside change_begin, so NO_NOTIFY also means no record.
    if (!(flags & editbox_insert::NO_NOTIFY))
        change_begin(!(flags & editbox_insert::NO_UNDO));
    if (select_mode == 1)
        select_mode = setting_get_bool(SETTING_SELECT_ON_PASTE) ? 2 : 0;
    String own;
    convert_to_own_width(text, text_wide, own);
    bool result = true;
    if (selection_mode == EDITBOX_SELECT_BLOCK) {
        int32_t first_line = 0, last_line = 0, left = 0, right = 0;
        block_rows(first_line, last_line, left, right);
        std::u16string u = units::of(own, wide_is());
        std::vector<std::u16string> lines;
        size_t start = 0;
        // The loop runs one past the end so that the last piece is collected as well, and CRLF
        // counts as one break: "ab\r\ncd" gives "ab" and "cd".
        for (size_t i = 0; i <= u.size(); ++i) {
            if (i < u.size() && !units::is_break(u[i]))
                continue;
            lines.push_back(u.substr(start, i - start));
            if (i + 1 < u.size() && u[i] == u'\r' && u[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        // A final break adds no row of its own, so "ab\r\n" counts as one line and is repeated in
        // every row of the block.
        if (lines.size() > 1 && lines.back().empty())
            lines.pop_back();
        const bool one_line = lines.size() == 1;
        int32_t end_of_insert = caret;
        for (int32_t line = last_line; line >= first_line; --line) {
            const size_t row = size_t(line - first_line);
            if (!one_line && row >= lines.size())
                continue;
            const std::u16string& piece = one_line ? lines[0] : lines[row];
            const int32_t from = text_box.position_at_x(line, left);
            const int32_t to = std::max(from, text_box.position_at_x(line, right));
            text_replace_units(units::to_string(piece, wide_is()), from, to - from, false);
            // Rows are filled from the last up, so each row above moves the last row's insertion by what
            // it gained or lost.
            if (line == last_line)
                end_of_insert = from + int32_t(piece.size());
            else
                end_of_insert += int32_t(piece.size()) - (to - from);
        }
        if (!one_line && lines.size() > size_t(last_line - first_line + 1)) {
            const TextBoxLine* last = text_box.line_get(last_line);
            int32_t at = last ? last->start + last->count : length_get();
            // Lines left over after the block's rows are added below its last row, each opening
            // with its own break.
            for (size_t row = size_t(last_line - first_line + 1); row < lines.size(); ++row) {
                std::u16string piece = u"\r\n" + lines[row];
                text_replace_units(units::to_string(piece, wide_is()), at, 0, false);
                at += int32_t(piece.size());
            }
            end_of_insert = at;
        }
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
        caret_move(end_of_insert, true);
    } else {
        if (wide_is())
            inserted_text_filter_wide(own);
        else
            inserted_text_filter(own);
        int32_t first = caret, last = caret;
        if (stream_selection_exists())
            selection_ordered_get(first, last);
        // Text before first_editable is protected: with first_editable 4, a selection from 2 to 7
        // has only 4 to 7 replaced.
        first = std::max(first, first_editable);
        last = std::max(last, first);
        const int32_t before = length_get();
        result = text_replace_units(own, first, last - first, false);
        if (result) {
            // The end comes from the lengths, so a text cut at max_length is still measured
            // correctly. Replacing 3 of 10 units and ending with 12 gives 12 - 7 = 5 units
            // inserted.
            const int32_t end = first + (length_get() - (before - (last - first)));
            selection_mode = EDITBOX_SELECT_NONE;
            anchor = -1;
            if (select_mode == 2 && selection_allowed())
                selection_set(first, end);
            else
                caret_move(end, true);
        }
    }
    if (!(flags & editbox_insert::NO_NOTIFY))
        change_end();
    return result;
}

bool EditboxControl::selection_replace(const String& narrow)
{
    if (mask_active() || !stream_selection_exists())
        return false;
    return text_insert(narrow, 0, 0);
}

bool EditboxControl::selection_replace_wide(const String& wide)
{
    if (mask_active() || !stream_selection_exists())
        return false;
    return text_insert(wide, editbox_insert::WIDE, 0);
}

// The text must already be in the box's own width, as it is filtered but not converted. No undo
// record is pushed, and the selection is dropped, since its positions would no longer fit the
// text.
bool EditboxControl::string_insert(const String& text, int32_t position, bool notify)
{
    if (text.is_empty())
        return false;
    if (position == EDITBOX_CARET_POSITION)
        position = caret;
    String own = text;
    if (wide_is())
        inserted_text_filter_wide(own);
    else
        inserted_text_filter(own);
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    return text_replace_units(own, position, 0, notify);
}

// ---- Deleting --------------------------------------------------------------------------------------------

bool EditboxControl::character_delete(bool backward)
{
    if (mask_active())
        return mask_delete(backward);
    if (selection_exists())
        return selection_delete();
    if (backward && caret <= first_editable)
        return false;
    // The record is pushed before the caret steps back, so that it holds the selection state from
    // before the step; change_begin below is therefore told not to push another.
    const bool recorded = undo_record_push();
    int32_t position = caret;
    if (backward) {
        caret_move(step_left(caret), true);
        position = caret;
    }
    if (position >= length_get() || position < first_editable) {
        // Nothing was deleted, so the record just pushed is taken back; otherwise the next undo
        // would appear to do nothing. The recorded flag guards against removing an older record
        // when none was pushed.
        if (recorded) {
            undo_list.remove_range(undo_list.count() - 1, undo_list.count() - 1);
            undo_index = undo_list.count() - 1;
        }
        return false;
    }
    const int32_t n = step_right(position) - position;
    change_begin(false);
    text_replace_units(String(), position, std::max(1, n), false);
    caret_move(position, true);
    change_end();
    return true;
}

// Both ends are clamped to the editable part, so callers may pass a range that reaches outside it,
// as long as its end is not before its start. notify also decides whether an undo record is made.
bool EditboxControl::range_delete(int32_t first, int32_t last, bool notify)
{
    if (last < first)
        return false;
    first = std::clamp(first, first_editable, length_get());
    last = std::clamp(last, first, length_get());
    if (notify)
        change_begin(true);
    text_replace_units(String(), first, last - first, false);
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret_move(first, true);
    if (notify)
        change_end();
    return true;
}

bool EditboxControl::word_delete_forward()
{
    int32_t boundary = caret;
    if (!text_box.word_next(boundary, 2) || boundary <= caret)
        boundary = length_get();
    return range_delete(caret, boundary, true);
}

bool EditboxControl::word_delete_backward()
{
    int32_t boundary = caret;
    // Zero may lie before first_editable; range_delete raises it, so the protected text stays.
    if (!text_box.word_previous(boundary, 1) || boundary >= caret)
        boundary = 0;
    return range_delete(boundary, caret, true);
}

bool EditboxControl::selection_delete()
{
    if (selection_mode == EDITBOX_SELECT_BLOCK)
        return block_delete();
    if (!stream_selection_exists())
        return false;
    int32_t first = 0, last = 0;
    selection_ordered_get(first, last);
    return range_delete(first, last, true);
}

bool EditboxControl::block_delete()
{
    int32_t first_line = 0, last_line = 0, left = 0, right = 0;
    block_rows(first_line, last_line, left, right);
    change_begin(true);
    int32_t last_cut = caret;
    int32_t removed_before = 0;
    std::vector<std::pair<int32_t, int32_t>> cuts;
    // All cuts are measured before anything is deleted, and then carried out from the last to the
    // first, so that no deletion shifts a position still to be used.
    for (int32_t line = first_line; line <= last_line; ++line) {
        const int32_t from = text_box.position_at_x(line, left);
        const int32_t to = text_box.position_at_x(line, right);
        cuts.emplace_back(from, std::max(from, to));
    }
    for (size_t i = cuts.size(); i-- > 0;)
        text_replace_units(String(), cuts[i].first, cuts[i].second - cuts[i].first, false);
    // The caret goes to the last row's cut, moved back by what went from the rows above. Cuts of
    // two units at 2, 10 and 18 put it at 18 - 4 = 14.
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        removed_before += cuts[i].second - cuts[i].first;
    if (!cuts.empty())
        last_cut = cuts.back().first - removed_before;
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret_move(last_cut, true);
    change_end();
    return true;
}

// In flags, 1 leaves out the undo record, 2 allows the deletion in a read-only box, and 4 leaves
// out the notifications; with 4 but not 1 the record is still pushed directly.
bool EditboxControl::line_delete(int32_t line, uint32_t flags)
{
    if (!multi_line_is() || (read_only_is() && !(flags & 2)))
        return false;
    if (line == EDITBOX_CARET_POSITION)
        line = caret_line_get();
    const TextBoxLine* record = text_box.line_get(line);
    if (!record)
        return false;
    // Start and length are copied out because record points into text_box, whose lines the edit
    // changes.
    const int32_t start = record->start;
    const int32_t length = record->length;
    if (!(flags & 4))
        change_begin(!(flags & 1));
    else if (!(flags & 1))
        undo_record_push();
    text_replace_units(String(), start, length, false);
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret_move(start, true);
    if (!(flags & 4))
        change_end();
    return true;
}

// ---- Clipboard -------------------------------------------------------------------------------------------

bool EditboxControl::clipboard_copy(uint32_t flags)
{
    using namespace editbox_copy;
    if (password_is)
        return false;
    String text;
    bool line_copied = false;
    int32_t line = -1;
    if (flags & WHOLE)
        text = text_get();
    else
        selection_text_get(text);
    // Without a selection the text comes from the first of these that applies: the caret's line
    // under LINE, then copy_text, then the whole text.
    if (text.is_empty() && !(flags & WHOLE)) {
        if (flags & ONLY_SELECTION)
            return false;
        if ((flags & LINE) && multi_line_is()) {
            line = caret_line_get();
            const TextBoxLine* record = text_box.line_get(line);
            if (record) {
                std::u16string u
                    = units::of(text_get(), wide_is()).substr(size_t(record->start), size_t(record->count));
                // The line is copied with exactly one CRLF, so an empty line yields "\r\n" and
                // does not fall through to the next source.
                while (!u.empty() && units::is_break(u.back()))
                    u.pop_back();
                text = units::to_string(u + u"\r\n", wide_is());
                line_copied = true;
            }
        }
        if (text.is_empty() && !(flags & NO_FALLBACK))
            text = copy_text.is_empty() ? text_get() : copy_text;
    }
    if (text.is_empty() && !(flags & EVEN_EMPTY))
        return false;
    String clip = units::to_string(units::breaks_to_crlf(units::of(text, wide_is())), wide_is());
    const bool stored
        = wide_is() ? wnd::clipboard_unicode_text_set(clip, 0) : wnd::clipboard_text_set(clip, 0);
    if (!stored)
        return false;
    // Text is removed only after the clipboard has taken it, so a failed store loses nothing. A
    // read-only box still copies and returns true.
    if ((flags & CUT) && !read_only_is()) {
        if (line_copied) {
            const TextBoxLine* record = text_box.line_get(line);
            const int32_t start = record ? record->start : caret;
            line_delete(line, 0);
            caret_move(start, true);
        } else {
            selection_delete();
        }
    }
    return true;
}

bool EditboxControl::cut()
{
    return clipboard_copy(editbox_copy::CUT | (multi_line_is() ? editbox_copy::LINE : 0));
}

bool EditboxControl::paste_available()
{
    return wnd::clipboard_text_available();
}

bool EditboxControl::paste()
{
    if (paste_hook())
        return true;
    if (wnd::clipboard_files_available() && !wnd::clipboard_text_available()) {
        files_pasted_notice();
        return true;
    }
    String wide;
    wnd::clipboard_unicode_text_get(wide);
    if (wide.is_empty()) {
        String narrow;
        wnd::clipboard_text_get(narrow);
        if (narrow.is_empty())
            return false;
        narrow_to_wide(narrow, wide);
    }
    // A leading byte order mark is dropped; mid counts bytes, and the mark is two of them.
    if (wide.length_wide() > 0 && wide.data_wide()[0] == 0xFEFF)
        wide = wide.mid(2, wide.length() - 2);
    // The round trip shows whether narrow storage would lose characters. Only an empty box
    // switches to wide here, so no existing text has to be converted, and wide_is is asked afresh
    // below.
    if (!wide_is() && length_get() == 0 && (edit_flags2 & editbox_flags2::UNICODE_OPTION)) {
        String narrow, back;
        wide_to_narrow(wide, narrow);
        narrow_to_wide(narrow, back);
        if (!(back == wide))
            storage_width_toggle();
    }
    if (wide_is())
        return paste_text_wide(wide);
    String narrow;
    wide_to_narrow(wide, narrow);
    return paste_text(narrow);
}

bool EditboxControl::paste_text(const String& narrow)
{
    std::u16string u = units::of(narrow, false);
    if (edit_flags2 & editbox_flags2::TRIM_PASTED) {
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        while (!u.empty() && blank(u.back()))
            u.pop_back();
        size_t lead = 0;
        while (lead < u.size() && blank(u[lead]))
            ++lead;
        u.erase(0, lead);
    }
    return paste_units(units::to_string(u, false), false);
}

bool EditboxControl::paste_text_wide(const String& wide)
{
    return paste_units(wide, true);
}

bool EditboxControl::paste_units(String text, bool text_is_wide)
{
    if (text_is_wide)
        inserted_text_filter_wide(text);
    else
        inserted_text_filter(text);
    std::u16string u = units::of(text, text_is_wide);
    u.erase(std::remove_if(u.begin(), u.end(), paste_drops), u.end());
    // An empty result stops here, before text_insert could delete the selection and put nothing in
    // its place.
    if (u.empty())
        return false;
    text = units::to_string(u, text_is_wide);
    if (paste_text_hook(text))
        return true;
    return text_insert(text, text_is_wide ? editbox_insert::WIDE : 0, 1);
}

// ---- Undo ------------------------------------------------------------------------------------------------

bool EditboxControl::undo_record_push()
{
    // The list holds the text from before each edit, and undo_index names the record that the next
    // undo applies. True is returned only when a snapshot was stored.
    if (undo_lock > 0)
        return false;
    state_set(CONTENTS_CHANGED, true);
    // Records beyond undo_index belong to edits that were undone; a new edit takes their place, so
    // redo can no longer reach them.
    if (undo_index + 1 < undo_list.count())
        undo_list.remove_range(std::max(0, undo_index + 1), undo_list.count() - 1);
    EditboxUndo record;
    record.storage_mode = storage_mode_get();
    record.first_line = text_box.first_line_get();
    record.selection = selection_block_get();
    undo_list.add(record);
    const int32_t n = undo_list.count();
    int64_t sum = 0;
    int32_t remove = 0;
    // Sizes are summed from the oldest; the new record's text is still empty and adds nothing. If
    // the limit is reached at index 15 of 20, 5 records are marked, and the cap of 20 - 11 = 9
    // lets them all go. Below 11 records the cap is negative and none are removed.
    for (int32_t i = 0; i < n; ++i) {
        sum += undo_list.at(i)->text.length();
        if (sum >= UNDO_BYTES_LIMIT) {
            remove = n - i;
            break;
        }
    }
    remove = std::min(remove, n - UNDO_RECORDS_KEPT);
    if (n > UNDO_RECORDS_MAX)
        remove = std::max(remove, 1);
    if (remove > 0)
        undo_list.remove_range(0, remove - 1);
    undo_index = undo_list.count() - 1;
    EditboxUndo* last = undo_list.at(undo_index);
    // A copy that cannot get its memory leaves no record; the edit goes ahead without one.
    const String& text = text_box.text_string();
    char* copy = text.is_empty() ? nullptr : last->text.try_set_length(text.length());
    if (!text.is_empty() && !copy) {
        undo_list.remove_range(undo_index, undo_index);
        undo_index = undo_list.count() - 1;
        return false;
    }
    if (copy)
        std::memcpy(copy, text.data(), size_t(text.length()));
    last->kind = 1;
    return true;
}

bool EditboxControl::undo_record_apply(const EditboxUndo& record)
{
    change_begin(false);
    Window* window = window_get();
    if (record.storage_mode != storage_mode_get() && window && window->editbox_width_restoring(this)) {
        change_end();
        return false;
    }
    // A record pushed while the text is being set would cut off the records redo needs, so pushing
    // is locked.
    ++undo_lock;
    if (record.storage_mode == EDITBOX_WIDE)
        text_set_wide_units(record.text.data_wide(), record.text.length_wide());
    else
        text_set(record.text.data());
    --undo_lock;
    scroll_to_line(record.first_line, true);
    selection_block_set(record.selection);
    caret_move(caret, true);
    if (window)
        window->editbox_selection_changed(this);
    // After record k is applied the index is k - 1, so the next undo takes k - 1 and redo, adding
    // 2, takes k + 1.
    --undo_index;
    change_end();
    return true;
}

bool EditboxControl::undo()
{
    if (undo_index < 0 || undo_index >= undo_list.count())
        return false;
    // A copy is needed, because the push below may trim or move the list's records.
    const EditboxUndo record = *undo_list.at(undo_index);
    // The first undo after an edit also saves the current text so that redo can return to it. With
    // snapshots S0 and S1 and current text S2, the list becomes S0, S1, S2, then S1 is applied and
    // the index ends at 0.
    if (undo_index == undo_list.count() - 1) {
        undo_record_push();
        --undo_index;
    }
    return undo_record_apply(record);
}

bool EditboxControl::redo()
{
    if (undo_index < -2 || undo_index >= undo_list.count() - 2)
        return false;
    // Once every edit is undone the index is -1, and adding 2 gives record 1, the text after the
    // first edit.
    undo_index += 2;
    const EditboxUndo record = *undo_list.at(undo_index);
    return undo_record_apply(record);
}

void EditboxControl::undo_clear()
{
    undo_list.clear();
    undo_index = 0;
}
