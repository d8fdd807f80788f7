#pragma once
// A fresh, empty home folder for one test (no XDG settings), a private table of registered messages,
// and a spy on the message boxes of the persistence layer.

#include "framework/os/window/message_registry.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"
#include "tests/platform/platform_test_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

struct NoticeSpy {
    struct Shown {
        std::string text, caption;
        int32_t kind;
    };
    std::vector<Shown> shown;
    int32_t answer = NOTICE_ANSWER_OK;

    static int32_t hook(const String& text, const String& caption, UserNoticeKind kind, void* data)
    {
        auto* spy = static_cast<NoticeSpy*>(data);
        spy->shown.push_back({ std::string(text.data(), size_t(text.length())), caption.data(), kind });
        return spy->answer;
    }
};

// Puts a link to `victim` in place of each new file made beside a target, just after it was made (the
// TempMade step of the file operations' hook), as whoever may write the folder could: install with
// file_failure_hook_set(LinkSwap::hook).
struct LinkSwap {
    static inline std::string victim;
    static bool hook(FileStep step, const String& path_wide)
    {
        String native;
        if (step != FileStep::TempMade || !path_wide_to_native(path_wide, native))
            return false;
        EXPECT_EQ(::unlink(native.data()), 0);
        EXPECT_EQ(::symlink(victim.c_str(), native.data()), 0);
        return false;
    }
};

class TempHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : VARIABLES) {
            const char* value = getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", home.path().c_str(), 1);
        os::message_registry_path_set(home.at("messages"));
        user_notice_hook_set(&NoticeSpy::hook, &notices);
    }
    void TearDown() override
    {
        user_notice_hook_set(nullptr, nullptr);
        os::message_registry_path_set("");
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    std::string user(const std::string& name) const { return home.at(".config/Corvane/" + name); }
    std::string user_relative(const std::string& name) const { return ".config/Corvane/" + name; }

    static constexpr const char* VARIABLES[]
        = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS" };
    TestFolder home;
    NoticeSpy notices;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};
