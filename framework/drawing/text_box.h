#pragma once
// The framework's text model with line layout. A TextBox holds a text (narrow in the ANSI code page, or
// UTF-16), lays it out into lines for a font, wrap width and height on a measuring canvas, keeps the
// advance of every text unit, and answers what an editor or viewer asks: which line holds a position,
// how many lines fit, how wide the text is. Layout is lazy: only as many lines as a caller needs are
// laid out, and an edit in a long text re-breaks only the lines it touches.
//
// Escape codes: with `escape_char` set, the escape character and a code letter change the font or the
// alignment from there on (B/b bold, I/i italic, U/u underline, F smaller, f larger, L/C/R alignment);
// the escape character twice stands for itself; any other code changes nothing.
//
// The canvas is borrowed and must outlive its use; drawing is in text_box_paint.cpp.

#include "framework/core/geometry.h"
#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/drawing/font_spec.h"
#include "framework/drawing/margins.h"
#include "framework/os/drawing/font.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Canvas;
class FontData;

// One laid-out line.
struct TextBoxLine {
    int32_t start = 0; // the first text unit
    int32_t count = 0; // units shown (escape codes included; the line break and wrap spaces not)
    int32_t length = 0; // units up to the next line's start
    int32_t width = 0; // pixels
    int16_t lead = 0; // pixels the first character is moved right (its negative A)
    uint32_t start_flags = 0; // font flags at the start; 0x100 centred, 0x200 right
    uint32_t end_flags = 0; // font flags after the line's escape codes
    int32_t reach = 0; // the end of the units the breaking looked at (it may look past the line)
    bool operator==(const TextBoxLine&) const = default;
};

enum TextBoxEncoding : int32_t {
    TEXT_BOX_NARROW = 1,
    TEXT_BOX_WIDE = 2,
};

enum TextBoxAlignment : int32_t {
    TEXT_BOX_LEFT = 96,
    TEXT_BOX_CENTER = 97,
    TEXT_BOX_RIGHT = 98,
    TEXT_BOX_JUSTIFY_CHARS = 99,
    TEXT_BOX_JUSTIFY_WORDS = 100,
};

// What the iterator returns besides characters.
inline constexpr int32_t TEXT_BOX_END_OF_LINE = -2;
inline constexpr int32_t TEXT_BOX_END_OF_TEXT = -1;
inline constexpr int32_t TEXT_BOX_ESCAPE_BASE = 0x10000; // an escape code comes as its letter plus this
inline constexpr int32_t TEXT_BOX_UNSET = INT32_MIN; // 0x80000000: unset positions and rectangles
// Below this length an edit simply drops the layout.
inline constexpr int32_t TEXT_BOX_INCREMENTAL_MIN = 400;

class TextBox {
public:
    TextBox();
    virtual ~TextBox() = default;
    // A copy has its own text, font, lines and advances. A move takes the other box's text and face
    // name over and leaves it empty, with nothing laid out.
    TextBox(const TextBox& other) = default;
    TextBox(TextBox&& other) noexcept;
    TextBox& operator=(const TextBox& other) = default;

    // ---- Settings (a setter given the current value changes nothing) ----
    void reset();
    void canvas_set(Canvas* canvas);
    Canvas* canvas_get() const { return m_canvas; }
    void width_set(int32_t wrap_width);
    int32_t width_get() const { return m_wrap_width; }
    void height_limit_set(int32_t height);
    void max_lines_set(int32_t lines);
    void line_spacing_set(double spacing);
    double line_spacing_get() const { return m_line_spacing; }
    void alignment_set(int32_t alignment);
    int32_t alignment_get() const { return m_alignment; }
    void face_set(const String& face);
    void font_set(const FontSpec& spec);
    void font_size_set(double points); // clamped to 2..200
    void font_flags_set(uint32_t flags);
    const FontSpec& font_get() const { return m_font; }
    void tab_set(double value, int32_t kind);
    void password_set(bool on);
    void single_line_set(bool on);
    void word_wrap_set(bool on);
    bool word_wrap_get() const { return m_word_wrap; }
    void escape_char_set(char escape);
    void encoding_set(int32_t encoding); // empties the text
    int32_t encoding_get() const { return m_encoding; }
    void scrollable_set(bool on);
    void first_line_set(int32_t line); // ignored unless scrollable
    int32_t first_line_get() const { return m_first_line; }
    std::function<bool(int32_t)> break_after; // characters after which a line may break

