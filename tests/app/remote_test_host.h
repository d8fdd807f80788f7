#pragma once
// The remote-control server's host in tests: fixed answers to the three queries ("studio" with one drive,
// a volume of 20000, one adapter listed twice under two descriptions) and nothing done for the commands,
// which stay in the server's queue for the test to take.

#include "app/remote/remote_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class RemoteTestHost : public RemoteServerHost {
public:
    int32_t volume_read() override { return 20000; }
    std::string host_name_get() override { return "studio"; }
    std::vector<RemoteDrive> drives_get() override { return { { "/", 2048, 4096 } }; }
    std::optional<std::vector<RemoteInterface>> interfaces_get() override
    {
        return std::vector<RemoteInterface> { { "0A1B2C3D4E5F", "Intel Ethernet" },
            { "0A1B2C3D4E5F", "eth0" } };
    }
    void event_log(const std::string&) override { }
    void volume_set(int32_t) override { }
    void play_text_ansi(const std::string&) override { }
    void play_text(const std::u16string&) override { }
    void keystrokes_send(const std::string&) override { }
    void unplug() override { }
};

// A port in use: a socket that listens on a free port of the address (in host order) for as long as it
// lives, so that a server told to bind there cannot.
class TakenPort {
public:
    explicit TakenPort(uint32_t address)
        : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address);
        socklen_t length = sizeof where;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0
            && ::listen(m_socket, 1) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&where), &length) == 0)
            m_port = ntohs(where.sin_port);
    }
    ~TakenPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;

    // 0 when no port could be taken.
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};
