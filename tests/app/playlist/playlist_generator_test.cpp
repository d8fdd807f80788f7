#include "app/library/song_library.h"
#include "app/playlist/playlist_generator.h"
#include "framework/core/random.h"
#include "tests/app/app_test_support.h"

#include <cmath>
#include <map>

namespace playlist_generator_test {

namespace {

    class GeneratorTest : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            saved_state = random_state_set(20261214);
            commercial_turn_reset();
        }
        void TearDown() override
        {
            random_state_set(saved_state);
            AppTest::TearDown();
        }
        void commercial_add(const std::u16string& text, int32_t frequency, bool disabled = false)
        {
            const int32_t row = library.commercials.add();
            library.commercials.text_set_wide(row, COMMERCIAL_COMM, W(text));
            library.commercials.cell(row, COMMERCIAL_FREQ) = Var(frequency);
            library.commercials.checked_set(row, COMMERCIAL_DIS, disabled);
        }
        std::vector<std::u16string> lines(const String& text)
        {
            std::vector<std::u16string> out;
            std::u16string_view rest = wide_view(text);
            while (!rest.empty()) {
                const size_t end = rest.find(u"\r\n");
                EXPECT_NE(end, std::u16string_view::npos) << "every line ends in CR LF";
                out.emplace_back(rest.substr(0, end));
                rest.remove_prefix(end + 2);
            }
            return out;
        }

        uint64_t saved_state = 0;
        SongLibrary library;
        AppOptions options;
    };

} // namespace

