/*
 * Checks name and mail exchanger lookups from the call down to the query on the wire. The first
 * tests aim the framework's own client at a scripted loopback server and replace the system lookup
 * by a function, so each test can tell from the address or the query count whether the cache, the
 * server or the system answered. The later ones run a real dnsmasq as a child process on a free
 * port. Settings, caches, clock and lookup function are global, so the fixtures set them before
 * each test and put them back after it.
 */
#include "dns_test_server.h"
#include "framework/net/dns_cache.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/net_clock.h"
#include "framework/net/network_startup.h"
#include "framework/net/socket_error.h"
#include "framework/os/window/clock.h"
#include "net_test_support.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dns_lookup_test {

namespace {

    // Counts the calls of the scripted system lookup since set-up.
    std::atomic<int> g_os_lookups { 0 };
    // The error the scripted system lookup returns; 0 makes it succeed.
    std::atomic<int> g_os_answer { 0 };

    int scripted_os_lookup(const char*, IP_Address& out)
    {
        ++g_os_lookups;
        if (g_os_answer != 0)
            return g_os_answer;
        out.bytes_set(198, 51, 100, 1);
        return 0;
    }

    // Lookups through the framework's own client, aimed at one loopback server; the system lookup is
    // scripted so that nothing leaves the machine.
    class DnsLookup : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Entries left by an earlier test would answer in place of the server and spoil the
            // query counts.
            dns_caches_release();
            host_lookup_os_install(scripted_os_lookup);
            host_resolve_os_memory_clear();
            g_os_lookups = 0;
            g_os_answer = 0;
        }
        void TearDown() override
        {
            host_lookup_os_install(nullptr);
            // The virtual clocks are locals of the tests and already gone here, so the pointer is
            // dropped before the caches are released.
            net_clock_install(nullptr);
            dns_settings_set(DNS_Settings());
            dns_caches_release();
        }
        static void own_client_at(int port, bool use_os_dns = false)
        {
            DNS_Settings settings;
            settings.auto_detect = false;
            settings.use_os_dns = use_os_dns;
            settings.address = "127.0.0.1";
            settings.port = port;
            settings.timeout_ms = 3000;
            dns_settings_set(settings);
        }
    };

    std::vector<Bytes> answer_hosts(const DnsQuery& query)
    {
        if (query.type == 15) {
            // The higher preference number is sent first, so the right order can only come from
            // sorting.
            if (query.name == "sorted.example")
                return { reply_to(query)
                             .answer_mx(20, "b.sorted.example")
                             .answer_mx(10, "a.sorted.example")
                             .bytes() };
            if (query.name == "nowhere.example")
                return { reply_to(query).answer_mx(10, "dev.null").answer_mx(20, "localhost").bytes() };
            return { reply_to(query).bytes() }; // no answers
        }
        return { reply_to(query).answer_a("", 203, 0, 113, 5).bytes() };
    }

} // namespace

TEST_F(DnsLookup, LocalNamesAndDottedTextNeedNoQuery)
{
    DnsTestServer server(answer_hosts);
    own_client_at(server.port());
    IP_Address address;
    EXPECT_EQ(dns_host_resolve("LocalHost", address, IP_Address()), DNS_OK);
    EXPECT_TRUE(address.equals(127, 0, 0, 1));
    EXPECT_EQ(dns_host_resolve("127.0.0.2", address, IP_Address()), DNS_OK);
    EXPECT_TRUE(address.equals(127, 0, 0, 2));
    EXPECT_EQ(dns_host_resolve("0.0.0.0", address, IP_Address()), DNS_OK); // typed by the user: as given
    EXPECT_TRUE(address.is_zero());
    EXPECT_EQ(server.query_count(), 0);
    // Begins like a dotted address but is a name, so it must reach the server as the first query.
    EXPECT_EQ(dns_host_resolve("10.0.0.1a.example", address, IP_Address()), DNS_OK);
    EXPECT_TRUE(address.equals(203, 0, 113, 5));
    EXPECT_EQ(server.query_count(), 1);
}

