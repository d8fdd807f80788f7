/*
 * Holds the state behind the interface editor: a snapshot for noticing and reverting changes,
 * single-element edits with one step of undo, and tables of preset values. The snapshot must be
 * taken before editing starts; it stores setting values by number and element surfaces as text.
 * Edits act at once on the shared colour table, and colour picks, pastes, matches, reloads and
 * undo all pass through apply, which records the previous surface and notifies the owner. Presets
 * are returned as lists and change nothing themselves.
 */
#include "framework/interface_editor/editor_state.h"

#include "framework/drawing/color.h"
#include "framework/drawing/interface_colors.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_textures.h"

#include <cstring>
#include <string_view>

namespace {

const char* const SECTION_WINDOW = "Window";
const char* const KEY_AUTO_POSITION = "AutoPos";

// A surface parsed into an element, its image loaded; the image part is dropped when it cannot load.
void element_surface_put(int32_t index, const Surface& surface)
{
    Surface* target = colour_surface_get(index);
    if (!target)
        return;
    // Such elements hold one plain colour, so a gradient or image in the given surface is reduced
    // to its first colour.
    if (colour_plain_only(index)) {
        surface_plain_set(*target, surface.color1);
        return;
    }
    String text;
    // The surface is copied by way of its text form. The text is taken before the target is
    // cleared, so the source is not lost even if both are the same surface.
    surface.text_get(text);
    target->clear();
    (void)target->parse(text);
    if (!surface_image_check(*target)) {
        target->itype = Surface::IMAGE_NONE;
        target->image_release();
    }
}

bool element_listed(int32_t index)
{
    // An index without a table entry and an element marked as fixed are refused alike. The editing
    // operations below rely on this test to leave such elements alone.
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    return entry && !(entry->flags & INTERFACE_COLOR_FIXED);
}

} // namespace

int32_t spell_position_stored_get()
{
    // This position is kept in the ini file and is not part of the snapshot, which is why
    // EditorSnapshot::changed receives the edited value and compares it with the stored one.
    return global_ini_read_int(SECTION_WINDOW, KEY_AUTO_POSITION, 0);
}

void spell_position_stored_set(int32_t position)
{
    (void)global_ini_write_int(SECTION_WINDOW, KEY_AUTO_POSITION, position);
}

// ---- EditorSnapshot ----

void EditorSnapshot::take()
{
    // Registration comes first so that the count below covers all settings; one registered later
    // would have no saved value.
    settings_register_all();
    m_values.clear();
    for (int32_t number = 0; number < settings_count(); ++number)
        m_values.push_back(setting_value_get(number));
    // One slot per element keeps the position in the vector equal to the element's index. An
    // element without a surface leaves its slot empty, and the later loops pass over it.
    m_colours.assign(INTERFACE_COLOR_COUNT, String());
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
        if (const Surface* surface = colour_surface_get(i))
            m_colours[size_t(i)] = surface_text(*surface);
    m_skin_name = skin_name_get();
    m_skin_version = skin_version_remembered_get();
}

bool EditorSnapshot::settings_changed() const
{
    // The loop runs over the saved values, so a snapshot that was never taken reports no change.
    for (size_t number = 0; number < m_values.size(); ++number)
        if (!(setting_value_get(int32_t(number)) == m_values[number]))
            return true;
    return false;
}

bool EditorSnapshot::colours_changed() const
{
    for (size_t i = 0; i < m_colours.size(); ++i)
        if (const Surface* surface = colour_surface_get(int32_t(i));
            surface && !(surface_text(*surface) == m_colours[i]))
            return true;
    return false;
}

bool EditorSnapshot::changed(int32_t spell_position) const
{
    return settings_changed() || colours_changed() || spell_position != spell_position_stored_get();
}

void EditorSnapshot::restore() const
{
    for (size_t number = 0; number < m_values.size(); ++number) {
        const Corvane_Setting* setting = setting_get(int32_t(number));
        // Settings without a key are left as they are, and equal values are not written again.
        if (setting && setting->key && *setting->key
            && !(setting_value_get(int32_t(number)) == m_values[number]))
            setting_write(int32_t(number), m_values[number], 0);
    }
    for (size_t i = 0; i < m_colours.size(); ++i) {
        Surface* surface = colour_surface_get(int32_t(i));
        // Skipping unchanged surfaces spares them a new parse and image load.
        if (!surface || surface_text(*surface) == m_colours[i])
            continue;
        surface->clear();
        (void)surface->parse(m_colours[i]);
        if (!surface_image_check(*surface)) {
            surface->itype = Surface::IMAGE_NONE;
            surface->image_release();
        }
    }
    colours_commit();
    skin_name_set(m_skin_name);
    skin_version_remembered_set(m_skin_version);
    // The broadcast comes last, so that whoever reacts to it finds the colours, skin name and
    // version already restored.
    skin_changed_broadcast();
}