TEST_F(GeneratorTest, SeededPlaylistWithCommercialsIsPinned)
{
    library.songs.add(W(u"/music/Abba/Gold (1992)/01 - Waterloo.mp3"), 80);
    library.songs.add(W(u"/music/Abba/Gold (1992)/02 - SOS.mp3"), 60);
    library.songs.add(W(u"/music/Queen/Jazz (1978)/Mustapha.mp3"), 100, SONG_NUMBER_EMPTY, false, 12);
    library.songs.add(W(u"/music/Queen/Jazz (1978)/Jealousy.mp3"), 20);
    library.songs.add(W(u"/music/Bad/bad.mp3"), 100, SONG_NUMBER_EMPTY, true);
    commercial_add(u" /ads/one.mp3 ", 50);
    commercial_add(u"/ads/two.mp3;/ads/jingle.mp3", 50);
    commercial_add(u"/ads/off.mp3", 100, true);
    options.prevent_repetition = false;
    options.comm_factor = 0.5;
    const GenerateResult result = playlist_generate(library, options, {}, 6);
    ASSERT_TRUE(result.produced);
    EXPECT_EQ(result.songs, 6);
    EXPECT_EQ(result.commercials, 3);
    const std::vector<std::u16string> got = lines(result.text);
    const std::vector<std::u16string> want = {
        u"/music/Abba/Gold (1992)/01 - Waterloo.mp3",
        u"/music/Abba/Gold (1992)/02 - SOS.mp3",
        u"/ads/one.mp3",
        u"/music/Queen/Jazz (1978)/Mustapha.mp3",
        u"/music/Abba/Gold (1992)/01 - Waterloo.mp3",
        u"/ads/two.mp3",
        u"/ads/jingle.mp3",
        u"/music/Queen/Jazz (1978)/Mustapha.mp3",
        u"/music/Abba/Gold (1992)/01 - Waterloo.mp3",
        u"/ads/one.mp3",
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(library.total_generated, 6u);
    EXPECT_EQ(library.songs.row(2).picks, 14);
    EXPECT_EQ(library.songs.row(4).picks, SONG_NUMBER_EMPTY); // bad songs do not play
    EXPECT_TRUE(notices_take().empty());
}

// The draws of a library with the repetition memory at work, mostly unrated as a library is after Find All
// Songs: paths that differ only in case (one memory key), letters beyond ASCII, songs of two files, a text
// of blanks, and a memory kept from an earlier run. The seed pins every choice, the number of tries and
// the picks; a second run goes on from the memory the first left.
TEST_F(GeneratorTest, SeededPlaylistWithRepetitionMemoryIsPinned)
{
    for (int32_t i = 0; i < 48; ++i) {
        std::u16string path = u"/Music/Artist " + std::u16string(1, char16_t(u'A' + i % 6)) + u"/Album "
            + std::u16string(1, char16_t(u'0' + i % 4)) + u"/Song "
            + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26))
            + u".mp3";
        if (i % 7 == 3)
            path = u"/Music/\u00C4rger/\u00C9t\u00E9/Lied " + std::u16string(1, char16_t(u'0' + i % 10))
                + u".flac";
        if (i % 11 == 5)
            path += u";second part.mp3";
        const int32_t rating = i % 5 == 0 ? 20 + i : SONG_NUMBER_EMPTY;
        library.songs.add(W(path), rating, SONG_NUMBER_EMPTY, false, i % 8 == 0 ? i : SONG_NUMBER_EMPTY);
    }
    library.songs.add(W(u"/MUSIC/ARTIST A/ALBUM 0/SONG AA.MP3")); // row 0's file under another case
    library.songs.add(W(u"   ")); // no path: never taken
    options.norepeat_custom = true;
    options.norepeat = 9;
    options.comm_factor = 0.0;
    options.favor_freshness = true;
    library.repetition.file_record(W(u"/Music/Artist B/Album 1/Song bA.mp3"), options, 50);
    library.repetition.file_record(W(u"/music/artist c/album 2/song ca.mp3"), options, 50);

    struct Run {
        int32_t count;
        int64_t tries;
        uint64_t text_hash;
    };
    const Run runs[] = { { 30, 247, 14358445010489720195ull }, { 25, 440, 17820626335940749526ull } };
    for (const Run& run : runs) {
        const GenerateResult result = playlist_generate(library, options, {}, run.count);
        ASSERT_TRUE(result.produced);
        EXPECT_EQ(result.songs, run.count);
        uint64_t hash = 1469598103934665603ull;
        for (char16_t unit : wide_view(result.text))
            hash = (hash ^ unit) * 1099511628211ull;
        EXPECT_EQ(result.tries, run.tries);
        EXPECT_EQ(hash, run.text_hash);
    }
    std::vector<int32_t> picks;
    for (int32_t row = 0; row < library.songs.count(); ++row)
        picks.push_back(library.songs.row(row).picks);
    constexpr int32_t E = SONG_NUMBER_EMPTY;
    const std::vector<int32_t> want_picks = { 3, E, 1, E, E, 4, 1, E, 9, E, 3, 1, E, E, 1, 4, 16, E, 1, E, 3,
        E, E, 1, 24, 4, E, E, 1, 1, 5, E, 32, 1, 1, 5, E, E, E, 1, 44, 1, E, 1, 1, 5, E, E, E, E };
    EXPECT_EQ(picks, want_picks);
    EXPECT_EQ(U(library.repetition.text_get()),
        u"Files:\r\n/music/artist e/album 0/song ob.mp3\r\n/music/artist a/album 2/song eb.mp3\r\n"
        u"/music/artist c/album 0/song ia.mp3\r\n/music/artist d/album 3/song pa.mp3\r\n"
        u"/music/\u00E4rger/\u00E9t\u00E9/lied 5.flac\r\n/music/artist e/album 0/song cb.mp3\r\n"
        u"/music/artist f/album 1/song fa.mp3\r\n/music/artist c/album 0/song sb.mp3\r\n"
        u"/music/artist f/album 3/song jb.mp3\r\n\r\nAlbum/Artist:\r\n\r\nSong name:\r\n");
    EXPECT_TRUE(notices_take().empty());
}

