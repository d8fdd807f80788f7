// Loading a skin: the INI document is read whole (skin_load), its [Corvane] settings go to the
// settings store and its [Colors] into the current colours (skin_apply, skin_colours_read); a commit
// then saves the colours into settings.ini and tells every framework window to reload them. A full
// skin that fails to load resets what the flags ask for, so the colours always end up defined.
#include "framework/skins/skin_files.h"

#include "framework/core/format.h"
#include "framework/core/sort_compare.h"
#include "framework/drawing/font_resource.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/file_finder.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"

namespace {

constexpr const char* SECTION_COLORS = "Colors";
constexpr const char* SECTION_META = "Meta";
constexpr const char* SECTION_CONFIG_EDITOR = "ConfigEditor";
// Entries holding a plain fill of black: this many mean a skin that lost its colours.
constexpr int32_t BLACK_ENTRIES_LIMIT = 66;

// Fixed entries keep their table default: reading a skin puts it back whatever the document says,
// and saving leaves them out.
bool is_fixed(const InterfaceColorEntry& entry)
{
    return (entry.flags & INTERFACE_COLOR_FIXED) != 0;
}

String wide_of_path(const String& path)
{
    String wide;
    path_to_wide(path, wide);
    return wide;
}

// Drops names from the end until the limit is met: 1003 names with a limit of 1000 lose the last
// 3, and a shorter list is untouched.
void list_cut(Deque<String>& names, int32_t limit)
{
    if (names.count() > limit)
        names.remove_last_n(names.count() - limit);
}

} // namespace

// ---- Loading and applying ----

bool skin_load(const String& path_wide, uint32_t flags)
{
    // The flags decide what a failure means. Without SKIN_LOAD_FULL_SKIN it returns false and
    // leaves the current colours and settings alone; with it, the resets below run first, and the
    // result is still false.
    INI_File document;
    bool loaded = document.load_wide(path_wide, INI_File::LOAD_EMPTY_FAILS);
    // A full skin must also hold a non-empty value for the first colour entry. The test runs
    // before anything is applied, so a rejected document leaves nothing half loaded.
    if (loaded && (flags & SKIN_LOAD_FULL_SKIN)) {
        const InterfaceColorEntry* first = interface_color_entry_get(0);
        String value;
        loaded
            = document.value_get(SECTION_COLORS, first && first->key ? first->key : "WindowBackground", value)
            && !value.is_empty();
        // The trace of "%s is corrupt, resetting" writes nothing in this build.
    }
    if (loaded) {
        skin_apply(document, flags);
        return true;
    }
    if (flags & SKIN_LOAD_FULL_SKIN) {
        // The settings are reset before the colours because colours_defaults may load the default
        // skin, which brings settings of its own; a later reset would wipe them.
        if (flags & SKIN_LOAD_RESET_OTHER_SETTINGS)
            skin_host().settings_reset_all();
        if (flags & SKIN_LOAD_RESET_SKIN_SETTINGS)
            colours_defaults();
        if ((flags & SKIN_LOAD_RESET_FONTS) && !default_fonts_keep(document))
            skin_host().default_fonts_set();
    }
    return false;
}

bool skin_load_narrow(const String& path, uint32_t flags)
{
    return skin_load(wide_of_path(path), flags);
}

bool settings_file_load(uint32_t flags)
{
    return skin_load_narrow(skin_host().settings_ini_path(), flags);
}

void skin_apply(INI_File& document, uint32_t flags)
{
    skin_host().settings_load(document, flags);
    skin_colours_read(document, flags);
    if (flags & SKIN_LOAD_COMMIT) {
        // Windows that get the broadcast reload their colours from settings.ini, so the save has
        // to come first; in the other order they would read the old colours. Without
        // SKIN_LOAD_COMMIT the new colours stay in memory only.
        colours_commit();
        skin_changed_broadcast();
    }
}

