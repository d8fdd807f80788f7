/*
 * Checks the text of the library reports against expected texts worked out by hand from one small
 * table of songs. The fixture fills the table with rated, unrated, bad and hidden rows; a test
 * hands the library, and where needed the options, to a report builder and turns the result into a
 * plain string for comparison. Some tests change rows or options halfway through and build again,
 * so the order of steps inside a test matters, while gtest gives each test a new fixture. The last
 * test sends a report through printing to a PDF and reads the text back with an external tool.
 */
#include "app/library/app_options.h"
#include "app/library/song_library.h"
#include "app/library_tools/reports.h"
#include "tests/app/app_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace reports_test {

namespace {

    std::string utf8(const String& text)
    {
        return utf8_from_wide(text);
    }
    // Takes the characters as they are stored, without the conversion from wide text that utf8()
    // does. Statistics and drive space are read this way, the other reports through utf8(), so a
    // new check has to pick the helper that fits its builder.
    std::string bytes(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    // The golden texts below are written with plain line ends; the reports end their lines with CR LF.
    std::string crlf(const std::string& text)
    {
        std::string out;
        // The input must hold bare LF only: a CR already there would be kept and a second one put
        // in after it.
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

    // Ten rows: two artists tied on their rating totals, one with unrated songs only, a song straight in a
    // folder below the root, a bad song, and a hidden row that only Artist Stats counts.
    class ReportsTest : public AppTest {
    protected:
        void SetUp() override
        {
            // gtest calls only this override, so the base class's setup has to be called by hand.
            AppTest::SetUp();
            SongTable& t = library.songs;
            // The numbers after the path are the personal rating, the party rating, the bad flag
            // and the picks. SONG_NUMBER_EMPTY means no value, which differs from 0: an empty
            // rating counts as unrated, a 0 as a rating of 0. Changing a number here shifts
            // totals, ranks and percentages in several expected texts below.
            t.add(W(u"/music/Abba/Gold (1992)/01 - Waterloo.mp3"), 90, 10, false, 10);
            t.add(W(u"/music/Abba/Gold (1992)/02 - SOS.mp3"), 70, SONG_NUMBER_EMPTY, false, 5);
            t.add(W(u"/music/Abba/Arrival/Dancing Queen.flac"), 40, 55, false, SONG_NUMBER_EMPTY);
            t.add(W(u"/music/queen/jazz/Mustapha.mp3"), 100, 1, false, 20);
            t.add(W(u"/music/queen/jazz/Jealousy.mp3"), 100, 0, false, 3);
            // With only a path given, the song counts as unrated and adds no picks, so the
            // artist's 7 picks come from the next row alone.
            t.add(W(u"/music/Bj\u00f6rk/Debut/Human Behaviour.mp3"));
            t.add(W(u"/music/Bj\u00f6rk/Debut/Venus as a Boy.mp3"), SONG_NUMBER_EMPTY, 3, false, 7);
            t.add(W(u"/music/Solo.mp3"), 50, SONG_NUMBER_EMPTY, false, 1);
            // The negative picks show up as 0 in the Top 25 totals.
            t.add(W(u"/music/Zed/Zero/z.mp3"), 0, SONG_NUMBER_EMPTY, true, -4);
            t.add(W(u"/music/Abba/Gold (1992)/03 - Mamma Mia.mp3"), 0, 100, true, 2).hidden = true;
        }
        SongLibrary library;
        AppOptions options;
    };

} // namespace

TEST_F(ReportsTest, ArtistStatsRankWithTies)
{
    // The reports come sorted by artist name, not by rank, and the indexes used below rest on that
    // order. The song directly in /music gets that folder as its artist.
    const std::vector<ArtistReport> reports = artist_stats_build(library, options);
    std::vector<std::string> names;
    for (const ArtistReport& report : reports)
        names.push_back(utf8(report.artist));
    EXPECT_EQ(names,
        (std::vector<std::string> { "Abba",
            "Bj\xc3\xb6"
            "rk",
            "Music", "Queen", "Zed" }));
    // The hidden row counts here: 90 + 70 + 40 + 0 gives 200 over 4 songs, an average of 50.00,
    // and 10 + 5 + 0 + 2 gives 17 picks, whose average of 4.25 prints as 4.2. Gold (1992) has 160
    // over three songs, so 53.3. The average of 50.00 is level with Music's, behind Queen's 100,
    // hence the tie for 2nd.
    EXPECT_EQ(utf8(reports[0].text), crlf(R"(Artist: Abba
Albums: 2
Songs: 4
Unrated songs: 0
Rating total: 200
Rating total rank: tied for 1st of 5
Rating average: 50.00
Rating average rank: tied for 2nd of 5
Total picks: 17
Average picks: 4.2
Picks rank: 2nd of 5

Album                                     Rating  Avg. Picks
------------------------------------------------------------
Gold (1992)................................. 160  53.3    17
Arrival.....................................  40  40.0     0

Song                                      Rating Picks
------------------------------------------------------
Waterloo..................................... 90    10
Sos.......................................... 70     5
Dancing Queen................................ 40     0
)"));
    EXPECT_EQ(utf8(reports[1].text), crlf(R"(Artist: Björk
Albums: 1
Songs: 2
Unrated songs: 2
Rating total: 0
Rating total rank: tied for 4th of 5
Total picks: 7
Average picks: 3.5
Picks rank: 3rd of 5

Album                                     Rating  Avg. Picks
------------------------------------------------------------
Debut.......................................   0   0.0     7
)")); // all unrated: no average, last by average
    // The album has no name, so its line is dots from the first column on.
    EXPECT_EQ(utf8(reports[2].text), crlf(R"(Artist: Music
Albums: 1
Songs: 1
Unrated songs: 0
Rating total: 50
Rating total rank: 3rd of 5
Rating average: 50.00
Rating average rank: tied for 2nd of 5
Total picks: 1
Average picks: 1.0
Picks rank: 4th of 5

Album                                     Rating  Avg. Picks
------------------------------------------------------------
............................................  50  50.0     1

Song                                      Rating Picks
------------------------------------------------------
Solo......................................... 50     1
)")); // a song one folder below the root
    EXPECT_NE(utf8(reports[3].text).find("Rating total rank: tied for 1st of 5\r\n"), std::string::npos);
    // Zed's one song is rated 0 and Björk's songs are unrated; both totals are 0, so they share
    // 4th place after the two tied for 1st and the one in 3rd.
    EXPECT_NE(utf8(reports[4].text).find("Rating total rank: tied for 4th of 5\r\n"), std::string::npos);
}

TEST_F(ReportsTest, Top25Lists)
{
    // Without the hidden row Abba has 15 picks here, not the 17 of Artist Stats. Artists level at
    // 200 get separate numbers, 1 and 2, instead of a shared rank. Björk is missing even from the
    // picks lists despite 7 picks, having no rated song. A list with no entries keeps its heading.
    EXPECT_EQ(utf8(top25_report_build(library, options)),
        crlf(R"(-------------------------------------------------------------
                    Average Artist Rating                    
-------------------------------------------------------------

-------------------------------------------------------------
                     Total Artist Rating                     
-------------------------------------------------------------
 1. Abba................................................  200
 2. Queen...............................................  200
 3. Music...............................................   50
 4. Zed.................................................    0

-------------------------------------------------------------
                     Total Artist Picks                      
-------------------------------------------------------------
 1. Queen...............................................   23
 2. Abba................................................   15
 3. Music...............................................    1
 4. Zed.................................................    0

-------------------------------------------------------------
                    Average Album Rating                     
-------------------------------------------------------------

-------------------------------------------------------------
                     Total Album Rating                      
-------------------------------------------------------------
 1. Jazz (Queen)........................................  200
 2. Gold (1992) (Abba)..................................  160
 3. Arrival (Abba)......................................   40
 4. Zero (Zed)..........................................    0

-------------------------------------------------------------
                      Total Album Picks                      
-------------------------------------------------------------
 1. Jazz (Queen)........................................   23
 2. Gold (1992) (Abba)..................................   15
 3. Arrival (Abba)......................................    0
 4. Zero (Zed)..........................................    0

-------------------------------------------------------------
                      Most Picked Songs                      
-------------------------------------------------------------
 1. Mustapha (Queen)....................................   20
 2. Waterloo (Abba).....................................   10
 3. Sos (Abba)..........................................    5
 4. Jealousy (Queen)....................................    3
 5. Solo (Music)........................................    1
)"));
}

// A name written right to left is set apart (U+2068 .. U+2069) so that its line reads left to right, rank
// first and figures last; the marks take no room, so the dots still fill the line to its column.
TEST(Reports, RightToLeftNameIsSetApartInItsLine)
{
    SongLibrary library;
    AppOptions options;
    library.songs.add(W(u"/music/\u05e2\u05d5\u05de\u05e8/\u05d0\u05dc\u05d1\u05d5\u05dd/a.mp3"), 70);
    library.songs.add(W(u"/music/Abba/Gold/b.mp3"), 60);
    const std::string report = utf8_from_wide(top25_report_build(library, options));
    const std::string hebrew = "\xd7\xa2\xd7\x95\xd7\x9e\xd7\xa8"; // the artist, four letters
    // Both names have four letters, so both lines expect 48 dots, although the Hebrew name takes 8
    // bytes in UTF-8 and each mark 3 more. Padding counted in bytes would come out shorter.
    EXPECT_NE(
        report.find(" 1. \u2068" + hebrew + "\u2069" + std::string(48, '.') + "   70\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(" 2. Abba" + std::string(48, '.') + "   60\r\n"), std::string::npos) << report;
}

TEST_F(ReportsTest, StatisticsOfTheVisibleRows)
{
    // The first line is the caller's own text, put in front unchanged. The shares are of the nine
    // visible rows: 2 unrated give 22.2%, and 90, 70, 100, 100 and 50 make the five in the top
    // band, 55.6%.
    EXPECT_EQ(bytes(statistics_report_build(library, options, W(u"Rows: 10\r\n"))), crlf(R"(Rows: 10

Distribution Summary:

unrated	2 (22.2%)
0	1 (11.1%)
1	0 (0.0%)
2-4	0 (0.0%)
5-9	0 (0.0%)
10-24	0 (0.0%)
25-49	1 (11.1%)
50-100	5 (55.6%)

File types:

mp3	8 (88.9%)
flac	1 (11.1%)
)"));
    // With one_rating off, a header line and a second column for the party rating appear. Four
    // visible rows have no party rating, 4 of 9 or 44.4%, and only Jealousy has a party rating of
    // 0.
    options.one_rating = false;
    const std::string both = bytes(statistics_report_build(library, options, String()));
    const std::string both_start = crlf("\nDistribution Summary:\n\nRating\tPersonal\tParty\nunrated\t2 "
                                        "(22.2%)\t4 (44.4%)\n0\t1 (11.1%)\t1 (11.1%)\n");
    EXPECT_EQ(both.substr(0, both_start.size()), both_start);
    for (SongRow& row : library.songs.rows())
        row.hidden = true;
    // With no visible row left, the caller's text comes back alone, with no headings and no line
    // end added.
    EXPECT_EQ(bytes(statistics_report_build(library, options, W(u"base"))), "base");
}

TEST_F(ReportsTest, SongListBadSongsAndFreeSpace)
{
    // Albums and songs are sorted, so Jealousy precedes Mustapha although it was added later. The
    // bad song is listed; the hidden one and the one directly in /music are not. One blank line
    // parts albums, two part artists, and the last line has no line end.
    EXPECT_EQ(utf8(song_list_build(library, {})),
        crlf(R"(Abba
    Arrival
       Dancing Queen

    Gold (1992)
       01 - Waterloo
       02 - SOS


Bj)"
             "\xc3\xb6"
             R"(rk
    Debut
       Human Behaviour
       Venus as a Boy


Queen
    Jazz
       Jealousy
       Mustapha


ZED
    Zero
       z)"));
    // The first flag alone gives artists with their albums and one blank line between artists;
    // with all three off, the names follow each other without blank lines.
    EXPECT_EQ(utf8(song_list_build(library, { true, false, false })),
        crlf("Abba\n    Arrival\n    Gold (1992)\n\nBj\xc3\xb6"
             "rk\n    Debut\n\nQueen\n    Jazz\n\nZED\n    Zero"));
    EXPECT_EQ(utf8(song_list_build(library, { false, false, false })),
        crlf("Abba\nBj\xc3\xb6"
             "rk\nQueen\nZED"));
    EXPECT_EQ(utf8(bad_songs_build(library)), "/music/Zed/Zero/z.mp3\r\n");
    // Row 8 is z.mp3, counting from 0 in the order of adding. It is the only bad song, so clearing
    // its flag must leave an entirely empty text.
    library.songs.row(8).bad = false;
    EXPECT_TRUE(bad_songs_build(library).is_empty());

    // Drives and sizes depend on the machine, so only the header and the presence of a line for
    // "/" are checked. The header is matched with a bare LF, not through crlf().
    const String space = drive_space_report_build();
    const std::string text = bytes(space);
    EXPECT_EQ(text.rfind("Drive\tFree\tCapacity\n", 0), 0u);
    EXPECT_NE(text.find("\n/\t"), std::string::npos) << text; // the root file system
}

TEST_F(ReportsTest, SongListPrintsThroughThePdfPath)
{
    const std::string pdf = home.at("songs.pdf");
    ASSERT_TRUE(report_print(song_list_build(library, {}), W(u"Print Song List"), String(pdf.c_str())));
    std::ifstream in(pdf, std::ios::binary);
    // Five NULs to start with: if the file cannot be read they stay, and the comparison fails.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    const std::string text_file = home.at("songs.txt");
    // Needs pdftotext on the path of the machine that runs the test; a nonzero exit ends the test
    // here, since the checks below read its output.
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text_file + "'").c_str()), 0);
    std::ifstream text_in(text_file);
    std::stringstream text;
    text << text_in.rdbuf();
    // Only the presence of names is checked, not their layout on the page. Björk shows that a
    // letter outside ASCII survives the way into the PDF and back.
    for (const char* name : { "Abba", "Dancing Queen",
             "Bj\xc3\xb6"
             "rk",
             "Mustapha", "ZED" })
        EXPECT_NE(text.str().find(name), std::string::npos) << name << "\n" << text.str();
}

} // namespace reports_test