const String& EditorSnapshot::colour_text_get(int32_t index) const
{
    // The shared empty text lets an index out of range return a valid reference. A reference to a
    // saved text lasts until the next take, which refills the vector.
    static const String EMPTY;
    return index >= 0 && size_t(index) < m_colours.size() ? m_colours[size_t(index)] : EMPTY;
}

const Var& EditorSnapshot::value_get(int32_t number) const
{
    static const Var NONE;
    return number >= 0 && size_t(number) < m_values.size() ? m_values[size_t(number)] : NONE;
}

// ---- Colour matching ----

std::vector<int32_t> colour_match_commands(int32_t index)
{
    // An element that may not be edited gets an empty list; a listed one gets at least the reload
    // command. The default and system matches are left out when they would not change the present
    // colour.
    std::vector<int32_t> commands;
    if (!element_listed(index))
        return commands;
    const InterfaceColorEntry& entry = *interface_color_entry_get(index);
    const int32_t current = colour_rgb_get(index);
    if (current != colour_default_get(index))
        commands.push_back(EDITOR_COMMAND_MATCH_DEFAULT);
    const int32_t system = colour_system_get(index);
    // A system colour outside the 24-bit range is not offered.
    if (system >= 0 && system <= 0xFFFFFF && system != current)
        commands.push_back(EDITOR_COMMAND_MATCH_SYSTEM);
    // The same match flags serve both kinds of element; this flag decides whether the background
    // or the text command is offered.
    const bool background = (entry.flags & INTERFACE_COLOR_BACKGROUND) != 0;
    if (entry.flags & INTERFACE_COLOR_MATCH_WINDOW)
        commands.push_back(
            background ? EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND : EDITOR_COMMAND_MATCH_WINDOW_TEXT);
    if (entry.flags & INTERFACE_COLOR_MATCH_BUTTON)
        commands.push_back(
            background ? EDITOR_COMMAND_MATCH_BUTTON_BACKGROUND : EDITOR_COMMAND_MATCH_BUTTON_TEXT);
    if (entry.flags & INTERFACE_COLOR_MATCH_DISABLED)
        commands.push_back(
            background ? EDITOR_COMMAND_MATCH_DISABLED_BACKGROUND : EDITOR_COMMAND_MATCH_DISABLED_TEXT);
    commands.push_back(EDITOR_COMMAND_RELOAD_ELEMENT);
    return commands;
}

int32_t colour_match_source(int32_t command)
{
    // Gives the element whose whole surface is copied by match. The default and system commands
    // have no source element and yield -1, so match must deal with them before asking here.
    switch (command) {
    case EDITOR_COMMAND_MATCH_WINDOW_BACKGROUND:
        return 0;
    case EDITOR_COMMAND_MATCH_WINDOW_TEXT:
        return 1;
    case EDITOR_COMMAND_MATCH_BUTTON_BACKGROUND:
        return 23;
    case EDITOR_COMMAND_MATCH_BUTTON_TEXT:
        return 24;
    case EDITOR_COMMAND_MATCH_DISABLED_BACKGROUND:
        return 8;
    case EDITOR_COMMAND_MATCH_DISABLED_TEXT:
        return 9;
    default:
        return -1;
    }
}

// ---- SkinElementChanges ----

bool SkinElementChanges::apply(int32_t index, const Surface& surface)
{
    const Surface* current = colour_surface_get(index);
    if (!current || !element_listed(index))
        return false;
    // A real copy is needed, because the next call overwrites the surface that current points to.
    Surface previous = *current;
    element_surface_put(index, surface);
    m_undo_index = index;
    m_undo_surface = previous;
    // Called after the undo record is complete, so the handler sees both the new surface and a
    // valid undo state.
    if (on_changed)
        on_changed(index);
    return true;
}

bool SkinElementChanges::colour_set(int32_t index, uint32_t value)
{
    // The unsigned type also catches negative colours passed by match: -1 arrives as 0xFFFFFFFF
    // and is refused. Setting the present colour again returns false and leaves the undo record
    // untouched.
    if (value > 0xFFFFFF || !element_listed(index) || colour_rgb_get(index) == int32_t(value))
        return false;
    Surface solid;
    solid.solid_set(Color(value));
    return apply(index, solid);
}

bool SkinElementChanges::undo()
{
    if (m_undo_index < 0)
        return false;
    // Since apply records what it replaces, undoing twice is a redo. After a change from red to
    // blue, the first undo restores red and records blue, and the second brings blue back. The
    // copy is taken because apply overwrites the member.
    const Surface recorded = m_undo_surface;
    return apply(m_undo_index, recorded);
}

String SkinElementChanges::copy_text(int32_t index)
{
    const Surface* surface = colour_surface_get(index);
    if (!surface || !element_listed(index))
        return String();
    // The prefix lets paste tell a complete surface from a plain colour value.
    String text(ELEMENT_CLIPBOARD_PREFIX);
    text.append(surface_text(*surface));
    return text;
}

