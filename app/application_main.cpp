#include "app/application_main.h"

#include "app/commands/command_line.h"
#include "app/library/song_text.h"
#include "app/main_window/help_document.h"
#include "app/main_window/main_app.h"
#include "framework/controls/balloon_help.h"
#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/core/random.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/interface_editor/interface_editor_install.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/net/network_startup.h"
#include "framework/net/ntlm_engine.h"
#include "framework/os/text_shown.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/file_backup.h"
#include "framework/persistence/file_turn.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/crash_report.h"
#include "framework/platform/operation_log.h"
#include "framework/platform/path.h"
#include "framework/platform/process.h"
#include "framework/platform/product_identity.h"
#include "framework/window/framework_gui.h"
#include "framework/window/help_launch.h"
#include "framework/window/out_of_memory.h"
#include "framework/window/registered_messages.h"
#include "framework/window/window_layer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The full path of the helper program beside the running executable; empty when there is none.
std::string crash_report_helper_path()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, size_t(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    path = path.substr(0, slash + 1) + CRASH_REPORT_HELPER_NAME;
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ApplicationHelpSwitch g_help_switch = nullptr;
ApplicationHelpViewer g_help_viewer = nullptr;

std::string working_folder_get()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// A command line that cannot be read, on one line of standard error that points to the list of switches.
void command_line_error_print(const CommandLine& line)
{
    std::string text = text_line_breaks_joined(line.fatal);
    // The invalid switch as it was written, not as the message's text of the design names it.
    if (!line.fatal_token.empty()) {
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            text = text.substr(0, colon + 1) + " " + line.fatal_token;
    }
    std::fprintf(
        stderr, "tembrola: %s (\"tembrola --help\" lists the switches)\n", os::text_line_shown(text).c_str());
}

} // namespace

void application_gui_start()
{
    FrameworkGuiHooks hooks = framework_gui_hooks_standard();
    window_layer_hooks_fill(hooks);
    balloon_help_hooks_fill(hooks);
    framework_gui_hooks_set(hooks);
    framework_gui_init();
    dialogs_install();
    user_notices_display_install();
    interface_editor_install();
    interface_tools_install();
    ntlm_engine_install();
}

void application_help_viewer_set(ApplicationHelpSwitch switch_present, ApplicationHelpViewer viewer)
{
    g_help_switch = switch_present;
    g_help_viewer = viewer;
}

void application_identity_set()
{
    product_identity_product_set(APPLICATION_NAME, u"Tembrola", APPLICATION_PAGE,
        APPLICATION_REVISION_HISTORY, APPLICATION_VERSION, APPLICATION_CATALOGUE_NUMBER);
    // The library tools' operation logs open with the program's name and version.
    operation_log_product_getter_set([](String& name, String& version) {
        const ProductIdentity& identity = product_identity();
        name = String(identity.product_name ? identity.product_name : "");
        version = String(identity.version ? identity.version : "");
    });
}

void application_crash_handling_install()
{
    const ProductIdentity& identity = product_identity();
    crash_report_product_set(identity.product_name, identity.version, identity.edition_text);
    const std::string helper = crash_report_helper_path();
    crash_report_helper_set(
        helper.empty() ? std::vector<std::string>() : std::vector<std::string> { helper });
    crash_filter_install(crash_report_helper_run);
    out_of_memory_handler_install();
}

