/*
 * Decides whether the settings a project brought may take effect for this user, and keeps the
 * answers in the per-user registry. Each setting is reduced to one value text, empty when it asks
 * for nothing, and an answer is stored with a digest over project, kind and value, so it no longer
 * matches once one of these changes. Loading a project records the values it brought; later checks
 * compare the current options with them, and a differing value counts as the user's own choice.
 * Questions work on a snapshot, and saving records what is in force as allowed.
 */
#include "app/library/project_consent.h"

#include "app/library/song_text.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/path.h"
#include "framework/platform/registry_key.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* CONSENT_KEY_PATH = "Software\\Ostrevane\\Tembrola\\Project Consent\\";
// The stored text is one of these words directly followed by the digest, so the trailing space
// belongs to the format; after a change here, answers already stored would read as none.
constexpr const char* ALLOWED_PREFIX = "allowed ";
constexpr const char* DECLINED_PREFIX = "declined ";

// The names of the kinds in the store.
constexpr const char* KIND_NAMES[CONSENT_KIND_COUNT]
    = { "Player", "ServerOnOpen", "Peers", "Power", "PlayerWindow", "RemoteServer" };

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // The first search found a character, so the last one must too. The sum turns two positions
    // into a count: " a b " has first 1 and last 3, which gives 3 characters.
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// A path as a shell reads it back: in single quotes, each single quote in it as '\''.
std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    // For example it's.qvp becomes 'it'\''s.qvp': the quoting ends, an escaped quote follows, and
    // the quoting starts again.
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string hex_digest(const std::string& bytes)
{
    SHA1_Digest digest;
    // The length is passed along, so the zero bytes that digest_get puts between its parts are
    // hashed like the rest.
    const String hex = digest.hex_digest_of(bytes.data(), int32_t(bytes.size()));
    return std::string(hex.data(), size_t(hex.length()));
}

} // namespace

// The result is compared and digested, so its exact format matters: changing it makes answers
// stored earlier stop matching. Empty means the setting is off or incomplete, and is_allowed then
// lets it pass without consent.
std::string consent_value_get(const ConsentOptions& options, ConsentKind kind)
{
    switch (kind) {
    case ConsentKind::Player:
        return options.use_player ? trimmed(options.player) : std::string();
    case ConsentKind::ServerOnOpen:
        return options.server_on_open ? "1" : "";
    case ConsentKind::Peers:
        return trimmed(options.allowed_peers);
    case ConsentKind::Power:
        return options.power_commands ? "1" : "";
    case ConsentKind::PlayerWindow: {
        const std::string window
            = trimmed(options.window_by_class ? options.window_class : options.window_caption);
        if (window.empty())
            return std::string();
        // The prefix keeps the two ways apart: allowing "class Editor" does not allow "caption
        // Editor". consent_setting_text recognises the way by it.
        return (options.window_by_class ? "class " : "caption ") + window;
    }
    case ConsentKind::RemoteServer: {
        if (!options.use_remote)
            return std::string();
        // The way, the port and the address, one to a line: the address is the rest.
        const char* way = "";
        std::string address;
        switch (options.remote_by) {
        case RemoteServerBy::None:
            return std::string();
        case RemoteServerBy::StaticIP:
            way = "ip";
            address = options.remote_ip;
            break;
        case RemoteServerBy::Name:
            way = "name";
            address = options.server_name;
            break;
        case RemoteServerBy::File:
            way = "file";
            address = options.address_file;
            break;
        }
        address = trimmed(address);
        if (address.empty())
            return std::string();
        // With the name way, port 8000 and server music this gives "name", "8000" and "music" on
        // three lines. An empty port still keeps its line, so the reader can count on two line
        // feeds.
        return std::string(way) + "\n" + trimmed(options.remote_port) + "\n" + address;
    }
    }
    return std::string();
}

// For display only: digests and comparisons use the unshortened value. The limit is handed over
// together with the wide form of the text, not its UTF-8 bytes.
std::string consent_text_shown(const std::string& text, size_t limit)
{
    return utf8_from_wide(wide_string(wide_shown_whole(wide_view(wide_from_utf8(text)), limit)));
}

