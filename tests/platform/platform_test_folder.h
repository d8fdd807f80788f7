#pragma once

#include "framework/core/string.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

// A fresh folder under the temporary folder for one test, removed with everything in it afterwards.
class TestFolder {
public:
    TestFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/cv-platform-XXXXXX";
        m_path = mkdtemp(pattern.data());
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string at(const std::string& name) const { return m_path + "/" + name; }
    // Narrow (plain ASCII) and UTF-16 Strings of a path inside the folder.
    String narrow(const std::string& name) const { return String(at(name).c_str()); }
    String wide(const std::string& name) const
    {
        std::string text = at(name);
        return String(std::u16string(text.begin(), text.end()).c_str());
    }

    void write(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
        std::ofstream(at(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }
    size_t count_entries(const std::string& name = "") const
    {
        size_t n = 0;
        for (auto& entry : std::filesystem::directory_iterator(name.empty() ? m_path : at(name))) {
            (void)entry;
            ++n;
        }
        return n;
    }

private:
    std::string m_path;
};

inline std::string std_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

inline std::u16string std_of_wide(const String& text)
{
    return std::u16string(text.data_wide(), size_t(text.length_wide()));
}
