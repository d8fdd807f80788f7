/*
 * Checks how a table of songs is stored and read back: first as bare bytes, then as a section of
 * an archive, then inside whole project files on disk. The blob tests, the section tests and the
 * project tests share one small table, two_rows, and its exact bytes, TWO_ROWS_BLOB. Several cases
 * cut or patch those bytes at fixed offsets, so the table, the bytes and the offsets have to
 * change together. Results are compared through expect_rows_equal, and the tests that load through
 * an archive or a project also take the notices shown to the user, since a failed load must say so
 * and a good one must stay silent.
 */
#include "app/library/song_imports.h"
#include "app/library/song_table.h"
#include "app/library/tembrola_project.h"
#include "framework/core/var_list.h"
#include "framework/persistence/record_file.h"
#include "tests/app/app_test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace song_table_test {

namespace {

    // The length is passed along because a blob is full of zero bytes; building the string from
    // the pointer alone would stop at the first of them.
    std::string bytes_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }
    // The way back from bytes_of: assign_bytes takes the count, so zeros and bytes above 0x7f go
    // in as they are, with no conversion of the text.
    String string_of(const std::string& bytes)
    {
        String out;
        out.assign_bytes(bytes.data(), int32_t(bytes.size()));
        return out;
    }

    // Two rows: every kind of cell, empty ones included, and a path outside ASCII.
    SongRows two_rows()
    {
        // The arguments after the path are rating1, rating2, the bad flag and the picks. Between
        // them the two rows have an empty and a filled cell for both ratings and for the picks.
        SongTable table;
        table.add(W(u"/m/a.mp3"), 50, SONG_NUMBER_EMPTY, false, 3);
        table.add(W(u"/m/\u00e9.mp3"), SONG_NUMBER_EMPTY, 100, true, SONG_NUMBER_EMPTY);
        return table.rows();
    }

    // Each record is a header of seven bytes and then the path in UTF-16, low byte first. The
    // header holds the path's length in bytes (0x0010 = 16, eight characters), the picks (3), the
    // two ratings (0x32 = 50, 0x80 = empty) and the bad flag. Empty picks are 0x8000. The literals
    // break before "3" because "\03" would be read as one octal escape. One record is 23 bytes,
    // the blob 46.
    const std::string TWO_ROWS_BLOB = std::string("\x10\x00\x03\x00\x32\x80\x00", 7)
        + std::string("/\0m\0/\0a\0.\0m\0p\0"
                      "3\0",
            16)
        + std::string("\x10\x00\x00\x80\x80\x64\x01", 7)
        + std::string("/\0m\0/\0\xe9\0.\0m\0p\0"
                      "3\0",
            16);

    // The hidden flag is not compared, as it belongs to the filter and not to the stored row. The
    // size check is an ASSERT so that the loop does not index past the shorter table; it ends this
    // helper, not the calling test.
    void expect_rows_equal(const SongRows& got, const SongRows& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(U(got[i].file), U(want[i].file));
            EXPECT_EQ(got[i].rating1, want[i].rating1);
            EXPECT_EQ(got[i].rating2, want[i].rating2);
            EXPECT_EQ(got[i].picks, want[i].picks);
            EXPECT_EQ(got[i].bad, want[i].bad);
        }
    }

} // namespace

// Encoding is compared with fixed bytes, not just decoded again: a change made alike to the
// encoder and the decoder would pass a round trip and still make existing projects unreadable.
TEST(SongTableBlob, TwoRowsEncodeToTheGoldenBytesAndBack)
{
    EXPECT_EQ(bytes_of(song_table_blob_encode(two_rows())), TWO_ROWS_BLOB);
    SongRows rows;
    ASSERT_TRUE(song_table_blob_decode(string_of(TWO_ROWS_BLOB), 2, rows));
    expect_rows_equal(rows, two_rows());
}

TEST(SongTableBlob, LoadedTextsShareOneBlockAndAnEditedRowOwnsItsText)
{
    SongRows rows;
    ASSERT_TRUE(song_table_blob_decode(string_of(TWO_ROWS_BLOB), 2, rows));
    ASSERT_EQ(rows.size(), 2u);
    // Side by side, each text followed by a zero: a loaded table makes no block per row.
    EXPECT_EQ(rows[1].file.data(), rows[0].file.data() + rows[0].file.length() + 2);
    for (const SongRow& row : rows)
        EXPECT_EQ(row.file.data_wide()[row.file.length_wide()], u'\0');
    // The copies have to keep the shared block alive by themselves. Row 0 then gets a text of its
    // own and the loaded rows are cleared, and both copies must still read their old paths.
    SongRows copies = rows;
    rows[0].file = W(u"/other/b.mp3");
    rows.clear();
    EXPECT_EQ(U(copies[0].file), u"/m/a.mp3");
    EXPECT_EQ(U(copies[1].file), u"/m/\u00e9.mp3");
}

