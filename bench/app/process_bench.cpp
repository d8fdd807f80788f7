// The program as a whole process, each round a new one started and waited for:
//   - PlaylistJob: "tembrola -g -c library.qvp" without a display: open a 10,000-song project, generate a
//     playlist of 1,000 songs, hand it to the media player (a stand-in that ends at once, set through the
//     project's options) and save and close;
//   - EmptyStart: the program started without a display and without a job, which says that it needs one
//     and ends;
//   - TrueReference: /bin/true, the cost of starting any process here.
// Each child is started through peak_launcher, a small process that forks it, waits for it and reports
// its lifetime and its own peak resident memory; started straight from this benchmark, a child would
// read at least this benchmark's own peak (a process's peak is carried over its exec).
// Counters: peak_mb, the process's peak resident memory (at least the launcher's own, about what
// /bin/true reads); ratio_to_true, the time over /bin/true's.
// The project is made by this program started again with "--make-project": the program's own window,
// on the headless window system, sets the options and saves it.
#include "app/application_main.h"
#include "app/commands/command_line.h"
#include "app/main_window/main_app.h"
#include "bench/app/song_project_bench_support.h"
#include "bench/bench_smoke.h"
#include "bench/persistence/raw_file_bench_support.h"
#include "framework/core/var.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_gui.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

#ifndef TEMBROLA_PROGRAM
#error "TEMBROLA_PROGRAM names the program measured"
#endif
#ifndef TEMBROLA_PEAK_LAUNCHER
#error "TEMBROLA_PEAK_LAUNCHER names the launcher that reports a child's own peak"
#endif

const int32_t SONGS = bench_size(10000, 500);
const int32_t LIST_LENGTH = bench_size(1000, 50);
constexpr const char* PLAYER = "/bin/true";

const std::string& folder()
{
    static const bench_support::ScratchFolder scratch("tb-process-bench");
    return scratch.path();
}

std::string project_path()
{
    return folder() + "/library.qvp";
}

// The project as made, put back before each round: every round starts from the same file.
std::string made_path()
{
    return folder() + "/made.qvp";
}

// The environment of every child: no display, a home and data folders of its own.
std::vector<std::string> child_environment()
{
    const std::string home = folder() + "/home";
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        for (const char* dropped : { "DISPLAY=", "HOME=", "XDG_" })
            if (text.starts_with(dropped))
                goto next;
        entries.push_back(text);
    next:;
    }
    entries.push_back("HOME=" + home);
    entries.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    entries.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    entries.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    return entries;
}

struct ChildRun {
    double seconds = -1; // negative when it could not be started
    int status = 0;
    long peak_kb = 0;
};

ChildRun child_run(const std::vector<std::string>& arguments)
{
    static const std::vector<std::string> environment = child_environment();
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(TEMBROLA_PEAK_LAUNCHER));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    ChildRun run;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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
    double seconds = 0;
    int status = 0;
    long peak_kb = 0;
    if (std::sscanf(text.c_str(), "%lf %d %ld", &seconds, &status, &peak_kb) != 3)
        return run;
    run.seconds = seconds;
    run.status = status;
    run.peak_kb = peak_kb;
    return run;
}

bool exited_with(const ChildRun& run, int code)
{
    return run.seconds >= 0 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

// The rows, saved by the library core; then the options, set in the program's window and saved with it.
void project_make()
{
    static const bool made = [] {
        const std::string home = folder() + "/home";
        for (const std::string& path : { home, home + "/.config", home + "/.local", home + "/.local/share" })
            mkdir(path.c_str(), 0700);
        bench_support::song_project_write(project_path(), SONGS);
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            bench_support::fail();
        if (!exited_with(
                child_run({ std::string(self, size_t(length)), "--make-project", project_path() }), 0))
            bench_support::fail();
        std::filesystem::copy_file(project_path(), made_path());
        return true;
    }();
    (void)made;
}

int child_make_project(const char* project)
{
    application_identity_set();
    if (!os::window_system_start(os::BackendKind::Headless))
        return 2;
    application_gui_start();
    int result = 0;
    {
        MainApp app;
        app.project.globals_save_skipped = true;
        app.project.auto_backup = false;
        app.project.ProjectApplication::options
            |= PROJECT_OPTION_NO_AUTO_OPEN | PROJECT_OPTION_NO_NEW_AT_START;
        if (!app.main_window_open())
            return 3;
        if (!app.command_line_run(command_line_parse({ project }, "/")) || !app.project.project_open_flag)
            return 4;
        for (auto [key, value] :
            { std::pair<const char*, Var> { "ListLength", Var(String(std::to_string(LIST_LENGTH).c_str())) },
                { "UsePlayer", Var(true) }, { "Player", Var(wide_from_utf8(PLAYER)) } })
            app.option_controls.control_get(key)->value_set(value);
        if (!app.project.project_save(PROJECT_SILENT | PROJECT_NO_SAVE_AS))
            result = 5;
        app.project.project_close(PROJECT_CLOSE_NO_NOTICE | PROJECT_CLOSE_NO_HISTORY);
        if (app.has_handle())
            app.close(0);
    }
    framework_gui_exit(0);
    os::window_system_stop();
    return result;
}

double g_true_seconds = 0;

// Rounds of one command; the time of each is the child's whole life.
void rounds(benchmark::State& state, const std::vector<std::string>& arguments, int exit_code, double* last,
    const std::function<void()>& before = {})
{
    double total = 0;
    long peak_kb = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        if (before)
            before(); // outside the measured time, which is the child's life
        const ChildRun run = child_run(arguments);
        if (!exited_with(run, exit_code)) {
            state.SkipWithError("the program did not end as expected");
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        peak_kb = std::max(peak_kb, run.peak_kb);
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["peak_mb"] = double(peak_kb) / 1024.0;
    if (last)
        *last = total / double(runs);
    if (g_true_seconds > 0)
        state.counters["ratio_to_true"] = total / double(runs) / g_true_seconds;
}

void TrueReference(benchmark::State& state)
{
    rounds(state, { "/bin/true" }, 0, &g_true_seconds);
}
BENCHMARK(TrueReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(21, 1));

void EmptyStart(benchmark::State& state)
{
    // Without a display and without a job the program says that it needs one and ends with code 1.
    rounds(state, { TEMBROLA_PROGRAM }, 1, nullptr);
}
BENCHMARK(EmptyStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(21, 1));

void PlaylistJob(benchmark::State& state)
{
    project_make();
    rounds(state, { TEMBROLA_PROGRAM, "-g", "-c", project_path() }, 0, nullptr, [] {
        std::filesystem::copy_file(
            made_path(), project_path(), std::filesystem::copy_options::overwrite_existing);
    });
    state.counters["songs"] = double(SONGS);
    state.counters["list_length"] = double(LIST_LENGTH);
}
BENCHMARK(PlaylistJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_size(9, 1));

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-project") == 0)
        return child_make_project(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
