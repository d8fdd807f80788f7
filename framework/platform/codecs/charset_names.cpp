/*
 * Looks up a character-set name in a hash table that points into CHARSET_NAMES. Names are raised
 * to upper case both when the table is filled and when it is searched, so Latin1 and LATIN1 meet
 * at one key.
 */
#include "framework/platform/codecs/charset_names.h"

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"

CONTAINER_ELEMENT_NAME(CharsetName, "struct CharsetName");

namespace {

constexpr int32_t CHARSET_BUCKETS = 453;

String upper_ascii(const char* name)
{
    String key(name);
    char* p = key.buffer();
    for (int32_t i = 0; i < key.length(); ++i) {
        // Bytes outside a to z stay as they are, whatever the locale.
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = char(p[i] - 'a' + 'A');
    }
    return key;
}

HashTable<const CharsetName*, String>& charset_table()
{
    // The initialiser of a local static runs once, even when several threads make the first call.
    static HashTable<const CharsetName*, String> table = [] {
        HashTable<const CharsetName*, String> built;
        built.set_bucket_count(CHARSET_BUCKETS);
        for (const CharsetName& entry : CHARSET_NAMES)
            built.set(upper_ascii(entry.name), &entry);
        return built;
    }();
    return table;
}

} // namespace

const CharsetName* charset_entry_find(const char* name)
{
    if (!name)
        return nullptr;
    const CharsetName* const* found = charset_table().find(upper_ascii(name));
    return found ? *found : nullptr;
}

int charset_code_page_get(const char* name)
{
    const CharsetName* entry = charset_entry_find(name);
    return entry ? entry->code_page : -1;
}
