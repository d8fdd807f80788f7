#pragma once
// The Interface Editor's tests run on the real settings store and interface colours in a fresh home
// folder: the framework folders and globals.ini are set up, every setting is at its default, the colours
// are the built-in defaults, and the broadcasts are recorded instead of sent.

#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"
#include "tests/persistence/persistence_test_home.h"

#include <cstdint>
#include <vector>

struct EditorBroadcast {
    uint32_t code;
    int64_t argument;
};

class EditorHome : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        settings_startup();
        global_ini_check();
        settings_register_all();
        settings_broadcast_sender_set(&spy, &sent);
        INI_File empty;
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        skin_host_install(nullptr);
        skin_colors_install();
        stock_textures_load();
        colours_builtin();
    }
    void TearDown() override
    {
        settings_broadcast_sender_set(nullptr, nullptr);
        INI_File empty;
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        colours_builtin();
        TempHome::TearDown();
    }
    static void spy(uint32_t code, int64_t argument, void* data)
    {
        static_cast<std::vector<EditorBroadcast>*>(data)->push_back({code, argument});
    }
    std::vector<EditorBroadcast> sent;
};
