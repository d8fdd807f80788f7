// The editbox's storage: its two widths, the setters and getters of the text, values, the modes and
// the undo list's memory release.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/controls/window.h"
#include "framework/core/code_page.h"
#include "framework/core/settings_archive.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace control_state;
using namespace editbox_flags;

// Shared by all editboxes, so switching it in one switches it in the others.
bool EditboxControl::insert_mode_global = true;

EditboxControl::EditboxControl()
{
    type_set(CONTROL_TYPE_EDITBOX);
    state_set(DOUBLE_CLICKS, true);
    color_pair_set(COLOR_PAIR_NORMAL, 54, 55);
    text_box.word_wrap_set(false);
    text_box.single_line_set(true);
    text_box.scrollable_set(true);
    // The margins are fractions of a 10 point font; multi_line_set works out the top and bottom
    // ones again from the actual font size.
    text_box.margins = Margins { 0.175 * 10, 0.09 * 10, 0.175 * 10, 0.09 * 10 };
    line_spacing_update();
}

// Each member is listed by hand, so a new field has to be added here or the copy starts with its
// default.
EditboxControl::EditboxControl(const EditboxControl& other)
    : Control(other)
    , text_box(other.text_box)
    , caret(other.caret)
    , selection_mode(other.selection_mode)
    , anchor(other.anchor)
    , block_start(other.block_start)
    , block_end(other.block_end)
    , bookmark_caret(other.bookmark_caret)
    , bookmark_scroll_x(other.bookmark_scroll_x)
    , bookmark_first_line(other.bookmark_first_line)
    , enter_command(other.enter_command)
    , desired_x(other.desired_x)
    , edit_flags(other.edit_flags)
    , edit_flags2(other.edit_flags2)
    , label(other.label)
    , label_alignment(other.label_alignment)
    , max_length(other.max_length)
    , rows(other.rows)
    , first_editable(other.first_editable)
    , undo_list(other.undo_list)
    , undo_index(other.undo_index)
    , copy_text(other.copy_text)
    , input_type(other.input_type)
    , cue_text(other.cue_text)
    , cue_text_wide(other.cue_text_wide)
    , spin_kind(other.spin_kind)
    , minimum(other.minimum)
    , maximum(other.maximum)
    , step(other.step)
    , button_rows(other.button_rows)
    , buttons_place(other.buttons_place)
    , save_mode(other.save_mode)
{
    mask = other.mask;
    file_filter = other.file_filter;
    file_extension = other.file_extension;
    // The copy must not go on using the canvas of the editbox it was copied from.
    text_box.canvas_set(nullptr);
    feature_buttons_copy_from(other);
}

EditboxControl::~EditboxControl()
{
    if (state_has(OWNS_CARET))
        caret_hide();
}

// Frees memory by giving up the whole undo history. False tells the caller that there was nothing
// to free.
bool EditboxControl::UndoRelease::release_memory()
{
    if (m_owner.undo_list.count() == 0)
        return false;
    m_owner.undo_clear();
    return true;
}

// ---- Conversions -----------------------------------------------------------------------------------------

void EditboxControl::narrow_to_wide(const String& narrow, String& wide)
{
    if (narrow.is_empty()) {
        wide.clear();
        return;
    }
    // If the editbox's own code page fails, the conversion is tried again with the system's ANSI
    // code page.
    if (!string_multibyte_to_wide(narrow, wide, code_page_get()))
        string_multibyte_to_wide(narrow, wide, CP_ACP);
}

// Characters that the target code page lacks become question marks, so going to narrow and back
// can lose text.
void EditboxControl::wide_to_narrow(const String& wide, String& narrow)
{
    if (wide.is_empty()) {
        narrow.clear();
        return;
    }
    if (!string_wide_to_multibyte(wide, narrow, code_page_get(), "?", 0))
        string_wide_to_multibyte(wide, narrow, CP_ACP, "?", 0);
}

// Brings text of either width to the width of the storage. Text that already fits is copied
// unchanged.
void EditboxControl::convert_to_own_width(const String& text, bool text_is_wide, String& out)
{
    if (text_is_wide == wide_is())
        out = text;
    else if (text_is_wide)
        wide_to_narrow(text, out);
    else
        narrow_to_wide(text, out);
}

