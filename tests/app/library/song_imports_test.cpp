// The imports into the Song Table without a window: the iTunes library (locations, ratings, hostile
// documents), another project's songs, appended paths and the drop filter.

#include "app/library/song_imports.h"
#include "framework/persistence/record_file.h"
#include "framework/platform/codecs/xml_document.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>

namespace song_imports_test {

namespace {

    // Most tests here write a small file under `home`, pass it to an import function and compare
    // the rows of the Song Table afterwards. For iTunes, library_xml builds the text, folder_with
    // puts it on disk, itunes_library_read turns it into ITunesTrack records and
    // itunes_tracks_import merges those into a table. The project tests store a table, or
    // hand-written keys, through a RecordFile, which must be closed before project_songs_import
    // opens it by path. Location decoding, the rating map, appended paths and the drop filter are
    // checked by direct calls. Tables are local to their test, so row indexes count only what that
    // test added.
    class SongImportsTest : public AppTest {
    protected:
        // An iTunes library of our own: the tracks dictionary with one dict per (location, rating).
        static std::string library_xml(const std::vector<std::pair<std::string, int>>& tracks)
        {
            std::string xml
                = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "\t<key>Major Version</key><integer>1</integer>\n\t<key>Tracks</key>\n\t<dict>\n";
            int id = 100;
            for (const auto& [location, rating] : tracks) {
                xml += "\t\t<key>" + std::to_string(id)
                    + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" + std::to_string(id)
                    + "</integer>\n\t\t\t<key>Name</key><string>Song</string>\n";
                // A negative rating leaves the key out altogether, which is how callers make an
                // unrated track; 0 would still be written as a rating.
                if (rating >= 0)
                    xml += "\t\t\t<key>Rating</key><integer>" + std::to_string(rating) + "</integer>\n";
                // The location goes in without XML escaping, so callers must keep markup
                // characters out of it, for example by passing '&' as %26.
                xml += "\t\t\t<key>Location</key><string>" + location + "</string>\n\t\t</dict>\n";
                ++id;
            }
            return xml + "\t</dict>\n\t<key>Playlists</key><array></array>\n</dict>\n</plist>\n";
        }
        // Returns the folder and not the file, because itunes_library_read takes a folder and
        // looks for the library's name itself.
        std::string folder_with(const std::string& name, const std::string& text)
        {
            const std::string folder = home.at("Music/iTunes");
            std::filesystem::create_directories(folder);
            // The stream is a temporary, so it is flushed and closed at the end of this statement
            // and the file is complete before a reader opens it.
            std::ofstream(folder + "/" + name, std::ios::binary) << text;
            return folder;
        }
    };

