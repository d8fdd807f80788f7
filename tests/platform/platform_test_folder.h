#pragma once

#include "framework/core/string.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
        // In one piece through the stream's buffer: a character at a time costs seconds for the
        // megabytes of a large record in the unoptimised test build.
        std::ifstream in(at(name), std::ios::binary);
        std::ostringstream bytes;
        if (in)
            bytes << in.rdbuf();
        return std::move(bytes).str();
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

// Every two seconds until the test ends, opens a named pipe at both ends and closes it again: an open
// that waits on the pipe for its other end comes back, and a read of it then finds the end of the
// data, so that code that would wait for ever makes the test fail instead of hanging.
class PipeValve {
public:
    explicit PipeValve(std::string path)
        : m_thread([this, path = std::move(path)] {
            std::unique_lock<std::mutex> hold(m_lock);
            while (!m_ended.wait_for(hold, std::chrono::seconds(2), [this] { return m_done; })) {
                int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        })
    {
    }
    ~PipeValve()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    PipeValve(const PipeValve&) = delete;
    PipeValve& operator=(const PipeValve&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// While it lives, no file of this process may grow beyond `bytes`: a write past that fails (EFBIG) as a
// full disk would, instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_old_action = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_old_action);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old { };
    sighandler_t m_old_action;
};

inline std::string std_of(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

inline std::u16string std_of_wide(const String& text)
{
    return std::u16string(text.data_wide(), size_t(text.length_wide()));
}
