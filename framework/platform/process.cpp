#include "framework/platform/process.h"

#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/core/random.h"
#include "framework/os/text_shown.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/directory.h"
#include "framework/platform/file_time.h"
#include "framework/platform/last_error.h"
#include "framework/platform/message_pump_internal.h"
#include "framework/platform/path.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/thread.h"
#include "framework/platform/ticks.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <link.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace path_detail;

namespace {

constexpr int32_t MODULE_PATH_UNIT_LIMIT = 1024;
constexpr uint32_t WAIT_SLICE_MS = 75;
constexpr int HIGH_PRIORITY_NICE = -10;
// A reaper thread only waits: a small stack of its own serves it.
constexpr size_t REAPER_STACK_BYTES = size_t(256) << 10;

std::atomic<ProcessFailureDisplay> g_failure_display { nullptr };

bool is_space(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Reads one token at position i of a command line (after white space was skipped): quoted parts whole,
// "" inside them as one quote, other characters up to white space. Quotes are kept when asked.
std::u16string token_read(const std::u16string& text, size_t& i, bool keep_quotes)
{
    std::u16string token;
    while (i < text.size() && !is_space(text[i])) {
        if (text[i] != u'"') {
            token.push_back(text[i++]);
            continue;
        }
        if (keep_quotes)
            token.push_back(u'"');
        ++i;
        while (i < text.size()) {
            if (text[i] == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    token.push_back(u'"');
                    i += 2;
                    continue;
                }
                ++i;
                if (keep_quotes)
                    token.push_back(u'"');
                break;
            }
            token.push_back(text[i++]);
        }
    }
    return token;
}

std::string read_link(const std::string& link)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// The command line text of an argument: quoted when it is empty or holds white space or quotes.
std::u16string quoted_argument(const std::u16string& argument)
{
    bool needs = argument.empty();
    for (char16_t c : argument)
        needs = needs || is_space(c) || c == u'"';
    if (!needs)
        return argument;
    std::u16string out(1, u'"');
    for (char16_t c : argument) {
        if (c == u'"')
            out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
    return out;
}

void failure_report(const String& command_line)
{
    String text(u"Unable to create process:\r\n");
    text.append(command_line);
    text.append_wide(u"\r\n\r\n", 4);
    text.append(error_text_get_wide(last_error_get()));
    if (ProcessFailureDisplay display = g_failure_display.load()) {
        display("Error", text);
        return;
    }
    std::string native;
    if (native_of(text, native))
        std::fprintf(stderr, "Error: %s\n", os::text_line_shown(native, os::LineBreaks::Joined).c_str());
}

void* reaper(void* argument)
{
    const pid_t child = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return nullptr;
}

// Set while the children nobody waits for are left to the system (process_children_left_to_system_set).
std::atomic<bool> g_children_left_to_system { false };

// Nobody waits for this child: a thread of its own reaps it when it ends. The thread is nobody's to
// name, prioritise or join, so it is started detached and the starter does not wait for it to run (a
// job that starts its player goes on at once).
void reaper_start(pid_t child)
{
    if (g_children_left_to_system.load(std::memory_order_relaxed))
        return;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    (void)pthread_attr_setstacksize(&attributes, REAPER_STACK_BYTES);
    pthread_t thread;
    (void)pthread_create(&thread, &attributes, reaper, reinterpret_cast<void*>(intptr_t(child)));
    pthread_attr_destroy(&attributes);
}

uint32_t exit_code_of(int status)
{
    if (WIFEXITED(status))
        return uint32_t(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return uint32_t(128 + WTERMSIG(status));
    return PROCESS_NOT_WAITED;
}

// Waits for the child; with pumping, in slices during which the GUI thread's non-input messages are
// dispatched (keys and clicks wait for the end of the wait).
uint32_t child_wait(pid_t child, bool pump)
{
    int status = 0;
    if (!pump) {
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return PROCESS_NOT_WAITED;
        }
        return exit_code_of(status);
    }
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    uint32_t result = PROCESS_NOT_WAITED;
    for (;;) {
        messages_pump_pending(true);
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result = exit_code_of(status);
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (descriptor >= 0) {
            pollfd entry { descriptor, POLLIN, 0 };
            poll(&entry, 1, int(WAIT_SLICE_MS));
        } else {
            thread_sleep(WAIT_SLICE_MS);
        }
    }
    if (descriptor >= 0)
        close(descriptor);
    return result;
}

// The argument vector in native bytes; false, with the last error set, for a vector without a program
// or with text that has no native form.
bool arguments_of(Deque<String>& arguments, std::vector<std::string>& native, std::vector<char*>& argv)
{
    if (arguments.count() == 0 || arguments.at(0)->is_empty()) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    native.assign(size_t(arguments.count()), std::string());
    for (int32_t i = 0; i < arguments.count(); ++i) {
        if (!native_of(*arguments.at(i), native[size_t(i)])) {
            last_error_set(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    argv.clear();
    for (std::string& argument : native)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return true;
}

// True when the system takes the argument vector as it is: the program's name is a safe path text and no
// argument holds a NUL, which would end it early; else false with ERROR_INVALID_PARAMETER.
bool arguments_are_whole(const std::vector<std::string>& native)
{
    bool whole = !native.empty() && path_text_is_safe(native[0]);
    for (size_t i = 1; whole && i < native.size(); ++i)
        whole = native[i].find('\0') == std::string::npos;
    if (!whole)
        last_error_set(ERROR_INVALID_PARAMETER);
    return whole;
}

// The command line of an argument vector, as failure reports show it.
String command_line_of(Deque<String>& arguments)
{
    std::u16string line;
    for (int32_t i = 0; i < arguments.count(); ++i) {
        if (i)
            line.push_back(u' ');
        line += quoted_argument(wide_of(*arguments.at(i)));
    }
    return string_of(line);
}

// Spawn attributes that give the child an empty signal mask and every signal's default action,
// whatever this process blocks or handles; the flags to set, to which callers may add.
short spawn_attributes_init(posix_spawnattr_t& attributes)
{
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    return POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

// run_vector's own flag: the child leads a process group of its own and nobody reaps it here (ProcessGroup
// does).
constexpr uint32_t RUN_GROUP_LEADER = 0x40000000;

uint32_t run_vector(std::vector<std::string>& native, std::vector<char*>& argv, const String& command_line,
    uint32_t flags, const String& working_folder, int32_t* process_id)
{
    if (!arguments_are_whole(native))
        return PROCESS_NOT_STARTED;
    std::u16string folder_text = wide_of(working_folder);
    trim(folder_text);
    String folder = string_of(folder_text);
    if (folder.is_empty() && (flags & PROCESS_PROGRAM_FOLDER)) {
        const String program = wide_of_native(native[0].data(), native[0].size());
        String program_folder = path_directory_get_wide(program);
        if (!program_folder.is_empty() && directory_exists_wide(program_folder))
            folder = program_folder;
    }
    std::string native_folder;
    if (!folder.is_empty() && (!native_of(folder, native_folder) || !path_text_is_safe(native_folder))) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return PROCESS_NOT_STARTED;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!native_folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, native_folder.c_str());
    if (!(flags & PROCESS_INHERIT_HANDLES))
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    short spawn_flags = spawn_attributes_init(attributes);
    if (!(flags & PROCESS_HIGH_PRIORITY) && (flags & PROCESS_IDLE_PRIORITY)) {
        sched_param parameter {};
        posix_spawnattr_setschedpolicy(&attributes, SCHED_IDLE);
        posix_spawnattr_setschedparam(&attributes, &parameter);
        spawn_flags |= POSIX_SPAWN_SETSCHEDULER;
    }
    if (flags & RUN_GROUP_LEADER) {
        posix_spawnattr_setpgroup(&attributes, 0);
        spawn_flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, spawn_flags);

    pid_t child = 0;
    last_error_clear();
    const int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        last_error_set(last_error_from_errno(result));
        if (flags & PROCESS_REPORT_FAILURE)
            failure_report(command_line);
        return PROCESS_NOT_STARTED;
    }
    if (flags & PROCESS_HIGH_PRIORITY)
        setpriority(PRIO_PROCESS, id_t(child), HIGH_PRIORITY_NICE); // skipped where not permitted
    if (process_id)
        *process_id = child;
    if (flags & RUN_GROUP_LEADER)
        return PROCESS_NOT_WAITED;
    if (!(flags & PROCESS_WAIT)) {
        reaper_start(child);
        return PROCESS_NOT_WAITED;
    }
    return child_wait(child, (flags & PROCESS_PUMP_MESSAGES) != 0);
}

uint32_t run(Deque<String>& arguments, uint32_t flags, const String& working_folder, int32_t* process_id)
{
    std::vector<std::string> native;
    std::vector<char*> argv;
    if (!arguments_of(arguments, native, argv))
        return PROCESS_NOT_STARTED;
    return run_vector(native, argv, command_line_of(arguments), flags, working_folder, process_id);
}

// run_vector over UTF-8 arguments handed over as they are.
uint32_t run_native(const std::vector<std::string>& arguments, uint32_t flags, const String& working_folder,
    int32_t* process_id)
{
    if (arguments.empty() || arguments[0].empty()) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return PROCESS_NOT_STARTED;
    }
    std::vector<std::string> native = arguments;
    std::vector<char*> argv;
    for (std::string& argument : native)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const String command_line = wide_of_native(native[0].data(), native[0].size());
    return run_vector(native, argv, command_line, flags, working_folder, process_id);
}

// The inhibitor child of sleep_prevent and the state it stands for.
std::mutex g_inhibit_lock;
pid_t g_inhibitor = 0;
int g_inhibit_pipe = -1;
uint32_t g_inhibit_state = ES_CONTINUOUS;

bool program_on_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string file = (folder.empty() ? "." : folder) + "/" + name;
        if (access(file.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

// ---- The program and its command line ----

bool module_path_get_wide(void* module, String& out)
{
    std::string path;
    if (module) {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
            path = map->l_name;
    }
    if (path.empty())
        path = read_link("/proc/self/exe");
    String wide = wide_of_native(path.data(), path.size());
    if (path.empty() || wide.length_wide() > MODULE_PATH_UNIT_LIMIT) {
        out.clear();
        return false;
    }
    out = wide;
    return true;
}

bool program_file_name_get_wide(String& out)
{
    return module_path_get_wide(nullptr, out);
}

bool program_file_name_get(String& out)
{
    String wide;
    if (!program_file_name_get_wide(wide)) {
        out.clear();
        return false;
    }
    wide_to_path(wide, out, PATH_CODE_PAGE_MARKED);
    return true;
}

String process_module_file_name_get_wide(int32_t process_id)
{
    if (process_id <= 0)
        return String();
    const std::string path = read_link("/proc/" + std::to_string(process_id) + "/exe");
    return path.empty() ? String() : wide_of_native(path.data(), path.size());
}

String command_line_get_wide()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string line;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        if (!line.empty())
            line.push_back(u' ');
        line += quoted_argument(wide_of(wide_of_native(all.data() + start, end - start)));
        start = end + 1;
    }
    return string_of(line);
}

void command_line_program_remove(String& out, String& command_line)
{
    const std::u16string text = wide_of(command_line);
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    const std::u16string token = token_read(text, i, true);
    assign_wide(out, token);
    assign_wide(command_line, text.substr(i));
}

void command_line_split_wide(const String& command_line, Deque<String>& out)
{
    out.clear();
    const std::u16string text = wide_of(command_line);
    size_t i = 0;
    for (;;) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        if (i >= text.size())
            break;
        out.add(string_of(token_read(text, i, false)));
    }
}

void command_line_arguments_get(String& out)
{
    String line = command_line_get_wide();
    String program;
    command_line_program_remove(program, line);
    std::u16string rest = wide_of(line);
    size_t i = 0;
    while (i < rest.size() && is_space(rest[i]))
        ++i;
    assign_wide(out, rest.substr(i));
}

bool text_is_switch(String& text)
{
    const uint8_t first = text.byte_at(0);
    if (first != '/' && first != '-')
        return false;
    text.keep_range(1, text.length() - 1);
    return true;
}

void command_line_parameter_error_raise(const char* text)
{
    fatal_error_raise("Invalid command line parameter:\r\n%s", text ? text : "");
}

void command_line_switch_error_raise(const char* text)
{
    fatal_error_raise("Invalid command line switch:\r\n%s", text ? text : "");
}

// ---- Child processes ----

uint32_t process_run_wide(
    const String& command_line, uint32_t flags, const String& working_folder, int32_t* process_id)
{
    if (process_id)
        *process_id = 0;
    try {
        Deque<String> arguments;
        command_line_split_wide(command_line, arguments);
        return run(arguments, flags, working_folder, process_id);
    } catch (...) {
        last_error_set(E_UNEXPECTED);
        return PROCESS_NOT_STARTED;
    }
}

uint32_t process_run_arguments_wide(
    const Deque<String>& arguments, uint32_t flags, const String& working_folder, int32_t* process_id)
{
    if (process_id)
        *process_id = 0;
    try {
        Deque<String> copy(arguments);
        return run(copy, flags, working_folder, process_id);
    } catch (...) {
        last_error_set(E_UNEXPECTED);
        return PROCESS_NOT_STARTED;
    }
}

void process_children_left_to_system_set(bool left)
{
    g_children_left_to_system.store(left, std::memory_order_relaxed);
}

void process_failure_display_set(ProcessFailureDisplay display)
{
    g_failure_display = display;
}

bool process_terminate(int32_t process_id, uint32_t exit_code)
{
    if (process_id == 0 || process_id == getpid())
        _exit(int(exit_code));
    if (process_id < 0 || kill(process_id, SIGKILL) != 0) {
        last_error_set(process_id < 0 ? ERROR_INVALID_PARAMETER : last_error_from_errno(errno));
        return false;
    }
    return true;
}

bool process_times_get(int32_t process_id, ProcessTimes& out)
{
    out = ProcessTimes();
    const pid_t process = process_id != 0 ? process_id : getpid();
    std::ifstream stat_file("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat_file, line)) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The name in parentheses may hold blanks: fields are counted after its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> values;
    std::string value;
    while (fields >> value)
        values.push_back(value);
    // Fields from the state (3rd) on: utime is the 14th, stime the 15th, starttime the 22nd.
    if (values.size() < 20) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const int64_t user_ticks = std::stoll(values[11]);
    const int64_t kernel_ticks = std::stoll(values[12]);
    const int64_t start_ticks = std::stoll(values[19]);
    out.user_ms = user_ticks * 1000 / ticks_per_second;
    out.kernel_ms = kernel_ticks * 1000 / ticks_per_second;
    std::ifstream system_stat("/proc/stat");
    int64_t boot_seconds = 0;
    while (std::getline(system_stat, line)) {
        if (line.rfind("btime ", 0) == 0)
            boot_seconds = std::stoll(line.substr(6));
    }
    const int64_t start_ms = boot_seconds * 1000 + start_ticks * 1000 / ticks_per_second;
    const FileTime start = filetime_from_unix(start_ms / 1000, (start_ms % 1000) * 1000000);
    out.creation = filetime_to_datetime(filetime_utc_to_local(start));
    return true;
}

void quit_message_post(int exit_code)
{
    os::quit_post(exit_code);
}

// ---- The system's state ----

void random_seed_mix()
{
    random_state_set(random_state_get() + tick_count_get());
}

uint32_t sleep_prevent(int kind)
{
    std::lock_guard<std::mutex> guard(g_inhibit_lock);
    const uint32_t previous = g_inhibit_state;
    if (g_inhibitor > 0) {
        // Closing the pipe ends the inhibitor's child, and with it the lock; the inhibitor itself may
        // still be waiting for the system's answer.
        close(g_inhibit_pipe);
        kill(g_inhibitor, SIGTERM);
        while (waitpid(g_inhibitor, nullptr, 0) < 0 && errno == EINTR) { }
        g_inhibitor = 0;
        g_inhibit_pipe = -1;
    }
    g_inhibit_state = ES_CONTINUOUS;
    if (kind != 1 && kind != 2)
        return previous;
    if (!program_on_path("systemd-inhibit")) {
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    // The lock holds while the inhibitor's child runs: cat, reading a pipe that only this process
    // writes, so that the lock also ends when the program ends, however it ends.
    String command(kind == 2
            ? u"systemd-inhibit --what=sleep:idle --who=Corvane \"--why=Work in progress\" --mode=block cat"
            : u"systemd-inhibit --what=sleep --who=Corvane \"--why=Work in progress\" --mode=block cat");
    std::vector<std::string> native;
    std::vector<char*> argv;
    Deque<String> arguments;
    command_line_split_wide(command, arguments);
    arguments_of(arguments, native, argv);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        last_error_set_from_errno();
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[0]);
    if (result != 0) {
        close(pipe_ends[1]);
        last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    g_inhibitor = child;
    g_inhibit_pipe = pipe_ends[1];
    g_inhibit_state = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | (kind == 2 ? ES_DISPLAY_REQUIRED : 0);
    return previous;
}

bool wow64_redirection_disable(void** old_value)
{
    if (old_value)
        *old_value = nullptr;
    last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool wow64_redirection_revert(void*)
{
    last_error_set(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool system_shutting_down()
{
    // systemd writes this file when a shutdown or reboot has been ordered.
    struct stat info;
    return stat("/run/systemd/shutdown/scheduled", &info) == 0;
}

uint32_t process_run_argv(const std::vector<std::string>& arguments, uint32_t flags,
    const String& working_folder, int32_t* process_id)
{
    return run_native(
        arguments, flags & ~(PROCESS_PROGRAM_FOLDER | RUN_GROUP_LEADER), working_folder, process_id);
}

// ---- Process groups ----

ProcessGroup::~ProcessGroup()
{
    // The programs go on; their leader is reaped whenever it ends.
    if (m_leader > 0)
        reaper_start(m_leader);
}

bool ProcessGroup::start(const std::vector<std::string>& arguments)
{
    end();
    int32_t leader = 0;
    if (run_native(arguments, RUN_GROUP_LEADER, String(), &leader) == PROCESS_NOT_STARTED)
        return false;
    m_leader = leader;
    return true;
}

void ProcessGroup::end()
{
    if (m_leader <= 0)
        return;
    // The leader is not reaped yet, so the group's id is still this group's own, even once the leader
    // has ended and only the programs it started remain.
    ::kill(-m_leader, SIGTERM);
    int status = 0;
    pid_t done;
    while ((done = waitpid(m_leader, &status, WNOHANG)) < 0 && errno == EINTR) { }
    if (done == 0)
        reaper_start(m_leader);
    m_leader = 0;
}

bool process_run_argv_output(
    const std::vector<std::string>& arguments, size_t output_limit, std::string& output, uint32_t& exit_code)
{
    output.clear();
    if (arguments.empty() || arguments[0].empty()) {
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!arguments_are_whole(arguments))
        return false;
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        last_error_set_from_errno();
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_setflags(&attributes, spawn_attributes_init(attributes));
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_ends[1]);
    if (result != 0) {
        close(pipe_ends[0]);
        last_error_set(last_error_from_errno(result));
        return false;
    }
    // Read to the end in slices, keeping the GUI thread's windows painted in between.
    bool overflow = false;
    char buffer[4096];
    for (;;) {
        messages_pump_pending(true);
        pollfd entry { pipe_ends[0], POLLIN, 0 };
        if (poll(&entry, 1, int(WAIT_SLICE_MS)) == 0)
            continue;
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (output.size() + size_t(got) > output_limit)
            overflow = true;
        else
            output.append(buffer, size_t(got));
    }
    close(pipe_ends[0]);
    exit_code = child_wait(child, false);
    if (exit_code == PROCESS_NOT_WAITED) {
        last_error_set_from_errno();
        return false;
    }
    if (overflow) {
        last_error_set(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}
