/*
 * Tests the CDDB client from the disc id up to a whole lookup. The early tests feed fixed text to
 * the id, URL, match and entry functions and compare exact results. The later ones run the lookup
 * itself, which sends a query, settles on one match, reads that entry and fills the album, against
 * a local server that plays back scripted replies. A session object stands in for the user: it
 * records progress and error texts and answers the album chooser.
 */
#include "app/audio/cd/cddb.h"
#include "app/audio/cd/cdrom_toc.h"
#include "app/audio/cd/http_fetch.h"
#include "tests/app/audio/cddb_scripted_server.h"
#include "tests/support/refused_port.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace cddb_test {

namespace {

    using audio_test::ScriptedServer;

    // Replaces the parts of a session that would talk to the user. Errors and progress texts are
    // kept in call order, so a test can compare whole lists and also prove that nothing was shown.
    struct ScriptedSession : CddbSession {
        std::vector<std::string> errors;
        std::vector<std::string> progress;
        // Zero-based index of the entry to pick; -1 acts as the user cancelling.
        int32_t choice = 0;
        int32_t chooser_entries = -1;
        int32_t forced_status = 0; // a download result to report instead of fetching

        // The progress text is recorded before the forced status is looked at, so it is kept even
        // when no fetch takes place. With a status of 0 the real download runs.
        int32_t download(const String& url, const char* progress_text, String& body) override
        {
            progress.push_back(progress_text);
            if (forced_status)
                return forced_status;
            return CddbSession::download(url, progress_text, body);
        }
        void error_show(const String& text) override { errors.push_back(text.data()); }
        int32_t album_choose(const char* caption, const char* text, const Deque<String>& entries) override
        {
            EXPECT_STREQ(caption, "Choose Album");
            chooser_entries = entries.count();
            return choice;
        }
    };

    // Tracks at 2 s, 200 s and 400 s; the lead-out at 600 s.
    CDROM_TOC three_track_toc()
    {
        CDROM_TOC toc {};
        toc.FirstTrack = 1;
        toc.LastTrack = 3;
        const uint8_t msf[4][3] = { { 0, 2, 0 }, { 3, 20, 0 }, { 6, 40, 0 }, { 10, 0, 0 } };
        for (int i = 0; i < 4; ++i) {
            // The lead-out follows directly after the last track and carries the number 0xAA. The
            // disc id needs it for the playing time.
            toc.TrackData[i].TrackNumber = uint8_t(i < 3 ? i + 1 : 0xAA);
            toc.TrackData[i].Address[1] = msf[i][0];
            toc.TrackData[i].Address[2] = msf[i][1];
            toc.TrackData[i].Address[3] = msf[i][2];
        }
        return toc;
    }

    // One entry with several special cases: a genre with a trailing blank, a title given twice, a
    // title number beyond the last one allowed, and a title holding a slash and non-ASCII bytes.
    // The e after \xA9 is written as \x65 because a plain e would be read as one more hex digit of
    // the escape.
    const char* const ENTRY = "210 rock 08025603 CD database entry follows (until terminating `.')\r\n"
                              "# xmcd\r\n"
                              "DISCID=08025603\r\n"
                              "DTITLE=The Artist / The Album\r\n"
                              "DYEAR=1999\r\n"
                              "DGENRE=Rock \r\n"
                              "TTITLE0=One\r\n"
                              "TTITLE1=Two, first part\r\n"
                              "TTITLE1=Two, second part\r\n"
                              "TTITLE99=ignored\r\n"
                              "TTITLE2=Thr\xC3\xA9\x65 / ../x\r\n"
                              ".\r\n";

    // Cuts the target out of a request line such as "GET /path HTTP/1.0": it skips the four
    // characters of "GET " and ends before the last blank.
    std::string url_of(const std::string& request)
    {
        return request.substr(4, request.rfind(' ') - 4);
    }

} // namespace