// ---- Setting the text ------------------------------------------------------------------------------------

bool EditboxControl::text_set(const char* text)
{
    // Setting narrow text also turns a wide field narrow, so wide_is() can give a different answer
    // after this call. Callers that want to keep the width use text_set_in_width or
    // text_set_own_width.
    if (storage_mode_get() != EDITBOX_NARROW)
        text_box.encoding_set(EDITBOX_NARROW);
    if (mask_active())
        return mask_text_set(editbox_units::of(String(text ? text : ""), false));
    // The length comes from strlen, so the text ends at its first zero byte.
    text_box.text_set_narrow(text ? text : "", text ? int32_t(std::strlen(text)) : 0);
    text_settle();
    return true;
}

bool EditboxControl::text_set_wide(const char16_t* text)
{
    int32_t units = 0;
    while (text && text[units])
        ++units;
    return text_set_wide_units(text, units);
}

// The wide counterpart of text_set, which turns the field wide. As the length is given, the text
// may contain zero units; a null pointer sets an empty text whatever the count.
bool EditboxControl::text_set_wide_units(const char16_t* text, int32_t units)
{
    if (storage_mode_get() != EDITBOX_WIDE)
        text_box.encoding_set(EDITBOX_WIDE);
    if (mask_active())
        return mask_text_set(std::u16string(text ? text : u"", text ? size_t(units) : 0));
    text_box.text_set_wide(text ? text : u"", text ? units : 0);
    state_set(CONTENTS_CHANGED, true);
    if (length_get() == 0)
        selection_mode = EDITBOX_SELECT_NONE, anchor = -1;
    // What is remembered about the caret's line belongs to the old text. The caret itself keeps
    // its position and is only pulled back if the new text is shorter.
    caret_line_forget();
    caret = std::min(caret, length_get());
    refresh();
    feature_buttons_update();
    return true;
}

// Finishes what text_set began: filters the stored text, then brings selection, caret and display
// in line with it.
void EditboxControl::text_settle()
{
    state_set(CONTENTS_CHANGED, true);
    String text = text_box.text_string();
    String filtered = text;
    inserted_text_filter(filtered);
    // The text is stored a second time only if the filter changed something.
    if (!(filtered == text))
        text_box.text_set_narrow(filtered.data(), filtered.length());
    if (length_get() == 0)
        selection_mode = EDITBOX_SELECT_NONE, anchor = -1;
    caret_line_forget();
    caret = std::min(caret, length_get());
    refresh();
    feature_buttons_update();
}

// Sets narrow text without changing the width of the storage, and starts with no selection and the
// caret at 0.
bool EditboxControl::text_set_in_width(const String& narrow)
{
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret = 0;
    if (!wide_is())
        return text_set(narrow.data());
    String wide;
    narrow_to_wide(narrow, wide);
    return text_set_wide_units(wide.data_wide(), wide.length_wide());
}

bool EditboxControl::text_set_in_width_wide(const String& wide)
{
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret = 0;
    if (wide_is())
        return text_set_wide_units(wide.data_wide(), wide.length_wide());
    String narrow;
    wide_to_narrow(wide, narrow);
    return text_set(narrow.data());
}

bool EditboxControl::text_take(const String& text, bool text_is_wide)
{
    if (!text_is_wide && !wide_is())
        return text_set(text.data());
    String wide;
    convert_to_own_width(text, text_is_wide, wide);
    if (!text_is_wide)
        narrow_to_wide(text, wide);
    return text_set_wide_units(wide.data_wide(), wide.length_wide());
}

