#pragma once

#include "framework/containers/deque.h"
#include "framework/containers/flat_vector.h"
#include "framework/core/string.h"
#include "framework/net/dns_message.h"
#include "framework/net/ip_address.h"
#include "framework/net/socket.h"

#include <cstdint>

// The progress callback of network operations: position and range (10,000), a text or null, the user
// data; true asks to abort.
using NetProgressCallback = bool (*)(int64_t position, int64_t range, const char* text, void* data);

// The DNS settings (group "Networking\\DNS"): "DNS_Address", "DNS_Port", "DNS_Timeout" (milliseconds),
// "Use_OS_DNS", "AutoDetectDNS". A resolver reads them when it is built; Use_OS_DNS at every lookup.
struct DNS_Settings {
    String address; // servers, one line or comma-separated; ';' starts a comment line
    int port = 53;
    int timeout_ms = 30000;
    bool use_os_dns = true;
    bool auto_detect = true; // servers from the system's resolver configuration, port 53
};
DNS_Settings dns_settings_get();
void dns_settings_set(const DNS_Settings& settings);

// The framework's DNS client: one query at a time over UDP to the servers in turn, with growing gaps
// between retransmissions, and over TCP when the answer comes back truncated. Each query uses a random
// id and a fresh socket (so a fresh random source port); a reply is taken only from a server the query
// was sent to, on the DNS port, with the query's id and question. Used by one thread at a time.
class DNS_Resolver {
public:
    DNS_Resolver();
    ~DNS_Resolver();
    DNS_Resolver(const DNS_Resolver&) = delete;
    DNS_Resolver& operator=(const DNS_Resolver&) = delete;

    bool uses_system_resolver() const;
    bool progress_check(uint32_t elapsed_ms);

    void port_set(int port);
    void servers_assign(const FlatVector<IP_Address>& list);
    void socket_close();
    // One query with its retries; a DNS result code.
    int query_run(int type, const String& name, DNS_ResponseList& list);
    // One exchange, with start the tick count at which the query began.
    int query_send(int type, const String& name, DNS_ResponseList& list, uint32_t start);

    // The address of a host, and the mail exchangers of a domain joined by ';' (dns_lookup.cpp).
    int host_resolve(const char* name, IP_Address& out);
    int mx_lookup(const char* domain, String& out);

    Socket socket { SocketKind::Udp };
    int timeout = 30000;
    FlatVector<IP_Address> servers;
    int server_rotation = 0;
    NetProgressCallback progress_callback = nullptr;
    void* progress_data = nullptr;
    IP_Address local_address;

private:
    int tcp_exchange(
        const String& query, const String& name, int type, DNS_ResponseList& list, uint32_t start);
    const IP_Address& server_next();
};

// Fills the list from the settings; true when any server was found.
bool dns_servers_load(FlatVector<IP_Address>& list);
// The servers of the system's resolver configuration (the "nameserver" lines of /etc/resolv.conf),
// read at most once an hour for the whole process; true when any was found.
bool dns_servers_from_system(FlatVector<IP_Address>& list);
// The servers written in a text; true when any was found.
bool dns_servers_from_text(const String& text, FlatVector<IP_Address>& list);
// For tests: the resolver configuration file to read (null restores /etc/resolv.conf); forgets the
// remembered detection.
void dns_resolv_conf_path_set(const char* path);

// A random 16-bit query id.
uint16_t dns_query_id_next();

// Resolves a host through a temporary resolver with the current settings, sending from local_address.
int dns_host_resolve(const char* name, IP_Address& out, const IP_Address& local_address);
// The mail exchangers through the system's resolver; the domain itself when it has none.
void dns_mx_query_system(const char* domain, String& out);
// For tests: the name server that the system resolver path asks instead of the configured ones (port 0
// restores the system's configuration).
void dns_system_resolver_server_set(const IP_Address& address, int port);
// The host names of an exchanger list, in order; empty parts dropped.
void mail_exchangers_split(const String& text, Deque<String>& list);
