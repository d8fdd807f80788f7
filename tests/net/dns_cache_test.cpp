/*
 * Checks the host and mail exchanger caches: how long an entry stays fresh, which names and values
 * are kept, which entry gives way when the cache is full, and what a release does while a lock is
 * held. The caches are shared by the whole process, so the fixture empties them around each test.
 * It also installs a virtual clock, which lets hours pass without waiting. The last test works on
 * a hash table of its own and needs neither.
 */
#include "framework/net/dns_cache.h"
#include "framework/net/net_clock.h"
#include "framework/os/window/clock.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace dns_cache_test {

namespace {

    // Gives 10.0.0.last, so that a test can tell by one number which stored entry it got back.
    IP_Address address_of(uint8_t last)
    {
        IP_Address address;
        address.bytes_set(10, 0, 0, last);
        return address;
    }

    class DnsCache : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The clock comes first, so that whatever is stored afterwards is dated by it and not
            // by real time.
            net_clock_install(&m_clock);
            dns_caches_release();
        }
        void TearDown() override
        {
            dns_caches_release();
            net_clock_install(nullptr);
        }
        os::VirtualClock m_clock { 1000 };
    };

} // namespace

TEST_F(DnsCache, HostIsFreshForJustUnderAnHour)
{
    dns_host_cache_store("host.example", address_of(1));
    IP_Address found;
    // An hour is 3600000 ms: at 3599999 the entry is still fresh, and one more millisecond makes
    // it stale.
    m_clock.advance(3599999);
    EXPECT_TRUE(dns_host_cache_find("host.example", found, false));
    EXPECT_EQ(found, address_of(1));
    m_clock.advance(1);
    EXPECT_FALSE(dns_host_cache_find("host.example", found, false));
    // Eleven hours old by now, the entry is still there: true as the last argument accepts a stale
    // one.
    m_clock.advance(10 * 3600000);
    EXPECT_TRUE(dns_host_cache_find("host.example", found, true));
}

TEST_F(DnsCache, AgeSurvivesAWrapOfTheTickCounter)
{
    m_clock.advance(0xFFFFFFFFull - 1000 - 10); // ten milliseconds before the 32-bit counter wraps
    dns_host_cache_store("wrap.example", address_of(2));
    // The age now spans the wrap: a 32-bit counter stored at 4294967285 reads 3599988 here, less
    // than at the store, yet the age must come out as 3599999.
    m_clock.advance(3599999);
    IP_Address found;
    EXPECT_TRUE(dns_host_cache_find("wrap.example", found, false));
    m_clock.advance(1);
    EXPECT_FALSE(dns_host_cache_find("wrap.example", found, false));
}

TEST_F(DnsCache, LettersCaseSharesOneEntry)
{
    dns_host_cache_store("Host.Example", address_of(3));
    IP_Address found;
    EXPECT_TRUE(dns_host_cache_find("HOST.example", found, false));
    EXPECT_EQ(found, address_of(3));
}

TEST_F(DnsCache, NameLengthAndZeroAddressRules)
{
    // 94 letters and ".com" make 98 characters, the longest name kept; the "b" in front makes 99,
    // which is not stored.
    std::string name98(94, 'a');
    name98 += ".com";
    std::string name99 = "b" + name98;
    dns_host_cache_store(name98.c_str(), address_of(4));
    dns_host_cache_store(name99.c_str(), address_of(5));
    // A zero address and an empty name are not stored either. The finds below accept stale
    // entries, so a miss means that nothing is there.
    dns_host_cache_store("zero.example", IP_Address());
    dns_host_cache_store("", address_of(6));
    IP_Address found;
    EXPECT_TRUE(dns_host_cache_find(name98.c_str(), found, true));
    EXPECT_FALSE(dns_host_cache_find(name99.c_str(), found, true));
    EXPECT_FALSE(dns_host_cache_find("zero.example", found, true));
    EXPECT_FALSE(dns_host_cache_find("", found, true));
    dns_mx_cache_store("empty.example", String());
    String list;
    EXPECT_FALSE(dns_mx_cache_find("empty.example", list, true));
}

TEST_F(DnsCache, OldestUnusedEntryIsDroppedFirst)
{
    char name[32];
    // Fills the cache exactly, h0 being the oldest; the remainder keeps the last address byte
    // between 1 and 250.
    for (int i = 0; i < DNS_CACHE_ENTRIES_MAX; ++i) {
        std::snprintf(name, sizeof name, "h%d.example", i);
        dns_host_cache_store(name, address_of(uint8_t(i % 250 + 1)));
    }
    IP_Address found;
    // A stale lookup still counts as a use: h1 moves to the recent end.
    m_clock.advance(3600000);
    EXPECT_FALSE(dns_host_cache_find("h1.example", found, false));
    dns_host_cache_store("newest.example", address_of(7)); // the 2,501st name
    // h0 was the oldest and gave way; h1 would have been next without the lookup above.
    EXPECT_FALSE(dns_host_cache_find("h0.example", found, true));
    EXPECT_TRUE(dns_host_cache_find("h1.example", found, true));
    EXPECT_TRUE(dns_host_cache_find("h2.example", found, true)); // h2 is used too; h3 is now the oldest
    dns_host_cache_store("newer.example", address_of(8));
    EXPECT_FALSE(dns_host_cache_find("h3.example", found, true));
    EXPECT_TRUE(dns_host_cache_find("h2.example", found, true));
}

TEST_F(DnsCache, MailExchangerListsAreCachedByDomain)
{
    dns_mx_cache_store("Example.com", String("a.example.com;b.example.com"));
    String list;
    EXPECT_TRUE(dns_mx_cache_find("example.COM", list, false));
    EXPECT_STREQ(list.data(), "a.example.com;b.example.com");
}

TEST_F(DnsCache, ReleaseSkipsACacheWhoseLockIsHeld)
{
    dns_host_cache_store("host.example", address_of(9));
    dns_mx_cache_store("example.com", String("mx.example.com"));
    // The lock is taken on another thread and stays held after that thread has ended, so the
    // release below meets a lock that this thread does not own.
    std::thread holder([] { dns_host_cache_lock_for_test(true); });
    holder.join();
    EXPECT_TRUE(dns_caches_release()); // the exchanger cache held an entry
    std::thread releaser([] { dns_host_cache_lock_for_test(false); });
    releaser.join();
    IP_Address found;
    String list;
    // The host entry outlived the release because its cache was skipped, while the exchanger list
    // is gone.
    EXPECT_TRUE(dns_host_cache_find("host.example", found, false));
    EXPECT_FALSE(dns_mx_cache_find("example.com", list, true));
    // True tells that the clear removed something; the second call finds the cache empty and gives
    // false.
    EXPECT_TRUE(dns_host_cache_clear());
    EXPECT_FALSE(dns_host_cache_clear());
}

// "a" is stored before "b", so finding it moves it to the end and reports the move. A second find
// leaves it where it is and reports none, and an unknown key gives null.
TEST(DnsCacheFind, MovesTheEntryToTheRecentEnd)
{
    HashTable<int, String> table;
    table.set_bucket_count(7);
    table.set(String("a"), 1);
    table.set(String("b"), 2);
    bool moved = false;
    int* value = dns_cache_find(table, String("a"), &moved);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(*table.last(), 1);
    EXPECT_NE(dns_cache_find(table, String("a"), &moved), nullptr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(dns_cache_find(table, String("c"), &moved), nullptr);
}

} // namespace dns_cache_test
