#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Test support for the DNS tests: a reply builder and a scripted DNS server on 127.0.0.1 (UDP and TCP
// on one free port) that answers each query through a handler run on its own thread.

using Bytes = std::vector<uint8_t>;

// Builds a DNS message: header, one question, answer records.
class DnsReplyBuilder {
public:
    DnsReplyBuilder(uint16_t id, uint16_t flags, const std::string& name, uint16_t type);
    DnsReplyBuilder& counts(uint16_t questions, uint16_t answers);
    DnsReplyBuilder& answer(uint16_t type, uint32_t ttl, const Bytes& rdata);
    DnsReplyBuilder& answer_a(const std::string& owner, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    DnsReplyBuilder& answer_mx(uint16_t preference, const std::string& host);
    Bytes bytes() const;

    static Bytes name(const std::string& dotted);

private:
    Bytes m_bytes;
    uint16_t m_answers = 0;
    bool m_counts_fixed = false;
};

// One query as the server received it.
struct DnsQuery {
    Bytes bytes;
    uint16_t id = 0;
    std::string name;
    uint16_t type = 0;
    bool over_tcp = false;
    uint16_t client_port = 0;
};

class DnsTestServer {
public:
    // The handler returns the replies to send (none: stay silent). Each reply is sent from the server's
    // port unless a reply is marked to come from elsewhere by send_from_other_port.
    using Handler = std::function<std::vector<Bytes>(const DnsQuery&)>;
    explicit DnsTestServer(Handler handler, bool accept_tcp = true);
    ~DnsTestServer();

    int port() const { return m_port; }
    // TCP replies go out as the handler gives them, without the length in front (for cut-short frames).
    void tcp_unframed_set(bool on) { m_tcp_unframed = on; }
    int query_count() const { return m_queries.load(); }
    std::vector<DnsQuery> queries();
    // Sends bytes to the client's port from a different local port (a forged reply).
    void send_from_other_port(uint16_t client_port, const Bytes& bytes);

private:
    void run();
    Handler m_handler;
    int m_udp = -1;
    int m_tcp = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_queries { 0 };
    std::atomic<bool> m_tcp_unframed { false };
    std::mutex m_lock;
    std::vector<DnsQuery> m_log;
    std::thread m_thread;
};

// Replies echoing the query's id and question.
DnsReplyBuilder reply_to(const DnsQuery& query, uint16_t flags = 0x8180);

// Makes the resolver ask only the DNS server on 127.0.0.1 at the port (3 s time-out), with empty
// caches; dns_settings_reset puts the default settings back and empties the caches again.
void dns_settings_use_test_server(int port);
void dns_settings_reset();
