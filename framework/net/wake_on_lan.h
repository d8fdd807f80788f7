#pragma once

#include <cstdint>

// Wake-on-LAN: the magic packet (6 bytes 0xFF, the MAC address 16 times, then the optional 6-byte
// password) sent as one UDP broadcast.

inline constexpr int WAKE_ON_LAN_SENT = 0;
inline constexpr int WAKE_ON_LAN_NO_SOCKET = 1;
inline constexpr int WAKE_ON_LAN_NO_BROADCAST = 2;
inline constexpr int WAKE_ON_LAN_SEND_FAILED = 3;
inline constexpr int WAKE_ON_LAN_NO_ADAPTER = 4;

// Exactly 12 hexadecimal digits, two per byte; one separator ('-', '.' or ':') may stand before a
// byte, between bytes or after the last one. Null, empty or anything else fails.
bool mac_address_parse(const char* text, uint8_t out[6]);
// 1 to 6 characters: the bytes themselves, zero-filled; longer: 6 bytes written like a MAC address.
bool wake_on_lan_password_parse(const char* text, uint8_t out[6]);
// The network mask of the adapter with this IPv4 address (network byte order), or 0xFFFFFFFF (-1).
uint32_t adapter_netmask_get(uint32_t address);
// The packet: 102 bytes, or 108 with a password; returns the length.
int32_t wake_on_lan_packet_build(const uint8_t mac[6], const char* password, uint8_t out[108]);
// adapter: the adapter's address in network byte order, or 0 for none; broadcast: network byte order,
// 0xFFFFFFFF (-1) for 255.255.255.255 (or, with an adapter, its subnet's broadcast address). A result code.
int wake_on_lan_send(
    const uint8_t mac[6], uint32_t adapter, int port, const char* password, uint32_t broadcast);
const char* wake_on_lan_result_text(int code);