    // ---- Text ----
    const char* text_get() const { return m_text.data(); }
    const String& text_string() const { return m_text; }
    virtual int32_t text_length_get() const;
    void text_set(const String& text); // narrow into a narrow box; UTF-16 into a wide one
    void text_set_narrow(const char* text, int32_t length);
    void text_set_wide(const char16_t* text, int32_t length);
    void text_append(const char* text, int32_t length);
    void text_append_wide(const char16_t* text, int32_t length);
    // Inserts at the position (clamped to the text), converting between widths with the ANSI code page.
    bool insert(int32_t position, const char* text, int32_t length);
    bool insert_wide(int32_t position, const char16_t* text, int32_t length);
    bool char_insert(int32_t position, char c) { return insert(position, &c, 1); }
    // False, changing nothing, for a position outside the text; n is cut to the text's end.
    bool erase(int32_t position, int32_t n);
    // Replaces n units at the position, then cuts the text to max_length units.
    bool replace(const char* source, int32_t position, int32_t n, int32_t max_length = INT32_MAX);
    bool replace_wide(const char16_t* source, int32_t position, int32_t n, int32_t max_length = INT32_MAX);
    bool char_replace(int32_t position, char c);
    void trim_end();
    bool word_next(int32_t& position, uint32_t flags) const;
    bool word_previous(int32_t& position, uint32_t flags) const;
    // The unit at a position (a byte or a UTF-16 unit); 0 outside the text.
    uint32_t unit_at(int32_t position) const;

    // ---- Layout queries (each lays out as far as it needs) ----
    bool layout_to(int32_t line, int32_t position);
    void layout_clear();
    int32_t last_line_get() const { return m_last_line; }
    // Lays out up to the line; true when the text reaches it.
    bool line_ready(int32_t line) { return line >= 0 && layout_to(line, INT32_MAX) && m_last_line >= line; }
    int32_t lines_count();
    int32_t lines_count_trimmed();
    int32_t line_of_char(int32_t position);
    int32_t column_of_char(int32_t position);
    int32_t line_start_get(int32_t line);
    int32_t line_count_get(int32_t line);
    int32_t line_last_char(int32_t line);
    String line_text_get(int32_t line);
    int32_t line_start_laid_out(int32_t line) const;
    const TextBoxLine* line_get(int32_t line); // laid out on demand; null when there is none
    int32_t last_laid_out_char() const;
    FontData* font_push(Canvas& canvas) const;
    int32_t font_height_get();
    int32_t line_height_get();
    int32_t lines_height(int32_t n);
    int32_t line_y_get(int32_t line);
    int32_t page_lines_get();
    int32_t visible_count_get();
    int32_t lines_below_get();
    int32_t visible_height_get();
    int32_t max_height_get();
    bool line_visible(int32_t line);
    bool line_range_visible(int32_t last, int32_t first);
    int32_t width_range_get(int32_t first, int32_t last);
    int32_t natural_width_get();
    int32_t visible_width_get();
    int32_t text_height_get();
    int32_t box_height_get();
    // The heights with the vertical margins added, in the canvas's pixels.
    int32_t text_height_with_margins();
    int32_t box_height_with_margins();
    Margins margins;
    int32_t tab_width_get(const FontData* font) const;
    // The lines of the selection's first and last unit; -1 without a selection.
    int32_t selection_start_line();
    int32_t selection_end_line();
    // The advance of each laid-out unit.
    const std::vector<int16_t>& positions_get() const { return m_positions; }

