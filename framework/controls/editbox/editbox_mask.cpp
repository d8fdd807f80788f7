// Input masks: the mask positions, formatting a raw text into the masked form, blank tests, caret
// stops and typing; and the editbox operations that carry a mask.

#include "framework/controls/editbox/editbox_mask.h"

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/editbox_units.h"
#include "framework/core/fatal_error.h"

#include <algorithm>

namespace units = editbox_units;

namespace {

// Lays text out under a mask and edits it there, character i of the text belonging to position i
// of the mask. A mask is built position by position; format_units then fits raw text into it,
// stop_is decides where the caret may rest, and type changes one position in place. insert_at and
// delete_at instead shift the neighbouring characters. The editbox methods copy the text out, let
// the mask change the copy and store it back, through mask_units_store when the edit is to be
// bracketed as a change. decimal_position splits the mask: the part before it fills from the
// right.
bool digit_is(uint32_t c)
{
    return c >= '0' && c <= '9';
}
bool letter_is(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr uint32_t MASK_FLAGS = 0x90380000;
constexpr uint32_t MASK_FLAGS2 = 0x48105;

} // namespace

// ---- One position --------------------------------------------------------------------------------------

bool EditboxFilter::accepts(uint32_t c) const
{
    // A position that is no placeholder takes only its own character. The cast to uint8_t keeps
    // characters above 127 from turning negative before the comparison.
    if (!placeholder_is())
        return c == uint8_t(ch);
    if (ch == '#' || ch == '0')
        return digit_is(c);
    if (ch == 'a')
        return letter_is(c);
    return false;
}

char EditboxFilter::display_char() const
{
    switch (kind) {
    case EDITBOX_FILTER_LITERAL:
    case EDITBOX_FILTER_SIGN:
        return ch;
    case EDITBOX_FILTER_OPTIONAL_LITERAL:
        return ' ';
    default:
        break;
    }
    // The class is checked before the optional case returns its blank, so a bad character is
    // reported for optional placeholders too. After that '#' and '0' show themselves and 'a' shows
    // '?'.
    if (ch != '#' && ch != '0' && ch != 'a')
        fatal_error_raise("Bad editbox filter character '%c' (%d)", ch, int(ch));
    if (kind == EDITBOX_FILTER_OPTIONAL_PLACEHOLDER)
        return ' ';
    return ch == 'a' ? '?' : ch;
}

bool EditboxFilter::shows_display_char(uint32_t c) const
{
    if (!placeholder_is())
        return false;
    return c == uint8_t(display_char());
}

// ---- Building ------------------------------------------------------------------------------------------

void EditboxMask::reset()
{
    decimal_position = -1;
    sign_position = -1;
    sign_character = 0;
    positions.clear_and_resize(0);
}

int32_t EditboxMask::position_add(int32_t kind, char ch)
{
    const int32_t index = positions.count();
    positions.add(EditboxFilter { kind, ch });
    // The mask remembers a single sign; a second sign position would replace the first one in
    // these fields.
    if (kind == EDITBOX_FILTER_SIGN) {
        sign_position = index;
        sign_character = ch;
    }
    return index;
}

void EditboxMask::literal_add(char ch, bool optional)
{
    position_add(optional ? EDITBOX_FILTER_OPTIONAL_LITERAL : EDITBOX_FILTER_LITERAL, ch);
}

void EditboxMask::placeholder_add(char ch, bool optional)
{
    position_add(optional ? EDITBOX_FILTER_OPTIONAL_PLACEHOLDER : EDITBOX_FILTER_PLACEHOLDER, ch);
}

void EditboxMask::sign_add(char ch)
{
    position_add(EDITBOX_FILTER_SIGN, ch);
}

// Position 0 is the sign, 1 to 19 hold five groups of three digits with four commas between them,
// 20 is the decimal point and 21 to 30 are the decimals, 31 positions in all.
void editbox_amount_mask_build(EditboxMask& mask)
{
    mask.reset();
    mask.sign_add('-');
    for (int group = 0; group < 5; ++group) {
        if (group > 0)
            mask.literal_add(',', true);
        for (int digit = 0; digit < 3; ++digit)
            mask.placeholder_add('#', true);
    }
    // Taken before the point is added, so the length is the index the point is about to get, here
    // 20.
    mask.decimal_position = mask.length_get();
    mask.literal_add('.', false);
    for (int digit = 0; digit < 10; ++digit)
        mask.placeholder_add('0', true);
}

// ---- Texts ---------------------------------------------------------------------------------------------

std::u16string EditboxMask::template_units() const
{
    // Starts out blank, so signs, optional literals and optional placeholders need no writing;
    // only fixed literals and required placeholders show.
    std::u16string out(size_t(length_get()), u' ');
    for (int32_t i = 0; i < length_get(); ++i) {
        const EditboxFilter& f = at(i);
        if (f.kind == EDITBOX_FILTER_LITERAL)
            out[size_t(i)] = uint8_t(f.ch);
        else if (f.kind == EDITBOX_FILTER_PLACEHOLDER)
            out[size_t(i)] = uint8_t(f.display_char());
        else if (f.kind == EDITBOX_FILTER_OPTIONAL_PLACEHOLDER)
            (void)f.display_char(); // a bad placeholder character is caught here as well
    }
    return out;
}

String EditboxMask::template_text() const
{
    return units::to_string(template_units(), false);
}

// Only placeholders are compared, so a literal or a sign does not make a text non-blank. An empty
// or short text can be blank, a text longer than the mask cannot.
bool EditboxMask::is_blank_units(const std::u16string& text) const
{
    if (int64_t(text.size()) > length_get())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const EditboxFilter& f = at(int32_t(i));
        if (f.placeholder_is() && !f.shows_display_char(text[i]))
            return false;
    }
    return true;
}

