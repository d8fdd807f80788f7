// Any bytes as a CVX file imported into the framework's settings ("Import settings" of the Interface
// Editor), on the headless window system in a home folder of the target's own, the settings back at
// their defaults before each input. A setting the file's [Corvane] section does not name keeps its
// value; a number setting stays a finite number, inside its range where it has one, whatever text the
// file gives it.
#include "framework/interface_editor/settings_transfer.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/std_text_internal.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/support/fuzz_home.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform_text::std_of;

void defaults_load()
{
    INI_File empty;
    settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
    settings_reset_all();
}

bool is_numeric(int32_t kind)
{
    return (kind >= VAR_BOOL && kind <= VAR_DOUBLE) || kind == VAR_TERNARY;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const bool started = [] {
        fuzz_home();
        FrameworkGuiHooks hooks;
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        if (!os::window_system_start(os::BackendKind::Headless))
            std::abort();
        framework_gui_init();
        settings_startup();
        global_ini_check();
        settings_register_all();
        settings_broadcast_sender_set([](uint32_t, int64_t, void*) {}, nullptr);
        return true;
    }();
    (void)started;
    defaults_load();
    std::vector<std::string> before;
    for (int32_t n = 0; n < settings_count(); ++n)
        before.push_back(std_of(setting_value_get(n).to_string()));

    const std::string path = fuzz_home_at("import.cvx");
    fuzz_home_write("import.cvx", data, size);
    const SettingsImportResult result = settings_import_file(String(path.c_str()));
    if (!result.loaded)
        std::abort();

    INI_File file;
    String text;
    text.assign_bytes(data, int32_t(size));
    file.parse(text, 0);
    for (int32_t n = 0; n < settings_count(); ++n) {
        const Corvane_Setting* setting = setting_get(n);
        if (!setting || !setting->key || !*setting->key)
            continue;
        const Var value = setting_value_get(n);
        String named;
        if (!file.value_get(String("Corvane"), String(setting->key), named)) {
            if (std_of(value.to_string()) != before[size_t(n)])
                std::abort();
            continue;
        }
        if (!is_numeric(setting->default_value.kind()) || (setting->flags & SETTING_ENCIPHERED))
            continue;
        const double number = value.to_double();
        if (!std::isfinite(number))
            std::abort();
        if (!setting->minimum.is_null() && !setting->maximum.is_null()) {
            const double scale = (setting->flags & SETTING_THOUSANDTHS) ? 1000 : 1;
            if (number < setting->minimum.to_double() * scale
                || number > setting->maximum.to_double() * scale)
                std::abort();
        }
    }
    return 0;
}
