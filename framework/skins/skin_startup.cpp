// The start-up of the skin layer: the hot keys of the interface size and the skin steps, the user's
// framework files copied from the shared data folder on a first start, and the upgrade of files
// written by older versions (by globals.ini [Corvane] Version), which ends by stamping the current one.
#include "framework/core/number_text.h"
#include "framework/desktop/window_services.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"

namespace {

constexpr const char* CURRENT_VERSION = "15.0";
constexpr uint32_t MODIFIER_CONTROL = 2;

// Stock skins of older versions, removed by the upgrade when they are still marked as stock.
constexpr const char* OLD_STOCK_SKINS[] = {
    "american",
    "aqua",
    "aquamarine",
    "caution",
    "chiefs",
    "copper",
    "earth",
    "easter",
    "enhanced default",
    "floored",
    "grurple",
    "jets",
    "nature",
    "rasta",
    "reds",
    "rock",
    "soothing",
    "default",
};

// A file that cannot be read counts as missing too, since a non-zero result from the read is taken
// as failure.
bool file_is_empty_or_missing(const String& path)
{
    String bytes;
    return file_read_all(path, bytes) != 0 || bytes.is_empty();
}

// Each target is checked on its own, so a user's file that already has content is never replaced,
// even when settings.ini is missing.
void copy_when_missing(const String& shared, const String& user, const char* source, const char* target)
{
    String destination = path_join(user, target);
    if (!file_is_empty_or_missing(destination))
        return;
    (void)file_copy(path_join(shared, source), destination, 0);
}

bool is_old_stock_name(const String& name)
{
    for (const char* old : OLD_STOCK_SKINS)
        if (name.equals_cstr_nocase(old))
            return true;
    return false;
}

void old_stock_skins_remove()
{
    // The names come without extension, which is the form OLD_STOCK_SKINS uses. The list is
    // complete before the first deletion, so removing files does not disturb the walk.
    Deque<String> names;
    skins_list(names);
    for (int32_t i = 0; i < names.count(); ++i) {
        const String& name = *names.at(i);
        if (!is_old_stock_name(name))
            continue;
        String path = skin_path_from_name(name);
        // The mark in the file decides, not the name alone: a user's own skin called "nature"
        // without StockSkin=1 stays.
        if (ini_read_string("Meta", "StockSkin", "", path) == String("1"))
            (void)file_delete(path, 0);
    }
}

bool below(const String& version, const char* other)
{
    return version_compare(version.data(), other) < 0;
}

} // namespace

void skins_startup()
{
    // This comes first because the steps below can already set colours, which the drawing layer
    // should find in the installed store.
    skin_colors_install();
    stock_textures_load();
    SkinHost& host = skin_host();
    host.global_hotkey_add(FRAMEWORK_KEY_F11, 0, INTERFACE_COMMAND_ENLARGE);
    host.global_hotkey_add(FRAMEWORK_KEY_F12, 0, INTERFACE_COMMAND_SHRINK);
    host.global_hotkey_add(FRAMEWORK_KEY_F11, MODIFIER_CONTROL, SKIN_COMMAND_NEXT);
    host.global_hotkey_add(FRAMEWORK_KEY_F12, MODIFIER_CONTROL, SKIN_COMMAND_PREVIOUS);

    String user = host.user_folder();
    String shared = host.shared_folder();
    if (!user.is_empty() && file_is_empty_or_missing(host.settings_ini_path())) {
        (void)directory_create(user);
        if (!shared.is_empty()) {
            copy_when_missing(shared, user, "corvane.ini", "settings.ini");
            copy_when_missing(shared, user, "globals.ini", "globals.ini");
            copy_when_missing(shared, user, "zuvadodi.ini", "zuvadodi.ini");
            copy_when_missing(shared, user, "zuvur.ini", "zuvur.ini");
        }
    }

    // The version is read after the copying, because a globals.ini just copied may carry one. If
    // it says 15.0, start-up is done here and no upgrade step runs.
    String globals = host.global_ini_path();
    String version = ini_read_string("Corvane", "Version", "", globals);
    if (version_compare(version.data(), CURRENT_VERSION) >= 0)
        return;

    // This runs before the default skin can be applied below, so the listing still shows the
    // folder as the older version left it.
    old_stock_skins_remove();
    if (below(version, "2.0"))
        host.first_run_set();

    // Each step tests the version read at the start, so the steps add up: from 13.0 only the 13.2
    // and 15.0 steps run, while from 6.0 every step from 6.1 on does. Without a recorded version
    // none of them runs.
    if (!version.is_empty()) {
        if (version_compare(version.data(), "3.3") <= 0)
            host.setting_write("Use_OS_DNS", "1");
        if (below(version, "6.1")) {
            interface_reset(os_major_version_above_4());
            // A stored 30 becomes 30000, while 1500 is kept.
            if (host.setting_text_get("DNS_Timeout").to_int() < 1000)
                host.setting_write("DNS_Timeout", "30000");
        }
        if (below(version, "7.1") && os_major_version_above_4())
            host.setting_write("ControlIconQuality", "2");
        if (below(version, "9.1"))
            host.setting_write("BA_Dropdown_S", "25");
        // When this succeeds, the default skin is also the remembered one, so the "default.skin"
        // test further down no longer matches.
        if (below(version, "12.0"))
            skin_apply_by_name(default_skin_name());
        if (below(version, "13.2"))
            host.default_fonts_set();
        // Only the remembered name changes; no colours are loaded here. stock_skin_refresh later
        // loads the renamed skin if its version is above the remembered one.
        if (below(version, "15.0") && skin_name_get().equals_cstr_nocase("default.skin"))
            skin_name_set("Coherence.skin");
    }

    // Tested after the upgrade steps, so that a first run set above for versions below 2.0 takes
    // effect in this same start.
    if (host.first_run_get()) {
        colours_defaults();
        host.default_fonts_set();
    }
    // The stamp is written last: if start-up is cut short before this, the next start goes through
    // the upgrade again.
    ini_write_string("Corvane", "Version", CURRENT_VERSION, globals);
}

bool stock_skin_refresh()
{
    String name = skin_name_get();
    if (name.is_empty())
        return false;
    String path = skin_path_from_name(name);
    int32_t version = skin_version_get(path);
    // Version 0 means an unversioned skin, which is never refreshed. With 3 remembered, a file of
    // version 4 is loaded and one of version 3 is not.
    if (version <= 0 || version <= skin_version_remembered_get())
        return false;
    // No reset flag is passed, so colours and settings that the newer skin lacks keep their
    // current values. The new version is remembered only after a successful load; after a failure
    // the next start tries again.
    if (!skin_load_narrow(path, SKIN_LOAD_COMMIT))
        return false;
    skin_version_remembered_set(version);
    return true;
}

void skin_startup_load()
{
    // settings.ini must be loaded first: a refresh saves all current colours back into it,
    // including those the newer skin does not mention.
    settings_file_load(SKIN_LOAD_STARTUP);
    stock_skin_refresh();
}

bool skins_broadcast_receive(uint32_t code, int64_t)
{
    if (code != SKIN_CHANGED_BROADCAST)
        return false;
    colours_reload();
    return true;
}