bool EditboxMask::is_blank(const String& text) const
{
    return is_blank_units(units::of(text, false));
}

// Fits raw or already formatted text into the mask. Without a decimal position the walk goes left
// to right, with one right to left. Returns false, leaving text as it was, when a character does
// not fit its placeholder or when something other than blanks remains.
bool EditboxMask::format_units(std::u16string& text) const
{
    const int32_t n = length_get();
    std::u16string in = text;
    bool negative = false;
    if (sign_position >= 0) {
        const char16_t sign = uint8_t(sign_character);
        const size_t before = in.size();
        // The sign is removed wherever it stands and put back at its own position at the end, so
        // the walks below never meet it.
        in.erase(std::remove(in.begin(), in.end(), sign), in.end());
        negative = in.size() != before;
    }
    // A placeholder takes an accepted character, its own character or its display character.
    const auto fits = [](const EditboxFilter& f, char16_t c) {
        return f.accepts(c) || c == uint8_t(f.ch) || c == uint8_t(f.display_char());
    };
    std::u16string out(size_t(n), u' ');
    size_t rest = 0; // text left over after the walk: only blanks may remain
    // With three '#', a literal '-' and two more '#', both "12345" and "123-45" give "123-45": the
    // literal is written in either case and consumed only when the text has it.
    if (decimal_position < 0) {
        size_t t = 0;
        for (int32_t i = 0; i < n; ++i) {
            const EditboxFilter& f = at(i);
            const bool more = t < in.size();
            switch (f.kind) {
            case EDITBOX_FILTER_LITERAL:
            case EDITBOX_FILTER_OPTIONAL_LITERAL:
                if (f.kind == EDITBOX_FILTER_OPTIONAL_LITERAL && (!more || in[t] == u' ')) {
                    // Its own blank in an already formatted text goes with it.
                    if (more)
                        ++t;
                    break;
                }
                out[size_t(i)] = uint8_t(f.ch);
                if (more && in[t] == uint8_t(f.ch))
                    ++t;
                break;
            case EDITBOX_FILTER_SIGN: // a positive formatted text has a blank there
                if (!negative && more && in[t] == u' ')
                    ++t;
                break;
            default:
                if (!more) {
                    out[size_t(i)] = uint8_t(f.display_char());
                } else if (fits(f, in[t])) {
                    out[size_t(i)] = in[t++];
                } else {
                    return false;
                }
                break;
            }
        }
        for (; rest == 0 && t < in.size(); ++t)
            rest += in[t] != u' ';
    } else {
        // In the amount mask "-1234.5" with nine blanks behind it fills the decimals first, then
        // 4, 3 and 2 at 19, 18 and 17. The comma at 16 is written without taking a character, 1
        // goes to 15, and the sign returns to 0.
        size_t t = in.size(); // the text still to take is in[0 .. t)
        for (int32_t i = n - 1; i >= 0; --i) {
            const EditboxFilter& f = at(i);
            switch (f.kind) {
            case EDITBOX_FILTER_LITERAL:
                out[size_t(i)] = uint8_t(f.ch);
                if (t > 0 && in[t - 1] == uint8_t(f.ch))
                    --t;
                break;
            case EDITBOX_FILTER_OPTIONAL_LITERAL:
                if (t > 0 && in[t - 1] == uint8_t(f.ch)) {
                    out[size_t(i)] = uint8_t(f.ch);
                    --t;
                    break;
                }
                // The separator stays blank when no digit is left for the positions in front of
                // it, so a short number gets no leading commas.
                if (t == 0 || in[t - 1] == u' '
                    || (i + 1 < n && in[t - 1] == uint8_t(at(i + 1).display_char()))) {
                    // Its own blank in an already formatted text goes with it.
                    if (t > 0 && in[t - 1] == u' ')
                        --t;
                    break;
                }
                out[size_t(i)] = uint8_t(f.ch);
                break;
            case EDITBOX_FILTER_SIGN:
                if (!negative && t > 0 && in[t - 1] == u' ')
                    --t;
                break;
            default:
                if (t == 0) {
                    out[size_t(i)] = uint8_t(f.display_char());
                } else if (fits(f, in[t - 1])) {
                    out[size_t(i)] = in[--t];
                } else {
                    return false;
                }
                break;
            }
        }
        for (size_t k = 0; k < t; ++k)
            rest += in[k] != u' ';
    }
    // Text that is too long is refused, not cut: a sixteenth digit before the point of the amount
    // mask ends here.
    if (rest > 0)
        return false;
    if (negative)
        out[size_t(sign_position)] = uint8_t(sign_character);
    text = out;
    return true;
}

