#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's command line: switches and at most one project file.
//
// A token that begins with '-' is always a switch. Paths on this system begin with '/', so a token that
// begins with '/' is a switch only when the rest is exactly a known switch name (with its glued argument
// for "KEYS" and "PS") and no file of that name exists; anything else is a path. Switch names compare
// ignoring case, except "?". A relative project path is taken against the working folder, and one
// without an extension gets ".qvp"; the relative path of a song given with "PS" is also taken against
// the working folder. Paths are kept as their bytes: a file's name need not be UTF-8.

enum class CommandLineAction : int32_t {
    NONE,
    GENERATE_PLAY, // "G"
    PLAY, // "P"
    SHUFFLE_PLAY, // "SP"
    LISTEN, // "L"
    GENERATE_PLAY_SAVE, // "GPS"
    UNINSTALL, // "UNINSTALL"
    PLAY_SONG, // "PS" with the song's path glued on
    SHELL_INTEGRATION, // "SI"
    ALLOW, // "ALLOW": the settings the project brought, asked about on the terminal
};

inline constexpr const char* COMMAND_LINE_INVALID_TEXT = "Invalid command line switch:\r\n%s";
inline constexpr const char* COMMAND_LINE_TWO_PROJECTS_TEXT
    = "Only one project file may be specified on the command line.\n\nIf the project file's name contains "
      "spaces, "
      "you must enclose it in quotes.";
inline constexpr const char* COMMAND_LINE_PS_EMPTY_TEXT
    = "The /PS switch must be followed by the filepath of a song, inside quotes.  There cannot be a space "
      "between "
      "the switch and the filepath.";
inline constexpr const char* COMMAND_LINE_LISTEN_CLOSE_TEXT
    = "You cannot use the /L and /C switches together.";
// A job (its switch filled in) on a project whose Song Table could only partly be read.
inline constexpr const char* COMMAND_LINE_PARTLY_READ_TEXT
    = "The /%s job was not carried out: part of the project's Song Table could not be read.  Nothing was "
      "played or saved; open the project in the window to look at what was read.";
// "-allow" started where nobody can answer on a terminal.
inline constexpr const char* COMMAND_LINE_ALLOW_NO_TERMINAL_TEXT
    = "-allow asks its question on a terminal: run it with standard input and output at a terminal.";
inline constexpr const char* COMMAND_LINE_NO_PROJECT_TEXT
    = "A project file must be specified with the /%s switch.";

// What "--help" prints on standard output.
inline constexpr const char* COMMAND_LINE_USAGE_TEXT
    = "Usage: tembrola [switches] [project.qvp]\n"
      "\n"
      "Opens the project and carries out the switches. A relative project path is taken against the\n"
      "working folder, and \".qvp\" is added to a name without an extension. A switch starts with '-' (or\n"
      "with '/' when no file of that name exists); its letters may be of either case.\n"
      "\n"
      "  -g            generate a playlist and play it\n"
      "  -p            play the project's playlist\n"
      "  -sp           shuffle the playlist and play it\n"
      "  -gps          generate, play and save\n"
      "  -ps\"SONG\"     play one song (its path glued to the switch)\n"
      "  -l            serve as a remote-control server (Server Mode) until Abort or <UNPLUG>\n"
      "  -c            save the project and close after the action\n"
      "  -m            start minimised\n"
      "  -keys\"KEYS\"   after the action, type the keys into the media player's window\n"
      "  -one          hand over to a running copy\n"
      "  -allow        ask on the terminal whether to allow the settings the project brought that\n"
      "                run a program, let other computers in or send to one (needs no display)\n"
      "  -si           open the shell-integration window\n"
      "  -uninstall    remove the \"Play with Tembrola\" desktop entry\n"
      "  -?            show the help topic \"command line parameters\"\n"
      "  -help FILE    show a help document\n"
      "  --help        show this text\n"
      "  --version     show the version\n"
      "\n"
      "Without a display a job such as \"tembrola -g -c music.qvp\" runs on its own: its messages go to\n"
      "standard error and its exit code tells how it went: 0 done, 1 the command line could not be read,\n"
      "2 no project could be opened, 3 the job met an error (such as settings the project brought that\n"
      "this user has not allowed: \"tembrola -allow music.qvp\" in a terminal allows them).\n";

// The program's exit code after a command line's run.
enum CommandLineExit : int32_t {
    COMMAND_LINE_EXIT_DONE = 0,
    // The command line could not be read, or the program could not start (no display for a window).
    COMMAND_LINE_EXIT_INVALID = 1,
    // No project to work on: none was named, or the one named could not be opened.
    COMMAND_LINE_EXIT_NO_PROJECT = 2,
    // The project opened but the job met an error (a message said which).
    COMMAND_LINE_EXIT_FAILED = 3,
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::NONE;
    std::string action_name; // the action's switch without its first character ("G", "PS", ...)
    bool close = false; // "C": save and close after the action
    bool one_instance = false; // "ONE"
    bool minimise = false; // "M"
    bool new_version = false; // "cv_new_version"
    bool help = false; // "?": the rest of the line is not read
    bool usage = false; // "--help": the rest of the line is not read
    bool version = false; // "--version": the rest of the line is not read
    std::string keys; // after "KEYS", without its quotes (UTF-8)
    // After "PS", without enclosing spaces, tabs and quotes, and made absolute against the working
    // folder unless it is an address ("scheme://..."): the bytes as given (UTF-8 on a usual system, but
    // any bytes a file name may hold).
    std::string song_path;
    // Absolute, with its extension: the bytes as given; empty when none.
    std::string project_path;
    // A fatal error (UTF-8, filled in): the program shows it and ends with exit code 1.
    std::string fatal;
    // The token the fatal error is about, as written (an invalid switch); empty for the other errors.
    std::string fatal_token;

    bool empty() const
    {
        return action == CommandLineAction::NONE && !close && !one_instance && !minimise && !new_version
            && !help && !usage && !version && keys.empty() && project_path.empty();
    }
};

// Whether a file (or folder) of that path exists; the default asks the file system.
using PathExists = std::function<bool(const std::string&)>;

// The command line a copy hands over to a running copy ("-one"): the working folder, then the tokens, as
// their bytes, separated by zero bytes (no argument can hold one, while a name may hold a line break).
std::string command_line_handover_text(
    const std::string& working_folder, const std::vector<std::string>& tokens);
// The working folder and the tokens again (the folder first); the text of an earlier copy, which
// separated them by line feeds, is read too.
std::vector<std::string> command_line_handover_split(const std::string& text);

// Reads the tokens (the program's arguments after its name). Reading stops at the first fatal error.
// "--help" and "--version" are the only switches of two dashes; each ends the reading.
CommandLine command_line_parse(
    const std::vector<std::string>& tokens, const std::string& working_folder, const PathExists& exists = {});
