/*
 * Turns rows, albums, paths and plain text into something a media player can open, then hands it
 * over. Song requests are first reduced to paths, and paths that hold a line break are refused or
 * left out; play_text and play_text_ansi then choose between passing on one file and writing a
 * playlist. The last step is player_launch or player_launch_ansi, which send to a remote copy
 * through s_remote or start a local program through s_runner. Both pointers are process-wide, so a
 * runner or sender installed once serves each Playback object. Playback holds references to the
 * library and the options, so pick counts, ratings and repetition records change in the caller's
 * own data.
 */
#include "app/playlist/playing.h"

#include "app/library/app_options.h"
#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "app/playlist/guarded_file.h"
#include "framework/core/code_page.h"
#include "framework/core/random.h"
#include "framework/persistence/user_notice.h"
#include "framework/platform/file_object.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/folders.h"
#include "framework/platform/last_error.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/path.h"
#include "framework/platform/process.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True means that the program was started, not that it played anything: without a group, whatever
// result other than PROCESS_NOT_STARTED counts as success.
bool default_runner(const std::vector<std::string>& arguments, ProcessGroup* group)
{
    if (group)
        return group->start(arguments);
    return process_run_argv(arguments, 0, String(), nullptr) != PROCESS_NOT_STARTED;
}

// Extensions of the files a media player plays: sound formats and playlists.
constexpr std::string_view PLAYABLE_EXTENSIONS[] = {
    ".mp3",
    ".mp2",
    ".mpa",
    ".flac",
    ".wav",
    ".ogg",
    ".oga",
    ".opus",
    ".m4a",
    ".aac",
    ".wma",
    ".ape",
    ".mpc",
    ".wv",
    ".aif",
    ".aiff",
    ".aifc",
    ".mid",
    ".midi",
    ".mka",
    ".ac3",
    ".dts",
    ".au",
    ".spx",
    ".tta",
    ".alac",
    ".m3u",
    ".m3u8",
    ".pls",
    ".xspf",
    ".wpl",
    ".asx",
};

// The names a playlist is written to.
constexpr std::u16string_view PLAYLIST_EXTENSIONS[] = { u".m3u", u".m3u8" };

// A file larger than this is taken for a playlist only by its header.
constexpr size_t PLAYLIST_CHECK_MAX = size_t(16) << 20;
// Used twice: playlist_bytes_are_playlist accepts content that starts with it, and
// PLAYLIST_FILE_KIND carries it for files too large to be examined line by line.
constexpr std::string_view PLAYLIST_HEADER = "#EXTM3U";

