#include "framework/skins/skin_host.h"

#include "framework/platform/folders.h"
#include "framework/platform/path.h"

namespace {

SkinHost* g_host = nullptr;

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
void SkinHost::change_broadcast(uint32_t, int64_t) {}
void SkinHost::first_run_set() { m_first_run = true; }
bool SkinHost::first_run_get() { return m_first_run; }
void SkinHost::global_hotkey_add(uint32_t, uint32_t, int32_t) {}
void SkinHost::pending_input_discard() {}
void SkinHost::pending_messages_process() {}
void SkinHost::error_show(const String&) {}

void skin_host_install(SkinHost* host) { g_host = host; }

SkinHost& skin_host()
{
    static SkinHost neutral;
    return g_host ? *g_host : neutral;
}
