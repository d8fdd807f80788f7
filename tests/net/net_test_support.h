#pragma once

#include "framework/net/ip_address.h"

// 127.0.0.1: every test talks to services on the loopback address only.
inline IP_Address loopback_address()
{
    IP_Address address;
    address.bytes_set(127, 0, 0, 1);
    return address;
}
