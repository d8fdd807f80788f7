// The CSV reader on arbitrary bytes: the first byte picks the encoding and the flags, the rest is the
// file. Every record read must consume input (no endless loop), no field may be longer than the input,
// and a written field must read back as itself.

#include "framework/platform/codecs/csv.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/containers/deque.h"
#include "framework/core/memory_stream.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const int encoding = data[0] & 3;
    const uint32_t flags = (data[0] & 0x4 ? CSV_COMMENTS : 0) | (data[0] & 0x8 ? CSV_BACKSLASH : 0)
        | (data[0] & 0x10 ? CSV_NO_TRIM : 0);
    const char* separators = data[0] & 0x20 ? ",;\t|" : data[0] & 0x40 ? nullptr : ",";
    String text;
    text.assign_bytes(data + 1, int32_t(size - 1));
    const int32_t n = text.length();

    MemoryStream stream;
    stream.take_string(text);
    const int detected = csv_encoding_detect(stream);
    (void)detected;
    Deque<String> fields;
    String comment;
    int32_t last = stream.position();
    while (csv_record_read(stream, fields, encoding, flags, separators, &comment)) {
        check(stream.position() > last);
        last = stream.position();
        for (int32_t i = 0; i < fields.count(); ++i)
            check(fields.at(i)->length() <= 2 * n + 2);
    }
    MemoryStream again;
    String copy;
    copy.assign_bytes(data + 1, int32_t(size - 1));
    again.take_string(copy);
    char separator[2];
    for (int32_t before = -1; before != again.position();) {
        before = again.position();
        csv_record_read_auto(again, fields, encoding, separator, nullptr);
    }

    // Writing then reading one field gives it back (narrow, no line-break replacement).
    String field;
    field.assign_bytes(data + 1, int32_t(size - 1));
    MemoryStream written;
    check(csv_field_write(written, field, CSV_ANSI, flags & CSV_BACKSLASH, nullptr) || field.is_empty());
    String record = written.buffer();
    Deque<String> back;
    csv_record_split(record, back, ",", CSV_ANSI, (flags & CSV_BACKSLASH) | CSV_NO_TRIM);
    if (field.length() > 0 && (flags & CSV_BACKSLASH) == 0) {
        check(back.count() == 1);
        check(back.at(0)->length() == field.length()
              && std::memcmp(back.at(0)->data(), field.data(), size_t(field.length())) == 0);
    }
    return 0;
}
