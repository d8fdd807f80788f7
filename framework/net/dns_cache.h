#pragma once

#include "framework/containers/hash_table.h"
#include "framework/core/string.h"
#include "framework/net/ip_address.h"

#include <cstdint>

// One cached value with the tick count (net_tick_count) at which it was stored.
template <typename T> struct DNS_Cache_Data {
    uint32_t stamp = 0;
    T value {};
};

CONTAINER_TEMPLATE_NAME_1(DNS_Cache_Data, "struct");

inline constexpr uint32_t DNS_CACHE_FRESH_MS = 3600000;
inline constexpr int32_t DNS_CACHE_ENTRIES_MAX = 2500;
inline constexpr int32_t DNS_CACHE_KEY_MAX = 98;

// The two process-wide caches: host name to address, mail domain to its exchangers joined by ';'. Keys
// are the names lower-cased; names of 1 to 98 bytes are cached. An entry is fresh for one hour; each
// cache keeps the 2,500 most recently used entries. Every operation locks its cache; any thread.
bool dns_host_cache_find(const char* host, IP_Address& out, bool accept_stale);
void dns_host_cache_store(const char* host, const IP_Address& address);
bool dns_mx_cache_find(const char* domain, String& out, bool accept_stale);
void dns_mx_cache_store(const char* domain, const String& exchangers);
// Empty a cache unless another thread holds its lock; true when it held entries.
bool dns_host_cache_clear();
bool dns_mx_cache_clear();
// The memory-release operation: clears both caches; true when either held entries.
bool dns_caches_release();

// The value of the entry with the key, or null; the entry becomes the most recently used. moved tells
// whether it changed place.
template <typename T> T* dns_cache_find(HashTable<T, String>& table, const String& key, bool* moved = nullptr)
{
    auto* bucket = table.find_bucket(key);
    bool changed = bucket && table.move_to_end(bucket);
    if (moved)
        *moved = changed;
    return bucket ? &bucket->value : nullptr;
}

// For tests: hold the host cache's lock from another thread.
void dns_host_cache_lock_for_test(bool lock);
