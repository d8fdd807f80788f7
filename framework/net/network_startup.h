#pragma once

#include "framework/core/string.h"
#include "framework/net/ip_address.h"

#include <cstdint>

// Network start-up results.
inline constexpr int NETWORK_STARTUP_OK = 0;
inline constexpr int NETWORK_STARTUP_FAILED = 1;
inline constexpr int NETWORK_STARTUP_NO_ADDRESS = 3;
inline constexpr int NETWORK_STARTUP_NOT_IPV4 = 4;
inline constexpr int NETWORK_STARTUP_BAD_LENGTH = 5;
inline constexpr int NETWORK_STARTUP_NOT_RUN = 6;

// Learns the local host name and address once per process; later calls return the first result.
int network_startup();
// Looks the local host name up again; 0, 3, 4 or 5.
int local_ip_address_refresh();
void local_ip_address_get(IP_Address& out);
void local_host_name_get(String& out);

// The address of a host name through the system's resolver. Dotted text is answered without a lookup.
// A name without an address (11004) is remembered for 60 seconds and fails at once in that time. On
// failure the reason is left as the thread's network error (winsock_error_get).
bool host_resolve_os(const char* name, IP_Address& out);

// There is no WinInet session on Linux: the first call reports failure (0), later calls 3.
int internet_session_open(const char* agent);

// The system lookup behind host_resolve_os: the first IPv4 address of a name, or a network error code.
// Tests install a scripted one; null restores getaddrinfo.
using HostLookupFunction = int (*)(const char* name, IP_Address& out);
void host_lookup_os_install(HostLookupFunction lookup);
// Forgets every remembered failed name (for tests).
void host_resolve_os_memory_clear();

// The socket layer's system name calls (socket_lookup.cpp).
int socket_host_lookup(const char* name, IP_Address& out);
bool socket_host_name_get(String& out);
// The raw reply of the system's resolver to an MX query; false when it gave none.
bool socket_mx_query(const char* domain, String& reply);
