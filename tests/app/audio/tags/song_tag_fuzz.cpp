// Any bytes as a song file opened through the tag adapter (TagLib underneath), in a home folder of the
// target's own: byte 0 chooses the file's extension, the rest is the file. Every field and property is
// read, narrow and wide; then a title and a year are written, and a file that says it was saved must
// give them back when opened again.
#include "app/audio/tags/song_tag_file.h"
#include "tests/support/fuzz_home.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static const char* const EXTENSIONS[]
        = { "mp3", "flac", "ogg", "m4a", "wav", "aiff", "mpc", "opus", "wma", "ape", "spx", "wv" };
    const std::string name
        = std::string("song.") + EXTENSIONS[data[0] % (sizeof EXTENSIONS / sizeof EXTENSIONS[0])];
    const std::string path = fuzz_home_at(name);
    fuzz_home_write(name, data + 1, size - 1);

    static const char16_t TITLE[] = u"Fuzz \u00e9t\u00e9 \u65e5";
    bool saved = false;
    {
        SongTagFile file;
        if (!file.open(String(path.c_str()))) {
            std::remove(path.c_str());
            return 0;
        }
        (void)file.title_get();
        (void)file.artist_get();
        (void)file.album_get();
        (void)file.comment_get();
        (void)file.genre_get();
        (void)file.title_get_wide();
        (void)file.artist_get_wide();
        (void)file.album_get_wide();
        (void)file.comment_get_wide();
        (void)file.genre_get_wide();
        (void)file.year_get();
        (void)file.track_get();
        (void)file.length_text_get();
        if (file.length_get() < 0 || file.bitrate_get() < 0 || file.sample_rate_get() < 0
            || file.channels_get() < 0)
            std::abort();
        String title;
        title.assign_wide(TITLE, int32_t(sizeof TITLE / sizeof TITLE[0] - 1));
        file.title_set_wide(title);
        file.year_set(1999);
        saved = file.save();
    }
    if (saved) {
        SongTagFile again;
        if (again.open(String(path.c_str()))) {
            const String title = again.title_get_wide();
            if (std::u16string(title.data_wide(), size_t(title.length_wide())) != TITLE
                || again.year_get() != 1999)
                std::abort();
        }
    }
    std::remove(path.c_str());
    return 0;
}