// Expects a value that consent_value_get made for the same kind, since it takes the prefixes and
// line feeds of that format apart again.
std::string consent_setting_text(ConsentKind kind, const std::string& value_given)
{
    const std::string value = consent_text_shown(value_given, CONSENT_SHOWN_LIMIT);
    switch (kind) {
    case ConsentKind::Player:
        return "Use non-default media player: " + value;
    case ConsentKind::ServerOnOpen:
        return "Enter server mode when project is opened";
    case ConsentKind::Peers:
        return "Accept clients from: " + value;
    case ConsentKind::Power:
        return "Clients may shut down, reboot, suspend or hibernate this computer";
    case ConsentKind::PlayerWindow:
        if (value.rfind("class ", 0) == 0)
            return "Keystrokes go to the media player window class: " + value.substr(6);
        // Whatever does not start with "class " is taken as the caption form. substr throws when
        // the text is shorter than the prefix, so an empty value must not come here.
        return "Keystrokes go to the media player window caption: "
            + value.substr(std::string("caption ").size());
    case ConsentKind::RemoteServer: {
        // Split before the text is made safe to show: its line ends separate the parts.
        const size_t way_end = value_given.find('\n');
        // Without a first line feed way_end is npos, and adding 1 would wrap to 0 and search from
        // the start; the test passes npos on instead.
        const size_t port_end = way_end == std::string::npos ? way_end : value_given.find('\n', way_end + 1);
        if (port_end == std::string::npos)
            return std::string();
        const std::string way = value_given.substr(0, way_end);
        const char* caption = way == "ip" ? "Server has static IP:"
            : way == "name"               ? "Resolve server name:"
                                          : "Get server address from file:";
        // In "name", "8000", "music" the line feeds are at 4 and 9, so the port is the 4
        // characters from 5 and the address starts at 10.
        return std::string("Use remote tembrola, ") + caption + " "
            + consent_text_shown(value_given.substr(port_end + 1), CONSENT_SHOWN_LIMIT) + ", Port number: "
            + consent_text_shown(
                value_given.substr(way_end + 1, port_end - way_end - 1), CONSENT_SHOWN_LIMIT);
    }
    }
    return std::string();
}

// The project's name and the settings go in as given, so the caller passes text already fit to
// show; the terminal question treats the name itself.
std::string consent_question_text(const std::string& project_shown, const std::vector<std::string>& settings)
{
    std::string text = "The project \"" + project_shown
        + "\" comes with settings that run a program, let other computers in, send to another computer or "
          "type into a window, and "
          "you have not chosen them on this computer:\r\n";
    for (const std::string& setting : settings)
        text += "\r\n    " + setting;
    text += "\r\n\r\nAllow them for this project?  Settings you do not allow stay in the project file but "
            "do not take effect here; setting one again on its tab allows it.";
    return text;
}

std::string consent_job_refusal_text(
    const std::vector<std::string>& settings, const ConsentRefusalPlace& place)
{
    std::string text = "Refused the project's settings that this user has not chosen on this computer: ";
    for (size_t i = 0; i < settings.size(); ++i)
        text += (i ? "; " : "") + settings[i];
    const std::string terminal = "run \"tembrola -allow "
        + consent_text_shown(shell_quoted(place.project_path)) + "\" in a terminal";
    // The display is tested first, because without one neither the tabs nor the window's question
    // can be reached, whatever was declined. With one, a declined project gets only the tabs and
    // the terminal as ways out, as opening it again brings no question.
    if (!place.display)
        text += ". To allow them, " + terminal
            + " on this computer (without a display the Tembrola window cannot open).";
    else if (place.declined)
        text += ". To allow them, set them again on their tabs in the Tembrola window (it does not ask again "
                "after \"Do not allow\"), or "
            + terminal + ".";
    else
        text += ". To allow them, open the project once in the Tembrola window and choose \"Allow\" (or set "
                "them again on their tabs there), or "
            + terminal + ".";
    return text;
}

std::string consent_terminal_question_text(
    const std::string& project_shown, const std::vector<std::string>& settings)
{
    std::string text = "The project \"" + consent_text_shown(project_shown)
        + "\" comes with settings that this user has not allowed on this computer:\n";
    for (const std::string& setting : settings)
        text += "\n    " + setting;
    // No line break follows the prompt, so the answer is typed behind it. The capital N fits
    // consent_terminal_answer_allows, which takes an empty line as a no.
    text += "\n\nSettings you do not allow stay in the project file but do not take effect here.\n"
            "Allow them for this project? [y/N] ";
    return text;
}

bool consent_terminal_answer_allows(const std::string& line)
{
    std::string answer = trimmed(line);
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // plain char can hold for bytes above 127.
    for (char& c : answer)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return answer == "y" || answer == "yes";
}

std::string consent_window_refusal_text(const std::string& setting)
{
    return "The project's setting \"" + setting
        + "\" was not allowed on this computer, so it does not take effect.  To use it, set it again on its "
          "tab.";
}

