// Host and mail-exchanger lookup: "localhost" and dotted text first, then the caches, then the system's
// resolver or the framework's own client as the settings say.
#include "framework/core/code_page.h"
#include "framework/net/dns_cache.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket_error.h"

#include <cstring>

namespace {

// Refuses blank names and three names that lead to no mail server elsewhere; "." is the null
// exchanger of RFC 7505. The three are compared with case.
bool exchanger_name_is_usable(const String& name)
{
    const char* text = name.data();
    bool has_content = false;
    for (int32_t i = 0; i < name.length(); ++i) {
        char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            has_content = true;
    }
    if (!has_content)
        return false;
    return name.compare_cstr_exact(".") != 0 && name.compare_cstr_exact("dev.null") != 0
        && name.compare_cstr_exact("localhost") != 0;
}

// Sorts the records (preference, then name) and joins the names of the usable exchangers with ';'.
void exchangers_join(Deque<DNS_Response>& records, String& out)
{
    records.sort(dns_response_compare);
    for (int32_t i = 0; i < records.count(); ++i) {
        DNS_Response* record = records.at(i);
        // A reply can carry records of other types than the one asked for, so the type is checked
        // for each record.
        if (record->type != DNS_TYPE_MX || !exchanger_name_is_usable(record->name))
            continue;
        if (!out.is_empty())
            out.append_bytes(";", 1);
        out.append(record->name);
    }
}

} // namespace

// The two paths use the cache differently. The system resolver is asked first and the cache, at
// any age, stands in when it fails; the framework's own client starts with the fresh entries and
// does not fall back on stale ones.
int DNS_Resolver::host_resolve(const char* name, IP_Address& out)
{
    String host(name);
    if (host.compare_cstr_nocase("localhost") == 0) {
        out.bytes_set(127, 0, 0, 1);
        return DNS_OK;
    }
    if (out.parse(name, true))
        return DNS_OK;
    // The conversion comes before any use of the cache, so finding and storing share the ASCII
    // form as their key.
    host_name_to_ascii(host, CP_ACP, 0);
    if (uses_system_resolver()) {
        if (host_resolve_os(host.data(), out)) {
            dns_host_cache_store(host.data(), out);
            return DNS_OK;
        }
        // An outdated address is preferred to an error here, and the caller gets DNS_OK without
        // being told its age.
        if (dns_host_cache_find(host.data(), out, true))
            return DNS_OK;
        switch (winsock_error_get()) {
        case WSAETIMEDOUT:
            return DNS_ERROR_TIMEOUT;
        case WSAHOST_NOT_FOUND:
            // The system gives one error for both cases, so the form of the name decides between a
            // domain that does not exist and one that cannot.
            return domain_name_is_valid(host, 0) ? DNS_ERROR_NO_SUCH_DOMAIN : DNS_ERROR_INVALID_DOMAIN;
        default:
            return DNS_ERROR_NO_INFORMATION;
        }
    }
    // Drops whatever the caller or the parse attempt left, so a failure below returns a default
    // address.
    out = IP_Address();
    if (dns_host_cache_find(host.data(), out, false))
        return DNS_OK;
    DNS_ResponseList list;
    list.limit = 200;
    int result = query_run(DNS_TYPE_A, host, list);
    if (result != DNS_OK)
        return result;
    for (int32_t i = 0; i < list.records.count(); ++i) {
        DNS_Response* record = list.records.at(i);
        // An answer may begin with alias records, so the first address record that is not zero is
        // taken, wherever it stands.
        if (record->type == DNS_TYPE_A && !record->address.is_zero()) {
            out = record->address;
            dns_host_cache_store(host.data(), out);
            return DNS_OK;
        }
    }
    return DNS_ERROR_NO_INFORMATION;
}

int DNS_Resolver::mx_lookup(const char* domain, String& out)
{
    out.clear();
    String name(domain);
    host_name_to_ascii(name, CP_ACP, 0);
    // This path stores its result but does not read the cache first. It has no error to return,
    // because the query falls back to the domain itself.
    if (uses_system_resolver()) {
        dns_mx_query_system(name.data(), out);
        dns_mx_cache_store(name.data(), out);
        return DNS_OK;
    }
    if (dns_mx_cache_find(name.data(), out, false))
        return DNS_OK;
    DNS_ResponseList list;
    list.limit = 200;
    int result = query_run(DNS_TYPE_MX, name, list);
    // A lack of exchanger records is no failure: it goes on with an empty list to the fallback
    // below. Other errors return with out empty and nothing cached.
    if (result != DNS_OK && result != DNS_ERROR_NO_INFORMATION)
        return result;
    exchangers_join(list.records, out);
    // A domain without mail exchangers receives its own mail.
    if (out.is_empty())
        out = name;
    // The fallback is stored too, so a domain without exchangers is not queried again while the
    // entry is fresh.
    dns_mx_cache_store(name.data(), out);
    return DNS_OK;
}

int dns_host_resolve(const char* name, IP_Address& out, const IP_Address& local_address)
{
    // The resolver lives for this one lookup, and its local address has to be set before the call.
    DNS_Resolver resolver;
    resolver.local_address = local_address;
    return resolver.host_resolve(name, out);
}

// An empty domain, a failed query, an unreadable reply and a reply without usable exchangers all
// end alike: out is the domain itself, or empty for null.
void dns_mx_query_system(const char* domain, String& out)
{
    out.clear();
    Deque<DNS_Response> kept;
    String reply;
    if (domain && *domain && socket_mx_query(domain, reply)) {
        DNS_ResponseList list;
        if (dns_response_parse(reply, list) == DNS_OK)
            kept = list.records;
    }
    exchangers_join(kept, out);
    if (out.is_empty())
        out = domain ? domain : "";
}

// Adds to the list without clearing it, in text order, which is the order of preference when the
// text comes from a lookup. Empty parts are skipped: "a;;b;" adds "a" and "b".
void mail_exchangers_split(const String& text, Deque<String>& list)
{
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end) {
        const char* part_end = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
        if (!part_end)
            part_end = end;
        if (part_end > p) {
            String part;
            part.assign_bytes(p, int32_t(part_end - p));
            list.add(part);
        }
        p = part_end + 1;
    }
}
