#pragma once
// A home of its own for a fuzz target that reads or writes the user's folders: on first use a fresh
// folder under the temporary folder, with HOME and the XDG folders (data and configuration folders of
// the system included) pointed into it, so that nothing the target does reaches the user's real files
// or the machine's shared ones; the folder goes with everything in it when the process ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline const std::string& fuzz_home()
{
    // Never destroyed, so that the removal at exit can still name it.
    static const std::string& home = *new std::string([] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tembrola-fuzz-home-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        const std::string path = pattern;
        for (const char* folder : { "/.config", "/.local/share", "/.cache", "/.local/state", "/system" })
            std::filesystem::create_directories(path + folder);
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path + "/.cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (path + "/.local/state").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (path + "/system").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (path + "/system").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::permissions(fuzz_home(), std::filesystem::perms::owner_all, ignored);
            std::filesystem::remove_all(fuzz_home(), ignored);
        });
        return path;
    }());
    return home;
}

// A path inside the home (relative to it).
inline std::string fuzz_home_at(const std::string& name)
{
    return fuzz_home() + "/" + name;
}

// Writes the bytes to a file of the home, creating its folders; the file is replaced.
inline void fuzz_home_write(const std::string& name, const void* data, size_t size)
{
    const std::filesystem::path path(fuzz_home_at(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), std::streamsize(size));
}

inline void fuzz_home_write(const std::string& name, const std::string& text)
{
    fuzz_home_write(name, text.data(), text.size());
}
