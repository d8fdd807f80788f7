#pragma once

#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

// A window of the headless window system whose procedure a test supplies. The window system is
// started for the test and stopped afterwards.
class HeadlessWindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless)); }
    void TearDown() override { os::window_system_stop(); }

    // Registers a class of that name with the procedure and makes a window of it.
    static os::WindowHandle window_make(const char16_t* class_name, os::WindowProcedure procedure)
    {
        os::WindowClass window_class;
        window_class.name = class_name;
        window_class.procedure = procedure;
        EXPECT_TRUE(os::window_class_register(window_class));
        os::WindowCreate create;
        create.class_name = class_name;
        create.size = { 10, 10 };
        const os::WindowHandle window = os::window_create(create);
        EXPECT_TRUE(os::window_is_valid(window));
        return window;
    }
};
