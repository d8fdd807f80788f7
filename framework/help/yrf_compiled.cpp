// The compiled document reader. All integers little-endian:
//   version (u32, 0), topic count N (u32, at most 1,000,000), N topic records {title (u8 length), property
//   text (u16 length), body (i32 length, not negative)}, then three lists (TOC keywords, index keywords,
//   sections), each a count (u32, at most 100,000) and records {topic number (u32, below N), text (u16
//   length)}.
// Every count is checked against the bytes left before anything is allocated for it. The file is read
// into the document once; topic bodies are copied out of it when first asked for, and the keyword and
// section lists, checked while loading, go into their tables when a table is first used.

#include "framework/core/byte_stream.h"
#include "framework/help/yrf_document.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/file_result.h"

namespace {

constexpr uint32_t TOPICS_MAX = 1000000;
constexpr uint32_t KEYWORDS_MAX = 100000;
constexpr int64_t TOPIC_RECORD_MIN = 1 + 2 + 4;
constexpr int64_t KEYWORD_RECORD_MIN = 4 + 2;

// Reads the file's fields from its bytes; every read checks what is left first.
class CompiledCursor {
public:
    explicit CompiledCursor(const String& bytes, int32_t position = 0)
        : m_data(reinterpret_cast<const uint8_t*>(bytes.data()))
        , m_size(bytes.length())
        , m_position(position)
    {
    }
    int32_t position() const { return m_position; }
    int64_t left() const { return int64_t(m_size) - m_position; }
    bool u8(uint32_t& value) { return number(value, 1); }
    bool u16(uint32_t& value) { return number(value, 2); }
    bool u32(uint32_t& value) { return number(value, 4); }
    // A run of n bytes: where it starts, and the cursor moves past it.
    bool bytes(int64_t n, int32_t& offset)
    {
        if (n < 0 || n > left())
            return false;
        offset = m_position;
        m_position += int32_t(n);
        return true;
    }
    // A text of the given length width: where its bytes are and how many.
    bool text(int32_t length_width, const char*& text, int32_t& length)
    {
        uint32_t n = 0;
        int32_t offset = 0;
        if (!number(n, length_width) || !bytes(n, offset))
            return false;
        text = reinterpret_cast<const char*>(m_data) + offset;
        length = int32_t(n);
        return true;
    }
    // The same, copied at its exact size.
    bool text(int32_t length_width, String& out)
    {
        const char* bytes = nullptr;
        int32_t length = 0;
        if (!text(length_width, bytes, length))
            return false;
        out.assign_exact(bytes, length);
        return true;
    }

private:
    bool number(uint32_t& value, int32_t width)
    {
        if (left() < width)
            return false;
        value = 0;
        for (int32_t i = 0; i < width; ++i)
            value |= uint32_t(m_data[m_position + i]) << (8 * i);
        m_position += width;
        return true;
    }

    const uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
};

// Reads everything from the reader's position to its end; false when that fails or exceeds 2 GB.
bool rest_read(ByteReader& reader, String& out)
{
    out.clear();
    const int32_t position = reader.tell();
    if (position >= 0 && reader.seek_from_end(0)) {
        const int32_t end = reader.tell();
        if (!reader.seek(position) || end < position)
            return false;
        const int32_t n = end - position;
        return n == 0 || (out.try_set_length(n) && reader.read(out.buffer(), n));
    }
    // A reader that cannot tell its size: blocks until it runs dry.
    constexpr int32_t BLOCK = 65536;
    for (;;) {
        const int32_t done = out.length();
        if (done > INT32_MAX - BLOCK - 16)
            return false;
        char* space = out.try_append_space(BLOCK);
        if (!space)
            return false;
        const int32_t got = reader.read_some(space, BLOCK);
        out.set_length(done + (got > 0 ? got : 0));
        if (got <= 0)
            return true;
    }
}

// One keyword or section list as checked: where its records start, how many of them are good and the
// count the file gives.
struct RecordsChecked {
    int32_t offset = 0;
    int32_t checked = 0;
    int32_t expected = 0;
};

// Checks a list's count against the limit and the bytes left (false, nothing checked, when refused),
// then each record's topic number and text; the cursor ends after the list, or at the first bad record
// with false.
bool records_check(CompiledCursor& cursor, uint32_t topics, RecordsChecked& out, bool& counted)
{
    counted = false;
    uint32_t count = 0;
    if (!cursor.u32(count) || count > KEYWORDS_MAX || int64_t(count) * KEYWORD_RECORD_MIN > cursor.left())
        return false;
    counted = true;
    out.offset = cursor.position();
    out.expected = int32_t(count);
    for (out.checked = 0; out.checked < out.expected; ++out.checked) {
        uint32_t topic = 0;
        const char* text = nullptr;
        int32_t length = 0;
        if (!cursor.u32(topic) || topic >= topics || !cursor.text(2, text, length))
            return false;
    }
    return true;
}

} // namespace

bool YRFDocument::compiled_read(ByteReader& reader)
{
    compiled_clear();
    if (!reader.seek(0) || !rest_read(reader, m_compiled))
        return false;
    return compiled_parse();
}

