/*
 * Keeps fonts in the hash table's own linked order: moving a bucket to the end marks its font as
 * most recently used, and trimming deletes from the first bucket on.
 */
#include "framework/drawing/font_table.h"

namespace {
constexpr int32_t TABLE_START_ENTRIES = 50;
}

FontData* FontTable::find_and_touch(const String& key)
{
    auto* bucket = m_fonts.find_bucket(key);
    if (!bucket)
        return nullptr;
    m_fonts.move_to_end(bucket);
    return bucket->value;
}

FontData* FontTable::find(const String& key)
{
    FontData** found = m_fonts.find(key);
    return found ? *found : nullptr;
}

FontData* FontTable::most_recent() const
{
    return m_fonts.last_bucket() ? m_fonts.last_bucket()->value : nullptr;
}

String FontTable::most_recent_key() const
{
    return m_fonts.last_bucket() ? m_fonts.last_bucket()->key : String();
}

FontData* FontTable::add(const String& key)
{
    m_fonts.ensure_bucket_count(TABLE_START_ENTRIES);
    auto* bucket = m_fonts.find_or_add(key);
    // A key already present keeps its FontData; only a bucket with a null value gets a new one.
    if (!bucket->value)
        bucket->value = new FontData();
    m_fonts.move_to_end(bucket);
    return bucket->value;
}

void FontTable::trim_to(int32_t keep)
{
    while (m_fonts.count() > keep && m_fonts.first_bucket()) {
        delete m_fonts.first_bucket()->value;
        m_fonts.bucket_remove(m_fonts.first_bucket());
    }
}

void FontTable::clear()
{
    // The table holds bare pointers, so the fonts are deleted while the buckets can still be
    // walked.
    for (auto* b = m_fonts.first_bucket(); b; b = b->next)
        delete b->value;
    m_fonts.clear();
}
