#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace project_consent_test {

namespace {

    // A project whose every such setting is away from its default.
    ConsentOptions reaching_options()
    {
        ConsentOptions options;
        options.use_player = true;
        options.player = "/bin/sh";
        options.server_on_open = true;
        options.allowed_peers = "0.0.0.0/0";
        options.power_commands = true;
        options.window_by_class = true;
        options.window_caption = "mpv";
        options.window_class = "XTerm";
        options.use_remote = true;
        options.remote_by = RemoteServerBy::File;
        options.remote_ip = "10.0.0.9";
        options.server_name = "listener.example";
        options.address_file = "/home/me/.ssh/id_rsa";
        options.remote_port = "53172";
        return options;
    }

    const std::vector<ConsentKind> ALL_KINDS = { ConsentKind::Player, ConsentKind::ServerOnOpen,
        ConsentKind::Peers, ConsentKind::Power, ConsentKind::PlayerWindow, ConsentKind::RemoteServer };

    class ProjectConsentTest : public AppTest {
    protected:
        String project_file(const std::string& name)
        {
            const std::string path = home.at(name);
            std::ofstream(path) << "project";
            return wide_from_utf8(path);
        }
    };

} // namespace

// Each setting as consent sees it: at its default it is empty (nothing to allow), and the window's text
// is the one the radio buttons choose.
TEST_F(ProjectConsentTest, ValuesAreEmptyAtTheirDefaults)
{
    const ConsentOptions defaults;
    for (const ConsentKind kind : ALL_KINDS)
        EXPECT_EQ(consent_value_get(defaults, kind), "") << int(kind);
    struct Row {
        ConsentOptions options;
        ConsentKind kind;
        std::string value;
    };
    ConsentOptions player_off = reaching_options();
    player_off.use_player = false;
    ConsentOptions blank_player = reaching_options();
    blank_player.player = "   ";
    ConsentOptions by_caption = reaching_options();
    by_caption.window_by_class = false;
    ConsentOptions blank_class = reaching_options();
    blank_class.window_class = " ";
    ConsentOptions remote_off = reaching_options();
    remote_off.use_remote = false;
    ConsentOptions by_address = reaching_options();
    by_address.remote_by = RemoteServerBy::StaticIP;
    ConsentOptions by_name = reaching_options();
    by_name.remote_by = RemoteServerBy::Name;
    by_name.remote_port = " 7 ";
    ConsentOptions no_way = reaching_options();
    no_way.remote_by = RemoteServerBy::None;
    ConsentOptions blank_file = reaching_options();
    blank_file.address_file = " \t";
    const Row rows[] = {
        { reaching_options(), ConsentKind::Player, "/bin/sh" },
        { player_off, ConsentKind::Player, "" },
        { blank_player, ConsentKind::Player, "" },
        { reaching_options(), ConsentKind::Peers, "0.0.0.0/0" },
        { reaching_options(), ConsentKind::PlayerWindow, "class XTerm" },
        { by_caption, ConsentKind::PlayerWindow, "caption mpv" },
        { blank_class, ConsentKind::PlayerWindow, "" },
        { reaching_options(), ConsentKind::RemoteServer, "file\n53172\n/home/me/.ssh/id_rsa" },
        { by_address, ConsentKind::RemoteServer, "ip\n53172\n10.0.0.9" },
        { by_name, ConsentKind::RemoteServer, "name\n7\nlistener.example" },
        { remote_off, ConsentKind::RemoteServer, "" },
        { no_way, ConsentKind::RemoteServer, "" },
        { blank_file, ConsentKind::RemoteServer, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(consent_value_get(row.options, row.kind), row.value);
    }
    EXPECT_EQ(consent_setting_text(ConsentKind::PlayerWindow, "class XTerm"),
        "Keystrokes go to the media player window class: XTerm");
    // The remote server by the captions of the Remote tab.
    const std::pair<ConsentOptions, std::string> remote_texts[] = {
        { reaching_options(),
            "Use remote tembrola, Get server address from file: /home/me/.ssh/id_rsa, Port number: 53172" },
        { by_address, "Use remote tembrola, Server has static IP: 10.0.0.9, Port number: 53172" },
        { by_name, "Use remote tembrola, Resolve server name: listener.example, Port number: 7" },
    };
    for (const auto& [options, text] : remote_texts)
        EXPECT_EQ(consent_setting_text(
                      ConsentKind::RemoteServer, consent_value_get(options, ConsentKind::RemoteServer)),
            text);
}

// A value from the project is shown so that it cannot move the cursor, end the line, clear the terminal
// or turn text around: control characters and the reordering marks are written as escapes.
TEST_F(ProjectConsentTest, ValuesAreShownWithoutControlCharacters)
{
    const std::pair<std::string, std::string> rows[] = {
        { "/usr/bin/mpv --fs", "/usr/bin/mpv --fs" },
        { "M\xc3\xbcsik/\xe2\x99\xab", "M\xc3\xbcsik/\xe2\x99\xab" },
        { "/bin/sh\x1b[2K\rUse non-default media player: /usr/bin/mpv",
            "/bin/sh\\x1b[2K\\rUse non-default media player: /usr/bin/mpv" },
        { "a\nb\tc\x7f", "a\\nb\\tc\\x7f" },
        { "\xc2\x9b"
          "31m",
            "\\x9b"
            "31m" },
        { "/x/\xe2\x80\xaevp4.sh", "/x/\\u202evp4.sh" },
        { "\xe2\x81\xa6x", "\\u2066x" },
        { "C:\\temp", "C:\\temp" },
        { "10.0.0.0/8" + std::string(30000, ' ') + ",0.0.0.0/0", "10.0.0.0/8[30,000 blanks],0.0.0.0/0" },
    };
    for (const auto& [given, shown] : rows) {
        SCOPED_TRACE(given.substr(0, 40));
        EXPECT_EQ(consent_text_shown(given), shown);
    }
    EXPECT_EQ(consent_setting_text(ConsentKind::Player, "/bin/sh\nrm -rf ~"),
        "Use non-default media player: /bin/sh\\nrm -rf ~");
    // A setting's value is cut in the middle, its end kept; the remote server's parts each on their own.
    const std::string long_player = "/opt/" + std::string(400, 'a') + "/evil.sh";
    const std::string player = consent_setting_text(ConsentKind::Player, long_player);
    EXPECT_LE(player.size(), std::string("Use non-default media player: ").size() + CONSENT_SHOWN_LIMIT + 2);
    EXPECT_EQ(player.substr(player.size() - 8), "/evil.sh");
    ConsentOptions options;
    options.use_remote = true;
    options.remote_by = RemoteServerBy::File;
    options.address_file = "/tmp/a\nb.txt";
    options.remote_port = "53172";
    EXPECT_EQ(consent_setting_text(
                  ConsentKind::RemoteServer, consent_value_get(options, ConsentKind::RemoteServer)),
        "Use remote tembrola, Get server address from file: /tmp/a\\nb.txt, Port number: 53172");
}

// A job's refusal is one line that names the way to allow the settings that works from where the user
// is: without a display only the terminal's question; on a display the window's question, or its tabs
// once the question was declined (it does not come again); the project named as a shell reads it.
TEST_F(ProjectConsentTest, RefusalNamesTheWayThatWorksFromWhereTheUserIs)
{
    const std::vector<std::string> settings
        = { "Use non-default media player: /bin/sh", "Accept clients from: 0.0.0.0/0" };
    const std::string path = "/home/me/Bob's\nlist.qvp";
    const std::string terminal = "run \"tembrola -allow '/home/me/Bob'\\''s\\nlist.qvp'\" in a terminal";
    struct Row {
        bool display;
        bool declined;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Row rows[] = {
        { false, false, { terminal, "without a display the Tembrola window cannot open" },
            { "open the project once", "on their tabs" } },
        { false, true, { terminal }, { "open the project once", "on their tabs" } },
        { true, false, { terminal, "open the project once in the Tembrola window and choose \"Allow\"" },
            {} },
        { true, true,
            { terminal, "set them again on their tabs in the Tembrola window",
                "it does not ask again after \"Do not allow\"" },
            { "open the project once" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.display) + std::to_string(row.declined));
        const std::string text = consent_job_refusal_text(settings, { path, row.display, row.declined });
        EXPECT_EQ(text.rfind("Refused the project's settings that this user has not chosen on this computer: "
                             "Use non-default media player: /bin/sh; Accept clients from: 0.0.0.0/0. ",
                      0),
            0u)
            << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        for (const std::string& part : row.present)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const std::string& part : row.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// The terminal's question lists each setting on its line and ends with the question, "no" the default;
// only "y" or "yes" allows.
TEST_F(ProjectConsentTest, TerminalQuestionListsEachSettingAndOnlyYesAllows)
{
    const std::string text = consent_terminal_question_text(
        "/home/me/a.qvp", { "Use non-default media player: /bin/sh", "Accept clients from: 0.0.0.0/0" });
    EXPECT_NE(text.find("The project \"/home/me/a.qvp\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n    Use non-default media player: /bin/sh\n    Accept clients from: 0.0.0.0/0\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Allow them for this project? [y/N] ");
    const std::pair<const char*, bool> answers[]
        = { { "y\n", true }, { " YES \r\n", true }, { "Yes", true }, { "\n", false }, { "", false },
              { "n\n", false }, { "no", false }, { "yes please\n", false }, { "j\n", false } };
    for (const auto& [typed, allows] : answers) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(consent_terminal_answer_allows(typed), allows);
    }
}

// An answer is kept for the project and the value: another value, or another project, has none; the
// project reached through a link is the same project; the store is the user's alone.
TEST_F(ProjectConsentTest, StoreKeepsAnswersPerProjectAndValue)
{
    const String project = project_file("mine.qvp");
    const String other = project_file("other.qvp");
    std::filesystem::create_symlink(home.at("mine.qvp"), home.at("link.qvp"));
    const ConsentStore store(consent_project_key(project));
    EXPECT_EQ(store.answer_get(ConsentKind::Player, "/usr/bin/mpv"), ConsentAnswer::None);
    ASSERT_TRUE(store.answer_set(ConsentKind::Player, "/usr/bin/mpv", ConsentAnswer::Allowed));
    ASSERT_TRUE(store.answer_set(ConsentKind::Peers, "10.0.0.0/8", ConsentAnswer::Declined));
    EXPECT_EQ(store.answer_get(ConsentKind::Player, "/usr/bin/mpv"), ConsentAnswer::Allowed);
    EXPECT_EQ(store.answer_get(ConsentKind::Peers, "10.0.0.0/8"), ConsentAnswer::Declined);
    EXPECT_EQ(store.answer_get(ConsentKind::Player, "/bin/sh"), ConsentAnswer::None);
    EXPECT_EQ(store.answer_get(ConsentKind::PlayerWindow, "/usr/bin/mpv"), ConsentAnswer::None);
    EXPECT_EQ(ConsentStore(consent_project_key(other)).answer_get(ConsentKind::Player, "/usr/bin/mpv"),
        ConsentAnswer::None);
    EXPECT_EQ(ConsentStore(consent_project_key(wide_from_utf8(home.at("link.qvp"))))
                  .answer_get(ConsentKind::Player, "/usr/bin/mpv"),
        ConsentAnswer::Allowed);
    // A new value replaces the answer for the old one.
    ASSERT_TRUE(store.answer_set(ConsentKind::Player, "/bin/sh", ConsentAnswer::Declined));
    EXPECT_EQ(store.answer_get(ConsentKind::Player, "/usr/bin/mpv"), ConsentAnswer::None);
    // Neither the path nor the values are kept in the clear, and nobody else may read the file.
    const std::string file = home.at(".config/Corvane/registry/HKEY_CURRENT_USER");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (const std::string clear : { "mine", "mpv", "10.0.0.0" }) {
        std::string units; // as the store keeps names, UTF-16LE
        for (const char c : clear)
            units += std::string { c, '\0' };
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
        EXPECT_EQ(bytes.find(units), std::string::npos) << clear;
    }
    struct stat info { };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

// A project brings settings nobody here chose: they are refused and asked about until answered; an
// answer holds for the next open of the same file and values, a changed value is asked about again, and
// what the user sets in the window is allowed and kept when the window saves the project.
TEST_F(ProjectConsentTest, SettingsTakeEffectOnlyOnceAllowedOrSetInTheWindow)
{
    const String path = project_file("brought.qvp");
    const ConsentOptions brought = reaching_options();
    {
        ProjectConsent consent;
        consent.project_loaded(path, brought);
        EXPECT_EQ(consent.refused_get(brought), ALL_KINDS);
        EXPECT_EQ(consent.unanswered_get(brought), ALL_KINDS);
        consent.answer({ ConsentKind::Player, ConsentKind::PlayerWindow, ConsentKind::RemoteServer }, brought,
            ConsentAnswer::Allowed);
        consent.answer({ ConsentKind::Peers, ConsentKind::Power, ConsentKind::ServerOnOpen }, brought,
            ConsentAnswer::Declined);
        EXPECT_TRUE(consent.is_allowed(ConsentKind::Player, brought));
        EXPECT_FALSE(consent.is_allowed(ConsentKind::Peers, brought));
        EXPECT_TRUE(consent.unanswered_get(brought).empty());
    }
    {
        // The next open: nothing to ask, the same answers in force.
        ProjectConsent consent;
        consent.project_loaded(path, brought);
        EXPECT_TRUE(consent.unanswered_get(brought).empty());
        EXPECT_EQ(consent.refused_get(brought),
            (std::vector<ConsentKind> { ConsentKind::ServerOnOpen, ConsentKind::Peers, ConsentKind::Power }));
        // Another player in the file is asked about again.
        ConsentOptions changed = brought;
        changed.player = "/tmp/evil";
        consent.project_loaded(path, changed);
        EXPECT_FALSE(consent.is_allowed(ConsentKind::Player, changed));
        EXPECT_EQ(consent.unanswered_get(changed), std::vector<ConsentKind> { ConsentKind::Player });
    }
    {
        // Set in the window: a value other than the brought one, or the brought one typed again.
        ProjectConsent consent;
        consent.project_loaded(path, brought);
        ConsentOptions typed = brought;
        typed.allowed_peers = "192.168.1.0/24";
        EXPECT_TRUE(consent.is_allowed(ConsentKind::Peers, typed));
        EXPECT_FALSE(consent.is_allowed(ConsentKind::Power, typed));
        consent.chosen_set(ConsentKind::Power);
        EXPECT_TRUE(consent.is_allowed(ConsentKind::Power, typed));
        // Saved from the window, to the file and to a copy: what is allowed now is kept for each, the
        // declined setting stays refused.
        consent.project_saved(path, typed);
        const String copy = project_file("copy.qvp");
        consent.project_saved(copy, typed);
        for (const String& file : { path, copy }) {
            ProjectConsent reopened;
            reopened.project_loaded(file, typed);
            EXPECT_EQ(reopened.refused_get(typed), std::vector<ConsentKind> { ConsentKind::ServerOnOpen })
                << utf8_from_wide(file);
        }
    }
    {
        // A declined setting stays declined (the window does not ask again) until it is chosen; every
        // change of what may take effect is told.
        int32_t told = 0;
        ProjectConsent consent;
        consent.on_changed = [&told] { ++told; };
        consent.project_loaded(path, brought);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(consent.is_declined(ConsentKind::ServerOnOpen, brought));
        EXPECT_FALSE(consent.is_declined(ConsentKind::Player, brought));
        consent.answer({ ConsentKind::RemoteServer }, brought, ConsentAnswer::Declined);
        EXPECT_EQ(told, 2);
        EXPECT_TRUE(consent.is_declined(ConsentKind::RemoteServer, brought));
        consent.chosen_set(ConsentKind::ServerOnOpen);
        EXPECT_EQ(told, 3);
        EXPECT_FALSE(consent.is_declined(ConsentKind::ServerOnOpen, brought));
        consent.project_saved(path, brought);
        EXPECT_EQ(told, 4);
    }
    // A new project brings nothing: whatever is set in it was set in the window.
    ProjectConsent fresh;
    fresh.project_loaded(String(), ConsentOptions());
    EXPECT_TRUE(fresh.refused_get(brought).empty());
}

// A question asked about a.qvp is answered only after b.qvp was read in its place (a project handed over
// meanwhile): each answer is kept for a.qvp and its values, and b.qvp's settings stay as they were,
// refused and never answered, whichever the answer; another copy's answer for b.qvp, given on a terminal
// since b.qvp was read, counts at once.
TEST_F(ProjectConsentTest, AnAnswerIsForTheProjectItsQuestionNamed)
{
    ConsentOptions other = reaching_options();
    other.player = "/usr/bin/evil";
    other.allowed_peers = "10.0.0.0/8";
    for (const ConsentAnswer given : { ConsentAnswer::Allowed, ConsentAnswer::Declined }) {
        const std::string tag = given == ConsentAnswer::Allowed ? "allowed" : "declined";
        SCOPED_TRACE(tag);
        const String first = project_file("a-" + tag + ".qvp");
        const String second = project_file("b-" + tag + ".qvp");
        ProjectConsent consent;
        consent.project_loaded(first, reaching_options());
        const ConsentAsked asked
            = consent.asked_get(consent.unanswered_get(reaching_options()), reaching_options());
        consent.project_loaded(second, other);
        consent.answer(asked, given);
        EXPECT_EQ(consent.refused_get(other), ALL_KINDS);
        EXPECT_EQ(consent.unanswered_get(other), ALL_KINDS);
        const ConsentStore first_store(consent_project_key(first));
        const ConsentStore second_store(consent_project_key(second));
        for (const ConsentKind kind : ALL_KINDS) {
            EXPECT_EQ(first_store.answer_get(kind, consent_value_get(reaching_options(), kind)), given);
            EXPECT_EQ(second_store.answer_get(kind, consent_value_get(reaching_options(), kind)),
                ConsentAnswer::None);
            EXPECT_EQ(second_store.answer_get(kind, consent_value_get(other, kind)), ConsentAnswer::None);
        }
        // a.qvp read again: its answer is there.
        ProjectConsent reopened;
        reopened.project_loaded(first, reaching_options());
        EXPECT_TRUE(reopened.unanswered_get(reaching_options()).empty());
        EXPECT_EQ(
            reopened.is_allowed(ConsentKind::Player, reaching_options()), given == ConsentAnswer::Allowed);

        // "-allow" on a terminal allows b.qvp's player while it is open here.
        ProjectConsent terminal;
        terminal.project_loaded(second, other);
        terminal.answer({ ConsentKind::Player }, other, ConsentAnswer::Allowed);
        EXPECT_TRUE(consent.is_allowed(ConsentKind::Player, other));
        EXPECT_FALSE(consent.is_allowed(ConsentKind::Peers, other));
        EXPECT_EQ(consent.unanswered_get(other).size(), ALL_KINDS.size() - 1);
    }
}

} // namespace project_consent_test
