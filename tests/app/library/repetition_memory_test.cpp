#include "app/library/app_options.h"
#include "app/library/repetition_memory.h"
#include "app/library/song_text.h"
#include "tests/app/app_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace repetition_memory_test {

TEST(RepetitionMemory, FileLimitFollowsTheOptionsAndTheTableSize)
{
    struct Case {
        bool prevent;
        bool custom;
        int32_t norepeat;
        int32_t rows;
        int32_t limit;
    };
    const Case cases[] = {
        { true, false, 0, 3000, 300 },
        { true, false, 0, 5000, 400 },
        { true, false, 0, 3999, 399 },
        { true, false, 0, 9, 0 },
        { false, false, 0, 5000, 0 },
        { true, true, 25, 9, 25 },
        { true, true, 0, 5000, 0 },
        { true, true, -3, 5000, 0 },
        { false, true, 25, 5000, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prevent << c.custom << c.rows);
        AppOptions options;
        options.prevent_repetition = c.prevent;
        options.norepeat_custom = c.custom;
        options.norepeat = c.norepeat;
        EXPECT_EQ(RepetitionMemory::file_limit_get(options, c.rows), c.limit);
    }
}

// The hash of a path's key, worked out without the key, is the hash the memory's table gives the key itself:
// even and odd lengths, units whose bytes read as negative numbers, letters beyond ASCII, the empty path.
TEST(RepetitionMemory, KeyHashIsTheTablesHashOfTheLowerCaseKey)
{
    for (const char16_t* path : { u"", u"a", u"/M", u"/m/Song.MP3", u"/m/Ärger ÜBER.mp3", u"/m/ΣΟΦΙΑ.mp3x",
             u"\u00FF\u80FF\uFF80", u"\u7F80x" }) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(path)));
        EXPECT_EQ(RepetitionMemory::file_key_hash(path), HashKey<String>::hash(wide_lower(W(path))));
    }
    EXPECT_EQ(RepetitionMemory::file_key_hash(u""), RepetitionMemory::EMPTY_KEY_HASH);
}

