// Feeds arbitrary bytes to the iTunes library import as the library file's text: the XML reader takes
// it within its bounds, the tracks are taken from it and imported into a small Song Table. Nothing may
// crash or read outside the input; every imported path is an absolute path a File cell can hold.
#include "app/library/song_imports.h"
#include "framework/platform/codecs/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    String text;
    text.assign_bytes(data, int32_t(size));
    XML_Reader reader;
    if (!reader.read_text_take(text))
        return 0;
    std::vector<ITunesTrack> tracks;
    if (itunes_tracks_get(reader, tracks) != ITunesRead::OK)
        return 0;
    SongTable table;
    table.add(tracks.front().path, 7);
    const int32_t map[5] = { 2, 5, -1, 18, 30 };
    itunes_tracks_import(table, tracks, map);
    for (const SongRow& row : table.rows()) {
        const char16_t* path = row.file.data_wide();
        const int32_t length = row.file.length_wide();
        if (length == 0 || path[0] != u'/')
            std::abort();
        for (int32_t i = 0; i < length; ++i)
            if (path[i] == u';' || path[i] == 0)
                std::abort();
        if (row.rating1 != SONG_NUMBER_EMPTY && (row.rating1 < 0 || row.rating1 > 100))
            std::abort();
    }
    return 0;
}
