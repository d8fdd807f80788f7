/*
 * Checks playlists kept by name in a SongLibrary: storing, loading into the playlist box,
 * deleting, renaming as a set, editing paths and validating songs. The tests call free functions
 * on one library, then read back its playlists, playlist_name and playlist_box. Messages to the
 * user collect as notices, and notices_take is called right after the step that raises one.
 */
#include "app/library/song_library.h"
#include "app/playlist/stored_playlists.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>

namespace stored_playlists_test {

// GoogleTest builds a new fixture for each test, so each starts with its own library; the first
// check below relies on it holding no playlists.
class StoredPlaylistsTest : public AppTest {
protected:
    SongLibrary library;
};

TEST_F(StoredPlaylistsTest, StoreLoadDeleteAndNames)
{
    EXPECT_FALSE(stored_playlists_check(library));
    EXPECT_EQ(notices_take(), std::vector<std::string> { STORED_NONE_TEXT });
    stored_playlist_store(library, W(u"b-side"), W(u"/m/1.mp3\r\n"));
    stored_playlist_store(library, W(u"Abend"), W(u"/m/2.mp3\r\n"));
    // Names differ by case: "Abend" and "abend" are two playlists, so the later store under
    // "Abend" leaves this one alone.
    stored_playlist_store(library, W(u"abend"), W(u"/m/3.mp3\r\n"));
    EXPECT_TRUE(stored_playlists_check(library));
    EXPECT_TRUE(stored_playlist_exists(library, W(u"Abend")));
    EXPECT_EQ(U(library.playlist_name), u"abend");
    stored_playlist_store(library, W(u"Abend"), W(u"/m/4.mp3\r\n")); // replaces
    std::vector<std::u16string> names;
    for (const String& name : stored_playlist_names_sorted(library))
        names.push_back(U(name));
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Abend", u"abend", u"b-side" }));

    ASSERT_TRUE(stored_playlist_load(library, W(u"Abend")));
    EXPECT_EQ(U(library.playlist_box), u"/m/4.mp3\r\n");
    EXPECT_FALSE(stored_playlist_load(library, W(u"Abend"))); // already in the box
    EXPECT_EQ(notices_take(), std::vector<std::string> { STORED_ALREADY_LOADED_TEXT });
    EXPECT_FALSE(stored_playlist_load(library, W(u"none")));

    EXPECT_TRUE(stored_playlist_delete(library, W(u"Abend")));
    EXPECT_FALSE(stored_playlist_exists(library, W(u"Abend")));
    EXPECT_EQ(U(library.playlist_name), u"Abend"); // still names the deleted playlist

    // The list given becomes the whole set of names: "abend" is not in it and goes, "new" is
    // created empty, and "b-side" keeps its text.
    stored_playlists_names_apply(library, { W(u"b-side"), W(u"new") });
    EXPECT_FALSE(stored_playlist_exists(library, W(u"abend")));
    ASSERT_TRUE(stored_playlist_exists(library, W(u"new")));
    EXPECT_TRUE(library.playlists.find(W(u"new"))->is_empty());
    EXPECT_EQ(U(*library.playlists.find(W(u"b-side"))), u"/m/1.mp3\r\n");

    for (int i = 0; i < 80; ++i) // many playlists spread the table out
        stored_playlist_store(library, W(u"list " + std::u16string(1, char16_t(u'A' + i))), String());
    // At most four playlists a bucket on average: the 82 held here need at least 21 buckets.
    EXPECT_GE(library.playlists.bucket_count() * 4, library.playlists.count());
}

TEST_F(StoredPlaylistsTest, PathsAreMatchedAsWholeLines)
{
    // The text lacks a final line break, so adding must supply one first, or the new path would
    // run on from "/m/xa.mp3".
    stored_playlist_store(library, W(u"mix"), W(u"/m/a.mp3.bak\r\n/m/xa.mp3"));
    EXPECT_EQ(
        stored_playlist_paths_add(library, W(u"mix"), { W(u"/m/a.mp3"), W(u"/m/xa.mp3"), W(u"/m/a.mp3") }),
        1);
    EXPECT_EQ(U(*library.playlists.find(W(u"mix"))), u"/m/a.mp3.bak\r\n/m/xa.mp3\r\n/m/a.mp3\r\n");
    EXPECT_EQ(stored_playlist_paths_add(library, W(u"mix"), { W(u"/m/a.mp3") }), 0); // added once only

    stored_playlist_store(library, W(u"other"), W(u"/M/A.MP3  \n/m/b.mp3\n"));
    library.playlist_box = W(u"/m/a.mp3\r\n/m/a.mp3.bak\r\n");
    // Case and trailing blanks don't hinder a match, and each line keeps its own ending, here a
    // bare LF. The 2 are one line in "mix" and one in "other"; the box has its own call.
    EXPECT_EQ(stored_playlists_path_replace(library, W(u"/m/a.mp3"), W(u"/n/\u00e9.mp3")), 2);
    EXPECT_EQ(U(*library.playlists.find(W(u"mix"))), u"/m/a.mp3.bak\r\n/m/xa.mp3\r\n/n/\u00e9.mp3\r\n");
    EXPECT_EQ(U(*library.playlists.find(W(u"other"))), u"/n/\u00e9.mp3\n/m/b.mp3\n");
    EXPECT_EQ(playlist_box_path_replace(library, W(u"/m/a.mp3"), W(u"/n/\u00e9.mp3")), 1);
    EXPECT_EQ(U(library.playlist_box), u"/n/\u00e9.mp3\r\n/m/a.mp3.bak\r\n");
}

TEST_F(StoredPlaylistsTest, ValidateNamesMissingAndIllegalSongs)
{
    const std::string present = home.at("present.mp3");
    std::ofstream(present) << "x";
    // Blank lines are passed over, and a relative path is reported for its syntax, not as missing.
    const String text
        = wide_from_utf8(present + "\r\n\r\n  \r\nrelative.mp3\r\n" + home.at("gone.mp3") + "\r\n");
    EXPECT_EQ(utf8_from_wide(playlist_validate(text)),
        "The song \"relative.mp3\" is not legal syntax.\r\n\r\nThe song \"" + home.at("gone.mp3")
            + "\" does not exist.\r\n\r\n");
    EXPECT_TRUE(playlist_validate(wide_from_utf8(present)).is_empty());
    // Names Linux holds that a stricter syntax would refuse are songs like any other.
    std::string songs;
    for (const char* name : { "Why?.mp3", "Say \"Hi\".mp3", "AC|DC - Live.mp3", "<Intro>.mp3", "a*b.mp3" }) {
        // The files really exist, so only a syntax complaint could make the result non-empty.
        std::ofstream(home.at(name)) << "x";
        songs += home.at(name) + "\r\n";
    }
    EXPECT_EQ(utf8_from_wide(playlist_validate(wide_from_utf8(songs))), "");
}

} // namespace stored_playlists_test
