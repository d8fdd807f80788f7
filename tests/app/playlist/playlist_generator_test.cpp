#include "app/library/song_library.h"
#include "app/playlist/playlist_generator.h"
#include "framework/core/random.h"
#include "tests/app/app_test_support.h"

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
    const Run runs[] = { { 30, 679, 10213570549907448279ull }, { 25, 508, 6960248040382072978ull } };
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
    const std::vector<int32_t> want_picks = { 3, 1, E, 1, E, 4, E, E, 8, E, 3, E, E, E, 2, 3, 16, E, 1, 1, 3,
        E, E, E, 24, 5, 1, E, 2, 1, 5, E, 32, E, E, 6, E, E, E, 1, 44, 1, E, E, 1, 5, E, 1, E, E };
    EXPECT_EQ(picks, want_picks);
    EXPECT_EQ(U(library.repetition.text_get()),
        u"Files:\r\n/music/artist b/album 3/song ta.mp3\r\n/music/\u00E4rger/\u00E9t\u00E9/lied 5.flac\r\n"
        u"/music/\u00E4rger/\u00E9t\u00E9/lied 0.flac\r\n/music/artist c/album 2/song oa.mp3\r\n"
        u"/music/artist a/album 2/song eb.mp3\r\n/music/artist b/album 1/song za.mp3\r\n"
        u"/music/artist f/album 3/song jb.mp3\r\n/music/artist e/album 0/song ob.mp3\r\n"
        u"/music/artist f/album 3/song vb.mp3\r\n\r\nAlbum/Artist:\r\n\r\nSong name:\r\n");
    EXPECT_TRUE(notices_take().empty());
}

TEST_F(GeneratorTest, PicksFollowTheWeights)
{
    const int32_t ratings[] = { 10, 20, 30, 40 };
    for (int32_t rating : ratings)
        library.songs.add(W(u"/m/" + std::u16string(1, char16_t(u'a' + rating / 10)) + u".mp3"), rating);
    options.prevent_repetition = false;
    options.comm_factor = 0.0;
    const int32_t draws = 20000;
    const GenerateResult result = playlist_generate(library, options, {}, draws);
    ASSERT_EQ(result.songs, draws);
    double chi_square = 0.0;
    for (int32_t i = 0; i < 4; ++i) {
        const double expected = draws * ratings[i] / 100.0;
        const double observed = library.songs.row(i).picks;
        chi_square += (observed - expected) * (observed - expected) / expected;
    }
    // Three degrees of freedom: 16.27 is the 0.1% point; the seed makes the run repeatable.
    EXPECT_LT(chi_square, 16.27);
}

TEST_F(GeneratorTest, FewerQualifyingSongsThanAskedGiveAShorterListSilently)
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
