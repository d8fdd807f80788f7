#pragma once
// A test of the main window's object on the headless window system, with the framework's dialogs.

#include "app/main_window/main_app.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/os/window/window_system.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"

class HeadlessAppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(gui_start({}));
    }
    // The headless window system with these options, and the framework with its dialogs on it.
    void gui_start(const os::StartOptions& options)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless, options));
        FrameworkGuiHooks hooks = framework_gui_hooks_standard();
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        framework_gui_init();
        dialogs_install();
    }
    // Closes the project without saving the per-user data, then the window.
    static void app_close(MainApp& app)
    {
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }
    void TearDown() override
    {
        framework_gui_shutdown();
        os::window_system_stop();
        AppTest::TearDown();
    }
};
