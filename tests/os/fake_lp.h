#pragma once
// A stand-in for the print system's lp command: a script first on PATH that writes its arguments, one
// a line, to a log in the given folder. `unavailable` takes lp off the PATH; the old PATH comes back
// when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace os::test {

class FakeLp {
public:
    explicit FakeLp(const std::filesystem::path& folder)
        : m_folder(folder)
        , m_log(folder / "lp.log")
        , m_saved_path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        const auto bin = folder / "bin";
        std::filesystem::create_directories(bin);
        {
            std::ofstream script(bin / "lp");
            script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_log.string()
                   << "'\n";
        }
        std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
        ::setenv("PATH", (bin.string() + ":" + m_saved_path).c_str(), 1);
    }
    ~FakeLp() { ::setenv("PATH", m_saved_path.c_str(), 1); }
    FakeLp(const FakeLp&) = delete;
    FakeLp& operator=(const FakeLp&) = delete;

    const std::filesystem::path& log() const { return m_log; }
    // The arguments of the last run; none when lp has not run since the log was cleared.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> args;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }
    // The queue ("" for the default) and the file of the last run; false when lp has not run.
    bool last_job(std::string& queue, std::string& file) const
    {
        const std::vector<std::string> args = arguments();
        if (args.size() == 4 && args[0] == "-d" && args[2] == "--") {
            queue = args[1];
            file = args[3];
            return true;
        }
        if (args.size() == 2 && args[0] == "--") {
            queue.clear();
            file = args[1];
            return true;
        }
        return false;
    }
    // last_job of one of the framework's spool files ("cvprint-"), which must be gone since.
    bool last_spool_job(std::string& queue) const
    {
        std::string file;
        return last_job(queue, file) && file.find("cvprint-") != std::string::npos
            && !std::filesystem::exists(file);
    }
    void log_clear() const { std::filesystem::remove(m_log); }
    void unavailable() const { ::setenv("PATH", (m_folder / "nothing").string().c_str(), 1); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_log;
    std::string m_saved_path;
};

} // namespace os::test
