// The media players' file: the player list, a player's import into the keystroke settings, the buttons
// made from the table, the player check, and the presets we ship.

#include "app/remote/media_players.h"
#include "framework/persistence/ini_profile.h"
#include "framework/window/keyboard.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace media_players_test {

namespace {

    // Covers the media players' ini file from both ends: tests write entries with ini_write_string
    // into a temporary folder, then a MediaPlayerCatalog opened on the same path reads them back.
    // SetUp makes the folder but not the file, so a test starts with no file until its first
    // write, and TearDown removes everything. The plain TEST cases below need no fixture: one
    // reads the shipped file from the source tree, and the others work on KeystrokeSettings in
    // memory or ask about real paths.
    class MediaPlayersTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The process id keeps test processes that run side by side out of each other's
            // folder; the removal that follows clears what an earlier process with the same id may
            // have left.
            m_folder = ::testing::TempDir() + "media_players_test_" + std::to_string(::getpid());
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
            m_path = m_folder + "/" + MEDIA_PLAYERS_FILE_NAME;
        }
        void TearDown() override { std::filesystem::remove_all(m_folder); }

        // The assertion returns from this helper alone: a failed write marks the test as failed,
        // but the calling test carries on.
        void write(const char* section, const char* key, const std::string& value)
        {
            ASSERT_TRUE(ini_write_string(section, key, value.c_str(), String(m_path.c_str())));
        }
        // Writes a preset the way the file holds it.
        void preset_write(const MediaPlayerPreset& preset, int index)
        {
            // Entries are numbered from 1, so index 1 becomes the key "Player1".
            write("Players", ("Player" + std::to_string(index)).c_str(), preset.name);
            // Each call overwrites the count with its own index, so presets must be written in
            // rising order from 1. Writing 2 and then 1 would leave NumPlayers at 1 although
            // Player2 exists.
            write("Players", "NumPlayers", std::to_string(index));
            // The player's name is also the name of its section, which is how the list in
            // "Players" leads to the keys.
            const char* section = preset.name.c_str();
            write(section, "Comments", preset.comments);
            write(section, "WindowCaption", preset.window_caption);
            write(section, "WindowClass", preset.window_class);
            write(section, "NumKeys", std::to_string(preset.keys.size()));
            // The vector counts from 0 and the file from 1. The first key { "Play", "Ctrl+P", 1 }
            // becomes Key1=Play;Ctrl+P;1, so a ';' inside a field would give the entry a fourth
            // field and make the reader skip it.
            for (size_t i = 0; i < preset.keys.size(); ++i) {
                const MediaPlayerKey& key = preset.keys[i];
                write(section, ("Key" + std::to_string(i + 1)).c_str(),
                    key.function + ";" + key.keys + ";" + std::to_string(key.icon));
            }
        }

        std::string m_folder;
        std::string m_path;
    };

} // namespace

TEST_F(MediaPlayersTest, ImportRoundTrip)
{
    // The caption ends in a blank and the class is empty, so both trimming and an empty value go
    // through the file. The comma in "x,Enter" must survive, since only ';' separates fields.
    MediaPlayerPreset written { "Test Player", "Turn on global keys first.", "Test Player - ", "",
        { { "Play", "Ctrl+P", 1 }, { "Next", "Alt+Shift+Right", 2 }, { "Two", "x,Enter", 12 } } };
    preset_write(written, 1);
    // The second preset shows that names come back in file order and that its "Stop" key does not
    // get into the first player's keys.
    MediaPlayerPreset other { "Other", "", "", "other", { { "Stop", "s", 3 } } };
    preset_write(other, 2);

    MediaPlayerCatalog catalog(m_path);
    std::vector<std::string> names;
    std::string message;
    ASSERT_TRUE(catalog.names_load(names, message)) << message;
    EXPECT_EQ(names, (std::vector<std::string> { "Test Player", "Other" }));
    MediaPlayerPreset read;
    ASSERT_TRUE(catalog.preset_load("Test Player", read, message)) << message;
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.comments, written.comments);
    EXPECT_EQ(read.window_caption, "Test Player -"); // values lose their surrounding blanks
    EXPECT_EQ(read.window_class, "");
    EXPECT_EQ(read.keys, written.keys);
}