// Picks the encoding by the byte order mark, which is not stored. Bytes without a known mark are
// taken as narrow text. The field therefore ends up wide or narrow depending on the data.
bool EditboxControl::text_set_decoded(const String& bytes)
{
    const int32_t bom = bytes.detect_bom();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int32_t n = bytes.length();
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        String wide;
        // Clearing the lowest bit drops a last odd byte, so only whole units are stored: 7 bytes
        // leave 5 after the mark, of which 4 are used.
        wide.assign_bytes(data + 2, (n - 2) & ~1);
        return text_set_wide_units(wide.data_wide(), wide.length_wide());
    }
    if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        String wide;
        wide.assign_bytes(data + 2, (n - 2) & ~1);
        // The storage is little-endian, so big-endian units have their bytes swapped before they
        // are set.
        editbox_units::bytes_swap(wide);
        return text_set_wide_units(wide.data_wide(), wide.length_wide());
    }
    if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        String wide;
        multibyte_to_wide(bytes.data() + 3, n - 3, wide, CODE_PAGE_UTF8);
        return text_set_wide_units(wide.data_wide(), wide.length_wide());
    }
    (void)bom;
    return text_set(bytes.data());
}

// text_set_wide_units by itself opens no change; the pair around it does, and with_undo decides
// whether the step can be undone.
bool EditboxControl::text_set_wide_notify(const String& wide, bool with_undo)
{
    change_begin(with_undo);
    const bool result = text_set_wide_units(wide.data_wide(), wide.length_wide());
    change_end();
    return result;
}

bool EditboxControl::text_set_wide_reset(const String& wide)
{
    const bool result = text_set_wide_notify(wide, true);
    caret_move(0, true);
    return result;
}

bool EditboxControl::text_set_notify(const String& narrow, bool with_undo)
{
    change_begin(with_undo);
    const bool result = text_set(narrow.data());
    change_end();
    return result;
}

// Uses the width the field already has. In any other storage mode nothing is set and the result is
// false.
bool EditboxControl::text_set_own_width(const String& narrow)
{
    if (storage_mode_get() == EDITBOX_NARROW)
        return text_set(narrow.data());
    if (storage_mode_get() == EDITBOX_WIDE) {
        String wide;
        narrow_to_wide(narrow, wide);
        return text_set_wide_units(wide.data_wide(), wide.length_wide());
    }
    return false;
}

// Takes over the storage width along with the text. Selection and caret follow last, because their
// positions are valid only in the new text.
bool EditboxControl::text_copy_from(EditboxControl& other)
{
    const String text = other.text_get();
    const bool result
        = other.wide_is() ? text_set_wide_units(text.data_wide(), text.length_wide()) : text_set(text.data());
    selection_block_set(other.selection_block_get());
    caret_move(other.caret, true);
    return result;
}

bool EditboxControl::right_aligned_text_set(const char* text)
{
    text_box.alignment_set(TEXT_BOX_RIGHT);
    return text_set(text);
}

void EditboxControl::wide_storage_set()
{
    if (!wide_is())
        text_box.encoding_set(EDITBOX_WIDE);
}

// A negative length, or one not below the current length, changes nothing.
void EditboxControl::text_truncate(int32_t length)
{
    if (length < 0 || length >= length_get())
        return;
    text_box.erase(length, length_get() - length);
    caret = std::min(caret, length_get());
    // An anchor of -1, meaning no selection, is the smaller value and stays as it is.
    anchor = std::min(anchor, length_get());
    caret_line_forget();
    refresh();
}

// The limit applies at once to text already present. A negative length becomes 0, which removes
// the whole text.
void EditboxControl::limit_set(int32_t length)
{
    max_length = std::max(0, length);
    text_truncate(max_length);
}

bool EditboxControl::text_append(const String& narrow, uint32_t flags)
{
    return text_append_in(narrow, false, flags);
}

bool EditboxControl::text_append_wide(const String& wide, uint32_t flags)
{
    return text_append_in(wide, true, flags);
}

// Flag 1 starts the added text on a new line, flag 2 puts the caret at the top and clears the undo
// list. A field with an active mask refuses, as does an empty text.
bool EditboxControl::text_append_in(const String& text, bool text_is_wide, uint32_t flags)
{
    if (mask_active() || text.is_empty())
        return false;
    String own;
    convert_to_own_width(text, text_is_wide, own);
    const int32_t n = length_get();
    // A break goes in front only if the text is not empty and does not end in one: adding "b" to
    // "a" gives "a\nb", and adding it to "a\n" gives the same.
    if ((flags & 1) && multi_line_is() && n > 0 && !editbox_units::is_break(unit_at(n - 1)))
        own = editbox_units::to_string(u"\n" + editbox_units::of(own, wide_is()), wide_is());
    if (wide_is()) {
        // Only the added part is filtered; the text already stored is left alone.
        inserted_text_filter_wide(own);
        text_box.text_append_wide(own.data_wide(), own.length_wide());
    } else {
        inserted_text_filter(own);
        text_box.text_append(own.data(), own.length());
    }
    if (flags & 2) {
        caret_move(0, false);
        undo_clear();
    }
    caret_line_forget();
    refresh();
    return true;
}