bool EditboxMask::format(String& text) const
{
    std::u16string work = units::of(text, false);
    if (!format_units(work))
        return false;
    text = units::to_string(work, false);
    return true;
}

bool EditboxMask::sign_set(std::u16string& text, bool negative) const
{
    if (sign_position < 0 || sign_position >= int64_t(text.size()))
        return false;
    text[size_t(sign_position)] = negative ? char16_t(uint8_t(sign_character)) : u' ';
    return true;
}

// ---- Caret stops and typing ----------------------------------------------------------------------------

bool EditboxMask::filled_at(int32_t position, const std::u16string& text) const
{
    // A required placeholder counts as filled even while it shows its display character; an
    // optional one needs a character other than a blank.
    if (position < 0 || position >= length_get())
        return false;
    const EditboxFilter& f = at(position);
    if (f.kind == EDITBOX_FILTER_PLACEHOLDER)
        return true;
    return f.kind == EDITBOX_FILTER_OPTIONAL_PLACEHOLDER && size_t(position) < text.size()
        && text[size_t(position)] != u' ';
}

// With 12.5 in the amount mask, at 18, 19, 20 and 21, the stops are 18 and 19 as filled positions,
// 20 as the decimal point, 21 behind it and 22 as the place after the last decimal. The place
// after a filled position counts only from the decimal point on, or in a mask without one.
bool EditboxMask::stop_is(int32_t position, const std::u16string& text) const
{
    const int32_t n = length_get();
    if (position < 0 || position > n)
        return false;
    if (position == decimal_position)
        return true;
    if (position < n) {
        if (decimal_position >= 0 && position == decimal_position + 1)
            return true;
        if (filled_at(position, text))
            return true;
    }
    return (decimal_position < 0 || position >= decimal_position) && filled_at(position - 1, text);
}

