/*
 * Turns a request for help into either an opened web address or a started viewer process.
 * help_show is the branching point: a topic that is a web address goes to the shell opener, and
 * anything else goes to viewer_start, which checks the document, settles the caption and path, and
 * builds the argument list through help_viewer_arguments_get. The built-in flag is shared state
 * that decides which program heads that list, so it has to be set before the first help request.
 * The window methods store a document and topic and later pass them to help_show.
 */
#include "framework/window/help_launch.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "framework/platform/process.h"
#include "framework/platform/product_identity.h"
#include "framework/window/window_base.h"

#include <atomic>

namespace {

constexpr int32_t ANSI_CODE_PAGE = 1252;
std::atomic<bool> g_viewer_builtin { false };

bool is_blank(const String& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        uint8_t c = text.byte_at(i);
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            return false;
    }
    return true;
}

// A failed conversion gives an empty string, which callers cannot tell from an empty text.
String wide_of_ansi(const String& text)
{
    String wide;
    if (!string_multibyte_to_wide(text, wide, ANSI_CODE_PAGE))
        wide.clear();
    return wide;
}

String wide_of_ascii(const char* text)
{
    return wide_of_ansi(String(text));
}

// Joins switch and value into one string so that they stay one argument even with spaces: "/c" and
// "My Help" give "/cMy Help".
String concat_wide(const char* prefix, const String& wide)
{
    String out = wide_of_ascii(prefix);
    out.append_wide(wide.data_wide(), wide.length_wide());
    return out;
}

bool extension_is(const String& document, const char* extension)
{
    return path_extension_get_bare(document).compare_nocase(String(extension)) == 0;
}

// Keeps what follows the last '/': for "/opt/help/corvane.yrfc" start ends at 10 and 12 bytes
// remain. Without a slash, start stays 0 and the whole text is kept.
String file_name_of(const String& path)
{
    int32_t start = 0;
    for (int32_t i = 0; i < path.length(); ++i) {
        if (path.byte_at(i) == '/')
            start = i + 1;
    }
    String name = path;
    name.keep_range(start, path.length() - start);
    return name;
}

} // namespace

void help_viewer_builtin_set(bool builtin)
{
    g_viewer_builtin = builtin;
}

String help_viewer_command_get()
{
    String program;
    // The standalone viewer is also the fallback when the program's own file name cannot be read;
    // help_viewer_arguments_get makes the same choice.
    if (!g_viewer_builtin || !program_file_name_get_wide(program))
        return wide_of_ascii("YHELP.EXE");
    String command = wide_of_ascii("\"");
    command.append_wide(program.data_wide(), program.length_wide());
    command.append(wide_of_ascii("\" /help"));
    return command;
}

void help_viewer_arguments_get(
    const String& document_wide, const String& caption_wide, const String& topic_wide, Deque<String>& out)
{
    out.clear();
    String program;
    if (g_viewer_builtin && program_file_name_get_wide(program)) {
        out.add(program);
        out.add(wide_of_ascii("/help"));
    } else {
        out.add(wide_of_ascii("YHELP.EXE"));
    }
    out.add(document_wide);
    // Added even for an empty caption, as a bare "/c"; the topic switch below is left out when
    // blank.
    out.add(concat_wide("/c", caption_wide));
    bool topic_blank = true;
    for (int32_t i = 0; i < topic_wide.length_wide(); ++i) {
        char16_t c = topic_wide.data_wide()[i];
        if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t')
            topic_blank = false;
    }
    if (!topic_blank)
        out.add(concat_wide("/k", topic_wide));
}

namespace {

// Starts the viewer on a compiled document with its caption (blank: the document's own) and, when not
// empty, one last switch argument (the topic's "/k" or the topic list's "/t").
bool viewer_start(const String& document, const String& caption, const String& last_argument_wide)
{
    if (is_blank(document))
        return false;
    if (extension_is(document, "hlp")) {
        // WinHelp does not exist on Linux.
        last_error_set(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (!extension_is(document, "yrfc"))
        return false;
    String caption_text = caption;
    if (is_blank(caption_text)) {
        // Only the file name is compared, without regard to case, so the framework's document is
        // recognised in whatever directory it lies.
        if (file_name_of(document).compare_nocase(String(FRAMEWORK_HELP_DOCUMENT)) == 0) {
            caption_text = "Corvane Help";
        } else {
            const char* product = product_identity().product_name;
            caption_text = product ? product : "";
            caption_text.append(String(" Help"));
        }
    }
    String path_wide;
    if (!path_to_wide(document, path_wide, ANSI_CODE_PAGE))
        return false;
    // A path that does not start at the root is taken relative to the program's directory, not the
    // current one.
    if (path_wide.length_wide() == 0 || path_wide.data_wide()[0] != u'/') {
        String resolved = program_directory_get_wide();
        path_append_wide(resolved, path_wide);
        path_wide = resolved;
    }
    Deque<String> arguments;
    // The topic is passed empty here because the caller has already built the last switch, which
    // may be "/t" instead of "/k".
    help_viewer_arguments_get(path_wide, wide_of_ansi(caption_text), String(), arguments);
    if (last_argument_wide.length_wide() > 0)
        arguments.add(last_argument_wide);
    return process_run_arguments_wide(arguments, 0, program_directory_get_wide(), nullptr)
        != PROCESS_NOT_STARTED;
}

} // namespace

bool help_show(os::WindowHandle, const String& document, const String& topic, const String& caption)
{
    // Tested before the document is looked at, so a web topic opens even when the document is
    // empty.
    if (cstr_is_url(topic.data())) {
        String target = wide_of_ansi(topic);
        return shell_open_wide(target, String());
    }
    return viewer_start(
        document, caption, is_blank(topic) ? String() : concat_wide("/k", wide_of_ansi(topic)));
}

bool help_topic_list_show(const String& document, const String& list_path)
{
    String list_wide;
    if (is_blank(list_path) || !path_to_wide(list_path, list_wide, ANSI_CODE_PAGE))
        return false;
    return viewer_start(document, String(), concat_wide("/t", list_wide));
}

void framework_help_topic_set(WindowBase& window, const String& topic)
{
    window.help_topic_set(String(FRAMEWORK_HELP_DOCUMENT), topic);
}

bool framework_help_show(WindowBase* window, const String& topic)
{
    // The window may be null or already gone; the handle is read only after the validity check.
    os::WindowHandle owner = WindowBase::is_valid(window) ? window->handle_get() : os::WindowHandle {};
    return help_show(owner, String(FRAMEWORK_HELP_DOCUMENT), topic, String());
}

void WindowBase::help_topic_set(const String& document, const String& topic)
{
    m_help_document = document;
    m_help_topic = topic;
}

void WindowBase::help_default_show()
{
    (void)help_show(m_handle, m_help_document, m_help_topic, String());
}
