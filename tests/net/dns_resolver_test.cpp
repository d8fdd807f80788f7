/*
 * Runs the resolver over real loopback sockets against DnsTestServer, whose handler decides what
 * each query gets back. A test checks the result code, the records and often the server's log,
 * which shows how many queries came and by which transport. The handlers run on the server's
 * thread, so whatever they use must be ready before the query starts. The last group covers where
 * server addresses come from: text, a configuration file and the settings. Those tests change
 * state shared by the whole process and put it back at their end.
 */
#include "dns_test_server.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/net_clock.h"
#include "framework/os/window/clock.h"
#include "net_test_support.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace dns_resolver_test {

namespace {

    // A resolver aimed at the test server only.
    struct ResolverFor {
        DNS_Resolver resolver;
        explicit ResolverFor(const DnsTestServer& server, int timeout_ms = 5000)
        {
            FlatVector<IP_Address> list;
            list.add(loopback_address());
            // This replaces the servers the constructor took from the settings, so the queries
            // stay on this machine. The port must be set too, as the test server runs on one
            // picked by the system.
            resolver.servers_assign(list);
            resolver.port_set(server.port());
            resolver.timeout = timeout_ms;
        }
    };

    // The last byte of the address marks the reply, so a test with several replies can tell which
    // one was accepted. The default flags 0x8180 mean a response without error.
    Bytes a_reply(const DnsQuery& query, uint8_t last, uint16_t flags = 0x8180)
    {
        return reply_to(query, flags).answer_a("", 192, 0, 2, last).bytes();
    }

    int resolve_a(DNS_Resolver& resolver, DNS_ResponseList& list, const char* name = "host.example")
    {
        return resolver.query_run(DNS_TYPE_A, String(name), list);
    }

} // namespace

TEST(DnsResolver, QueryIsAskedAndTheAnswerRead)
{
    DnsTestServer server([](const DnsQuery& query) { return std::vector<Bytes> { a_reply(query, 1) }; });
    ResolverFor fixture(server);
    DNS_ResponseList list;
    ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    ASSERT_EQ(list.records.count(), 1);
    EXPECT_TRUE(list.records.at(0)->address.equals(192, 0, 2, 1));
    std::vector<DnsQuery> queries = server.queries();
    // A good first answer must end the query, with no resend.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].name, "host.example");
    EXPECT_EQ(queries[0].type, 1);
    EXPECT_EQ(queries[0].bytes[2], 0x01); // recursion desired, nothing else
}

TEST(DnsResolver, EachQueryHasAFreshSourcePort)
{
    DnsTestServer server([](const DnsQuery& query) { return std::vector<Bytes> { a_reply(query, 1) }; });
    ResolverFor fixture(server);
    // The same resolver is used three times, so the port and id have to change with each query and
    // not just with each resolver.
    for (int i = 0; i < 3; ++i) {
        DNS_ResponseList list;
        ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    }
    std::set<uint16_t> ports;
    std::set<uint16_t> ids;
    for (const DnsQuery& query : server.queries()) {
        ports.insert(query.client_port);
        ids.insert(query.id);
    }
    // Random ports and ids: three equal draws would be a broken source, not chance.
    EXPECT_GT(ports.size(), 1u);
    EXPECT_GT(ids.size(), 1u);
}

TEST(DnsResolver, RepliesWithAWrongIdOrQuestionAreIgnored)
{
    // One query gets five datagrams: a wrong id, a wrong name, flags without the response bit,
    // three stray bytes, and at last the proper reply. Only the address ending in 4 may come out,
    // so each bad one has to be skipped without ending the wait.
    DnsTestServer server([](const DnsQuery& query) {
        DnsQuery other = query;
        other.id = uint16_t(query.id + 1);
        DnsQuery other_name = query;
        other_name.name = "elsewhere.example";
        Bytes not_a_response = a_reply(query, 5, 0x0100);
        return std::vector<Bytes> { a_reply(other, 2), a_reply(other_name, 3), not_a_response,
            Bytes { 1, 2, 3 }, a_reply(query, 4) };
    });
    ResolverFor fixture(server);
    DNS_ResponseList list;
    ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    ASSERT_EQ(list.records.count(), 1);
    EXPECT_TRUE(list.records.at(0)->address.equals(192, 0, 2, 4));
}

