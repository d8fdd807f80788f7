// The document model: reset, topics, keyword, section, constant and variable tables, warnings and
// run-time errors.

#include "framework/help/yrf_document.h"

#include "framework/help/yrf_layout_internal.h"
#include "framework/help/yrf_properties.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t ANCHOR_BUCKETS = 63;
constexpr int32_t CONSTANT_BUCKETS = 126;
constexpr int32_t KEYWORD_BUCKETS = 251;

// The key of a keyword or section: the text with A-Z lower-cased. Built in one scratch String, since a
// compiled document adds tens of thousands of keywords in a row.
const String& key_of(const String& text)
{
    // The returned reference is to this one String, so it holds only until the next call of
    // key_of; a caller that needs two keys at once must copy the first.
    static String key;
    key.assign_bytes(text.data(), text.length());
    key.lowercase_ascii();
    return key;
}

// The key of a record read from a compiled file, made at its exact size from the file's bytes.
String key_of_bytes(const char* text, int32_t length)
{
    String key;
    if (char* out = key.set_length_exact(length)) {
        for (int32_t i = 0; i < length; ++i) {
            const char c = text[i];
            // This folding has to match the one in key_of: a record stored from file bytes is
            // later looked up through key_of, and a difference would make it unfindable. 'T' (84)
            // becomes 84 + 32 = 116, 't'; bytes outside A-Z pass unchanged.
            out[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
    }
    return key;
}

// Finds or makes the record under the keyword's key; a later keyword replaces the text and the topic.
template <typename Record>
Record* keyword_add(HashTable<Record, String, YRFKeyHash>& table, const String& keyword, int32_t topic)
{
    // Adding "Setup" and then "SETUP" leaves one record, shown as "SETUP" with the second topic;
    // its other fields, such as y, keep their values.
    auto* bucket = table.find_or_add(key_of(keyword));
    if (!bucket)
        return nullptr;
    bucket->value.keyword = keyword;
    bucket->value.topic = topic;
    return &bucket->value;
}

} // namespace

uint32_t YRFKeyHash::hash(const String& key)
{
    // Eight bytes at a time, each word multiplied in; the tail is gathered into one short word.
    const char* bytes = key.data();
    int32_t n = key.length();
    // The length goes into the seed because the tail is padded with zero bits: "a" and "a"
    // followed by a zero byte gather the same tail word and differ only here.
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ uint64_t(uint32_t(n));
    for (; n >= 8; n -= 8, bytes += 8) {
        uint64_t word = 0;
        // memcpy reads the word without needing aligned bytes. The word has the machine's byte
        // order, so hash values differ between platforms and suit tables in memory only.
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        // Multiplication carries changes only towards higher bits; the shift brings them back down
        // so that the low bits depend on the whole word.
        hash ^= hash >> 32;
    }
    uint64_t tail = 0;
    // At most 7 bytes remain, so the largest shift is 48. An 11-byte key gives one full word and
    // three tail bytes shifted by 0, 8 and 16. The uint8_t cast keeps bytes above 127 from
    // sign-extending over the others.
    for (int32_t i = 0; i < n; ++i)
        tail |= uint64_t(uint8_t(bytes[i])) << (8 * i);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    hash *= 0xFF51AFD7ED558CCDull;
    return uint32_t(hash ^ (hash >> 32));
}

// ---- YRFTopic ----

YRFTopicLayout& YRFTopic::layout_get()
{
    if (!layout) {
        layout = std::make_unique<YRFTopicLayout>();
        layout->anchors.set_bucket_count(ANCHOR_BUCKETS);
    }
    return *layout;
}

// ---- YRFDocument ----

YRFDocument::YRFDocument()
{
    reset();
    yrf_command_index_build();
    yrf_property_indexes_build();
}

// Defined here because m_layout is a unique_ptr to YRFLayout, which the header only forward
// declares; destroying it needs the complete type.
YRFDocument::~YRFDocument() = default;

// Nothing here touches the canvas, the page builder, the document path, the layout width, the
// warnings or the last error; they outlive a reset.
void YRFDocument::reset()
{
    m_empty = true;
    m_source = nullptr;
    m_output = nullptr;
    m_default_indent_left = 30;
    m_default_indent_right = 30;
    set_default_font("Arial", 10.0);
    topics_clear();
    // Stored lists and unread topic bodies are only offsets into m_compiled, so both go before it
    // is cleared. A list left pending would be unpacked from the emptied buffer at the next
    // lookup.
    records_drop();
    m_compiled.clear();
    m_toc_keywords.set_bucket_count(KEYWORD_BUCKETS);
    m_index_keywords.set_bucket_count(KEYWORD_BUCKETS);
    m_sections.set_bucket_count(KEYWORD_BUCKETS);
    m_open_links.clear();
    // The formatting references point into the variable table: they go with it.
    for (Var*& reference : m_format)
        reference = nullptr;
    m_variables.set_bucket_count(0);
    m_constants.set_bucket_count(CONSTANT_BUCKETS);
    m_current_topic = -1;
    m_pending_text.clear();
    m_conditionals.clear();
    m_saved_positions.clear();
    m_nesting_depth = 0;
}

void YRFDocument::set_default_font(const String& face, double size)
{
    m_default_font.face = face;
    m_default_font.size = size < 2.0 ? 2.0 : (size > 200.0 ? 200.0 : size);
}

void YRFDocument::set_default_indents(int32_t left, int32_t right)
{
    m_default_indent_left = left;
    m_default_indent_right = right;
}

YRFTopic& YRFDocument::topic_append()
{
    // The deleter made here has in_block false, so the topic is deleted on its own. The returned
    // reference stays good when m_topics grows, since only the pointers move.
    m_topics.emplace_back(new YRFTopic());
    return *m_topics.back();
}

void YRFDocument::topics_clear()
{
    // The pointers go before the block some of them point into; for those the deleter does
    // nothing, and resetting the block destroys the topics.
    m_topics.clear();
    m_topic_block.reset();
}

YRFTopic* YRFDocument::topic_get(int32_t n)
{
    // Negative numbers are expected too: current_topic_index gives -1 when there are no topics,
    // and that ends here as null.
    if (n < 0 || n >= topic_count())
        return nullptr;
    return m_topics[size_t(n)].get();
}

MemoryStream* YRFDocument::topic_body_get(int32_t n)
{
    YRFTopic* topic = topic_get(n);
    if (!topic)
        return nullptr;
    // The first request copies the body out of m_compiled and rewinds it. Setting stored_offset to
    // -1 makes later calls return the same stream, with its edits and its position left alone.
    if (topic->stored_offset >= 0) {
        topic->body.buffer().assign_bytes(m_compiled.data() + topic->stored_offset, topic->stored_length);
        topic->body.seek(0);
        topic->stored_offset = -1;
    }
    return &topic->body;
}

RecordedDrawing* YRFDocument::topic_page_get(int32_t n)
{
    YRFTopic* topic = topic_get(n);
    return topic ? &topic->layout_get().page : nullptr;
}

bool YRFDocument::topic_page_ready(int32_t n) const
{
    if (n < 0 || n >= topic_count())
        return true;
    // Looks at layout directly instead of through layout_get, so that asking does not create a
    // layout for a topic that was never shown.
    const YRFTopic& topic = *m_topics[size_t(n)];
    return topic.layout && topic.layout->page.item_count() > 0;
}

std::vector<YRFLink>* YRFDocument::topic_links_get(int32_t n)
{
    YRFTopic* topic = topic_get(n);
    return topic ? &topic->layout_get().links : nullptr;
}

YRFTOCKeyword* YRFDocument::toc_keyword_find(const String& keyword)
{
    records_unpack(RecordList::Toc);
    return m_toc_keywords.find(key_of(keyword));
}

YRFTOCKeyword* YRFDocument::toc_keyword_add(const String& keyword, int32_t topic)
{
    // The file's records must go in first: a later record replaces an earlier one with the same
    // key, so unpacking after this add would overwrite the new topic with the file's.
    records_unpack(RecordList::Toc);
    return keyword_add(m_toc_keywords, keyword, topic);
}

YRFIndexKeyword* YRFDocument::index_keyword_find(const String& keyword)
{
    records_unpack(RecordList::Index);
    return m_index_keywords.find(key_of(keyword));
}

YRFIndexKeyword* YRFDocument::index_keyword_add(const String& keyword, int32_t topic)
{
    records_unpack(RecordList::Index);
    return keyword_add(m_index_keywords, keyword, topic);
}

YRFSection* YRFDocument::section_add(const String& name)
{
    records_unpack(RecordList::Sections);
    // An existing section comes back with its old values, and a new one has no name yet; filling
    // in the fields is left to the caller.
    auto* bucket = m_sections.find_or_add(key_of(name));
    return bucket ? &bucket->value : nullptr;
}

bool YRFDocument::record_add(RecordList list, const char* text, int32_t length, int32_t topic)
{
    // The check for a stored list sits here and not in record_store, because unpacking itself adds
    // its records through record_store.
    records_unpack(list);
    return record_store(list, text, length, topic);
}

bool YRFDocument::record_store(RecordList list, const char* text, int32_t length, int32_t topic)
{
    if (list == RecordList::Sections) {
        auto* bucket = m_sections.find_or_add(key_of_bytes(text, length));
        if (!bucket)
            return false;
        bucket->value.name.assign_exact(text, length);
        bucket->value.first_topic = topic;
        // A last topic other than YRF_TOPIC_NONE marks the section as closed, so sections from a
        // file are never left open.
        bucket->value.last_topic = topic;
        return true;
    }
    // Generic because the two keyword tables hold different record types that share the fields set
    // here.
    auto set = [&](auto& table) {
        auto* bucket = table.find_or_add(key_of_bytes(text, length));
        if (!bucket)
            return false;
        bucket->value.keyword.assign_exact(text, length);
        bucket->value.topic = topic;
        return true;
    };
    return list == RecordList::Toc ? set(m_toc_keywords) : set(m_index_keywords);
}

YRFSection* YRFDocument::section_find(const String& name)
{
    records_unpack(RecordList::Sections);
    return m_sections.find(key_of(name));
}

YRFIndexKeyword* yrf_keyword_exists(YRFDocument& document, const String& keyword)
{
    return document.index_keyword_find(keyword);
}

void YRFDocument::constant_set(const String& name, const Var& value)
{
    m_constants.set(name, value);
}

Var* YRFDocument::variable_get(const String& name)
{
    Var* found = m_variables.find(name);
    // The caller still gets null after the error is recorded and must test for it.
    if (!found)
        runtime_error("Unknown variable: %s", name.data());
    return found;
}

Var* YRFDocument::variable_set(const String& name, const Var& value)
{
    auto* bucket = m_variables.find_or_add(name);
    if (!bucket)
        return nullptr;
    // Assigns into the existing bucket, so a formatting reference to this variable sees the new
    // value at once.
    bucket->value = value;
    return &bucket->value;
}

bool YRFDocument::variable_kill(const String& name)
{
    auto* bucket = m_variables.find_bucket(name);
    if (!bucket)
        return false;
    // Compares addresses, not names: removing a bucket that m_format points to would leave a
    // dangling reference. Entries nulled by reset match nothing.
    for (Var* reference : m_format) {
        if (reference == &bucket->value)
            return false;
    }
    m_variables.bucket_remove(bucket);
    return true;
}

const YRFCompilerWarning& YRFDocument::warning_add(int32_t code, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const YRFCompilerWarning& warning = warning_add_v(code, format, arguments);
    va_end(arguments);
    return warning;
}

const YRFCompilerWarning& YRFDocument::warning_add_v(int32_t code, const char* format, va_list arguments)
{
    YRFCompilerWarning warning;
    // This is the last topic added, or -1 for a warning raised before the first one.
    warning.topic = current_topic_index();
    warning.code = code;
    warning.position = m_source ? m_source->position() : -1;
    warning.message.assign_format_v(format, arguments);
    m_warnings.push_back(std::move(warning));
    // The reference holds only until the next warning is added, as push_back may move the
    // elements.
    return m_warnings.back();
}

void YRFDocument::runtime_error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    m_last_error.assign_format_v(format, arguments);
    va_end(arguments);
    // Every new error clears the position, so a caller that knows it must call
    // set_last_error_position after this, not before.
    m_last_error_position = -1;
    if (m_page)
        m_page->error_show(m_last_error);
}

void yrf_image_reduced_size(int32_t width, int32_t height, int32_t& new_width, int32_t& new_height)
{
    new_width = width;
    new_height = height;
    // The limit is 422 because the formula would already take 422 down to 420 + floor(2^0.77) =
    // 421. From 423 on it applies, giving 420 + floor(3^0.77) = 422.
    if (width <= 422)
        return;
    // For 1420 x 1000, 1000^0.77 is about 204.2, so the target is 624 and the factor about 0.4394,
    // which gives 624 x 439. The early return keeps the base of the power positive.
    const double target = 420.0 + std::floor(std::pow(double(width - 420), 0.77));
    const double factor = target / double(width);
    new_width = int32_t(std::lround(double(width) * factor));
    new_height = int32_t(std::lround(double(height) * factor));
}
