#pragma once
// Input masks of the editbox: a fixed sequence of positions, each a literal character, a placeholder
// for one typed character, an optional literal or placeholder, or the sign position. A masked text
// has one character per position. Masks are built in code with the adding operations; the operations
// below work on the text as units (bytes of narrow text or UTF-16 units, see editbox_units.h).

#include "framework/containers/element_traits.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string>

// Kinds of mask position.
enum EditboxFilterKind : int32_t {
    EDITBOX_FILTER_LITERAL = 0,
    EDITBOX_FILTER_PLACEHOLDER = 1,
    EDITBOX_FILTER_OPTIONAL_LITERAL = 2,
    EDITBOX_FILTER_OPTIONAL_PLACEHOLDER = 3,
    EDITBOX_FILTER_SIGN = 4,
};

// One mask position. A placeholder's character is '#' or '0' (a decimal digit) or 'a' (an ASCII letter).
struct EditboxFilter {
    int32_t kind = EDITBOX_FILTER_LITERAL;
    char ch = 0;

    bool placeholder_is() const
    {
        return kind == EDITBOX_FILTER_PLACEHOLDER || kind == EDITBOX_FILTER_OPTIONAL_PLACEHOLDER;
    }
    bool accepts(uint32_t c) const;
    // What the position shows while nothing was typed there; a bad placeholder character is fatal.
    char display_char() const;
    // False for literal and sign positions; otherwise whether c is the display character (unfilled).
    bool shows_display_char(uint32_t c) const;
};
CONTAINER_ELEMENT_NAME(EditboxFilter, "EditboxFilter");

class EditboxMask {
public:
    void reset();
    bool empty_is() const { return positions.count() == 0; }
    int32_t length_get() const { return positions.count(); }
    const EditboxFilter& at(int32_t index) const { return positions.data()[index]; }

    int32_t position_add(int32_t kind, char ch);
    void literal_add(char ch, bool optional);
    void placeholder_add(char ch, bool optional);
    void sign_add(char ch);

    String template_text() const;
    std::u16string template_units() const;
    bool is_blank(const String& text) const; // narrow text
    bool is_blank_units(const std::u16string& text) const;
    // Rewrites a raw text into the masked form; false, with the text unchanged, when it does not fit.
    bool format(String& text) const; // narrow text
    bool format_units(std::u16string& text) const;
    // Writes the sign character (negative) or a blank at the sign position; false without one.
    bool sign_set(std::u16string& text, bool negative) const;

    // Caret stops of a masked text, and the snap of a position onto them (forward, or backward).
    bool stop_is(int32_t position, const std::u16string& text) const;
    int32_t stop_first(const std::u16string& text) const;
    int32_t stop_last(const std::u16string& text) const;
    int32_t snap(int32_t position, bool forward, const std::u16string& text) const;
    // Typing a character at the caret: the sign toggles, a placeholder takes an accepted character
    // and the caret goes to the next stop. False, with text and caret unchanged, when it is refused.
    bool type(std::u16string& text, int32_t& caret, uint32_t c) const;
    // The editable position before the caret (Backspace), -1 when there is none.
    int32_t editable_before(int32_t caret) const;

    // ---- Shifting edits of a narrow masked text (one byte per position) ----
    // The anchor is the decimal position: before it the text is right-aligned (deleting pulls the
    // characters on the left to the right, typing pushes them left), at and after it left-aligned.
    // Kinds 0, 2 and 4 are fixed; kind 1 shows its placeholder ('#', '0', '?') when empty, every other
    // kind a blank. A refusal leaves the text unchanged, though the caret may have moved.
    int32_t direction_get(int32_t position) const { return position < decimal_position ? -1 : 1; }
    // Deletes the character at the caret; false when nothing was deleted.
    bool delete_at(String& text, int32_t& caret) const;
    // Deletes the positions first to last (inclusive); the new caret.
    int32_t delete_range(String& text, int32_t first, int32_t last) const;
    // Types c at the caret (codes 32-255); false when refused.
    bool type_character(String& text, int32_t& caret, uint32_t c) const;
    // Inserts c at the caret, shifting the characters in the position's direction; false when refused.
    bool insert_at(String& text, int32_t& caret, uint32_t c) const;
    // Moves the caret past the next fixed position whose character is c; false when there is none.
    bool literal_skip(const String& text, int32_t& caret, uint32_t c) const;

    int32_t decimal_position = -1; // where a right-aligned number's integer part ends; -1 fills from the left
    int32_t sign_position = -1;
    char sign_character = 0;
    FlatVector<EditboxFilter> positions;

private:
    bool filled_at(int32_t position, const std::u16string& text) const;
    bool sign_typed_is(uint32_t c) const;
};

// The decimal-amount mask: a '-' sign, fifteen optional '#' in groups of three separated by optional
// ',', the '.' (the decimal position) and ten optional '0'.
void editbox_amount_mask_build(EditboxMask& mask);
