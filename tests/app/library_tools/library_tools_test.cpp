// The library's file tools on real files: moving without replacing, deleting rows' files (to the Trash
// too), the empty-folder rule, Copy Songs, Rename/Move Folder, Normalize Filenames, and the rating and
// selection tools. Names with every byte value go through each file tool unchanged.

#include "app/library/song_files.h"
#include "app/library_tools/filenames_normalize.h"
#include "app/library_tools/folder_rename.h"
#include "app/library_tools/rating_tools.h"
#include "app/library_tools/song_copy.h"
#include "app/playlist/stored_playlists.h"
#include "framework/os/utf.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/last_error.h"
#include "tests/app/app_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library_tools_test {

namespace fs = std::filesystem;

namespace {

    // A name of every byte value from `first` to `last` but '/' (and the zero byte), with an extension.
    std::string byte_name(int first, int last, const std::string& extension)
    {
        std::string name;
        // The counter is an int, so a `last` of 0xFF still ends the loop, where a char would wrap.
        // The tests take the byte values in two halves because a Linux file name commonly holds at
        // most 255 bytes: 0x80 to 0xFF with ".mp3" makes 132 bytes, 1 to 0x7F without '/' makes
        // 126.
        for (int c = first; c <= last; ++c)
            if (c != '/' && c != 0)
                name += char(c);
        return name + extension;
    }

