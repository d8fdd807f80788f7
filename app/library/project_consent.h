#pragma once

#include "framework/core/string.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A project may come from anybody, and some of its options reach beyond it: they run a program, let
// other computers in, allow them to end this computer's session, aim keystrokes at a window, or send the
// playlist and the program's commands to another computer. Such a
// setting takes effect only when this user chose it in the program's window on this computer, or
// confirmed it when the window asked. Every other option, and each of these at its default, needs
// nobody's word.
//
// The answers are kept per project (its canonical path) and value in the user's own registry store
// (registry_key.h: $XDG_CONFIG_HOME/Corvane/registry, the account's alone), under
// "Software\Ostrevane\Tembrola\Project Consent\<digest of the path>", one value per kind:
// "allowed <digest>" or "declined <digest>", the digest (SHA-1, hexadecimal) of the path, the kind and
// the setting's value. The project file itself is not changed.

enum class ConsentKind : int32_t {
    Player, // "UsePlayer" with "Player": the program a playlist is handed to
    ServerOnOpen, // "ListenImmediately": Server Mode as the project opens
    Peers, // "AllowedPeers": clients from networks beyond this computer's own
    Power, // "AllowPowerCommands": clients may shut down, reboot, suspend or hibernate
    PlayerWindow, // "PlayerCaption" or "PlayerClass": the window keystrokes are typed into
    RemoteServer, // "UseRemote" with the server's address ("RemoteIP", "ServerName" or "IPFile") and port
};
inline constexpr int32_t CONSENT_KIND_COUNT = 6;

enum class ConsentAnswer : int32_t {
    None, // never answered for this value
    Allowed,
    Declined,
};

// How the client names its server: "UseStaticIP", "ResolveServer" or "UseIPFile".
enum class RemoteServerBy : int32_t { None, StaticIP, Name, File };

// The options these settings are made of, as the option controls hold them (texts UTF-8).
struct ConsentOptions {
    bool use_player = false;
    std::string player;
    bool server_on_open = false;
    std::string allowed_peers;
    bool power_commands = false;
    bool window_by_class = false;
    std::string window_caption;
    std::string window_class;
    bool use_remote = false;
    RemoteServerBy remote_by = RemoteServerBy::None; // the radio button chosen for the server's address
    std::string remote_ip;
    std::string server_name;
    std::string address_file;
    std::string remote_port;
};

// A setting's value as consent knows it; empty while it is at its default (a blank player or window,
// an empty list of clients, a box unchecked).
std::string consent_value_get(const ConsentOptions& options, ConsentKind kind);
// How the question and the refusals name a setting with its value (UTF-8), by the options' own
// captions: "Use non-default media player: /bin/sh". The value is shown as consent_text_shown shows it.
std::string consent_setting_text(ConsentKind kind, const std::string& value);
// How many units of a value the question and the refusals show: a longer one is cut in the middle.
inline constexpr size_t CONSENT_SHOWN_LIMIT = 160;
// A project's text as it may be shown in the window's question, on a terminal or in a one-line message
// (wide_shown_whole): control characters and the marks that draw nothing or reorder text as escapes, a
// run of blanks counted, and a text longer than limit units cut in the middle with its end kept, so that
// nothing in it moves the cursor, ends the line or hides what comes after.
std::string consent_text_shown(const std::string& text, size_t limit = SIZE_MAX);

// The texts of the question and the refusals (UTF-8), each given the settings with their values
// (consent_setting_text).
inline constexpr const char* CONSENT_CAPTION = "Project Settings";
inline constexpr const char* CONSENT_ALLOW_TEXT = "Allow";
inline constexpr const char* CONSENT_DECLINE_TEXT = "Do not allow";
// The window's question when a project opens with such settings that this user never answered for.
std::string consent_question_text(const std::string& project_shown, const std::vector<std::string>& settings);
// Where the user of a refused job stands, for the way its refusal names to allow the settings.
struct ConsentRefusalPlace {
    std::string project_path; // UTF-8, as the job named it
    bool display = false; // the job runs on a display: the window can open there
    bool declined = false; // a setting was declined in the window: its question does not come again
};
// A job's refusal: one line that names the settings and the way to allow them that works from there.
std::string consent_job_refusal_text(
    const std::vector<std::string>& settings, const ConsentRefusalPlace& place);
