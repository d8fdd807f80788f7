#pragma once
// The program itself, run as a person, a script or a second machine runs it: the built executable
// started as a process of its own with a fresh home and XDG folders, its output and errors kept in
// files, and its projects made beforehand through the main window's own object on the headless window
// system of the test process.

#include "app/library/app_options.h"
#include "app/main_window/main_app.h"
#include "app/playlist/playing.h"
#include "app/remote/remote_protocol.h"
#include "framework/net/ip_address.h"
#include "framework/net/network_startup.h"
#include "framework/platform/path.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/project_options_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace journey {

inline std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes an executable shell script.
inline void script_write(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A stand-in media player: writes its arguments, one a line, to `record` (whole, once it is done).
inline void player_stand_in_write(const std::string& path, const std::string& record)
{
    script_write(
        path, "printf '%s\\n' \"$@\" > '" + record + ".part'\nmv '" + record + ".part' '" + record + "'\n");
}

// True when the path is one of the playlist files command-line jobs on the project write in the data
// folder: a file of that project's own, and of one run ("playlist-<name>-<digest>-<run>.m3u").
inline bool job_playlist_is(
    const std::string& data_folder, const std::string& project, const std::string& path)
{
    AppOptions options;
    options.job_project = wide_from_utf8(project);
    const std::filesystem::path file(path);
    return file.parent_path().string() == data_folder
        && job_playlist_file_is(options, file.filename().string());
}

// True when a stand-in player's record of its arguments (one a line) is one argument: a playlist file of
// a job on the project, still there.
inline bool job_playlist_handed(
    const std::string& data_folder, const std::string& project, const std::string& arguments)
{
    if (arguments.empty() || arguments.back() != '\n')
        return false;
    const std::string path = arguments.substr(0, arguments.size() - 1);
    return path.find('\n') == std::string::npos && job_playlist_is(data_folder, project, path)
        && std::filesystem::is_regular_file(path);
}

// The playlist files jobs on the project wrote in the data folder, sorted by name.
inline std::vector<std::string> job_playlists(const std::string& data_folder, const std::string& project)
{
    std::vector<std::string> found;
    if (!std::filesystem::is_directory(data_folder))
        return found;
    for (const auto& entry : std::filesystem::directory_iterator(data_folder))
        if (job_playlist_is(data_folder, project, entry.path().string()))
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A stand-in media player that reads the playlist it is handed as a player does, one entry a line: it
// writes the entries (the lines that are not "#" lines), one a line, to `record` once it is done.
inline void player_line_reader_write(const std::string& path, const std::string& record)
{
    script_write(path,
        "grep -v '^#' \"$1\" | tr -d '\\r' > '" + record + ".part'\nmv '" + record + ".part' '" + record
            + "'\n");
}

// Waits for a file that a started program writes when it is done; false when it did not come (the test
// then fails on what is missing, it never passes on time).
inline bool file_await(const std::string& path, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs a program of the system (flac, lame, ip) to its end; its exit code, -1 when it did not run.
inline int tool_run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// One run of the program.
class ProgramRun {
public:
    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() { stop(); }

    // Starts the program with the arguments and the environment; its standard output and error go to
    // files named after `name` in `folder`.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        const std::string& folder, const std::string& name)
    {
        m_out = folder + "/" + name + ".out";
        m_err = folder + "/" + name + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM) };
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> copy = environment;
        std::vector<char*> envp;
        for (std::string& entry : copy)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int spawned
            = posix_spawn(&m_pid, TEMBROLA_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            m_pid = 0;
        return spawned == 0;
    }

    // Waits for the program to end; false when it still runs after the time. exit_code is its code, or
    // 128 plus the signal's number.
    bool wait(int timeout_ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (m_pid > 0) {
            int status = 0;
            const pid_t ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid) {
                exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                m_pid = 0;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Ends a program still running: asked first (SIGTERM), then killed.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        if (!wait(5000)) {
            kill(m_pid, SIGKILL);
            (void)wait(5000);
        }
    }

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    std::string output() const { return file_text(m_out); }
    std::string errors() const { return file_text(m_err); }
    int exit_code = -1;

private:
    pid_t m_pid = 0;
    std::string m_out;
    std::string m_err;
};

// A journey: a fresh home for the program (its XDG folders inside), a folder "bin" in front of PATH for
// stand-ins, and projects made through the main window's object.
class JourneyTest : public HeadlessAppTest {
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        bin = home.at("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(home.at("runtime"));
        std::filesystem::permissions(home.at("runtime"), std::filesystem::perms::owner_all);
        data_folder = home.at(".local/share/Ostrevane/Tembrola");
    }

    // The program's environment: this one's, less the display unless asked for, with the fresh home.
    std::vector<std::string> environment(bool display, const std::string& path_variable = std::string()) const
    {
        std::vector<std::string> out;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            const std::string name = text.substr(0, text.find('='));
            if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "PATH"
                || (name == "DISPLAY" && !display))
                continue;
            out.push_back(text);
        }
        out.push_back("HOME=" + home.path());
        out.push_back("XDG_CONFIG_HOME=" + home.at(".config"));
        out.push_back("XDG_DATA_HOME=" + home.at(".local/share"));
        out.push_back("XDG_CACHE_HOME=" + home.at(".cache"));
        out.push_back("XDG_RUNTIME_DIR=" + home.at("runtime"));
        const char* path = getenv("PATH");
        out.push_back(
            "PATH=" + (path_variable.empty() ? bin + ":" + (path ? path : "/usr/bin:/bin") : path_variable));
        return out;
    }

    // Makes a project file: the songs (rated 50 to 99, or unrated), then the options by their keys.
    void project_make(const std::string& path, const std::vector<std::string>& songs,
        const std::vector<std::pair<const char*, Var>>& options = {}, bool rated = true)
    {
        MainApp app;
        ASSERT_TRUE(app.main_window_open());
        ASSERT_TRUE(app.project.project_new());
        for (size_t i = 0; i < songs.size(); ++i)
            app.project.library.songs.add(
                wide_from_utf8(songs[i]), rated ? int32_t(50 + i % 50) : SONG_NUMBER_EMPTY);
        app.song_table_fill();
        ASSERT_NO_FATAL_FAILURE(project_options_set(app, options));
        ASSERT_TRUE(app.project.project_save_to(String(path.c_str()), 0));
        app.project.globals_save_skipped = true;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE);
        app.close(0);
    }

    // The program's per-user data file in the fresh home, as it is after `change`.
    void user_settings_write(const std::function<void(TembrolaProject&)>& change)
    {
        TembrolaProject settings;
        (void)settings.global_data_exchange(true, 0);
        change(settings);
        ASSERT_TRUE(settings.global_data_exchange(false, 0));
    }

    // Song paths of small files made in a folder of the home ("songs/Artist n/Album m/i.mp3").
    std::vector<std::string> song_files_make(int32_t count)
    {
        std::vector<std::string> paths;
        for (int32_t i = 0; i < count; ++i) {
            const std::string folder
                = home.at("songs/Artist " + std::to_string(i % 37) + "/Album " + std::to_string(i % 7));
            std::filesystem::create_directories(folder);
            paths.push_back(folder + "/" + std::to_string(i) + " Song.mp3");
            std::ofstream(paths.back()) << "x";
        }
        return paths;
    }

    std::string bin;
    std::string data_folder;
};

