/*
 * Checks SongTagFile against real sound files in a temporary folder. A generated sine is encoded
 * by the lame and flac tools and by FlacFileCodec, then tagged, saved and opened again. Results
 * are read back through a second SongTagFile or through TagLib directly, so a value held only in
 * memory cannot pass for a saved one. Other tests build damaged headers byte by byte and ask for a
 * refusal or for bounded answers. Both command-line tools must be runnable for the tests that use
 * the encoded files.
 */
#include "app/audio/codecs/flac_file_codec.h"
#include "app/audio/tags/song_tag_file.h"
#include "framework/containers/deque.h"
#include "tests/app/audio/audio_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace song_tag_file_test {

using namespace audio_test;

namespace {

    // One second of stereo sine as MP3 (lame), FLAC (our encoder) and Ogg FLAC (flac --ogg).
    struct SongFiles {
        TestFolder folder;
        // Failures are reported with EXPECT because ASSERT returns from its function, which a
        // constructor does not allow. If a tool fails, the test carries on and fails again where
        // it opens the file.
        SongFiles()
        {
            // The second of sound made here is what the later checks for a length of 1 and the
            // text "0:01" rest on.
            const Bytes pcm = sine_pcm16(44100, 2, 44100);
            file_put(folder.at("sine.wav"), wav_file(pcm, 2, 44100, 16));
            EXPECT_EQ(
                run_tool({ "lame", "--quiet", "-b", "128", folder.at("sine.wav"), folder.at("song.mp3") }),
                0);
            EXPECT_EQ(
                run_tool({ "flac", "--ogg", "-s", "-f", "-o", folder.at("song.oga"), folder.at("sine.wav") }),
                0);
            FlacFileCodec codec;
            BytesReader reader(pcm);
            EXPECT_TRUE(codec.flac_encode(reader, folder.wide("song.flac"), WaveFormat {}, 44100));
        }
    };

    // Reads the title without SongTagFile, so an error made alike in its writing and its reading
    // cannot cancel out. A file TagLib cannot open gives a text that matches no expected title,
    // instead of a null tag being used.
    TagLib::String taglib_title(const std::string& path)
    {
        TagLib::FileRef ref(path.c_str());
        return ref.isNull() ? TagLib::String("<unreadable>") : ref.tag()->title();
    }

    // The structure starts zeroed, so a path that cannot be read gives time 0, which differs from
    // the time the test expects.
    timespec modified_time(const std::string& path)
    {
        struct stat info { };
        stat(path.c_str(), &info);
        return info.st_mtim;
    }

} // namespace

TEST(SongTagFile, TagsRoundTripOnMp3FlacAndOgg)
{
    SongFiles files;
    for (const char* name : { "song.mp3", "song.flac", "song.oga" }) {
        SCOPED_TRACE(name);
        {
            // The block ends this object before the file is opened again, so the checks below read
            // what reached the disk.
            SongTagFile tags;
            ASSERT_TRUE(tags.open(files.folder.narrow(name)));
            // The byte E9 is é in Latin-1. The space after it ends the hex escape; a letter from a
            // to f there would be taken as part of the number.
            tags.title_set("Caf\xE9 Song");
            tags.artist_set("The Artist");
            tags.album_set("Album");
            tags.comment_set("Comment");
            tags.genre_set("Jazz");
            tags.year_set(1999);
            tags.track_set(7);
            EXPECT_TRUE(tags.has_changes());
            ASSERT_TRUE(tags.save());
        }
        SongTagFile tags;
        // Written through the narrow path and read through the wide one: both forms must lead to
        // the same file.
        ASSERT_TRUE(tags.open_wide(files.folder.wide(name)));
        EXPECT_STREQ(tags.title_get().data(), "Caf\xE9 Song");
        EXPECT_STREQ(tags.artist_get().data(), "The Artist");
        EXPECT_STREQ(tags.album_get().data(), "Album");
        EXPECT_STREQ(tags.comment_get().data(), "Comment");
        EXPECT_STREQ(tags.genre_get().data(), "Jazz");
        EXPECT_EQ(tags.year_get(), 1999u);
        EXPECT_EQ(tags.track_get(), 7u);
        EXPECT_EQ(tags.sample_rate_get(), 44100);
        EXPECT_EQ(tags.channels_get(), 2);
        EXPECT_EQ(tags.length_get(), 1);
        EXPECT_STREQ(tags.length_text_get().data(), "0:01");
        EXPECT_GT(tags.bitrate_get(), 0);
    }
}

