#pragma once

#include "framework/core/date_time.h"
#include "framework/core/string.h"
#include "framework/net/ip_address.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One answer of the public-address echo page.
struct ExternalIP {
    IP_Address local_address; // 0.0.0.0 for any
    String public_address;
    String host_name; // may be empty
    DateTime fetched; // UTC

    // More than 86,400 seconds since fetched (a fetched time in the future is fresh).
    bool is_stale() const;
    bool is_stale_at(const DateTime& now_utc) const;
    // The file line: local address (empty for 0.0.0.0), public address, host name, fetched as
    // "yyyy/mm/dd HH:ii:ss", separated by ','. A ',', '%', CR or LF inside a field is written as '%' and
    // two hexadecimal digits, so that no answer can break the line or add fields.
    void line_get(String& out) const;
};

bool external_ip_line_parse(const String& line, ExternalIP& out);

// The answers by local address, kept in "external_ips.dat" in the user's data folder, asked for at most
// once a day per local address; after one failed fetch nothing is asked again in this run.
class ExternalIP_Cache {
public:
    ExternalIP_Cache() = default;
    ~ExternalIP_Cache(); // saves

    void load();
    const ExternalIP* lookup(const IP_Address& local_address);
    void save();

    // The file (empty until the first load: the user's data folder and "external_ips.dat").
    String path;
    // The echo page ("/whoami.php" on the maker's web site unless set).
    String echo_page;
    bool loaded = false;
    bool changed = false;
    bool fetch_failed = false;

private:
    std::vector<ExternalIP> m_entries; // insertion order
    std::unordered_map<uint32_t, size_t> m_index;
};

ExternalIP_Cache& external_ip_cache();
// The maker's public-address echo page: "/whoami.php" on the maker's web site; empty without a site.
String external_ip_echo_page_get();
// Under one process-wide lock: the cached (or freshly fetched) host name for the local address, or the
// public address when the host name is empty. False without an answer.
bool external_host_name_get(const IP_Address& local_address, String& out);
