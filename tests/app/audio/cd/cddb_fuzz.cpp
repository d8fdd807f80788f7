// Feeds arbitrary bytes to the CDDB reply parsers: as a "query" reply split into matches and as an
// xmcd entry. Nothing may crash or read outside the input.
#include "app/audio/cd/cddb.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    String reply;
    reply.assign_bytes(data, int32_t(size));
    Deque<String> matches;
    cddb_matches_split(reply, matches);
    CddbAlbum album;
    cddb_entry_parse(reply, album);
    return 0;
}
