// Any bytes as another project whose Song Table is imported into the open one (project_songs_import),
// in a home folder of the target's own: a script of keys (tests/support/fuzz_record_script.h), or after
// a line "RAW" the file's own bytes. The table's own rows must stay as they were; the answer must say
// what happened: 0 adds nothing, and rows added start at first_new.
#include "app/library/song_imports.h"
#include "app/library/song_table.h"
#include "framework/platform/std_text_internal.h"
#include "tests/app/library/library_fuzz_home.h"
#include "tests/support/fuzz_record_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using platform_text::std_of;

String wide(const char* text)
{
    String out;
    out.assign_widened_cstr(text);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    library_fuzz_start();
    const std::string path = fuzz_home_at("other.qvp");
    if (!fuzz_record::record_file_write(path, data, size))
        return 0;
    SongTable table;
    table.add(wide("/music/own one.mp3"), 7);
    table.add(wide("/music/own two.flac"), 3);
    const std::string first_row = std_of(table.rows()[0].file), second_row = std_of(table.rows()[1].file);
    const String path_wide = wide(path.c_str());
    int32_t first_new = 12345;
    SongsLeftOut refused;
    const int32_t result = project_songs_import(path_wide, table, first_new, refused);
    std::remove(path.c_str());
    if (result < -1 || result > 1 || table.count() < 2 || std_of(table.rows()[0].file) != first_row
        || std_of(table.rows()[1].file) != second_row)
        std::abort();
    if ((result == 0 && table.count() != 2) || (table.count() > 2 ? first_new != 2 : first_new != -1))
        std::abort();
    return 0;
}