bool SkinElementChanges::paste(int32_t index, const String& text)
{
    if (!element_listed(index))
        return false;
    Surface pasted;
    const size_t prefix = std::strlen(ELEMENT_CLIPBOARD_PREFIX);
    const std::string_view bytes(text.data(), size_t(text.length()));
    // substr stops at the end of a shorter text, so the comparison cannot read past it, and the
    // length computed below is never negative.
    if (bytes.substr(0, prefix) == std::string_view(ELEMENT_CLIPBOARD_PREFIX, prefix)) {
        String rest;
        rest.assign_bytes(text.data() + prefix, text.length() - int32_t(prefix));
        // An empty or damaged surface text is no element to paste.
        if (rest.is_empty() || !pasted.parse(rest))
            return false;
    } else {
        Color color;
        // Text without the prefix must be a real colour; one that parses as "none" is refused, and
        // the element keeps its surface.
        if (!color.parse(text.data()) || color.is_none())
            return false;
        pasted.solid_set(color);
    }
    return apply(index, pasted);
}

bool SkinElementChanges::reload(int32_t index, const EditorSnapshot& snapshot)
{
    if (!element_listed(index))
        return false;
    Surface saved;
    (void)saved.parse(snapshot.colour_text_get(index));
    // Going through apply makes the reload itself undoable.
    return apply(index, saved);
}

bool SkinElementChanges::match(int32_t index, int32_t command)
{
    if (command == EDITOR_COMMAND_MATCH_DEFAULT)
        return colour_set(index, uint32_t(colour_default_get(index)));
    if (command == EDITOR_COMMAND_MATCH_SYSTEM)
        return colour_set(index, uint32_t(colour_system_get(index)));
    const int32_t source = colour_match_source(command);
    const Surface* from = colour_surface_get(source);
    if (!from)
        return false;
    // The source is itself a live element and may be the one being changed, so apply gets a copy
    // that stays intact while the target is cleared. Gradient and image come along, not just the
    // colour.
    const Surface copy = *from;
    return apply(index, copy);
}

// ---- Presets ----

std::vector<PresetValue> editor_preset_get(int32_t command)
{
    using K = PresetKind;
    struct CaptionScheme {
        int32_t command;
        bool size_buttons;
        int32_t glyphs[6];
    };
    static const CaptionScheme CAPTIONS[] = {
        { 1003, true, { 1, 31, 32, 25, 21, 25 } },
        { 1002, false, { 1, 20, 18, 19, 21, 25 } },
        { 1004, false, { 3, 25, 21, 19, 8, 10 } },
        { 1005, false, { 3, 10, 9, 19, 21, 25 } },
    };
    for (const CaptionScheme& scheme : CAPTIONS) {
        if (scheme.command != command)
            continue;
        // Command 1003 gives 23 = 1, then 64 to 69 = 1, 31, 32, 25, 21, 25. The glyph order in the
        // table must therefore follow the numbering from 64.
        std::vector<PresetValue> values { { 23, K::Boolean, scheme.size_buttons ? 1 : 0 } };
        for (int32_t i = 0; i < 6; ++i)
            values.push_back({ 64 + i, K::Glyph, scheme.glyphs[i] });
        return values;
    }
    struct ScrollScheme {
        int32_t command;
        int32_t glyphs[4]; // left, right, up, down
    };
    static const ScrollScheme SCROLLS[] = {
        { 1006, { 41, 37, 35, 39 } },
        { 1007, { 51, 47, 45, 49 } },
        { 1008, { 27, 23, 21, 25 } },
        { 1009, { 73, 69, 67, 71 } },
        { 1919, { 59, 55, 53, 57 } },
    };
    for (const ScrollScheme& scheme : SCROLLS) {
        if (scheme.command != command)
            continue;
        std::vector<PresetValue> values;
        // Left, right, up and down go to 70 to 73 in that order, so command 1006 gives 70 = 41, 71
        // = 37, 72 = 35 and 73 = 39.
        for (int32_t i = 0; i < 4; ++i)
            values.push_back({ 70 + i, K::Glyph, scheme.glyphs[i] });
        return values;
    }
    struct Quality {
        int32_t command;
        int32_t enhanced, no_menu_icons, no_button_icons, menu_slide, icon_quality, antialias;
    };
    // The first two rows differ just in icon_quality, 2 against 1. The two "no" columns are
    // inverted: 1 means without icons, as in the last row.
    static const Quality QUALITIES[] = {
        { 1924, 1, 0, 0, 1, 2, 255 },
        { 1925, 1, 0, 0, 1, 1, 255 },
        { 1926, 0, 1, 1, 0, 0, 4 },
    };
    for (const Quality& q : QUALITIES) {
        if (q.command != command)
            continue;
        return { { 30, K::Boolean, q.enhanced }, { 83, K::Boolean, q.no_menu_icons },
            { 86, K::Boolean, q.no_button_icons }, { 111, K::Boolean, q.menu_slide },
            { 102, K::Choice, q.icon_quality }, { 100, K::Choice, q.antialias } };
    }
    // A command found in none of the tables gives an empty list. No command occurs in two tables,
    // so the order of the searches does not affect the result.
    return {};
}
