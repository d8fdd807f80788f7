#pragma once
// What the Interface Editor remembers and changes apart from its window:
// - EditorSnapshot: every setting's value, every interface colour's surface text and the current skin
//   as they were when the editor opened; whether anything changed since; and restoring all of it.
// - SkinElementChanges: the changes of one skin element (an interface colour) with their one-step
//   undo record, so that a second undo redoes what the first removed.
// - the colour-matching commands offered for an element, and the editor's preset tables.
//
// Everything works on the running framework's settings store and interface colours; the window only
// calls in and repaints.

#include "framework/core/string.h"
#include "framework/core/var.h"
#include "framework/drawing/surface.h"

#include <cstdint>
#include <functional>
#include <vector>

// Commands of the element operations and of colour matching.
inline constexpr int32_t EDITOR_COMMAND_EDIT_ELEMENT = 1051;
inline constexpr int32_t EDITOR_COMMAND_COPY_ELEMENT = 1907;
inline constexpr int32_t EDITOR_COMMAND_PASTE_ELEMENT = 1908;
inline constexpr int32_t EDITOR_COMMAND_RELOAD_ELEMENT = 1010;
inline constexpr int32_t EDITOR_COMMAND_MATCH_DEFAULT = 1801;
inline constexpr int32_t EDITOR_COMMAND_MATCH_SYSTEM = 1601;
inline constexpr int32_t EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND = 1913;
inline constexpr int32_t EDITOR_COMMAND_MATCH_WINDOW_TEXT = 1918;
inline constexpr int32_t EDITOR_COMMAND_MATCH_BUTTON_BACKGROUND = 1910;
inline constexpr int32_t EDITOR_COMMAND_MATCH_BUTTON_TEXT = 1909;
inline constexpr int32_t EDITOR_COMMAND_MATCH_DISABLED_BACKGROUND = 1916;
inline constexpr int32_t EDITOR_COMMAND_MATCH_DISABLED_TEXT = 1917;

// The clipboard form of a copied element: this line, then the element's surface text.
inline constexpr const char* ELEMENT_CLIPBOARD_PREFIX = "Corvane Surface\r\n";

// globals.ini [Window] AutoPos: where the spell checker's window goes (0 remember, 1 adjacent).
int32_t spell_position_stored_get();
void spell_position_stored_set(int32_t position);

class EditorSnapshot {
public:
    // Records the present values of every registered setting, every colour's surface text and the
    // current skin's name and version.
    void take();
    bool is_taken() const { return !m_values.empty(); }

    // True when a setting's value or a colour differs from the snapshot, or the spell checker position
    // differs from the stored one.
    bool changed(int32_t spell_position) const;
    bool colours_changed() const;
    bool settings_changed() const;

    // Every setting takes its recorded value (stored and announced), every colour its recorded surface
    // (its image loaded again), the colours are saved, the skin name and version return, and the skin
    // change is announced.
    void restore() const;

    const String& colour_text_get(int32_t index) const;
    const Var& value_get(int32_t number) const;

private:
    std::vector<Var> m_values;
    std::vector<String> m_colours;
    String m_skin_name;
    int32_t m_skin_version = 0;
};

// The colour-matching commands for an element, in menu order; empty for an index that is not listed.
std::vector<int32_t> colour_match_commands(int32_t index);
// The colour a match command copies from (0, 1, 23, 24, 8, 9); -1 for another command.
int32_t colour_match_source(int32_t command);

class SkinElementChanges {
public:
    // Runs after every change (the window repaints and announces it).
    std::function<void(int32_t index)> on_changed;

    // Puts a surface into an element: an element that takes plain colours only keeps just the first
    // colour as a solid fill. Records the element's previous surface as the undo step. False for an
    // invalid index.
    bool apply(int32_t index, const Surface& surface);
    // A plain colour from the picker, the default or the system: values above 0xFFFFFF and the colour
    // the element already has change nothing (false).
    bool colour_set(int32_t index, uint32_t value);
    // Puts the recorded surface back, recording what it replaced, so that undoing twice redoes. False
    // when there is nothing to undo.
    bool undo();
    int32_t undo_index_get() const { return m_undo_index; }

    // The clipboard text of an element: the prefix line and its surface text; empty for an invalid index.
    static String copy_text(int32_t index);
    // The clipboard text onto an element: a copied element's surface, or a colour text as a solid fill.
    // False (nothing changed) for any other text or an invalid index.
    bool paste(int32_t index, const String& text);
    // The element's surface as the snapshot holds it.
    bool reload(int32_t index, const EditorSnapshot& snapshot);
    // Runs a colour-matching command on the element; false for another command or no change possible.
    bool match(int32_t index, int32_t command);

private:
    int32_t m_undo_index = -1;
    Surface m_undo_surface;
};

// ---- Presets ----
enum class PresetKind : int32_t { Boolean, Glyph, Choice };

struct PresetValue {
    int32_t setting;
    PresetKind kind;
    int32_t value;
};

// The preset a command loads (caption button and scroll bar button schemes, quality presets); empty for
// another command.
std::vector<PresetValue> editor_preset_get(int32_t command);
