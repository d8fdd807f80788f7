/*
 * Turns the text of a MAC address and an optional password into bytes, lays them out as a wake-up
 * packet and sends it as one UDP broadcast. wake_on_lan_send drives the rest: it opens a socket,
 * may narrow the broadcast to the adapter's subnet through adapter_netmask_get, and has
 * wake_on_lan_packet_build fill the packet, which parses the password itself. Addresses stay in
 * network byte order throughout, and nothing is kept between calls.
 */
#include "framework/net/wake_on_lan.h"

#include "framework/core/number_text_internal.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool mac_address_parse(const char* text, uint8_t out[6])
{
    if (!text || !*text)
        return false;
    uint8_t bytes[6] = {};
    int digits = 0;
    bool after_separator = false;
    for (const char* p = text; *p; ++p) {
        const int value = number_text_internal::hex_value_or_minus(*p);
        if (value >= 0) {
            if (digits >= 12)
                return false;
            // The first digit of a pair moves up to make room for the second: "A5" gives 0x0A,
            // then 0xA5.
            bytes[digits / 2] = uint8_t(bytes[digits / 2] << 4 | value);
            ++digits;
            after_separator = false;
        } else if (*p == '-' || *p == '.' || *p == ':') {
            // A separator is accepted only at a byte boundary and not twice in a row, so "0-01"
            // fails with one digit read.
            if (digits % 2 != 0 || after_separator)
                return false;
            after_separator = true;
        } else {
            return false;
        }
    }
    if (digits != 12)
        return false;
    // out is written only here, so a failed parse leaves the caller's bytes as they were.
    std::memcpy(out, bytes, 6);
    return true;
}

bool wake_on_lan_password_parse(const char* text, uint8_t out[6])
{
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    // "abc" becomes 61 62 63 00 00 00 in hexadecimal; a text of seven or more characters has to
    // pass mac_address_parse.
    if (length <= 6) {
        std::memset(out, 0, 6);
        std::memcpy(out, text, length);
        return true;
    }
    return mac_address_parse(text, out);
}

uint32_t adapter_netmask_get(uint32_t address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0xFFFFFFFF;
    uint32_t mask = 0xFFFFFFFF;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        if (reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address) {
            mask = reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
            break;
        }
    }
    ::freeifaddrs(list);
    return mask;
}

int32_t wake_on_lan_packet_build(const uint8_t mac[6], const char* password, uint8_t out[108])
{
    std::memset(out, 0xFF, 6);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + 6 + 6 * i, mac, 6);
    uint8_t secret[6];
    // A null, empty or unreadable password counts as none: the packet then ends after the 16
    // addresses, 6 + 16 * 6 = 102 bytes.
    if (wake_on_lan_password_parse(password, secret)) {
        std::memcpy(out + 102, secret, 6);
        return 108;
    }
    return 102;
}

int wake_on_lan_send(
    const uint8_t mac[6], uint32_t adapter, int port, const char* password, uint32_t broadcast)
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0)
        return WAKE_ON_LAN_NO_SOCKET;
    int result = WAKE_ON_LAN_SENT;
    const int on = 1;
    if (::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        result = WAKE_ON_LAN_NO_BROADCAST;
    } else {
        if (adapter != 0) {
            sockaddr_in local {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = adapter;
            // The port stays 0, so the system picks the source port; an address that belongs to no
            // local adapter makes the bind fail.
            if (::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                result = WAKE_ON_LAN_NO_ADAPTER;
            else if (broadcast == 0xFFFFFFFF) {
                const uint32_t mask = adapter_netmask_get(adapter);
                if (mask != 0xFFFFFFFF)
                    broadcast = (adapter & mask) | ~mask;
            }
        }
        if (result == WAKE_ON_LAN_SENT) {
            uint8_t packet[108];
            const int32_t length = wake_on_lan_packet_build(mac, password, packet);
            sockaddr_in target {};
            target.sin_family = AF_INET;
            target.sin_addr.s_addr = broadcast;
            target.sin_port = htons(uint16_t(port));
            if (::sendto(
                    handle, packet, size_t(length), 0, reinterpret_cast<sockaddr*>(&target), sizeof target)
                != length)
                result = WAKE_ON_LAN_SEND_FAILED;
        }
    }
    ::close(handle);
    return result;
}

const char* wake_on_lan_result_text(int code)
{
    // The numbers are the values of the WAKE_ON_LAN_ constants; an unknown code gives an empty
    // text, not null.
    switch (code) {
    case 0:
        return "The Wake On LAN packet was successfully sent.";
    case 1:
        return "Failed to create the socket.";
    case 2:
        return "Failed to set the socket for broadcasting.";
    case 3:
        return "Failed to broadcast the Wake On LAN packet.";
    case 4:
        return "The specified network adapter doesn't exist.";
    default:
        return "";
    }
}
