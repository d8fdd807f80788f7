// Parses arbitrary bytes as one table, whole and streamed (both must agree), then opens them as a
// record file and reads every record, walks into every group, then writes a record into it. Nothing
// may crash, hang or allocate beyond the input's size; a record that was written must read back.
#include "framework/core/var.h"
#include "framework/persistence/glob_table.h"
#include "framework/persistence/record_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void walk(RecordFile& file, GlobTable& table, int depth)
{
    IterationState state;
    for (auto* bucket = table.bucket_first(state); bucket; bucket = table.bucket_next(state)) {
        Var value;
        (void)file.archive().exchange(bucket->key.data(), value);
        if (bucket->value.type() == GLOB_TABLES && depth < 8
            && file.archive().group_enter(bucket->key.data())) {
            walk(file, *file.current_table(), depth + 1);
            file.archive().group_leave();
        }
    }
}

// The input's bytes handed to a streamed parse a few at a time.
struct Trickle {
    const uint8_t* data;
    int32_t given;
};

bool trickle_read(void* context, uint8_t* out, int32_t n)
{
    auto* trickle = static_cast<Trickle*>(context);
    std::memcpy(out, trickle->data + trickle->given, size_t(n));
    trickle->given += n;
    return true;
}

// The input read as one serialised table, whole and streamed in small chunks: both must agree.
void parse_both_ways(const uint8_t* data, size_t size)
{
    GlobTable whole;
    const int32_t used = glob_table_parse(data, int32_t(size), whole);
    GlobTable streamed;
    uint8_t* bytes = glob_table_bytes_reserve(streamed, int32_t(size));
    if (!bytes)
        return;
    Trickle trickle { data, 0 };
    if (glob_table_parse_streamed(bytes, int32_t(size), streamed, { trickle_read, &trickle, 7 }) != used
        || streamed.count() != whole.count())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    parse_both_ways(data, size);
    static const std::string path = "/tmp/record_file_fuzz_" + std::to_string(getpid()) + ".dat";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    RecordFile file;
    if (file.open(String(path.c_str()), false) == RECORD_OPEN_OK) {
        file.archive().storing_set(false);
        const int32_t count = file.record_count() < 16 ? file.record_count() : 16;
        for (int32_t n = 0; n < count; ++n) {
            if (file.record_read(n))
                walk(file, file.loaded_table(), 0);
        }
        if (file.record_begin(0)) {
            file.archive().storing_set(true);
            (void)file.archive().int_write("Check", 42);
            if (file.record_end()) {
                int32_t value = 0;
                file.archive().storing_set(false);
                if (!file.record_read(0) || !file.archive().int_read("Check", value) || value != 42)
                    std::abort();
            }
        }
    }
    file.close();
    unlink(path.c_str());
    return 0;
}