// The program on a terminal of its own (a pseudo-terminal), as a person runs it in a terminal window:
// what it writes is read until it asks (the text ends with `prompt`), the answer is typed, and the rest
// is read until it ends.
struct TerminalRun {
    std::string shown;
    int exit_code = -1;
};
// at_prompt, when given, runs once the question is shown and before the answer is typed (what happens
// while the person thinks).
inline TerminalRun terminal_run(const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, const std::string& prompt, const std::string& typed,
    const std::function<void()>& at_prompt = nullptr)
{
    std::vector<std::string> copy = environment;
    std::vector<char*> argv { const_cast<char*>(TEMBROLA_PROGRAM) }, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (std::string& entry : copy)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execve(TEMBROLA_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    if (child < 0)
        return run;
    bool answered = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the program has ended and closed its side
        run.shown.append(buffer, size_t(got));
        if (!answered && run.shown.size() >= prompt.size()
            && run.shown.compare(run.shown.size() - prompt.size(), prompt.size(), prompt) == 0) {
            answered = true;
            if (at_prompt)
                at_prompt();
            EXPECT_EQ(::write(terminal, typed.data(), typed.size()), ssize_t(typed.size()));
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// ---- The remote control on loopback ----

// The address a server copy listens on: this machine's, as the program finds it from its host name.
inline IP_Address server_address_get()
{
    (void)network_startup();
    (void)local_ip_address_refresh();
    IP_Address address;
    local_ip_address_get(address);
    return address;
}

// A port free on that address just now.
inline int free_port_get(const IP_Address& address)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address.u32_get());
    socklen_t length = sizeof where;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length) == 0)
        port = ntohs(where.sin_port);
    ::close(probe);
    return port;
}

// One frame sent as a client sends it, and the reply read until the server closes the connection;
// nothing when no connection could be made.
inline std::optional<std::string> frame_send(const IP_Address& address, int port, std::string_view tag,
    std::string_view argument, int timeout_ms = 5000)
{
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address.u32_get());
    where.sin_port = htons(uint16_t(port));
    if (::connect(connection, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        ::close(connection);
        return std::nullopt;
    }
    const std::string frame = remote_frame_build(tag, argument);
    if (::send(connection, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) {
        ::close(connection);
        return std::nullopt;
    }
    std::string reply;
    char buffer[4096];
    pollfd readable { connection, POLLIN, 0 };
    while (::poll(&readable, 1, timeout_ms) > 0) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        reply.append(buffer, size_t(got));
    }
    ::close(connection);
    return reply;
}

// Waits until a server accepts connections on the port (asked with "<HELLO>", which changes nothing).
inline bool server_await(const IP_Address& address, int port, ProgramRun& server, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        if (std::optional<std::string> reply = frame_send(address, port, TAG_HELLO, "", 2000);
            reply && reply->find(std::string(TAG_HELLO)) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)server.wait(0);
    }
    return false;
}

} // namespace journey
