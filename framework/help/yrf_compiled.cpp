// The compiled document reader. All integers little-endian:
//   version (u32, 0), topic count N (u32, at most 1,000,000), N topic records {title (u8 length), property
//   text (u16 length), body (i32 length, not negative)}, then three lists (TOC keywords, index keywords,
//   sections), each a count (u32, at most 100,000) and records {topic number (u32, below N), text (u16
//   length)}.
// Every count is checked against the bytes left before anything is allocated for it.

#include "framework/core/byte_stream.h"
#include "framework/help/yrf_document.h"

namespace {

constexpr uint32_t TOPICS_MAX = 1000000;
constexpr uint32_t KEYWORDS_MAX = 100000;
constexpr int64_t TOPIC_RECORD_MIN = 1 + 2 + 4;
constexpr int64_t KEYWORD_RECORD_MIN = 4 + 2;

bool read_u32(ByteReader& reader, uint32_t& value)
{
    uint8_t bytes[4];
    if (!reader.read(bytes, 4))
        return false;
    value
        = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// Bytes left after the reader's position; -1 for a reader that cannot tell.
int64_t bytes_left(ByteReader& reader)
{
    const int32_t position = reader.tell();
    if (position < 0 || !reader.seek_from_end(0))
        return -1;
    const int32_t end = reader.tell();
    reader.seek(position);
    return end < position ? -1 : int64_t(end) - position;
}

bool count_fits(ByteReader& reader, uint32_t count, int64_t record_size)
{
    const int64_t left = bytes_left(reader);
    return left < 0 || int64_t(count) * record_size <= left;
}

enum class KeywordList { Toc, Index, Sections };

bool keywords_read(YRFDocument& document, ByteReader& reader, KeywordList list)
{
    uint32_t count = 0;
    if (!read_u32(reader, count) || count > KEYWORDS_MAX || !count_fits(reader, count, KEYWORD_RECORD_MIN))
        return false;
    const int32_t expected = int32_t(count);
    if (list == KeywordList::Toc)
        document.toc_keywords().bucket_count_reserve(expected);
    else if (list == KeywordList::Index)
        document.index_keywords().bucket_count_reserve(expected);
    else
        document.sections().bucket_count_reserve(expected);
    const uint32_t topics = uint32_t(document.topic_count());
    String text;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t topic = 0;
        if (!read_u32(reader, topic) || topic >= topics || !reader.read_string16(text))
            return false;
        if (list == KeywordList::Toc) {
            document.toc_keyword_add(text, int32_t(topic));
        } else if (list == KeywordList::Index) {
            document.index_keyword_add(text, int32_t(topic));
        } else if (YRFSection* section = document.section_add(text)) {
            section->name = text;
            section->first_topic = int32_t(topic);
            section->last_topic = int32_t(topic);
        }
    }
    return true;
}

} // namespace

bool YRFDocument::compiled_read(ByteReader& reader)
{
    if (!reader.seek(0))
        return false;
    uint32_t version = 0;
    if (!read_u32(reader, version) || version != 0)
        return false;
    uint32_t count = 0;
    if (!read_u32(reader, count) || count > TOPICS_MAX || !count_fits(reader, count, TOPIC_RECORD_MIN))
        return false;
    m_topics.clear();
    m_topics.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        topic_append();
    for (auto& topic : m_topics) {
        if (!reader.read_string8(topic->title) || !reader.read_string16(topic->properties.buffer())
            || !reader.read_string32(topic->body.buffer()))
            return false;
        // A malformed property text is no error of the file: what it set before the error stays.
        (void)topic->properties_parse(nullptr);
    }
    return keywords_read(*this, reader, KeywordList::Toc) && keywords_read(*this, reader, KeywordList::Index)
        && keywords_read(*this, reader, KeywordList::Sections);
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

namespace {

bool write_u32(ByteWriter& writer, uint32_t value)
{
    const uint8_t bytes[4]
        = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    return writer.write(bytes, 4);
}

template <typename Record>
bool records_write(
    ByteWriter& writer, HashTable<Record, String>& table, String Record::*text, int32_t Record::*topic)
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
    for (auto& topic : m_topics) {
        if (!writer.write_string8(topic->title.data(), topic->title.length())
            || !writer.write_string16_clamped(topic->properties.data(), topic->properties.size())
            || !writer.write_string32(topic->body.data(), topic->body.size()))
            return false;
    }
    return records_write(writer, m_toc_keywords, &YRFTOCKeyword::keyword, &YRFTOCKeyword::topic)
        && records_write(writer, m_index_keywords, &YRFIndexKeyword::keyword, &YRFIndexKeyword::topic)
        && records_write(writer, m_sections, &YRFSection::name, &YRFSection::first_topic);
}