bool skin_colours_read(INI_File& document, uint32_t flags)
{
    bool changed = false;
    int32_t black = 0;
    String value;
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        const InterfaceColorEntry& entry = *interface_color_entry_get(i);
        Surface& surface = *colour_surface_get(i);
        // Putting a fixed entry back does not count as a change, and the entry is left out of the
        // black count.
        if (is_fixed(entry)) {
            surface_plain_set(surface, entry.default_color);
            continue;
        }
        if (document.value_get(SECTION_COLORS, entry.key, value) && !value.is_empty()) {
            // Comparing text forms leaves an entry alone when the document holds what is already
            // current, so a reload that brings nothing new parses no surface again and reports no
            // change.
            if (!(surface_text(surface) == value)) {
                changed = true;
                surface.clear();
                (void)surface.parse(value); // what was read before a damaged part stays
                // A failed image check costs the surface only its image; the rest of what was
                // parsed stays in use.
                if (!surface_image_check(surface)) {
                    surface.itype = Surface::IMAGE_NONE;
                    surface.image_release();
                }
            }
        } else if (flags & SKIN_LOAD_DEFAULT_MISSING) {
            // Reached only when one of the flags in the mask is set. With flags 0, as
            // colours_reload passes, a missing or empty entry keeps its current surface.
            if (!surface.is_solid(entry.default_color)) {
                surface_plain_set(surface, entry.default_color);
                changed = true;
            }
        }
        // The test looks at the resulting surface, not at the document, so an entry that was black
        // before and stayed so counts too.
        if (surface.is_solid(Color(0u)))
            ++black;
    }
    // A count of 65 is accepted; from 66 on, everything just read is replaced by the defaults,
    // which is reported as a change.
    if (black >= BLACK_ENTRIES_LIMIT) {
        colours_defaults();
        return true;
    }
    return changed;
}

bool skin_colours_read_file(const String& path, uint32_t flags)
{
    INI_File document;
    (void)document.load(path, 0); // a missing or empty file gives an empty document
    return skin_colours_read(document, flags);
}

void colours_reload()
{
    skin_colours_read_file(skin_host().settings_ini_path(), 0);
}

// ---- Saving ----

void skin_save(const String& path, bool with_settings)
{
    // One rewrite of the file for all colours: a window reloading on the broadcast sees all or none.
    const char* keys[INTERFACE_COLOR_COUNT];
    // These point into the strings of texts, so each text is stored there first and must stay
    // unchanged until the write is done.
    const char* values[INTERFACE_COLOR_COUNT];
    String texts[INTERFACE_COLOR_COUNT];
    int32_t count = 0;
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        const InterfaceColorEntry& entry = *interface_color_entry_get(i);
        // count moves on only for entries that are written, which keeps keys and values packed and
        // paired: if entry 2 is the first fixed one, entry 3 goes to slot 2.
        if (is_fixed(entry))
            continue;
        keys[count] = entry.key;
        texts[count] = surface_text(*colour_surface_get(i));
        values[count] = texts[count].data();
        ++count;
    }
    (void)ini_write_strings(SECTION_COLORS, keys, values, count, path);
    if (with_settings)
        skin_host().settings_store_plain(path, true);
}

void settings_snapshot_save(const String& path)
{
    // False keeps skin_save from writing the skin settings, because the next call writes every
    // setting, those included.
    skin_save(path, false);
    skin_host().settings_store_plain(path, false);
}

void colours_commit()
{
    skin_save(skin_host().settings_ini_path(), false);
}

int32_t skin_version_get(const String& path)
{
    return ini_read_int(SECTION_META, "Version", 0, path);
}

void skin_version_set(const String& path, int32_t version)
{
    ini_write_int(SECTION_META, "Version", version, path);
}

void skin_version_bump(const String& path)
{
    // A file without a version reads as 0 and stays unversioned, while version 3 becomes 4.
    int32_t version = skin_version_get(path);
    if (version > 0)
        skin_version_set(path, version + 1);
}

void skin_changed_broadcast()
{
    skin_host().change_broadcast(SKIN_CHANGED_BROADCAST, 0);
}

// ---- The current skin ----