namespace {

// Builds made before the program had its catalogue number kept the project backups under "Project
// Backups/0"; they move to the program's own backups folder, where Restore Backup lists them.
void earlier_project_backups_adopt()
{
    const char* folder = product_identity().project_backups_folder;
    if (!folder || !*folder)
        return;
    String folder_wide;
    path_to_wide(String(folder), folder_wide);
    (void)backups_earlier_adopt(
        path_join_wide(path_directory_get_wide(folder_wide), String(u"0")), folder_wide);
}

// How long a job or a save waits for its turn at a project that another copy works on: 30 seconds, or
// TEMBROLA_PROJECT_WAIT seconds (0 to 3600) for a crontab whose jobs may wait longer, or not at all. A
// value that is no such number is ignored, and standard error says so: a crontab's typing error would
// otherwise go unnoticed.
int32_t project_turn_wait_ms_get()
{
    const char* given = std::getenv("TEMBROLA_PROJECT_WAIT");
    if (!given)
        return FILE_TURN_WAIT_MS;
    // Digits only: strtol would also take blanks and a sign before them.
    const size_t digits = std::strspn(given, "0123456789");
    const long seconds
        = digits > 0 && digits <= 9 && given[digits] == '\0' ? std::strtol(given, nullptr, 10) : -1;
    if (seconds >= 0 && seconds <= 3600)
        return int32_t(seconds * 1000);
    // The value as given (its start), each byte that is no printable ASCII written as \xNN.
    constexpr size_t SHOWN_MOST = 64;
    const size_t length = std::strlen(given);
    std::string shown;
    for (size_t i = 0; i < std::min(length, SHOWN_MOST); ++i) {
        const auto byte = static_cast<unsigned char>(given[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
            shown += char(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
            shown += escaped;
        }
    }
    if (length > SHOWN_MOST)
        shown += "...";
    std::fprintf(stderr,
        "Tembrola: TEMBROLA_PROJECT_WAIT=\"%s\" is not a number of seconds from 0 to 3600, so it was "
        "ignored: a copy waits %d seconds for its turn at a project.\n",
        shown.c_str(), int(FILE_TURN_WAIT_MS / 1000));
    return FILE_TURN_WAIT_MS;
}

} // namespace

int application_main(int argc, char** argv)
{
    // The program's start, step by step: the product identity, the framework, networking, the main
    // window's class, the help viewer, a running copy, the random generator, the main window with the
    // networking report, the command line (or the first-run steps), and the message loop.
    application_identity_set();

    std::vector<std::string> tokens;
    for (int i = 1; i < argc; ++i)
        tokens.emplace_back(argv[i]);
    // The program is also the viewer of help documents: started with "-help" it shows one and ends.
    help_viewer_builtin_set(g_help_viewer != nullptr);
    const bool help_viewer = g_help_viewer && g_help_switch && g_help_switch(tokens);
    CommandLine line;
    if (!help_viewer) {
        line = command_line_parse(tokens, working_folder_get());
        if (line.usage) {
            std::fputs(COMMAND_LINE_USAGE_TEXT, stdout);
            return COMMAND_LINE_EXIT_DONE;
        }
        if (line.version) {
            std::printf("%s %s\n", APPLICATION_NAME, APPLICATION_VERSION);
            return COMMAND_LINE_EXIT_DONE;
        }
        // A command line that cannot be read ends the program before anything starts.
        if (!line.fatal.empty()) {
            command_line_error_print(line);
            return COMMAND_LINE_EXIT_INVALID;
        }
        // Its question needs somebody at a terminal to answer it; a job from cron or a pipe has none.
        if (line.action == CommandLineAction::ALLOW && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
            std::fprintf(stderr, "tembrola: %s\n", COMMAND_LINE_ALLOW_NO_TERMINAL_TEXT);
            return COMMAND_LINE_EXIT_INVALID;
        }
    }
    // Crash reports for a run that goes on; "--help", "--version" and a command line that cannot be read
    // are answered before, without gathering the report's texts.
    application_crash_handling_install();
    if (!help_viewer)
        earlier_project_backups_adopt();
    const bool job = line.action != CommandLineAction::NONE || line.close;
    // "-allow" asks on the terminal and shows no window, with a display or without.
    const bool terminal_only = line.action == CommandLineAction::ALLOW;

    // Without a display a job still runs, on the headless window system and with nobody to answer its
    // messages; the window itself, and the help viewer, need one.
    bool unattended = false;
    if (terminal_only || !os::window_system_start(os::BackendKind::X11)) {
        if (help_viewer) {
            std::fprintf(stderr, "Tembrola needs an X display to show a help document.\n");
            return COMMAND_LINE_EXIT_INVALID;
        }
        if (!job) {
            std::fprintf(stderr,
                "Tembrola needs an X display to show its window (DISPLAY is not set or cannot be "
                "reached); only command-line jobs such as \"-g -c project.qvp\" run without one.\n");
            return COMMAND_LINE_EXIT_INVALID;
        }
        // Real time, not the virtual clock of tests: the job's waits and Server Mode's timers run by it.
        os::StartOptions options;
        options.clock = &os::clock_get();
        // Nobody sees its windows: they are laid out but keep no pixels and are never painted.
        options.unseen = true;
        if (!os::window_system_start(os::BackendKind::Headless, options))
            return COMMAND_LINE_EXIT_INVALID;
        unattended = true;
        framework_unattended_set(true);
        // The job ends soon after it starts its player: the system reaps the player once this copy has
        // ended. Server Mode runs on and reaps each program it starts.
        if (line.action != CommandLineAction::LISTEN)
            process_children_left_to_system_set(true);
    }
    application_gui_start();
    // Networking's result is reported once the main window is there.
    const int network_result = network_startup();
    (void)internet_session_open(APPLICATION_NAME);
    MainApp::window_class_register();
    if (help_viewer) {
        g_help_viewer(tokens, working_folder_get());
        framework_gui_exit(0);
        os::window_system_stop();
        return COMMAND_LINE_EXIT_DONE;
    }

    // A running copy's main window, looked for before this copy has one.
    string_messages_register();
    const std::u16string class_name(u"Tembrola Window Class");
    const os::WindowHandle running = os::window_find(class_name.c_str(), nullptr);

    // One running copy: a copy started without a project (or with "-one") hands its command line to the
    // running copy's window as a string message and ends before it shows a window of its own, so that
    // the running copy carries the command line out. The "One instance only" option is the running
    // copy's per-user setting, read from its data file.
    const bool no_project_argument = line.project_path.empty() && line.action != CommandLineAction::UNINSTALL;
    if (!os::is_null(running) && !line.help && !terminal_only && (no_project_argument || line.one_instance)) {
        bool one_instance = line.one_instance;
        if (!one_instance) {
            TembrolaProject settings;
            settings.global_data_exchange(true, 0);
            one_instance = settings.user.one_instance;
        }
        if (one_instance) {
            // The working folder and the tokens as their bytes: the receiving copy turns them back.
            const std::string text = command_line_handover_text(working_folder_get(), tokens);
            if (string_message_send_wide(running, HANDOVER_CODE, wide_from_path_bytes(text))) {
                framework_gui_exit(0);
                os::window_system_stop();
                return COMMAND_LINE_EXIT_DONE;
            }
        }
    }

    // Two starts in the same millisecond still get playlists of their own.
    random_seed_from_system();

    int32_t result = COMMAND_LINE_EXIT_DONE;
    {
        MainApp app;
        app.project.turn_wait_ms = project_turn_wait_ms_get();
        // Another copy's hand-over waits while this one still starts (its project opening, its question
        // open): the main loop carries it out.
        app.handovers_hold();
        if (!tokens.empty())
            app.project.ProjectApplication::options
                |= PROJECT_OPTION_NO_AUTO_OPEN | PROJECT_OPTION_NO_NEW_AT_START;
        if (!app.main_window_open()) {
            std::fprintf(stderr, "Tembrola could not open its window.\n");
            result = COMMAND_LINE_EXIT_INVALID;
        } else {
            if (network_result != NETWORK_STARTUP_OK)
                error_box_format(&app, message_flags::ICON_ERROR,
                    "Failed to initialize the networking module.  Remote control is not possible.\r\n\r\n"
                    "Code: %d",
                    network_result);
            bool go_on = true;
            if (line.help) {
                // The help topic on the command line; the program then ends without saving its settings.
                app.project.globals_save_skipped = true;
                go_on = false;
                if (!app.command_line_help_show())
                    std::fprintf(stderr,
                        "Tembrola could not show the help topic \"command line parameters\": no help "
                        "viewer could be started.\n");
            } else if (!tokens.empty()) {
                go_on = app.command_line_run(line);
                result = app.command_line_exit;
            } else {
                app.activate();
                app.startup_checks_run();
                app.startup_sound_play();
            }
            // With nobody at a display the run ends with its job: no one could use the window after it.
            if (go_on && !unattended) {
                app.main_loop_start();
                app.message_loop_run();
                // What closes after the loop asks no hand-over in.
                app.handovers_hold();
                result = COMMAND_LINE_EXIT_DONE;
            } else if (app.has_handle()) {
                app.close(0);
            }
        }
    }
    framework_gui_exit(0);
    os::window_system_stop();
    return result;
}