int32_t EditboxMask::stop_first(const std::u16string& text) const
{
    for (int32_t p = 0; p <= length_get(); ++p)
        if (stop_is(p, text))
            return p;
    return length_get();
}

int32_t EditboxMask::stop_last(const std::u16string& text) const
{
    for (int32_t p = length_get(); p >= 0; --p)
        if (stop_is(p, text))
            return p;
    return stop_first(text);
}

// Walks from position to the nearest stop in the given direction. Running off the end gives the
// last stop and running off the front the first one, so the loop always ends.
int32_t EditboxMask::snap(int32_t position, bool forward, const std::u16string& text) const
{
    const int32_t n = length_get();
    for (int32_t p = position;; p += forward ? 1 : -1) {
        if (p >= n && !(p == n && stop_is(p, text)))
            return stop_last(text);
        if (p < 0)
            return stop_first(text);
        if (stop_is(p, text))
            return p;
    }
}

bool EditboxMask::sign_typed_is(uint32_t c) const
{
    if (sign_position < 0)
        return false;
    return c == uint8_t(sign_character) || (sign_character == '-' && c == '+');
}

bool EditboxMask::type(std::u16string& text, int32_t& caret, uint32_t c) const
{
    const int32_t n = length_get();
    // The lengths must match because mask positions index the text directly below.
    if (c < 32 || c > 255 || int64_t(text.size()) != n)
        return false;
    if (sign_typed_is(c)) {
        // The sign works as a switch: typing it on a negative number blanks it again. The caret
        // does not move.
        const char16_t sign = uint8_t(sign_character);
        text[size_t(sign_position)] = text[size_t(sign_position)] == sign ? u' ' : sign;
        return true;
    }
    // On the decimal point typing goes to the position before it: in the amount mask caret 20
    // writes at 19, and the snap from 20 leaves the caret at 20. Left of the point the search for
    // a placeholder runs left, elsewhere right.
    int32_t p = caret;
    if (decimal_position >= 0 && p == decimal_position)
        --p;
    const int32_t step = (decimal_position >= 0 && p < decimal_position) ? -1 : 1;
    while (p >= 0 && p < n && !at(p).placeholder_is())
        p += step;
    if (p < 0 || p >= n || !at(p).accepts(c))
        return false;
    text[size_t(p)] = char16_t(c);
    caret = snap(p + 1, true, text);
    return true;
}

// Gives -1 when no placeholder stands before the caret; mask_delete relies on that to refuse.
int32_t EditboxMask::editable_before(int32_t caret) const
{
    int32_t p = std::min(caret, length_get()) - 1;
    while (p >= 0 && !at(p).placeholder_is())
        --p;
    return p;
}

// ---- The masked editbox --------------------------------------------------------------------------------

void EditboxControl::mask_set(const EditboxMask& new_mask)
{
    // The mask must be in place before mask_text_set formats with it, and the caret comes last
    // because its first stop depends on the formatted text.
    mask = new_mask;
    multi_line_set(false);
    edit_flags |= MASK_FLAGS;
    edit_flags2 |= MASK_FLAGS2;
    mask_text_set(units::of(text_get(), wide_is()));
    caret_move(mask.stop_first(units::of(text_get(), wide_is())), true);
}

