/*
 * Turns the program's arguments into one CommandLine record, and packs arguments into a single
 * text and back. The parser reads the tokens in order, sorts each into a switch or the project
 * path, and stops at the first error, leaving its message in the record's fatal field. Rules that
 * depend on several tokens are checked after the loop, so the order of the switches does not
 * matter to them. Relative paths are completed against the working folder that the caller passes
 * in, not the process's own.
 */
#include "app/commands/command_line.h"

#include <cctype>
#include <sys/stat.h>

namespace {

// The loop ends with the shorter text, so the last line has to see both at their end: "ON" does
// not equal "ONE". The casts matter because tolower is undefined for negative char values.
bool equals_ignoring_case(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// A text shorter than the prefix fails at its end.
bool starts_ignoring_case(const std::string& a, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= a.size()
            || std::tolower(static_cast<unsigned char>(a[i]))
                != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_space_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the characters `trimmed` at its ends, then without its enclosing quotes.
std::string trimmed_unquoted(const std::string& text, bool (*trimmed)(char) = is_blank)
{
    size_t first = 0, last = text.size();
    while (first < last && trimmed(text[first]))
        ++first;
    while (last > first && trimmed(text[last - 1]))
        --last;
    std::string out = text.substr(first, last - first);
    // Takes off one enclosing pair, or an opening quote that has no partner; a closing quote alone
    // stays. Blanks inside the quotes survive, because trimming came first.
    if (out.size() >= 2 && out.front() == '"' && out.back() == '"')
        out = out.substr(1, out.size() - 2);
    else if (!out.empty() && out.front() == '"')
        out.erase(0, 1);
    return out;
}

// Paired by index with ACTION_VALUES: both tables need the same order and length, since the parser
// uses the index found here to read the other.
const char* const ACTION_NAMES[] = { "G", "P", "SP", "L", "GPS", "UNINSTALL", "SI", "ALLOW" };
const CommandLineAction ACTION_VALUES[] = {
    CommandLineAction::GENERATE_PLAY,
    CommandLineAction::PLAY,
    CommandLineAction::SHUFFLE_PLAY,
    CommandLineAction::LISTEN,
    CommandLineAction::GENERATE_PLAY_SAVE,
    CommandLineAction::UNINSTALL,
    CommandLineAction::SHELL_INTEGRATION,
    CommandLineAction::ALLOW,
};

// Whether the text after the switch character names a switch of the program at all.
bool switch_name_known(const std::string& name)
{
    // Consulted only for tokens that begin with '/'. A switch added to the parser but not here
    // would still work with '-', but with '/' it would be taken for a project path.
    for (const char* known : { "C", "ONE", "M", "cv_new_version" })
        if (equals_ignoring_case(name, known))
            return true;
    for (const char* known : ACTION_NAMES)
        if (equals_ignoring_case(name, known))
            return true;
    if (name == "?")
        return true;
    // These two need something glued on, so a bare "/PS" counts as a path, while a bare "-PS"
    // reaches the parser's error for an empty song.
    return (starts_ignoring_case(name, "KEYS") && name.size() > 4)
        || (starts_ignoring_case(name, "PS") && name.size() > 2);
}

// Folders count as present too, since stat succeeds for them.
bool path_on_disk(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Replaces the first "%s" only and does not interpret the value, so percent signs typed by the
// user appear as they are.
std::string fill(const char* format, const std::string& value)
{
    std::string out(format);
    const size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

// A song's path glued to "PS", without its enclosing spaces, tabs and quotes. A line break stays: a name
// that holds one, at its end too, is refused by name, never played as the name without it.
std::string song_path_unquoted(const std::string& text)
{
    return trimmed_unquoted(text, is_space_or_tab);
}

// Whether a text is an address ("scheme://..."), which a player takes as it is.
bool is_address(const std::string& text)
{
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0)
        return false;
    for (size_t i = 0; i < scheme; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '+' && text[i] != '-'
            && text[i] != '.')
            return false;
    return std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

// A path made absolute against the working folder.
std::string path_absolute(const std::string& path, const std::string& working_folder)
{
    // Joins the texts without resolving "." or "..": "a.mp3" in "/home/u" becomes "/home/u/a.mp3".
    if (!path.empty() && path.front() == '/')
        return path;
    std::string base = working_folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + path;
}

// The project path made absolute against the working folder, with ".qvp" when it has no extension.
std::string project_path_complete(const std::string& path, const std::string& working_folder)
{
    std::string out = path_absolute(path, working_folder);
    const size_t slash = out.rfind('/');
    const size_t dot = out.rfind('.');
    // A dot counts as an extension only from the second character of the name on. In "/x/a.b" the
    // slash is at 2 and the dot at 4, so nothing is added. "/x/.list" has its dot at 3 and gets
    // ".qvp", as does "/a.b/list", whose dot belongs to the folder.
    if (dot == std::string::npos || dot < slash + 2)
        out += ".qvp";
    return out;
}

} // namespace

CommandLine command_line_parse(
    const std::vector<std::string>& tokens, const std::string& working_folder, const PathExists& exists)
{
    CommandLine line;
    // Without a check from the caller the disk is asked. The reference keeps the temporary alive
    // for the whole function.
    const PathExists& present = exists ? exists : PathExists(path_on_disk);
    bool project_given = false;
    std::string project;
    for (const std::string& raw : tokens) {
        size_t lead = 0;
        while (lead < raw.size() && is_blank(raw[lead]))
            ++lead;
        if (lead == raw.size())
            continue;
        const std::string text = raw.substr(lead);
        // These two are matched in exact case and end the parsing at once; later tokens are not
        // read.
        if (text == "--help" || text == "--version") {
            line.usage = text == "--help";
            line.version = !line.usage;
            return line;
        }
        bool is_switch = text[0] == '-';
        // A leading '/' may start a switch or an absolute path. "/M" is a switch unless something
        // of that name exists on disk.
        if (text[0] == '/')
            is_switch = switch_name_known(text.substr(1)) && !present(text);
        if (!is_switch) {
            if (project_given) {
                line.fatal = COMMAND_LINE_TWO_PROJECTS_TEXT;
                return line;
            }
            // Set even when the token is only a pair of quotes. The project is then empty and no
            // path results, but a second project is still refused.
            project_given = true;
            project = trimmed_unquoted(text);
            continue;
        }
        const std::string name = text.substr(1);
        if (equals_ignoring_case(name, "C")) {
            line.close = true;
        } else if (equals_ignoring_case(name, "ONE")) {
            line.one_instance = true;
        } else if (equals_ignoring_case(name, "M")) {
            line.minimise = true;
        } else if (starts_ignoring_case(name, "KEYS") && name.size() > 4) {
            // Each quote is removed on its own, so one missing partner does no harm. A later KEYS
            // switch replaces an earlier one.
            std::string keys = name.substr(4);
            if (!keys.empty() && keys.front() == '"')
                keys.erase(0, 1);
            if (!keys.empty() && keys.back() == '"')
                keys.pop_back();
            line.keys = keys;
        } else {
            bool chosen = false;
            // Only the first action is accepted. With "-P -G" the second finds the action already
            // taken, matches nothing further down and ends as an invalid switch.
            if (line.action == CommandLineAction::NONE) {
                for (size_t i = 0; i < sizeof ACTION_NAMES / sizeof *ACTION_NAMES && !chosen; ++i)
                    if (equals_ignoring_case(name, ACTION_NAMES[i])) {
                        line.action = ACTION_VALUES[i];
                        line.action_name = ACTION_NAMES[i];
                        chosen = true;
                    }
                if (!chosen && starts_ignoring_case(name, "PS")) {
                    // Blanks inside a path stay; only the enclosing ones and the quotes go.
                    const std::string song = song_path_unquoted(name.substr(2));
                    if (song.empty()) {
                        line.fatal = COMMAND_LINE_PS_EMPTY_TEXT;
                        return line;
                    }
                    line.action = CommandLineAction::PLAY_SONG;
                    line.action_name = "PS";
                    // A relative name reaches the player as a path, never as an option ("-x.mp3").
                    line.song_path = is_address(song) ? song : path_absolute(song, working_folder);
                    chosen = true;
                }
            }
            if (chosen)
                continue;
            if (equals_ignoring_case(name, "cv_new_version")) {
                line.new_version = true;
            } else if (name == "?") {
                line.help = true;
                return line;
            } else {
                // The message shows the name without its switch character; fatal_token keeps the
                // character as typed.
                line.fatal = fill(COMMAND_LINE_INVALID_TEXT, name);
                line.fatal_token = text;
                return line;
            }
        }
    }
    if (project_given && !project.empty()) {
        // Checked here because the two switches may come in either order, and only when there is a
        // project to open.
        if (line.close && line.action == CommandLineAction::LISTEN) {
            line.fatal = COMMAND_LINE_LISTEN_CLOSE_TEXT;
            return line;
        }
        line.project_path = project_path_complete(project, working_folder);
    }
    return line;
}

// The folder comes first, then each token behind a NUL. Program arguments cannot contain a NUL,
// whereas a file name may hold a line break, so this separator never splits a name.
std::string command_line_handover_text(
    const std::string& working_folder, const std::vector<std::string>& tokens)
{
    std::string text = working_folder;
    for (const std::string& token : tokens) {
        text += '\0';
        text += token;
    }
    return text;
}

std::vector<std::string> command_line_handover_split(const std::string& text)
{
    // Text without a NUL is split at line breaks instead.
    const char separator = text.find('\0') != std::string::npos ? '\0' : '\n';
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // Empty parts are kept, so positions stay true and the result holds at least one element,
        // the folder.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}