// ---- Reading the text ------------------------------------------------------------------------------------

bool EditboxControl::text_blank_is() const
{
    // With a mask, the mask decides what counts as blank.
    if (mask_active())
        return mask.is_blank_units(editbox_units::of(text_get(), wide_is()));
    for (int32_t i = 0; i < length_get(); ++i) {
        // Only space, tab, CR and LF are blank; a no-break space counts as text.
        const uint32_t u = unit_at(i);
        if (u != ' ' && u != '\r' && u != '\n' && u != '\t')
            return false;
    }
    return true;
}

bool EditboxControl::text_equals(const String& text) const
{
    if (mask_active())
        return mask_equals(text);
    if (!wide_is())
        return text_get() == text;
    String narrow;
    const_cast<EditboxControl*>(this)->text_narrow_get(narrow);
    return narrow == text;
}

bool EditboxControl::text_equals_nocase(const String& text) const
{
    String narrow;
    const_cast<EditboxControl*>(this)->text_narrow_get(narrow);
    // Comparing the lengths first lets the loop index both strings without a further check.
    if (narrow.length() != text.length())
        return false;
    // Only ASCII letters are compared without case, so "A" equals "a" but "Ä" differs from "ä".
    for (int32_t i = 0; i < narrow.length(); ++i)
        if (editbox_units::ascii_upper(uint8_t(narrow[i])) != editbox_units::ascii_upper(uint8_t(text[i])))
            return false;
    return true;
}

void EditboxControl::text_narrow_get(String& out)
{
    if (wide_is())
        wide_to_narrow(text_box.text_string(), out);
    else
        out = text_box.text_string();
}

void EditboxControl::text_wide_get(String& out)
{
    if (wide_is())
        out = text_box.text_string();
    else
        narrow_to_wide(text_box.text_string(), out);
}

void EditboxControl::text_utf8_get(String& out)
{
    String wide;
    text_wide_get(wide);
    if (wide.is_empty())
        out.clear();
    else
        string_wide_to_multibyte(wide, out, CODE_PAGE_UTF8, "?", 0);
}

// Returns -1 unless exactly one unit is selected; a selected CR LF pair is two units and so gives
// -1.
int32_t EditboxControl::selected_character_get()
{
    if (!stream_selection_exists())
        return -1;
    int32_t first = 0, last = 0;
    selection_ordered_get(first, last);
    return last - first == 1 ? int32_t(unit_at(first)) : -1;
}

int32_t EditboxControl::integer_get(int32_t index) const
{
    if (storage_mode_get() == EDITBOX_NARROW)
        return text_box.text_string().find_int(index);
    if (storage_mode_get() == EDITBOX_WIDE)
        return text_box.text_string().find_int_wide(index);
    return 0;
}