// A summary made once for a path finds what the path itself finds, for plain and accented letters alike;
// a path whose hash a remembered key shares is told apart by its text, also where the units the summary
// keeps are the same; a summary no remembered key matches says that its path cannot be recent.
TEST(RepetitionMemory, AKeyHashMadeOnceFindsWhatThePathFinds)
{
    AppOptions options;
    options.norepeat_custom = true;
    options.norepeat = 10;
    RepetitionMemory memory;
    for (const char16_t* path : { u"/m/Ärger ÜBER.mp3", u"/M/Song.MP3", u"/m/ΣΟΦΙΑ.mp3", u"/m/osng.mp3" })
        memory.file_record(W(path), options, 100);
    struct Case {
        const char16_t* path;
        bool recent;
    };
    const Case cases[] = { { u"/m/ärger über.mp3", true }, { u"/m/song.mp3", true }, { u"/M/SONG.mp3", true },
        { u"/m/σοφια.mp3", true }, { u"/m/other.mp3", false }, { u"", true },
        // The words of a remembered key in another order: its hash is met, its text is not.
        { u"/mon/sg.mp3", false },
        // The same hash and the same two units before the last four.
        { u"MP/osng./M3", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
        const RepetitionMemory::FileKeySummary summary = RepetitionMemory::file_key_summary(c.path);
        EXPECT_EQ(summary.hash, RepetitionMemory::file_key_hash(c.path));
        EXPECT_EQ(memory.file_test_summarised(c.path, summary), c.recent);
        if (c.recent) {
            EXPECT_TRUE(memory.file_summary_may_be_recent(summary));
        }
        EXPECT_EQ(memory.file_test(W(c.path)), c.recent);
    }
    EXPECT_EQ(
        RepetitionMemory::file_key_hash(u"/mon/sg.mp3"), RepetitionMemory::file_key_hash(u"/m/song.mp3"));
    EXPECT_EQ(RepetitionMemory::file_key_summary(u"MP/osng./M3").hash,
        RepetitionMemory::file_key_hash(u"/m/osng.mp3"));
    EXPECT_EQ(RepetitionMemory::file_key_summary(u"MP/osng./M3").tail,
        RepetitionMemory::file_key_summary(u"/m/osng.mp3").tail);
    EXPECT_FALSE(memory.file_summary_may_be_recent(RepetitionMemory::file_key_summary(u"/m/other.mp3")));
    EXPECT_FALSE(memory.file_summary_may_be_recent(RepetitionMemory::file_key_summary(u"/mon/sg.mp3")));
}

TEST(RepetitionMemory, RecordingKeepsTheNewestPathsAndIgnoresCase)
{
    AppOptions options;
    options.norepeat_custom = true;
    options.norepeat = 3;
    RepetitionMemory memory;
    for (const char16_t* path : { u"/m/A.mp3", u"/m/b.mp3", u"/m/c.mp3" })
        memory.file_record(W(path), options, 100);
    memory.file_record(W(u"/M/a.MP3"), options, 100); // already there: becomes the newest
    memory.file_record(W(u"/m/d.mp3"), options, 100);
    EXPECT_TRUE(memory.file_test(W(u"/m/a.mp3")));
    EXPECT_FALSE(memory.file_test(W(u"/m/b.mp3")));
    EXPECT_TRUE(memory.file_test(W(u"/m/C.mp3")));
    EXPECT_TRUE(memory.file_test(String()));
    EXPECT_EQ(memory.files().count(), 3);
    EXPECT_EQ(U(memory.text_get()),
        u"Files:\r\n/m/c.mp3\r\n/m/a.mp3\r\n/m/d.mp3\r\n\r\nAlbum/Artist:\r\n\r\nSong name:\r\n");

    options.prevent_repetition = false;
    memory.files_trim(options, 100);
    EXPECT_TRUE(memory.is_empty());
}

TEST(RepetitionMemory, ArtistRuleWinsOverAlbumAndWaitsForOtherArtists)
{
    AppOptions options;
    options.consecutive_artist = true;
    options.consecutive_album = true; // only the artist test runs
    options.artist_repetition = 4;
    RepetitionMemory memory;
    EXPECT_FALSE(memory.album_name_test(W(u"/music/Abba/Gold/01 - Waterloo.mp3"), options));
    EXPECT_TRUE(memory.album_name_test(W(u"/music/ABBA/Other Album/x.mp3"), options)); // same artist folder
    for (const char16_t* path : { u"/music/B/a/1.mp3", u"/music/C/a/1.mp3", u"/music/D/a/1.mp3" })
        EXPECT_FALSE(memory.album_name_test(W(path), options));
    EXPECT_TRUE(memory.album_name_test(W(u"/music/Abba/Gold/x.mp3"), options)); // three others only
    EXPECT_FALSE(memory.album_name_test(W(u"/music/E/a/1.mp3"), options));
    EXPECT_FALSE(memory.album_name_test(W(u"/music/Abba/Gold/x.mp3"), options)); // after four others
    ASSERT_EQ(memory.folders().count(), 4);
    EXPECT_EQ(U(*memory.folders().at(3)), u"/music/Abba/");

    AppOptions album;
    album.consecutive_album = true;
    album.album_repetition = 1;
    RepetitionMemory by_album;
    EXPECT_FALSE(by_album.album_name_test(W(u"/music/Abba/Gold/x.mp3"), album));
    EXPECT_FALSE(by_album.album_name_test(W(u"/music/Abba/Arrival/y.mp3"), album));
    EXPECT_EQ(U(*by_album.folders().at(0)), u"/music/Abba/Arrival/");
}

// Artists, albums and song names are compared without case in every script: the same name in other
// capitals is the same artist, album or song, and another name is not.
TEST(RepetitionMemory, NamesInOtherScriptsAreTheSameInAnyCase)
{
    struct Case {
        const char* rule;
        const char16_t* first;
        const char16_t* same;
        const char16_t* other;
    };
    const Case cases[] = {
        { "artist", u"/music/Ärzte/Übermut/1.mp3", u"/music/ÄRZTE/Straße/2.mp3",
            u"/music/Ärzteschaft/a/3.mp3" },
        { "artist", u"/music/Кино/Группа крови/1.mp3", u"/music/КИНО/Звезда/2.mp3", u"/music/Кинo/a/3.mp3" },
        { "artist", u"/music/Ωδείο/Α/1.mp3", u"/music/ΩΔΕΊΟ/Β/2.mp3", u"/music/Ωδειο/Γ/3.mp3" },
        { "artist", u"/music/Ǆemal Ŀuka/a/1.mp3", u"/music/ǆemal ŀuka/b/2.mp3",
            u"/music/Dzemal Luka/c/3.mp3" },
        { "album", u"/music/A/Über Alles/1.mp3", u"/music/A/über alles/2.mp3", u"/music/A/Uber Alles/3.mp3" },
        { "album", u"/music/A/Ղազարոս/1.mp3", u"/music/A/ղազարոս/2.mp3", u"/music/A/ղազարոսը/3.mp3" },
        { "name", u"/a/b/01 - Ça Ira.mp3", u"/c/d/ça ira.flac", u"/c/d/Ca Ira.flac" },
        { "name", u"/a/b/Ёлка.mp3", u"/c/d/ёЛКА.mp3", u"/c/d/Елка.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + utf8_from_wide(W(c.first)));
        AppOptions options;
        const std::string rule = c.rule;
        options.consecutive_artist = rule == "artist";
        options.artist_repetition = 1;
        options.consecutive_album = rule == "album";
        options.album_repetition = 1;
        options.consecutive_name = rule == "name";
        options.name_repetition = 1;
        RepetitionMemory memory;
        EXPECT_FALSE(memory.album_name_test(W(c.first), options));
        EXPECT_TRUE(memory.album_name_test(W(c.same), options));
        EXPECT_FALSE(memory.album_name_test(W(c.other), options));
    }
}

TEST(RepetitionMemory, SongNamesWithAndWithoutTrackNumbersAreTheSame)
{
    AppOptions options;
    options.consecutive_name = true;
    options.name_repetition = 2;
    RepetitionMemory memory;
    EXPECT_FALSE(memory.album_name_test(W(u"/a/b/07 - Title.mp3"), options));
    EXPECT_TRUE(memory.album_name_test(W(u"/c/d/title.flac"), options));
    EXPECT_TRUE(memory.album_name_test(W(u"/c/d/7. Title.wav"), options));
    EXPECT_FALSE(memory.album_name_test(W(u"/c/d/2001.mp3"), options)); // digits only: kept whole
    EXPECT_EQ(U(*memory.names().at(1)), u"2001");
    memory.reset();
    EXPECT_TRUE(memory.is_empty());
}

} // namespace repetition_memory_test
