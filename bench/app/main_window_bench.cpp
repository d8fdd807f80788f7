// The program's start-up with a project of 1,000,000 songs, each round in a new process:
//   - StartupToFirstBlockingWait: from starting the process to the main window's first blocking wait
//     (the window open and painted, the project opened from the command line, the Song Table filled,
//     nothing left to do), on the X server of DISPLAY: under 0.4 s and 500 MB at its peak;
//   - ProjectOpenWithoutWindow, the reference: from starting the process to the same project opened
//     without a window system; the report's ratio counter is the window's time over this one.
// Each reports peak_MB, the largest peak memory of its child runs.
// Figures, the child of each mode under /usr/bin/time (the whole process's peak), 7 alternating pairs
// with the program before windows painted straight into their own pixel store and the Song Table kept
// no place or display position for rows it has not shown, 8 cores under a load of 14-22 (other
// helpers' builds), the 153,000,455-byte project; median (min-max):
//   window: 1,080 ms (890-2,340), 760 ms of CPU, peak 219,700 KB (219,564-219,884), 1.47 times the file;
//   before: 2,050 ms (1,430-3,470), 1,420 ms of CPU, peak 243,256 KB (242,936-243,504), 1.63 times;
//   the open without a window, both (3 pairs): peak 200,500 KB, 1.34 times the file.
// The window adds 19 MB instead of 43 MB (/proc/self/smaps at the moment measured): the window's
// shared-memory image (8.3 MB at 1920x1080; the paint buffer of its size is gone, the window paints into
// the image itself), the pages of the program's and the libraries' code and of the fonts a window uses
// (8.5 MB) and the heap of the window, its controls and fonts (4 MB), less 2 MB the open holds only
// for a moment. The Song Table's places (12 MB) and display order (4 MB) are gone: rows provided in
// storage order hold a bit each until they are used, moved or deleted.
// The child process is this program started again with "--startup-window" or "--startup-open"; it
// writes one byte to descriptor 3 at the moment measured and ends at once.
#include "app/application_main.h"
#include "app/commands/command_line.h"
#include "app/main_window/main_app.h"
#include "bench/app/song_project_bench_support.h"
#include "bench/bench_main.h"
#include "bench/bench_smoke.h"
#include "bench/os/x11_bench_display.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/product_identity.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int32_t SONGS = bench_size(1000000, 2000);
constexpr int REPORT_FD = 3;

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("tb-window-bench");
    return scratch.path();
}

std::string project_path()
{
    return folder() + "/library.qvp";
}

void project_make()
{
    static const bool made = [] {
        product_identity().version = "24.0";
        bench_support::song_project_write(project_path(), SONGS);
        return true;
    }();
    (void)made;
}

// The process's peak memory in kilobytes (its own, not the program that started it), 0 when unknown.
int64_t peak_kb_get()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// The byte at the moment measured, then the peak memory.
[[noreturn]] void reported_exit()
{
    const char byte = 1;
    if (write(REPORT_FD, &byte, 1) != 1)
        _exit(4);
    const int64_t peak_kb = peak_kb_get();
    if (write(REPORT_FD, &peak_kb, sizeof peak_kb) != sizeof peak_kb)
        _exit(4);
    _exit(0);
}

// The main window that reports its first blocking wait: its idle work is done and the loop would block.
class FirstWaitApp : public MainApp {
public:
    bool idle() override
    {
        if (MainApp::idle())
            return true;
        reported_exit();
    }
};

// The program's own start-up steps with the project on the command line.
int child_window(const char* project)
{
    application_identity_set();
    if (!os::window_system_start(os::BackendKind::X11))
        return 2;
    application_gui_start();
    FirstWaitApp app;
    app.project.globals_save_skipped = true;
    app.project.ProjectApplication::options |= PROJECT_OPTION_NO_AUTO_OPEN | PROJECT_OPTION_NO_NEW_AT_START;
    if (!app.main_window_open())
        return 3;
    const CommandLine line = command_line_parse({ project }, "/");
    if (!app.command_line_run(line) || !app.project.project_open_flag)
        return 5;
    app.command_line_action = false;
    app.message_loop_run();
    return 6; // the loop ended without waiting
}

int child_open(const char* project)
{
    application_identity_set();
    TembrolaProject opened;
    opened.auto_backup = false;
    opened.globals_save_skipped = true;
    if (opened.project_open(String(project), PROJECT_SILENT) != PROJECT_OPENED
        || opened.library.songs.count() != SONGS)
        return 5;
    reported_exit();
}

// The largest peak memory of the child runs, in kilobytes.
int64_t g_peak_kb = 0;

// One child run: the time from its start to its report, in seconds; negative when it did not report.
double child_time(const char* mode)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], REPORT_FD);
    char self[] = "/proc/self/exe";
    std::string mode_arg = mode, path_arg = project_path();
    char* argv[] = { self, mode_arg.data(), path_arg.data(), nullptr };
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double seconds = -1;
    if (spawned == 0) {
        pollfd p { fds[0], POLLIN, 0 };
        char byte = 0;
        if (poll(&p, 1, 60000) == 1 && read(fds[0], &byte, 1) == 1) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            int64_t peak_kb = 0;
            if (read(fds[0], &peak_kb, sizeof peak_kb) == sizeof peak_kb)
                g_peak_kb = std::max(g_peak_kb, peak_kb);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return seconds;
}

double g_window_seconds = 0, g_open_seconds = 0;

void measured(benchmark::State& state, const char* mode, double& last)
{
    project_make();
    g_peak_kb = 0;
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double seconds = child_time(mode);
        if (seconds < 0) {
            state.SkipWithError("the child process did not report");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    if (runs > 0)
        last = total / double(runs);
    state.counters["peak_MB"] = double(g_peak_kb) / 1024.0;
}

void StartupToFirstBlockingWait(benchmark::State& state)
{
    if (!bench_x11::display_held(state))
        return;
    measured(state, "--startup-window", g_window_seconds);
    if (g_open_seconds > 0)
        state.counters["ratio_to_open"] = g_window_seconds / g_open_seconds;
}
BENCHMARK(StartupToFirstBlockingWait)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size(5, 1));

void ProjectOpenWithoutWindow(benchmark::State& state)
{
    measured(state, "--startup-open", g_open_seconds);
    if (g_window_seconds > 0)
        state.counters["ratio_window_to_this"] = g_window_seconds / g_open_seconds;
}
BENCHMARK(ProjectOpenWithoutWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size(5, 1));

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--startup-window") == 0)
        return child_window(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--startup-open") == 0)
        return child_open(argv[2]);
    return bench_main(argc, argv);
}
