#pragma once

#include "framework/containers/deque.h"
#include "framework/core/date_time.h"
#include "framework/core/string.h"

#include <cstdint>
#include <string>
#include <vector>

// The program itself and the processes it starts.
//
// Command lines: a command line is a text of tokens separated by blanks, tabs and line breaks; a part in
// double quotes belongs to its token whole, and two double quotes inside it stand for one. A program is
// never started through a shell: its command line is split into an argument vector by these rules and
// handed to posix_spawn.

// ---- The program and its command line (UTF-16 unless said otherwise) ----

// The file of a loaded module (a handle from dlopen), or of the program for null. False when it
// cannot be told or is longer than 1,024 units.
bool module_path_get_wide(void* module, String& out);
bool program_file_name_get_wide(String& out);
bool program_file_name_get(String& out); // the narrow path form
// The program file of another process; empty when it cannot be read.
String process_module_file_name_get_wide(int32_t process_id);

// The command line this program was started with, as one text (arguments that need it quoted), less
// the program and the white space after it.
void command_line_arguments_get(String& out);
// The program's own command line, program first.
String command_line_get_wide();
// Trims leading white space of the command line, then moves its first token into out: a part in
// double quotes is taken whole, quotes included; other characters up to a blank, tab, CR or LF, which
// stays in the command line.
void command_line_program_remove(String& out, String& command_line);
// Splits a command line into its arguments, quotes removed ("" inside quotes is one quote).
void command_line_split_wide(const String& command_line, Deque<String>& out);
// True when the text begins with '/' or '-', which is then removed.
bool text_is_switch(String& text);
[[noreturn]] void command_line_parameter_error_raise(const char* text);
[[noreturn]] void command_line_switch_error_raise(const char* text);

// ---- Child processes ----

inline constexpr uint32_t PROCESS_WAIT = 0x1;
inline constexpr uint32_t PROCESS_NEW_CONSOLE = 0x2; // no console of our own on Linux: ignored
inline constexpr uint32_t PROCESS_IDLE_PRIORITY = 0x4;
inline constexpr uint32_t PROCESS_HIGH_PRIORITY = 0x8;
inline constexpr uint32_t PROCESS_HIDDEN = 0x10; // window show states cannot be handed to a
inline constexpr uint32_t PROCESS_MAXIMIZED = 0x20; // program on Linux: ignored
inline constexpr uint32_t PROCESS_MINIMIZED = 0x40;
inline constexpr uint32_t PROCESS_REPORT_FAILURE = 0x80;
inline constexpr uint32_t PROCESS_PUMP_MESSAGES = 0x100;
inline constexpr uint32_t PROCESS_INHERIT_HANDLES = 0x200;
inline constexpr uint32_t PROCESS_PROGRAM_FOLDER = 0x800;

inline constexpr uint32_t PROCESS_NOT_STARTED = 0x80000000;
inline constexpr uint32_t PROCESS_NOT_WAITED = 0x80000001;

// Starts the program of a UTF-16 command line (searched on PATH when it names no folder) in the working
// folder (the current one when empty). With PROCESS_WAIT it waits for the child and gives its exit code
// (128 plus the signal's number for a child ended by a signal); with PROCESS_PUMP_MESSAGES it keeps
// dispatching the GUI thread's non-input messages while it waits. Without PROCESS_WAIT the result is
// PROCESS_NOT_WAITED and the child is reaped when it ends. PROCESS_NOT_STARTED, with the last error,
// when it could not be started; with PROCESS_REPORT_FAILURE the failure is also shown.
uint32_t process_run_wide(
    const String& command_line, uint32_t flags, const String& working_folder, int32_t* process_id);
// The same for an argument vector (UTF-16 texts, the program first): each text reaches the program as
// one argument, whatever it holds.
uint32_t process_run_arguments_wide(
    const Deque<String>& arguments, uint32_t flags, const String& working_folder, int32_t* process_id);

