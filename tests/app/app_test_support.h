#pragma once
// A fresh home for one test of the library core, the product named as the program names itself, and
// small builders of Song Table rows.

#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "framework/platform/product_identity.h"
#include "tests/persistence/persistence_test_home.h"

#include <filesystem>
#include <string>

class AppTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ProductIdentity& identity = product_identity();
        saved_version = identity.version;
        saved_folder = identity.project_backups_folder;
        saved_name = identity.product_name;
        saved_name_wide = identity.product_name_wide;
        identity.version = "24.0";
        identity.product_name = "Tembrola";
        identity.product_name_wide = u"Tembrola";
        backups = home.at("backups");
        identity.project_backups_folder = backups.c_str();
    }
    void TearDown() override
    {
        ProductIdentity& identity = product_identity();
        identity.version = saved_version;
        identity.project_backups_folder = saved_folder;
        identity.product_name = saved_name;
        identity.product_name_wide = saved_name_wide;
        TempHome::TearDown();
    }
    // The notices shown so far, then forgets them.
    std::vector<std::string> notices_take()
    {
        std::vector<std::string> texts;
        for (const auto& shown : notices.shown)
            texts.push_back(shown.text);
        notices.shown.clear();
        return texts;
    }

    const char* saved_version = nullptr;
    const char* saved_folder = nullptr;
    const char* saved_name = nullptr;
    const char16_t* saved_name_wide = nullptr;
    std::string backups;
};

inline String W(const std::u16string& text)
{
    return wide_string(text);
}
inline std::u16string U(const String& text)
{
    return std::u16string(wide_view(text));
}

// Points a symbolic link at a folder in one step (a new link renamed over it), as the program that owns
// the link can at any moment.
inline void folder_link_point(const std::string& link, const std::string& folder)
{
    const std::string fresh = link + ".fresh";
    std::filesystem::remove(fresh);
    std::filesystem::create_directory_symlink(folder, fresh);
    std::filesystem::rename(fresh, link);
}
