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
        return options;
    }

    const std::vector<ConsentKind> ALL_KINDS = { ConsentKind::Player, ConsentKind::ServerOnOpen,
        ConsentKind::Peers, ConsentKind::Power, ConsentKind::PlayerWindow };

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
    const Row rows[] = {
        { reaching_options(), ConsentKind::Player, "/bin/sh" },
        { player_off, ConsentKind::Player, "" },
        { blank_player, ConsentKind::Player, "" },
        { reaching_options(), ConsentKind::Peers, "0.0.0.0/0" },
        { reaching_options(), ConsentKind::PlayerWindow, "class XTerm" },
        { by_caption, ConsentKind::PlayerWindow, "caption mpv" },
        { blank_class, ConsentKind::PlayerWindow, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(consent_value_get(row.options, row.kind), row.value);
    }
    EXPECT_EQ(consent_setting_text(ConsentKind::PlayerWindow, "class XTerm"),
        "Keystrokes go to the media player window class: XTerm");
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
        consent.answer({ ConsentKind::Player, ConsentKind::PlayerWindow }, brought, ConsentAnswer::Allowed);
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
    // A new project brings nothing: whatever is set in it was set in the window.
    ProjectConsent fresh;
    fresh.project_loaded(String(), ConsentOptions());
    EXPECT_TRUE(fresh.refused_get(brought).empty());
}

} // namespace project_consent_test
