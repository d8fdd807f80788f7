#pragma once
// The Interface Editor's tests run on the real settings store and interface colours in a fresh home
// folder: the framework folders and globals.ini are set up, every setting is at its default, the colours
// are the built-in defaults, and the broadcasts are recorded instead of sent. EditorGuiHome adds the
// window system on the headless backend.

#include "framework/controls/message_window.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/persistence/persistence_test_home.h"

#include <cstdint>
#include <string>
#include <vector>

struct EditorBroadcast {
    uint32_t code;
    int64_t argument;
};

// Settings at their defaults, the built-in colours and the real skin host, in the home folder set up.
inline void editor_settings_start()
{
    settings_startup();
    global_ini_check();
    settings_register_all();
    INI_File empty;
    settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
    skin_host_install(nullptr);
    skin_colors_install();
    stock_textures_load();
    colours_builtin();
}

inline void editor_settings_stop()
{
    INI_File empty;
    settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
    colours_builtin();
}

// A message window's text as ASCII (the wide questions have every second byte zero).
inline std::string message_text_ascii(MessageWindow& window)
{
    const String& text = window.message_pane().text_get();
    std::string narrow;
    const bool wide = text.length() > 1 && text.data()[1] == 0;
    for (int32_t i = 0; i < text.length(); i += wide ? 2 : 1)
        narrow.push_back(text.data()[i]);
    return narrow;
}

class EditorHome : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        editor_settings_start();
        settings_broadcast_sender_set(&spy, &sent);
    }
    void TearDown() override
    {
        settings_broadcast_sender_set(nullptr, nullptr);
        editor_settings_stop();
        TempHome::TearDown();
    }
    static void spy(uint32_t code, int64_t argument, void* data)
    {
        static_cast<std::vector<EditorBroadcast>*>(data)->push_back({ code, argument });
    }
    std::vector<EditorBroadcast> sent;
};

class EditorGuiHome : public EditorHome {
protected:
    void SetUp() override
    {
        EditorHome::SetUp();
        FrameworkGuiHooks hooks;
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        framework_gui_init();
    }
    void TearDown() override
    {
        framework_gui_shutdown();
        os::window_system_stop();
        EditorHome::TearDown();
    }
};
