#pragma once

#include "framework/core/string.h"

#include <cstdint>

// Proxy settings of a Socket. Version 0 means no proxy; otherwise the SOCKS version byte sent and
// expected back (5). Only the CONNECT command is used; user name and password follow RFC 1929.
struct SOCKS_Proxy {
    int version = 0;
    String proxy_host;
    String destination_host; // dotted IPv4 text or a name
    int proxy_port = 0;
    int destination_port = 0;
    String user_name; // empty: no authentication
    String password;
};

// The byte channel a SOCKS5 negotiation runs over: a connected Socket, or a scripted one in tests.
class SocksChannel {
public:
    virtual ~SocksChannel() = default;
    virtual bool send(const void* bytes, int32_t length) = 0;
    // Exactly length bytes, or false.
    virtual bool receive_exact(void* buffer, int32_t length) = 0;
    // The code and text of the last failure, for the messages.
    virtual int error_code() = 0;
    virtual String error_description() = 0;
};

// Runs the negotiation; on failure the reason is left in message (the texts below are the user's).
bool socks5_negotiate(const SOCKS_Proxy& proxy, SocksChannel& channel, String& message);
