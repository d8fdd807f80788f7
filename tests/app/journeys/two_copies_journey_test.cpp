// Two copies of the program on one machine, as on two machines of a LAN: one serves under "-l", the
// other has "Use remote" on, so its Generate and Play reach the server's media player (a stand-in).

#include "tests/app/journeys/journey_support.h"

namespace two_copies_journey_test {

namespace {

    using namespace journey;

    constexpr int COPY_END_MS = 60000;

    using TwoCopiesJourneyTest = JourneyTest;

    TEST_F(TwoCopiesJourneyTest, GenerateOnTheClientPlaysOnTheServersPlayer)
    {
        const IP_Address address = server_address_get();
        const int port = free_port_get(address);
        ASSERT_GT(port, 0);
        const std::string port_text = std::to_string(port);
        // The server plays only files that exist: the songs are small files both copies see.
        const std::vector<std::string> songs = song_files_make(40);
        const std::string received = home.at("server-player-argv");
        const std::string player = bin + "/server-player";
        player_stand_in_write(player, received);
        const std::string server_project = home.at("server.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(server_project, songs,
            { { "RemotePort", Var(String(port_text.c_str())) }, { "UsePlayer", Var(true) },
                { "Player", Var(String(player.c_str())) } }));
        const std::string client_project = home.at("client.qvp");
        ASSERT_NO_FATAL_FAILURE(project_make(client_project, songs,
            { { "UseRemote", Var(true) }, { "UseStaticIP", Var(true) },
                { "RemoteIP", Var(String(address.text_get().data())) },
                { "RemotePort", Var(String(port_text.c_str())) } }));
        // Playing on this machine would run its own opener, which must not happen.
        const std::string local_played = home.at("client-opener-argv");
        player_stand_in_write(bin + "/xdg-open", local_played);

        ProgramRun server;
        ASSERT_TRUE(server.start({ "-l", server_project }, environment(false), home.path(), "server"));
        ASSERT_TRUE(server_await(address, port, server, COPY_END_MS)) << server.errors();

        ProgramRun client;
        ASSERT_TRUE(client.start({ "-g", "-c", client_project }, environment(false), home.path(), "client"));
        ASSERT_TRUE(client.wait(COPY_END_MS)) << client.errors();
        EXPECT_EQ(client.exit_code, COMMAND_LINE_EXIT_DONE) << client.errors();

        // The server wrote the client's playlist into a file of its own and handed that to its player.
        ASSERT_TRUE(file_await(received, COPY_END_MS)) << server.errors();
        const std::string argument = file_text(received);
        ASSERT_FALSE(argument.empty());
        const std::string playlist = file_text(argument.substr(0, argument.size() - 1));
        int32_t listed = 0;
        for (const std::string& song : songs)
            listed += playlist.find(song + "\r\n") != std::string::npos ? 1 : 0;
        EXPECT_GT(listed, 0) << playlist;
        // Its last line ends as the client's does.
        EXPECT_EQ(playlist.substr(playlist.size() - std::min<size_t>(playlist.size(), 2)), "\r\n")
            << playlist;
        EXPECT_FALSE(std::filesystem::exists(local_played)) << "the client played on its own machine";

        ASSERT_TRUE(frame_send(address, port, TAG_UNPLUG, "").has_value());
        ASSERT_TRUE(server.wait(COPY_END_MS)) << server.errors();
        EXPECT_EQ(server.exit_code, COMMAND_LINE_EXIT_DONE) << server.errors();
    }

    // Whether a listener takes connections on the port (one that refuses every client still does).
    bool port_accepts(const IP_Address& address, int port)
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address.u32_get());
        where.sin_port = htons(uint16_t(port));
        const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        ::close(probe);
        return connected;
    }

    // The client's job ended with 0 and nothing said when its command reached nobody (the server down)
    // or the server refused it (a client it does not serve): nothing played, and nobody knew.
    TEST_F(TwoCopiesJourneyTest, AClientJobWhoseCommandReachesNoServerFailsWithTheReason)
    {
        const IP_Address address = server_address_get();
        const std::vector<std::string> songs = song_files_make(10);
        const struct {
            const char* name;
            bool server_runs;
            bool one_song; // "-ps": the song alone, not the playlist
            std::vector<std::string> reasons; // one of them is given
        } rows[] = {
            { "server down", false, false, { "Connection refused" } },
            { "server down, one song", false, true, { "Connection refused" } },
            // Refused once it is sent, or while it is sent.
            { "client refused", true, false, { "refused the command", "Failed to send command" } },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const int port = free_port_get(address);
            ASSERT_GT(port, 0);
            const std::string port_text = std::to_string(port);
            ProgramRun server;
            if (row.server_runs) {
                const std::string server_project = home.at("server.qvp");
                ASSERT_NO_FATAL_FAILURE(project_make(server_project, songs,
                    { { "RemotePort", Var(String(port_text.c_str())) },
                        { "AllowedPeers", Var(String("10.0.0.7")) } }));
                ASSERT_TRUE(
                    server.start({ "-l", server_project }, environment(false), home.path(), "server"));
                const auto deadline
                    = std::chrono::steady_clock::now() + std::chrono::milliseconds(COPY_END_MS);
                while (!port_accepts(address, port) && server.running()
                    && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ASSERT_TRUE(port_accepts(address, port)) << server.errors();
            }
            const std::string client_project = home.at("client.qvp");
            ASSERT_NO_FATAL_FAILURE(project_make(client_project, songs,
                { { "UseRemote", Var(true) }, { "UseStaticIP", Var(true) },
                    { "RemoteIP", Var(String(address.text_get().data())) },
                    { "RemotePort", Var(String(port_text.c_str())) } }));
            ProgramRun client;
            const std::vector<std::string> arguments = row.one_song
                ? std::vector<std::string> { "-ps" + songs[0], "-c", client_project }
                : std::vector<std::string> { "-g", "-c", client_project };
            ASSERT_TRUE(client.start(arguments, environment(false), home.path(), "client"));
            ASSERT_TRUE(client.wait(COPY_END_MS)) << client.errors();
            EXPECT_EQ(client.exit_code, COMMAND_LINE_EXIT_FAILED) << client.errors();
            EXPECT_NE(client.errors().find("did not reach the remote tembrola"), std::string::npos)
                << client.errors();
            EXPECT_TRUE(std::any_of(row.reasons.begin(), row.reasons.end(), [&](const std::string& reason) {
                return client.errors().find(reason) != std::string::npos;
            })) << client.errors();
            server.stop();
        }
    }

} // namespace

} // namespace two_copies_journey_test
