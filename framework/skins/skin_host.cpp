#include "framework/skins/skin_host.h"

#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/folders.h"
#include "framework/platform/path.h"

namespace {

SkinHost* g_host = nullptr;

// The registered message that carries settings and skin changes to every framework window.
constexpr const char* BROADCAST_MESSAGE_NAME = "Corvane Broadcast Message 3";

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
            return;
        }
        if (dispatch)
            os::message_dispatch(message);
    }
}

} // namespace

String SkinHost::settings_ini_path()
{
    String folder = user_folder();
    return folder.is_empty() ? String() : path_join(folder, "settings.ini");
}

String SkinHost::global_ini_path()
{
    String folder = user_folder();
    return folder.is_empty() ? String() : path_join(folder, "globals.ini");
}

String SkinHost::user_folder() { return user_data_directory_get(); }
String SkinHost::shared_folder() { return shared_data_directory_get(); }

void SkinHost::settings_load(INI_File&, uint32_t) {}
void SkinHost::settings_reset_all() {}
void SkinHost::settings_reset_for_interface() {}
void SkinHost::default_fonts_set() {}
void SkinHost::settings_store_plain(const String&, bool) {}
String SkinHost::setting_text_get(const char*) { return String(); }
void SkinHost::setting_write(const char*, const String&) {}
void SkinHost::change_broadcast(uint32_t code, int64_t argument)
{
    if (!os::window_system_is_running())
        return;
    uint32_t message = os::message_register(BROADCAST_MESSAGE_NAME);
    if (message)
        os::message_post(os::HWND_BROADCAST, message, os::WParam(code), os::LParam(argument));
}
void SkinHost::first_run_set() { m_first_run = true; }
bool SkinHost::first_run_get() { return m_first_run; }
void SkinHost::global_hotkey_add(uint32_t, uint32_t, int32_t) {}
void SkinHost::pending_input_discard()
{
    pending_take(os::WM_KEYFIRST, os::WM_KEYLAST, 0, false);
    pending_take(os::WM_MOUSEFIRST, os::WM_MOUSELAST, 0, false);
}

void SkinHost::pending_messages_process()
{
    pending_take(0, 0, os::PM_QS_POSTMESSAGE | os::PM_QS_PAINT | os::PM_QS_SENDMESSAGE, true);
}
void SkinHost::error_show(const String&) {}

void skin_host_install(SkinHost* host) { g_host = host; }

SkinHost& skin_host()
{
    static SkinHost neutral;
    return g_host ? *g_host : neutral;
}