// Songs are taken in the proportions of their weights (rating ^ exponent), also when they all weigh
// little against the top weight (ratings 1 to 4 squared: 1, 4, 9 and 16 against 10,000), and the list
// is as long as asked.
TEST_F(GeneratorTest, PicksFollowTheWeights)
{
    const struct {
        int32_t ratings[4];
        int32_t rating_factor; // with the rating importance used; 50 gives the exponent 1
        int32_t draws;
    } cases[] = { { { 10, 20, 30, 40 }, 50, 20000 }, { { 1, 2, 3, 4 }, 100, 4000 } };
    options.prevent_repetition = false;
    options.comm_factor = 0.0;
    options.use_rating_factor = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rating_factor);
        SongLibrary songs;
        for (int32_t i = 0; i < 4; ++i)
            songs.songs.add(W(u"/m/" + std::u16string(1, char16_t(u'a' + i)) + u".mp3"), c.ratings[i]);
        options.rating_factor = c.rating_factor;
        const GenerateResult result = playlist_generate(songs, options, {}, c.draws);
        ASSERT_EQ(result.songs, c.draws);
        const double exponent = c.rating_factor * 0.02;
        double weight_sum = 0.0;
        for (int32_t rating : c.ratings)
            weight_sum += std::pow(rating, exponent);
        double chi_square = 0.0;
        for (int32_t i = 0; i < 4; ++i) {
            const double expected = c.draws * std::pow(c.ratings[i], exponent) / weight_sum;
            const double observed = songs.songs.row(i).picks;
            chi_square += (observed - expected) * (observed - expected) / expected;
        }
        // Three degrees of freedom: 16.27 is the 0.1% point; the seed makes the run repeatable.
        EXPECT_LT(chi_square, 16.27);
    }
}

// The generator itself shows nothing for a shorter list: its caller tells what the list lacks, how many
// songs it holds of those asked and what refused the others.
TEST_F(GeneratorTest, FewerQualifyingSongsThanAskedGiveAShorterListThatSaysWhy)
{
    for (const char16_t* path : { u"/m/a/1.mp3", u"/m/b/2.mp3", u"/m/c/3.mp3" })
        library.songs.add(W(path), 50);
    library.songs.add(W(u"/m/d/4.mp3"), 0); // rated 0: never plays without a minimum rating
    options.norepeat_custom = true;
    options.norepeat = 3;
    const GenerateResult result = playlist_generate(library, options, {}, 5);
    ASSERT_TRUE(result.produced);
    EXPECT_EQ(result.songs, 3);
    EXPECT_EQ(result.tries, GENERATE_TRY_LIMIT);
    std::vector<std::u16string> got = lines(result.text);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::u16string> { u"/m/a/1.mp3", u"/m/b/2.mp3", u"/m/c/3.mp3" }));
    EXPECT_TRUE(notices_take().empty());

    const std::u16string said = U(generate_shortfall_text(result));
    EXPECT_EQ(said.rfind(u"Only 3 of the 5 songs asked for are in the playlist: 1000000 tries", 0), 0u)
        << utf8_from_wide(W(said));
    EXPECT_NE(said.find(u"3 songs qualify"), std::u16string::npos);
    EXPECT_NE(said.find(u"refused " + std::u16string(u"999997") + u" times as files chosen too recently"),
        std::u16string::npos)
        << utf8_from_wide(W(said));

    library.repetition.reset();
    const GenerateResult full = playlist_generate(library, options, {}, 3);
    EXPECT_EQ(full.songs, 3);
    EXPECT_TRUE(generate_shortfall_text(full).is_empty()) << "a full list has nothing to say";
}

// A project saved with every song unrated, played at a rating of 1 with the rating importance at its
// maximum: every song weighs 1 against a top weight of 10,000. The library (25 artists) and the
// repetition rules (400 files, 8 artists, 8 names) can give the 100 songs asked for, and the list has
// them.
TEST_F(GeneratorTest, UnratedSongsAtTheHighestRatingImportanceFillTheList)
{
    for (int32_t i = 0; i < 10000; ++i) {
        const std::string path = "/music/Artist " + std::to_string(i % 25) + "/Album " + std::to_string(i % 4)
            + "/" + std::to_string(i % 20 + 1) + " Song " + std::to_string(i) + ".mp3";
        library.songs.add(wide_from_utf8(path));
    }
    options.play_unrated = true;
    options.unrated_rating = 1;
    options.use_rating_factor = true;
    options.rating_factor = 100;
    options.consecutive_artist = true;
    options.artist_repetition = 8;
    options.consecutive_name = true;
    options.name_repetition = 8;
    options.comm_factor = 0.0;
    const GenerateResult result = playlist_generate(library, options, {}, 100);
    ASSERT_TRUE(result.produced);
    EXPECT_EQ(result.songs, 100);
    EXPECT_EQ(lines(result.text).size(), 100u);
    EXPECT_EQ(library.total_generated, 100u);
    EXPECT_TRUE(notices_take().empty());
}