String skin_name_get()
{
    return ini_read_string(SECTION_CONFIG_EDITOR, "SkinName", "", skin_host().global_ini_path());
}

void skin_name_set(const String& name)
{
    ini_write_string(SECTION_CONFIG_EDITOR, "SkinName", name.data(), skin_host().global_ini_path());
}

String skin_name_wide_get()
{
    return wide_of_path(skin_name_get());
}

String skin_name_without_extension_get()
{
    // Turns "Hyperborean.skin" into "Hyperborean", the bare form that skins_list returns and
    // skin_step compares with.
    String name = skin_name_get();
    path_extension_remove(name);
    return name;
}

int32_t skin_version_remembered_get()
{
    return ini_read_int(SECTION_CONFIG_EDITOR, "SkinVersion", 0, skin_host().global_ini_path());
}

void skin_version_remembered_set(int32_t version)
{
    ini_write_int(SECTION_CONFIG_EDITOR, "SkinVersion", version, skin_host().global_ini_path());
}

void skin_remember(const String& path)
{
    // Name and version are stored as a pair because stock_skin_refresh later compares the version
    // in the named file with the one remembered here.
    skin_name_set(path_file_name_get(path));
    skin_version_remembered_set(skin_version_get(path));
}

String skin_path_from_name(const String& name)
{
    String path = name;
    // A blank name gives an empty path, which skin_apply_by_name takes as a failure. Otherwise "
    // Coherence " becomes "Coherence.skin" and is resolved against the shared folder.
    path.trim_start();
    path.trim_end();
    if (path.is_empty())
        return path;
    if (extension_index(path) < 0)
        path_extension_append(path, "skin");
    path_resolve(path, skin_host().shared_folder(), 0);
    return path;
}

bool skin_apply_by_name(const String& name)
{
    String path = skin_path_from_name(name);
    // SKIN_LOAD_FULL_SKIN is left out on purpose: colours_defaults calls here for the default
    // skin, and with that flag a failed load would call colours_defaults again. The reset flag
    // also belongs to SKIN_LOAD_DEFAULT_MISSING, so colours the skin lacks take their defaults
    // instead of staying from the previous skin.
    if (path.is_empty() || !skin_load_narrow(path, SKIN_LOAD_COMMIT | SKIN_LOAD_RESET_SKIN_SETTINGS))
        return false;
    skin_remember(path);
    return true;
}

void skins_list(Deque<String>& names)
{
    names.clear();
    String folder = skin_host().shared_folder();
    if (folder.is_empty())
        return;
    directory_list_filtered(path_join(folder, "*.skin"), names,
        SCAN_BARE_NAMES | SCAN_NO_EXTENSIONS | SCAN_NO_MESSAGES, nullptr, nullptr);
}

void skin_step(int32_t direction)
{
    Deque<String> names;
    skins_list(names);
    int32_t count = names.count();
    if (count < 2)
        return;
    string_list_sort(names, false);
    String current = skin_name_without_extension_get();
    // Stays -1 when the current skin is not in the list. A step forward then gives 0, the first
    // skin; a step back gives -2, which wraps to the last.
    int32_t position = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (names.at(i)->equals_nocase(current)) {
            position = i;
            break;
        }
    }
    // With 5 skins, a step forward from position 4 gives 5 and wraps to 0; a step back from 0
    // gives -1 and wraps to 4.
    position += direction;
    if (position < 0)
        position = count - 1;
    else if (position >= count)
        position = 0;
    skin_apply_by_name(*names.at(position));
    skin_host().pending_input_discard();
}

const char* default_skin_name()
{
    return "Hyperborean.skin";
}

const char* familiar_skin_name()
{
    // The newest system is tested first, because it would pass the older "or later" test as well.
    if (os_is_vista_or_later())
        return "Air.skin";
    return os_is_xp_or_later() ? "Experience.skin" : "Old School.skin";
}

String familiar_face_list_get()
{
    if (os_is_vista_or_later())
        return face_from_list("Segoe UI,Calibri,Tahoma,Arial");
    if (os_is_nt5_or_later())
        return face_from_list("Tahoma,Verdana,Arial");
    return face_from_list("MS Sans Serif,Tahoma,Arial");
}

