#pragma once
// A fresh home folder for one test, with the XDG folders unset, so that globals.ini and the user's
// folders are the test's own; the environment is put back when it goes.

#include "framework/persistence/framework_folders.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HomeFolder {
public:
    HomeFolder()
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                 "XDG_CONFIG_DIRS", "XDG_DOCUMENTS_DIR" }) {
            const char* value = getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", folder.path().c_str(), 1);
        settings_startup();
        global_ini_check();
    }
    ~HomeFolder()
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

    std::string at(const std::string& name) const { return folder.at(name); }
    const std::string& path() const { return folder.path(); }

    TestFolder folder;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
