/*
 * Tests the record of a machine's public address and host name as seen from a local address, and
 * the file-backed cache of such records. A lookup answers from the file while the entry is fresh
 * and otherwise asks the echo page, played here by a scripted local HTTP server. The request count
 * shows which of the two happened. The path and the echo page have to be set before the first
 * lookup, and temporary folders keep the cache files apart.
 */
#include "framework/net/external_ip.h"
#include "framework/platform/std_text_internal.h"
#include "http_test_server.h"
#include "net_test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace external_ip_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    DateTime date_of(const char* text)
    {
        DateTime value;
        value.parse(text, false);
        return value;
    }

    std::string file_text(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The length is computed from the body, so the client can tell where the reply ends without
    // waiting for a close.
    std::string ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

} // namespace

TEST(ExternalIP, LinesRoundTripAndBadLinesAreRejected)
{
    ExternalIP entry;
    entry.public_address = "198.51.100.7";
    // The value holds the separators of the file format and what looks like a second record, to
    // show that escaping keeps it inside one field.
    entry.host_name = "gw,evil\r\n1.2.3.4,x,y,2026/01/01 00:00:00";
    entry.fetched = date_of("2026/03/04 05:06:07");
    String line;
    entry.line_get(line);
    // 0.0.0.0 is an empty first field; a comma or line break in a value cannot add fields or lines.
    EXPECT_EQ(std_of(line),
        ",198.51.100.7,gw%2Cevil%0D%0A1.2.3.4%2Cx%2Cy%2C2026/01/01 00:00:00,2026/03/04 05:06:07");
    ExternalIP back;
    ASSERT_TRUE(external_ip_line_parse(line, back));
    EXPECT_TRUE(back.local_address.is_zero());
    EXPECT_EQ(std_of(back.host_name), std_of(entry.host_name));
    EXPECT_EQ(back.fetched.seconds_between(entry.fetched), 0);
    // In turn: a field too few, a field too many, an address part above 255 and an unreadable
    // date.
    const char* bad[] = {
        "10.0.0.1,1.2.3.4,2026/01/01 00:00:00",
        "10.0.0.1,1.2.3.4,h,2026/01/01 00:00:00,extra",
        "10.0.0.999,1.2.3.4,h,2026/01/01 00:00:00",
        "10.0.0.1,1.2.3.4,h,not a date",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(external_ip_line_parse(text, back));
    }
}

TEST(ExternalIP, FreshForADayToTheSecond)
{
    ExternalIP entry;
    entry.fetched = date_of("2026/01/01 10:00:00");
    // Exactly 24 hours is still fresh; one second more is stale.
    EXPECT_FALSE(entry.is_stale_at(date_of("2026/01/02 10:00:00")));
    EXPECT_TRUE(entry.is_stale_at(date_of("2026/01/02 10:00:01")));
    EXPECT_FALSE(entry.is_stale_at(date_of("2025/12/31 10:00:00"))); // fetched in the future: fresh
}

TEST(ExternalIP, CacheAnswersFreshEntriesFetchesStaleOnesAndStopsAfterAFailure)
{
    TemporaryFolder folder;
    const std::string path = folder.path() + "/external_ips.dat";
    DateTime recent = DateTime::now_utc();
    // The lookup goes by the real clock, so the fresh entry is dated relative to now; a fixed date
    // would go stale.
    recent.add_hours(-1);
    const std::string stored = ",203.0.113.1,cached.example," + std_of(recent.format("yy/mm/dd HH:ii:ss"))
        + "\r\n127.0.0.1,203.0.113.2,old.example,2020/01/01 00:00:00\r\nbroken line\r\n";
    std::ofstream(path, std::ios::binary) << stored;
    // The first reply renews the stale entry and the second makes the next fetch fail.
    HttpTestServer server({ ok("<p>Your IP address: 203.0.113.9 \r\nYour host name: \r\n"),
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" });
    {
        // The cache lives in this block because the renewed entry is written when it is destroyed,
        // and the file is read back after that.
        ExternalIP_Cache cache;
        cache.path = string_of(path);
        cache.echo_page = string_of(server.url("/whoami.php"));
        // A default address is all zeros and matches the entry whose first field is empty.
        const ExternalIP* fresh = cache.lookup(IP_Address());
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(std_of(fresh->host_name), "cached.example");
        EXPECT_TRUE(server.requests().empty());
        cache.save(); // nothing changed: the file stays as it was
        EXPECT_EQ(file_text(path), stored);
        // The stale entry is fetched again from the local address: an empty host name is stored.
        const ExternalIP* renewed = cache.lookup(loopback_address());
        ASSERT_NE(renewed, nullptr);
        EXPECT_EQ(std_of(renewed->public_address), "203.0.113.9");
        EXPECT_EQ(std_of(renewed->host_name), "");
        server.wait_served(1);
        EXPECT_EQ(server.requests()[0].rfind("GET /whoami.php HTTP/1.1\r\n", 0), 0u);
        // A failed fetch: nothing for another address, and no further request.
        IP_Address other;
        other.bytes_set(127, 0, 0, 2);
        EXPECT_EQ(cache.lookup(other), nullptr);
        IP_Address third;
        third.bytes_set(127, 0, 0, 3);
        EXPECT_EQ(cache.lookup(third), nullptr);
        server.wait_served(2);
        EXPECT_EQ(server.requests().size(), 2u);
    }
    // Saved at the end: the good lines in their order, the renewed one changed, the broken one gone.
    const std::string saved = file_text(path);
    EXPECT_EQ(saved.rfind(",203.0.113.1,cached.example,", 0), 0u);
    EXPECT_NE(saved.find("\r\n127.0.0.1,203.0.113.9,,"), std::string::npos);
    EXPECT_EQ(saved.find("broken"), std::string::npos);
}

TEST(ExternalIP, HostNameFallsBackToThePublicAddress)
{
    TemporaryFolder folder;
    HttpTestServer server({ ok("Your host name: \nYour IP address: 192.0.2.44\n") });
    // external_host_name_get takes no cache argument, so the path and the page are set on the
    // shared cache it uses.
    ExternalIP_Cache& cache = external_ip_cache();
    cache.path = string_of(folder.path() + "/external_ips.dat");
    cache.echo_page = string_of(server.url("/whoami.php"));
    String name;
    ASSERT_TRUE(external_host_name_get(IP_Address(), name));
    EXPECT_EQ(std_of(name), "192.0.2.44");
    cache.save();
    // The stored host name stays empty: the address is put in its place in the answer, not in the
    // file.
    EXPECT_EQ(file_text(folder.path() + "/external_ips.dat").rfind(",192.0.2.44,,", 0), 0u);
}

} // namespace external_ip_test