// Resolving links and relative parts lets one file reached by several names share its answers.
// When realpath fails, as it does for a file that does not exist, the path as given is the key, so
// a save should be reported only once the file is there.
std::string consent_project_key(const String& path_wide)
{
    String native;
    if (!path_wide_to_native(path_wide, native))
        return utf8_from_wide(path_wide);
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(native.data(), nullptr), &std::free);
    if (!resolved)
        return std::string(native.data(), size_t(native.length()));
    return std::string(resolved.get());
}

// ---- ConsentStore ----

ConsentStore::ConsentStore(std::string project_key)
    : m_project_key(std::move(project_key))
{
}

// The zero bytes keep the parts from running together: without them "ab" followed by "c" would
// hash the same as "a" followed by "bc".
std::string ConsentStore::digest_get(ConsentKind kind, const std::string& value) const
{
    std::string bytes = m_project_key;
    bytes += '\0';
    // The name is picked by the kind's number, so the table must keep the order of the
    // enumeration. It also names the registry value, and renaming one loses its stored answers.
    bytes += KIND_NAMES[int32_t(kind)];
    bytes += '\0';
    bytes += value;
    return hex_digest(bytes);
}

String ConsentStore::key_path_get() const
{
    // Hashing the project key gives a name of hex digits, so no character of the file's path can
    // act as a separator in the registry path.
    return String((std::string(CONSENT_KEY_PATH) + hex_digest(m_project_key)).c_str());
}

// None covers a project without a key, a failed opening, no stored text, and an answer given about
// another value. A changed setting is therefore asked about afresh.
ConsentAnswer ConsentStore::answer_get(ConsentKind kind, const std::string& value) const
{
    if (m_project_key.empty())
        return ConsentAnswer::None;
    RegistryKey key;
    if (key.open(HKEY_CURRENT_USER, key_path_get(), REGISTRY_OPEN_EXISTING, REGISTRY_READ) == 0)
        return ConsentAnswer::None;
    const String stored = key.text_read(KIND_NAMES[int32_t(kind)], String(), 0);
    const std::string text(stored.data(), size_t(stored.length()));
    const std::string digest = digest_get(kind, value);
    if (text == ALLOWED_PREFIX + digest)
        return ConsentAnswer::Allowed;
    if (text == DECLINED_PREFIX + digest)
        return ConsentAnswer::Declined;
    return ConsentAnswer::None;
}

bool ConsentStore::answer_set(ConsentKind kind, const std::string& value, ConsentAnswer answer) const
{
    // None has to be turned away here, since the choice of prefix below would write it as
    // declined.
    if (m_project_key.empty() || answer == ConsentAnswer::None)
        return false;
    RegistryKey key;
    if (key.open(HKEY_CURRENT_USER, key_path_get(), 0, REGISTRY_READ_WRITE) == 0)
        return false;
    const std::string text
        = (answer == ConsentAnswer::Allowed ? ALLOWED_PREFIX : DECLINED_PREFIX) + digest_get(kind, value);
    // A kind has a single registry value, so an answer about a new player replaces the one about
    // the player before.
    return key.text_set(KIND_NAMES[int32_t(kind)], String(text.c_str()), 0);
}

// ---- ProjectConsent ----

void ProjectConsent::project_loaded(const String& path_wide, const ConsentOptions& brought)
{
    // With an empty key the store neither finds nor keeps answers, so those for a project without
    // a path last only in memory.
    m_project_key = path_wide.is_empty() ? std::string() : consent_project_key(path_wide);
    // A new number makes questions still open from the previous reading stale, even when the same
    // file is read again.
    ++m_reading;
    const ConsentStore store(m_project_key);
    for (int32_t i = 0; i < CONSENT_KIND_COUNT; ++i) {
        const ConsentKind kind = ConsentKind(i);
        m_brought[size_t(i)] = consent_value_get(brought, kind);
        m_answers[size_t(i)] = m_brought[size_t(i)].empty() ? ConsentAnswer::None
                                                            : store.answer_get(kind, m_brought[size_t(i)]);
        // A choice made in the previous project must not allow what this one brought.
        m_chosen[size_t(i)] = false;
    }
    changed();
}

// Needed when the user sets the very value the project brought, which a comparison could not tell
// from an untouched one. Nothing is stored until project_saved.
void ProjectConsent::chosen_set(ConsentKind kind)
{
    m_chosen[size_t(kind)] = true;
    changed();
}

ConsentAnswer ProjectConsent::answer_now(ConsentKind kind) const
{
    const size_t i = size_t(kind);
    if (m_answers[i] == ConsentAnswer::Allowed || m_brought[i].empty())
        return m_answers[i];
    // Read again each time (the store reads its file only when it changed): an answer typed on a
    // terminal since the project was read counts at once.
    const ConsentAnswer stored = ConsentStore(m_project_key).answer_get(kind, m_brought[i]);
    // If the store has no answer, the one in memory stands, so an answer that could not be written
    // still counts until the next load.
    return stored == ConsentAnswer::None ? m_answers[i] : stored;
}