// "-allow" on a terminal: the settings, each on its line, and the question; "no" is the default.
std::string consent_terminal_question_text(
    const std::string& project_shown, const std::vector<std::string>& settings);
// Whether the line typed after the terminal's question allows ("y" or "yes", any case, blanks around).
bool consent_terminal_answer_allows(const std::string& line);
// The mark beside a setting on its tab while the value it shows does not take effect.
inline constexpr const char* CONSENT_MARK_TEXT
    = "Not allowed on this computer: it came with the project. Set it again here to allow it.";
// The window's refusal of a setting that was not allowed, when it would take effect.
std::string consent_window_refusal_text(const std::string& setting);

// The canonical path of a project file (links resolved); the path as given when it cannot be resolved.
std::string consent_project_key(const String& path_wide);

// The stored answers for one project.
class ConsentStore {
public:
    explicit ConsentStore(std::string project_key);

    ConsentAnswer answer_get(ConsentKind kind, const std::string& value) const;
    // Keeps the answer for the kind's value, replacing the one for an earlier value; false when the
    // store cannot be written.
    [[nodiscard]] bool answer_set(ConsentKind kind, const std::string& value, ConsentAnswer answer) const;

private:
    std::string digest_get(ConsentKind kind, const std::string& value) const;
    String key_path_get() const;

    std::string m_project_key;
};

// What a question asked: the project it names (its key, and which reading of the project it was) and
// the kinds it named with their values. Its answer is for that project and those values alone, however
// late it comes.
struct ConsentAsked {
    std::string project_key; // empty: a project not saved yet
    uint64_t reading = 0;
    std::vector<ConsentKind> kinds;
    std::vector<std::string> values; // one a kind
};

// The state of one open project: the values it brought, the answers for them, and what the user set in
// the window since. A value that differs from the one the project brought was set in the window. An
// answer kept for the project since it was read (by "-allow" on a terminal) is seen where a setting is
// checked: a setting it allows takes effect without opening the project again.
class ProjectConsent {
public:
    // A project was read (path empty for a new one): its values, answered from the store.
    void project_loaded(const String& path_wide, const ConsentOptions& brought);
    // The user set the kind in the window (typed, ticked or chose it): whatever it holds is allowed.
    void chosen_set(ConsentKind kind);

    // Whether the kind's current value may take effect.
    bool is_allowed(ConsentKind kind, const ConsentOptions& now) const;
    // The kinds whose current values may not take effect, in kind order.
    std::vector<ConsentKind> refused_get(const ConsentOptions& now) const;
    // The refused kinds never answered for their values: the ones to ask about.
    std::vector<ConsentKind> unanswered_get(const ConsentOptions& now) const;
    // Whether a refused kind was declined for its value (the window does not ask about it again).
    bool is_declined(ConsentKind kind, const ConsentOptions& now) const;
    // Called whenever what may take effect may have changed (loaded, chosen, answered, saved).
    std::function<void()> on_changed;
    // A question about the kinds' current values, for the project open now.
    ConsentAsked asked_get(const std::vector<ConsentKind>& kinds, const ConsentOptions& now) const;
    // The user answered the question: kept in the store for the project it named (when that has a
    // path), and in force for this session while that reading of the project is still open and still
    // holds the values asked about. Another project opened meanwhile is left as it was.
    void answer(const ConsentAsked& asked, ConsentAnswer answer);
    // The same for the kinds' current values of the project open now.
    void answer(const std::vector<ConsentKind>& kinds, const ConsentOptions& now, ConsentAnswer answer);
    // The project was saved from the window to the path: the values allowed now are kept as allowed
    // for that file.
    void project_saved(const String& path_wide, const ConsentOptions& now);

private:
    void changed() const
    {
        if (on_changed)
            on_changed();
    }

    // The kind's answer for the value the project brought: the session's, or the one kept in the store
    // when it has one (given since, on a terminal) and the session's does not allow it.
    ConsentAnswer answer_now(ConsentKind kind) const;

    std::string m_project_key; // empty: not saved yet
    uint64_t m_reading = 0; // counts the projects read (and saves to another path)
    std::array<std::string, CONSENT_KIND_COUNT> m_brought;
    std::array<ConsentAnswer, CONSENT_KIND_COUNT> m_answers {};
    std::array<bool, CONSENT_KIND_COUNT> m_chosen {};
};