    // ---- Positions, widths and selection (text_box_ops.cpp) ----
    // Outside the text (bytes of narrow text, units of UTF-16 text); always true for a box without text.
    bool index_invalid(int32_t position) const;
    // The advance of the unit at the position, laid out as far as needed; -1 when invalid or not laid out.
    int32_t char_width_get(int32_t position);
    // The advances of the line's units before the position (at most the whole line); -1 when the line
    // cannot be laid out.
    int32_t x_in_line_get(int32_t position, int32_t line);
    // The same from the box's left edge: the line's alignment offset added.
    int32_t x_get(int32_t position, int32_t line);
    // How far a centred or right-aligned line starts from the left within the wrap width; 0 without one.
    int32_t line_offset_get(int32_t line);
    int32_t line_record_offset_get(const TextBoxLine* line) const;
    // The position nearest x on the line: before a unit when x lies left of its middle. The text's
    // length for a line past the end, 0 for a negative one, -1 when the layout fails.
    int32_t position_at_x(int32_t line, int32_t x);
    // Spreads the laid-out lines in the range to the wrap width when the box justifies.
    void lines_justify(int32_t first, int32_t last);
    // Fits the advances to the text's length and zeroes those after the position.
    void widths_invalidate_from(int32_t position);
    // Applies a formatting code to the run font and selects the result on the canvas (B/b bold, I/i
    // italic, U/u underline, F smaller, f larger, each on the box's own font); L, C and R give their
    // alignment through `alignment` (may be null) and change no font. Returns the canvas's font now.
    FontData* format_code_apply(
        Canvas& canvas, uint32_t code, FontSpec& run_font, int32_t* alignment, bool fill_metrics);
    void selection_clear();
    // The editor's selection: its first and last unit and their lines; no block selection then.
    void stream_selection_set(int32_t start, int32_t end, int32_t start_line, int32_t end_line);
    // A block between two corners in box pixels; no stream selection then.
    void block_selection_set(Point first, Point second);
    // Whether the point lies on the selection as last painted.
    bool selection_hit(Point point) const;

    // ---- The character iterator ----
    bool iterator_line_set(int32_t line);
    int32_t char_next();
    int32_t char_peek();
    int32_t position_get() const;
    void position_set(int32_t advance);
    void positions_zero_back(int32_t n);
    int32_t iterator_position() const { return m_it_char; }
    int32_t iterator_extra_units() const { return m_it_extra; }
    int32_t iterator_line() const { return m_it_line; }

    // ---- Painting (text_box_paint.cpp) ----
    void paint(Canvas& canvas, int32_t x, int32_t y);
    void lines_paint(Canvas& canvas, int32_t x, int32_t y, Color text_color, bool text_only);
    void visible_lines_draw(Canvas& canvas, int32_t x, int32_t y, int32_t first, int32_t last,
        Color text_color, bool selection_colouring);
    // The runs last sent to the canvas (character count and advance sum), for tests and diagnostics.
    struct RunRecord {
        int32_t characters = 0;
        int32_t pixels = 0;
    };
    const std::vector<RunRecord>& runs_drawn() const { return m_runs; }

    // Colours: text, background, a value kept for the control, selected text, highlight.
    Color colors[5] = { Color(0), COLOR_NONE, Color(0), Color(0x00D2D2), Color(0x0000FF) };
    int32_t selection_start = TEXT_BOX_UNSET; // first selected unit
    int32_t selection_end = TEXT_BOX_UNSET; // last selected unit (inclusive)
    // The lines of the first and last selected unit as the editor gave them; unset: found from the layout.
    int32_t selection_start_line_given = TEXT_BOX_UNSET;
    int32_t selection_end_line_given = TEXT_BOX_UNSET;
    Rect block_selection { TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET };
    // Where the block selection was last painted.
    Rect block_highlight_rect { TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET };
    int32_t scroll_x = 0;
    bool vertical_centre = false;
    bool fill_background = false;
    Rect highlight_rects[3];

private:
    friend class TextBoxLayout;
    struct FontState {
        uint32_t flags = 0; // with the alignment bits
        double size_factor = 1;
    };