int32_t EditboxControl::mask_snap(int32_t position) const
{
    return mask.snap(position, true, units::of(text_get(), wide_is()));
}

bool EditboxControl::mask_text_set(const std::u16string& text)
{
    std::u16string work = text;
    // A text that does not fit is replaced by the empty template, so the box never holds a text
    // the mask refused; the result is true in that case as well. This path writes to text_box
    // directly, without change_begin.
    if (!mask.format_units(work))
        work = mask.template_units();
    if (wide_is())
        text_box.text_set_wide(work.data(), int32_t(work.size()));
    else {
        const String narrow = units::to_string(work, false);
        text_box.text_set_narrow(narrow.data(), narrow.length());
    }
    state_set(control_state::CONTENTS_CHANGED, true);
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret = std::min(caret, length_get());
    refresh();
    return true;
}

bool EditboxControl::mask_units_store(const std::u16string& text, int32_t new_caret, bool undo)
{
    // When the change is refused nothing is stored. Otherwise the whole text is exchanged in one
    // piece between change_begin and change_end, with the selection dropped and the caret set
    // before the change is closed.
    if (!change_begin(undo))
        return false;
    text_replace_units(units::to_string(text, wide_is()), 0, length_get(), false);
    selection_mode = EDITBOX_SELECT_NONE;
    anchor = -1;
    caret_move(new_caret, true);
    change_end();
    refresh();
    return true;
}

bool EditboxControl::mask_type(uint32_t c)
{
    if (read_only_is())
        return false;
    // The mask works on copies of text and caret, so a refused character leaves the box untouched.
    std::u16string text = units::of(text_get(), wide_is());
    int32_t new_caret = caret;
    if (!mask.type(text, new_caret, c))
        return false;
    return mask_units_store(text, new_caret, true);
}

bool EditboxControl::mask_delete(bool backward)
{
    if (read_only_is())
        return false;
    std::u16string text = units::of(text_get(), wide_is());
    if (int64_t(text.size()) != mask.length_get())
        return false;
    // Nothing shifts here: the placeholder gets its display character back. Backward takes the
    // nearest one before the caret and moves the caret onto it; forward skips to the next one but
    // keeps the caret.
    int32_t p = caret;
    if (backward) {
        p = mask.editable_before(caret);
    } else {
        while (p < mask.length_get() && !mask.at(p).placeholder_is())
            ++p;
    }
    if (p < 0 || p >= mask.length_get())
        return false;
    text[size_t(p)] = uint8_t(mask.at(p).display_char());
    return mask_units_store(text, backward ? p : caret, true);
}

bool EditboxControl::mask_sign_set(bool negative)
{
    if (!mask_active())
        return false;
    std::u16string text = units::of(text_get(), wide_is());
    if (!mask.sign_set(text, negative))
        return false;
    // Read before the text is exchanged and put back afterwards, so changing the sign does not
    // move the caret.
    const int32_t kept = caret;
    if (wide_is())
        text_box.text_set_wide(text.data(), int32_t(text.size()));
    else {
        const String narrow = units::to_string(text, false);
        text_box.text_set_narrow(narrow.data(), narrow.length());
    }
    caret = std::min(kept, length_get());
    refresh();
    return true;
}

bool EditboxControl::mask_equals(const String& reference) const
{
    const std::u16string text = units::of(text_get(), wide_is());
    // An empty reference asks whether the box is blank. Any other is formatted by the same mask
    // first, so a raw number equals its form with separators, and one that does not fit equals
    // nothing.
    if (reference.is_empty())
        return mask.is_blank_units(text);
    std::u16string formatted = units::of(reference, false);
    return mask.format_units(formatted) && formatted == text;
}

// ---- Shifting edits ------------------------------------------------------------------------------------

