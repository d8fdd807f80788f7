#pragma once

#include "framework/core/string.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs a program with an argument vector, its output discarded; true when it exits with 0.
inline bool bench_run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The standard output of a program (found on PATH when its name has no slash), or "" when it fails.
inline std::string bench_output(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return text;
}

// What one child cost: its lifetime (from its fork to its end), its CPU time (user and system), its own
// peak resident memory and its wait status; seconds is negative when it could not be run.
struct BenchChild {
    double seconds = -1;
    double cpu_seconds = 0;
    long peak_kb = 0;
    int status = 0;
    bool exited_with(int code) const
    {
        return seconds >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
};

// Runs a program through a launcher that forks it, waits for it and writes "SECONDS STATUS PEAK_KB
// CPU_SECONDS" to its descriptor 3 (bench/app/peak_launcher.cpp): started straight from a benchmark, a
// child's peak would be at least the benchmark's own (a process's peak is carried over its exec). Its
// standard output and error are discarded; environment, when given, replaces this process's.
inline BenchChild bench_run_launched(const char* launcher, const std::vector<std::string>& arguments,
    const std::vector<std::string>* environment = nullptr)
{
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(launcher));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (environment) {
        for (const std::string& entry : *environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    BenchChild run;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    pid_t pid = 0;
    const int spawned
        = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    std::string text;
    char buffer[128];
    for (ssize_t got; spawned == 0 && (got = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(report[0]);
    int launcher_status = 0;
    if (spawned != 0 || waitpid(pid, &launcher_status, 0) != pid || !WIFEXITED(launcher_status)
        || WEXITSTATUS(launcher_status) != 0)
        return run;
    double seconds = 0, cpu_seconds = 0;
    int status = 0;
    long peak_kb = 0;
    if (std::sscanf(text.c_str(), "%lf %d %ld %lf", &seconds, &status, &peak_kb, &cpu_seconds) != 4)
        return run;
    run.seconds = seconds;
    run.cpu_seconds = cpu_seconds;
    run.status = status;
    run.peak_kb = peak_kb;
    return run;
}

// A folder under /tmp that is removed with everything in it when the program ends.
class BenchFolder {
public:
    explicit BenchFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        m_path = mkdtemp(pattern.data());
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline String bench_wide(const std::string& ascii)
{
    return String(std::u16string(ascii.begin(), ascii.end()).c_str());
}
