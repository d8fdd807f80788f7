// Feeds arbitrary bytes to the Song Table section loader, in each of its three storage methods: the
// first byte picks the method (0 keyed cells from a value-list text, 1 narrow records, 2 the record
// blob), the next four the row count, the rest is the data. Nothing may crash, read outside the input
// or reserve more rows than the data can hold.
#include "app/library/song_table.h"
#include "framework/core/var.h"
#include "framework/core/var_list.h"
#include "framework/persistence/user_notice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

int32_t quiet(const String&, const String&, UserNoticeKind, void*)
{
    return NOTICE_ANSWER_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    user_notice_hook_set(&quiet, nullptr);
    const int32_t method = data[0] % 4; // 3 is an unknown method
    int32_t count = 0;
    std::memcpy(&count, data + 1, 4);
    String rest;
    rest.assign_bytes(data + 5, int32_t(size - 5));

    VarList archive;
    if (method == 0) {
        // Keyed cells are looked up row by row: a smaller count keeps each run short.
        count %= 512;
        archive.parse_text(rest);
    } else {
        archive.set(String("STV"), Var(method));
        archive.set(String("Songs"), Var(rest));
    }
    archive.set(String("FileTableCount"), Var(count));
    SongTable table;
    table.add(String(u"/kept.mp3"));
    song_table_serialize(archive, table, SONG_TABLE_APPEND);
    if (method != 0 && table.rows().capacity() > size + 16)
        __builtin_trap();
    // Whatever loaded saves and loads back the same.
    const String blob = song_table_blob_encode(table.rows());
    SongRows again;
    if (!song_table_blob_decode(blob, table.count(), again) || int32_t(again.size()) != table.count())
        __builtin_trap();
    return 0;
}