TEST(Cddb, DiscIdAndQueryText)
{
    const CDROM_TOC toc = three_track_toc();
    String query;
    // Digit sums 2 + 2 + 4; 598 seconds from track 1 to the lead-out; 3 tracks.
    EXPECT_EQ(cddb_disc_id_compute(toc, &query), 0x08025603u);
    // After the id come the track count, the track starts in frames at 75 per second (2 s is 150,
    // 200 s is 15000, 400 s is 30000) and the lead-out in whole seconds.
    EXPECT_STREQ(query.data(), "08025603 3 150 15000 30000 600");

    CDROM_TOC one {};
    one.FirstTrack = one.LastTrack = 1;
    one.TrackData[0].Address[2] = 2;
    one.TrackData[1].Address[1] = 1;
    one.TrackData[1].Address[2] = 59; // 119 s: digit sum 11 of 2 s is 2
    // Only track starts enter the digit sum. The top byte is therefore 2 from the track at 2 s,
    // without the 11 of the lead-out, and the length is 119 - 2 = 117 seconds. A null query
    // pointer is allowed when only the id is wanted.
    EXPECT_EQ(cddb_disc_id_compute(one, nullptr), (2u << 24) | (117u << 8) | 1u);
}

TEST(Cddb, UrlsAreExact)
{
    CddbSettings settings;
    settings.server = "127.0.0.1:8880";
    settings.client_name = "Tembrola Player";
    settings.client_version = "24.0";
    String url;
    cddb_url_build(url, "08025603 3 150 15000 30000 600", "query", settings);
    // A literal + separates the words of the command, so blanks inside a value have to become %20.
    // The blank within the client name turns into an underscore, while name and version are joined
    // by %20. User and host fall back to guest and localhost.
    EXPECT_STREQ(url.data(),
        "http://127.0.0.1:8880/~cddb/cddb.cgi?cmd=cddb+query+08025603%203%20150%2015000%2030000%20600"
        "&hello=guest+localhost+Tembrola_Player%2024.0&proto=6");
    settings.user = "a+b@c";
    settings.host = "my host";
    cddb_url_build(url, "rock 08025603", "read", settings);
    // The + and @ of the user name are escaped; a bare + would look like the separator between the
    // hello fields.
    EXPECT_STREQ(url.data(),
        "http://127.0.0.1:8880/~cddb/cddb.cgi?cmd=cddb+read+rock%2008025603"
        "&hello=a%2Bb%40c+my%20host+Tembrola_Player%2024.0&proto=6");
}