TEST_F(MediaPlayersTest, EntriesWithoutExactlyThreeFieldsAreSkipped)
{
    write("Players", "NumPlayers", "1");
    write("Players", "Player1", "P");
    // The count names four keys but only three are written, with two, four and three fields. Only
    // Key3 comes back, so neither a malformed entry nor a missing one ends the reading or fails
    // the load.
    write("P", "NumKeys", "4");
    write("P", "Key1", "Play;Space");
    write("P", "Key2", "Play;Space;1;extra");
    write("P", "Key3", "Pause;p;7");
    MediaPlayerPreset read;
    std::string message;
    ASSERT_TRUE(MediaPlayerCatalog(m_path).preset_load("P", read, message));
    EXPECT_EQ(read.keys, (std::vector<MediaPlayerKey> { { "Pause", "p", 7 } }));
}

TEST_F(MediaPlayersTest, HugeCountsReadOnlyAsManyEntriesAsCanBeUsed)
{
    // Before, counts of two thousand million read the file once per entry for hours.
    write("Players", "NumPlayers", "2147483647");
    // Player300 lies within the stated count but must not be listed, while the entry at the start
    // still is.
    write("Players", "Player1", "P");
    write("Players", "Player300", "Beyond");
    write("P", "NumKeys", "2147483647");
    write("P", "Key1", "Play;Space;1");
    // Key100 is still read and Key101 is not, so 100 is the last key number used. Key2 to Key99
    // are absent, which shows that a gap does not stop the search.
    write("P", "Key100", "Last;l;2");
    write("P", "Key101", "Beyond;b;3");
    MediaPlayerCatalog catalog(m_path);
    std::vector<std::string> names;
    std::string message;
    ASSERT_TRUE(catalog.names_load(names, message));
    EXPECT_EQ(names, std::vector<std::string> { "P" });
    MediaPlayerPreset read;
    ASSERT_TRUE(catalog.preset_load("P", read, message));
    EXPECT_EQ(read.keys, (std::vector<MediaPlayerKey> { { "Play", "Space", 1 }, { "Last", "l", 2 } }));
}

TEST_F(MediaPlayersTest, MissingOrEmptyFileGivesItsMessage)
{
    MediaPlayerCatalog catalog(m_path);
    std::vector<std::string> names;
    MediaPlayerPreset preset;
    std::string message;
    // SetUp made only the folder, so opening the file fails here.
    EXPECT_FALSE(catalog.names_load(names, message));
    EXPECT_EQ(message, "The file \"" + m_path + "\" could not be opened.");
    EXPECT_FALSE(catalog.preset_load("mpv", preset, message));
    EXPECT_EQ(message, "The file \"" + m_path + "\" could not be opened.");
    // The blank name is reported although the file is missing too: the selection is checked before
    // the file.
    EXPECT_FALSE(catalog.preset_load(" ", preset, message));
    EXPECT_EQ(message,
        "You must select your media player first.\r\n\r\nNote:  this button will overwrite all settings "
        "in the Keystroke tab.");
    // This first write creates the file, so from here on the messages are about its contents and
    // no longer about opening it.
    write("Players", "NumPlayers", "0");
    EXPECT_FALSE(catalog.names_load(names, message));
    EXPECT_EQ(message, "The file \"" + m_path + "\" does not list any media players.");
    // The file opens but has no "mpv" section, which counts as a player without keys.
    EXPECT_FALSE(catalog.preset_load("mpv", preset, message));
    EXPECT_EQ(message, "The file \"" + m_path + "\" does not list any keys for \"mpv\".");
}

