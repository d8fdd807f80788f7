/*
 * Checks path handling in its two text forms: UTF-16, and a narrow form in the ANSI code page
 * unless a leading '|' marks it as UTF-8. Joins, parts, edits and validity are checked on text
 * alone; unique names, letter case, long names and links need real files, which each such test
 * makes in a TestFolder of its own. Many functions edit the path in place and return whether they
 * did anything, so both the text and the result are compared.
 */
#include "framework/containers/deque.h"
#include "framework/core/code_page.h"
#include "framework/platform/last_error.h"
#include "framework/platform/path.h"
#include "tests/platform/platform_test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace path_test {

namespace {

    // The literal ends at its first zero unit, so a text with a zero inside cannot be made this
    // way.
    String W(const char16_t* text)
    {
        return String(text);
    }

    TEST(PathFormTest, WideToPathChoosesPlainCodePageOrMarkedUtf8)
    {
        struct Row {
            const char16_t* wide;
            int code_page;
            std::string narrow;
        };
        // With code page 0 the letter U+00E9 fits as the byte E9 and the path stays plain, but
        // U+0416 does not fit, so the path becomes '|' and UTF-8. With -1 U+00E9 is marked as
        // well. ASCII gets no marker either way.
        const Row rows[] = {
            { u"/music/a.mp3", -1, "/music/a.mp3" },
            { u"/music/a.mp3", 0, "/music/a.mp3" },
            { u"/m/caf\u00e9", 0, "/m/caf\xE9" },
            { u"/m/caf\u00e9", -1, "|/m/caf\xC3\xA9" },
            { u"/m/\u0416", 0, "|/m/\xD0\x96" },
            { u"/m/\u0416", -1, "|/m/\xD0\x96" },
            { u"", -1, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.narrow);
            String out;
            wide_to_path(W(row.wide), out, row.code_page);
            EXPECT_EQ(std_of(out), row.narrow);
            String back;
            // No code page is passed on the way back: the marker alone tells how the bytes are to
            // be read.
            ASSERT_TRUE(path_to_wide(out, back));
            EXPECT_EQ(std_of_wide(back), std::u16string(row.wide));
        }
    }