// A song whose path holds a line break (a table saved before Find All left such files out, or an
// import) would come back from the playlist as two lines, neither of them the song. It is left out of
// every playlist, each such song named once; a list with nothing left to play fails and names them.
TEST_F(GeneratorTest, SongsWhosePathsHoldALineBreakAreLeftOutAndNamed)
{
    const struct {
        const char16_t* text;
        const char16_t* named;
    } broken[] = {
        { u"/m/new\nline.mp3", u"/m/new\\nline.mp3" },
        { u"/m/carriage\rreturn.mp3", u"/m/carriage\\rreturn.mp3" },
        { u"/m/both\r\nbreaks.mp3", u"/m/both\\r\\nbreaks.mp3" },
        { u"/m/first.mp3;/m/second\npart.mp3", u"/m/first.mp3;/m/second\\npart.mp3" },
        // At the end of a name the break is no blank to trim: the name without it is another file.
        { u"/m/05 Trailing CR.flac\r", u"/m/05 Trailing CR.flac\\r" },
        { u"/m/first.mp3;/m/ends\r\n", u"/m/first.mp3;/m/ends\\r\\n" },
    };
    for (const auto& song : broken)
        library.songs.add(W(song.text), 100);
    library.songs.add(W(u"/m/good/one.mp3"), 50);
    library.songs.add(W(u"/m/good/two.mp3"), 50);
    options.prevent_repetition = false;
    options.comm_factor = 0.0;
    const GenerateResult result = playlist_generate(library, options, {}, 60);
    ASSERT_TRUE(result.produced);
    EXPECT_EQ(result.songs, 60);
    const std::vector<std::u16string> got = lines(result.text);
    EXPECT_EQ(got.size(), 60u) << "one line a song";
    for (const std::u16string& line : got)
        EXPECT_TRUE(line == u"/m/good/one.mp3" || line == u"/m/good/two.mp3") << utf8_from_wide(W(line));
    EXPECT_EQ(library.total_generated, 60u);
    const int32_t broken_count = int32_t(std::size(broken));
    for (int32_t row = 0; row < broken_count; ++row)
        EXPECT_EQ(library.songs.row(row).picks, SONG_NUMBER_EMPTY) << "row " << row << " is never picked";

    ASSERT_EQ(result.left_out.size(), size_t(broken_count)) << "each song named once";
    const std::u16string said = U(generate_shortfall_text(result));
    EXPECT_EQ(said.rfind(u"6 songs were left out: their paths hold a line break", 0), 0u)
        << utf8_from_wide(W(said));
    for (const auto& song : broken)
        EXPECT_NE(said.find(song.named), std::u16string::npos) << utf8_from_wide(W(song.named));

    // Nothing else to play: no playlist, and the message names what was left out.
    library.songs.rows().erase(library.songs.rows().begin() + 1, library.songs.rows().end());
    (void)notices_take();
    const GenerateResult none = playlist_generate(library, options, {}, 5);
    EXPECT_FALSE(none.produced);
    EXPECT_TRUE(none.text.is_empty());
    const std::vector<std::string> notices = notices_take();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0],
        std::string(GENERATE_NONE_TEXT)
            + "\r\n\r\n1 song was left out: its path holds a line break, which would split it into two lines "
              "of a playlist.\r\n/m/new\\nline.mp3");
}