void EditboxControl::lines_get(Deque<String>& out) const
{
    const std::u16string units = editbox_units::of(text_box.text_string(), wide_is());
    size_t start = 0;
    // The loop runs one step past the last unit so that the final line is added as well.
    // "a\r\nb\n" gives "a", "b" and an empty line, and an empty text gives one empty line.
    for (size_t i = 0; i <= units.size(); ++i) {
        if (i < units.size() && units[i] != u'\r' && units[i] != u'\n')
            continue;
        out.add(editbox_units::to_string(units.substr(start, i - start), wide_is()));
        // Skips the LF of a CR LF pair, which would otherwise add an empty line.
        if (i < units.size() && units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// ---- Values ----------------------------------------------------------------------------------------------

void EditboxControl::value_get(Var& out)
{
    String text;
    // VALUE_UTF16 sets the form of the value independently of the storage: with it the value is
    // UTF-16, without it wide text goes out as UTF-8 and narrow text as stored.
    if (wide_is() && !(edit_flags2 & editbox_flags2::VALUE_UTF16))
        text_utf8_get(text);
    else if (!wide_is() && (edit_flags2 & editbox_flags2::VALUE_UTF16))
        text_wide_get(text);
    else
        text = text_get();
    out = Var(text);
}

// The reverse of value_get: the value is converted to the storage width, and the width itself
// stays as it is.
bool EditboxControl::value_set(const Var& value)
{
    String text = value.to_string();
    if (!wide_is()) {
        if (edit_flags2 & editbox_flags2::VALUE_UTF16) {
            String narrow;
            wide_to_narrow(text, narrow);
            text = narrow;
        }
        return text_set(text.data());
    }
    if (edit_flags2 & editbox_flags2::VALUE_UTF16)
        return text_set_wide_units(text.data_wide(), text.length_wide());
    // For a path value one leading bar is dropped before decoding.
    if (value_is_path() && text.length() > 0 && text[0] == '|')
        text = text.mid(1, text.length() - 1);
    // The decoder puts U+FFFD for what is not UTF-8; a value that does not come back byte for byte
    // was not UTF-8 and leaves the text as it is.
    String wide, back;
    if (!text.is_empty()) {
        if (!multibyte_to_wide(text.data(), text.length(), wide, CODE_PAGE_UTF8))
            return false;
        // A lone byte 0xE4 decodes to U+FFFD, which encodes as the three bytes EF BF BD; that
        // differs from the value, so it is refused.
        string_wide_to_multibyte(wide, back, CODE_PAGE_UTF8, nullptr, 0);
        if (!(back == text))
            return false;
    }
    // An empty value skips the check above and empties the field.
    return text_set_wide_units(wide.data_wide(), wide.length_wide());
}

bool EditboxControl::value_is_default()
{
    String defaults = default_value_get().to_string();
    if (!wide_is())
        return text_get() == defaults;
    if (defaults.is_empty() && length_get() == 0)
        return true;
    // The default has the same form as the value, so without VALUE_UTF16 it is decoded from UTF-8
    // before it is compared with the wide text.
    if (!(edit_flags2 & editbox_flags2::VALUE_UTF16)) {
        String wide;
        if (!defaults.is_empty())
            multibyte_to_wide(defaults.data(), defaults.length(), wide, CODE_PAGE_UTF8);
        defaults = wide;
    }
    return text_get() == defaults;
}

bool EditboxControl::value_reset()
{
    change_begin(true);
    if (Control::value_reset()) {
        caret_move(0, true);
        change_end();
        return true;
    }
    // When the base class resets nothing, the undo entries from undo_index on are dropped, and the
    // index moves to the last one left, or to -1 if the list is empty.
    if (undo_index >= 0 && undo_index < undo_list.count())
        undo_list.remove_range(undo_index, undo_list.count() - 1);
    undo_index = undo_list.count() - 1;
    return false;
}

// The two variants keep the storage width: text_set alone would turn a wide field narrow.
void EditboxControl::clear()
{
    if (wide_is())
        clear_wide();
    else
        clear_narrow();
}

// Unlike text_clear_notify this cannot be undone, since the undo list is cleared along with the
// text.
void EditboxControl::clear_narrow()
{
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret = 0;
    text_set("");
    undo_clear();
}

void EditboxControl::clear_wide()
{
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret = 0;
    text_set_wide_units(u"", 0);
    undo_clear();
}

void EditboxControl::text_clear_notify()
{
    // An empty field returns before change_begin, so no change is recorded.
    if (length_get() == 0)
        return;
    change_begin(true);
    if (wide_is())
        text_set_wide_units(u"", 0);
    else
        text_set("");
    change_end();
}

bool EditboxControl::options_exchange(SettingsArchive& archive)
{
    // The name is the front part of the settings keys, so without one neither option can be saved.
    if (!name_get().is_empty()) {
        if (edit_flags & WORD_WRAP_SAVED) {
            Var value(String(text_box.word_wrap_get() ? "1" : "0"));
            // The variable starts with the current state, which is what storing writes. Only
            // loading applies the exchanged value to the field.
            if (archive.exchange((name_get() + "WordBreak").data(), value) && !archive.is_storing())
                word_wrap_set(value.to_int() != 0);
        }
        // Word wrap is saved only if its flag asks for it, while fixed pitch is saved unless its
        // flag forbids it.
        if (!(edit_flags & FIXED_PITCH_NOT_SAVED)) {
            Var value(String(state_has(FIXED_PITCH) ? "1" : "0"));
            if (archive.exchange((name_get() + "FixedPitch").data(), value) && !archive.is_storing())
                fixed_pitch_set(value.to_int() != 0);
        }
    }
    return Control::options_exchange(archive);
}

bool EditboxControl::contents_exchange(SettingsArchive& archive)
{
    const bool result = Control::contents_exchange(archive);
    // After loading, undo must not lead back to the text from before, so the list is cleared.
    if (!archive.is_storing()) {
        caret_move(0, true);
        undo_clear();
    }
    return result;
}

// ---- Modes -----------------------------------------------------------------------------------------------

void EditboxControl::upper_case_set(bool on)
{
    // Upper and lower case exclude each other. The bit 0x80000, which takes away "Convert case",
    // stays set when upper case is switched off.
    if (on)
        edit_flags = (edit_flags | UPPER_CASE | 0x80000) & ~LOWER_CASE;
    else
        edit_flags &= ~UPPER_CASE;
}

void EditboxControl::password_set()
{
    text_box.password_set(true);
    password_is = true;
    // Text longer than 1024 units is cut at once, because limit_set also truncates what is already
    // there.
    limit_set(1024);
    state_set(FIXED_PITCH, true);
    edit_flags |= 0x41000000u | 0x80380000u;
    edit_flags2 |= 0x48025u;
}

// Returns the whole old flag word, not a yes or no, so the caller has to test the bit itself.
uint32_t EditboxControl::selection_visible_set(bool on)
{
    const uint32_t old = edit_flags;
    edit_flags = on ? (edit_flags | SELECTION_ALWAYS_VISIBLE) : (edit_flags & ~SELECTION_ALWAYS_VISIBLE);
    return old;
}

bool EditboxControl::fixed_pitch_set(bool on)
{
    const bool old = state_has(FIXED_PITCH);
    if (old == on)
        return old;
    state_set(FIXED_PITCH, on);
    // A hidden field only stores the new state; the tab distance is not updated here.
    if (visible_get()) {
        tab_distance_update();
        invalidate();
    }
    return old;
}

void EditboxControl::fixed_pitch_force()
{
    fixed_pitch_set(true);
    edit_flags |= 0x41000000u;
}

int32_t EditboxControl::multi_line_set(bool on)
{
    if (multi_line_is() == on)
        return on ? 513 : 0;
    // Selection, caret and scroll position are reset while the field still counts as multi-line,
    // since they may refer to lines that a single-line field does not show.
    if (!on) {
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
        caret_move(first_editable, false);
        text_box.first_line_set(0);
        edit_flags &= ~MULTI_LINE;
    } else {
        // This has to come before word_wrap_set(on) below, which refuses to wrap while
        // multi_line_is() is false.
        edit_flags |= MULTI_LINE;
    }
    edit_flags
        = on ? (edit_flags | MULTI_LINE_MARK | LABEL_ABOVE) : (edit_flags & ~(MULTI_LINE_MARK | LABEL_ABOVE));
    state_set(ACCEPTS_FILES, on);
    text_box.single_line_set(!on);
    word_wrap_set(on);
    state_set(VERTICAL, on);
    // Without a font size, 10 points are assumed. At 12 points the top and bottom margins are 2.1
    // for several lines and 1.08 for one.
    const double points = font_get().size > 0 ? font_get().size : 10;
    text_box.margins.top = text_box.margins.bottom = (on ? 0.175 : 0.09) * points;
    line_spacing_update();
    edit_flags2 = on ? (edit_flags2 | editbox_flags2::DATE_TIME_OFFER)
                     : (edit_flags2 & ~editbox_flags2::DATE_TIME_OFFER);
    buttons_place = on ? 1 : 0;
    if (on)
        caret_line_forget();
    return on ? 513 : 0;
}

void EditboxControl::word_wrap_set(bool on)
{
    if (text_box.word_wrap_get() == on)
        return;
    if (on && !multi_line_is())
        return;
    // Wrapped lines fit the width, so an old horizontal scroll offset would only hide their
    // beginnings.
    if (on)
        text_box.scroll_x = 0;
    text_box.word_wrap_set(on);
    text_box.layout_clear();
    caret_line_forget();
    if (visible_get()) {
        layout();
        refresh();
    }
}

void EditboxControl::storage_width_toggle()
{
    // Recorded before the conversion, because going to narrow can replace characters with question
    // marks.
    undo_record_push();
    const String text = text_get();
    if (wide_is()) {
        String narrow;
        wide_to_narrow(text, narrow);
        text_set(narrow.data());
    } else {
        String wide;
        narrow_to_wide(text, wide);
        text_set_wide_units(wide.data_wide(), wide.length_wide());
    }
    // Setting the caret to its own position brings it in line with the converted text, whose
    // length may differ.
    caret_move(caret, true);
}

void EditboxControl::label_set(const String& text)
{
    label = text;
    // Discards the width that belonged to the old label.
    label_width = -1;
    if (visible_get()) {
        layout();
        invalidate();
    }
}

bool EditboxControl::text_set_as_wide(const char* narrow)
{
    String wide;
    narrow_to_wide(String(narrow ? narrow : ""), wide);
    return text_set_wide_units(wide.data_wide(), wide.length_wide());
}

// where is 0 for inserting at the caret, 1 for appending on a new line and 2 for replacing
// everything; any other value leaves the text alone and returns false. The text must already have
// the width of the storage, as it is not converted here.
bool EditboxControl::contents_place(const String& text, int32_t where)
{
    if (text.is_empty())
        return false;
    bool result = false;
    change_begin(true);
    if (where == 0) {
        result = text_insert(text, editbox_insert::NO_NOTIFY | editbox_insert::OWN_WIDTH, 0);
    } else if (where == 1) {
        result = wide_is() ? text_append_wide(text, 1) : text_append(text, 1);
    } else if (where == 2) {
        // With selection and caret reset first, the new text starts at its top, since text_set
        // keeps the caret where it can.
        selection_mode = EDITBOX_SELECT_NONE;
        anchor = -1;
        caret = 0;
        result
            = wide_is() ? text_set_wide_units(text.data_wide(), text.length_wide()) : text_set(text.data());
    }
    change_end();
    return result;
}

// Steps the integer at the caret as one undoable change. Unlike integer_add, it ignores the
// selection and leaves the caret behind the number.
bool EditboxControl::integer_step(int32_t step)
{
    // The number the caret stands in or just after.
    const auto digit = [this](int32_t p) { return p >= 0 && unit_at(p) >= '0' && unit_at(p) <= '9'; };
    if (!digit(caret) && !digit(caret - 1))
        return false;
    int32_t start = caret;
    while (digit(start - 1))
        --start;
    int32_t end = caret;
    while (digit(end))
        ++end;
    // With at most 15 digits the value and the step fit easily into int64_t.
    if (start == end || end - start > 15)
        return false;
    const bool negative = start > 0 && unit_at(start - 1) == '-';
    // The minus is part of the replaced range, so "-1" stepped by 1 becomes "0" with no sign left
    // over.
    if (negative)
        --start;
    int64_t value = 0;
    for (int32_t i = negative ? start + 1 : start; i < end; ++i)
        value = value * 10 + (unit_at(i) - '0');
    value = (negative ? -value : value) + step;
    const std::string digits = std::to_string(value);
    std::u16string u(digits.begin(), digits.end());
    change_begin(true);
    text_replace_units(editbox_units::to_string(u, wide_is()), start, end - start, false);
    // Behind the last digit the caret still touches the number, so the next step finds it again,
    // also when "9" has grown to "10".
    caret_move(start + int32_t(u.size()), true);
    change_end();
    return true;
}
