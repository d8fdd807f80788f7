/*
 * Learns the host's name and address once, and resolves names through the system or an installed
 * lookup. host_resolve_os answers dotted text first, then asks a table of recent failures, and
 * only then does the lookup; a WSANO_DATA result goes into that table. The table has its own lock,
 * which is not held during a lookup, and it ages its entries by net_tick_count.
 */
#include "framework/net/network_startup.h"

#include "framework/containers/hash_table.h"
#include "framework/net/net_clock.h"
#include "framework/net/socket_error.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t FAILED_NAME_MEMORY_MS = 60000;
constexpr int32_t FAILED_NAMES_EXPECTED = 25;

std::atomic<int> g_startup_result { NETWORK_STARTUP_NOT_RUN };
std::once_flag g_startup_once;
// Written only inside network_startup's call_once, so a reader that calls network_startup first
// needs no lock.
String g_host_name;
std::atomic<uint32_t> g_local_address { 0 };
std::atomic<HostLookupFunction> g_lookup { nullptr };
std::atomic<int> g_session_calls { 0 };

// Names without an address, with the tick of the failed lookup; oldest first.
struct FailedNames {
    std::mutex lock;
    HashTable<uint32_t, String> table;
    bool used = false;
};

FailedNames& failed_names()
{
    static FailedNames names;
    return names;
}

// Removes the entries of 60 seconds or more, oldest first, up to the first younger one. Lock held.
void failed_names_purge(FailedNames& names, uint32_t now)
{
    // The break relies on the table being in tick order. With now at 61000 an entry of 1000 is
    // 60000 old and goes; one of 1001 is 59999 old, stays and ends the walk.
    while (auto* oldest = names.table.first_bucket()) {
        if (net_ticks_between(oldest->value, now) < FAILED_NAME_MEMORY_MS)
            break;
        names.table.bucket_remove(oldest);
    }
}

void failed_name_record(const String& key)
{
    FailedNames& names = failed_names();
    std::lock_guard<std::mutex> guard(names.lock);
    // Read under the lock, so that entries are appended in the order of their ticks.
    uint32_t now = net_tick_count();
    failed_names_purge(names, now);
    names.table.ensure_bucket_count(FAILED_NAMES_EXPECTED);
    auto* bucket = names.table.find_or_add(key);
    bucket->value = now;
    // A renewed failure is the newest: the purge walks the entries oldest first.
    names.table.move_to_end(bucket);
    names.table.grow_if_needed(4.0, 2.5);
    names.used = true;
}

// True when the name failed less than 60 seconds ago; an older entry is dropped.
bool failed_name_is_fresh(const String& key)
{
    FailedNames& names = failed_names();
    std::lock_guard<std::mutex> guard(names.lock);
    if (!names.used)
        return false;
    auto* bucket = names.table.find_bucket(key);
    if (!bucket)
        return false;
    if (net_ticks_between(bucket->value, net_tick_count()) < FAILED_NAME_MEMORY_MS)
        return true;
    names.table.bucket_remove(bucket);
    return false;
}

int system_lookup(const char* name, IP_Address& out)
{
    // Loaded once: a second load could see null after the test.
    HostLookupFunction lookup = g_lookup.load();
    return lookup ? lookup(name, out) : socket_host_lookup(name, out);
}

} // namespace

int network_startup()
{
    std::call_once(g_startup_once, [] {
        if (!socket_host_name_get(g_host_name))
            g_host_name.clear();
        g_startup_result = local_ip_address_refresh();
    });
    return g_startup_result;
}

int local_ip_address_refresh()
{
    IP_Address address;
    int code = system_lookup(g_host_name.data(), address);
    // A failure keeps the address stored before, if there was one.
    if (code != 0 || address.is_zero())
        return NETWORK_STARTUP_NO_ADDRESS;
    g_local_address.store(address.u32_get());
    return NETWORK_STARTUP_OK;
}

void local_ip_address_get(IP_Address& out)
{
    out.u32_set(g_local_address.load());
}

void local_host_name_get(String& out)
{
    out = g_host_name;
}

bool host_resolve_os(const char* name, IP_Address& out)
{
    if (out.parse(name, true))
        return true;
    out = IP_Address();
    if (!name || !*name) {
        winsock_error_set(WSAEINVAL);
        return false;
    }
    String key(name);
    // Makes "Printer" and "PRINTER" share one entry; the lookup still gets the name as given.
    key.lowercase_ascii();
    if (failed_name_is_fresh(key)) {
        winsock_error_set(WSANO_DATA);
        return false;
    }
    winsock_error_clear();
    IP_Address found;
    int code = system_lookup(name, found);
    if (code != 0) {
        winsock_error_set(code);
        // Other errors are not remembered, so the next call asks the system again.
        if (code == WSANO_DATA)
            failed_name_record(key);
        return false;
    }
    out = found;
    return !found.is_zero();
}

int internet_session_open(const char*)
{
    // fetch_add returns the count before its own increment, so of several racing threads only one
    // gets 0.
    return g_session_calls.fetch_add(1) == 0 ? 0 : 3;
}

void host_lookup_os_install(HostLookupFunction lookup)
{
    g_lookup.store(lookup);
}

void host_resolve_os_memory_clear()
{
    FailedNames& names = failed_names();
    std::lock_guard<std::mutex> guard(names.lock);
    names.table.clear();
}
