/*
 * Checks name resolution and network start-up without asking a real name server. A scripted lookup
 * replaces the system's and counts its calls, so a test can tell an answer from memory from a new
 * question. A virtual clock moves time by hand, which lets the expiry of remembered failures be
 * tested to the millisecond. Lookup, clock and memory of failed names outlive a single test, so
 * they are set up before and taken out after use.
 */
#include "framework/net/net_clock.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket.h"
#include "framework/net/socket_error.h"
#include "framework/os/window/clock.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <strings.h>

namespace network_startup_test {

namespace {

    // The scripted system lookup: counts its calls and answers by name.
    std::atomic<int> g_lookups { 0 };

    int scripted_lookup(const char* name, IP_Address& out)
    {
        ++g_lookups;
        size_t length = std::strlen(name);
        // The length test comes first, or a short name would make the pointer start before the
        // string.
        if (length >= 7 && strcasecmp(name + length - 7, ".nodata") == 0)
            return WSANO_DATA;
        if (strcasecmp(name, "nodata.example") == 0)
            return WSANO_DATA;
        if (std::strcmp(name, "unknown.example") == 0)
            return WSAHOST_NOT_FOUND;
        if (std::strcmp(name, "zero.example") == 0) {
            out = IP_Address();
            return 0;
        }
        out.bytes_set(192, 0, 2, 7);
        return 0;
    }

    class HostResolveOs : public ::testing::Test {
    protected:
        void SetUp() override
        {
            net_clock_install(&m_clock);
            host_lookup_os_install(scripted_lookup);
            // A failure remembered from an earlier test would answer without a lookup and spoil
            // the counts.
            host_resolve_os_memory_clear();
            g_lookups = 0;
        }
        void TearDown() override
        {
            host_lookup_os_install(nullptr);
            // m_clock dies with the fixture, so its pointer must not stay installed.
            net_clock_install(nullptr);
        }
        os::VirtualClock m_clock { 5000 };
    };

} // namespace

TEST_F(HostResolveOs, DottedTextNeedsNoLookup)
{
    IP_Address address;
    EXPECT_TRUE(host_resolve_os("10.0.0.1", address));
    EXPECT_TRUE(address.equals(10, 0, 0, 1));
    EXPECT_EQ(g_lookups, 0);
    // One trailing letter makes this a name, which goes to the lookup and gets the scripted
    // default address.
    EXPECT_TRUE(host_resolve_os("10.0.0.1x", address));
    EXPECT_EQ(g_lookups, 1);
}

TEST_F(HostResolveOs, EmptyNameIsInvalid)
{
    IP_Address address;
    EXPECT_FALSE(host_resolve_os("", address));
    EXPECT_EQ(winsock_error_get(), WSAEINVAL);
    EXPECT_EQ(g_lookups, 0);
}

TEST_F(HostResolveOs, NameWithoutAddressIsRememberedForSixtySeconds)
{
    IP_Address address;
    EXPECT_FALSE(host_resolve_os("nodata.example", address));
    EXPECT_EQ(winsock_error_get(), WSANO_DATA);
    EXPECT_EQ(g_lookups, 1);

    m_clock.advance(59999);
    // With the error cleared, the code checked next must have been set again by the remembered
    // answer.
    winsock_error_clear();
    EXPECT_FALSE(host_resolve_os("NoData.Example", address)); // other letter case, same entry
    EXPECT_EQ(winsock_error_get(), WSANO_DATA);
    EXPECT_EQ(g_lookups, 1);

    // The clock now stands at 65000, exactly 60000 after the failure at 5000: the entry has
    // expired and the lookup is asked again.
    m_clock.advance(1);
    EXPECT_FALSE(host_resolve_os("nodata.example", address));
    EXPECT_EQ(g_lookups, 2);
}

TEST_F(HostResolveOs, OtherFailuresAreNotRemembered)
{
    IP_Address address;
    EXPECT_FALSE(host_resolve_os("unknown.example", address));
    EXPECT_EQ(winsock_error_get(), WSAHOST_NOT_FOUND);
    EXPECT_FALSE(host_resolve_os("unknown.example", address));
    EXPECT_EQ(g_lookups, 2);
}

TEST_F(HostResolveOs, ZeroAddressCountsAsAFailure)
{
    IP_Address address;
    // The lookup itself reports success here; the all-zero address alone makes the call fail.
    EXPECT_FALSE(host_resolve_os("zero.example", address));
    EXPECT_TRUE(host_resolve_os("host.example", address));
    EXPECT_TRUE(address.equals(192, 0, 2, 7));
}

TEST_F(HostResolveOs, ManyFailedNamesAllStayRemembered)
{
    IP_Address address;
    // Enough failed names to make the table grow several times; each is asked once.
    char name[32];
    // The first round asks 300 times and the second not at all. The clock stands still, so no
    // entry can expire between them.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            std::snprintf(name, sizeof name, "n%d.nodata", i);
            (void)host_resolve_os(name, address);
        }
    }
    EXPECT_EQ(g_lookups, 300);
}

TEST(NetworkStartup, SecondCallReturnsTheFirstResult)
{
    // The local name goes to the scripted lookup: no test asks a real name server.
    host_lookup_os_install(scripted_lookup);
    // Later calls repeat the first result, so the scripted lookup has to be in place before the
    // first start-up in this process.
    EXPECT_EQ(network_startup(), NETWORK_STARTUP_OK);
    EXPECT_EQ(network_startup(), NETWORK_STARTUP_OK);
    host_lookup_os_install(nullptr);
    String name;
    local_host_name_get(name);
    EXPECT_FALSE(name.is_empty());
    IP_Address address;
    // The lookup is already taken out, so this address was kept from start-up.
    local_ip_address_get(address);
    EXPECT_TRUE(address.equals(192, 0, 2, 7));
    // A new socket aims at the local host until told otherwise.
    EXPECT_EQ(Socket().remote_address, address);
}

TEST(NetworkStartup, NoWebSessionOnThisSystem)
{
    EXPECT_EQ(internet_session_open(nullptr), 0);
    EXPECT_EQ(internet_session_open("agent"), 3);
}

} // namespace network_startup_test