TEST(DnsResolver, ReplyFromAnotherPortIsIgnored)
{
    // The handler needs the server it is passed to, which does not exist yet. It captures this
    // pointer by reference and reads it only when a query arrives.
    DnsTestServer* self = nullptr;
    DnsTestServer server([&self](const DnsQuery& query) {
        // A forged reply with the right id and question, sent from another port, arrives first.
        self->send_from_other_port(query.client_port, a_reply(query, 66));
        return std::vector<Bytes> { a_reply(query, 7) };
    });
    // Must happen before the first query, or the handler would follow a null pointer.
    self = &server;
    ResolverFor fixture(server);
    DNS_ResponseList list;
    ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    // An address ending in 66 here would mean that the forged reply was taken.
    EXPECT_TRUE(list.records.at(0)->address.equals(192, 0, 2, 7));
}

TEST(DnsResolver, TruncatedReplyIsAskedAgainOverTcp)
{
    // 0x8380 is the usual 0x8180 with the truncation bit 0x0200 added. The UDP reply has no
    // answers, so the address ending in 8 can only have come over TCP.
    DnsTestServer server([](const DnsQuery& query) {
        if (!query.over_tcp)
            return std::vector<Bytes> { reply_to(query, 0x8380).bytes() };
        return std::vector<Bytes> { a_reply(query, 8) };
    });
    ResolverFor fixture(server);
    DNS_ResponseList list;
    ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    EXPECT_TRUE(list.records.at(0)->address.equals(192, 0, 2, 8));
    std::vector<DnsQuery> queries = server.queries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_FALSE(queries[0].over_tcp);
    EXPECT_TRUE(queries[1].over_tcp);
    // The second query is the same one repeated, id included.
    EXPECT_EQ(queries[1].id, queries[0].id);
}

TEST(DnsResolver, TcpAnswerToAnotherQuestionIsRefused)
{
    DnsTestServer server([](const DnsQuery& query) {
        if (!query.over_tcp)
            return std::vector<Bytes> { reply_to(query, 0x8380).bytes() };
        // By UDP a reply to another question is skipped and the wait goes on. Over TCP it ends the
        // query with an error, and its record must not reach the list.
        DnsQuery other = query;
        other.name = "elsewhere.example";
        return std::vector<Bytes> { a_reply(other, 9) };
    });
    ResolverFor fixture(server);
    DNS_ResponseList list;
    EXPECT_EQ(resolve_a(fixture.resolver, list), DNS_ERROR_INVALID_RESPONSE);
    EXPECT_EQ(list.records.count(), 0);
}

TEST(DnsResolver, TcpGoesToTheNextServerOfTheRotation)
{
    DnsTestServer server([](const DnsQuery& query) {
        if (!query.over_tcp)
            return std::vector<Bytes> { reply_to(query, 0x8380).bytes() };
        return std::vector<Bytes> { a_reply(query, 8) };
    });
    ResolverFor fixture(server);
    // Both entries are the same address, so the server's log cannot tell which was used. The
    // rotation counter is checked instead.
    FlatVector<IP_Address> two;
    two.add(loopback_address());
    two.add(loopback_address());
    fixture.resolver.servers_assign(two);
    DNS_ResponseList list;
    ASSERT_EQ(resolve_a(fixture.resolver, list), DNS_OK);
    EXPECT_EQ(fixture.resolver.server_rotation, 2); // the first server by UDP, the second by TCP
}

