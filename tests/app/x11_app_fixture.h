#pragma once
// A test of the main window's object on the X server, with the framework's dialogs.

#include "framework/dialogs/dialogs_install.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"
#include "tests/app/app_test_support.h"

#include <cstdlib>

class X11AppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_NE(getenv("DISPLAY"), nullptr);
        FrameworkGuiHooks hooks = framework_gui_hooks_standard();
        window_layer_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        framework_gui_init();
        dialogs_install();
    }
    void TearDown() override
    {
        framework_gui_shutdown();
        AppTest::TearDown();
    }
};