TEST(SongTagFile, CopyingBetweenFormatsKeepsEveryCharacter)
{
    SongFiles files;
    // Five Greek letters, two Japanese characters and a Latin-1 é. The narrow reading below
    // therefore shows five and two question marks, one for each character and not for each UTF-8
    // byte, and keeps é as E9.
    const TagLib::String title("\u03A9\u03BC\u03AD\u03B3\u03B1 \u65E5\u672C Caf\u00E9", TagLib::String::UTF8);
    {
        // The source is tagged by TagLib itself, so the copy is tested apart from SongTagFile's
        // setters. The block closes the file before it is copied.
        TagLib::FileRef source(files.folder.at("song.flac").c_str());
        source.tag()->setTitle(title);
        source.tag()->setArtist(TagLib::String("\u00C4rzte \u2603", TagLib::String::UTF8));
        source.tag()->setTrack(3);
        source.tag()->setYear(2001);
        ASSERT_TRUE(source.save());
    }
    for (const char* target : { "song.mp3", "song.oga" }) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(SongTagFile::tags_copy(files.folder.wide("song.flac"), files.folder.wide(target)));
        EXPECT_EQ(taglib_title(files.folder.at(target)), title);
        SongTagFile copy;
        ASSERT_TRUE(copy.open_wide(files.folder.wide(target)));
        EXPECT_EQ(copy.track_get(), 3u);
        EXPECT_EQ(copy.year_get(), 2001u);
        // The narrow form keeps Latin-1 only and marks what it cannot hold.
        EXPECT_STREQ(copy.title_get().data(), "????? ?? Caf\xE9");
    }
    // A missing source and a missing target must both be reported as failures.
    EXPECT_FALSE(SongTagFile::tags_copy(files.folder.wide("missing.flac"), files.folder.wide("song.mp3")));
    EXPECT_FALSE(SongTagFile::tags_copy(files.folder.wide("song.flac"), files.folder.wide("missing.mp3")));
}

