#pragma once

#include "tests/net/loopback_socket.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace audio_test {

// A CDDB server on 127.0.0.1 that answers each connection with the next scripted reply and keeps the
// request lines it was sent.
class ScriptedServer {
public:
    struct Reply {
        int status;
        std::string body;
    };

    explicit ScriptedServer(std::vector<Reply> replies)
        : m_replies(std::move(replies))
    {
        m_listener = loopback_listener(m_port, 8);
        EXPECT_GE(m_listener, 0) << "no loopback listener";
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The request lines received; read after the lookup (the lookup waits for every reply).
    const std::vector<std::string>& requests() const { return m_requests; }

private:
    void serve()
    {
        for (const Reply& reply : m_replies) {
            const int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            const std::string request = request_head_receive(connection);
            m_requests.push_back(request.substr(0, request.find("\r\n")));
            const std::string response = "HTTP/1.0 " + std::to_string(reply.status)
                + " Scripted\r\nContent-Type: text/plain\r\n\r\n" + reply.body;
            (void)send(connection, response.data(), response.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    std::vector<Reply> m_replies;
    std::vector<std::string> m_requests;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace audio_test