bool YRFDocument::compiled_parse()
{
    CompiledCursor cursor(m_compiled);
    uint32_t version = 0;
    if (!cursor.u32(version) || version != 0)
        return false;
    uint32_t count = 0;
    if (!cursor.u32(count) || count > TOPICS_MAX || int64_t(count) * TOPIC_RECORD_MIN > cursor.left())
        return false;
    // The topics are made in one block: a large document has many thousands.
    topics_clear();
    m_topic_block = std::make_unique<YRFTopic[]>(count);
    m_topics.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        m_topics.emplace_back(&m_topic_block[i], TopicRelease { true });
    const YRFTopic* previous = nullptr;
    for (auto& topic : m_topics) {
        uint32_t body_length = 0;
        if (!cursor.text(1, topic->title) || !cursor.text(2, topic->properties.buffer())
            || !cursor.u32(body_length) || int32_t(body_length) < 0
            || !cursor.bytes(body_length, topic->stored_offset))
            return false;
        topic->stored_length = int32_t(body_length);
        if (body_length == 0)
            topic->stored_offset = -1;
        // Most topics of a document share their property text: the properties of the topic before apply
        // again without parsing. A malformed text is no error of the file: what it set before the error
        // stays.
        if (previous && previous->properties.buffer().equals(topic->properties.buffer())) {
            topic->background = previous->background;
            topic->jy = previous->jy;
            topic->suppress = previous->suppress;
            topic->noprint = previous->noprint;
            topic->ofptoc = previous->ofptoc;
        } else {
            (void)topic->properties_parse(nullptr);
        }
        previous = topic.get();
    }
    const uint32_t topics = uint32_t(count);
    for (StoredRecords& stored : m_stored_records) {
        RecordsChecked checked;
        bool counted = false;
        const bool good = records_check(cursor, topics, checked, counted);
        // A list whose count was taken empties its table, and the records checked before a bad one
        // stay, as when each record goes in as it is read.
        if (counted)
            stored = StoredRecords { true, checked.offset, checked.checked, checked.expected };
        if (!good)
            return false;
    }
    return true;
}

void YRFDocument::records_unpack_stored(RecordList list)
{
    StoredRecords& stored = m_stored_records[int32_t(list)];
    stored.pending = false;
    if (list == RecordList::Toc)
        m_toc_keywords.bucket_count_reserve(stored.expected);
    else if (list == RecordList::Index)
        m_index_keywords.bucket_count_reserve(stored.expected);
    else
        m_sections.bucket_count_reserve(stored.expected);
    CompiledCursor cursor(m_compiled, stored.offset);
    for (int32_t i = 0; i < stored.checked; ++i) {
        uint32_t topic = 0;
        const char* text = nullptr;
        int32_t length = 0;
        if (!cursor.u32(topic) || !cursor.text(2, text, length)
            || !record_store(list, text, length, int32_t(topic)))
            return;
    }
}

void YRFDocument::records_drop()
{
    for (StoredRecords& stored : m_stored_records)
        stored = StoredRecords {};
}

void YRFDocument::compiled_clear()
{
    records_unpack(RecordList::Toc);
    records_unpack(RecordList::Index);
    records_unpack(RecordList::Sections);
    // Topics may keep their bodies in the bytes that go: they go with them.
    topics_clear();
    m_compiled.clear();
}

bool YRFDocument::compiled_load(ByteReader& reader)
{
    if (compiled_read(reader)) {
        m_empty = false;
        return true;
    }
    reset();
    return false;
}

bool YRFDocument::compiled_load_file(const String& path)
{
    compiled_clear();
    if (file_read_all(path, m_compiled) == FILE_OK && compiled_parse()) {
        m_empty = false;
        return true;
    }
    reset();
    return false;
}

namespace {

bool write_u32(ByteWriter& writer, uint32_t value)
{
    const uint8_t bytes[4]
        = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    return writer.write(bytes, 4);
}

template <typename Record>
bool records_write(ByteWriter& writer, HashTable<Record, String, YRFKeyHash>& table, String Record::*text,
    int32_t Record::*topic)
{
    if (!write_u32(writer, uint32_t(table.count())))
        return false;
    IterationState state;
    for (auto* bucket = table.bucket_first(state); bucket; bucket = table.bucket_next(state)) {
        // A section compiled from source learns its name as written only when laid out: its key stands in.
        const String& value = (bucket->value.*text).is_empty() ? bucket->key : bucket->value.*text;
        if (!write_u32(writer, uint32_t(bucket->value.*topic))
            || !writer.write_string16_clamped(value.data(), value.length()))
            return false;
    }
    return true;
}

} // namespace

bool YRFDocument::compiled_write(ByteWriter& writer)
{
    if (!write_u32(writer, 0) || !write_u32(writer, uint32_t(m_topics.size())))
        return false;
    for (int32_t n = 0; n < topic_count(); ++n) {
        const YRFTopic* topic = topic_get(n);
        (void)topic_body_get(n); // a body still stored in the loaded file is copied out first
        if (!writer.write_string8(topic->title.data(), topic->title.length())
            || !writer.write_string16_clamped(topic->properties.data(), topic->properties.size())
            || !writer.write_string32(topic->body.data(), topic->body.size()))
            return false;
    }
    return records_write(writer, toc_keywords(), &YRFTOCKeyword::keyword, &YRFTOCKeyword::topic)
        && records_write(writer, index_keywords(), &YRFIndexKeyword::keyword, &YRFIndexKeyword::topic)
        && records_write(writer, sections(), &YRFSection::name, &YRFSection::first_topic);
}
