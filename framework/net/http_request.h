#pragma once

#include "framework/core/string.h"
#include "framework/net/ip_address.h"
#include "framework/net/socket.h"
#include "framework/net/tls_stream.h"

#include <cstdint>
#include <string>
#include <unordered_map>

struct SOCKS_Proxy;

// Client results besides the server's status codes (texts from http_status_text).
inline constexpr int HTTP_ERROR_RECEIVE = 1001;
inline constexpr int HTTP_ERROR_UNEXPECTED = 1002;
inline constexpr int HTTP_ERROR_LENGTH = 1003;
inline constexpr int HTTP_ERROR_EMPTY = 1004;
inline constexpr int HTTP_ERROR_CONNECT = 1005;
inline constexpr int HTTP_ERROR_ABORTED = 1006;
inline constexpr int HTTP_ERROR_TIMEOUT = 1007;
inline constexpr int HTTP_ERROR_DNS = 1008;
inline constexpr int HTTP_ERROR_SOCKET = 1009;
inline constexpr int HTTP_ERROR_SSL_SESSION = 1010;
inline constexpr int HTTP_ERROR_SSL_NEGOTIATION = 1011;
inline constexpr int HTTP_ERROR_SEND = 1012;
inline constexpr int HTTP_ERROR_PARAMETER = 1013;
inline constexpr int HTTP_ERROR_DROPPED = 1014;
inline constexpr int HTTP_ERROR_TOO_LARGE = 1015; // a body over memory_body_most held in memory
inline constexpr int HTTP_ERROR_INSECURE_REDIRECT = 1016; // an https address redirected to plain http

// Request flags.
inline constexpr int HTTP_POST = 0x1;
inline constexpr int HTTP_NO_TEMPORARY_REDIRECT = 0x2; // 302, 303, 307 are the result
inline constexpr int HTTP_NO_PERMANENT_REDIRECT = 0x4; // 301, 308 are the result
inline constexpr int HTTP_SECURE = 0x8;
inline constexpr int HTTP_NO_DEFAULT_PROXY = 0x10;
inline constexpr int HTTP_HEAD = 0x20;
inline constexpr int HTTP_FINAL_ADDRESS = 0x40; // the output receives the final address
inline constexpr int HTTP_WIDE_ADDRESS = 0x80; // the address is UTF-16: UTF-8, trimmed, percent-encoded

// Called as (position, range, stage text or null, user data); true aborts the request (1006).
using HttpProgressCallback = bool (*)(int64_t position, int64_t range, const char* text, void* data);

// The most body bytes a body sink takes unless its caller states another limit.
inline constexpr int64_t HTTP_SINK_BODY_MOST_DEFAULT = int64_t { 256 } * 1024 * 1024;

// Where a body goes as it arrives instead of into the output (the download worker's target file).
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    virtual bool write(const void* bytes, int32_t length) = 0;
    // Drops everything written: each response of a request (a redirect's, a retried one's) brings its
    // own body, and only the last one's is kept.
    virtual bool rewind() = 0;
};

// The HTTP/1.1 client: one request at a time, each over a new connection of its own socket; follows
// redirects (ten requests at most), repeats once after a 500, reads Content-Length, chunked and
// until-close bodies, and speaks TLS for "https:" addresses (tls_stream.h: the chain and the host name
// are verified; a failure is 1010 or 1011, never plain text instead; a redirect from a secure address to
// a plain one is refused with 1016). A whole request, redirects included, ends with 1007 after
// total_timeout, however steadily the peer trickles; a body held in memory ends with 1015 past
// memory_body_most, a body given to a sink past sink_body_most (an announced length beyond it is refused
// before the body is read; no byte beyond the announced length or the limit is ever written). Results are
// status codes or the client codes above.
class HTTP_Request {
public:
    HTTP_Request();
    virtual ~HTTP_Request();
    HTTP_Request(const HTTP_Request&) = delete;
    HTTP_Request& operator=(const HTTP_Request&) = delete;

    // ---- Virtual operations ----
    // Appends what the connection has (at most most bytes); the count.
    virtual int32_t receive_chunk(String& buffer, int32_t most);
    virtual bool send_text(const String& text);
    virtual void closing() { }
    virtual void closed() { }
    // After connecting: with HTTP_SECURE, the TLS handshake; 200, or 1010 / 1011.
    virtual int secure_start(int flags);

