/*
 * Turns a command line into a help viewer session. Arguments are parsed into one structure whose
 * fatal text must be tested before the rest is used, because parsing stops at the first bad
 * argument. A normal launch looks for a running window with the same caption and, if it finds one,
 * passes on the keyword and returns. Otherwise it creates a window, opens the document, runs the
 * keyword test or jump and stays in the message loop until the window is gone. Text arrives as
 * UTF-8; captions and keywords become code page 1252, document paths UTF-16.
 */
#include "framework/help/yrf_viewer_mode.h"

#include "framework/controls/error_box.h"
#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/core/fatal_error.h"
#include "framework/help/yrf_help_window.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/private_file.h"
#include "framework/os/window/window_system.h"
#include "framework/platform/file_result.h"
#include "framework/platform/path.h"
#include "framework/window/registered_messages.h"

#include <cctype>
#include <optional>
#include <sys/stat.h>

namespace {

bool equals_nocase(const std::string& a, const char* b)
{
    // The index outlives the loop so that the lengths can be compared at the end: "hel" matches
    // the first three letters of "help" but fails because b has not ended. The uint8_t casts
    // matter, as tolower is undefined for negative char values.
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool file_exists(const std::string& path)
{
    // A folder counts as existing too, and a path that stat cannot examine counts as absent.
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

// A value after its switch letter: one enclosing pair of double quotes removed.
std::string unquoted(const std::string& value)
{
    std::string out = value;
    // The two ends are tested separately, so an unmatched quote is removed as well. A value of one
    // lone quote is already empty at the second test, which therefore checks for emptiness again
    // before back().
    if (!out.empty() && out.front() == '"')
        out.erase(0, 1);
    if (!out.empty() && out.back() == '"')
        out.pop_back();
    return out;
}

// UTF-8 text as the ANSI code page, '?' for what it cannot hold.
String ansi_of_utf8(const std::string& text)
{
    String path("|");
    path.append(String(text.c_str()));
    String wide;
    if (!path_to_wide(path, wide))
        return String(text.c_str());
    // Reached with valid UTF-16; text that could not be converted has already been returned with
    // its bytes unchanged.
    String out;
    string_wide_to_multibyte(wide, out, 1252, "?", 0);
    return out;
}

} // namespace

bool help_viewer_switch_present(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')
            && equals_nocase(argument.substr(1), "help"))
            return true;
    return false;
}

YRFViewerArguments help_viewer_arguments_parse(
    const std::vector<std::string>& arguments, const std::string& working_folder)
{
    YRFViewerArguments out;
    bool document_seen = false;
    for (const std::string& argument : arguments) {
        const std::string name = argument.size() > 1 ? argument.substr(1) : std::string();
        // A document's absolute path begins with '/' as well: such an argument is a switch only when it
        // is "/help" or a switch letter followed by a value that is no path and no existing file.
        const char first = name.empty() ? '\0' : char(std::tolower(uint8_t(name[0])));
        // "/kIndex" is a switch if no such file exists. "/tmp/a.yrf" starts with a switch letter
        // too, but the second '/' makes it a document, and a plain "/tmp" is one when it exists. A
        // switch value that is itself a path therefore needs the '-' form, such as "-t/run/x".
        const bool slash_switch = !argument.empty() && argument[0] == '/'
            && (equals_nocase(name, "help")
                || ((first == 'c' || first == 'k' || first == 't') && name.find('/') == std::string::npos
                    && !file_exists(argument)));
        if (!argument.empty() && (argument[0] == '-' || slash_switch)) {
            const char letter = name.empty() ? '\0' : char(std::tolower(uint8_t(name[0])));
            if (equals_nocase(name, "help"))
                continue;
            if (letter == 'c' && !equals_nocase(name, "help")) {
                out.caption = ansi_of_utf8(unquoted(name.substr(1)));
                continue;
            }
            if (letter == 'k') {
                out.keyword = ansi_of_utf8(unquoted(name.substr(1)));
                out.test_file = unquoted(name.substr(1));
                continue;
            }
            // A second t switch does not enter here and ends in the fatal message below.
            if (letter == 't' && !out.keyword_test) {
                out.keyword_test = true;
                out.test_file = unquoted(name.substr(1));
                out.keyword = ansi_of_utf8(out.test_file);
                continue;
            }
            out.fatal = "Invalid command line switch:\r\n" + argument;
            return out;
        }
        std::string document = unquoted(argument);
        // Blanks are trimmed after the quotes are gone, so a quoted blank argument becomes empty
        // and is skipped instead of counting as the document.
        while (!document.empty() && document.front() == ' ')
            document.erase(0, 1);
        while (!document.empty() && document.back() == ' ')
            document.pop_back();
        if (document.empty())
            continue;
        if (document_seen) {
            out.fatal = "Invalid command line parameter:\r\n" + argument;
            return out;
        }
        document_seen = true;
        // The path is joined as text; "." and ".." parts stay in it.
        out.document = document[0] == '/' ? document : working_folder + "/" + document;
    }
    return out;
}

String yrf_keyword_test(YRFDocument& document, const std::string& lines)
{
    String invalid;
    int32_t counted = 0;
    size_t start = 0;
    // The bound includes the end of the text, and the last line sets start one past it, which ends
    // the loop. For "a\nb" start runs 0, 2, 4 against a size of 3.
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        start = end + 1;
        // Dropping '\r' lets files with CRLF line ends match the index.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        line.erase(0, first);
        if (line.empty())
            continue;
        // Blank lines never get here, so a list without keywords gives "0 keywords are all valid".
        ++counted;
        const String keyword = ansi_of_utf8(line);
        if (!yrf_keyword_exists(document, keyword)) {
            invalid.append(keyword);
            invalid.append(String("\r\n"));
        }
    }
    String result;
    if (!invalid.is_empty()) {
        result = String("Invalid keywords:\r\n");
        result.append(invalid);
    } else {
        result.assign_format("%d keywords are all valid", counted);
    }
    return result;
}

