#pragma once
// The X server tests of the Interface Editor's windows run in a home folder of their own (what they
// change is stored there), with the framework folders, globals.ini and the settings set up.

#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/interface_editor/interface_editor_test_support.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class X11EditorHomeTest : public X11DialogTest {
protected:
    void SetUp() override
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME" }) {
            const char* value = getenv(name);
            saved_environment.emplace_back(name, value ? value : "");
        }
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        X11DialogTest::SetUp();
        if (HasFatalFailure())
            return;
        settings_startup();
        global_ini_check();
        settings_register_all();
    }
    void TearDown() override
    {
        X11DialogTest::TearDown();
        for (const auto& [name, value] : saved_environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    TestFolder home;
    std::vector<std::pair<std::string, std::string>> saved_environment;
};
