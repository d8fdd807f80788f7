// A server copy on a machine whose hosts file maps the host name to 127.0.1.1, as Debian's does: clients
// reach it on loopback and on the machine's other address all the same. The test runs in network, mount
// and host-name namespaces of its own, so the hosts file, the host name and the second address are the
// test's alone and no packet leaves the namespace.

#include "tests/app/journeys/journey_support.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace server_reach_journey_test {

namespace {

    using namespace journey;

    constexpr int COPY_END_MS = 60000;
    constexpr const char* HOST_NAME = "tembrola-journey";
    // The machine's other address: on the loopback device of the test's own network namespace.
    constexpr const char* OTHER_ADDRESS = "10.77.0.1";
    // The address of the network link that carries the default route, as a wired network card would.
    constexpr const char* LINK_ADDRESS = "10.78.0.1";

    class ServerReachJourneyTest : public JourneyTest {
    protected:
        // Moves this process into namespaces of its own: the hosts file, the host name and the network
        // (loopback up, with the other address) are seen by it and by the programs it starts.
        void namespaces_enter()
        {
            if (::unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWUTS) != 0)
                GTEST_SKIP() << "no namespaces of its own for the test: " << std::strerror(errno);
            ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
                << std::strerror(errno);
            const std::string hosts = home.at("hosts");
            std::ofstream(hosts) << "127.0.0.1\tlocalhost\n127.0.1.1\t" << HOST_NAME << "\n";
            ASSERT_EQ(::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0)
                << std::strerror(errno);
            m_hosts_mounted = true;
            ASSERT_EQ(::sethostname(HOST_NAME, std::strlen(HOST_NAME)), 0) << std::strerror(errno);
            ASSERT_EQ(tool_run({ "ip", "link", "set", "lo", "up" }), 0);
            ASSERT_EQ(
                tool_run({ "ip", "address", "add", std::string(OTHER_ADDRESS) + "/24", "dev", "lo" }), 0);
        }

        // The hosts file goes with the test's home: the next test of this process mounts its own.
        void TearDown() override
        {
            if (m_hosts_mounted)
                (void)::umount2("/etc/hosts", MNT_DETACH);
            JourneyTest::TearDown();
        }

        // A network link of the namespace's own (one end of a virtual pair) with LINK_ADDRESS and the
        // default route on it.
        void link_add()
        {
            ASSERT_EQ(tool_run({ "ip", "link", "add", "tbj0", "type", "veth", "peer", "name", "tbj1" }), 0);
            ASSERT_EQ(tool_run({ "ip", "link", "set", "tbj1", "up" }), 0);
            ASSERT_EQ(tool_run({ "ip", "link", "set", "tbj0", "up" }), 0);
            ASSERT_EQ(
                tool_run({ "ip", "address", "add", std::string(LINK_ADDRESS) + "/24", "dev", "tbj0" }), 0);
            ASSERT_EQ(tool_run({ "ip", "route", "add", "default", "dev", "tbj0" }), 0);
        }

        // Starts a server copy on a project with a free port and the options, and waits until it answers
        // on loopback.
        void server_start(ProgramRun& server, const std::vector<std::pair<const char*, Var>>& options)
        {
            ASSERT_TRUE(m_loopback.parse("127.0.0.1", true));
            m_port = free_port_get(IP_Address());
            ASSERT_GT(m_port, 0);
            std::vector<std::pair<const char*, Var>> all = options;
            all.emplace_back("RemotePort", Var(String(std::to_string(m_port).c_str())));
            const std::string server_project = home.at("server.qvp");
            ASSERT_NO_FATAL_FAILURE(project_make(server_project, {}, all));
            ASSERT_TRUE(server.start({ "-l", server_project }, environment(false), home.path(), "server"));
            ASSERT_TRUE(server_await(m_loopback, m_port, server, COPY_END_MS)) << server.errors();
        }

        // "<HELLO>" is answered at the address; "<UNPLUG>" on loopback then ends the server.
        void hello_then_unplug(ProgramRun& server, const char* address_text)
        {
            IP_Address address;
            ASSERT_TRUE(address.parse(address_text, true));
            const std::optional<std::string> reply = frame_send(address, m_port, TAG_HELLO, "");
            ASSERT_TRUE(reply.has_value()) << server.errors();
            EXPECT_NE(reply->find(std::string(TAG_HELLO)), std::string::npos) << *reply;
            ASSERT_TRUE(frame_send(m_loopback, m_port, TAG_UNPLUG, "").has_value());
            ASSERT_TRUE(server.wait(COPY_END_MS)) << server.errors();
            EXPECT_EQ(server.exit_code, COMMAND_LINE_EXIT_DONE) << server.errors();
        }

        bool m_hosts_mounted = false;
        IP_Address m_loopback;
        int m_port = 0;
    };

    // The server bound the address of its host name, 127.0.1.1 here: neither 127.0.0.1 nor the
    // machine's network address reached it.
    TEST_F(ServerReachJourneyTest, HelloIsAnsweredOnLoopbackAndOnTheOtherAddress)
    {
        ASSERT_NO_FATAL_FAILURE(namespaces_enter());
        if (IsSkipped())
            return;
        ProgramRun server;
        ASSERT_NO_FATAL_FAILURE(server_start(server, {}));
        // Once the server answers on loopback, it answers on the other address too.
        ASSERT_NO_FATAL_FAILURE(hello_then_unplug(server, OTHER_ADDRESS));
    }

    // "Store IP address to file:" tells the clients on other machines where the server is: it held the
    // host name's 127.0.1.1, which no other machine reaches.
    TEST_F(ServerReachJourneyTest, StoredAddressIsTheNetworkLinksNotTheHostNamesLoopback)
    {
        ASSERT_NO_FATAL_FAILURE(namespaces_enter());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(link_add());
        const std::string address_file = home.at("server address.txt");
        ProgramRun server;
        ASSERT_NO_FATAL_FAILURE(server_start(
            server, { { "StoreIP", Var(true) }, { "StoreIPFile", Var(String(address_file.c_str())) } }));
        // The address is stored as the project opens, before the server listens.
        EXPECT_EQ(file_text(address_file), LINK_ADDRESS);
        // And a client that read it reaches the server there.
        ASSERT_NO_FATAL_FAILURE(hello_then_unplug(server, LINK_ADDRESS));
    }

} // namespace

} // namespace server_reach_journey_test