TEST_F(DnsLookup, OwnClientUsesFreshCacheEntriesOnly)
{
    DnsTestServer server(answer_hosts);
    own_client_at(server.port());
    os::VirtualClock clock(1000);
    net_clock_install(&clock);
    IP_Address cached;
    cached.bytes_set(192, 0, 2, 50);
    // The cached address differs from the server's, so the result shows which of the two answered.
    dns_host_cache_store("cached.example", cached);
    clock.advance(59 * 60000);
    IP_Address address;
    EXPECT_EQ(dns_host_resolve("cached.example", address, IP_Address()), DNS_OK);
    EXPECT_EQ(address, cached);
    EXPECT_EQ(server.query_count(), 0);
    // 59 and 2 minutes make 61, past the hour: the own client asks the server again rather than
    // use the stale entry.
    clock.advance(2 * 60000);
    EXPECT_EQ(dns_host_resolve("cached.example", address, IP_Address()), DNS_OK);
    EXPECT_TRUE(address.equals(203, 0, 113, 5));
    EXPECT_EQ(server.query_count(), 1);
}

TEST_F(DnsLookup, SystemLookupFallsBackToAStaleCacheEntry)
{
    own_client_at(53, true);
    os::VirtualClock clock(1000);
    net_clock_install(&clock);
    IP_Address address;
    EXPECT_EQ(dns_host_resolve("old.example", address, IP_Address()), DNS_OK);
    EXPECT_TRUE(address.equals(198, 51, 100, 1));
    // Two hours make the entry from the first lookup stale, so only the fallback can still use it.
    clock.advance(2 * 3600000);
    g_os_answer = WSATRY_AGAIN; // the network is down
    IP_Address again;
    // The scripted lookup now fails without writing an address, so the old address can only come
    // from the cache.
    EXPECT_EQ(dns_host_resolve("old.example", again, IP_Address()), DNS_OK);
    EXPECT_EQ(again, address);
}