TEST(MediaPlayers, ShippedPresetsNameTheirWindowClassAndValidKeys)
{
    MediaPlayerCatalog catalog(std::string(TEMBROLA_SOURCE_DIR) + "/resources/" + MEDIA_PLAYERS_FILE_NAME);
    std::vector<std::string> names;
    std::string message;
    ASSERT_TRUE(catalog.names_load(names, message)) << message;
    // A preset added to the shipped file must be added here and to the table below, in file order.
    EXPECT_EQ(names, (std::vector<std::string> { "mpv", "VLC media player" }));
    const std::pair<const char*, const char*> classes[] = { { "mpv", "mpv" }, { "VLC media player", "vlc" } };
    for (const auto& [name, window_class] : classes) {
        SCOPED_TRACE(name);
        MediaPlayerPreset preset;
        ASSERT_TRUE(catalog.preset_load(name, preset, message)) << message;
        EXPECT_EQ(preset.window_class, window_class);
        // Both shipped presets must have ten usable keys. An entry with a wrong number of fields
        // would be skipped on loading and show up here as a smaller count.
        EXPECT_EQ(preset.keys.size(), 10u);
        for (const MediaPlayerKey& key : preset.keys) {
            SCOPED_TRACE(key.function);
            std::vector<KeyStroke> keys;
            // The loader takes the key text as it stands, so parsing it here is what finds a
            // misspelt key in the shipped file.
            EXPECT_EQ(key_list_parse(keys, String(key.keys.c_str())), 1);
            EXPECT_GT(key.icon, 0);
        }
    }
}

TEST(MediaPlayers, ImportChoosesTheClassWhenBothAreGiven)
{
    KeystrokeSettings settings;
    settings.table = { { "Old", "x", 1 } };
    // With caption and class both given, both are switched on but the class decides, so the window
    // text is "player". The "Old" row is gone afterwards: an import replaces the table and does
    // not add to it.
    keystroke_settings_import(settings, { "P", "", "Player", "player", { { "Play", "Space", 1 } } });
    EXPECT_TRUE(settings.use_caption);
    EXPECT_TRUE(settings.use_class);
    EXPECT_TRUE(settings.is_by_class());
    EXPECT_EQ(settings.window_text_get(), "player");
    EXPECT_EQ(settings.table.size(), 1u);
    // The same settings object is used again, so this import has to undo the choice of class left
    // by the one before. With no class given, the caption is used.
    keystroke_settings_import(settings, { "P", "", "Player", "", {} });
    EXPECT_FALSE(settings.is_by_class());
    EXPECT_EQ(settings.window_text_get(), "Player");
}

TEST(MediaPlayers, ButtonsForNamedRowsWithoutTheIgnoreMark)
{
    KeystrokeSettings settings;
    // The rows have indexes 0 to 3. Row 1 has a blank name and row 2 has its fourth field set, so
    // only rows 0 and 3 become buttons.
    settings.table
        = { { "Play", "Space", 1 }, { " ", "n", 2 }, { "Stop", "s", 3, true }, { "Next", "n", 4 } };
    std::vector<KeystrokeButton> buttons = keystroke_buttons_get(settings);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].command, 2000);
    EXPECT_EQ(buttons[1].caption, "Next");
    EXPECT_EQ(buttons[1].icon, 4);
    // The command is 2000 plus the table row, not the button's position: "Next" is the second
    // button but row 3, hence 2003. That lets a command lead back to its row when rows in between
    // have no button.
    EXPECT_EQ(buttons[1].command, 2003);
}

TEST(MediaPlayers, PlayerCheck)
{
    std::string message;
    // With the first argument false the filename is not required, so an empty one passes.
    EXPECT_TRUE(media_player_check(false, "", message));
    EXPECT_FALSE(media_player_check(true, "", message));
    EXPECT_EQ(message, "You have not specified the filename of the media player.");
    EXPECT_FALSE(media_player_check(true, "/nonexistent/player", message));
    EXPECT_EQ(message, "The media player you have specified, \"/nonexistent/player\", does not exist.");
    EXPECT_TRUE(media_player_check(true, "/bin/sh", message));
}

} // namespace media_players_test