// The record has 16 bits for the picks, and the lowest value, -32768, is the mark for an empty
// cell. So 40000 is held to 32767, and -40000 to -32767, one above the mark; otherwise a very low
// count would read back as empty.
TEST(SongTableBlob, PicksBeyondSixteenBitsAreClampedAndLongPathsCut)
{
    SongTable table;
    table.add(W(u"/x.mp3"), 1, 1, false, 40000);
    table.add(W(u"/y.mp3"), 1, 1, false, -40000);
    // 20000 characters are 40000 bytes, more than the positive range of the 16-bit length in the
    // header. Written uncut, the length would read back as negative and the record as damaged.
    table.add(W(std::u16string(20000, u'a')), 1, 1, false, 32767);
    SongRows rows;
    ASSERT_TRUE(song_table_blob_decode(song_table_blob_encode(table.rows()), 3, rows));
    EXPECT_EQ(rows[0].picks, 32767); // not wrapped to -25536
    EXPECT_EQ(rows[1].picks, -32767);
    EXPECT_EQ(rows[2].picks, 32767);
    EXPECT_EQ(rows[2].file.length(), SONG_PATH_BYTES_MAX);
}

// A rating outside 0-100 is held to the range, not wrapped: 150 saved as -106 would read as a low rating,
// and a negative one is no rating the table can show or the editor take.
TEST(SongTableBlob, RatingsOutsideTheRangeAreSavedHeldToItNotWrapped)
{
    // Some values are picked for what one byte would make of them: 304 would wrap to 48 and pass
    // for an ordinary rating, and -300 would become -44. The empty mark lies outside 0-100 too but
    // has to come through unchanged.
    const struct {
        int32_t typed, read;
    } cases[] = { { 150, 100 }, { 255, 100 }, { 304, 100 }, { 100000, 100 }, { 100, 100 }, { 0, 0 },
        { -1, 0 }, { -77, 0 }, { -300, 0 }, { SONG_NUMBER_EMPTY, SONG_NUMBER_EMPTY } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SongTable table;
        table.add(W(u"/x.mp3"), c.typed, c.typed);
        SongRows rows;
        ASSERT_TRUE(song_table_blob_decode(song_table_blob_encode(table.rows()), 1, rows));
        EXPECT_EQ(rows[0].rating1, c.read);
        EXPECT_EQ(rows[0].rating2, c.read);
    }
}

// A library of long paths (deep folders) is encoded into one block of its size: grown row by row past an
// estimate, every row's append copied the whole blob again, which made saving a large library slow.
TEST(SongTableBlob, LongPathsAreEncodedIntoABlockOfTheirSize)
{
    SongTable table;
    // Lengths run from 300 to 306 characters, so a size worked out from one row times the row
    // count would not match the blob.
    for (int32_t i = 0; i < 2000; ++i)
        table.add(W(std::u16string(300 + i % 7, char16_t(u'a' + i % 26))), i % 100, 5, i % 3 == 0, i);
    const String blob = song_table_blob_encode(table.rows());
    // The two bytes beyond the length leave room for the closing zero of a wide text. Equality,
    // rather than an upper bound, shows that the size was reckoned before the first row was
    // written.
    EXPECT_EQ(blob.capacity(), blob.length() + 2);
    SongRows rows;
    ASSERT_TRUE(song_table_blob_decode(blob, 2000, rows));
    expect_rows_equal(rows, table.rows());
}