    TEST_F(SongImportsTest, LocationsBecomePathsOfThisSystem)
    {
        // An empty expected path means the location is refused. Escapes are decoded once, as
        // bytes: %C3%89 gives the two UTF-8 bytes of U+00C9, and %25 gives a '%' that starts no
        // new escape. The cut-off "%2" stays as text. Only the host is removed, so the double
        // slash before "server" survives.
        const struct {
            const char* location;
            std::u16string path;
        } cases[] = {
            { "file://localhost//server/share/a%20b.mp3", u"//server/share/a b.mp3" },
            { "file://localhost/home/me/Music/x.mp3", u"/home/me/Music/x.mp3" },
            { "file:///home/me/Music/%C3%89t%C3%A9.flac", u"/home/me/Music/\u00c9t\u00e9.flac" },
            { "file:///m/100%25.mp3", u"/m/100%.mp3" },
            { "file:///m/bad%2", u"/m/bad%2" },
            { "file://localhost/C:/Music/x.mp3", u"/C:/Music/x.mp3" }, // a name like any other here
            { "relative/x.mp3", u"" },
            { "file:///m/a%3Bb.mp3", u"" }, // a ';' cannot stand in a File cell
            { "file:///m/nul%00.mp3", u"" },
            { "file:///m/05%20Trailing%20CR.flac%0D", u"" }, // a line break, at the end too
            { "file:///m/new%0Aline.mp3", u"" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(U(itunes_location_to_path(c.location)), c.path) << c.location;
        // A name that is not UTF-8 keeps its bytes.
        const String odd = itunes_location_to_path("file:///m/%FF%FE%01x.mp3");
        // 0xFF and 0xFE occur in no valid UTF-8, so the wide string has to carry them in a form
        // that utf8_from_wide turns back into the same bytes. The control character 0x01 is let
        // through, unlike NUL and the line breaks above.
        EXPECT_EQ(utf8_from_wide(odd), std::string("/m/\xff\xfe\x01x.mp3"));
    }

    TEST_F(SongImportsTest, RatingsMapByStarsAndStayOtherwise)
    {
        const int32_t map[5] = { 2, 5, 10, 18, 30 };
        // Multiples of 20 from 20 to 100 pick the entry for their stars: 80 is four stars, so
        // map[3] gives 18. Other values come back unchanged, including 120, which as six stars
        // would lie past the five entries.
        const std::pair<int32_t, int32_t> cases[] = { { 20, 2 }, { 40, 5 }, { 60, 10 }, { 80, 18 },
            { 100, 30 }, { 50, 50 }, { 0, 0 }, { -1, -1 }, { 120, 120 } };
        for (const auto& [given, expected] : cases)
            EXPECT_EQ(itunes_rating_map(given, map), expected) << given;
    }

    TEST_F(SongImportsTest, LibraryImportAddsNewTracksAndFillsOnlyEmptyRatings)
    {
        const std::string folder = folder_with(ITUNES_LIBRARY_NAME,
            library_xml(
                { { "file:///m/A/One%20%26%20Two.mp3", 60 }, { "file://localhost/m/A/Known.mp3", 100 },
                    { "file:///m/A/Rated.mp3", 80 }, { "file:///m/A/Half.mp3", 50 },
                    { "file:///m/A/None.mp3", -1 }, { "file://localhost/nowhere%3Bx.mp3", 20 } }));
        std::vector<ITunesTrack> tracks;
        ASSERT_EQ(itunes_library_read(wide_from_utf8(folder), tracks), ITunesRead::OK);
        ASSERT_EQ(tracks.size(), 5u) << "the track without a path of this system is dropped";
        EXPECT_EQ(U(tracks[0].path), u"/m/A/One & Two.mp3") << "references in the text are decoded";

        SongTable table;
        table.add(W(u"/m/A/Known.mp3")); // empty ratings: filled
        table.add(W(u"/m/A/Rated.mp3"), 7, 9); // kept
        table.add(W(u"/m/A/HALF.mp3")); // another file than Half.mp3
        int32_t map[5] = { 2, 5, -1, 18, 30 }; // three stars: no rating
        // The result is the index of the first row added. Three rows were there, so it is 3.
        // Known.mp3 and Rated.mp3 match existing rows, and the other three tracks are appended,
        // which makes six.
        const int32_t first = itunes_tracks_import(table, tracks, map);
        EXPECT_EQ(first, 3);
        ASSERT_EQ(table.count(), 6);
        EXPECT_EQ(table.row(2).rating1, SONG_NUMBER_EMPTY) << "a name differing in case is another file";
        // With the HALF.mp3 row gone the imported rows move down by one, so they are checked at 2
        // to 4 and not at 3 to 5.
        table.rows().erase(table.rows().begin() + 2);
        // 100 is five stars, so map[4] = 30 goes into both empty rating fields. Rated.mp3 came
        // with 80, which maps to 18, but its 7 and 9 stay.
        EXPECT_EQ(table.row(0).rating1, 30);
        EXPECT_EQ(table.row(0).rating2, 30);
        EXPECT_EQ(table.row(1).rating1, 7);
        EXPECT_EQ(table.row(1).rating2, 9);
        EXPECT_EQ(U(table.row(2).file), u"/m/A/One & Two.mp3");
        EXPECT_EQ(table.row(2).rating1, SONG_NUMBER_EMPTY) << "three stars map to no rating";
        EXPECT_EQ(U(table.row(3).file), u"/m/A/Half.mp3");
        EXPECT_EQ(table.row(3).rating1, 50) << "a rating between the stars is kept";
        EXPECT_EQ(table.row(4).rating1, SONG_NUMBER_EMPTY);
    }

    TEST_F(SongImportsTest, LibraryFileIsLookedForUnderBothNames)
    {
        std::vector<ITunesTrack> tracks;
        // This folder is never created, so the read has to report a missing library and not an
        // empty or corrupt one.
        const String empty_folder = wide_from_utf8(home.at("nowhere"));
        EXPECT_EQ(itunes_library_read(empty_folder, tracks), ITunesRead::NOT_FOUND);
        // Only the second name exists in the folder, so an OK below shows that the lookup does not
        // stop at the first.
        const std::string folder
            = folder_with(ITUNES_LIBRARY_NAME_NEW, library_xml({ { "file:///m/x.mp3", -1 } }));
        ASSERT_EQ(itunes_library_read(wide_from_utf8(folder), tracks), ITunesRead::OK);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].rating, -1);
    }