TEST_F(DnsLookup, SystemLookupFailuresBecomeDnsCodes)
{
    own_client_at(53, true);
    // The system's error code alone does not decide the result: the same "host not found" becomes
    // "no such domain" for missing.example but "invalid domain" for bad_name.x1, where the name
    // itself is at fault.
    struct Case {
        int error;
        const char* name;
        int result;
    } cases[] = {
        { WSAETIMEDOUT, "slow.example", DNS_ERROR_TIMEOUT },
        { WSAHOST_NOT_FOUND, "missing.example", DNS_ERROR_NO_SUCH_DOMAIN },
        { WSAHOST_NOT_FOUND, "bad_name.x1", DNS_ERROR_INVALID_DOMAIN },
        { WSANO_RECOVERY, "broken.example", DNS_ERROR_NO_INFORMATION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_os_answer = c.error;
        IP_Address address;
        EXPECT_EQ(dns_host_resolve(c.name, address, IP_Address()), c.result);
    }
}

TEST_F(DnsLookup, EmptyServerListUsesTheSystem)
{
    // No server address is set, so the system lookup is used although use_os_dns is false; the
    // count of 1 shows it.
    DNS_Settings settings;
    settings.auto_detect = false;
    settings.use_os_dns = false;
    dns_settings_set(settings);
    IP_Address address;
    EXPECT_EQ(dns_host_resolve("system.example", address, IP_Address()), DNS_OK);
    EXPECT_EQ(g_os_lookups, 1);
}

TEST_F(DnsLookup, MailExchangersSortedAndFiltered)
{
    DnsTestServer server(answer_hosts);
    own_client_at(server.port());
    DNS_Resolver resolver;
    // Preference 10 comes before 20. The entries dev.null and localhost are dropped, and a domain
    // left with no exchanger, or given none, becomes its own.
    struct Case {
        const char* domain;
        const char* list;
    } cases[] = {
        { "sorted.example", "a.sorted.example;b.sorted.example" },
        { "nowhere.example", "nowhere.example" },
        { "nomx.example", "nomx.example" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        String list;
        EXPECT_EQ(resolver.mx_lookup(c.domain, list), DNS_OK);
        EXPECT_STREQ(list.data(), c.list);
        // The list is cached in its final form, also when it is only the domain itself.
        String cached;
        EXPECT_TRUE(dns_mx_cache_find(c.domain, cached, false));
        EXPECT_STREQ(cached.data(), c.list);
    }
    String again;
    EXPECT_EQ(resolver.mx_lookup("Sorted.Example", again), DNS_OK);
    EXPECT_EQ(server.query_count(), 3); // the last one came from the cache
}

TEST_F(DnsLookup, InternationalNameIsAskedInItsAsciiForm)
{
    DnsTestServer server(answer_hosts);
    own_client_at(server.port());
    IP_Address address;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "c" of "cher" would become part of \xfc, the Latin-1 u with two dots.
    EXPECT_EQ(dns_host_resolve("b\xfc"
                               "cher.example",
                  address, IP_Address()),
        DNS_OK);
    ASSERT_EQ(server.query_count(), 1);
    EXPECT_EQ(server.queries()[0].name, "xn--bcher-kva.example");
    // The cache entry is filed under the ASCII form too, not under the name as typed.
    IP_Address cached;
    EXPECT_TRUE(dns_host_cache_find("xn--bcher-kva.example", cached, false));
}

TEST(MailExchangers, SplitDropsEmptyParts)
{
    Deque<String> list;
    // The empty parts between the two semicolons and after the last one are dropped, while the
    // blank before c.example stays.
    mail_exchangers_split(String("a.example;;b.example; c.example;"), list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_STREQ(list.at(0)->data(), "a.example");
    EXPECT_STREQ(list.at(2)->data(), " c.example");
}

namespace {

    // dnsmasq in the foreground on a free loopback port, answering from a small hosts file and its
    // --mx-host options; stopped when the object goes.
    class Dnsmasq {
    public:
        // Writes the hosts file, then tries up to eight ports. When a step fails the process id
        // stays -1, which started() reports, as a constructor has no result to return.
        Dnsmasq()
        {
            // mkdtemp writes the name it chose over the six X, so this must be an array that can
            // be changed.
            char folder[] = "/tmp/dnsmasq_testXXXXXX";
            if (!mkdtemp(folder))
                return;
            m_folder = folder;
            // mkdtemp makes the folder for its owner alone; these modes let a dnsmasq under
            // another user id read the hosts file as well.
            chmod(folder, 0755);
            m_hosts = m_folder + "/hosts";
            {
                // The block closes the stream, so the file is complete on disk before dnsmasq is
                // started.
                std::ofstream hosts(m_hosts);
                hosts << "192.0.2.25 mail.tembrola.test\n192.0.2.26 backup.tembrola.test\n192.0.2.80 "
                         "www.tembrola.test\n";
            }
            chmod(m_hosts.c_str(), 0644);
            // The free port can be taken by another process before dnsmasq binds it (dnsmasq also needs
            // it for TCP): a dnsmasq that exits instead of holding its port is started again on another.
            for (int attempt = 0; attempt < 8 && m_pid < 0; ++attempt) {
                m_port = free_port();
                if (m_port == 0)
                    break;
                const pid_t child = start(m_port);
                // When this fails the child has already ended and been waited for, so the next
                // attempt leaves no process behind.
                if (child > 0 && holds_port(child, m_port))
                    m_pid = child;
            }
        }
        ~Dnsmasq()
        {
            // The test matters: kill with -1 would signal every process this user may signal.
            if (m_pid > 0) {
                kill(m_pid, SIGTERM);
                int status = 0;
                // Waiting removes the ended child from the process table and makes sure it is gone
                // before its files are.
                waitpid(m_pid, &status, 0);
            }
            // The file goes first, since rmdir removes only an empty folder.
            if (!m_hosts.empty())
                std::remove(m_hosts.c_str());
            if (!m_folder.empty())
                rmdir(m_folder.c_str());
        }
        bool started() const { return m_pid > 0; }
        int port() const { return m_port; }

    private:
        // dnsmasq in the foreground on the port; its process id.
        pid_t start(int port_number) const
        {
            std::string port = "--port=" + std::to_string(port_number);
            std::string hosts = "--addn-hosts=" + m_hosts;
            // The machine's own configuration, resolver list and hosts file are shut out, so the
            // answers come from the options here alone. backup is named before mail although its
            // preference is the weaker one, which leaves the order to the client. execvp needs the
            // null at the end.
            const char* argv[] = { "dnsmasq", "--no-daemon", "--conf-file=/dev/null", port.c_str(),
                "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts", hosts.c_str(),
                "--mx-host=tembrola.test,backup.tembrola.test,20",
                "--mx-host=tembrola.test,mail.tembrola.test,10", "--log-facility=/dev/null", nullptr };
            // The child ends with this process, also when a failed test aborts before the destructor runs.
            pid_t parent = getpid();
            pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                // Had the parent ended between fork and prctl, no signal would ever come; the
                // changed parent id shows that case.
                if (getppid() != parent)
                    _exit(1);
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execvp("dnsmasq", const_cast<char**>(argv));
                // Reached only when execvp fails, for example without dnsmasq installed. _exit
                // skips the exit handlers and the buffered output copied from the test process;
                // holds_port then sees the child ended.
                _exit(127);
            }
            return child;
        }
        // Waits until the child holds the port, for UDP and TCP, or has ended; true when it holds it. The
        // port's holder is found among the child's own sockets: a bind of our own that is refused would
        // also be refused while another process that took the free port first holds it, and dnsmasq, which
        // binds UDP first, ends when it cannot have the TCP port too.
        static bool holds_port(pid_t child, int port_number)
        {
            // Looks every 10 ms, up to 1000 times, so the waits add up to ten seconds.
            for (int waited = 0; waited < 10000; waited += 10) {
                int status = 0;
                // With WNOHANG the call returns 0 while the child runs, and its id once it has
                // ended, which also clears it away.
                if (waitpid(child, &status, WNOHANG) == child)
                    return false;
                if (socket_of_child_on(child, port_number, "/proc/net/udp")
                    && socket_of_child_on(child, port_number, "/proc/net/tcp"))
                    return true;
                usleep(10000);
            }
            // The child runs but never got the port: it is stopped and waited for, as the caller
            // forgets its id.
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            return false;
        }
        // Whether one of the child's open sockets is an IPv4 socket on the port in the table given.
        static bool socket_of_child_on(pid_t child, int port_number, const char* sockets)
        {
            // Two steps: the links in the child's fd folder give the inode numbers of its sockets,
            // then the kernel's table is searched for a line with the port and one of those
            // numbers.
            std::set<std::string> inodes;
            std::error_code error;
            const std::string fds = "/proc/" + std::to_string(child) + "/fd";
            // With the error code a folder that cannot be opened gives an empty range instead of
            // an exception.
            for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
                // A descriptor may be closed between listing and reading; the error then skips it.
                // A socket's link reads socket:[12345]: 8 characters stand before the number, and
                // of the 14 in all, 14 - 9 = 5 are the number.
                const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
                if (!error && target.rfind("socket:[", 0) == 0)
                    inodes.insert(target.substr(8, target.size() - 9));
            }
            std::ifstream table(sockets);
            std::string line;
            std::getline(table, line); // the heading
            while (std::getline(table, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
                // The columns are separated by blanks and the inode is the tenth, so the ones
                // before it are read only to get there.
                fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout
                    >> inode;
                const size_t colon = local.find(':');
                // The local address is written in hex as address:port, so 0100007F:1F90 is port
                // 8080. Inodes are compared as text.
                if (colon != std::string::npos
                    && std::stoi(local.substr(colon + 1), nullptr, 16) == port_number && inodes.count(inode))
                    return true;
            }
            return false;
        }
        // A free UDP port on the loopback address, or 0 when there is none to be had, at which the
        // constructor gives up.
        static int free_port()
        {
            Socket probe(SocketKind::Udp);
            if (!probe.create())
                return 0;
            // Binding to port 0 lets the system choose; the choice is read back below.
            probe.local_port = 0;
            if (!probe.bind_to(loopback_address()))
                return 0;
            int port = 0;
            probe.local_address_get(nullptr, &port);
            return port;
        }

        // -1 while no dnsmasq runs; the start loop and the destructor both depend on it.
        pid_t m_pid = -1;
        int m_port = 0;
        std::string m_folder;
        std::string m_hosts;
    };

} // namespace

// Lookups against a running dnsmasq. Set-up waits for it through the own client: the resolver re-sends
// while dnsmasq starts, so the first answer also tells that it is ready.
class DnsmasqLookup : public DnsLookup {
protected:
    void SetUp() override
    {
        // The base comes first, as it empties the caches and resets what the lookups below depend
        // on.
        DnsLookup::SetUp();
        ASSERT_TRUE(m_dnsmasq.started());
        own_client_at(m_dnsmasq.port());
        DNS_Resolver resolver;
        // Ten seconds leave dnsmasq time to start answering after it has bound its port.
        resolver.timeout = 10000;
        IP_Address address;
        ASSERT_EQ(resolver.host_resolve("www.tembrola.test", address), DNS_OK);
        EXPECT_TRUE(address.equals(192, 0, 2, 80));
    }
    void TearDown() override
    {
        // Undoes the server the system resolver test sets, so that later tests do not ask a
        // dnsmasq that has ended.
        dns_system_resolver_server_set(IP_Address(), 0);
        DnsLookup::TearDown();
    }
    // As a member it starts before SetUp and ends after TearDown, with a new process for each
    // test.
    Dnsmasq m_dnsmasq;
};

TEST_F(DnsmasqLookup, AnswersHostAndMailQueriesThroughTheOwnClient)
{
    DNS_Resolver resolver;
    String list;
    ASSERT_EQ(resolver.mx_lookup("tembrola.test", list), DNS_OK);
    EXPECT_STREQ(list.data(), "mail.tembrola.test;backup.tembrola.test");
    IP_Address address;
    // The hosts file has the name in small letters, so this also checks that case does not matter.
    ASSERT_EQ(resolver.host_resolve("MAIL.tembrola.test", address), DNS_OK);
    EXPECT_TRUE(address.equals(192, 0, 2, 25));
}

TEST_F(DnsmasqLookup, SystemResolverFindsMailExchangersOrFallsBackToTheDomain)
{
    // Both calls are needed: this one points the system's resolver at dnsmasq instead of the
    // machine's servers, and the next makes the lookups use that resolver.
    dns_system_resolver_server_set(loopback_address(), m_dnsmasq.port());
    own_client_at(m_dnsmasq.port(), true);
    DNS_Resolver resolver;
    String list;
    EXPECT_EQ(resolver.mx_lookup("tembrola.test", list), DNS_OK);
    EXPECT_STREQ(list.data(), "mail.tembrola.test;backup.tembrola.test");
    // dnsmasq has no upstream server: a domain it does not know gets itself as its exchanger.
    EXPECT_EQ(resolver.mx_lookup("unknown.tembrola.test", list), DNS_OK);
    EXPECT_STREQ(list.data(), "unknown.tembrola.test");
}

} // namespace dns_lookup_test
