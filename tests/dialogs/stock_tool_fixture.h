#pragma once
// The stock tools on the headless window system with the framework's settings files in a fresh home
// folder of their own, so that what a tool stores when it closes is read back by the next one.

#include "framework/persistence/framework_folders.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class StockToolTest : public WindowLayerTest {
protected:
    void SetUp() override
    {
        for (const char* name :
            { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        std::filesystem::create_directories(folder.at("home"));
        setenv("HOME", folder.at("home").c_str(), 1);
        WindowLayerTest::SetUp();
        settings_startup();
        global_ini_check();
    }
    void TearDown() override
    {
        WindowLayerTest::TearDown();
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    TestFolder folder;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