    TEST_F(SongImportsTest, HostileOrEmptyLibrariesAreRefusedWithTheirReason)
    {
        // The text is 5000 levels deep and never closed. The read must end with CORRUPT and not
        // exhaust the stack on the way.
        std::string nested = "<plist>";
        for (int i = 0; i < 5000; ++i)
            nested += "<dict>";
        // NO_SONGS is expected where the outer dict holds no inner one. EMPTY is expected where an
        // inner dict exists but gives no usable track: in the third case the location "x" has no
        // file: prefix, so it yields no path.
        const struct {
            std::string text;
            ITunesRead result;
        } cases[] = {
            { "<plist><dict><key>Tracks</key></dict></plist>", ITunesRead::NO_SONGS },
            { "<plist><dict><dict></dict></dict></plist>", ITunesRead::EMPTY },
            { "<plist><dict><dict><key>1</key><dict><key>Location</key><string>x</string></dict></dict></"
              "dict></plist>",
                ITunesRead::EMPTY },
            { nested, ITunesRead::CORRUPT },
            { "\x01\x02 not xml <<<", ITunesRead::CORRUPT },
        };
        int n = 0;
        for (const auto& c : cases) {
            // Each case gets its own folder, so no library left by an earlier case can be read in
            // its place.
            const std::string folder = home.at("case" + std::to_string(n++));
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/" + ITUNES_LIBRARY_NAME, std::ios::binary) << c.text;
            std::vector<ITunesTrack> tracks;
            // The message shows 80 characters at most, since the nested text is about 30,000 long.
            EXPECT_EQ(itunes_library_read(wide_from_utf8(folder), tracks), c.result) << c.text.substr(0, 80);
        }
    }

    TEST_F(SongImportsTest, EntitiesAreNotExpandedAndHugeStringsStayBounded)
    {
        // A declared entity is not expanded: the location keeps the reference as text, whose ';' no path
        // of the Song Table can hold. Character references and the predefined entities are read.
        std::string xml
            = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY big \"AAAAAAAAAAAAAAAA\">]>\n"
              "<plist><dict><dict><key>1</key><dict><key>Location</key><string>file:///m/&big;.mp3"
              "</string></dict><key>3</key><dict><key>Location</key><string>file:///m/&#x41;&#65;&amp;"
              "&bogus .mp3</string></dict>"
              "<key>2</key><dict><key>Location</key><string>file:///m/"
            + std::string(40000, 'x') + ".mp3</string></dict></dict></dict></plist>";
        XML_Reader reader;
        String text(xml.c_str());
        // A reader that refuses the declaration never gets as far as the entity, so there is
        // nothing to check and the test is skipped, not failed.
        if (!reader.read_text(text))
            GTEST_SKIP() << "the reader refuses a document type declaration";
        std::vector<ITunesTrack> tracks;
        ASSERT_EQ(itunes_tracks_get(reader, tracks), ITunesRead::OK);
        ASSERT_EQ(tracks.size(), 1u) << "the entity and the location beyond a path's length are dropped";
        // &#x41; and &#65; are both 'A' and &amp; is '&'. "&bogus " has no closing ';', so it
        // stays as it stands and puts no ';' into the path.
        EXPECT_EQ(U(tracks[0].path), u"/m/AA&&bogus .mp3");
    }