namespace {

bool fixed_kind(int32_t kind)
{
    return kind == EDITBOX_FILTER_LITERAL || kind == EDITBOX_FILTER_OPTIONAL_LITERAL
        || kind == EDITBOX_FILTER_SIGN;
}

// The character a position shows while empty.
char shift_placeholder(const EditboxFilter& f)
{
    if (f.kind == EDITBOX_FILTER_LITERAL || f.kind == EDITBOX_FILTER_SIGN)
        return f.ch;
    if (f.kind == EDITBOX_FILTER_PLACEHOLDER)
        return f.display_char();
    if (f.kind != EDITBOX_FILTER_OPTIONAL_LITERAL)
        f.display_char(); // a bad class character is fatal
    return ' ';
}

bool shift_accepts(const EditboxFilter& f, uint32_t c)
{
    if (fixed_kind(f.kind))
        return c == uint8_t(f.ch);
    f.display_char(); // a bad class character is fatal
    if (f.ch == 'a')
        return letter_is(c);
    return digit_is(c);
}

// Literals and signs never count as empty, whereas an optional literal does while it is blank.
bool shift_empty(const EditboxFilter& f, uint8_t c)
{
    if (f.kind == EDITBOX_FILTER_LITERAL || f.kind == EDITBOX_FILTER_SIGN)
        return false;
    return c == uint8_t(shift_placeholder(f));
}

} // namespace

// Deletes at the caret and closes the gap from the side direction_get points to. With 1,234 at 15
// to 19, caret 18 and a step of -1, the 2 moves to 18 and the 1 jumps the comma to 17; 15 and the
// comma are blanked, which leaves 124 and the caret at 19.
bool EditboxMask::delete_at(String& text, int32_t& caret) const
{
    const int32_t count = std::min(length_get(), text.length());
    const auto inside = [count](int32_t i) { return i >= 0 && i < count; };
    int32_t p = caret;
    if (!inside(p))
        return false;
    // The decimal point itself is never deleted; the caret steps over it and the first decimal
    // goes instead.
    if (p == decimal_position) {
        p = caret = p + 1;
        if (!inside(p))
            return false;
    }
    if (p == sign_position) {
        text.set_byte_at(p, ' ');
        return true;
    }
    const EditboxFilter& q = at(p);
    if (fixed_kind(q.kind))
        return false;
    const int32_t d = direction_get(p);
    int32_t v = p;
    for (int32_t s = p + d; inside(s);) {
        const EditboxFilter& source = at(s);
        if (source.kind == EDITBOX_FILTER_OPTIONAL_LITERAL) {
            s += d;
            continue;
        }
        if (source.kind == EDITBOX_FILTER_LITERAL || source.kind == EDITBOX_FILTER_SIGN)
            break;
        // Characters move only between positions of the same class, and an empty position ends the
        // run because nothing behind it needs to follow.
        if (source.ch != q.ch || shift_empty(source, text.byte_at(s)))
            break;
        text.set_byte_at(v, text.byte_at(s));
        v = s;
        s += d;
    }
    const char placeholder = shift_placeholder(at(v));
    text.set_byte_at(v, uint8_t(placeholder));
    if (placeholder == ' ') {
        // The digits moved away from the separators on the far side: blank them.
        if (caret < decimal_position)
            caret -= d;
        for (int32_t t = v - d; inside(t); t -= d) {
            if (at(t).kind != EDITBOX_FILTER_OPTIONAL_LITERAL || text.byte_at(t) == ' ')
                break;
            text.set_byte_at(t, ' ');
            if ((caret < decimal_position && t >= caret) || (caret > decimal_position && t < caret))
                caret -= d;
        }
    }
    return true;
}