    // The output is emptied; the header text is the caller's extra request text (header lines, and for
    // a POST the blank line and the body); resolved, when given, is the server's address.
    int perform(const String& address, String* output, int flags, const String& header_text,
        const IP_Address* resolved);
    // The response of an open connection (status line, headers, body): used by perform and by tests.
    int response_read(String* output, int flags);

    const String* header_get(const char* name) const;
    // The value's integer when it begins with a digit, else INT32_MIN (INT32_MAX when larger).
    int32_t header_int(const char* name) const;
    // The same without the 32-bit bound: -1 when it does not begin with a digit, INT64_MAX when larger
    // than any body.
    int64_t header_int64(const char* name) const;
    void proxy_set(const SOCKS_Proxy* proxy);
    bool progress_report(int64_t position, int64_t range, const char* text);
    // Body bytes go there as they arrive (the output then stays empty); null: into the output.
    void body_sink_set(HttpBodySink* sink) { m_sink = sink; }
    // The TLS layer's reason for the last 1010 or 1011.
    const String& secure_error_text() const { return m_tls.error_text_get(); }

    Socket socket;
    String host;
    HttpProgressCallback progress_callback = nullptr;
    void* progress_data = nullptr;
    int response_socket_timeout = 20;
    int64_t progress_position = 0;
    int64_t progress_range = 0;
    int idle_timeout = 60000;
    // The most milliseconds one perform may take from its start to its result; 0: no limit.
    int total_timeout = 600000;
    // The most body bytes held in memory (output or the read buffer) when no sink takes them.
    int64_t memory_body_most = 128 * 1024 * 1024;
    // The most body bytes a sink takes (the caller's limit for a download to a file).
    int64_t sink_body_most = HTTP_SINK_BODY_MOST_DEFAULT;
    uint32_t start_tick = 0;
    uint32_t last_data_tick = 0;
    int socket_error = 0;
    IP_Address local_address;
    String base_address;
    String content_type;
    String content_subtype;
    String charset;

protected:
    // Flags of receive_until.
    static constexpr int UNTIL_LINE = 1; // also wait for a CR LF in the buffer
    static constexpr int UNTIL_CLOSE_OK = 2; // the peer's close is success
    static constexpr int UNTIL_BODY = 4; // body bytes: may pass on to the sink as they come
    int receive_until(String& buffer, int base, int span, int64_t minimum, int64_t expected, int flags);
    // Why the last receive_chunk gave nothing (a Winsock code; 10054 the peer closed): set by overrides.
    int m_receive_error = 0;

private:
    int connect(String& connect_host, const IP_Address* resolved, int flags);
    int request_write(const String& path, String* output, int flags, const String& header_text);
    void connection_close();
    bool line_take(String& buffer, std::string& line);
    // A chunked body: to the sink, or held in memory (body_hold) for output, or read and dropped.
    int body_chunked(String& buffer, String* output);
    int body_chunks_read(String& buffer);
    // A body without a length or chunks, held in memory until the close (no sink); buffer holds what
    // arrived with the headers and is empty afterwards.
    int body_until_close_hold(String& buffer, int status, String* output);
    // Runs read with the body going to blocks of its own (a sink capped at memory_body_most), then
    // appends them to output in one piece when read succeeded. A refused body is not handed back:
    // output keeps what it held before.
    template <typename Read> int body_hold(String* output, Read read);
    bool body_deliver(const char* bytes, int32_t length, String* output);
    void content_type_read();
    bool is_past_deadline(uint32_t now) const;

    std::unordered_map<std::string, String> m_headers;
    TlsStream m_tls;
    int m_port = 80;
    HttpBodySink* m_sink = nullptr;
    int64_t m_delivered = 0; // body bytes already passed to the sink in this stage
    uint32_t m_request_start_tick = 0; // when the running perform (or a lone response_read) began
    bool m_in_perform = false;
    bool m_sink_failed = false;
};

int http_request_run(const String& address, String* output, int flags, HttpProgressCallback callback,
    void* callback_data, const String& header_text, const IP_Address* resolved,
    const IP_Address& local_address);
// The header text of a multipart form post: pairs of name and value, ended by a null name.
void http_form_post_build(String& output, const char* name, ...);
const char* http_status_text(int code);