    bool layout_extend(int32_t line, int32_t position);
    // Lays out one line from p; true when the text is exhausted after it.
    bool line_break(TextBoxLine& line, int32_t p, FontData*& font, FontState& state);
    void positions_compute(int32_t first, int32_t last);
    void justify_line(TextBoxLine& line, int32_t target, bool words);
    void relayout_after_edit(int32_t position, int32_t removed, int32_t inserted);
    // Drops the laid-out lines from `line` on, and the earlier ones that looked at `position` or later.
    void lines_drop_from(int32_t line, int32_t position);
    void text_changed();
    bool escape_apply(uint32_t code, FontState& state) const;
    // What stands at q (units before `end` only): ESCAPE_NONE a plain character, ESCAPE_CODE an escape
    // code of two units, ESCAPE_DOUBLED the escape character twice. An escape character before an
    // unknown code or at the end is a plain character.
    enum EscapeKind { ESCAPE_NONE, ESCAPE_CODE, ESCAPE_DOUBLED };
    EscapeKind escape_kind(int32_t q, int32_t end) const;
    FontSpec state_spec(const FontState& state) const;
    FontData* state_push(const FontState& state) const;
    int32_t first_line_units(int32_t position) const;
    int32_t wrap_limit_get() const;
    bool units_replace(int32_t position, int32_t removed, const String& units, int32_t inserted);
    bool units_replace_cut(
        int32_t position, int32_t n, const String& units, int32_t length, int32_t max_length);
    void units_append(const String& units);
    // Stores a setting the layout depends on; a changed value drops the layout.
    template <typename T> void layout_setting_change(T& member, T value)
    {
        if (member == value)
            return;
        member = value;
        layout_clear();
    }
    String units_of_narrow(const char* text, int32_t length) const;
    String units_of_wide(const char16_t* text, int32_t length) const;
    void caches_clear();
    // A line of wide text that text output shapes and reorders (os::text_needs_shaping): laid out and
    // drawn as one run, its units placed in their visual order. Not a password, nor a line with tabs
    // or format codes.
    bool line_is_shaped(const TextBoxLine& line) const;
    // The units of a shaped line and where the line's advances (`laid_out`), else the run's own, place
    // them from the line's start (the line's font selected); false for a line that is not shaped.
    bool line_places_get(const TextBoxLine& line, bool laid_out, std::u16string& units,
        std::vector<os::TextUnitPlace>& places);
    // For a shaped line, calls `span(left, right)` for each stretch [left, right) from the line's start
    // that its units first..last (inclusive) are drawn in, from left to right; false for a line that is
    // not shaped.
    bool shaped_spans_get(const TextBoxLine& line, int32_t first, int32_t last,
        const std::function<void(int32_t, int32_t)>& span);
    void paint_line_runs(Canvas& canvas, int32_t x, int32_t y, int32_t first, int32_t last, Color text_color,
        bool selection_colouring);

    String m_text;
    bool m_layout_busy = false;
    int32_t m_encoding = TEXT_BOX_NARROW;
    Canvas* m_canvas = nullptr;
    FontSpec m_font;
    int32_t m_alignment = TEXT_BOX_LEFT;
    int32_t m_max_lines = INT32_MAX;
    int32_t m_height_limit = INT32_MAX;
    int32_t m_wrap_width = INT32_MAX;
    bool m_password = false;
    bool m_single_line = false;
    double m_line_spacing = 1.0;
    char m_escape_char = 0;
    double m_tab_value = 100.0;
    int32_t m_tab_kind = 0;
    int32_t m_first_line = 0;
    bool m_word_wrap = true;
    bool m_scrollable = false;
    int32_t m_last_line = -1;
    int32_t m_natural_width = -1;
    int32_t m_font_height = -1;
    int32_t m_line_height = -1;
    int32_t m_half_leading = -1;
    std::vector<int16_t> m_positions;
    std::vector<TextBoxLine> m_lines;
    // The iterator.
    int32_t m_it_pos = INT32_MAX; // the next unit to read
    int32_t m_it_char = INT32_MAX; // the unit whose advance belongs to the character just returned
    int32_t m_it_line = INT32_MAX;
    int32_t m_it_left = 0;
    int32_t m_it_extra = 0;
    std::vector<RunRecord> m_runs;
    Rect m_paint_clip { TEXT_BOX_UNSET, TEXT_BOX_UNSET, TEXT_BOX_UNSET,
        TEXT_BOX_UNSET }; // the box's clip while painting
};