std::optional<std::string> yrf_keyword_test_file_take(const std::string& path)
{
    return os::private_file_take(path, YRF_KEYWORD_TEST_PREFIX, 16 * 1024 * 1024);
}

namespace {

// The keyword test on the open window: the verdict in a message box, then the window closes. A file
// that is not the user's own keyword file in the private runtime folder is neither read nor deleted.
void keyword_test_run(YRFHelpWindow& window, const YRFViewerArguments& arguments)
{
    // The file is consumed by this call, so the lines must be kept in memory for the test. On
    // failure the window stays open after the message, and help_viewer_run goes on to its message
    // loop.
    const std::optional<std::string> lines = yrf_keyword_test_file_take(arguments.test_file);
    if (!lines) {
        String message;
        message.assign_format("Failed to open \"%s\"\r\n%s", arguments.test_file.c_str(),
            file_error_text(FILE_ERROR_ACCESS_DENIED));
        error_box_show(&window, 0, message, nullptr);
        return;
    }
    const String verdict = yrf_keyword_test(window.viewer().document(), *lines);
    window.message_show(String("Test Keywords"), verdict, 0x1010, 0);
    (void)window.close(0);
}

} // namespace

void help_viewer_run(const YRFViewerArguments& arguments)
{
    // A running viewer under the same caption takes the keyword and comes to the front.
    const String caption_wide = [&] {
        String wide;
        wide.assign_widened(arguments.caption.data(), arguments.caption.length());
        return wide;
    }();
    const std::u16string class_name(u"YRF Help Window");
    const std::u16string title(caption_wide.data_wide(), size_t(caption_wide.length_wide()));
    string_messages_register();
    // A keyword test skips the search and gets its own window, since its verdict concerns the
    // document named on this command line.
    const os::WindowHandle running
        = arguments.keyword_test ? os::WindowHandle {} : os::window_find(class_name.c_str(), title.c_str());
    if (!os::is_null(running)) {
        // Bringing a minimized window to the front does not restore it, so that is done first.
        if (os::window_is_minimized(running))
            os::window_show(running, os::SW_RESTORE);
        os::window_foreground_set(running);
        if (!cstr_is_blank(arguments.keyword.data()))
            (void)string_message_send(running, os::WParam(yrf_command::KEYWORD_MESSAGE), arguments.keyword);
        return;
    }

    YRFHelpWindow window;
    if (!window.create())
        return;
    window.caption_show(arguments.caption);
    if (!arguments.document.empty()) {
        String path("|");
        path.append(String(arguments.document.c_str()));
        String wide;
        // A document that cannot be shown ends the viewer: there is nothing else for it to do.
        std::string failure;
        // This handler holds the message back for the fatal exit below. It refers to the local
        // failure text, so it must be replaced before this block ends.
        window.viewer().on_error = [&failure, &arguments](const String& message, const char* caption) {
            const bool corrupt = caption && String(caption).equals_cstr("File Error");
            failure = corrupt
                ? "The document \"" + arguments.document + "\" cannot be opened:  it is corrupt."
                : std::string(message.data(), size_t(message.length()));
        };
        if (!path_to_wide(path, wide) || !window.viewer().document_open(wide)) {
            // Still empty when the path could not be converted or the open failed without a
            // report, so a general message stands in.
            if (failure.empty())
                failure = "Error:  failed to open YRF document \"" + arguments.document + "\"";
            (void)window.close(0);
            fatal_error_exit(failure.c_str());
        }
        // From here on errors appear in a box over the window and no longer end the program.
        window.viewer().on_error = [&window](const String& message, const char* caption) {
            error_box_show(&window, 0, message, caption);
        };
    } else {
        // Posted, not carried out here, so that the open command is handled by the message loop
        // started below.
        window.command_post(yrf_command::OPEN, 0);
    }
    if (arguments.keyword_test)
        keyword_test_run(window, arguments);
    else if (!cstr_is_blank(arguments.keyword.data()))
        window.viewer().keyword_jump(arguments.keyword, 0);
    // The keyword test may have closed the window already; without this check the loop would be
    // entered with no window left.
    if (window.has_handle())
        window.message_loop_run();
}

bool help_viewer_mode_run(const std::vector<std::string>& arguments, const std::string& working_folder)
{
    // Tested before parsing, so that a command line meant for another mode is not rejected by the
    // viewer's rules.
    if (!help_viewer_switch_present(arguments))
        return false;
    const YRFViewerArguments parsed = help_viewer_arguments_parse(arguments, working_folder);
    if (!parsed.fatal.empty())
        fatal_error_exit(parsed.fatal.c_str());
    help_viewer_run(parsed);
    return true;
}