    // Names on disk are bytes: those that are not UTF-8 travel in UTF-16 as the lone surrogates
    // U+DC80..U+DCFF, one per byte, and come back as the same bytes, through the marked narrow form too.
    TEST(PathFormTest, BytesThatAreNotUtf8SurviveEveryForm)
    {
        struct Row {
            std::string bytes;
            std::u16string wide;
        };
        // A bad byte b becomes U+DC00 + b, so C3 gives U+DCC3 and the '(' after it stays as it is.
        // C0 AF must not be decoded to '/', which would add a separator the name on disk does not
        // have.
        const Row rows[] = {
            { "/m/\xC3(", u"/m/\xDCC3(" }, // a lead byte without its tail
            { "/m/\xED\xA0\x80", u"/m/\xDCED\xDCA0\xDC80" }, // an encoded surrogate
            { "/m/\xE9t\xE9.mp3", u"/m/\xDCE9t\xDCE9.mp3" }, // Latin-1 bytes
            { "/m/\xC0\xAF", u"/m/\xDCC0\xDCAF" }, // an overlong '/'
            { "/m/caf\xC3\xA9\xFF", u"/m/caf\u00E9\xDCFF" }, // valid UTF-8, then a stray byte
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.bytes);
            String wide;
            // The '|' in front makes the bytes go in as UTF-8; without it they would be read in
            // the code page, where E9 is a letter.
            ASSERT_TRUE(path_to_wide(String(("|" + row.bytes).c_str()), wide));
            EXPECT_EQ(std_of_wide(wide), row.wide);
            String native;
            ASSERT_TRUE(path_wide_to_native(wide, native));
            EXPECT_EQ(std_of(native), row.bytes);
            String narrow;
            wide_to_path(wide, narrow, PATH_CODE_PAGE_MARKED);
            EXPECT_EQ(std_of(narrow), "|" + row.bytes);
            // Windows-1252 has a letter at E9, but U+DCE9 is not that letter, so the marked form
            // is needed here too or byte and letter would be mixed up.
            wide_to_path(wide, narrow, CODE_PAGE_WINDOWS_1252);
            EXPECT_EQ(std_of(narrow), "|" + row.bytes);
        }
        // A lone surrogate that stands for no byte is no name.
        String native;
        // U+D800 is a high surrogate, and U+DC7F lies just below the range: bytes under 80 are
        // ASCII and are never carried as surrogates.
        EXPECT_FALSE(path_wide_to_native(W(u"/m/\xD800x"), native));
        EXPECT_FALSE(path_wide_to_native(W(u"/m/\xDC7F"), native));
    }

    TEST(PathJoinTest, AppendKeepsOneSeparatorAndTheMarker)
    {
        struct Row {
            std::string directory;
            std::string name;
            std::string expected;
        };
        // When only one side is marked, the other is recoded to UTF-8 and a single marker stands
        // in front: "/caf\xE9" with "|\xD0\x96" turns E9 into C3 A9. An empty side adds no
        // separator, and "/" with "/x" does not double it.
        const Row rows[] = {
            { "/music", "a.mp3", "/music/a.mp3" },
            { "/music/", "a.mp3", "/music/a.mp3" },
            { "/", "/x", "/x" },
            { "/a/", "/x", "/a/x" },
            { "", "x", "x" },
            { "/a", "", "/a" },
            { "|/\xD0\x96", "a.mp3", "|/\xD0\x96/a.mp3" },
            { "/caf\xE9", "|\xD0\x96", "|/caf\xC3\xA9/\xD0\x96" },
            { "|/\xD0\x96", "caf\xE9", "|/\xD0\x96/caf\xC3\xA9" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.directory + " + " + row.name);
            String path(row.directory.c_str());
            path_append(path, String(row.name.c_str()));
            EXPECT_EQ(std_of(path), row.expected);
        }
        EXPECT_EQ(std_of_wide(path_join3_wide(W(u"/a"), W(u"b"), W(u"c.mp3"))), u"/a/b/c.mp3");
    }

    TEST(PathPartsTest, DirectoriesNamesAndExtensions)
    {
        struct Row {
            std::string path;
            std::string directory;
            std::string name;
            std::string title;
            std::string extension;
        };
        // The directory loses its last separator except at the root, and the extension keeps its
        // dot. Directory and name each carry the marker of the whole path; the extension does not.
        // In "a/b;c/d" the directory is that of the part before ';', while the name is what
        // follows the last separator. A path that ends in a separator has no name.
        const Row rows[] = {
            { "/x", "/", "x", "x", "" },
            { "x", "", "x", "x", "" },
            { "/music/song.MP3", "/music", "song.MP3", "song", ".MP3" },
            { "a.b/c", "a.b", "c", "c", "" },
            { "a/b;c/d", "a", "d", "d", "" },
            { "|/m/\xD0\x96.ogg", "|/m", "|\xD0\x96.ogg", "|\xD0\x96", ".ogg" },
            { "/a/b/", "/a/b", "", "", "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            String path(row.path.c_str());
            EXPECT_EQ(std_of(path_directory_get(path)), row.directory);
            EXPECT_EQ(std_of(path_file_name_get(path)), row.name);
            EXPECT_EQ(std_of(path_file_title_get(path)), row.title);
            EXPECT_EQ(std_of(path_extension_get(path)), row.extension);
        }
    }

    TEST(PathPartsTest, SplitKeepsTheSeparatorOnTheDirectory)
    {
        String directory;
        String name;
        // Unlike path_directory_get, the directory keeps its separator, so joining the parts needs
        // none added.
        EXPECT_TRUE(path_split(String("|/dir/\xD0\x96"), directory, name));
        EXPECT_EQ(std_of(directory), "|/dir/");
        EXPECT_EQ(std_of(name), "|\xD0\x96");
        // False tells that there is no name after the last separator.
        EXPECT_FALSE(path_split(String("/dir/"), directory, name));
        String title;
        String extension;
        // The last dot divides, so "b.c.mp3" gives "b.c" and "mp3", here without the dot that
        // path_extension_get keeps.
        EXPECT_TRUE(path_split_three_wide(W(u"/a/b.c.mp3"), directory, title, extension));
        EXPECT_EQ(std_of_wide(title), u"b.c");
        EXPECT_EQ(std_of_wide(extension), u"mp3");
        String path("/a/b/c.mp3");
        // Returns the name and leaves the directory in path; path_directory_split_off below works
        // the other way round.
        EXPECT_EQ(std_of(path_name_split_off(path)), "c.mp3");
        EXPECT_EQ(std_of(path), "/a/b");
        path = "/c.mp3";
        // The root is returned as "/", since an empty text would make the name relative.
        EXPECT_EQ(std_of(path_directory_split_off(path)), "/");
        EXPECT_EQ(std_of(path), "c.mp3");
    }

    TEST(PathEditTest, ParentStopsAtTheRoot)
    {
        struct Row {
            std::u16string path;
            bool result;
            std::u16string expected;
        };
        // The root is its own parent and still gives true, so a loop that climbs until false would
        // not end there. A separator at the end is no component: "/a/b/" gives "/a". A single
        // relative name has no parent and stays.
        const Row rows[] = {
            { u"/a/b", true, u"/a" },
            { u"/a", true, u"/" },
            { u"/", true, u"/" },
            { u"/a/b/", true, u"/a" },
            { u"a/b", true, u"a" },
            { u"a", false, u"a" },
            { u"", false, u"" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
            String path(row.path.c_str());
            EXPECT_EQ(path_parent_wide(path), row.result);
            EXPECT_EQ(std_of_wide(path), row.expected);
        }
        // The marker is not part of the first component and stays in front of what is left.
        String marked("|/\xD0\x96/b");
        EXPECT_TRUE(path_parent(marked));
        EXPECT_EQ(std_of(marked), "|/\xD0\x96");
    }

    TEST(PathEditTest, ExtensionsAreReplacedRemovedAndAdded)
    {
        // The folder has a dot too, so these calls must look for the extension in the last
        // component only.
        String path("/a.b/song.wav");
        path_extension_replace(path, "mp3");
        EXPECT_EQ(std_of(path), "/a.b/song.mp3");
        path_extension_replace(path, ".ogg");
        EXPECT_EQ(std_of(path), "/a.b/song.ogg");
        EXPECT_TRUE(path_extension_remove(path));
        // No extension is left, and the dot of "/a.b" must not be taken for one.
        EXPECT_FALSE(path_extension_remove(path));
        EXPECT_EQ(std_of(path), "/a.b/song");
        EXPECT_TRUE(path_default_extension_add(path, "mp3"));
        // A default is added only where there is no extension, so "wav" does not replace "mp3".
        EXPECT_FALSE(path_default_extension_add(path, "wav"));
        EXPECT_EQ(std_of(path), "/a.b/song.mp3");
        String folder("/music/");
        // A path that ends in a separator has no name that could take an extension.
        EXPECT_FALSE(path_default_extension_add(folder, "mp3"));
        EXPECT_TRUE(path_has_extension(path, "MP3"));
        EXPECT_TRUE(path_has_extension(path, ".mp3"));
        EXPECT_FALSE(path_has_extension(path, ""));
        // The null pointer ends the list, as no count is passed. The entries are compared without
        // case.
        const char16_t* list[] = { u"wav", u"Mp3", nullptr };
        EXPECT_TRUE(path_has_extension_in_list_wide(W(u"/x/y.mp3"), list));
        EXPECT_TRUE(extension_equals(".MP3", "mp3"));
    }

    TEST(PathCompareTest, AnyOfAListEndingWithANullPointer)
    {
        EXPECT_TRUE(path_text_equals_any(String("Song.MP3"), "a.mp3", "song.mp3", nullptr));
        EXPECT_FALSE(path_text_equals_any(String("Song.MP3"), "a.mp3", "b.mp3", nullptr));
        // A list that ends at once matches nothing.
        EXPECT_FALSE(path_text_equals_any(String("Song.MP3"), nullptr));
        // A marked name compares by its text: \xC3\x89 is the UTF-8 of the capital E acute, "\xE9" the
        // small one in the ANSI code page.
        EXPECT_TRUE(path_text_equals_any(String("|\xC3\x89t\xC3\xA9.mp3"), "x", "\xE9t\xE9.MP3", nullptr));
        // Case is ignored beyond ASCII as well: U+00C9 and U+00E9 are the same letter here.
        EXPECT_TRUE(path_text_equals_any_wide(W(u"\u00C9t\u00E9"), u"x", u"\u00E9T\u00C9", nullptr));
        EXPECT_FALSE(path_text_equals_any_wide(W(u"a"), u"b", nullptr));
        // A leading dot is ignored on either side, so "MP3" equals ".mp3".
        EXPECT_TRUE(extension_equals_any("MP3", "wav", ".mp3", nullptr));
        EXPECT_TRUE(extension_equals_any(".flac", "FLAC", nullptr));
        EXPECT_FALSE(extension_equals_any("mp3", "wav", "ogg", nullptr));
        EXPECT_FALSE(extension_equals_any("mp3", nullptr));
    }

    TEST(PathEditTest, TextLinesToPathConvertsEachLine)
    {
        // The marker belongs to one name, so each line is converted by itself: the first stays
        // plain, the others each get their own '|'. Line breaks stay as they were, "\r\n" or "\n",
        // and so does the empty line.
        String text = W(u"/m/a.mp3\r\n/m/\u0416.mp3\n\n/m/caf\u00E9.mp3");
        text_lines_to_path(text, PATH_CODE_PAGE_MARKED);
        EXPECT_EQ(std_of(text), "/m/a.mp3\r\n|/m/\xD0\x96.mp3\n\n|/m/caf\xC3\xA9.mp3");
        // With the ANSI code page a name it can hold stays plain; one it cannot takes the marked form.
        String ansi = W(u"/m/caf\u00E9.mp3\r\n/m/\u0416.mp3\r\n");
        text_lines_to_path(ansi, CODE_PAGE_WINDOWS_1252);
        EXPECT_EQ(std_of(ansi), "/m/caf\xE9.mp3\r\n|/m/\xD0\x96.mp3\r\n");
        String empty;
        text_lines_to_path(empty, PATH_CODE_PAGE_MARKED);
        EXPECT_TRUE(empty.is_empty());
    }

    TEST(PathEditTest, NormaliseAndCleanRemoveDoubledSeparatorsBlanksAndQuotes)
    {
        // Blanks and quotes around the whole go first, then the doubled separator and the blanks
        // beside separators.
        String path("  \"/a// b /c\"  ");
        path_separators_normalise(path);
        EXPECT_EQ(std_of(path), "/a/b/c");
        // Cleaning also closes up the blanks around the dot and drops everything from the ';' on.
        String cleaned("/a/b . mp3;/c/d");
        path_clean(cleaned);
        EXPECT_EQ(std_of(cleaned), "/a/b.mp3");
    }

    TEST(PathResolveTest, RelativeNamesBecomeAbsolute)
    {
        struct Row {
            std::u16string path;
            std::u16string base;
            uint32_t flags;
            bool result;
            std::u16string expected;
        };
        // Each ".." takes one component off the base: two of them turn "/a/b/c" into "/a". A path
        // that is absolute already, or empty, is left alone with false. A relative base is refused
        // unless flag 1 is set, as in "y" with "x".
        const Row rows[] = {
            { u"../../x", u"/a/b/c", 0, true, u"/a/x" },
            { u"x", u"/y", 0, true, u"/y/x" },
            { u"x", u"/y/", 0, true, u"/y/x" },
            { u"/x", u"/y", 0, false, u"/x" },
            { u"x", u"y", 0, false, u"x" },
            { u"x", u"y", 1, true, u"y/x" },
            { u"", u"/y", 0, false, u"" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
            String path(row.path.c_str());
            EXPECT_EQ(path_resolve_wide(path, String(row.base.c_str()), row.flags), row.result);
            EXPECT_EQ(std_of_wide(path), row.expected);
        }
        String narrow("a.mp3");
        // The result is one text with one marker, so the plain name goes under the marker of the
        // base.
        EXPECT_TRUE(path_resolve(narrow, String("|/\xD0\x96"), 0));
        EXPECT_EQ(std_of(narrow), "|/\xD0\x96/a.mp3");
    }

    TEST(PathResolveTest, CanonicalNamesFoldDotComponents)
    {
        // "." vanishes and "b/.." cancels out, which leaves "/a/c".
        String path(u"/a/./b/../c");
        EXPECT_TRUE(path_canonicalize_wide(path));
        EXPECT_EQ(std_of_wide(path), u"/a/c");
        // The result tells whether the path changed, so a second call on a canonical path gives
        // false.
        EXPECT_FALSE(path_canonicalize_wide(path));
        // There is nothing above the root, so the leading ".." is dropped.
        String up(u"/../x");
        path_canonicalize_wide(up);
        EXPECT_EQ(std_of_wide(up), u"/x");
    }

    TEST(PathCompareTest, IdentityIsExactAndSortingIgnoresCase)
    {
        // A separator at the end does not matter but letter case does, since on Linux names that
        // differ in case can be two files.
        EXPECT_TRUE(path_equals(String("/a/b/"), String("/a/b")));
        EXPECT_FALSE(path_equals(String("/A/b"), String("/a/b")));
        // Outer blanks are ignored and dot components folded before the comparison.
        EXPECT_TRUE(path_equals_wide(W(u" /a/x/../b "), W(u"/a/b/")));
        EXPECT_TRUE(path_is_below(W(u"/a"), W(u"/a/b/c")));
        EXPECT_FALSE(path_is_below(W(u"/a"), W(u"/a")));
        // Whole components are compared: "/ab" begins with the same letters as "/a" but does not
        // lie below it.
        EXPECT_FALSE(path_is_below(W(u"/a"), W(u"/ab")));
        // By character codes 'B' comes before 'a', so this order holds only when case is ignored.
        EXPECT_LT(path_compare(String("/a/apple"), String("/a/Banana")), 0);
        EXPECT_EQ(path_compare(String("/A"), String("/a")), 0);
        EXPECT_TRUE(path_text_equals(String("Song.MP3"), String("song.mp3")));
        String relative("/music/a/b.mp3");
        EXPECT_TRUE(path_relative_make(relative, String("/music")));
        EXPECT_EQ(std_of(relative), "a/b.mp3");
        String other("/Music/a");
        // The base must match in case, as in path_equals.
        EXPECT_FALSE(path_relative_make(other, String("/music")));
        String text("/m/a.mp3\r\n/x/b.mp3\r\n/m/c.mp3");
        // The result counts the lines that were changed; the one outside "/m" stays absolute and
        // keeps its place.
        EXPECT_EQ(text_paths_make_relative(text, String("/m")), 2);
        EXPECT_EQ(std_of(text), "a.mp3\r\n/x/b.mp3\r\nc.mp3");
        // Leading blanks and the marker are skipped before the first separator is looked for.
        EXPECT_TRUE(path_is_absolute(String("  |/x")));
        EXPECT_FALSE(path_is_absolute(String("x/y")));
    }

    TEST(PathCompareTest, CommonDirectoryOfSeveralPaths)
    {
        Deque<String> paths;
        paths.add(W(u"/m/rock/a/x.mp3"));
        // Has no directory and is left out; counted in, it would leave nothing in common with the
        // others.
        paths.add(W(u"y.mp3"));
        paths.add(W(u"/m/rock/b/z.mp3"));
        EXPECT_EQ(std_of_wide(path_common_directory_wide(paths)), u"/m/rock");
        paths.add(W(u"/other/q.mp3"));
        // Paths with nothing else in common still share the root.
        EXPECT_EQ(std_of_wide(path_common_directory_wide(paths)), u"/");
    }

    TEST(PathValidityTest, PathsByFlags)
    {
        struct Row {
            std::string path;
            uint32_t flags;
            bool valid;
        };
        // With flags 0 the strictest of the optional rules apply to wildcards, blanks and
        // separators. Flag 1 lets '*' through, 2 lets '?', 4 a leading blank, 0x80 a separator at
        // the end and 0x800 a backslash. 0x20 and 0x40 go the other way: the first demands an
        // absolute path, the second refuses the marker. Quotes around the whole are accepted, and
        // ':' passes where ';' does not.
        const Row rows[] = {
            { "/music/a.mp3", 0, true },
            { "/music//a.mp3", 0, false },
            { "/music/a?.mp3", 0, false },
            { "/music/a?.mp3", 2, true },
            { "/music/*.mp3", 0, false },
            { "/music/*.mp3", 1, true },
            { "/music/", 0, false },
            { "/music/", 0x80, true },
            { " /music", 0, false },
            { " /music", 4, true },
            { "a\\b", 0, false },
            { "a\\b", 0x800, true },
            { "|/m/x", 0, true },
            { "|/m/x", 0x40, false },
            { "m/x", 0x20, false },
            { "/m/x", 0x20, true },
            { "", 0, false },
            { "/m/a:b", 0, true },
            { "\"/m/x\"", 0, true },
            { "/m/a;b", 0, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path + " flags " + std::to_string(row.flags));
            EXPECT_EQ(path_is_valid(String(row.path.c_str()), row.flags), row.valid);
        }
    }

    TEST(PathValidityTest, TextsWithControlCharactersAreNotSafe)
    {
        struct Row {
            // Views with a length, since one row holds a zero character that would end a C string
            // after "/etc/passwd".
            std::string_view utf8;
            std::u16string_view wide;
            bool safe;
        };
        using namespace std::string_view_literals;
        // The narrow and wide texts of a row must get the same answer. U+009B is one unit in
        // UTF-16 but C2 9B in UTF-8, so the narrow check has to decode and not look at single
        // bytes. U+00A0 lies just past the C1 controls and is accepted. An empty text is refused.
        const Row rows[] = {
            { "/m/a b.mp3"sv, u"/m/a b.mp3"sv, true },
            { "/m/\xc3\xa9t\xc3\xa9.mp3"sv, u"/m/\u00e9t\u00e9.mp3"sv, true },
            { "/m/\xc2\xa0x.mp3"sv, u"/m/\u00a0x.mp3"sv, true }, // no-break space is text
            { ""sv, u""sv, false },
            { "/etc/passwd\0/x.mp3"sv, u"/etc/passwd\0/x.mp3"sv, false },
            { "/m/a.mp3\n#EXTVLCOPT:x"sv, u"/m/a.mp3\n#EXTVLCOPT:x"sv, false },
            { "/m/a\r.mp3"sv, u"/m/a\r.mp3"sv, false },
            { "/m/\x1b[2Ja.mp3"sv, u"/m/\x1b[2Ja.mp3"sv, false },
            { "/m/a\x7f.mp3"sv, u"/m/a\x7f.mp3"sv, false },
            { "/m/a\xc2\x9b.mp3"sv, u"/m/a\x9b.mp3"sv, false }, // C1 control (CSI)
            { "/m/a\t.mp3"sv, u"/m/a\t.mp3"sv, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.utf8));
            EXPECT_EQ(path_text_is_safe(row.utf8), row.safe);
            EXPECT_EQ(path_text_is_safe_wide(row.wide), row.safe);
        }
    }

    TEST(PathValidityTest, FileNamesAndTheirCleaning)
    {
        EXPECT_TRUE(file_name_is_valid_wide(W(u"song.mp3"), 0));
        // Stricter than for whole paths, where ':' is accepted.
        EXPECT_FALSE(file_name_is_valid_wide(W(u"a:b.mp3"), 0));
        EXPECT_FALSE(file_name_is_valid_wide(W(u"a/b"), 0));
        EXPECT_FALSE(file_name_is_valid_wide(W(u" a"), 0));
        // Flags 4 and 1 allow a leading blank and '*', as they do for path_is_valid.
        EXPECT_TRUE(file_name_is_valid_wide(W(u" a"), 4));
        EXPECT_TRUE(file_name_is_valid_wide(W(u"*.mp3"), 1));
        EXPECT_FALSE(file_name_is_valid_wide(W(u""), 0));
        // Characters that are not allowed are removed, with nothing put in their place.
        String name("a:b?.mp3");
        file_name_sanitize(name, 0);
        EXPECT_EQ(std_of(name), "ab.mp3");
        // Blanks at both ends and on either side of the dot go.
        String spaced(" x . mp3 ");
        file_name_sanitize(spaced, 0);
        EXPECT_EQ(std_of(spaced), "x.mp3");
        // Flag 8 keeps the separators, so a name can be cleaned with its folder in front.
        String with_folder("/m/ <a>.mp3");
        file_name_sanitize(with_folder, 8);
        EXPECT_EQ(std_of(with_folder), "/m/a.mp3");
    }

    TEST(PathNumberTest, NumberedVariantsOfNames)
    {
        struct Row {
            std::string name;
            int32_t number;
            uint32_t flags;
            std::string expected;
        };
        // The number passed is used only when the name has none; otherwise its own number goes up
        // by one, so "song9" becomes "song10" although 2 was given. Leading zeros keep the width:
        // 007 gives 008. Flag 1 puts the number in brackets. The dot in "/a.b/song" belongs to the
        // folder, so the number goes at the very end.
        const Row rows[] = {
            { "song9.mp3", 2, 0, "song10.mp3" },
            { "song09.mp3", 2, 0, "song10.mp3" },
            { "song.mp3", 2, 0, "song2.mp3" },
            { "song(9).mp3", 2, 1, "song(10).mp3" },
            { "song.mp3", 2, 1, "song(2).mp3" },
            { "/a.b/song", 3, 0, "/a.b/song3" },
            { "track007", 2, 0, "track008" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            String name(row.name.c_str());
            file_name_number(name, row.number, row.flags);
            EXPECT_EQ(std_of(name), row.expected);
        }
    }

    TEST(PathNumberTest, MakeUniqueSkipsExistingFiles)
    {
        TestFolder folder;
        // With "a.txt" and "a2.txt" both taken, the first free name is "a3.txt".
        folder.write("a.txt", "x");
        folder.write("a2.txt", "x");
        String path = folder.narrow("a.txt");
        EXPECT_TRUE(file_name_make_unique(path, 0));
        EXPECT_EQ(std_of(path), folder.at("a3.txt"));
        String fresh = folder.narrow("b.txt");
        // False means the name was free already and no number was needed.
        EXPECT_FALSE(file_name_make_unique(fresh, 0));
    }

    TEST(PathDirectoryTest, CurrentDirectoryRoundTrip)
    {
        TestFolder folder;
        // The current directory belongs to the whole process, so it is kept here and put back
        // below for the tests that follow.
        String before = current_directory_get_wide();
        ASSERT_TRUE(current_directory_set(String(folder.path().c_str())));
        EXPECT_EQ(std_of(current_directory_get()), folder.path());
        String relative("x.mp3");
        EXPECT_TRUE(path_resolve_from_current(relative));
        EXPECT_EQ(std_of(relative), folder.at("x.mp3"));
        // A name of blanks only is refused.
        EXPECT_FALSE(current_directory_set_wide(W(u"  ")));
        ASSERT_TRUE(current_directory_set_wide(before));
        EXPECT_FALSE(program_directory_get_wide().is_empty());
    }

    // A path inside the folder as UTF-16, from its UTF-8 bytes.
    String wide_in(const TestFolder& folder, const std::string& name)
    {
        String wide;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(path_to_wide(String(("|" + folder.at(name)).c_str()), wide));
        return wide;
    }

    TEST(PathTrueCaseTest, ComponentsTakeTheirLetterCaseFromTheDisk)
    {
        TestFolder folder;
        folder.write("Music/Artist/Track.mp3", "a");
        folder.write("Music/Artist/\xc3\x84rger.mp3", "b"); // Ärger
        // This pair differs only in case, so the test needs a file system that keeps such names
        // apart.
        folder.write("Music/Twin/Song.mp3", "c");
        folder.write("Music/Twin/song.mp3", "d");
        folder.write("Music/Twin/Only.txt", "e");
        struct Row {
            const char* given;
            const char* expected; // null: the path stays as given
        };
        // An exact name wins over one that differs in case, which is how "Song.mp3" and "song.mp3"
        // are each found; "SONG.mp3" fits both and is not decided. If one component is not found
        // the whole path stays as given, "music" included. A corrected path also loses its dot
        // components and the separator at its end, while one that is right already keeps it.
        const Row rows[] = {
            { "Music/Artist/Track.mp3", nullptr },
            { "Music/Artist/", nullptr },
            { "music/ARTIST/track.MP3", "Music/Artist/Track.mp3" },
            { "MUSIC/artist/\xc3\xa4RGER.mp3", "Music/Artist/\xc3\x84rger.mp3" }, // äRGER
            { "music/twin/Song.mp3", "Music/Twin/Song.mp3" },
            { "music/twin/song.mp3", "Music/Twin/song.mp3" },
            { "music/twin/SONG.mp3", nullptr }, // two entries differ only by case
            { "music/twin/only.TXT", "Music/Twin/Only.txt" },
            { "music/artist/missing.mp3", nullptr },
            { "music/nothing/track.mp3", nullptr },
            { "music/./artist/../artist/track.mp3", "Music/Artist/Track.mp3" },
            { "music/artist/", "Music/Artist" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.given);
            String path = wide_in(folder, row.given);
            String expected = wide_in(folder, row.expected ? row.expected : row.given);
            EXPECT_EQ(path_true_case_wide(path, 0), row.expected != nullptr);
            EXPECT_EQ(std_of_wide(path), std_of_wide(expected));
        }
    }

    TEST(PathTrueCaseTest, RelativePathsAreOnlyLowerCasedWhenAsked)
    {
        String path = W(u"Music/Track.MP3");
        // A relative path is not looked up on disk, so without flag 1 nothing happens to it.
        EXPECT_FALSE(path_true_case_wide(path, 0));
        EXPECT_EQ(std_of_wide(path), u"Music/Track.MP3");
        EXPECT_TRUE(path_true_case_wide(path, 1));
        EXPECT_EQ(std_of_wide(path), u"music/track.mp3");
        String root = W(u"/");
        // The root has no letters to lower, so even with the flag nothing changes and the result
        // is false.
        EXPECT_FALSE(path_true_case_wide(root, 1));
        EXPECT_EQ(std_of_wide(root), u"/");
        String empty;
        EXPECT_FALSE(path_true_case_wide(empty, 1));
    }

    TEST(PathTrueCaseTest, LongAndShortNamesAreThePathItself)
    {
        TestFolder folder;
        folder.write("Long Name.mp3", "a");
        String present = folder.wide("Long Name.mp3");
        EXPECT_EQ(std_of_wide(path_long_name_get_wide(present)), std_of_wide(present));
        EXPECT_EQ(std_of_wide(path_short_name_get_wide(present)), std_of_wide(present));
        String missing = folder.wide("none/Missing.mp3");
        // Cleared first, so that the code checked below must come from the call on the missing
        // file.
        last_error_set(ERROR_SUCCESS);
        // The path is returned even on failure, so a caller sees the problem only in the last
        // error.
        EXPECT_EQ(std_of_wide(path_long_name_get_wide(missing)), std_of_wide(missing));
        EXPECT_EQ(last_error_get(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(std_of_wide(path_short_name_get_wide(missing)), std_of_wide(missing));
        EXPECT_TRUE(path_long_name_get_wide(String()).is_empty());
        EXPECT_TRUE(path_short_name_get_wide(String()).is_empty());
    }

    // A name that is a link leads to the file at the end of its chain of links, by that file's path with
    // every link resolved; a name that is no link is its own file; a chain that ends where nothing is,
    // or goes round, is unreachable and names the last place it reached, with the reason.
    TEST(PathLinkTest, LinksAreFollowedToTheirFileOrFoundToLeadNowhere)
    {
        TestFolder folder;
        folder.write("venue/p.qvp", "x");
        // Taken through canonical because the test folder may itself be reached by a link, and a
        // followed path has every link resolved.
        const std::string real = std::filesystem::canonical(folder.at("venue/p.qvp")).string();
        std::filesystem::create_symlink(folder.at("venue/p.qvp"), folder.at("current.qvp"));
        // A relative target counts from the folder of the link, not from the current directory.
        std::filesystem::create_symlink("current.qvp", folder.at("chain.qvp"));
        std::filesystem::create_directory_symlink(folder.at("venue"), folder.at("linked"));
        // Its ".." is taken from the real folder "venue", even when the link is reached through
        // "linked".
        std::filesystem::create_symlink("../venue/p.qvp", folder.at("venue/up.qvp"));
        std::filesystem::create_symlink(folder.at("venue/gone.qvp"), folder.at("dangling.qvp"));
        std::filesystem::create_symlink("dangling.qvp", folder.at("to-dangling.qvp"));
        // The two point at each other, so following them never comes to a file.
        std::filesystem::create_symlink("round-b.qvp", folder.at("round-a.qvp"));
        std::filesystem::create_symlink("round-a.qvp", folder.at("round-b.qvp"));
        struct Row {
            const char* name;
            PathLink expected;
            std::string file; // empty: the path as given
            uint32_t error = 0;
        };
        // Only the last component decides between None and the rest, and a file that does not
        // exist is still no link. "to-dangling.qvp" passes two links and names the missing
        // "venue/gone.qvp", not the link before it. The ring names the place where it was entered.
        const Row rows[] = {
            { "venue/p.qvp", PathLink::None, "" },
            { "linked/p.qvp", PathLink::None, "" }, // a linked folder, the file itself no link
            { "missing.qvp", PathLink::None, "" },
            { "current.qvp", PathLink::Followed, real },
            { "chain.qvp", PathLink::Followed, real },
            { "linked/up.qvp", PathLink::Followed, real },
            { "dangling.qvp", PathLink::Unreachable, folder.at("venue/gone.qvp"), ERROR_FILE_NOT_FOUND },
            { "to-dangling.qvp", PathLink::Unreachable, folder.at("venue/gone.qvp"), ERROR_FILE_NOT_FOUND },
            { "round-a.qvp", PathLink::Unreachable, folder.at("round-a.qvp"), ERROR_CANT_RESOLVE_FILENAME },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const String given = wide_in(folder, row.name);
            String file;
            last_error_clear();
            EXPECT_EQ(path_link_follow_wide(given, file), row.expected);
            String native;
            // Turned into bytes, since the expected paths are those of the file system.
            ASSERT_TRUE(path_wide_to_native(file, native));
            EXPECT_EQ(std_of(native), row.file.empty() ? folder.at(row.name) : row.file);
            if (row.error) {
                EXPECT_EQ(last_error_get(), row.error);
            }
        }
    }

} // namespace

} // namespace path_test