TEST(SongTagFile, SavingWithoutAChangeLeavesBytesAndTime)
{
    SongFiles files;
    const std::string path = files.folder.at("song.mp3");
    {
        // Puts the values in the file first, so that setting them again below is no change.
        SongTagFile tags;
        ASSERT_TRUE(tags.open(files.folder.narrow("song.mp3")));
        tags.title_set("Same");
        tags.year_set(2020);
        ASSERT_TRUE(tags.save());
    }
    // The first entry is the access time, the second the modification time. A moment far in the
    // past makes a rewrite visible even within the same second as the first save, which an
    // unaltered clock time might hide.
    const timespec old_times[2] = { { 946684800, 0 }, { 946684800, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    const Bytes before = file_bytes(path);
    {
        SongTagFile tags;
        ASSERT_TRUE(tags.open(files.folder.narrow("song.mp3")));
        tags.title_set("Same");
        tags.year_set(2020);
        // Zero stands for a track number the file does not have, and the genre is set to what was
        // just read; neither may count as a change.
        tags.track_set(0);
        tags.genre_set(tags.genre_get());
        EXPECT_FALSE(tags.has_changes());
        EXPECT_TRUE(tags.save());
        // Copying a file onto itself must succeed and also leave its bytes and time alone.
        EXPECT_TRUE(SongTagFile::tags_copy(files.folder.wide("song.mp3"), files.folder.wide("song.mp3")));
    }
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(modified_time(path).tv_sec, 946684800);
}

TEST(SongTagFile, ClosedAndUnreadableFilesAnswerEmpty)
{
    TestFolder folder;
    folder.write("empty.mp3", "");
    folder.write("text.flac", "not audio at all");
    SongTagFile tags;
    EXPECT_FALSE(tags.open(folder.narrow("missing.mp3")));
    EXPECT_FALSE(tags.open(folder.narrow("text.flac")));
    EXPECT_FALSE(tags.is_open());
    // After a failed open the setters must have no effect, so nothing is pending and a save has
    // nothing to write to.
    tags.title_set("ignored");
    EXPECT_FALSE(tags.has_changes());
    EXPECT_FALSE(tags.save());
    EXPECT_TRUE(tags.title_get().is_empty());
    EXPECT_EQ(tags.year_get(), 0u);
    EXPECT_EQ(tags.length_get(), 0);
    EXPECT_STREQ(tags.length_text_get().data(), "0:00");
}

TEST(SongTagFile, HostileTagsReadWithoutHarm)
{
    SongFiles files;
    const Bytes audio = file_bytes(files.folder.at("song.mp3"));
    // Builds an ID3v2.3 tag: the mark, version 3.0, no flags, four size bytes, then the frames.
    // The caller gives the size separately so that it can disagree with the frames.
    auto id3v2 = [](std::initializer_list<uint8_t> size, const Bytes& frames) {
        Bytes tag = { 'I', 'D', '3', 3, 0, 0 };
        tag.insert(tag.end(), size);
        tag.insert(tag.end(), frames.begin(), frames.end());
        return tag;
    };
    // A title frame whose encoding byte is 9 and whose size runs past the tag; then a huge tag size.
    Bytes bad_frame = { 'T', 'I', 'T', '2', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 9, 'a', 'b' };
    // The tag size is true, 4 + 4 + 2 + 3 = 13 bytes, while the frame inside claims 0x7FFFFFFF.
    Bytes wrong_encoding = id3v2({ 0, 0, 0, 13 }, bad_frame);
    // Tag sizes hold seven bits a byte, so four times 0x7F claims 268,435,455 bytes, far more than
    // the file has.
    Bytes huge = id3v2({ 0x7F, 0x7F, 0x7F, 0x7F }, { 'T', 'I', 'T', '2', 0, 0, 0, 3, 0, 0, 0, 'x', 'y' });
    // A FLAC file whose Vorbis comment claims millions of entries.
    Bytes flac = file_bytes(files.folder.at("song.flac"));
    // The first 42 bytes are the "fLaC" mark (4), a block header (4) and the STREAMINFO body (34).
    Bytes hostile_flac(flac.begin(), flac.begin() + 42);
    hostile_flac[4] = 0x00; // STREAMINFO, not the last block
    // 0x84 is the last-block flag with type 4, a Vorbis comment. Its 12 bytes are the vendor
    // length (4), "x" (1), the little-endian entry count 0x7FFFFFFF (4) and three zeros.
    const Bytes comment = { 0x84, 0, 0, 12, 1, 0, 0, 0, 'x', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0 };
    hostile_flac.insert(hostile_flac.end(), comment.begin(), comment.end());
    hostile_flac.insert(hostile_flac.end(), flac.begin() + 42, flac.end());
    struct Row {
        const char* name;
        Bytes bytes;
    };
    const Row rows[] = {
        { "wrong_encoding.mp3",
            [&] {
                Bytes b = wrong_encoding;
                b.insert(b.end(), audio.begin(), audio.end());
                return b;
            }() },
        { "huge.mp3",
            [&] {
                Bytes b = huge;
                b.insert(b.end(), audio.begin(), audio.end());
                return b;
            }() },
        { "hostile.flac", hostile_flac },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        file_put(files.folder.at(row.name), row.bytes);
        SongTagFile tags;
        if (!tags.open(files.folder.narrow(row.name)))
            continue; // refusing the file is a fine answer
        (void)tags.title_get();
        (void)tags.artist_get();
        (void)tags.length_text_get();
        // The genuine title texts are a few characters long; a longer one would mean that a false
        // size was followed into the audio.
        EXPECT_LE(tags.title_get().length(), 64);
        EXPECT_TRUE(SongTagFile::tags_copy(files.folder.wide(row.name), files.folder.wide("song.flac")));
    }
}

TEST(SongTagFile, ASaveTheFileDoesNotGiveBackIsAFailure)
{
    // A RIFF file whose form type is pushed back by 52 bytes: TagLib opens it by its extension and takes
    // the save, but its next reading finds no tag.
    TestFolder folder;
    const Bytes wav = wav_file(sine_pcm16(600, 1, 8000), 1, 8000, 16);
    // Six bytes stay, 50 from offset 44 and two zeros follow, and the rest resumes from offset 8
    // at 6 + 50 + 2 = 58.
    Bytes broken(wav.begin(), wav.begin() + 6);
    broken.insert(broken.end(), wav.begin() + 44, wav.begin() + 94);
    broken.insert(broken.end(), { 0, 0 });
    broken.insert(broken.end(), wav.begin() + 8, wav.end());
    file_put(folder.at("broken.wav"), broken);
    SongTagFile tags;
    ASSERT_TRUE(tags.open(folder.narrow("broken.wav")));
    tags.title_set("Morning");
    EXPECT_FALSE(tags.save());
    // The title stays pending after the failure, so the caller can still tell that it was not
    // stored.
    EXPECT_TRUE(tags.has_changes());

    // A sound file keeps what was saved, and the save says so.
    file_put(folder.at("plain.wav"), wav);
    // The same object is used again after its failed save; that failure must not carry over to the
    // next file.
    ASSERT_TRUE(tags.open(folder.narrow("plain.wav")));
    tags.title_set("Morning");
    tags.year_set(1999);
    EXPECT_TRUE(tags.save());
    EXPECT_EQ(taglib_title(folder.at("plain.wav")), "Morning");
}

TEST(SongTagFile, PropertiesOfADamagedStreamInfoAreNeverNegative)
{
    // A stream info of 8,191 Hz, 8 channels and 68 thousand million samples: TagLib's length overflows.
    SongFiles files;
    Bytes flac = file_bytes(files.folder.at("song.flac"));
    // The eight bytes go to offsets 18 to 25, so the file must be at least 26 bytes long.
    ASSERT_GT(flac.size(), 26u);
    // Read as bit fields: 20 bits of rate (0x01FFF = 8,191), 3 of channels less one (7), 5 of
    // sample size less one (31), and 36 of sample count (0xFFF000258). That is about 8.4 million
    // seconds, whose milliseconds do not fit a 32-bit int.
    const uint8_t info[] = { 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x58 };
    std::copy(std::begin(info), std::end(info), flac.begin() + 18);
    file_put(files.folder.at("damaged.flac"), flac);
    SongTagFile tags;
    ASSERT_TRUE(tags.open(files.folder.narrow("damaged.flac")));
    EXPECT_GE(tags.length_get(), 0);
    EXPECT_GE(tags.bitrate_get(), 0);
    EXPECT_NE(tags.length_text_get().data()[0], '-');
}

TEST(SongTagFile, GenreNamesComeFromTheId3v1Table)
{
    EXPECT_STREQ(SongTagFile::genre_name(0).data(), "Blues");
    EXPECT_STREQ(SongTagFile::genre_name(17).data(), "Rock");
    EXPECT_TRUE(SongTagFile::genre_name(100000).is_empty());
    EXPECT_TRUE(SongTagFile::genre_name_wide(8).equals(String(u"Jazz")));
    Deque<String> list;
    SongTagFile::genres_fill(list);
    // A lower bound, so a longer table passes too. The last entry is compared with the name of its
    // own number, which would differ if the list had skipped one.
    EXPECT_GE(list.count(), 148);
    EXPECT_STREQ(list.at(list.count() - 1)->data(), SongTagFile::genre_name(list.count() - 1).data());
    EXPECT_FALSE(SongTagFile::taglib_version_text().is_empty());
}

} // namespace song_tag_file_test