// Folds only the ASCII letters of text, so end must already be in lower case: "Song.MP3" matches
// ".mp3", but an end of ".MP3" would match nothing. The length test comes first because the
// subtraction after it would wrap for a shorter text.
bool ends_with_nocase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    text = text.substr(text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// Never null, since player_runner_set puts the default in place of a null runner; player_launch
// therefore calls it without a test.
PlayerRunner s_runner = &default_runner;
// Null until a sender is installed. The launch methods test it together with use_remote and fall
// back to local playing without it.
RemotePlaySender s_remote = nullptr;

void message_show(const String& text_utf8, const char* caption)
{
    user_notice_show(text_utf8, String(caption), NOTICE_ERROR);
}

void message_show(const char* text, const char* caption)
{
    message_show(String(text), caption);
}

String utf8_string(const std::string& bytes)
{
    String out;
    out.assign_bytes(bytes.data(), int32_t(bytes.size()));
    return out;
}

// A narrow path ('|' marks UTF-8, else Windows-1252) as UTF-16.
String wide_of_narrow_path(const String& narrow)
{
    // A text that path_to_wide refuses is still decoded as plain Windows-1252, so that the caller
    // has a name to launch or to put into a message.
    String wide;
    if (!path_to_wide(narrow, wide, CODE_PAGE_WINDOWS_1252))
        multibyte_to_wide(narrow.data(), narrow.length(), wide, CODE_PAGE_WINDOWS_1252);
    return wide;
}

bool text_is_ascii(const String& text_wide)
{
    // Looks at UTF-16 units: both halves of a surrogate pair are above 127, so characters outside
    // the basic plane fail as well. An empty text counts as ASCII.
    for (char16_t unit : wide_view(text_wide))
        if (unit > 127)
            return false;
    return true;
}

// The text between the blanks at both ends, and whether it holds a line break.
bool is_one_line(std::u16string_view trimmed)
{
    return !path_breaks_line(trimmed);
}

// A file whose name no player can be handed: the name is what the message is about.
void unsafe_name_show(const String& path_wide)
{
    // The name is shown with its control characters escaped, since the character that caused the
    // refusal would otherwise be invisible or break up the message.
    const std::u16string text
        = u"The file \"" + wide_controls_escaped(wide_view(path_wide)) + u"\" " + PLAY_UNSAFE_NAME_TEXT;
    message_show(utf8_string(utf8_from_wide(wide_string(text))), "Error");
}

// Gives the modification time in nanoseconds since the epoch, or 0 when stat fails. In the
// ascending sort of album_songs_get, a file that cannot be read therefore comes before files with
// ordinary times.
int64_t file_time_get(const String& path_wide)
{
    struct stat info { };
    if (stat(utf8_from_wide(path_wide).c_str(), &info) != 0)
        return 0;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The number a file name starts with, 0 when none.
int64_t leading_number(std::u16string_view name)
{
    int64_t value = 0;
    // The bound on value is tested before each digit is added, so the largest result is
    // 9999999999, which an int64_t holds easily; further digits are ignored. "07 - Name" gives 7,
    // and "00" gives 0, the same as a name without a number.
    for (size_t i = 0; i < name.size() && name[i] >= u'0' && name[i] <= u'9' && value < 1000000000; ++i)
        value = value * 10 + (name[i] - u'0');
    return value;
}

// A hand-over that could not start: the heading, the program with the system's reason (the last error),
// and where to choose another (UTF-8).
String launch_failure_text(const char* heading, const std::string& program, const char* advice)
{
    // Read before anything else, because later calls could replace the last error of the failed
    // start.
    const String reason = last_error_text_get();
    std::string text = PLAY_PROGRAM_FAILED_TEXT;
    const size_t at = text.find("%s");
    text.replace(at, 2, program);
    // The second search begins behind the inserted program name, so a "%s" inside that name is not
    // taken for the place of the reason. Both searches rely on PLAY_PROGRAM_FAILED_TEXT holding
    // two "%s", the program first.
    text.replace(
        text.find("%s", at + program.size()), 2, std::string(reason.data(), size_t(reason.length())));
    return utf8_string(std::string(heading) + text + "\r\n\r\n" + advice);
}

// What a job's playlist name has after "playlist": "-<project's name>-<eight hexadecimal digits of a
// digest of the project's whole path>", so that two projects of one name in two folders have two
// files. The project's name loses its extension, any control character becomes '_' (a player is handed
// no such name), and it is cut to 64 units.
std::u16string job_playlist_name_part(const String& project_wide)
{
    constexpr size_t NAME_MOST = 64;
    std::u16string name(wide_view(path_file_name_get_wide(project_wide)));
    // Only the last extension goes: "a.b.c" becomes "a.b". A dot at the very start is no
    // extension, so a name such as ".list" is kept whole.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    // If the 64th unit is the first half of a surrogate pair, the name is cut to 63 units, as half
    // a pair has no valid UTF-8 form.
    if (name.size() > NAME_MOST) {
        // Never between the two halves of a surrogate pair.
        const bool high_half = name[NAME_MOST - 1] >= 0xD800 && name[NAME_MOST - 1] <= 0xDBFF;
        name.resize(high_half ? NAME_MOST - 1 : NAME_MOST);
    }
    for (char16_t& unit : name)
        if (unit < 0x20 || unit == 0x7F)
            unit = u'_';
    // The digest is taken over the full path and not over the shortened name, so projects whose
    // names become equal through the cut or the '_' replacement still get different tags. Of the
    // 32 digits of an MD5 digest the first eight are used.
    const std::string path = utf8_from_wide(project_wide);
    MD5_Digest digest;
    const String hex = digest.hex_digest_of(path.data(), int32_t(path.size()));
    std::u16string tag;
    for (int32_t i = 0; i < 8 && i < hex.length(); ++i)
        tag += char16_t(hex.data()[i]);
    return u"-" + name + u"-" + tag;
}

} // namespace

PlayerRunner player_runner_set(PlayerRunner runner)
{
    PlayerRunner previous = s_runner;
    s_runner = runner ? runner : &default_runner;
    return previous;
}

void remote_play_sender_set(RemotePlaySender sender)
{
    s_remote = sender;
}

// ---- Playlist files ----

String playlist_path_get_wide(const AppOptions& options, bool utf8)
{
    // For a job, playlist_write takes just the folder from this path: the file itself is created
    // from job_playlist_stem with the run's digits added.
    if (!options.override_playlist) {
        String folder = app_data_product_directory_get_wide();
        std::u16string name = u"playlist";
        if (!options.job_project.is_empty())
            name += job_playlist_name_part(options.job_project);
        name += utf8 ? u".m3u8" : u".m3u";
        return path_join_wide(folder, wide_string(name));
    }
    std::u16string path(wide_view(options.playlist_filepath));
    // Compares without regard to case over UTF-16 units, and hides the byte-string function of the
    // same name within this method.
    const auto ends_with_nocase = [&](std::u16string_view end) {
        return path.size() >= end.size()
            && wide_equals_nocase(std::u16string_view(path).substr(path.size() - end.size()), end);
    };
    // The two extensions differ by the final '8', so one unit is added or removed: "Mix.m3u"
    // becomes "Mix.m3u8" for UTF-16 text, and "Mix.M3U8" becomes "Mix.M3U" for narrow text. A path
    // with another ending passes unchanged and is left to guarded_file_replace to judge.
    if (utf8 && ends_with_nocase(u".m3u"))
        path += u'8';
    else if (!utf8 && ends_with_nocase(u".m3u8"))
        path.pop_back();
    return wide_string(path);
}

// The empty result is a signal: playlist_write then replaces one fixed file instead of creating a
// run file, and job_playlist_file_is answers false. The prefix must agree with the name built in
// playlist_path_get_wide.
std::u16string job_playlist_stem(const AppOptions& options)
{
    if (options.override_playlist || options.job_project.is_empty())
        return std::u16string();
    return u"playlist" + job_playlist_name_part(options.job_project);
}

bool job_playlist_file_is(const AppOptions& options, std::string_view name)
{
    String native;
    // The stem is converted to the bytes used on disk because the name to compare comes in that
    // form; a stem that cannot be converted matches no file.
    const std::u16string stem = job_playlist_stem(options);
    if (stem.empty() || !path_wide_to_native(wide_string(stem), native))
        return false;
    // A run's own file, not the one file a project kept before ("<stem>.m3u8").
    const std::string_view stem_native(native.data(), size_t(native.length()));
    // The length test must stay first, as it makes the index behind the stem valid. That position
    // holds '.' in "<stem>.m3u8" and '-' in a run file.
    return name.size() > stem_native.size() && name[stem_native.size()] == '-'
        && guarded_run_file_name_is(name, stem_native, PLAYLIST_EXTENSIONS);
}

String playlist_path_get(const AppOptions& options)
{
    String narrow;
    wide_to_path(playlist_path_get_wide(options, false), narrow, CODE_PAGE_WINDOWS_1252);
    return narrow;
}

// Puts the header in place, then copies the text unit by unit, rewriting line ends and looking
// closely at the first unit of each later line. For example "a.mp3\n#1.mp3\n" becomes
// "#EXTM3U\r\na.mp3\r\n./#1.mp3\r\n".
std::string playlist_file_bytes(const String& text, bool wide)
{
    // Both files hold the names as the system has them on disk, UTF-8: the narrow text's lines are
    // narrow path forms (Windows-1252, or '|' and UTF-8).
    std::u16string units(wide_view(wide ? text : wide_from_path_lines(text)));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The inserted header brings its own line end, so the first line of the text goes
    // through the '#' check like the others.
    if (units.rfind(u"#EXTM3U", 0) != 0)
        units.insert(0, u"#EXTM3U\r\n");
    std::u16string lines;
    lines.reserve(units.size() + 16);
    bool line_start = false; // the header line is the one line that starts with '#' on purpose
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // CR LF and LF CR are each taken as one line end, so a pair does not turn into two. Two LF
        // in a row remain two line ends and keep their blank line.
        if (unit == u'\r') {
            lines += u"\r\n";
            if (i + 1 < units.size() && units[i + 1] == u'\n')
                ++i;
            line_start = true;
        } else if (unit == u'\n') {
            lines += u"\r\n";
            if (i + 1 < units.size() && units[i + 1] == u'\r')
                ++i;
            line_start = true;
        } else {
            // Every other line names a file or describes the file after it ("#EXTINF:"): a file whose
            // name starts with '#' would read as a comment.
            if (line_start && unit == u'#') {
                // On the last line the search finds no line end and returns npos, which the
                // minimum turns into the length of the text. The whole line is needed because only
                // a complete description may keep its '#': "#EXTINF:215,Title" stays, while
                // "#EXTINF:x" gets "./" in front.
                const size_t end = std::min(units.find_first_of(u"\r\n", i), units.size());
                const String line = wide_string(std::u16string_view(units).substr(i, end - i));
                if (!playlist_extinf_line_is_valid(utf8_from_wide(line)))
                    lines += u"./";
            }
            lines += unit;
            line_start = false;
        }
    }
    return utf8_from_wide(wide_string(lines));
}