// ---- The Skins menu ----

namespace {

// The skins as the Skins menu lists them.
void skins_menu_names(Deque<String>& names)
{
    skins_list(names);
    // The cut keeps the commands within 13000 to 13999. It comes before the sort, so the skins
    // dropped are the last ones found, not the last in sorted order.
    list_cut(names, SKIN_COMMAND_LIMIT);
    string_list_sort(names, false);
}

} // namespace

void skins_menu_fill(SkinsMenu& menu)
{
    Deque<String> names;
    skins_menu_names(names);
    // Without skins the menu stays empty, with no separator and no step items.
    if (names.count() == 0)
        return;
    for (int32_t i = 0; i < names.count(); ++i)
        menu.item_append(*names.at(i), SKIN_COMMAND_FIRST + i);
    menu.separator_append();
    menu.item_append("Next skin\tCtrl+F11", SKIN_COMMAND_NEXT);
    menu.item_append("Previous skin\tCtrl+F12", SKIN_COMMAND_PREVIOUS);
}

void skins_submenu_insert(SkinsMenu& menu, const String& text)
{
    if (SkinsMenu* submenu = menu.submenu_append(text, SKIN_COMMAND_SUBMENU))
        skins_menu_fill(*submenu);
}

String skins_menu_skin_name(int32_t command)
{
    Deque<String> names;
    skins_menu_names(names);
    // The list is built again in the menu's order, so command 13002 gives index 2. Skin files
    // added or removed since the menu was filled can shift the places.
    const int32_t index = command - SKIN_COMMAND_FIRST;
    return index >= 0 && index < names.count() ? *names.at(index) : String();
}

bool skins_menu_command(int32_t command, const String& item_text)
{
    if (command == SKIN_COMMAND_NEXT || command == SKIN_COMMAND_PREVIOUS) {
        skin_step(command == SKIN_COMMAND_NEXT ? 1 : -1);
        return true;
    }
    if (command < SKIN_COMMAND_FIRST || command >= SKIN_COMMAND_FIRST + SKIN_COMMAND_LIMIT)
        return false;
    // The item's text picks the skin, not its number, so a change in the folder after the menu was
    // filled does not select a different one.
    bool applied = skin_apply_by_name(item_text);
    skin_host().pending_input_discard();
    if (!applied)
        skin_host().error_show(string_format("Failed to import skin \"%s\".", item_text.data()));
    // The command counts as handled even when the skin failed to load.
    return true;
}

// ---- Defaults and resets ----

void colours_defaults()
{
    // The sources are tried in turn: the default skin's file, the built-in text, then the colour
    // table. Only the first saves and broadcasts by itself; the other two run without
    // SKIN_LOAD_COMMIT, so a caller that needs the result stored must commit it, as
    // interface_reset does.
    if (skin_apply_by_name(default_skin_name()))
        return;
    if (colours_from_resource(true))
        return;
    colours_builtin();
}

bool colours_from_resource(bool with_settings)
{
    const String& text = builtin_skin_text();
    if (text.is_empty())
        return false;
    INI_File document;
    String copy = text;
    document.parse(copy, 0);
    // Text without a [Colors] section is refused before anything is applied, so colours_defaults
    // can go on to the colour table.
    if (!document.section_find(SECTION_COLORS))
        return false;
    if (with_settings)
        skin_apply(document, SKIN_LOAD_DEFAULT_MISSING);
    else
        skin_colours_read(document, SKIN_LOAD_DEFAULT_MISSING);
    return true;
}

void interface_reset(bool high_icon_quality)
{
    SkinHost& host = skin_host();
    // The order matters: the default skin may set skin settings over the plain defaults, and the
    // icon quality is written last so that neither step overrides it.
    host.settings_reset_for_interface();
    colours_defaults();
    if (high_icon_quality)
        host.setting_write("ControlIconQuality", "2");
    colours_commit();
    skin_changed_broadcast();
    host.pending_messages_process();
}