// Decoding stops at the first record that can't be read whole. It then returns false but leaves
// the rows before it in the output, and a half-read row is not added. True means that as many rows
// were read as the count asked for, which is why a count of zero succeeds even with bytes in the
// blob.
TEST(SongTableBlob, DamagedRecordsKeepTheRowsBeforeThemAndNoEmptyRows)
{
    // The first record alone, 7 header bytes and 16 of path, so that a bad record can be put right
    // behind a good one.
    const std::string good = TWO_ROWS_BLOB.substr(0, 23);
    struct Case {
        const char* name;
        std::string blob;
        int32_t count;
        bool ok;
        size_t rows;
    };
    // The second record starts at byte 23, its path at byte 30. A cut at 26 leaves three bytes of
    // its header, a cut at 40 ten of the sixteen path bytes. The length "\xfe\xff" is -2. In the
    // odd case the three bytes promised are there, so the record fails for its length alone: a
    // UTF-16 path needs an even one.
    const Case cases[] = {
        { "whole", TWO_ROWS_BLOB, 2, true, 2 },
        { "count above the records", TWO_ROWS_BLOB, 5, false, 2 },
        { "cut inside the second path", TWO_ROWS_BLOB.substr(0, 40), 2, false, 1 },
        { "cut inside a header", TWO_ROWS_BLOB.substr(0, 26), 2, false, 1 },
        { "negative length", good + std::string("\xfe\xff\x00\x00\x01\x01\x00", 7), 2, false, 1 },
        { "odd length",
            good
                + std::string("\x03\x00\x00\x00\x01\x01\x00"
                              "abc",
                    10),
            2, false, 1 },
        { "missing blob", std::string(), 1, false, 0 },
        { "count of zero", TWO_ROWS_BLOB, 0, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongRows rows;
        EXPECT_EQ(song_table_blob_decode(string_of(c.blob), c.count, rows), c.ok);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

// A table large enough for its rows and texts to be faulted in by helper threads ahead of the copy reads
// back whole, and cut short it keeps the rows before the cut (the helpers stop with it).
TEST(SongTableBlob, LargeTableReadsBackWholeAndCutShortKeepsItsFirstRows)
{
    SongTable table;
    constexpr int32_t ROWS = 150000;
    for (int32_t i = 0; i < ROWS; ++i) {
        const std::u16string path = u"/music/Artist " + std::u16string(1, char16_t(u'A' + i % 26))
            + u"/Album of the year/" + std::u16string(size_t(i % 40), u'x') + u".flac";
        table.add(W(path.c_str()), i % 101, i % 7 == 0 ? SONG_NUMBER_EMPTY : i % 50, i % 11 == 0, i % 9);
    }
    const String blob = song_table_blob_encode(table.rows());
    // Guards the test itself: with a smaller blob the comparisons below would still pass, but
    // without reaching the path meant for large blocks.
    ASSERT_GT(size_t(blob.length()), MEMORY_LARGE_BLOCK_FROM * 2);
    struct Case {
        const char* name;
        int32_t length;
        bool whole;
    };
    // The blob is handed over as a pointer and a length, so the cut case reads the first half of
    // the same bytes without a copy.
    for (const Case& c :
        { Case { "whole", blob.length(), true }, Case { "cut short", blob.length() / 2, false } }) {
        SCOPED_TRACE(c.name);
        SongRows rows;
        EXPECT_EQ(song_table_blob_decode(SongTableBytes { blob.data(), c.length }, ROWS, rows), c.whole);
        if (c.whole) {
            expect_rows_equal(rows, table.rows());
            continue;
        }
        // Half of the bytes hold about half of the rows, some 75000, since path lengths repeat
        // every 40 rows. The bounds of 50000 and 150000 leave room for where the cut falls, yet
        // catch a load that gives up early or claims the full count.
        ASSERT_GT(rows.size(), size_t(ROWS / 3));
        ASSERT_LT(rows.size(), size_t(ROWS));
        const SongRows first(table.rows().begin(), table.rows().begin() + std::ptrdiff_t(rows.size()));
        expect_rows_equal(rows, first);
    }
}

// The count comes from the file, so it can't be trusted for reserving memory. A record takes at
// least its header, which bounds the rows the data can hold: 46 bytes at 7 per header give 6,
// however large the count.
TEST(SongTableBlob, HostileCountReservesNoMoreThanTheDataHolds)
{
    SongRows rows;
    EXPECT_FALSE(song_table_blob_decode(string_of(TWO_ROWS_BLOB), 1000000000, rows));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_LE(rows.capacity(), TWO_ROWS_BLOB.size() / SONG_RECORD_HEADER);
}

TEST(SongTableBlob, NarrowRecordsOfOlderVersions)
{
    // A narrow record is the path up to a zero, one byte for each rating, Y or N for bad, and the
    // picks as decimal text up to a zero. An empty picks text means an empty cell. The last record
    // ends after its first rating and must be dropped. No row count is passed: the records run
    // until the data ends.
    const std::string blob = std::string("C:\\Music\\a.mp3\0\x32\x80Y12\0", 21)
        + std::string("|/m/\xc3\xa9.mp3\0\x05\x7fN\0", 15) + std::string("/m/\xe9.mp3\0\x00\x00N-3\0", 15)
        + std::string("/m/cut\0\x01", 8);
    SongRows rows;
    song_table_blob_decode_narrow(string_of(blob), rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(U(rows[0].file), u"C:\\Music\\a.mp3");
    EXPECT_EQ(rows[0].rating1, 50);
    EXPECT_EQ(rows[0].rating2, SONG_NUMBER_EMPTY);
    EXPECT_TRUE(rows[0].bad);
    EXPECT_EQ(rows[0].picks, 12);
    EXPECT_EQ(U(rows[1].file), u"/m/\u00e9.mp3"); // '|' marks UTF-8
    EXPECT_EQ(rows[1].rating2, 100); // 127 is clamped to 100
    EXPECT_EQ(rows[1].picks, SONG_NUMBER_EMPTY);
    EXPECT_EQ(U(rows[2].file), u"/m/\u00e9.mp3"); // Windows-1252
    EXPECT_EQ(rows[2].rating1, 0);
    EXPECT_FALSE(rows[2].bad);
    EXPECT_EQ(rows[2].picks, -3);
}

TEST(SongTableAccessors, RatingsAndPicks)
{
    SongTable table;
    table.add(W(u"/a.mp3"), SONG_NUMBER_EMPTY, 100, false, 32767);
    // The table keeps 120 and -4 as given. rating_get holds them to 0-100 and reads an empty
    // rating as 0, while rating_raw_get and the rating texts show what the cell really has.
    table.add(W(u"/b.mp3"), 120, -4, false, SONG_NUMBER_EMPTY);
    EXPECT_EQ(table.rating_get(0, SONG_COLUMN_RATING1), 0);
    EXPECT_EQ(table.rating_get(0, SONG_COLUMN_RATING2), 100);
    EXPECT_EQ(table.rating_get(1, SONG_COLUMN_RATING1), 100);
    EXPECT_EQ(table.rating_get(1, SONG_COLUMN_RATING2), 0);
    EXPECT_EQ(table.rating_raw_get(0, SONG_COLUMN_RATING1), SONG_NUMBER_EMPTY);
    // With true the text covers the first rating alone, and an empty one reads "None". With false
    // both are joined by a slash and an empty one leaves its side blank.
    EXPECT_EQ(U(table.rating_text_get(0, true)), u"None");
    EXPECT_EQ(U(table.rating_text_get(0, false)), u"/100");
    EXPECT_EQ(U(table.rating_text_get(1, false)), u"120/-4");
    EXPECT_EQ(U(table.rating_text_get(1, true)), u"120");
    // Row 0 already has the largest count a record can store and stays there. Row 1 is empty, and
    // its first pick must give 1, not the empty mark plus one.
    table.picks_increment(0);
    table.picks_increment(1);
    EXPECT_EQ(table.row(0).picks, 32767);
    EXPECT_EQ(table.row(1).picks, 1);
    EXPECT_EQ(table.row_find(W(u"/B.MP3")), 1);
    EXPECT_EQ(table.row_find(W(u"/c.mp3")), -1);
    // The filter ignores case, as row_find does, and hides rows instead of removing them, so row
    // numbers stay valid. Switching it off shows the rows again even though a filter text is still
    // passed.
    table.filter_apply(true, W(u"A."));
    EXPECT_FALSE(table.row(0).hidden);
    EXPECT_TRUE(table.row(1).hidden);
    table.filter_apply(false, W(u"A."));
    EXPECT_FALSE(table.row(1).hidden);
}

class SongTableSection : public AppTest {
protected:
    // The section as a project holds it: the method, the row count and the blob.
    static void section_fill(VarList& archive, int32_t method, int32_t count, const std::string& blob)
    {
        archive.set(String("STV"), Var(method));
        archive.set(String("FileTableCount"), Var(count));
        archive.set(String("Songs"), Var(string_of(blob)));
    }
};

// Each step builds on the table left by the one before: a load with no flag replaces the old row
// (2 rows), appending the same section gives 4, and appending the narrow record gives 5.
TEST_F(SongTableSection, SavesMethodTwoAndReadsEveryMethod)
{
    SongTable table;
    table.rows() = two_rows();
    VarList archive;
    archive.storing_set(true);
    ASSERT_TRUE(song_table_serialize(archive, table, 0));
    EXPECT_EQ(archive.find(String("STV"))->to_int(), 2);
    EXPECT_EQ(archive.find(String("FileTableCount"))->to_int(), 2);
    EXPECT_EQ(bytes_of(archive.find(String("Songs"))->to_string()), TWO_ROWS_BLOB);

    // The same archive now turns from writing to reading, so what is loaded is just what the save
    // above put in.
    archive.storing_set(false);
    SongTable loaded;
    loaded.add(W(u"/old.mp3"));
    ASSERT_TRUE(song_table_serialize(archive, loaded, 0));
    expect_rows_equal(loaded.rows(), two_rows());

    // Appending keeps the rows that were there.
    ASSERT_TRUE(song_table_serialize(archive, loaded, SONG_TABLE_APPEND));
    ASSERT_EQ(loaded.count(), 4);
    EXPECT_EQ(U(loaded.row(3).file), u"/m/\u00e9.mp3");

    // Method 1 needs no FileTableCount, as its records are read to the end of the data.
    VarList narrow;
    narrow.set(String("STV"), Var(1));
    narrow.set(String("Songs"), Var(string_of(std::string("/n.mp3\0\x05\x06N7\0", 12))));
    ASSERT_TRUE(song_table_serialize(narrow, loaded, SONG_TABLE_APPEND));
    ASSERT_EQ(loaded.count(), 5);
    EXPECT_EQ(loaded.row(4).picks, 7);

    // The row number is the end of each key: "Rating10" is Rating1 of row 0, not a rating numbered
    // ten. Row 1 has picks but no path and is still kept; row 2 has no key at all, so the count of
    // 3 yields two rows.
    VarList keyed; // no "STV" at all: one key per cell
    keyed.set(String("FileTableCount"), Var(3));
    keyed.set(String("File0"), Var(String("|/k/\xc3\xa9.mp3")));
    keyed.set(String("Rating10"), Var(40));
    keyed.set(String("Bad0"), Var(String("X")));
    keyed.set(String("Pix1"), Var(9));
    SongTable from_keys;
    ASSERT_TRUE(song_table_serialize(keyed, from_keys, 0));
    ASSERT_EQ(from_keys.count(), 2); // the third row has no key
    EXPECT_EQ(U(from_keys.row(0).file), u"/k/\u00e9.mp3");
    EXPECT_EQ(from_keys.row(0).rating1, 40);
    EXPECT_EQ(from_keys.row(0).rating2, SONG_NUMBER_EMPTY);
    EXPECT_TRUE(from_keys.row(0).bad);
    EXPECT_EQ(from_keys.row(1).picks, 9);
    EXPECT_TRUE(notices_take().empty());
}

// A load without the append flag normally replaces the rows, so the method has to be checked
// before the table is cleared. Otherwise a project with an unknown method would cost the user the
// rows already there.
TEST_F(SongTableSection, UnknownMethodLeavesTheTableAndSaysSo)
{
    VarList archive;
    section_fill(archive, 3, 2, TWO_ROWS_BLOB);
    SongTable table;
    table.add(W(u"/kept.mp3"), 7);
    EXPECT_FALSE(song_table_serialize(archive, table, 0));
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(U(table.row(0).file), u"/kept.mp3");
    EXPECT_EQ(notices_take(), std::vector<std::string> { SONG_TABLE_UNKNOWN_METHOD_TEXT });
}

TEST_F(SongTableSection, DamagedBlobIsReportedAndKeepsTheWholeRows)
{
    VarList archive;
    // The count says 9 where the blob holds 2 records. The load fails and is reported once, but
    // the two readable rows stay in the table.
    section_fill(archive, 2, 9, TWO_ROWS_BLOB);
    SongTable table;
    EXPECT_FALSE(song_table_serialize(archive, table, 0));
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(notices_take(), std::vector<std::string> { "The project is corrupt." });
}

// A rating of a stored table outside 0-100 (a damaged byte, another program's file) reads held to the
// range, in the blob and in the keyed cells of the oldest projects alike: the table never holds a rating
// no one could type.
TEST_F(SongTableSection, RatingsReadOutsideTheRangeAreHeldToIt)
{
    const struct {
        int32_t stored, read;
    } cases[] = { { -77, 0 }, { -1, 0 }, { -127, 0 }, { 101, 100 }, { 127, 100 }, { 100, 100 }, { 50, 50 },
        { 100000, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A byte can't hold 100000, so that case goes through the keyed cells alone. -128 is left
        // out of the range because its byte, 0x80, means an empty rating.
        if (c.stored >= -127 && c.stored <= 127) {
            std::string blob = TWO_ROWS_BLOB;
            // Offsets 4 and 5 are the rating bytes of the first record, after two bytes of length
            // and two of picks.
            blob[4] = char(int8_t(c.stored));
            blob[5] = char(int8_t(c.stored));
            VarList archive;
            section_fill(archive, 2, 2, blob);
            SongTable table;
            ASSERT_TRUE(song_table_serialize(archive, table, 0));
            EXPECT_EQ(table.row(0).rating1, c.read);
            EXPECT_EQ(table.row(0).rating2, c.read);
        }
        VarList keyed;
        keyed.set(String("FileTableCount"), Var(1));
        keyed.set(String("File0"), Var(String("/k.mp3")));
        keyed.set(String("Rating10"), Var(c.stored));
        keyed.set(String("Rating20"), Var(c.stored));
        SongTable from_keys;
        ASSERT_TRUE(song_table_serialize(keyed, from_keys, 0));
        EXPECT_EQ(from_keys.row(0).rating1, c.read);
        EXPECT_EQ(from_keys.row(0).rating2, c.read);
    }
    EXPECT_TRUE(notices_take().empty());
}

class TembrolaProjectTest : public AppTest {
protected:
    String path(const std::string& name) const { return String(home.at(name).c_str()); }
    // A project file written key by key, as another version of the program would have written it.
    void old_project_write(const std::string& name, const char* version, bool norepeat_ignore)
    {
        RecordFile file;
        ASSERT_TRUE(file.create(path(name)));
        ASSERT_TRUE(file.record_begin(0));
        RecordFileArchive& archive = file.archive();
        archive.storing_set(true);
        String text(version);
        archive.string_exchange("ProjectVersion", text);
        archive.bool_write("NorepeatIgnore", norepeat_ignore);
        archive.int_write("PlaylistsCount", 1);
        archive.string_write("Playlists_key0", String("Caf\xe9"));
        archive.string_write("Playlists_data0", String("/m/\xe9t\xe9.mp3\r\n"));
        archive.int_write("STV", 1);
        archive.string_write("Songs", string_of(std::string("/n.mp3\0\x05\x06N7\0", 12)));
        ASSERT_TRUE(file.record_end());
        file.close();
    }
};

TEST_F(TembrolaProjectTest, ProjectRoundTripKeepsEveryKey)
{
    TembrolaProject app;
    ASSERT_TRUE(app.project_new());
    SongLibrary& library = app.library;
    library.songs.rows() = two_rows();
    // Above 2147483647, so the total comes back right only if it is stored and read as unsigned.
    library.total_generated = 4000000000u;
    library.playlist_name = W(u"Ab\u00e9nd");
    library.playlists.set(W(u"Ab\u00e9nd"), W(u"/m/a.mp3\r\n"));
    // Recorded as "/M/A.mp3" and looked up below as "/m/a.MP3", so the test also shows that the
    // list finds files regardless of case.
    library.repetition.file_record(W(u"/M/A.mp3"), AppOptions { .norepeat_custom = true, .norepeat = 5 }, 2);
    library.repetition.folders().add(W(u"/m/"));
    library.repetition.names().add(W(u"Title"));
    const int32_t row = library.commercials.add();
    library.commercials.text_set_wide(row, COMMERCIAL_COMM, W(u"/ads/\u65e5.mp3"));
    library.commercials.cell(row, COMMERCIAL_FREQ) = Var(30);
    library.commercials.checked_set(row, COMMERCIAL_DIS, true);
    ASSERT_TRUE(app.project_save_to(path("evening.qvp"), 0));

    TembrolaProject reopened;
    ASSERT_EQ(reopened.project_open(path("evening.qvp"), 0), PROJECT_OPENED);
    const SongLibrary& loaded = reopened.library;
    expect_rows_equal(loaded.songs.rows(), two_rows());
    EXPECT_EQ(loaded.total_generated, 4000000000u);
    EXPECT_EQ(U(loaded.playlist_name), u"Ab\u00e9nd");
    ASSERT_EQ(const_cast<SongLibrary&>(loaded).playlists.count(), 1);
    EXPECT_EQ(U(*const_cast<SongLibrary&>(loaded).playlists.find(W(u"Ab\u00e9nd"))), u"/m/a.mp3\r\n");
    EXPECT_TRUE(loaded.repetition.file_test(W(u"/m/a.MP3")));
    EXPECT_EQ(U(*const_cast<SongLibrary&>(loaded).repetition.folders().at(0)), u"/m/");
    EXPECT_EQ(U(*const_cast<SongLibrary&>(loaded).repetition.names().at(0)), u"Title");
    ASSERT_EQ(loaded.commercials.count(), 1);
    EXPECT_EQ(U(loaded.commercials.text_get_wide(0, COMMERCIAL_COMM)), u"/ads/\u65e5.mp3");
    EXPECT_EQ(loaded.commercials.number_get(0, COMMERCIAL_FREQ), 30);
    EXPECT_TRUE(loaded.commercials.checked_get(0, COMMERCIAL_DIS));
    EXPECT_FALSE(reopened.song_table_refused);
    EXPECT_TRUE(notices_take().empty());
}

namespace {

    // Enough rows for the project's record to be mapped from its file rather than read.
    SongRows mapped_size_rows()
    {
        const std::u16string folder = u"/music/" + std::u16string(4000, u'\u00e9') + u"/";
        // A path is the folder's 4008 characters, the row number and ".mp3". Reckoning 12
        // characters for the last two gives 8040 bytes a row, slightly more than the shortest rows
        // take; the 64 extra rows make up for that, so the record still passes the limit.
        const int32_t count = RecordFile::RECORD_MAPPED_FROM / int32_t(2 * (folder.size() + 12)) + 64;
        SongTable table;
        for (int32_t i = 0; i < count; ++i) {
            std::u16string file = folder;
            for (char c : std::to_string(i))
                file += char16_t(c);
            table.add(W(file + u".mp3"), i % 101, i % 3 ? SONG_NUMBER_EMPTY : 7, i % 5 == 0, i % 900);
        }
        return table.rows();
    }

} // namespace

// The rows of a project large enough to be mapped keep their texts through everything that replaces or
// rewrites what they were read from: the project saved over its own file, opened again, closed, and its
// songs appended to another table.
TEST_F(TembrolaProjectTest, LoadedRowsOutliveTheirFileAndEveryReload)
{
    const SongRows stored = mapped_size_rows();
    {
        TembrolaProject app;
        ASSERT_TRUE(app.project_new());
        app.library.songs.rows() = stored;
        ASSERT_TRUE(app.project_save_to(path("large.qvp"), 0));
    }
    ASSERT_GT(std::filesystem::file_size(home.at("large.qvp")), uintmax_t(RecordFile::RECORD_MAPPED_FROM));

    TembrolaProject app;
    // The file is kept open so that the record's own table can be read below and the later save
    // meets a file still in use.
    ASSERT_EQ(app.project_open(path("large.qvp"), PROJECT_KEEP_OPEN), PROJECT_OPENED);
    SongTable& songs = app.library.songs;
    expect_rows_equal(songs.rows(), stored);
    // This copy is held through the save, the reload, the close and the removal of the file, and
    // is compared only at the end.
    const SongRows first_load = songs.rows();
    // The record still reads as the file holds it, the pages the load gave back included.
    ASSERT_TRUE(app.project_file().current_table());
    const GlobBucket* blob = app.project_file().current_table()->find(String("Songs"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(std::string(blob->texts()->data(), size_t(blob->texts()->length())),
        bytes_of(song_table_blob_encode(stored)));

    // Edited, reordered and filtered, saved over the file it was read from, and read again.
    SongRows edited = stored;
    songs.row(3).file = W(u"/edited/\u65e5.mp3");
    edited[3].file = W(u"/edited/\u65e5.mp3");
    const auto by_file_descending
        = [](const SongRow& a, const SongRow& b) { return wide_view(a.file) > wide_view(b.file); };
    std::stable_sort(songs.rows().begin(), songs.rows().end(), by_file_descending);
    std::stable_sort(edited.begin(), edited.end(), by_file_descending);
    // The count must agree with a plain comparison in lower case, since the filter ignores case
    // and "7.mp3" can occur only at the end of these paths.
    songs.filter_apply(true, W(u"7.MP3"));
    EXPECT_EQ(
        std::count_if(songs.rows().begin(), songs.rows().end(), [](const SongRow& r) { return !r.hidden; }),
        std::count_if(edited.begin(), edited.end(),
            [](const SongRow& r) { return wide_view(r.file).ends_with(u"7.mp3"); }));
    songs.filter_apply(false, String());
    // Saving writes over the very file the rows were loaded from. Texts still pointing into the
    // old record would be lost or garbled here, so the rows are compared both right after the save
    // and after a fresh load.
    ASSERT_TRUE(app.project_save_to(path("large.qvp"), 0));
    expect_rows_equal(songs.rows(), edited);
    ASSERT_EQ(app.project_open(path("large.qvp"), 0), PROJECT_OPENED);
    expect_rows_equal(songs.rows(), edited);
    const SongRows second_load = songs.rows();

    // Appended to a table that holds rows of an earlier load.
    SongTable appended;
    // Starts from rows of the first load, so the finished table mixes texts from two different
    // loads. first_new is the index of the first appended row, hence equal to the number of rows
    // before.
    appended.rows() = first_load;
    int32_t first_new = -1;
    SongsLeftOut refused;
    EXPECT_EQ(project_songs_import(wide_from_utf8(home.at("large.qvp")), appended, first_new, refused), 1);
    EXPECT_EQ(first_new, int32_t(stored.size()));

    app.project_close(PROJECT_CLOSE_NO_NOTICE);
    // With the project closed and its file gone, the copies can rest on nothing but memory of
    // their own.
    std::filesystem::remove(home.at("large.qvp"));
    EXPECT_TRUE(songs.is_empty());
    expect_rows_equal(first_load, stored);
    expect_rows_equal(second_load, edited);
    SongRows both = stored;
    both.insert(both.end(), edited.begin(), edited.end());
    expect_rows_equal(appended.rows(), both);
    EXPECT_TRUE(notices_take().empty());
}

TEST_F(TembrolaProjectTest, OlderVersionsAreUpgradedOnLoad)
{
    struct Case {
        const char* version;
        bool norepeat_ignore;
        bool prevent_repetition;
        bool playlists_converted;
    };
    // The cases sit on both sides of each limit: 9.1 still obeys NorepeatIgnore and 9.2 does not;
    // 17.0 still has its playlists converted and 17.1 does not. The value is true in 9.2 and 24.0,
    // so ignoring it shows in the result.
    const Case cases[] = {
        { "9.1", true, false, true },
        { "", true, false, true }, // no version: older than any
        { "9.2", true, true, true }, // NorepeatIgnore is read only up to 9.1
        { "17.0", false, true, true },
        { "17.1", false, true, false },
        { "24.0", true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        old_project_write("old.qvp", c.version, c.norepeat_ignore);
        TembrolaProject app;
        ASSERT_EQ(app.project_open(path("old.qvp"), 0), PROJECT_OPENED);
        EXPECT_EQ(app.options.prevent_repetition, c.prevent_repetition);
        auto* converted = app.library.playlists.find(W(u"Caf\u00e9"));
        EXPECT_EQ(converted != nullptr, c.playlists_converted);
        if (converted) {
            EXPECT_EQ(U(*converted), u"/m/\u00e9t\u00e9.mp3\r\n");
        }
        ASSERT_EQ(app.library.songs.count(), 1); // method 1
        EXPECT_EQ(app.library.songs.row(0).picks, 7);
        // The next round creates "old.qvp" anew, so the project is closed first.
        app.project_close(PROJECT_CLOSE_NO_NOTICE);
    }
}

TEST_F(TembrolaProjectTest, PerUserDataFileRoundTrip)
{
    {
        TembrolaProject app;
        app.user.one_rating = false;
        app.user.gen_artist_name2 = String("beatles");
        app.user.itunes_ratings[4] = 44;
        app.user.shell_play_song_ext = String("flac");
        ASSERT_TRUE(app.global_data_exchange(false, 0));
    }
    EXPECT_TRUE(std::filesystem::exists(home.at(".local/share/Ostrevane/Tembrola/tembrola.dat")));
    TembrolaProject app;
    // Pins down the default before loading: as it starts out true, the false seen below must have
    // come from the file. Loading has to update the working options as well as the per-user
    // values.
    EXPECT_TRUE(app.options.one_rating);
    ASSERT_TRUE(app.global_data_exchange(true, 0));
    EXPECT_FALSE(app.user.one_rating);
    EXPECT_FALSE(app.options.one_rating);
    EXPECT_STREQ(app.user.gen_artist_name2.data(), "beatles");
    EXPECT_EQ(app.user.itunes_ratings[4], 44);
    // An entry not changed before saving keeps its default, so writing entry 4 did not disturb its
    // neighbours.
    EXPECT_EQ(app.user.itunes_ratings[0], 2);
    EXPECT_STREQ(app.user.shell_play_song_ext.data(), "flac");
    EXPECT_TRUE(app.user.confirm_shutdown);
}

} // namespace song_table_test