bool playlist_extinf_line_is_valid(std::string_view line)
{
    constexpr std::string_view TAG = "#EXTINF:";
    if (line.substr(0, TAG.size()) != TAG)
        return false;
    line.remove_prefix(TAG.size());
    // A leading minus is stepped over, which admits "-1" for an unknown length. Taking a
    // one-character piece instead of the first character also works when nothing follows the tag.
    size_t i = line.substr(0, 1) == "-" ? 1 : 0;
    // Moves i past a run of digits and tells whether there was at least one, so that "12." and
    // ".5" are both refused. For "-1,Radio" i starts at 1, stops at 2 on the comma, and the title
    // is "Radio".
    const auto digits = [&] {
        const size_t first = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            ++i;
        return i > first;
    };
    if (!digits())
        return false;
    if (i < line.size() && line[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i >= line.size() || line[i] != ',')
        return false;
    // i is at the comma, so i + 1 is at most the length of the line, which substr permits; a comma
    // at the very end gives an empty title, accepted without a further check.
    const std::string_view title = line.substr(i + 1);
    return title.empty() || path_text_is_safe(title);
}

bool playable_name_is(std::string_view name)
{
    // Judges by the ending alone and opens no file. The entries of the table must be in lower
    // case, as ends_with_nocase folds only the name.
    return std::any_of(std::begin(PLAYABLE_EXTENSIONS), std::end(PLAYABLE_EXTENSIONS),
        [&](std::string_view extension) { return ends_with_nocase(name, extension); });
}

// Guards an existing file from being overwritten: after the header test a single line that names
// no file is enough to answer false. Empty content and blank lines leave the answer true.
bool playlist_bytes_are_playlist(std::string_view bytes)
{
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // The mark is skipped for the check, although playlist_file_bytes writes none, so that a list
    // saved with one by another program is still recognised.
    if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        bytes.remove_prefix(BYTE_ORDER_MARK.size());
    if (bytes.substr(0, PLAYLIST_HEADER.size()) == PLAYLIST_HEADER)
        return true;
    const auto names_a_file = [](std::string_view line) {
        const size_t scheme = line.find("://");
        const bool address = scheme != std::string_view::npos && scheme > 0
            && std::all_of(line.begin(), line.begin() + std::ptrdiff_t(scheme), [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
               });
        return path_text_is_safe(line) && (line.front() == '/' || address || playable_name_is(line));
    };
    size_t start = 0;
    while (start < bytes.size()) {
        // Each CR and LF ends a line by itself, so CR LF yields an extra empty line, which is
        // passed over below. Without a further line end the minimum gives the end of the bytes,
        // and start then moves beyond it and ends the loop.
        const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.empty() && !names_a_file(line))
            return false;
    }
    return true;
}