    TEST_F(SongImportsTest, AppendedPathsSkipBlanksAndDropsFilterSideFiles)
    {
        SongTable table;
        table.add(W(u"/m/old.mp3"));
        // Returns the index of the first appended row, here 1 behind old.mp3. The blank and the
        // empty path take up no row, so b.flac lands at 2.
        EXPECT_EQ(song_paths_append(table, { W(u"/m/a.mp3"), W(u"  "), W(u""), W(u"/m/b.flac") }), 1);
        EXPECT_EQ(table.count(), 3);
        EXPECT_EQ(U(table.row(2).file), u"/m/b.flac");
        // With nothing but blanks no row is added, and -1 stands for "no first row".
        EXPECT_EQ(song_paths_append(table, { W(u" ") }), -1);

        // The flag is the result expected with the filter on; with it off no path is ignored. The
        // extension is compared without regard to case and taken from the file name only, so the
        // folder "m.txt" does not make a.flac a text file.
        const std::pair<const char16_t*, bool> drops[] = { { u"/m/cover.JPG", true },
            { u"/m/list.m3u8", true }, { u"/m/a.cue", true }, { u"/m/notes.txt", true },
            { u"/m/a.mp3", false }, { u"/m/readme", false }, { u"/m.txt/a.flac", false } };
        for (const auto& [path, ignored] : drops) {
            EXPECT_EQ(song_drop_is_ignored(W(path), true), ignored) << utf8_from_wide(W(path));
            EXPECT_FALSE(song_drop_is_ignored(W(path), false));
        }
    }

    TEST_F(SongImportsTest, ProjectImportAppendsEveryRowEvenIntoItself)
    {
        // A project file with two rows, saved the way the program saves its Song Table.
        const std::string path = home.at("other.qvp");
        SongTable saved;
        saved.add(W(u"/m/A/1 x.mp3"), 40, 50);
        saved.add(W(u"/m/A/2 y.mp3"));
        {
            RecordFile file;
            ASSERT_TRUE(file.create(String(path.c_str())));
            ASSERT_TRUE(file.record_begin(0));
            // The archive has to be in storing mode before song_table_serialize runs, because the
            // mode decides that the rows are written, not read.
            file.archive().storing_set(true);
            ASSERT_TRUE(song_table_serialize(file.archive(), saved, 0));
            ASSERT_TRUE(file.record_end());
            ASSERT_TRUE(file.close());
        }
        // The target starts with the same rows as the file. They are appended again as rows 2 and
        // 3, whereas the iTunes import matches tracks to rows already there.
        SongTable table = saved;
        int32_t first = -1;
        SongsLeftOut refused;
        // The return value tells success, not a number of songs: two rows arrive and it is still
        // 1. Where they begin is reported through `first`.
        EXPECT_EQ(project_songs_import(wide_from_utf8(path), table, first, refused), 1);
        EXPECT_EQ(first, 2);
        ASSERT_EQ(table.count(), 4);
        EXPECT_EQ(U(table.row(2).file), u"/m/A/1 x.mp3");
        EXPECT_EQ(table.row(2).rating1, 40);
        EXPECT_EQ(U(table.row(3).file), u"/m/A/2 y.mp3");

        std::ofstream(home.at("junk.qvp")) << "not a project";
        EXPECT_EQ(project_songs_import(wide_from_utf8(home.at("junk.qvp")), table, first, refused), 0);
        // A failed import resets `first`, which held 2 from the call before, and leaves the
        // table's four rows alone.
        EXPECT_EQ(first, -1);
        EXPECT_EQ(table.count(), 4);
    }