TEST_F(GeneratorTest, RefusalsAreReported)
{
    EXPECT_FALSE(playlist_generate(library, options, {}, 0).produced);
    EXPECT_EQ(notices_take(), std::vector<std::string> { GENERATE_NO_COUNT_TEXT });
    library.songs.add(W(u"/m/a.mp3")); // unrated
    options.play_unrated = false;
    EXPECT_FALSE(playlist_generate(library, options, {}, GENERATE_LIST_LENGTH).produced);
    EXPECT_EQ(notices_take(), std::vector<std::string> { GENERATE_NONE_TEXT });
    options.play_unrated = true;
    options.unrated_rating = 1;
    EXPECT_TRUE(playlist_generate(library, options, {}, 1).produced);
    library.songs.row(0).hidden = true; // filtered out
    EXPECT_FALSE(playlist_generate(library, options, {}, 1).produced);
    EXPECT_EQ(notices_take(), std::vector<std::string> { GENERATE_NONE_TEXT });

    // Songs that qualify, every draw refused: the message says what refused them, and how often.
    library.songs.row(0).hidden = false;
    library.songs.add(W(u"/m/b.mp3"), 1);
    options.prevent_repetition = true;
    options.norepeat_custom = true;
    options.norepeat = 5;
    library.repetition.file_record(W(u"/m/a.mp3"), options, 2);
    library.repetition.file_record(W(u"/m/b.mp3"), options, 2);
    const GenerateResult none = playlist_generate(library, options, {}, 1);
    EXPECT_FALSE(none.produced);
    EXPECT_EQ(none.refused_recent_file, GENERATE_TRY_LIMIT);
    EXPECT_EQ(notices_take(),
        std::vector<std::string> { std::string(GENERATE_NONE_TEXT)
            + "\r\n\r\nNone of the 2 songs that qualify could be taken in 1000000 tries: the songs drawn "
              "were "
              "refused 1000000 times as files chosen too recently, 0 times for an artist, album or name "
              "chosen "
              "too recently (the repetition rules), and 0 times by their weight (rating and freshness)." });
}

TEST_F(GeneratorTest, SongOfTwoFilesPutsBothAndRemembersTheFirst)
{
    library.songs.add(W(u" \"/m/Artist/Album/part 1.mp3\"; part 2.mp3;../Other/x.mp3 "), 50);
    const GenerateResult result = playlist_generate(library, options, {}, 1);
    ASSERT_TRUE(result.produced);
    EXPECT_EQ(lines(result.text),
        (std::vector<std::u16string> {
            u"/m/Artist/Album/part 1.mp3", u"/m/Artist/Album/part 2.mp3", u"/m/Artist/Other/x.mp3" }));
    EXPECT_EQ(library.total_generated, 3u);
    EXPECT_EQ(library.songs.row(0).picks, 1);
    options.norepeat_custom = true;
    options.norepeat = 5;
    library.repetition.file_record(W(u"/m/Artist/Album/part 1.mp3"), options, 1);
    EXPECT_EQ(library.repetition.files().count(), 1);
}

TEST_F(GeneratorTest, CommercialRatesAndRepetition)
{
    library.songs.add(W(u"/m/a.mp3"), 50);
    options.prevent_repetition = false;
    commercial_add(u"/ads/rare.mp3", 10); // alone: it plays at every turn
    options.comm_factor = 2.0;
    GenerateResult result = playlist_generate(library, options, {}, 3);
    EXPECT_EQ(result.commercials, 6);

    commercial_add(u"/ads/second.mp3", 100);
    options.comm_factor = 1.0;
    result = playlist_generate(library, options, {}, 6);
    std::vector<std::u16string> ads;
    for (const std::u16string& line : lines(result.text))
        if (line.rfind(u"/ads/", 0) == 0)
            ads.push_back(line);
    ASSERT_EQ(ads.size(), 6u);
    for (size_t i = 1; i < ads.size(); ++i)
        EXPECT_NE(ads[i], ads[i - 1]) << "two commercials with repetition prevented alternate";
}