// The same for an argument vector of UTF-8 texts, handed to the program as they are (no splitting, no
// quoting): the way to pass file names and addresses that come from outside.
// Every form refuses (PROCESS_NOT_STARTED, ERROR_INVALID_PARAMETER) a program name or working folder that
// is not a safe path text (path_text_is_safe) and an argument with a NUL, which the system would cut short.
uint32_t process_run_argv(const std::vector<std::string>& arguments, uint32_t flags,
    const String& working_folder, int32_t* process_id);

// A program started in a process group of its own, so that it and the programs it starts in turn end
// together. Its leader is reaped only when the group is ended (or given up), never before: until then its
// process id stays taken, so the group's id cannot pass to an unrelated group even after the leader ended.
class ProcessGroup {
public:
    ProcessGroup() = default;
    // The programs go on running; the leader is reaped whenever it ends.
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // Ends the group started before, then starts the program (UTF-8 arguments as process_run_argv, the
    // current folder) without waiting. False, with the last error, when it could not be started.
    bool start(const std::vector<std::string>& arguments);
    // Asks every process of the group to end (SIGTERM); nothing when none was started.
    void end();
    // The leader's process id; 0 when no group is held.
    int32_t leader_get() const { return m_leader; }

private:
    int32_t m_leader = 0;
};

// Runs a program from its argument vector (UTF-8, handed over as they are) and waits for it, the GUI
// thread's windows kept painted and their input dropped meanwhile (the program stands for a modal
// dialog); gives its standard output, at most output_limit bytes, and its exit code (128 plus the
// signal's number for a child ended by a signal). Standard input and error are /dev/null. False, with
// the last error, when it could not be started or wrote more than the limit.
bool process_run_argv_output(
    const std::vector<std::string>& arguments, size_t output_limit, std::string& output, uint32_t& exit_code);

// A run that ends soon after starting its programs (a job without a display) leaves the children it does
// not wait for to the system: no thread of this process waits for them, and once this process has ended
// the system reaps them. Off by default: a program that goes on running reaps each such child itself.
void process_children_left_to_system_set(bool left);

// How a failure of process_run_wide with PROCESS_REPORT_FAILURE is shown; the window layer installs a
// message box (caption "Error", an error icon). The default writes to standard error.
using ProcessFailureDisplay = void (*)(const char* caption, const String& text_wide);
void process_failure_display_set(ProcessFailureDisplay display);

// Ends a process at once (SIGKILL; the exit code cannot be given to another process). 0 is this
// process, which ends with the exit code.
bool process_terminate(int32_t process_id, uint32_t exit_code);

struct ProcessTimes {
    DateTime creation; // local time
    DateTime exit; // empty while the process runs
    int64_t kernel_ms = 0;
    int64_t user_ms = 0;
};
// The times of a process (0: this one); false when it cannot be read.
bool process_times_get(int32_t process_id, ProcessTimes& out);

// Asks the GUI thread's innermost message loop to end with the code.
void quit_message_post(int exit_code);

// ---- The system's state ----

// Adds the millisecond tick count to the state of the framework's random generator.
void random_seed_mix();

// Keeps the system awake (1), and the display on (2), for as long as the program runs or until called
// with another kind, through the system's inhibitor locks (systemd-inhibit). The previous state (the
// ES_* bits); 0 with ERROR_CALL_NOT_IMPLEMENTED where the system has no inhibitor.
inline constexpr uint32_t ES_SYSTEM_REQUIRED = 0x1;
inline constexpr uint32_t ES_DISPLAY_REQUIRED = 0x2;
inline constexpr uint32_t ES_CONTINUOUS = 0x80000000;
uint32_t sleep_prevent(int kind);

// There is no file-system redirection on Linux: false with ERROR_CALL_NOT_IMPLEMENTED.
bool wow64_redirection_disable(void** old_value);
bool wow64_redirection_revert(void* old_value);

// True once the system has begun to shut down or reboot (systemd is stopping).
bool system_shutting_down();