    // The helpers take paths as bytes relative to the music folder. wide() turns such a path into
    // the full UTF-16 text a library row holds, and rel() turns it back, so a test can compare
    // what the tools report with the names on disk byte for byte.
    class LibraryToolsTest : public AppTest {
    protected:
        // The folder's own name shows up in results: a song at "Odd/x.mp3" has the album "Odd" and
        // the artist "m", which is why one Copy Songs case expects its target under "out/m/Odd".
        std::string root() const { return home.at("m"); }
        // The bytes of a path under the music folder, written with content.
        String file(const std::string& relative, const std::string& content = "x")
        {
            const std::string path = root() + "/" + relative;
            fs::create_directories(fs::path(path).parent_path());
            // Opening the stream empties a file that is already there, so a second call for the
            // same path replaces its content. The stream is a temporary, closed at the end of this
            // statement, so the bytes are on disk before a tool looks for them.
            std::ofstream(path, std::ios::binary) << content;
            return wide(relative);
        }
        String wide(const std::string& relative) const
        {
            // Only the text is built and the disk is not touched, so this also names targets and
            // files that are meant to be missing.
            return W(os::file_name_to_utf16(root() + "/" + relative));
        }
        bool exists(const std::string& relative) const { return fs::exists(root() + "/" + relative); }
        std::string read(const std::string& relative) const
        {
            // A missing file reads as an empty string. Comparing with a content that is not empty
            // therefore checks that the file exists as well.
            std::ifstream in(root() + "/" + relative, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string rel(const String& path) const
        {
            std::string bytes;
            EXPECT_TRUE(os::file_name_to_bytes(wide_view(path), bytes));
            // Drops the music folder and the slash after it. The path must lie below that folder:
            // for the folder itself the start would be past the end and substr would throw.
            return bytes.substr(root().size() + 1);
        }
    };

    // ---- Moving a song's file ----

    TEST_F(LibraryToolsTest, MoveNeverReplacesAnotherFileAndAllowsTheSameFileUnderAnotherCase)
    {
        struct Case {
            const char* name;
            const char* from;
            const char* to;
            const char* existing; // a file already at `to`, or null; "=link" makes it the same file as `from`
            bool moved;
        };
        const Case cases[] = {
            { "free target", "a.mp3", "b.mp3", nullptr, true },
            { "other file in the way", "a.mp3", "b.mp3", "other", false },
            { "case only, another file", "a.mp3", "A.mp3", "other", false },
            { "case only, the same file", "a.mp3", "A.mp3", "=link", true },
            { "other name, the same file", "a.mp3", "c.mp3", "=link", false },
            { "into a new folder", "a.mp3", "new/a.mp3", nullptr, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts from an empty folder; otherwise a target or hard link left by the
            // case before would stand in the way of the next move.
            fs::remove_all(root());
            const String from = file(c.from, "song");
            // A hard link gives one file two names. On a file system that tells case apart, this
            // reproduces what a case-blind one shows: "A.mp3" exists already, yet it is the very
            // file being renamed.
            if (c.existing && std::string(c.existing) == "=link")
                ASSERT_EQ(link((root() + "/" + c.from).c_str(), (root() + "/" + c.to).c_str()), 0);
            else if (c.existing)
                file(c.to, c.existing);
            // The flag is needed by the last case, whose target folder "new" does not exist yet.
            const bool moved = song_file_move_wide(from, wide(c.to), SONG_MOVE_CREATE_FOLDERS);
            EXPECT_EQ(moved, c.moved);
            // Only a different file in the way keeps its own content at the target. In the refused
            // "=link" case the target still reads "song", since both names lead to the same file.
            EXPECT_EQ(read(c.to), c.existing && std::string(c.existing) == "other" ? "other" : "song");
            if (!moved && c.existing && std::string(c.existing) == "other") {
                EXPECT_EQ(last_error_get(), ERROR_FILE_EXISTS);
                EXPECT_EQ(read(c.from), "song");
            }
        }
    }

    // ---- Delete File ----

    TEST_F(LibraryToolsTest, DeleteTakesEveryFileOfARowAndKeepsRowsOfFilesThatStay)
    {
        SongLibrary library;
        const String a = file("A/B/x.mp3"), b = file("A/B/y.mp3");
        // A row can hold several paths parted by ';', and a later one without a folder belongs to
        // the folder of the first, so this row stands for A/B/x.mp3 and A/B/y.mp3.
        library.songs.add(W(U(a) + u";y.mp3"));
        library.songs.add(file("A/C/z.mp3"));
        library.songs.add(W(U(file("A/D/w.mp3")) + u";gone.mp3"));
        library.songs.add(file("A/E/kept.mp3"));
        std::vector<std::string> emptied;
        // The rows are passed out of order on purpose. The callback is still expected to get the
        // files in table order, and removing a row must not shift the meaning of the indices that
        // remain to be handled.
        const SongsDeleteResult result = songs_delete(library.songs, { 2, 0, 1 }, SongDeletion::Permanent,
            [&](const String& path) { emptied.push_back(rel(path)); });
        EXPECT_FALSE(exists("A/B/x.mp3"));
        EXPECT_FALSE(exists("A/B/y.mp3"));
        EXPECT_FALSE(exists("A/C/z.mp3"));
        EXPECT_FALSE(exists("A/D/w.mp3"));
        // Four files go: x, y, z and w. Only rows 0 and 1 lose all their files, so two rows are
        // removed, while the row of w.mp3 counts its deleted file but stays for gone.mp3.
        EXPECT_EQ(result.files_deleted, 4);
        EXPECT_EQ(result.rows_removed, 2);
        // The callback gets the path of each deleted file, not its folder, which is the form
        // folder_empty_rule_apply takes. The missing gone.mp3 is not reported to it.
        EXPECT_EQ(emptied, (std::vector<std::string> { "A/B/x.mp3", "A/B/y.mp3", "A/C/z.mp3", "A/D/w.mp3" }));
        // The row with a missing file stays, naming only that file, and the failure names it.
        ASSERT_EQ(library.songs.count(), 2);
        // With the two rows before it removed, the former row 2 is now row 0. Its remaining path
        // is written in full, because the first path that gave "gone.mp3" its folder has left the
        // row.
        EXPECT_EQ(U(library.songs.row(0).file), U(wide("A/D/gone.mp3")));
        EXPECT_NE(U(result.failures).find(U(wide("A/D/gone.mp3")) + u" : "), std::u16string::npos);
        EXPECT_EQ(U(library.songs.row(1).file), U(wide("A/E/kept.mp3")));
    }

    TEST_F(LibraryToolsTest, DeleteToTheTrashKeepsTheFileThere)
    {
        SongLibrary library;
        // In rising order these bytes hold no valid UTF-8 character, as no lead byte is followed
        // by a continuation byte. The name survives only if each byte is carried through the
        // UTF-16 text and back.
        const std::string name = byte_name(0x80, 0xFF, ".mp3");
        library.songs.add(file("T/" + name, "bytes"));
        const SongsDeleteResult result = songs_delete(library.songs, { 0 }, SongDeletion::Trash, nullptr);
        EXPECT_EQ(result.rows_removed, 1);
        EXPECT_FALSE(exists("T/" + name));
        // This is the desktop Trash layout used on Linux: the file itself goes under "files", and
        // a record of the same name with ".trashinfo" added goes under "info".
        const std::string trash = home.at(".local/share/Trash");
        std::ifstream in(trash + "/files/" + name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "bytes");
        EXPECT_TRUE(fs::exists(trash + "/info/" + name + ".trashinfo"));
        EXPECT_NE(U(songs_delete_question(1, SongDeletion::Trash)).find(u"moved to the Trash"),
            std::u16string::npos);
        EXPECT_NE(
            U(songs_delete_question(2, SongDeletion::Permanent)).find(u"these songs"), std::u16string::npos);
    }

    TEST_F(LibraryToolsTest, EmptyFolderRuleInItsThreeModes)
    {
        struct Case {
            int32_t mode;
            bool answer;
            EmptyFolderOutcome outcome;
            bool folder_left;
        };
        // For the modes that must not ask, the answer is the opposite of the expected outcome, so
        // a rule that asked and obeyed would fail here. Only the prompt mode has its result
        // decided by the answer.
        const Case cases[] = {
            { FOLDER_DELETION_ALWAYS, false, EmptyFolderOutcome::Removed, false },
            { FOLDER_DELETION_NEVER, true, EmptyFolderOutcome::Left, true },
            { FOLDER_DELETION_PROMPT, true, EmptyFolderOutcome::Removed, false },
            { FOLDER_DELETION_PROMPT, false, EmptyFolderOutcome::Declined, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            // Does nothing when the case before left the folder in place, as the "never" case
            // does, so each case begins with an empty "E".
            fs::create_directories(root() + "/E");
            int asked = 0;
            // The path is that of a file already gone from the folder, as after a delete or move.
            // The rule works on the folder that held it, and it is that folder the question names.
            EXPECT_EQ(folder_empty_rule_apply(wide("E/x.mp3"), c.mode,
                          [&](const String& folder) {
                              ++asked;
                              EXPECT_EQ(rel(folder), "E");
                              return c.answer;
                          }),
                c.outcome);
            EXPECT_EQ(asked, c.mode == FOLDER_DELETION_PROMPT ? 1 : 0);
            EXPECT_EQ(exists("E"), c.folder_left);
        }
        // A folder that still holds something is never touched.
        file("F/other.mp3");
        // No callback is needed because this mode does not ask. Even "always" removes nothing
        // here, since other.mp3 is still in the folder.
        EXPECT_EQ(folder_empty_rule_apply(wide("F/x.mp3"), FOLDER_DELETION_ALWAYS, nullptr),
            EmptyFolderOutcome::Left);
        EXPECT_TRUE(exists("F/other.mp3"));
    }

    // ---- Copy Songs ----

    TEST_F(LibraryToolsTest, NumberedNames)
    {
        // The number goes before the extension and starts at 2. Only digits in brackets at the end
        // of the name are counted up, so "x(9)" becomes "x(10)", while "()" and "(a)" are kept as
        // part of the name and get "(2)" after them.
        const std::pair<std::u16string, std::u16string> cases[]
            = { { u"x.mp3", u"x(2).mp3" }, { u"x(2).mp3", u"x(3).mp3" }, { u"x(9)", u"x(10)" },
                  { u"x().mp3", u"x()(2).mp3" }, { u"x(a).mp3", u"x(a)(2).mp3" } };
        for (const auto& [name, next] : cases)
            EXPECT_EQ(U(numbered_name_next(W(name))), next);
    }

    TEST_F(LibraryToolsTest, CopySongsKeepsBothIdenticalAsksNothingAndTrackNumbersGo)
    {
        const String x = file("Artist/Album/x.mp3", "new");
        file("Artist/Album/10,000 Days.mp3", "days");
        file("Artist/Album/01 - Song.mp3", "song");
        file("Artist/Album/same.mp3", "same");
        file("out/x.mp3", "old");
        file("out/x(2).mp3", "old2");
        file("out/same.mp3", "same");
        std::vector<String> entries = { W(U(x)), wide("Artist/Album/10,000 Days.mp3"),
            wide("Artist/Album/01 - Song.mp3"), wide("Artist/Album/same.mp3") };
        CopySongsOptions options;
        // Only "01 - Song.mp3" loses its number and arrives as "Song.mp3". In "10,000 Days.mp3" a
        // comma follows the digits, so they belong to the title and stay.
        options.no_tracks = true;
        int asked = 0;
        String log;
        CopySongsCounts counts;
        songs_copy_run(
            entries, wide("out"), options,
            [&](const String&, const String& target, bool&) {
                ++asked;
                EXPECT_EQ(rel(target), "out/x.mp3");
                return DuplicateAnswer::KeepBoth;
            },
            nullptr, log, counts);
        // Two targets exist already, but only x.mp3 differs in content and raises the question.
        // The file same.mp3 holds the same bytes, so it is counted as identical without asking.
        EXPECT_EQ(asked, 1);
        // Keeping both takes the first free number: "x.mp3" and "x(2).mp3" are in use, so the new
        // file becomes "x(3).mp3" and the old ones stay as they were.
        EXPECT_EQ(read("out/x(3).mp3"), "new");
        EXPECT_EQ(read("out/x.mp3"), "old");
        EXPECT_EQ(read("out/10,000 Days.mp3"), "days");
        EXPECT_EQ(read("out/Song.mp3"), "song");
        // The three copies are x(3).mp3, 10,000 Days.mp3 and Song.mp3. A file kept beside another
        // counts both as copied and as kept_both; an identical one is not counted as copied.
        EXPECT_EQ(counts.copied, 3);
        EXPECT_EQ(counts.identical, 1);
        EXPECT_EQ(counts.kept_both, 1);
        EXPECT_NE(U(log).find(u"already exists\r\n"), std::u16string::npos);
        EXPECT_NE(U(log).find(u"One file was already present, and the user chose to keep both.\r\n"),
            std::u16string::npos);
        EXPECT_NE(U(log).find(u"3 files were successfully copied.\r\n"), std::u16string::npos);
    }

    TEST_F(LibraryToolsTest, CopySongsOverwritesWithoutAskingAndSharesTheFirstFilesFolders)
    {
        const String x = file("A/B/x.mp3", "x");
        file("A/B/y.mp3", "y");
        file("out/A/B/x.mp3", "older");
        CopySongsOptions options;
        options.overwrite = true;
        options.album = options.artist = true;
        String log;
        CopySongsCounts counts;
        // The second path of the entry has no folder of its own, so y.mp3 takes its artist and
        // album folders from x.mp3 and lands beside it in out/A/B. With overwrite set, the
        // callback must not run at all, hence the failure it records.
        songs_copy_run(
            { W(U(x) + u";y.mp3") }, wide("out"), options,
            [&](const String&, const String&, bool&) {
                ADD_FAILURE() << "asked";
                return DuplicateAnswer::Skip;
            },
            nullptr, log, counts);
        EXPECT_EQ(read("out/A/B/x.mp3"), "x");
        EXPECT_EQ(read("out/A/B/y.mp3"), "y");
        EXPECT_EQ(counts.overwritten, 1);
        // An overwritten file is counted as copied too: x.mp3 is in both counts, y.mp3 in this one
        // alone.
        EXPECT_EQ(counts.copied, 2);
        // Skip, and a run without anyone to ask, replace nothing.
        file("A/B/x.mp3", "x2");
        options.overwrite = false;
        CopySongsCounts again;
        // The artist and album options are still set, so the target is again out/A/B/x.mp3. It
        // holds "x" and the source now holds "x2", so the files are not identical, and without a
        // callback the copy is skipped.
        songs_copy_run({ x }, wide("out"), options, nullptr, nullptr, log, again);
        EXPECT_EQ(again.skipped, 1);
        EXPECT_EQ(read("out/A/B/x.mp3"), "x");
    }

    // A backslash is a character of a Linux name: with artist and album folders, "Odd/back\\slash.mp3"
    // goes to the folders of its artist and album as it is named.
    TEST_F(LibraryToolsTest, CopySongsKeepsABackslashInTheNameAndFolders)
    {
        const struct {
            std::string source, target;
        } cases[] = {
            { "Odd/back\\slash.mp3", "out/m/Odd/back\\slash.mp3" },
            { "AC\\DC/Back\\In/x.mp3", "out/AC\\DC/Back\\In/x.mp3" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.source);
            // Each file contains its own relative path, so reading the target also proves which
            // source arrived there.
            const String source = file(c.source, c.source);
            CopySongsOptions options;
            options.album = options.artist = true;
            String log;
            CopySongsCounts counts;
            songs_copy_run({ source }, wide("out"), options, nullptr, nullptr, log, counts);
            EXPECT_EQ(counts.copied, 1) << U(log).size();
            EXPECT_EQ(read(c.target), c.source);
        }
    }

    TEST_F(LibraryToolsTest, CopyListSortsIgnoringCaseFirst)
    {
        std::vector<String> entries = { W(u"c"), W(u"A"), W(u"b"), W(u"a") };
        copy_list_sort(entries);
        std::vector<std::u16string> texts;
        for (const String& entry : entries)
            texts.push_back(U(entry));
        EXPECT_EQ(texts, (std::vector<std::u16string> { u"A", u"a", u"b", u"c" }));
    }

    // ---- Rename/Move Folder ----

    TEST_F(LibraryToolsTest, FolderIntoItsOwnSubfolder)
    {
        SongLibrary library;
        library.songs.add(file("Music/a.mp3", "a"));
        library.songs.add(file("Music/Pop/b.mp3", "b"));
        library.songs.add(file("music/c.mp3", "c")); // another folder on this file system
        library.songs.add(file("Music2/d.mp3", "d")); // a longer name is no sub-folder
        // A stored playlist is a text of full paths, each ended by a carriage return and line
        // feed. Renaming a song therefore has to rewrite these lines as well as the row.
        stored_playlist_store(library, W(u"list"), W(U(wide("Music/a.mp3")) + u"\r\n"));
        FolderRenamePlan plan;
        // The target lies inside the folder being moved, which a plain rename of a directory
        // refuses, so the contents have to go into the new sub-folder instead. The slash at the
        // end of the old folder must make no difference to which rows match.
        ASSERT_EQ(folder_rename_preview(library.songs, W(U(wide("Music")) + u"/"), wide("Music/Rock"), plan),
            FolderPreviewResult::Ready);
        ASSERT_EQ(plan.changes.size(), 2u);
        const std::u16string text = U(plan.text);
        // A find result of 0 means that the text begins with this passage; what follows it is left
        // open.
        EXPECT_EQ(text.find(u"EXTERNAL CHANGES:\nThe folder \"" + U(wide("Music/Rock"))
                      + u"\" will be created\nAll files in \"" + U(wide("Music"))
                      + u"\" will be moved here\n\nINTERNAL CHANGES:\nThe song \"" + U(wide("Music/a.mp3"))
                      + u"\" will be renamed \"" + U(wide("Music/Rock/a.mp3")) + u"\"\n"),
            0u);
        // The files move first and the library follows only if that returned 0 and the rows are
        // still those of the preview. Applying the plan without either would leave rows and
        // playlists naming files that are not there.
        ASSERT_EQ(folder_rename_move(plan), 0);
        ASSERT_TRUE(folder_rename_plan_is_current(library.songs, plan));
        folder_rename_apply(library, plan);
        EXPECT_EQ(read("Music/Rock/a.mp3"), "a");
        EXPECT_EQ(read("Music/Rock/Pop/b.mp3"), "b");
        EXPECT_EQ(read("music/c.mp3"), "c");
        EXPECT_EQ(read("Music2/d.mp3"), "d");
        EXPECT_EQ(U(library.songs.row(0).file), U(wide("Music/Rock/a.mp3")));
        EXPECT_EQ(U(library.songs.row(2).file), U(wide("music/c.mp3")));
        EXPECT_EQ(U(library.songs.row(3).file), U(wide("Music2/d.mp3")));
        EXPECT_EQ(U(*library.playlists.find(W(u"list"))), U(wide("Music/Rock/a.mp3")) + u"\r\n");
    }

    TEST_F(LibraryToolsTest, FolderPreviewsAndTheirRefusals)
    {
        SongLibrary library;
        library.songs.add(file("Music/Rock/a.mp3", "a"));
        library.songs.add(wide("Gone/z.mp3"));
        FolderRenamePlan plan;
        // Out of a sub-folder into its parent.
        ASSERT_EQ(folder_rename_preview(library.songs, wide("Music/Rock"), wide("Music"), plan),
            FolderPreviewResult::Ready);
        EXPECT_EQ(U(plan.text).find(u"EXTERNAL CHANGES:\nAll files in \"" + U(wide("Music/Rock"))
                      + u"\" will be moved to \"" + U(wide("Music")) + u"\", and \"" + U(wide("Music/Rock"))
                      + u"\" will be deleted"),
            0u);
        // A row changed after the preview stops the operation.
        library.songs.row(0).file = wide("Music/Rock/b.mp3");
        // The check compares the plan with the rows as they are now, so editing one planned path
        // is enough to make the plan out of date.
        EXPECT_FALSE(folder_rename_plan_is_current(library.songs, plan));
        EXPECT_EQ(folder_rename_preview(library.songs, wide("Music//"), wide("Music"), plan),
            FolderPreviewResult::Same);
        EXPECT_EQ(folder_rename_preview(library.songs, wide("Music"), W(u"relative/x"), plan),
            FolderPreviewResult::Illegal);
        // "Missing" needs both to be absent, the folder on disk and rows below it. "Gone" is not
        // on disk either, but a row lies under it, so its preview is ready and changes that row
        // alone.
        EXPECT_EQ(folder_rename_preview(library.songs, wide("Nowhere"), wide("Else"), plan),
            FolderPreviewResult::Missing);
        // A missing folder with rows plans only the rows.
        ASSERT_EQ(folder_rename_preview(library.songs, wide("Gone"), wide("Here"), plan),
            FolderPreviewResult::Ready);
        EXPECT_FALSE(plan.old_exists);
        EXPECT_EQ(U(plan.text).find(
                      u"EXTERNAL CHANGES:\nNone (the folder \"" + U(wide("Gone")) + u"\" does not exist)"),
            0u);
        EXPECT_EQ(plan.changes.size(), 1u);
    }

    TEST_F(LibraryToolsTest, FolderMoveOfAFolderWithEveryByteInItsName)
    {
        SongLibrary library;
        // These bytes take in line breaks, quotes, ';' and the backslash, which have a meaning of
        // their own in song texts. As part of the folder's name they must be matched and replaced
        // as plain characters.
        const std::string folder = byte_name(1, 0x7F, "");
        library.songs.add(file(folder + "/" + byte_name(0x80, 0xFF, ".mp3"), "z"));
        FolderRenamePlan plan;
        ASSERT_EQ(folder_rename_preview(library.songs, wide(folder), wide("renamed"), plan),
            FolderPreviewResult::Ready);
        ASSERT_EQ(folder_rename_move(plan), 0);
        folder_rename_apply(library, plan);
        EXPECT_EQ(read("renamed/" + byte_name(0x80, 0xFF, ".mp3")), "z");
        EXPECT_EQ(rel(library.songs.row(0).file), "renamed/" + byte_name(0x80, 0xFF, ".mp3"));
    }

    // ---- Normalize Filenames ----

    TEST_F(LibraryToolsTest, NormalizedNames)
    {
        NormalizeOptions lower;
        lower.change_case = true;
        lower.case_style = NAME_CASE_LOWER;
        lower.underscores = true;
        // The case style is left at its default, which capitalises words: "01 - the  song .Mp3 "
        // loses its number, the double space and the spaces around the extension, and becomes "The
        // Song.mp3".
        NormalizeOptions tracks;
        tracks.no_tracks = true;
        tracks.change_case = true;
        // The options are held by reference. The temporary in the last case is bound during the
        // braced initialisation, so it lives as long as the array and can still be read in the
        // loop.
        const struct {
            const char16_t* name;
            const NormalizeOptions& options;
            const char16_t* expected;
        } cases[] = {
            { u"My_Song.MP3", lower, u"my song.mp3" },
            { u"01 - the  song .Mp3 ", tracks, u"The Song.mp3" },
            { u"10,000 Days.mp3", tracks, u"10,000 Days.mp3" },
            { u"no extension", lower, u"no extension" },
            { u"Up__Down.FLAC", NormalizeOptions {}, u"Up__Down.flac" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(U(filename_normalize(W(c.name), c.options)), c.expected)
                << std::string(c.name, c.name + 3);
    }

    TEST_F(LibraryToolsTest, NormalizeRenamesKeptProposalsAndRewritesThePlaylists)
    {
        SongLibrary library;
        library.songs.add(file("A/My_Song.MP3", "1"));
        library.songs.add(file("A/Taken.MP3", "2"));
        // This file is on disk but in no row. It takes the name that Taken.MP3 would get, so that
        // rename has to fail and leave both files alone.
        file("A/taken.mp3", "other");
        library.songs.add(file("A/Skip_Me.MP3", "3"));
        library.songs.add(W(U(file("A/Two.MP3")) + u";x.mp3")); // several paths: never proposed
        const std::string bytes = byte_name(0x80, 0xFF, ".MP3");
        library.songs.add(file("A/" + bytes, "4"));
        stored_playlist_store(
            library, W(u"list"), W(U(wide("A/My_Song.MP3")) + u"\r\n" + U(wide("A/" + bytes)) + u"\r\n"));
        library.playlist_box = W(U(wide("A/My_Song.MP3")) + u"\r\n");
        NormalizeOptions options;
        options.change_case = true;
        options.case_style = NAME_CASE_LOWER;
        options.underscores = true;
        std::vector<RenameProposal> proposals
            = filenames_normalize_propose(library, options, nullptr, nullptr);
        // The proposals follow the rows but skip row 3 with its two paths, so they stand for rows
        // 0, 1, 2 and 4. An index into the proposals is not a row number.
        ASSERT_EQ(proposals.size(), 4u);
        EXPECT_EQ(U(proposals[0].new_name), u"my song.mp3");
        proposals[2].ignore = true; // Skip_Me
        proposals[0].new_name = W(u"edited.mp3"); // an edited proposal renames to the edited name
        String log;
        const RenameRunCounts counts = renames_apply(library, proposals, nullptr, log);
        // Renamed are edited.mp3 and the name of high bytes, and Taken.MP3 failed. The ignored
        // proposal is in neither count.
        EXPECT_EQ(counts.renamed, 2);
        EXPECT_EQ(counts.failed, 1);
        EXPECT_EQ(read("A/edited.mp3"), "1");
        EXPECT_EQ(read("A/Taken.MP3"), "2");
        EXPECT_EQ(read("A/taken.mp3"), "other");
        EXPECT_EQ(read("A/Skip_Me.MP3"), "3");
        // Only the last three bytes change: lower case must reach the extension without altering
        // the bytes from 0x80 up, which are no letters in UTF-8.
        std::string lowered = bytes;
        lowered.replace(lowered.size() - 3, 3, "mp3");
        EXPECT_EQ(read("A/" + lowered), "4");
        EXPECT_EQ(rel(library.songs.row(4).file), "A/" + lowered);
        EXPECT_EQ(U(library.songs.row(0).file), U(wide("A/edited.mp3")));
        // The stored playlist and the playlist box are both rewritten, and with the edited name
        // rather than the one first proposed.
        EXPECT_EQ(U(*library.playlists.find(W(u"list"))),
            U(wide("A/edited.mp3")) + u"\r\n" + U(wide("A/" + lowered)) + u"\r\n");
        EXPECT_EQ(U(library.playlist_box), U(wide("A/edited.mp3")) + u"\r\n");
        const std::u16string text = U(log);
        EXPECT_EQ(text.find(U(wide("A/My_Song.MP3")) + u" >>> edited.mp3\r\n"), 0u);
        EXPECT_NE(text.find(u"Failed to rename: " + U(wide("A/Taken.MP3")) + u"\r\n"), std::u16string::npos);
        EXPECT_NE(text.find(u"\r\n\r\nSuccessfully renamed 2 songs.\r\nFailed to rename 1 songs.\r\n"),
            std::u16string::npos);
    }

    TEST_F(LibraryToolsTest, AnEditedNameThatNamesAnotherFolderIsRefused)
    {
        SongLibrary library;
        library.songs.add(file("A/x.MP3", "x"));
        // With default options the extension is still put in lower case, so "x.MP3" is enough to
        // get one proposal.
        std::vector<RenameProposal> proposals
            = filenames_normalize_propose(library, NormalizeOptions {}, nullptr, nullptr);
        ASSERT_EQ(proposals.size(), 1u);
        // The three names would leave the folder, enter a sub-folder, or be empty. Each refusal
        // leaves the file and the row unchanged, which lets the same proposal be used again for
        // the next name.
        for (const char16_t* edited : { u"../escaped.mp3", u"sub/x.mp3", u"" }) {
            proposals[0].new_name = W(edited);
            String log;
            const RenameRunCounts counts = renames_apply(library, proposals, nullptr, log);
            EXPECT_EQ(counts.failed, 1);
            EXPECT_EQ(read("A/x.MP3"), "x");
            EXPECT_FALSE(exists("escaped.mp3"));
            EXPECT_EQ(U(library.songs.row(0).file), U(wide("A/x.MP3")));
        }
    }

    // ---- Ratings and selection ----

    TEST_F(LibraryToolsTest, MultiplyRatings)
    {
        // Results stay within 1 to 100 for a rated song: 70 x 1.5 is 105 and is cut to 100, 1 x
        // 0.1 rounded down would be 0 and is raised to 1. A rating of 0 and an empty one are
        // returned as they are. The rounding shows at 3 x 1.5 = 4.5, giving 5 to the nearest and 4
        // down.
        const struct {
            int32_t rating;
            double factor;
            RatingRounding rounding;
            int32_t expected;
        } cases[] = {
            { 3, 1.5, RatingRounding::Nearest, 5 },
            { 70, 1.5, RatingRounding::Nearest, 100 },
            { 0, 1.5, RatingRounding::Nearest, 0 },
            { SONG_NUMBER_EMPTY, 2, RatingRounding::Nearest, SONG_NUMBER_EMPTY },
            { 3, 1.5, RatingRounding::Down, 4 },
            { 3, 0.5, RatingRounding::Up, 2 },
            { 1, 0.1, RatingRounding::Down, 1 },
            { 5, 0, RatingRounding::Nearest, 1 },
        };
        for (const auto& c : cases)
            EXPECT_EQ(rating_multiplied(c.rating, c.factor, c.rounding), c.expected)
                << c.rating << " x " << c.factor;
        EXPECT_FALSE(rating_factor_is_valid(1.0));
        EXPECT_FALSE(rating_factor_is_valid(-0.5));
        EXPECT_TRUE(rating_factor_is_valid(1.5));

        SongTable table;
        table.add(W(u"/a"), 10, 20);
        table.add(W(u"/b"), 10, 20).hidden = true;
        table.add(W(u"/c"), 10, 20);
        const std::vector<bool> selected = { true, true, false };
        // The selection has one flag for each row. Row 1 is selected but hidden and row 2 is not
        // selected, so only row 0 changes, from 20 to 40 in rating2, the Party column.
        EXPECT_EQ(ratings_multiply(table, 2, RatingScope::Party, RatingRounding::Nearest, &selected), 1);
        EXPECT_EQ(table.row(0).rating1, 10);
        EXPECT_EQ(table.row(0).rating2, 40);
        EXPECT_EQ(table.row(1).rating2, 20);
        EXPECT_EQ(table.row(2).rating2, 20);
    }

    TEST_F(LibraryToolsTest, CopyAndSetRatings)
    {
        SongTable table;
        table.add(W(u"/a"), 150, SONG_NUMBER_EMPTY);
        table.add(W(u"/b"), SONG_NUMBER_EMPTY, 7);
        // The copy cuts 150 to 100, and it copies an empty rating too: the 7 in row 1 is replaced
        // by an empty value, not kept.
        ratings_copy(table, RatingsCopyDirection::PersonalToParty);
        EXPECT_EQ(table.row(0).rating2, 100);
        EXPECT_EQ(table.row(1).rating2, SONG_NUMBER_EMPTY);
        rating_set(table, { 0, 1 }, 120, false, true, false);
        EXPECT_EQ(table.row(1).rating2, 100);
        EXPECT_EQ(table.row(1).rating1, SONG_NUMBER_EMPTY);
        rating_set(table, { 1 }, 0, false, true, true); // one rating column: only Personal
        // A rating of 0 is a value that was set, distinct from SONG_NUMBER_EMPTY, which this row
        // held before.
        EXPECT_EQ(table.row(1).rating1, 0);
        EXPECT_EQ(table.row(1).rating2, 100);
    }

    TEST_F(LibraryToolsTest, SelectCertainSongs)
    {
        SongTable table;
        table.add(W(u"/m/Rock/a.MP3"), 50, 10, false, 3);
        table.add(W(u"/m/Pop/b.flac"), SONG_NUMBER_EMPTY, 10, true, 0);
        table.add(W(u"/m/rock/c.mp3"), 0, 90, false, SONG_NUMBER_EMPTY);
        table.add(W(u"/m/Rock/d.mp3"), 80, 10).hidden = true;
        SelectCriteria defaults; // "Bad songs" checked at "Unchecked"
        EXPECT_EQ(songs_matching(table, defaults), (std::vector<int32_t> { 0, 2 }));
        SelectCriteria rated;
        // The criterion for bad songs is on by default and would narrow the result further, so it
        // is switched off wherever another one is tested alone.
        rated.bad = false;
        rated.personal = true; // > 0: an empty rating counts as 0
        EXPECT_EQ(songs_matching(table, rated), (std::vector<int32_t> { 0 }));
        SelectCriteria path;
        path.bad = false;
        path.path_contains = true;
        path.path_text = W(u"ROCK");
        path.extension = true;
        path.extension_text = W(u".mp3");
        // Both texts are compared without regard to case: "ROCK" finds "Rock" and "rock", and
        // ".mp3" finds "a.MP3". Row 3 fits both but is hidden, so it is left out.
        EXPECT_EQ(songs_matching(table, path), (std::vector<int32_t> { 0, 2 }));
        path.path_text = String();
        // An empty search text matches no song rather than every song, and since all chosen
        // criteria must hold, the extension that still fits rows 0 and 2 does not bring them back.
        EXPECT_TRUE(songs_matching(table, path).empty());
        SelectCriteria listed;
        listed.bad = false;
        listed.in_playlist = true;
        listed.playlist_text = W(u"/m/Pop/b.flac\r\n/m/rock/c.mp3\r\n");
        listed.picks = true;
        listed.picks_op = REL_LESS_EQUAL;
        listed.picks_value = 0;
        // Row 1 has 0 picks and row 2 has none recorded, which counts as 0, so both pass "at most
        // 0" and both are in the playlist text.
        EXPECT_EQ(songs_matching(table, listed), (std::vector<int32_t> { 1, 2 }));
    }

} // namespace

} // namespace library_tools_test
