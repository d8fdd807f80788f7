#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A scripted SMTP server on 127.0.0.1: it greets, answers each command line by the first rule whose
// prefix matches (rules may be used once or always), takes the message after a 354 up to the lone dot,
// and records everything it received. It serves connections one after the other until stopped.
class SmtpTestPeer {
public:
    struct Rule {
        std::string prefix; // matched against the start of the command line
        std::string reply; // sent as it is (CR LF included); empty: close the connection
        bool once = false;
    };

    SmtpTestPeer();
    ~SmtpTestPeer();

    void greeting_set(const std::string& text) { m_greeting = text; }
    void rule_add(const std::string& prefix, const std::string& reply, bool once = false);
    int port() const { return m_port; }
    void start();
    void stop();
    // Everything received, commands and message data, in order.
    std::string transcript();
    std::string message_data();
    int connections() const { return m_connections.load(); }

private:
    void serve();
    void serve_connection(int fd);

    int m_listener = -1;
    int m_port = 0;
    std::string m_greeting = "220 peer.test ESMTP ready\r\n";
    std::vector<Rule> m_rules;
    std::vector<bool> m_used;
    std::mutex m_lock;
    std::string m_transcript;
    std::string m_data;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_connections { 0 };
};

// A port on 127.0.0.1 that nothing listens on (connections are refused).
int closed_loopback_port();