// Both ends are included. Before the decimal point it goes upwards and after it downwards, so the
// shifting in delete_at does not disturb the positions still to be deleted. delete_at changes its
// caret, hence the throwaway copy. Deleting 17 to 18 of the amount mask returns 19 as the new
// caret.
int32_t EditboxMask::delete_range(String& text, int32_t first, int32_t last) const
{
    for (int32_t i = first; i < std::min(last + 1, decimal_position); ++i) {
        int32_t at_i = i;
        delete_at(text, at_i);
    }
    for (int32_t i = last; i > std::max(first - 1, decimal_position); --i) {
        int32_t at_i = i;
        delete_at(text, at_i);
    }
    if (first <= decimal_position)
        return last < decimal_position ? std::max(first, last) + 1 : decimal_position;
    return std::max(std::min(first, last), decimal_position + 1);
}

// Before the decimal point a character goes behind the one left of the caret. With 234 at 17 to 19
// and caret 20, typing 5 steps back to 19 and pushes the rest left, giving 2,345 with the caret at
// 20 again. On an empty placeholder the caret stays.
bool EditboxMask::type_character(String& text, int32_t& caret, uint32_t c) const
{
    if (c < 32 || c > 255)
        return false;
    const int32_t count = std::min(length_get(), text.length());
    if (caret > 0 && caret <= decimal_position) {
        if (caret >= count)
            --caret;
        else if (fixed_kind(at(caret).kind) || !shift_empty(at(caret), text.byte_at(caret)))
            --caret;
    }
    return insert_at(text, caret, c);
}

bool EditboxMask::insert_at(String& text, int32_t& caret, uint32_t c) const
{
    const int32_t count = std::min(length_get(), text.length());
    const auto inside = [count](int32_t i) { return i >= 0 && i < count; };
    int32_t p = caret;
    const int32_t d = direction_get(p);
    while (inside(p) && fixed_kind(at(p).kind))
        p += d;
    caret = p;
    if (!inside(p))
        return false;
    const EditboxFilter& q = at(p);
    if (!shift_accepts(q, c))
        return false;
    // The character already there is passed on first, by the same method one step further, until
    // an empty position takes one; writing first would lose it.
    if (!shift_empty(q, text.byte_at(p))) {
        int32_t next = p + d;
        insert_at(text, next, text.byte_at(p));
    }
    text.set_byte_at(p, uint8_t(c));
    // Digits now stand on both sides of the separators behind: write them again.
    for (int32_t t = p - d; inside(t); t -= d) {
        if (at(t).kind != EDITBOX_FILTER_OPTIONAL_LITERAL)
            break;
        text.set_byte_at(t, uint8_t(at(t).ch));
        if (caret < decimal_position)
            ++caret;
    }
    const int32_t c1 = caret + 1;
    int32_t i = c1;
    // Moves the caret over separators that now show, but stops on the decimal point. A blank
    // separator on the way sends it back to the place right after the typed character.
    while (inside(i) && i != decimal_position) {
        const EditboxFilter& f = at(i);
        if (!fixed_kind(f.kind))
            break;
        if (shift_empty(f, text.byte_at(i))) {
            i = c1;
            break;
        }
        ++i;
    }
    caret = inside(i) || i == decimal_position ? i : c1;
    return true;
}

// Lets a typed literal jump the caret instead of entering text: '.' typed at 18 in the amount mask
// finds the point at 20 and moves to 21. Blank separators are passed over, and when no placeholder
// follows the literal the caret goes behind the last filled position met.
bool EditboxMask::literal_skip(const String& text, int32_t& caret, uint32_t c) const
{
    const int32_t count = std::min(length_get(), text.length());
    int32_t last = caret;
    for (int32_t p = std::max(caret, 0); p < count; ++p) {
        const EditboxFilter& f = at(p);
        if (!fixed_kind(f.kind)) {
            if (!shift_empty(f, text.byte_at(p)))
                last = p;
            continue;
        }
        if (uint8_t(f.ch) != c || (f.kind == EDITBOX_FILTER_OPTIONAL_LITERAL && text.byte_at(p) == ' '))
            continue;
        caret = p + 1 < count && !fixed_kind(at(p + 1).kind) ? p + 1 : last + 1;
        return true;
    }
    return false;
}