// is_allowed comes first because a refusal concerns only the value brought: once the user sets the
// kind or changes its value, the old refusal no longer matters.
bool ProjectConsent::is_declined(ConsentKind kind, const ConsentOptions& now) const
{
    return !is_allowed(kind, now) && answer_now(kind) == ConsentAnswer::Declined;
}

// One ground is enough. If a project brings player A, changing to B is allowed at once because it
// differs; going back to A needs consent again unless chosen_set was called. The answer comes
// last, as it may have to read the store.
bool ProjectConsent::is_allowed(ConsentKind kind, const ConsentOptions& now) const
{
    const std::string value = consent_value_get(now, kind);
    const size_t i = size_t(kind);
    return value.empty() || m_chosen[i] || value != m_brought[i]
        || answer_now(kind) == ConsentAnswer::Allowed;
}

std::vector<ConsentKind> ProjectConsent::refused_get(const ConsentOptions& now) const
{
    std::vector<ConsentKind> kinds;
    for (int32_t i = 0; i < CONSENT_KIND_COUNT; ++i)
        if (!is_allowed(ConsentKind(i), now))
            kinds.push_back(ConsentKind(i));
    return kinds;
}

// Leaves out declined kinds, so a refusal is not followed by the same question.
std::vector<ConsentKind> ProjectConsent::unanswered_get(const ConsentOptions& now) const
{
    std::vector<ConsentKind> kinds;
    for (const ConsentKind kind : refused_get(now))
        if (answer_now(kind) == ConsentAnswer::None)
            kinds.push_back(kind);
    return kinds;
}

// Fixes what the question names at the moment it is asked. Kinds and values run in parallel, and
// answer relies on equal positions belonging together.
ConsentAsked ProjectConsent::asked_get(const std::vector<ConsentKind>& kinds, const ConsentOptions& now) const
{
    ConsentAsked asked;
    asked.project_key = m_project_key;
    asked.reading = m_reading;
    asked.kinds = kinds;
    for (const ConsentKind kind : kinds)
        asked.values.push_back(consent_value_get(now, kind));
    return asked;
}

void ProjectConsent::answer(const ConsentAsked& asked, ConsentAnswer answer)
{
    const ConsentStore store(asked.project_key);
    // The store is written in any case, because the snapshot carries its own project key; the
    // answers in memory change only while the same reading is still current.
    const bool this_reading = asked.reading == m_reading && asked.project_key == m_project_key;
    for (size_t k = 0; k < asked.kinds.size() && k < asked.values.size(); ++k) {
        const ConsentKind kind = asked.kinds[k];
        const std::string& value = asked.values[k];
        (void)store.answer_set(kind, value, answer);
        // Only the value the question named: one set in the window since stays as it was.
        const size_t i = size_t(kind);
        if (!this_reading || value != m_brought[i] || m_chosen[i])
            continue;
        m_answers[i] = answer;
    }
    changed();
}

void ProjectConsent::answer(
    const std::vector<ConsentKind>& kinds, const ConsentOptions& now, ConsentAnswer answer)
{
    this->answer(asked_get(kinds, now), answer);
}

// Values in force at saving are recorded under the saved path, so the next load from there does
// not ask about them. Saving under a new name carries the permissions along.
void ProjectConsent::project_saved(const String& path_wide, const ConsentOptions& now)
{
    const std::string key = consent_project_key(path_wide);
    const ConsentStore store(key);
    for (int32_t i = 0; i < CONSENT_KIND_COUNT; ++i) {
        const ConsentKind kind = ConsentKind(i);
        const std::string value = consent_value_get(now, kind);
        // A refused value is skipped and gets no permission through saving; under a new path it
        // has no answer recorded here.
        if (value.empty() || !is_allowed(kind, now))
            continue;
        if (store.answer_get(kind, value) != ConsentAnswer::Allowed)
            (void)store.answer_set(kind, value, ConsentAnswer::Allowed);
        // The saved value is now the one brought, and its Allowed answer takes over from the
        // chosen mark, which can be cleared.
        m_brought[size_t(i)] = value;
        m_answers[size_t(i)] = ConsentAnswer::Allowed;
        m_chosen[size_t(i)] = false;
    }
    if (key != m_project_key)
        ++m_reading;
    // Replaced only after the loop, since is_allowed looks up answers under the old key while it
    // runs.
    m_project_key = key;
    changed();
}