TEST(DnsResolver, TcpPeerClosingMidFrameTable)
{
    // Over TCP a message follows its length in two bytes. The first case sends one of those bytes.
    // The second announces 11 bytes, less than the 12 of a header, and does send them all. The
    // third announces 100 and sends 6.
    struct Case {
        const char* what;
        Bytes frame;
        int result;
    } cases[] = {
        { "closed inside the length", Bytes { 0 }, DNS_ERROR_FETCH_LENGTH },
        { "length below a header", Bytes { 0, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
            DNS_ERROR_SHORT_REPLY },
        { "closed inside the reply", Bytes { 0, 100, 0x12, 0x34, 0x81, 0x80, 0, 1 }, DNS_ERROR_FETCH },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes frame = c.frame;
        DnsTestServer server([frame](const DnsQuery& query) {
            if (!query.over_tcp)
                return std::vector<Bytes> { reply_to(query, 0x8380).bytes() };
            return std::vector<Bytes> { frame };
        });
        // The frames above carry their own length bytes, so the server must not add another pair
        // in front.
        server.tcp_unframed_set(true);
        ResolverFor fixture(server, 2000);
        DNS_ResponseList list;
        EXPECT_EQ(resolve_a(fixture.resolver, list), c.result);
    }
}

TEST(DnsResolver, TcpRefusedByEveryServerGives30)
{
    // The false argument leaves the server without a TCP listener, so each connection to its port
    // is refused.
    DnsTestServer server(
        [](const DnsQuery& query) { return std::vector<Bytes> { reply_to(query, 0x8380).bytes() }; }, false);
    ResolverFor fixture(server, 900);
    DNS_ResponseList list;
    EXPECT_EQ(resolve_a(fixture.resolver, list), DNS_ERROR_TCP_REFUSED);
    // Attempts 200 ms apart until less than 200 ms of the time-out are left.
    EXPECT_GE(server.query_count(), 3);
}

TEST(DnsResolver, ServerFailureEndsAfterThreeAttempts)
{
    // 0x8182 carries response code 2, server failure. It may pass, so the resolver asks again
    // before it reports the error.
    DnsTestServer server(
        [](const DnsQuery& query) { return std::vector<Bytes> { reply_to(query, 0x8182).bytes() }; });
    ResolverFor fixture(server);
    DNS_ResponseList list;
    EXPECT_EQ(resolve_a(fixture.resolver, list), DNS_ERROR_SERVER_FAILURE);
    EXPECT_EQ(server.query_count(), 3);
}

TEST(DnsResolver, SilentServerTimesOutAfterResending)
{
    DnsTestServer server([](const DnsQuery&) { return std::vector<Bytes> {}; });
    // The time-out falls half a second after the resend at 1 s, so a small delay does not change
    // the count.
    ResolverFor fixture(server, 1500);
    DNS_ResponseList list;
    EXPECT_EQ(resolve_a(fixture.resolver, list), DNS_ERROR_TIMEOUT);
    EXPECT_EQ(server.query_count(), 2); // at 0 s and at 1 s
}

TEST(DnsResolver, ProgressCallbackAborts)
{
    DnsTestServer server([](const DnsQuery&) { return std::vector<Bytes> {}; });
    ResolverFor fixture(server);
    int calls = 0;
    fixture.resolver.progress_data = &calls;
    // Returning true aborts the query. That happens only if the range is the time-out of 5000 ms
    // and no text is given. Otherwise the silent server would lead to a time-out and another
    // result code. The lambda captures nothing, so the counter comes in through progress_data.
    fixture.resolver.progress_callback = [](int64_t, int64_t range, const char* text, void* data) {
        ++*static_cast<int*>(data);
        return range == 5000 && text == nullptr;
    };
    DNS_ResponseList list;
    EXPECT_EQ(resolve_a(fixture.resolver, list), DNS_ERROR_ABORTED);
    EXPECT_EQ(calls, 1);
}

TEST(DnsResolver, NameAndServerChecksComeFirst)
{
    DNS_Resolver resolver;
    resolver.servers_assign(FlatVector<IP_Address>());
    DNS_ResponseList list;
    // There is no server either, so this result shows that the name is checked first.
    EXPECT_EQ(resolver.query_run(DNS_TYPE_A, String("a.b"), list), DNS_ERROR_INVALID_DOMAIN);
    EXPECT_EQ(resolver.query_run(DNS_TYPE_A, String("host.example"), list), DNS_ERROR_NO_SERVER);
    FlatVector<IP_Address> one;
    one.add(loopback_address());
    resolver.servers_assign(one);
    EXPECT_EQ(resolver.query_run(DNS_TYPE_A, String("a..example"), list), DNS_ERROR_INVALID_DOMAIN);
}

TEST(DnsServers, FromTextSkipsCommentLines)
{
    FlatVector<IP_Address> list;
    // Spaces, commas and line ends separate the addresses. The line starting with ";" is skipped
    // even with a space before it, and "bad" is dropped without making the call fail.
    EXPECT_TRUE(dns_servers_from_text(String("  10.0.0.1 , 10.0.0.2,\r\n ;10.0.0.3\r\n\r\nbad"), list));
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.at(0)->equals(10, 0, 0, 1));
    EXPECT_TRUE(list.at(1)->equals(10, 0, 0, 2));
    FlatVector<IP_Address> none;
    // False means that no address was found.
    EXPECT_FALSE(dns_servers_from_text(String("; nothing"), none));
}