TEST(Cddb, MatchesOfTheQueryReplies)
{
    struct Row {
        const char* reply;
        std::vector<std::string> matches;
    };
    // A 200 reply carries its match on the status line, and the text after the code is kept with
    // its line end. For 210 and 211 the matches start on the second line, blank lines are skipped,
    // a lone dot ends the list and both kinds of line end are accepted. Other replies, a bare code
    // and empty input give no matches.
    const Row rows[] = {
        { "200 rock 08025603 The Artist / The Album\r\n", { "rock 08025603 The Artist / The Album\r\n" } },
        { "211 close matches found\r\nrock 1 A / B\r\n\r\njazz 2 C / D\n.\r\n",
            { "rock 1 A / B", "jazz 2 C / D" } },
        { "210 exact matches\nfolk 3 E / F\r\n.\r\n", { "folk 3 E / F" } },
        { "202 No match for disc ID 08025603.\r\n", {} },
        { "200", {} },
        { "", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        Deque<String> matches;
        cddb_matches_split(row.reply, matches);
        std::vector<std::string> got;
        for (int32_t i = 0; i < matches.count(); ++i)
            got.push_back(matches.at(i)->data());
        EXPECT_EQ(got, row.matches);
    }
}

TEST(Cddb, EntryParsing)
{
    CddbAlbum album;
    cddb_entry_parse(ENTRY, album);
    EXPECT_STREQ(album.disc_id.data(), "08025603");
    EXPECT_STREQ(album.artist.data(), "The Artist");
    EXPECT_STREQ(album.album.data(), "The Album");
    EXPECT_EQ(album.year, 1999);
    EXPECT_STREQ(album.genre.data(), "Rock");
    // The number 99 is dropped rather than stretching the list, and the later of the two lines for
    // title 1 replaces the first.
    ASSERT_EQ(album.titles.count(), 3);
    EXPECT_STREQ(album.titles.at(0)->data(), "One");
    EXPECT_STREQ(album.titles.at(1)->data(), "Two, second part");
    EXPECT_STREQ(album.titles.at(2)->data(), "Thr\xC3\xA9\x65 / ../x") << "titles keep the server's raw text";

    struct Row {
        const char* line;
        const char* artist;
        const char* album;
        int32_t year;
    };
    // The title splits at its first slash, so A/B/C gives artist A and album B/C; without a slash
    // all of it is the album. The year is taken from the first digits found and stops at INT32_MAX
    // instead of overflowing. Keys are case-sensitive.
    const Row rows[] = {
        { "DTITLE=Only An Album\n", "", "Only An Album", 0 },
        { "DTITLE= A/B/C \n", "A", "B/C", 0 },
        { "DYEAR=circa 1975\n", "", "", 1975 },
        { "DYEAR=\n", "", "", 0 },
        { "DYEAR=99999999999\n", "", "", INT32_MAX },
        { "dtitle=lower case keys are not keys\n", "", "", 0 },
        { "TTITLE=no number\nTTITLE-1=negative\nTTITLE4294967296=wraps\n", "", "", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CddbAlbum parsed;
        cddb_entry_parse(row.line, parsed);
        EXPECT_STREQ(parsed.artist.data(), row.artist);
        EXPECT_STREQ(parsed.album.data(), row.album);
        EXPECT_EQ(parsed.year, row.year);
    }
    CddbAlbum titles;
    cddb_entry_parse("TTITLE98=last\r\nTTITLE99=past\r\n", titles);
    // Number 98 is the highest kept, and storing it makes the list 99 long, with the titles 0 to
    // 97 that were not given counted too.
    EXPECT_EQ(titles.titles.count(), 99);
    EXPECT_STREQ(titles.titles.at(98)->data(), "last");
}

TEST(Cddb, LookupAgainstAScriptedServer)
{
    const CDROM_TOC toc = three_track_toc();
    const std::string hello = "&hello=guest+localhost+Tembrola%2024.0&proto=6";
    const std::string query_url
        = "/~cddb/cddb.cgi?cmd=cddb+query+08025603%203%20150%2015000%2030000%20600" + hello;
    const std::string read_url = "/~cddb/cddb.cgi?cmd=cddb+read+rock%2008025603" + hello;

    struct Row {
        const char* name;
        std::vector<ScriptedServer::Reply> replies;
        bool silent;
        int32_t choice;
        bool found;
        std::vector<std::string> urls;
        std::vector<std::string> errors;
    };
    // The silent flag hides the error of an automatic query without a match, yet the last row
    // still reports one: once the user has picked an album, a failure is shown even in silent
    // mode. For the 404 the message says Not Found although the server sends another reason
    // phrase, so the text comes from the status code.
    const Row rows[] = {
        { "200 exact", { { 200, "200 rock 08025603 The Artist / The Album\r\n" }, { 200, ENTRY } }, true, 0,
            true, { query_url, read_url }, {} },
        { "211 chosen",
            { { 200, "211 close\r\nfolk aaaa0001 X / Y\r\nrock 08025603 The Artist / The Album\r\n.\r\n" },
                { 200, ENTRY } },
            true, 1, true, { query_url, read_url }, {} },
        { "210 several, cancelled", { { 200, "210 exact\r\nrock 08025603 A\r\nfolk 1 B\r\n.\r\n" } }, false,
            -1, false, { query_url }, {} },
        { "202 asked", { { 200, "202 No match for disc ID 08025603.\r\n" } }, false, 0, false, { query_url },
            { "Invalid reponse from the CDDB server.\r\n\r\n202 No match for disc ID 08025603.\r\n" } },
        { "202 automatic", { { 200, "202 No match for disc ID 08025603.\r\n" } }, true, 0, false,
            { query_url }, {} },
        { "404 asked", { { 404, "gone" } }, false, 0, false, { query_url },
            { "Failed to fetch album information.\r\n\r\nNot Found" } },
        { "read 401 asked",
            { { 200, "200 rock 08025603 T\r\n" },
                { 200, "401 rock 08025603 No such CD entry in database.\r\n" } },
            false, 0, false, { query_url, read_url },
            { "Invalid reponse from the CDDB server.\r\n\r\n401 rock 08025603 No such CD entry in "
              "database.\r\n" } },
        { "read 401 after a choice",
            { { 200, "211 close\r\nrock 08025603 A\r\nfolk 1 B\r\n.\r\n" },
                { 200, "401 rock 08025603 No such CD entry.\r\n" } },
            true, 0, false, { query_url, read_url },
            { "Invalid reponse from the CDDB server.\r\n\r\n401 rock 08025603 No such CD entry.\r\n" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own server, which answers one connection per reply, in the order of
        // the list.
        ScriptedServer server(row.replies);
        CddbSettings settings;
        settings.server = server.server().c_str();
        ScriptedSession session;
        session.choice = row.choice;
        CddbAlbum album;
        // Old content that must not survive a lookup, whether it succeeds or fails.
        album.artist = "stale";
        EXPECT_EQ(cddb_lookup(session, toc, album, row.silent, settings), row.found);
        EXPECT_EQ(album.valid, row.found);
        std::vector<std::string> urls;
        for (const std::string& request : server.requests())
            urls.push_back(url_of(request));
        EXPECT_EQ(urls, row.urls);
        EXPECT_EQ(session.errors, row.errors);
        if (row.found) {
            EXPECT_STREQ(album.artist.data(), "The Artist");
            EXPECT_EQ(album.titles.count(), 3);
            EXPECT_EQ(session.progress,
                (std::vector<std::string> { "Finding album...", "Looking up track information..." }));
        } else {
            EXPECT_TRUE(album.artist.is_empty()) << "a lookup starts from an empty record";
            EXPECT_EQ(album.titles.count(), 0);
        }
    }
}

TEST(Cddb, AnAbortedDownloadSaysNothingAndAnUnreachableServerSaysWhy)
{
    const CDROM_TOC toc = three_track_toc();
    CddbAlbum album;
    ScriptedSession aborted;
    // The forced status makes download() return before any network access, so this lookup needs no
    // server. Although it is not silent, an abort by the user must not bring up an error.
    aborted.forced_status = HTTP_CLIENT_ABORTED;
    EXPECT_FALSE(cddb_lookup(aborted, toc, album, false));
    EXPECT_TRUE(aborted.errors.empty());

    // A port where nobody listens.
    const RefusedPort nobody;
    ASSERT_NE(nobody.port(), 0);
    CddbSettings settings;
    settings.server = ("127.0.0.1:" + std::to_string(nobody.port())).c_str();
    ScriptedSession refused;
    EXPECT_FALSE(cddb_lookup(refused, toc, album, false, settings));
    EXPECT_EQ(refused.errors,
        std::vector<std::string> {
            "Failed to fetch album information.\r\n\r\nCould not connect to the server." });

    String body;
    // A scheme other than http and an unescaped blank are both refused as bad URLs.
    EXPECT_EQ(http_fetch("ftp://127.0.0.1/", body, "t"), HTTP_CLIENT_BAD_URL);
    EXPECT_EQ(http_fetch("http://127.0.0.1/a b", body, "t"), HTTP_CLIENT_BAD_URL);
}

} // namespace cddb_test
