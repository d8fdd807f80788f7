/*
 * Remembers the results of host and mail-exchanger lookups in two tables that share one template.
 * Lookups and stores reduce a name to the same lower-case key and work under the lock of their
 * table. The order of a table serves as its order of use: a hit moves an entry to the end, and
 * overflow is taken from the front. Age is tested on reading, so old entries stay available to
 * callers that accept them.
 */
#include "framework/net/dns_cache.h"

#include "framework/core/memory.h"
#include "framework/net/net_clock.h"

#include <mutex>

namespace {

template <typename T> struct DnsCache {
    std::mutex lock;
    HashTable<DNS_Cache_Data<T>, String> table;

    // The key of a name: lower-case ASCII; false for names outside 1 to 98 bytes.
    static bool key_build(const char* name, String& key)
    {
        if (!name)
            return false;
        int32_t length = 0;
        // Counting stops at 99, one past the limit, so an overlong name is refused without being
        // scanned to its end.
        while (name[length] != 0 && length <= DNS_CACHE_KEY_MAX)
            ++length;
        if (length < 1 || length > DNS_CACHE_KEY_MAX)
            return false;
        key.assign_bytes(name, length);
        key.lowercase_ascii();
        return true;
    }

    bool find(const char* name, T& out, bool accept_stale)
    {
        std::lock_guard<std::mutex> guard(lock);
        String key;
        if (!key_build(name, key))
            return false;
        DNS_Cache_Data<T>* entry = dns_cache_find(table, key);
        if (!entry)
            return false;
        // An entry exactly 3,600,000 ms old is already stale. It is refused but not removed, and
        // the search has by now moved it to the end of the table.
        if (!accept_stale && net_ticks_between(entry->stamp, net_tick_count()) >= DNS_CACHE_FRESH_MS)
            return false;
        out = entry->value;
        return true;
    }

    void store(const char* name, const T& value)
    {
        std::lock_guard<std::mutex> guard(lock);
        String key;
        if (!key_build(name, key))
            return;
        table.ensure_bucket_count(DNS_CACHE_ENTRIES_MAX);
        auto* bucket = table.find_or_add(key);
        bucket->value.value = value;
        bucket->value.stamp = net_tick_count();
        // Trimming follows the insertion: a new name in a full table makes 2,501 entries, and the
        // first one goes.
        while (table.count() > DNS_CACHE_ENTRIES_MAX)
            table.remove_first();
    }

    bool clear()
    {
        // The lock is tried, not awaited, so a memory release does not wait for a thread that is
        // using the cache; it gets false and the entries stay.
        std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
        if (!guard.owns_lock())
            return false;
        bool had_entries = table.count() > 0;
        table.clear();
        return had_entries;
    }
};

DnsCache<IP_Address>& host_cache()
{
    // Built on first use, so the cache exists even when another static object's constructor asks
    // for it.
    static DnsCache<IP_Address> cache;
    return cache;
}

DnsCache<String>& mx_cache()
{
    static DnsCache<String> cache;
    return cache;
}

class DnsCacheReleaser final : public MemoryReleaseListener {
public:
    bool release_memory() override { return dns_caches_release(); }
};

DnsCacheReleaser g_releaser;

} // namespace

bool dns_host_cache_find(const char* host, IP_Address& out, bool accept_stale)
{
    return host_cache().find(host, out, accept_stale);
}

void dns_host_cache_store(const char* host, const IP_Address& address)
{
    // A stored zero address would be returned as a successful find, so it is kept out.
    if (address.is_zero())
        return;
    host_cache().store(host, address);
}

bool dns_mx_cache_find(const char* domain, String& out, bool accept_stale)
{
    return mx_cache().find(domain, out, accept_stale);
}

void dns_mx_cache_store(const char* domain, const String& exchangers)
{
    if (exchangers.is_empty())
        return;
    mx_cache().store(domain, exchangers);
}

bool dns_host_cache_clear()
{
    return host_cache().clear();
}
bool dns_mx_cache_clear()
{
    return mx_cache().clear();
}

bool dns_caches_release()
{
    // Both calls are made before the results are combined; written as one || expression, a cleared
    // host cache would leave the other untouched.
    bool host = dns_host_cache_clear();
    bool mx = dns_mx_cache_clear();
    return host || mx;
}

// A std::mutex must be unlocked by the thread that locked it. While it is held, host lookups and
// stores wait and a clear returns false.
void dns_host_cache_lock_for_test(bool lock)
{
    if (lock)
        host_cache().lock.lock();
    else
        host_cache().lock.unlock();
}