TEST(DnsServers, SystemConfigurationIsReadOnceAnHour)
{
    // A clock moved by hand lets the test pass an hour without waiting.
    os::VirtualClock clock(1000);
    net_clock_install(&clock);
    char path[] = "/tmp/resolv_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream, so the text is on disk before the resolver code reads
        // it.
        std::ofstream file(path);
        file << "# comment\nsearch example\nnameserver 10.0.0.9\nnameserver ::1\nnameserver 10.0.0.9\n"
                "nameserver\t10.0.0.8\noptions ndots:1\n";
    }
    dns_resolv_conf_path_set(path);
    FlatVector<IP_Address> list;
    EXPECT_TRUE(dns_servers_from_system(list));
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.at(0)->equals(10, 0, 0, 9));
    EXPECT_TRUE(list.at(1)->equals(10, 0, 0, 8));

    {
        std::ofstream file(path);
        file << "nameserver 10.0.0.7\n";
    }
    FlatVector<IP_Address> again;
    EXPECT_TRUE(dns_servers_from_system(again));
    EXPECT_EQ(again.count(), 2); // remembered
    // 3,600,000 ms is exactly one hour, which is already enough for the file to be read again.
    clock.advance(3600000);
    FlatVector<IP_Address> later;
    EXPECT_TRUE(dns_servers_from_system(later));
    ASSERT_EQ(later.count(), 1);
    EXPECT_TRUE(later.at(0)->equals(10, 0, 0, 7));

    dns_resolv_conf_path_set(nullptr);
    // The clock is a local variable, so it must be uninstalled before the test returns.
    net_clock_install(nullptr);
    std::remove(path);
}

TEST(DnsServers, PortOutsideTheRangeMeans53)
{
    // 0 and 70000 are no usable port numbers and fall back to 53, while 5353 is kept.
    for (int port : { 0, 70000, 5353 }) {
        SCOPED_TRACE(port);
        DNS_Settings settings;
        settings.auto_detect = false;
        settings.address = "127.0.0.1";
        settings.port = port;
        // The resolver takes its servers and port in its constructor, so the settings have to be
        // in place first.
        dns_settings_set(settings);
        DNS_Resolver resolver;
        EXPECT_EQ(resolver.socket.remote_port, port == 5353 ? 5353 : 53);
        EXPECT_EQ(resolver.servers.count(), 1);
    }
    dns_settings_set(DNS_Settings());
}

} // namespace dns_resolver_test