// The rate typed is met exactly: a sum of binary fractions fell short of a whole commercial (0.3 a song
// gave 29 in 100 songs, 0.1 none in 10, 0.7 gave 69).
TEST_F(GeneratorTest, CommercialsMeetTheRateExactly)
{
    library.songs.add(W(u"/m/a.mp3"), 50);
    options.prevent_repetition = false;
    commercial_add(u"/ads/one.mp3", 100);
    const struct {
        double rate;
        int32_t songs;
        int32_t commercials;
    } cases[] = { { 0.3, 100, 30 }, { 0.1, 10, 1 }, { 0.7, 100, 70 }, { 0.01, 100, 1 }, { 0.1, 9, 0 },
        { 0.5, 7, 3 }, { 1.5, 4, 6 }, { 0.33, 100, 33 }, { 0.9, 1000, 900 }, { 999, 2, 1998 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " x " + std::to_string(c.songs));
        options.comm_factor = c.rate;
        const GenerateResult result = playlist_generate(library, options, {}, c.songs);
        EXPECT_EQ(result.songs, c.songs);
        EXPECT_EQ(result.commercials, c.commercials);
    }
}

TEST_F(GeneratorTest, FiltersByArtistDecadeAndYear)
{
    library.songs.add(W(u"/m/Abba/Gold (1992)/a.mp3"), 50);
    library.songs.add(W(u"/m/Queen/Jazz [1978)/b.mp3"), 50);
    library.songs.add(W(u"C:\\m\\Queen\\Live (1986)\\c.mp3"), 50);
    options.prevent_repetition = false;
    const std::set<std::u16string> artists = { u"queen" };
    const std::set<int32_t> decades = { 1990 };
    const std::set<int32_t> years = { 1986 };
    struct Case {
        GenerateFilters filters;
        std::set<std::u16string> allowed;
    };
    const Case cases[] = {
        { { &artists, nullptr, nullptr },
            { u"/m/Queen/Jazz [1978)/b.mp3", u"C:\\m\\Queen\\Live (1986)\\c.mp3" } },
        { { nullptr, &decades, nullptr }, { u"/m/Abba/Gold (1992)/a.mp3" } },
        { { nullptr, nullptr, &years }, { u"C:\\m\\Queen\\Live (1986)\\c.mp3" } },
    };
    for (const Case& c : cases) {
        const GenerateResult result = playlist_generate(library, options, c.filters, 20);
        ASSERT_TRUE(result.produced);
        for (const std::u16string& line : lines(result.text))
            EXPECT_TRUE(c.allowed.count(line)) << std::string(line.begin(), line.end());
    }
}

TEST_F(GeneratorTest, IntoTheBoxReplacesOrAppends)
{
    library.songs.add(W(u"/m/a.mp3"), 50);
    options.prevent_repetition = false;
    library.playlist_box = W(u"/old.mp3");
    ASSERT_TRUE(playlist_generate_into_box(library, options, {}, 1, true));
    EXPECT_EQ(U(library.playlist_box), u"/old.mp3\r\n/m/a.mp3\r\n");
    ASSERT_TRUE(playlist_generate_into_box(library, options, {}, 1, false));
    EXPECT_EQ(U(library.playlist_box), u"/m/a.mp3\r\n");
}

TEST_F(GeneratorTest, ArtistDecadeAndYearChoices)
{
    library.songs.add(W(u"/m/abba/Gold (1992)/a.mp3;/m/zz/Other (1950)/b.mp3"));
    library.songs.add(W(u"/m/ABBA/Arrival (1976)/c.mp3"));
    library.songs.add(W(u"/m/the queen/Jazz [1978]/d.mp3"));
    library.songs.add(W(u"/m/u2/Boy/e.mp3"));
    std::vector<std::u16string> artists;
    for (const String& artist : generate_artists_get(library))
        artists.push_back(U(artist));
    EXPECT_EQ(artists, (std::vector<std::u16string> { u"Abba", u"The Queen", u"U2" }));
    EXPECT_EQ(generate_decades_get(library), (std::vector<int32_t> { 1970, 1990 }));
    EXPECT_EQ(generate_years_get(library), (std::vector<int32_t> { 1976, 1978, 1992 }));
}

} // namespace playlist_generator_test
