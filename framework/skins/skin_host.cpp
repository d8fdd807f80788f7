/*
 * Carries out the skin layer's requests by passing them to the settings store, the framework
 * folders, the window services and the message queue. The methods that look up, load or reset
 * settings call settings_register_all first, so the settings are registered before they are used.
 * One host pointer serves the whole process: skin_host returns the installed host, or the
 * framework's own when none is set.
 */
#include "framework/skins/skin_host.h"

#include "framework/desktop/window_services.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/folders.h"

#include <cstring>

namespace {

// Borrowed, never deleted here; null means that the framework's own host answers.
SkinHost* g_host = nullptr;

// The load flags the settings store takes from a skin load (commit, and the two resets).
constexpr uint32_t SETTINGS_LOAD_FLAGS
    = SETTINGS_LOAD_STORE | SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN;

// Takes every pending message of the kinds (PM_QS_* bits) or of the range; dispatches them when asked.
void pending_take(uint32_t first, uint32_t last, uint32_t kinds, bool dispatch)
{
    if (!os::window_system_is_running())
        return;
    os::Message message;
    while (os::message_peek(message, {}, first, last, os::PM_REMOVE | kinds)) {
        if (message.message == os::WM_QUIT) {
            // The quit belongs to the loop that runs this; hand it back.
            os::quit_post(int(message.wparam));
            // Going on with the loop could fetch the reposted quit again and again, so the taking
            // ends here.
            return;
        }
        if (dispatch)
            os::message_dispatch(message);
    }
}

// The number of the setting with that key, or -1.
int32_t setting_number_of(const char* key)
{
    settings_register_all();
    int32_t cursor = 0;
    // The cursor that the walk moves along doubles as the setting's number, which the store's read
    // and write functions take.
    for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor))
        if (setting->key && std::strcmp(setting->key, key) == 0)
            return cursor;
    return -1;
}

} // namespace

String SkinHost::settings_ini_path()
{
    // The leading :: is needed here and in the methods below that share a name with a free
    // function: the plain name would find the method itself.
    return ::settings_ini_path();
}
String SkinHost::global_ini_path()
{
    return ::global_ini_path();
}
String SkinHost::user_folder()
{
    return user_data_directory_get();
}
String SkinHost::shared_folder()
{
    return shared_data_directory_get();
}

void SkinHost::settings_load(INI_File& document, uint32_t flags)
{
    settings_register_all();
    // The mask keeps flags meant only for the skin layer, such as the font reset, away from the
    // store.
    settings_load_all(document, flags & SETTINGS_LOAD_FLAGS);
}

void SkinHost::settings_reset_all()
{
    settings_register_all();
    ::settings_reset_all();
}

void SkinHost::settings_reset_for_interface()
{
    settings_register_all();
    int32_t cursor = 0;
    for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor))
        if (!(setting->flags & SETTING_KEEP_ON_RESET) && setting->key && *setting->key)
            ::setting_write(cursor, setting->default_value, 0);
}

void SkinHost::default_fonts_set()
{
    settings_register_all();
    ::default_fonts_set();
}

void SkinHost::settings_store_plain(const String& path, bool skin_settings_only)
{
    settings_register_all();
    int32_t cursor = 0;
    for (Corvane_Setting* setting = settings_first(cursor); setting; setting = settings_next(cursor))
        if (!skin_settings_only || (setting->flags & SETTING_SKIN))
            setting_store_plain(setting, path);
}

String SkinHost::setting_text_get(const char* key)
{
    int32_t number = setting_number_of(key);
    return number < 0 ? String() : ::setting_text_get(number);
}

void SkinHost::setting_write(const char* key, const String& text)
{
    int32_t number = setting_number_of(key);
    // An unknown key is ignored without a message, just as reading one gives an empty text.
    if (number >= 0)
        ::setting_write(number, Var(text), 0);
}

void SkinHost::change_broadcast(uint32_t code, int64_t argument)
{
    setting_change_broadcast(code, argument);
}
void SkinHost::first_run_set()
{
    ::first_run_set(true);
}
bool SkinHost::first_run_get()
{
    return ::first_run_get();
}

void SkinHost::global_hotkey_add(uint32_t key, uint32_t modifiers, int32_t command)
{
    ::global_hotkey_add(key, modifiers, command);
}

void SkinHost::pending_input_discard()
{
    // Keyboard and mouse messages form two separate ranges, so each needs its own pass; they are
    // removed without being dispatched.
    pending_take(os::WM_KEYFIRST, os::WM_KEYLAST, 0, false);
    pending_take(os::WM_MOUSEFIRST, os::WM_MOUSELAST, 0, false);
}

void SkinHost::pending_messages_process()
{
    // The range 0 to 0 sets no limit by message number; the kind bits alone keep input out of what
    // is taken and dispatched.
    pending_take(0, 0, os::PM_QS_NONINPUT, true);
}

void SkinHost::error_show(const String& text)
{
    user_notice_show(text, String("Error"), NOTICE_ERROR);
}

void skin_host_install(SkinHost* host)
{
    g_host = host;
}

SkinHost& skin_host()
{
    static SkinHost framework;
    return g_host ? *g_host : framework;
}
