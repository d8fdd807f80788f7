#include "app/library/song_text.h"
#include "framework/os/text_shown.h"
#include "framework/os/utf.h"
#include "tests/app/app_test_support.h"

#include <gtest/gtest.h>

namespace song_text_test {

TEST(SongText, PathSplitGivesFileAlbumAndArtist)
{
    struct Case {
        std::u16string path, file, album, artist;
    };
    const Case cases[] = {
        { u"/music/Abba/Gold/01.mp3", u"01.mp3", u"Gold", u"Abba" },
        { u"C:\\Music\\Abba\\Gold\\01.mp3", u"01.mp3", u"Gold", u"Abba" },
        { u"/song.mp3", u"song.mp3", u"", u"" },
        { u"C:\\song.mp3", u"song.mp3", u"", u"" },
        { u"/Music/song.mp3", u"song.mp3", u"Music", u"" },
        { u"C:\\Music\\song.mp3", u"song.mp3", u"Music", u"" },
        { u"song.mp3", u"song.mp3", u"", u"" },
        { u"\\\\server\\share\\Artist\\Album\\x.mp3", u"x.mp3", u"Album", u"Artist" },
        // A Linux path: a backslash is a character of its names.
        { u"Odd/back\\slash.mp3", u"back\\slash.mp3", u"Odd", u"" },
        { u"/music/Odd/back\\slash.mp3", u"back\\slash.mp3", u"Odd", u"music" },
        { u"/m/AC\\DC/Back\\In/x.mp3", u"x.mp3", u"Back\\In", u"AC\\DC" },
        { u"/m/a\\b\\c\\d.mp3", u"a\\b\\c\\d.mp3", u"m", u"" },
        { u"C:/Music/Abba/Gold/01.mp3", u"01.mp3", u"Gold", u"Abba" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        String file, album, artist;
        song_path_split(W(c.path), file, album, artist);
        EXPECT_EQ(U(file), c.file);
        EXPECT_EQ(U(album), c.album);
        EXPECT_EQ(U(artist), c.artist);
    }
}

TEST(SongText, FileTextsSplitIntoFullPaths)
{
    std::vector<String> paths;
    EXPECT_EQ(U(song_paths_split(W(u" \"/m/a/b/1.mp3\" ;2.mp3; ../c/3.mp3;/x/4.mp3;; "), paths)), u"/m/a/b/");
    std::vector<std::u16string> got;
    for (const String& path : paths)
        got.push_back(U(path));
    EXPECT_EQ(got,
        (std::vector<std::u16string> { u"/m/a/b/1.mp3", u"/m/a/b/2.mp3", u"/m/a/c/3.mp3", u"/x/4.mp3" }));
    // The later paths of a Linux text climb and join at '/' alone; those of a Windows text at '\\' too.
    const struct {
        std::u16string text, folder;
        std::vector<std::u16string> paths;
    } forms[] = {
        { u"/m/back\\slash/1.mp3;..\\2.mp3;../3.mp3", u"/m/back\\slash/",
            { u"/m/back\\slash/1.mp3", u"/m/back\\slash/..\\2.mp3", u"/m/3.mp3" } },
        { u"C:\\m\\a\\1.mp3;..\\2.mp3;\\x\\3.mp3", u"C:\\m\\a\\",
            { u"C:\\m\\a\\1.mp3", u"C:\\m\\2.mp3", u"C:\\x\\3.mp3" } },
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(std::string(form.text.begin(), form.text.end()));
        EXPECT_EQ(U(song_paths_split(W(form.text), paths)), form.folder);
        got.clear();
        for (const String& path : paths)
            got.push_back(U(path));
        EXPECT_EQ(got, form.paths);
    }
    EXPECT_TRUE(song_paths_split(W(u" ; "), paths).is_empty());
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(U(song_first_path(W(u" \"/a b/c.mp3\" ;d.mp3"))), u"/a b/c.mp3");
}

// A line break is part of a name, at its ends too: only spaces, tabs and quotes are trimmed from a path,
// so that the check of what a row can hold sees the break and the song is left out, never played as
// another file. A part of blanks and breaks alone names nothing.
TEST(SongText, ALineBreakStaysInThePathItEnds)
{
    std::vector<String> paths;
    song_paths_split(W(u"/m/05 Trailing CR.flac\r"), paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(U(paths[0]), u"/m/05 Trailing CR.flac\r");
    EXPECT_EQ(song_path_fault(wide_view(paths[0])), SongPathFault::LINE_BREAK);
    song_paths_split(W(u"\t\"\n/m/a.mp3\" ;b.mp3\r\n;\r\n"), paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(U(paths[0]), u"\n/m/a.mp3");
    EXPECT_EQ(U(paths[1]), u"\n/m/b.mp3\r\n");
    EXPECT_EQ(U(song_first_path(W(u"/m/c.mp3\r;d.mp3"))), u"/m/c.mp3\r");
    const std::pair<std::u16string, SongPathFault> faults[] = {
        { u"/m/plain.mp3", SongPathFault::NONE },
        { u"/m/tab\tinside.mp3", SongPathFault::NONE },
        { u"/m/semi; colon.mp3", SongPathFault::SEPARATOR },
        { u"/m/new\nline.mp3", SongPathFault::LINE_BREAK },
        { u"/m/both;\r.mp3", SongPathFault::LINE_BREAK },
    };
    for (const auto& [path, fault] : faults)
        EXPECT_EQ(song_path_fault(path), fault) << utf8_from_wide(W(path));
}

TEST(SongText, NamesYearsAndCapitals)
{
    EXPECT_EQ(U(song_name_normalize(W(u"07 - Title"))), u"Title");
    EXPECT_EQ(U(song_name_normalize(W(u"7. Title"))), u"Title");
    EXPECT_EQ(U(song_name_normalize(W(u"07_Title"))), u"Title");
    EXPECT_EQ(U(song_name_normalize(W(u"2001"))), u"2001");
    EXPECT_EQ(U(song_name_normalize(W(u"1, 2, 3"))), u"1, 2, 3");
    EXPECT_EQ(U(song_name_normalize(W(u"Title"))), u"Title");
    struct YearCase {
        std::u16string folder;
        int32_t year;
    };
    const YearCase years[] = { { u"Gold (1992)", 1992 }, { u"Gold [1999)", 1999 }, { u"Gold (1499)", 0 },
        { u"Gold (1992) live", 0 }, { u"Gold 1992)", 0 }, { u"Gold (1992)  ", 1992 }, { u"(12345)", 0 },
        { u"()", 0 } };
    for (const YearCase& c : years)
        EXPECT_EQ(album_year_get(W(c.folder)), c.year) << std::string(c.folder.begin(), c.folder.end());
    EXPECT_EQ(album_decade_get(W(u"Gold (1992)")), 1990);
    EXPECT_EQ(U(folder_name_capitalise(W(u"abc"))), u"ABC");
    EXPECT_EQ(U(folder_name_capitalise(W(u"the BEATLES' best-of"))), u"The Beatles' Best-Of");
    EXPECT_EQ(ordinal_text(1), "1st");
    EXPECT_EQ(ordinal_text(12), "12th");
    EXPECT_EQ(ordinal_text(23), "23rd");
    EXPECT_EQ(ordinal_text(111), "111th");
    EXPECT_EQ(ordinal_text(122), "122nd");
}

// A text from outside shown in a message: nothing in it hides its end or spreads it over the screen.
TEST(SongText, TextShownWholeMakesEveryCharacterVisibleAndKeepsTheEnd)
{
    struct Case {
        std::u16string text;
        size_t limit;
        std::u16string shown;
    };
    const std::u16string spaces(30000, u' ');
    const Case cases[] = {
        { u"0.0.0.0/0", 40, u"0.0.0.0/0" },
        { u"a   b", 40, u"a   b" },
        { u"a    b", 40, u"a[4 blanks]b" },
        { spaces + u",0.0.0.0/0", 40, u"[30,000 blanks],0.0.0.0/0" },
        { u"a\u00a0\u00a0\u3000 \u2003b", 40, u"a[5 blanks]b" },
        { u"line\nbreak\ttab\x1b[2J", 40, u"line\\nbreak\\ttab\\x1b[2J" },
        { u"evil\u202egnp.exe", 40, u"evil\\u202egnp.exe" },
        { u"zero\u200bwidth\ufeff", 40, u"zero\\u200bwidth\\ufeff" },
        // Tag characters (U+E0000-U+E007F), variation selectors and the Hangul fillers draw nothing either.
        { u"tag\U000e0041\U000e007f", 40, u"tag\\U000e0041\\U000e007f" },
        { u"\u2764\ufe0f\ufe00\U000e0100", 40, u"\u2764\\ufe0f\\ufe00\\U000e0100" },
        { u"\u115f\u1160\u3164\uffa0", 40, u"\\u115f\\u1160\\u3164\\uffa0" },
        { u"0123456789abcdefghij", 11, u"01234\u2026fghij" },
        { u"0123456789abcdefghij", 20, u"0123456789abcdefghij" },
        // A pair of surrogates is never split at the cut.
        { u"ab\U0001F3B5\U0001F3B5xyz", 8, u"ab\u2026xyz" },
        { u"", 10, u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        EXPECT_EQ(wide_shown_whole(c.text, c.limit), c.shown);
    }
    // A long value of blanks and a real end: the end is shown, short.
    const std::u16string long_value = std::u16string(5000, u'x') + spaces + u",0.0.0.0/0";
    const std::u16string shown = wide_shown_whole(long_value, 160);
    EXPECT_LE(shown.size(), 160u);
    EXPECT_EQ(shown.substr(shown.size() - 10), u",0.0.0.0/0");
}

// Every line written to standard error or the log shows a value's characters as the consent lines do:
// printable ones as they are, the ones that act or hide (controls, invisible, direction, tag, variation
// selector, Hangul filler) as escapes; a line break of a one-line text is an escape too, one of a
// message's layout joins its lines.
TEST(SongText, LineShownEscapesWhatWouldActOnATerminal)
{
    struct Case {
        std::string text;
        os::LineBreaks breaks;
        std::string shown;
    };
    const Case cases[] = {
        { "plain text, \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5", os::LineBreaks::Escaped,
            "plain text, \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5" },
        { "/music/\x1b]0;title\x07.m3u", os::LineBreaks::Escaped, "/music/\\x1b]0;title\\x07.m3u" },
        { "\x1b]52;c;ZXZpbA==\x1b\\", os::LineBreaks::Escaped, "\\x1b]52;c;ZXZpbA==\\x1b\\" },
        { "tab\there\nnext\rline", os::LineBreaks::Escaped, "tab\\there\\nnext\\rline" },
        { "\x7f\xc2\x9b[2J", os::LineBreaks::Escaped, "\\x7f\\x9b[2J" },
        // U+202E, U+200B, U+2066, U+FEFF, U+00AD
        { "a\xe2\x80\xae"
          "b\xe2\x80\x8b"
          "c\xe2\x81\xa6"
          "d\xef\xbb\xbf"
          "e\xc2\xad"
          "f",
            os::LineBreaks::Escaped, "a\\u202eb\\u200bc\\u2066d\\ufeffe\\u00adf" },
        // U+E0041 (a tag), U+FE0F, U+115F, U+3164
        { "t\xf3\xa0\x81\x81v\xef\xb8\x8fh\xe1\x85\x9fh\xe3\x85\xa4", os::LineBreaks::Escaped,
            "t\\U000e0041v\\ufe0fh\\u115fh\\u3164" },
        // Bytes that are no UTF-8 (a file name's) as what they are.
        { "name\xff\xc3.mp3", os::LineBreaks::Escaped, "name\\xff\\xc3.mp3" },
        { "Failed to save \"/a\x1b.m3u\".\r\n\r\nNot a folder.\r\n", os::LineBreaks::Joined,
            "Failed to save \"/a\\x1b.m3u\". Not a folder." },
        { "\r\nfirst\tline\n", os::LineBreaks::Joined, "first\\tline" },
        { "", os::LineBreaks::Escaped, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(os::text_line_shown(c.text, c.breaks), c.shown);
    }
    // The consent lines show a value as every other line does.
    const std::u16string value = u"x\x1b]0;t\x07\u202e\U000e0041\ufe0f\u3164";
    EXPECT_EQ(os::utf16_to_utf8(wide_shown_whole(value, 160)), os::text_line_shown(os::utf16_to_utf8(value)));
}

} // namespace song_text_test