    // Another project's rows the Song Table cannot hold are refused and named, as Find All leaves such
    // files out: a path with a line break (at its end too), and a file of this computer whose own name
    // holds a ';' (the table would take it for two files). A song of several files stays one.
    TEST_F(SongImportsTest, ProjectImportRefusesTheRowsTheTableCannotHold)
    {
        const std::string semicolon = home.at("semi; colon.mp3");
        // The file must really exist: its row is refused, while "part 1.mp3;part 2.mp3", for which
        // no file is made, is kept as one song.
        std::ofstream(semicolon) << "x";
        const std::string path = home.at("other.qvp");
        const std::vector<std::u16string> rows
            = { u"/m/A/1 x.mp3", U(wide_from_utf8(semicolon)), u"/m/A/new\nline.mp3",
                  u"/m/A/05 Trailing CR.flac\r", u"/m/A/part 1.mp3;part 2.mp3", u"/m/A/2 y.mp3" };
        SongTable saved;
        for (const std::u16string& row : rows)
            saved.add(W(row), 40);
        {
            RecordFile file;
            ASSERT_TRUE(file.create(String(path.c_str())));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            ASSERT_TRUE(song_table_serialize(file.archive(), saved, 0));
            ASSERT_TRUE(file.record_end());
            ASSERT_TRUE(file.close());
        }
        SongTable table;
        table.add(W(u"/m/own.mp3"));
        int32_t first = -1;
        SongsLeftOut refused;
        EXPECT_EQ(project_songs_import(wide_from_utf8(path), table, first, refused), 1);
        EXPECT_EQ(first, 1);
        // Three of the six rows are refused; the other three follow own.mp3 in their old order.
        ASSERT_EQ(table.count(), 4);
        EXPECT_EQ(U(table.row(1).file), u"/m/A/1 x.mp3");
        EXPECT_EQ(U(table.row(2).file), u"/m/A/part 1.mp3;part 2.mp3");
        EXPECT_EQ(U(table.row(3).file), u"/m/A/2 y.mp3");
        // Refused paths are grouped by reason, with singular or plural wording to suit. Line
        // breaks appear as the two characters \n or \r, so each path keeps to one line of the
        // message.
        EXPECT_EQ(utf8_from_wide(refused.text()),
            "1 song was left out: its path holds a \";\", which separates the files of one song in the Song "
            "Table.\r\n"
                + semicolon
                + "\r\n\r\n2 songs were left out: their paths hold a line break, which would split each into "
                  "two lines of a playlist.\r\n/m/A/new\\nline.mp3\r\n/m/A/05 Trailing CR.flac\\r");
    }

    TEST_F(SongImportsTest, ProjectImportOfASongsKeyThatIsNoTextReadsItsTextFormSafely)
    {
        // "Songs" stored as a number: its text form is made on request, and the blob must be read from
        // that one text, not from a pointer into an earlier one (ASan reported a read of freed memory).
        const std::string path = home.at("number.qvp");
        {
            RecordFile file;
            ASSERT_TRUE(file.create(String(path.c_str())));
            ASSERT_TRUE(file.record_begin(0));
            file.archive().storing_set(true);
            // The keys are written by hand because song_table_serialize would not store "Songs" as
            // a number.
            ASSERT_TRUE(file.archive().int_write("STV", 1));
            ASSERT_TRUE(file.archive().int_write("Songs", 805));
            ASSERT_TRUE(file.record_end());
            ASSERT_TRUE(file.close());
        }
        SongTable table;
        // Starts at 7 so that the -1 expected below can only come from the import itself.
        int32_t first = 7;
        SongsLeftOut refused;
        // The project could be read, so the result is 1 even though no row came out of it.
        EXPECT_EQ(project_songs_import(wide_from_utf8(path), table, first, refused), 1);
        EXPECT_EQ(table.count(), 0) << "\"805\" holds no complete row";
        EXPECT_EQ(first, -1);
    }

} // namespace

} // namespace song_imports_test
