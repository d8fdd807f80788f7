#pragma once
// A test of the interface editor's parts that need the framework settings but no display: the window
// layer's hooks, the headless window system, the settings started, registered and reset to their
// defaults in a home folder of the test's own, and the settings' broadcasts silenced (a test may send
// them to a spy of its own after SetUp).

#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_file.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/persistence/persistence_test_home.h"

#include <gtest/gtest.h>

class HeadlessSettingsTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        FrameworkGuiHooks hooks;
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        framework_gui_init();
        settings_startup();
        global_ini_check();
        settings_register_all();
        settings_broadcast_sender_set([](uint32_t, int64_t, void*) {}, nullptr);
        settings_defaults_load();
    }
    void TearDown() override
    {
        settings_broadcast_sender_set(nullptr, nullptr);
        settings_defaults_load();
        framework_gui_shutdown();
        os::window_system_stop();
        TempHome::TearDown();
    }

private:
    static void settings_defaults_load()
    {
        INI_File empty;
        settings_load_all(empty, SETTINGS_LOAD_RESET_OTHERS | SETTINGS_LOAD_RESET_SKIN);
        settings_reset_all();
    }
};
