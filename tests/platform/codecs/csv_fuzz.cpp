// The CSV reader on arbitrary bytes: the first byte picks the encoding and the flags, the rest is the
// file. Every record read must consume input (no endless loop), no field may be longer than the input,
// and a written field must read back as itself. The block reader (its block size and where it stops
// picked by the last byte) must give the records, comments and UTF-16 fields that reading one record at
// a time gives, and leave the stream where that leaves it.

#include "framework/containers/deque.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/csv.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

    {
        MemoryStream singly;
        MemoryStream blocks;
        singly.write(data + 1, int32_t(size - 1));
        blocks.write(data + 1, int32_t(size - 1));
        singly.seek(0);
        blocks.seek(0);
        const uint8_t last = data[size - 1];
        const int32_t block = 1 + (last & 0x1F);
        const int32_t stop = (last >> 5) == 7 ? INT32_MAX : last >> 5;
        const char* split_separators = separators ? separators : ",";
        String record;
        String comment_singly;
        String comment_blocks;
        {
            CsvRecordReader reader(blocks, encoding, flags, block);
            CsvWideFields wide;
            const char* units = nullptr;
            int32_t length = 0;
            for (int32_t read = 0; read < stop; ++read) {
                const bool one
                    = csv_record_text_read(singly, record, encoding, flags, nullptr, &comment_singly);
                check(reader.next(units, length, &comment_blocks) == one);
                if (!one)
                    break;
                check(length == record.length()
                    && (length == 0 || std::memcmp(units, record.data(), size_t(length)) == 0));
                Deque<String> list;
                csv_record_split(record, list, split_separators, encoding, 0);
                csv_fields_to_wide(list, encoding, 1252);
                check(wide.split(units, length, split_separators, encoding, 1252) == list.count());
                for (int32_t i = 0; i < list.count(); ++i)
                    check(wide.length(i) == list.at(i)->length_wide()
                        && (wide.length(i) == 0
                            || std::memcmp(wide.units(i), list.at(i)->data_wide(), size_t(wide.length(i)) * 2)
                                == 0));
            }
        }
        check(comment_blocks == comment_singly);
        check(blocks.position() == singly.position());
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