namespace {

// Describes to guarded_file_replace which targets a playlist may replace. It is used for the fixed
// file only; a job's run file is created new and has no earlier content to examine.
const GuardedFileKind PLAYLIST_FILE_KIND { "playlist", PLAYLIST_EXTENSIONS, ".m3u or .m3u8",
    &playlist_bytes_are_playlist, PLAYLIST_CHECK_MAX, PLAYLIST_HEADER };

// Shared by both public writers; wide selects how the text is read as well as the extension. The
// bytes are complete before a file is touched, and out_path is assigned only after a successful
// write, so on failure the caller's value stays as it was.
bool playlist_write(const String& text, bool wide, const AppOptions& options, String& out_path)
{
    const std::u16string_view check = wide ? wide_view(text) : std::u16string_view();
    const bool blank = wide ? wide_is_blank(check)
                            : std::all_of(text.data(), text.data() + text.length(),
                                [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
    if (blank)
        return false;
    const std::string bytes = playlist_file_bytes(text, wide);
    String path = playlist_path_get_wide(options, wide);
    String error;
    bool written = false;
    const std::u16string stem = job_playlist_stem(options);
    // An empty stem means the window's options or an overridden location: one file, replaced each
    // time.
    if (stem.empty()) {
        written = guarded_file_replace(path, bytes, PLAYLIST_FILE_KIND, error);
    } else {
        // A job's list is a file of its own, which no later job replaces; the project's lists of earlier
        // jobs go once no player can still be about to open them.
        const String folder = path_directory_get_wide(path);
        String made;
        written = guarded_run_file_create(folder, stem, wide ? u".m3u8" : u".m3u", bytes, made, error);
        if (written) {
            // Until here path was the name without the run's digits, which is also what a failure
            // message shows. The caller must get the name really created, because that is what the
            // player opens. Old lists are removed only after the new one exists, and the outcome
            // of that clean-up does not affect the play.
            path = made;
            (void)guarded_run_files_expire(
                folder, stem, PLAYLIST_EXTENSIONS, JOB_PLAYLISTS_KEPT, JOB_PLAYLIST_KEEP_SECONDS);
        }
    }
    if (!written) {
        String text_utf8("Failed to save the playlist to \"");
        text_utf8.append(utf8_string(utf8_from_wide(path)));
        text_utf8.append_cstrs("\".\r\n\r\n", nullptr);
        text_utf8.append(error);
        message_show(text_utf8, "Error");
        return false;
    }
    out_path = path;
    return true;
}

} // namespace

bool playlist_m3u8_write(const String& text_wide, const AppOptions& options, String& out_path)
{
    return playlist_write(text_wide, true, options, out_path);
}

bool playlist_m3u_write(const String& text_narrow, const AppOptions& options, String& out_path)
{
    return playlist_write(text_narrow, false, options, out_path);
}

// ---- Fresh picks ----

double FreshPick::score() const
{
    // Equal to (rating / (picks + 20)) to the power 1.8: a higher rating raises the score and more
    // picks lower it. With rating 80, a song without picks scores 4^1.8, about 12.1, and one with
    // 20 picks 2^1.8, about 3.5. The added 20 keeps the base above zero for songs without picks
    // and softens the effect of the first few.
    return std::pow(double(rating), 1.8) * std::pow(double(picks + 20), -1.8);
}

void fresh_picks_sort(std::vector<FreshPick>& picks, bool ascending)
{
    // Equal scores are ordered by a coin drawn once per record for this sort: a comparison that
    // answered at random would not be an ordering at all.
    struct Ranked {
        double score;
        uint64_t tie;
        FreshPick pick;
    };
    // Scores and ties are computed once and sorted together with their records, so the comparison
    // sees fixed values however often it asks, as std::sort requires.
    std::vector<Ranked> ranked;
    ranked.reserve(picks.size());
    for (const FreshPick& pick : picks)
        ranked.push_back({ pick.score(), random_next64(), pick });
    // The direction applies to the scores alone; the random ties are compared the same way in both
    // cases, which makes no difference to their effect.
    std::sort(ranked.begin(), ranked.end(), [ascending](const Ranked& a, const Ranked& b) {
        if (a.score != b.score)
            return ascending ? a.score < b.score : a.score > b.score;
        return a.tie < b.tie;
    });
    for (size_t i = 0; i < picks.size(); ++i)
        picks[i] = ranked[i].pick;
}

// ---- Hand-over ----

bool Playback::player_launch(const String& path_wide, bool single)
{
    // Tries the remote copy first, then checks the name, then starts the desktop opener or the
    // chosen player. The single flag matters only for the remote case; locally a song and a
    // playlist are both just a path in the arguments.
    if (wide_is_blank(wide_view(path_wide)))
        return false;
    // A copy running as the server plays locally even with use_remote set, so a command is not
    // sent onward.
    if (m_options.use_remote && !m_options.running_as_server && s_remote) {
        if (single)
            return s_remote("<PLAY SINGLE W>", utf8_string(utf8_from_wide(path_wide)));
        // For a list the content of the file is sent, not its path, as the path belongs to this
        // machine. When it cannot be read, nothing is sent.
        FileObject file;
        String content;
        if (file.open_wide(path_wide, FILE_OPEN_EXISTING | FILE_NO_WRITE) != FILE_OK
            || !file.read_all(content)) {
            String text("Failed to load file:\r\n");
            text.append(utf8_string(utf8_from_wide(path_wide)));
            message_show(text, "Error");
            return false;
        }
        return s_remote("<PLAY LIST W>", content);
    }
    const std::string path = utf8_from_wide(path_wide);
    // A name the system would cut short, or with characters that change what the player reads from it,
    // is not handed over: no player would do better, so the name is what the message is about.
    if (!path_text_is_safe(path)) {
        unsafe_name_show(path_wide);
        return false;
    }
    if (!m_options.use_player) {
        // On failure the message must be built directly after the runner returns, because
        // launch_failure_text reads the last error. The same holds for the chosen player below.
        if (s_runner({ PLAY_DESKTOP_OPENER, path }, player_group))
            return true;
        message_show(launch_failure_text(PLAY_FAILED_OPEN_TEXT, PLAY_DESKTOP_OPENER, PLAY_OPENER_ADVICE_TEXT),
            "Error");
        return false;
    }
    // The whole trimmed setting becomes the first argument, so blanks inside a program's path need
    // no quoting, and options typed after the name would be taken as part of it.
    const std::string player = utf8_from_wide(wide_string(wide_trim(wide_view(m_options.player))));
    if (player.empty()) {
        message_show(String((std::string(PLAY_FAILED_PLAYER_TEXT) + PLAY_NO_PLAYER_TEXT).c_str()), "Error");
        return false;
    }
    // The callback is optional and is asked after a player is known to be set but before it
    // starts. A refusal ends the play without a message from here.
    if (m_options.player_allowed && !m_options.player_allowed())
        return false;
    if (s_runner({ player, path }, player_group))
        return true;
    message_show(launch_failure_text(PLAY_FAILED_PLAYER_TEXT, player, PLAY_PLAYER_ADVICE_TEXT), "Error");
    return false;
}

bool Playback::player_launch_ansi(const String& path_narrow, bool single)
{
    // Differs from player_launch in the remote case only: the tags have no "W" and the payload
    // stays narrow. Local playing widens the path and goes through player_launch, so the name
    // check and the failure messages exist once.
    if (m_options.use_remote && !m_options.running_as_server && s_remote && single)
        return s_remote("<PLAY SINGLE>", path_narrow);
    if (m_options.use_remote && !m_options.running_as_server && s_remote) {
        FileObject file;
        String content;
        if (file.open(path_narrow, FILE_OPEN_EXISTING | FILE_NO_WRITE) != FILE_OK
            || !file.read_all(content)) {
            String text("Failed to load file:\r\n");
            text.append(utf8_string(utf8_from_wide(wide_of_narrow_path(path_narrow))));
            message_show(text, "Error");
            return false;
        }
        return s_remote("<PLAY LIST>", content);
    }
    // Remote playing is switched off around the call so that player_launch stays on its local
    // route. m_options refers to the caller's options, so the former value has to be put back
    // before returning.
    const bool remote = m_options.use_remote;
    m_options.use_remote = false;
    const bool played = player_launch(wide_of_narrow_path(path_narrow), single);
    m_options.use_remote = remote;
    return played;
}

bool Playback::play_text(const String& text_wide)
{
    // ASCII text loses nothing in narrow form, so it takes that route and ends up in a ".m3u"
    // file; other text that needs a list gets a ".m3u8" file.
    if (text_is_ascii(text_wide)) {
        String narrow;
        narrow.assign_narrowed_string(text_wide);
        return play_text_ansi(narrow);
    }
    const std::u16string_view trimmed = wide_trim(wide_view(text_wide));
    // One line is passed on as the file itself, without the blanks around it, unless always_m3u
    // asks for a list even then.
    if (!m_options.always_m3u && is_one_line(trimmed))
        return player_launch(wide_string(trimmed), true);
    String path;
    if (!playlist_m3u8_write(text_wide, m_options, path))
        return false;
    // Set before the launch, so last_playlist_path names the written file even when the player
    // cannot be started.
    m_last_playlist = path;
    return player_launch(path, false);
}

bool Playback::play_text_ansi(const String& text_narrow)
{
    String trimmed = text_narrow;
    trimmed.trim_start();
    trimmed.trim_end();
    // A negative result means that no line break remains after trimming, so the text is a single
    // path.
    if (!m_options.always_m3u && trimmed.find_first_of("\r\n") < 0)
        return player_launch_ansi(trimmed, true);
    String path;
    if (!playlist_m3u_write(text_narrow, m_options, path))
        return false;
    m_last_playlist = path;
    // The songs' text is narrow, but the path of the playlist file need not be: its folder may
    // hold other characters. The path is therefore converted separately for player_launch_ansi,
    // which widens it again.
    String narrow_path;
    wide_to_path(path, narrow_path, PATH_CODE_PAGE_MARKED);
    return player_launch_ansi(narrow_path, false);
}

void songs_line_break_show(const std::vector<String>& paths_wide)
{
    // Does nothing for an empty list, so callers pass on whatever was taken out without testing it
    // first.
    if (!paths_wide.empty())
        message_show(utf8_string(utf8_from_wide(songs_line_break_text(paths_wide))), "Error");
}

bool Playback::play_lines(const std::vector<String>& paths_wide)
{
    // Works on a copy because paths_breaking_lines_take removes entries from the vector it is
    // given. The paths that remain are still played after the message.
    std::vector<String> paths = paths_wide;
    songs_line_break_show(paths_breaking_lines_take(paths));
    if (paths.empty())
        return false;
    String text;
    for (const String& path : paths) {
        text.append(path);
        text.append_wide(u"\r\n", 2);
    }
    return play_text(text);
}

bool Playback::song_text_play(const String& file_text_wide)
{
    // A song kept in several files is handed over as its files, one line each, never as one path.
    std::vector<String> paths;
    song_paths_split(file_text_wide, paths);
    if (paths.empty())
        return false;
    // All paths are checked before anything is handed over, so a song in several files is refused
    // whole; play_lines by contrast drops the unfit path and plays the rest.
    for (const String& path : paths)
        if (path_breaks_line(wide_view(path))) {
            unsafe_name_show(path);
            return false;
        }
    if (paths.size() == 1)
        return play_text(paths.front());
    return play_lines(paths);
}

bool Playback::song_file_play(const String& path_wide)
{
    const std::u16string_view path = wide_view(path_wide);
    if (path.empty())
        return false;
    // One file, whatever else its name holds (a ';', blanks at its ends): only a line break keeps it
    // from every player, as one line of a playlist or as an argument that a player reads as two.
    if (path_breaks_line(path)) {
        unsafe_name_show(path_wide);
        return false;
    }
    if (m_options.always_m3u)
        return play_text(path_wide);
    // Goes straight to the launch methods, since play_text would trim blanks that belong to the
    // file's name.
    if (text_is_ascii(path_wide)) {
        String narrow;
        narrow.assign_narrowed_string(path_wide);
        return player_launch_ansi(narrow, true);
    }
    return player_launch(path_wide, true);
}

// ---- Song Table rows ----

bool Playback::song_row_play(int32_t row)
{
    SongTable& table = m_library.songs;
    // The pick is counted before the play is tried, so it stands even if the player does not
    // start. The repetition record below likewise does not depend on the result.
    if (m_options.play_increments_picks)
        table.picks_increment(row);
    const String file = table.row(row).file;
    const bool played = song_text_play(file);
    if (m_options.play_affects_repetition) {
        // A song in several files is remembered by its first path: "a.mp3;b.mp3" is recorded as
        // "a.mp3". Without a ';' the search gives npos and the whole text is taken.
        const String first = wide_string(wide_trim(wide_view(file).substr(0, wide_view(file).find(u';'))));
        m_library.repetition.file_record(first, m_options, table.count());
        m_library.repetition.album_name_test(first, m_options);
    }
    return played;
}

String song_missing_text(const String& path_wide)
{
    return wide_string(u"The song \"" + std::u16string(wide_view(path_wide)) + u"\" does not exist.");
}

bool Playback::selection_play(const std::vector<int32_t>& rows)
{
    SongTable& table = m_library.songs;
    std::vector<String> paths;
    // Collects the paths of all rows in the order given, counting a pick per row and not per path.
    // The counts are raised before it is known whether anything can be played.
    for (int32_t row : rows) {
        std::vector<String> row_paths;
        song_paths_split(table.row(row).file, row_paths);
        if (m_options.play_increments_picks)
            table.picks_increment(row);
        paths.insert(paths.end(), row_paths.begin(), row_paths.end());
    }
    // Reached without rows, but also when none of the rows' "File" texts yields a path.
    if (paths.empty()) {
        message_show(
            "Please select one or more songs first.  You may select multiple songs by holding down the CTRL "
            "or SHIFT key while clicking.",
            "Error");
        return false;
    }
    // Records each path of the selection, whereas song_row_play records just the first path of its
    // row.
    if (m_options.play_affects_repetition)
        for (const String& path : paths)
            m_library.repetition.file_record(path, m_options, table.count());
    if (paths.size() > 1)
        return play_lines(paths);
    struct stat info { };
    // Only a single song played locally is looked up on disk. Several paths go out as a list
    // unchecked, and with use_remote on the file is not looked for here.
    if (!m_options.use_remote && stat(utf8_from_wide(paths.front()).c_str(), &info) != 0) {
        // The callback replaces the plain message; the result is false either way and no player is
        // started.
        if (missing_song_report) {
            missing_song_report(paths.front());
            return false;
        }
        message_show(utf8_string(utf8_from_wide(song_missing_text(paths.front()))), "Play Selected");
        return false;
    }
    return play_text(paths.front());
}

bool Playback::row_qualifies(int32_t row, bool unrated) const
{
    const SongRow& r = m_library.songs.row(row);
    if (r.hidden)
        return false;
    // A song is unrated when its first rating is empty, or its second one while two ratings are in
    // use. Empty and 0 are different states: the test below looks for a rating of exactly 0 in the
    // column in use.
    if (unrated)
        return r.rating1 == SONG_NUMBER_EMPTY || (!m_options.one_rating && r.rating2 == SONG_NUMBER_EMPTY);
    return m_library.songs.rating_raw_get(row, m_options.rating_column()) == 0;
}

int32_t Playback::random_row_play(bool unrated)
{
    const int32_t count = m_library.songs.count();
    // Returns without a message, and keeps the remainder operations below from dividing by zero.
    if (count == 0)
        return -1;
    int32_t probe = 0;
    // Up to twice as many random probes as there are rows find a match quickly when many rows
    // qualify. Each probe adds a random step to the last position and wraps at the end of the
    // table.
    for (int32_t i = 0; i < 2 * count; ++i) {
        probe = (probe + random_below(count)) % count;
        if (row_qualifies(probe, unrated)) {
            song_row_play(probe);
            return probe;
        }
    }
    // The probes may miss a rare match, so one pass from a random start then visits every row
    // once: with 5 rows and start 3 the order is 3, 4, 0, 1, 2. The message that follows therefore
    // means that no row qualifies.
    const int32_t start = random_below(count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = (start + i) % count;
        if (row_qualifies(row, unrated)) {
            song_row_play(row);
            return row;
        }
    }
    if (unrated)
        user_notice_show(
            String("Congratulations, all songs are rated."), String("Play Unrated Song"), NOTICE_INFORMATION);
    else
        user_notice_show(String("There are no songs with a zero rating."), String("Play Zero Rated Song"),
            NOTICE_INFORMATION);
    return -1;
}

int32_t Playback::unrated_song_play()
{
    return random_row_play(true);
}

int32_t Playback::zero_rated_song_play()
{
    return random_row_play(false);
}

int32_t Playback::fresh_song_play()
{
    SongTable& table = m_library.songs;
    std::vector<FreshPick> picks;
    for (int32_t row = 0; row < table.count(); ++row) {
        // Hidden and bad songs are left out, and so is a rating of 0 or less, which would give
        // score() nothing to rank.
        const int32_t rating = table.rating_get(row, m_options.rating_column());
        if (table.row(row).hidden || table.row(row).bad || rating <= 0)
            continue;
        picks.push_back({ row, rating, table.picks_get(row) });
    }
    if (picks.empty())
        return -1;
    fresh_picks_sort(picks, false);
    const int32_t n = int32_t(picks.size());
    for (int32_t tries = 0;; ++tries) {
        // The first 3000 tries stay near the top: x is at most 0.25 and 0.25^3.1 is about 0.0136,
        // so with 1000 songs the index is at most 14, and with 10 songs it is 0. Later tries use 4
        // * x and reach over the whole list. The clamp is needed because rounding can give n
        // itself, one past the last index.
        const double x = random_between(0.0, 0.25);
        const double y = tries < 3000 ? std::pow(x, 3.1) : 4.0 * x;
        const int32_t index = std::clamp(int32_t(std::round(n * y)), 0, n - 1);
        const int32_t row = picks[size_t(index)].row;
        // After 5000 tries the repetition tests are dropped and the next candidate is played,
        // which guarantees that the loop ends even when every song was played recently.
        if (tries < 5000) {
            const String& file = table.row(row).file;
            if (m_options.prevent_repetition && m_library.repetition.file_test(file))
                continue;
            if (m_library.repetition.album_name_test(song_first_path(file), m_options))
                continue;
        }
        song_row_play(row);
        return row;
    }
}

// ---- Albums ----

std::vector<String> Playback::artists_get() const
{
    // Gathers one name per song path, repeats included; sorting and removing duplicates happens
    // once at the end.
    std::vector<std::u16string> artists;
    song_table_paths_each(
        m_library.songs, false, [&](const String&, const String&, const String&, const String& artist) {
            artists.emplace_back(wide_view(folder_name_capitalise(artist)));
        });
    return wide_names_sorted_unique(artists);
}

std::vector<String> Playback::albums_get(const String& artist_wide) const
{
    std::vector<std::u16string> albums;
    song_table_paths_each(
        m_library.songs, false, [&](const String&, const String&, const String& album, const String& artist) {
            // The folder name is compared in its capitalised form, so the artist must be passed as
            // artists_get returns it.
            if (folder_name_capitalise(artist).equals(artist_wide))
                albums.emplace_back(wide_view(folder_name_capitalise(album)));
        });
    return wide_names_sorted_unique(albums);
}

std::vector<String> Playback::album_songs_get(const String& artist_wide, const String& album_wide) const
{
    // The time stays 0 unless the album has to be ordered by file times, which saves a stat call
    // per song when the track numbers are enough.
    struct Song {
        String path;
        int64_t number;
        int64_t time;
    };
    std::vector<Song> songs;
    song_table_paths_each(m_library.songs, false,
        [&](const String& path, const String& file, const String& album, const String& artist) {
            if (folder_name_capitalise(artist).equals(artist_wide)
                && folder_name_capitalise(album).equals(album_wide))
                songs.push_back({ path, leading_number(wide_view(file)), 0 });
        });
    // Track numbers order the album when every name has one; otherwise the files' times do (one rule
    // for the whole album, so the order is consistent).
    const bool numbered = std::all_of(songs.begin(), songs.end(), [](const Song& s) { return s.number > 0; });
    if (!numbered)
        for (Song& song : songs)
            song.time = file_time_get(song.path);
    // Numbers are compared as values, so track 2 comes before track 10. The stable sort keeps
    // songs with equal keys, such as the first tracks of two discs, in the order in which the
    // table gave them.
    std::stable_sort(songs.begin(), songs.end(), [numbered](const Song& a, const Song& b) {
        return numbered ? a.number < b.number : a.time < b.time;
    });
    std::vector<String> out;
    for (Song& song : songs)
        out.push_back(song.path);
    return out;
}

bool Playback::album_play(const String& artist_wide, const String& album_wide)
{
    std::vector<String> songs = album_songs_get(artist_wide, album_wide);
    // The songs left out are named and are not counted as played.
    songs_line_break_show(paths_breaking_lines_take(songs));
    if (songs.empty())
        return false;
    const bool played = play_lines(songs);
    // Counts a pick for each song left in the list, whether or not the player started. A path for
    // which row_find gives no row is passed over.
    if (m_options.play_album_picks)
        for (const String& path : songs) {
            const int32_t row = m_library.songs.row_find(path);
            if (row >= 0)
                m_library.songs.picks_increment(row);
        }
    return played;
}

// ---- The playlist box ----

void Playback::playlist_shuffle()
{
    m_library.playlist_box.shuffle_lines_wide();
}

void Playback::selection_to_playlist(const std::vector<int32_t>& rows)
{
    String& box = m_library.playlist_box;
    std::vector<String> paths;
    std::vector<String> left_out;
    for (int32_t row : rows) {
        song_paths_split(m_library.songs.row(row).file, paths);
        for (String& path : paths_breaking_lines_take(paths))
            left_out.push_back(std::move(path));
        for (const String& path : paths) {
            // The view is taken anew for each path, because appending may move the box's text. The
            // line break goes in front of a path and only where one is missing, so the first path
            // joins an empty box without a blank line and a finished line is not followed by a
            // second break.
            const std::u16string_view text = wide_view(box);
            if (!text.empty() && text.back() != u'\n' && text.back() != u'\r')
                box.append_wide(u"\r\n", 2);
            box.append(wide_string(wide_trim(wide_view(path))));
        }
    }
    // Reported once after all rows are done, so one message names everything that was left out.
    songs_line_break_show(left_out);
}

bool Playback::playlist_line_rating_zero(const String& line_wide)
{
    const int32_t row = m_library.songs.row_find(wide_string(wide_trim(wide_view(line_wide))));
    if (row < 0) {
        message_show("Song not found.", "Error");
        return false;
    }
    // Sets 0 and not the empty value, so zero_rated_song_play can find the song afterwards while
    // unrated_song_play passes it over.
    m_library.songs.row(row).rating1 = 0;
    m_library.songs.row(row).rating2 = 0;
    return true;
}
