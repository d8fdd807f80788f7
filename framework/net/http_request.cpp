/*
 * Runs an HTTP/1.1 request over a plain or TLS socket and hands the body to a text or to a sink.
 * perform drives it: for each address it splits host from path, connects, writes the request and
 * reads the response, then goes on to a redirect's address or stops. Response bytes come in
 * through receive_until, which also applies the timeouts and progress; whatever it reads past one
 * stage stays in the buffer for the next. Steps share one int result: 200 lets the caller carry
 * on, anything else is a server status or one of the request's own error codes.
 */
#include "framework/net/http_request.h"

#include "framework/core/c_string.h"
#include "framework/core/code_page.h"
#include "framework/core/text_search.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/net_clock.h"
#include "framework/net/socket_error.h"
#include "framework/net/socks_proxy.h"
#include "framework/platform/std_text_internal.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform_text::is_blank;
using platform_text::std_of;
using platform_text::string_of;
using platform_text::trimmed;

// Counts the first request too, so at most nine redirects are followed; a tenth redirect answer is
// returned with its own 3xx status.
constexpr int MAX_REQUESTS = 10;
// The most bytes one receive asks for: a batch for the sink, so that a large body takes few calls.
constexpr int32_t READ_MOST = 262144;
// Passed as the expected count where the length is not known, as for header and chunk-size lines;
// receive_until then bases its progress on time instead of bytes.
constexpr int64_t UNBOUNDED = 0x7fffffff;
// A status, header or chunk-size line longer than this is not HTTP: 1002 rather than endless reading.
constexpr int32_t LINE_MOST = 65536;
// Header lines of one response, at most.
constexpr int HEADERS_MOST = 1000;
// Body bytes are passed to a sink once this many are buffered.
constexpr int32_t SINK_BATCH = 262144;
// The most body bytes a String can hold, whatever the request allows.
constexpr int64_t MEMORY_BODY_MOST = 0x7ff00000;

// Brings its own CR LF because request_write appends it as a complete header line, and only when
// the caller's headers name no User-Agent.
const char* const USER_AGENT = "User-Agent: Corvane 15.0\r\n";

// A body held in memory as it arrives: blocks of their own, appended to the caller's text in one piece
// at the end, each freed once it is copied. A batch of SINK_BATCH bytes or more is a block as it comes;
// smaller pieces (a chunked body's chunks) fill blocks of that size, so that many small pieces cost no
// more than their bytes.
class MemoryBodyBlocks : public HttpBodySink {
public:
    // A large piece becomes a block of its own only when no partly filled block is open, since the
    // bytes must stay in order. With 200000 bytes in the last block, a piece of 300000 first tops
    // it up with 62144 and the remaining 237856 go into a new block.
    bool write(const void* bytes, int32_t length) override
    {
        const char* at = static_cast<const char*>(bytes);
        size_t left = size_t(length);
        while (left > 0) {
            if (m_blocks.empty() || m_blocks.back().size() >= BLOCK) {
                if (left >= BLOCK) {
                    m_blocks.emplace_back(at, left);
                    break;
                }
                m_blocks.emplace_back().reserve(BLOCK);
            }
            std::string& block = m_blocks.back();
            const size_t take = std::min(left, BLOCK - block.size());
            block.append(at, take);
            at += take;
            left -= take;
        }
        m_total += length;
        return true;
    }
    bool rewind() override
    {
        m_blocks.clear();
        m_total = 0;
        return true;
    }
    // False when the text cannot grow by the body.
    bool move_to(String& text)
    {
        // An empty body leaves the text as it is and counts as success.
        if (m_total == 0)
            return true;
        if (m_total > INT32_MAX)
            return false;
        char* room = text.try_append_space(int32_t(m_total));
        if (!room)
            return false;
        for (std::string& block : m_blocks) {
            std::memcpy(room, block.data(), block.size());
            room += block.size();
            // Swapping with an empty string gives the block's memory back at once, where clear()
            // could keep it. The memory held in blocks thus shrinks while the copy proceeds.
            std::string().swap(block);
        }
        rewind();
        return true;
    }

private:
    static constexpr size_t BLOCK = size_t(SINK_BATCH);
    std::vector<std::string> m_blocks;
    int64_t m_total = 0;
};

// Changes A to Z only, whatever the locale. Header names are stored and looked up in this form, so
// both sides must use it.
void lower_ascii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
}

// The length is compared first, so that the comparison never reads past the end of a text shorter
// than the prefix.
bool starts_nocase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && memory_compare_nocase(text.data(), prefix, int32_t(n)) == 0;
}

// Every byte outside 33..126 as '%' and two upper-case hexadecimal digits.
std::string percent_encoded(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that those above 127 give valid digit indexes: 0xE9
    // becomes "%E9" and a space "%20". A '%' is 37 and passes unchanged, so escapes already
    // present are not encoded twice.
    for (unsigned char c : text) {
        if (c < 33 || c > 126) {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

// A redirect's next address leaves a secure connection for a plain one.
bool is_downgrade(const std::string& next, int flags)
{
    if (!(flags & HTTP_SECURE))
        return false;
    // Only an address that names the plain scheme itself counts. perform gives relative locations
    // the scheme of the current connection, so they need no check here.
    size_t start = 0;
    while (start < next.size() && is_blank(next[start]))
        ++start;
    return starts_nocase(next.substr(start), "http:");
}

// Other 3xx answers, such as 304, are not followed and reach the caller as the result.
bool redirect_followed(int status, int flags)
{
    if (status == 301 || status == 308)
        return !(flags & HTTP_NO_PERMANENT_REDIRECT);
    if (status == 302 || status == 303 || status == 307)
        return !(flags & HTTP_NO_TEMPORARY_REDIRECT);
    return false;
}

// Reads the leading digits and ignores the rest: "200 OK" gives 200. Without a digit the value is
// 0 and any is false. A number above INT64_MAX / 16 gives -1; stopping there keeps the next
// multiplication by ten from overflowing.
int64_t decimal_prefix(const std::string& text, bool& any)
{
    int64_t value = 0;
    any = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        any = true;
        value = value * 10 + (c - '0');
        if (value > INT64_MAX / 16)
            return -1;
    }
    return value;
}

// The receive buffer's length set without giving its unused room back. A String returns the room it
// does not use to the heap; the receive buffer, shrunk at every read and at every piece taken from its
// front and grown again at the next read, left its freed pieces between the blocks of a body held in
// memory, too small for any block, and the heap grew to up to twice the body's cap.
void buffer_length_keep(String& buffer, int32_t length)
{
    if (length > 0)
        buffer.set_length_grow(length, 0);
    else
        buffer.empty();
}

// The buffer without its first count bytes, in the same block.
void buffer_front_drop(String& buffer, int32_t count)
{
    if (count <= 0)
        return;
    const int32_t rest = buffer.length() - count;
    // The remaining bytes move down within one block, where source and destination can overlap,
    // hence memmove and not memcpy.
    if (rest > 0)
        std::memmove(buffer.buffer(), buffer.data() + count, size_t(rest));
    buffer_length_keep(buffer, rest);
}

} // namespace

HTTP_Request::HTTP_Request()
{
    socket.remote_port = 80;
    // Applies while connecting and sending; response_read replaces it with response_socket_timeout
    // once the request is out.
    socket.timeout = 30000;
}

HTTP_Request::~HTTP_Request()
{
    connection_close();
}

// Makes room for most bytes, receives into it and cuts the length back to what arrived: 100 bytes
// held and 1500 received give 1600. A return of 0 means no bytes; m_receive_error then tells a
// failure from a read that merely had nothing yet. It is not cleared here, so the caller has to do
// that first.
int32_t HTTP_Request::receive_chunk(String& buffer, int32_t most)
{
    // Into the buffer's room: the buffer keeps its block from read to read (buffer_length_keep).
    const int32_t old_length = buffer.length();
    char* room = buffer.try_append_space(most);
    if (!room) {
        m_receive_error = SOCKET_ERROR_NO_MEMORY;
        return 0;
    }
    int32_t got;
    if (m_tls.is_open()) {
        got = m_tls.read(room, most, socket.timeout);
        if (got == 0)
            m_receive_error = m_tls.last_error_get();
    } else {
        got = socket.receive(room, most, 0);
        if (got == 0)
            m_receive_error = socket.last_error_get();
    }
    buffer_length_keep(buffer, old_length + (got > 0 ? got : 0));
    return got;
}

// The open connection decides, not the flags, so request bytes take the same route as the reads in
// receive_chunk.
bool HTTP_Request::send_text(const String& text)
{
    if (m_tls.is_open())
        return m_tls.write(text.data(), text.length(), socket.timeout);
    return socket.send(text.data(), text.length());
}

// Expects a connected socket and host already set, because the TLS connect is given that name. A
// plain connection needs nothing and passes as 200.
int HTTP_Request::secure_start(int flags)
{
    if (!(flags & HTTP_SECURE))
        return 200;
    const int result = m_tls.connect(socket, host.data());
    if (result == 0)
        return 200;
    return result == TLS_ERROR_SESSION ? HTTP_ERROR_SSL_SESSION : HTTP_ERROR_SSL_NEGOTIATION;
}

bool HTTP_Request::progress_report(int64_t position, int64_t range, const char* text)
{
    if (!progress_callback)
        return false;
    if (position < 0)
        position = 0;
    if (position > range)
        position = range;
    progress_position = position;
    progress_range = range;
    return progress_callback(position, range, text, progress_data);
}

void HTTP_Request::proxy_set(const SOCKS_Proxy* proxy)
{
    socket.proxy_set(proxy);
}

// The pointer leads into m_headers and is valid only until the next response clears the map, so
// copy the value before another request is made.
const String* HTTP_Request::header_get(const char* name) const
{
    std::string key = name ? name : "";
    lower_ascii(key);
    const auto found = m_headers.find(key);
    return found == m_headers.end() ? nullptr : &found->second;
}

// A missing or non-numeric header gives INT32_MIN, and a value too large is held at the top:
// 3000000000 gives 2147483647.
int32_t HTTP_Request::header_int(const char* name) const
{
    const int64_t number = header_int64(name);
    return number < 0 ? INT32_MIN : number > INT32_MAX ? INT32_MAX : int32_t(number);
}

int64_t HTTP_Request::header_int64(const char* name) const
{
    const String* value = header_get(name);
    // Once the first character is known to be a digit, a negative number from decimal_prefix can
    // only mean too large. It becomes INT64_MAX, so an absurd Content-Length is refused as too
    // large and not mistaken for a missing one.
    if (!value || value->length() == 0 || value->data()[0] < '0' || value->data()[0] > '9')
        return -1;
    bool any;
    const int64_t number = decimal_prefix(std_of(*value), any);
    return number < 0 ? INT64_MAX : number;
}

// TLS runs over the socket and so is closed before it. closing and closed are called around this
// even when nothing is open, since connect comes here before each new connection.
void HTTP_Request::connection_close()
{
    closing();
    m_tls.close();
    socket.close();
    closed();
}

// Each pass of the outer loop is one address, the first or a redirect's; the inner loop is the
// attempts on it. The result is the last status or error, so a redirect that is not followed is
// returned as its 3xx code.
int HTTP_Request::perform(const String& address_in, String* output, int flags, const String& header_text,
    const IP_Address* resolved)
{
    if (output)
        output->clear();
    // The total timeout counts from here for all redirects and attempts together. m_in_perform
    // keeps response_read from restarting that clock with each response.
    m_request_start_tick = net_tick_count();
    m_in_perform = true;
    socket.no_proxy_set((flags & HTTP_NO_DEFAULT_PROXY) != 0);
    std::string address;
    // A wide address is turned into UTF-8 first, so that its characters outside ASCII become
    // percent escapes of their UTF-8 bytes.
    if (flags & HTTP_WIDE_ADDRESS) {
        String utf8;
        string_wide_to_multibyte(address_in, utf8, CODE_PAGE_UTF8, nullptr, 0);
        address = percent_encoded(trimmed(std_of(utf8)));
    } else {
        address = std_of(address_in);
    }
    int result = HTTP_ERROR_EMPTY;
    std::string current; // host and path of the last request
    for (int request = 0; request < MAX_REQUESTS; ++request) {
        size_t start = 0;
        while (start < address.size() && is_blank(address[start]))
            ++start;
        address.erase(0, start);
        // Taken while the scheme is still in front, and again for each redirect, so the value left
        // at the end belongs to the final request. "host/dir/page" gives "host/dir/"; an address
        // without a slash gives an empty text.
        const size_t last_slash = address.rfind('/');
        base_address
            = string_of(last_slash == std::string::npos ? std::string() : address.substr(0, last_slash + 1));
        // The flag is rewritten to match this address, so from here on HTTP_SECURE describes the
        // current connection and not what the caller asked for. The redirect code below relies on
        // that.
        if (starts_nocase(address, "http:")) {
            address.erase(0, 5);
            m_port = 80;
            flags &= ~HTTP_SECURE;
        } else if (starts_nocase(address, "https:")) {
            address.erase(0, 6);
            m_port = 443;
            flags |= HTTP_SECURE;
        }
        size_t slashes = 0;
        while (slashes < address.size() && address[slashes] == '/')
            ++slashes;
        address.erase(0, slashes);
        // A blank or line break inside the address would end the target in the request line too
        // early, so the address stops at the first one.
        const size_t cut = address.find_first_of(" \r\n\t");
        if (cut != std::string::npos)
            address.erase(cut);
        if (address.empty()) {
            result = HTTP_ERROR_EMPTY;
            break;
        }
        // "host:8080/a/b" splits into "host:8080" and "/a/b"; without a slash the whole text is
        // the host and the path is "/".
        const size_t slash = address.find('/');
        String connect_host = string_of(address.substr(0, slash));
        const String path
            = string_of("/" + (slash == std::string::npos ? std::string() : address.substr(slash + 1)));
        current = address;
        // Only a status of 500 earns a second attempt, on a fresh connection. A failed connect or
        // any other result ends the loop at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (is_past_deadline(net_tick_count())) {
                result = HTTP_ERROR_TIMEOUT;
                break;
            }
            result = connect(connect_host, resolved, flags);
            if (result != 200)
                break;
            // Drops what an earlier attempt or a redirect's page left in the text, so that only
            // the last response's body is returned.
            if (output)
                output->clear();
            result = request_write(path, output, flags, header_text);
            if (result != 500)
                break;
        }
        if (result < 300 || result >= 400 || !redirect_followed(result, flags))
            break;
        const String* location_value = header_get("location");
        // Without a location, or with the request limit used up, the redirect's own status stands
        // as the result.
        if (!location_value || request == MAX_REQUESTS - 1)
            break;
        // After a 303 the next request is no longer a POST; the other followed codes keep the
        // method.
        if (result == 303)
            flags &= ~HTTP_POST;
        std::string location = trimmed(std_of(*location_value));
        // A relative location stays on the connection's scheme (and its port, kept in the host text).
        const std::string scheme_prefix = (flags & HTTP_SECURE) ? "https://" : "http://";
        std::string next;
        // A location without a slash replaces the last part of the path: "host/a/b" and "c" give
        // "host/a/c". When the last address was a bare host, a slash is put between the two.
        if (location.find('/') == std::string::npos) {
            next = current;
            if (!next.empty() && next.back() == '/')
                next.pop_back();
            const size_t last = next.rfind('/');
            next = (last == std::string::npos ? next + "/" : next.substr(0, last + 1)) + location;
            next = scheme_prefix + next;
        } else if (location[0] == '/') {
            // The host text keeps its ":port", so the port stays.
            const size_t host_end = current.find('/');
            next = scheme_prefix + current.substr(0, host_end) + location;
        } else {
            next = location;
            // Checked before any connection to the new address is made, so nothing of the request
            // goes out over the plain one.
            if (is_downgrade(next, flags)) {
                result = HTTP_ERROR_INSECURE_REDIRECT;
                break;
            }
        }
        // A '%' is taken to mean that the address is encoded already, and only its spaces are
        // replaced: "a b%41" becomes "a%20b%41". Left as they are, the next pass would cut the
        // address at the first space.
        if (next.find('%') != std::string::npos) {
            std::string spaced;
            for (char c : next) {
                if (c == ' ')
                    spaced += "%20";
                else
                    spaced.push_back(c);
            }
            next = spaced;
        } else {
            next = percent_encoded(next);
        }
        address = next;
    }
    // With HTTP_FINAL_ADDRESS the caller wants to know where the redirects led, so the address of
    // the last request takes the place of the body.
    if ((flags & HTTP_FINAL_ADDRESS) && result == 200 && output)
        *output = string_of((m_port == 443 ? "https://" : "http://") + current);
    connection_close();
    m_in_perform = false;
    return result;
}

// A total_timeout of zero or less means no limit. The clock is only looked at here, so a blocking
// call overruns the limit until it returns.
bool HTTP_Request::is_past_deadline(uint32_t now) const
{
    return total_timeout > 0 && net_ticks_between(m_request_start_tick, now) >= uint32_t(total_timeout);
}

// Returns 200 when the connection is ready for request_write. The previous connection is closed
// first, so neither a retry nor a redirect reuses one.
int HTTP_Request::connect(String& connect_host, const IP_Address* resolved, int flags)
{
    socket_error = 0;
    if (progress_report(0, 10000, "Resolving..."))
        return HTTP_ERROR_ABORTED;
    connection_close();
    std::string name = std_of(connect_host);
    const size_t colon = name.rfind(':');
    // The part after the last colon is a port only if it has one to six digits: in "host:8080" the
    // colon and digits make 5 characters, under the limit of 8. The limit also keeps the number
    // within int for atoi. The port replaces the scheme's default.
    if (colon != std::string::npos && colon > 0 && colon + 1 < name.size()
        && name.find_first_not_of("0123456789", colon + 1) == std::string::npos && name.size() - colon < 8) {
        m_port = std::atoi(name.c_str() + colon + 1);
        name.erase(colon);
    }
    IP_Address address;
    // The cheapest source wins: an address given by the caller, then a host text that is itself an
    // address, and a DNS lookup only when neither applies.
    if (resolved) {
        address = *resolved;
    } else if (!address.parse(name.c_str(), true)
        && dns_host_resolve(name.c_str(), address, local_address) != DNS_OK) {
        return HTTP_ERROR_DNS;
    }
    if (progress_report(200, 10000, "Connecting..."))
        return HTTP_ERROR_ABORTED;
    if (!socket.create())
        return HTTP_ERROR_SOCKET;
    // Has to precede connect_to, because a connecting socket that is not bound gets its local
    // address from the system.
    if (!local_address.is_zero())
        socket.bind_to(local_address);
    socket.remote_port = m_port;
    if (!socket.connect_to(address)) {
        socket_error = socket.last_error_get();
        return HTTP_ERROR_CONNECT;
    }
    // Set before secure_start, which passes it to the TLS connect; request_write later puts it in
    // the Host header.
    host = string_of(name);
    return secure_start(flags);
}

int HTTP_Request::request_write(const String& path_in, String* output, int flags, const String& header_text)
{
    const uint32_t both = SOCKET_STATE_CAN_RECEIVE | SOCKET_STATE_CAN_SEND;
    // A socket that cannot both send and receive is reported as a failed connection before
    // anything is written.
    if ((socket.state_get() & both) != both) {
        socket_error = WSAENOTCONN;
        return HTTP_ERROR_CONNECT;
    }
    const std::string path = trimmed(std_of(path_in));
    if (path.empty())
        return HTTP_ERROR_EMPTY;
    if (progress_report(500, 10000, "Querying..."))
        return HTTP_ERROR_ABORTED;
    String text;
    text = (flags & HTTP_POST) ? "POST " : (flags & HTTP_HEAD) ? "HEAD " : "GET ";
    text.append(string_of(path));
    text.append_cstrs(" HTTP/1.1\r\nHost: ", host.data(), "\r\n", nullptr);
    if (header_text.find("User-Agent:", 0, FIND_NOCASE) < 0)
        text.append(USER_AGENT);
    // The caller's lines each end with their own CR LF, so that the one appended next forms the
    // empty line that closes the headers.
    text.append(header_text);
    text.append("\r\n");
    if (!send_text(text))
        return HTTP_ERROR_SEND;
    return response_read(output, flags);
}

// Receives until at least minimum bytes have come, counting those already passed to the sink, and
// with UNTIL_LINE until the buffer also holds a CR LF. expected is the most it takes in: reaching
// it returns 200 even if minimum was not met, so a caller with a limit must check the count
// itself.
int HTTP_Request::receive_until(
    String& buffer, int base, int span, int64_t minimum, int64_t expected, int flags)
{
    // Set 200 ms back so that the first pass already checks the timeouts and reports progress.
    uint32_t last_report = net_tick_count() - 200;
    int32_t searched = 0; // CR LF searched up to here
    for (;;) {
        const int64_t held = m_delivered + buffer.length();
        if (held >= minimum) {
            if (!(flags & UNTIL_LINE))
                return 200;
            // Starts one byte before the part already searched, because a CR may have ended the
            // previous read and its LF begun this one.
            const int32_t at = buffer.find("\r\n", searched > 0 ? searched - 1 : 0);
            if (at >= 0)
                return 200;
            searched = buffer.length();
            if (buffer.length() > LINE_MOST)
                return HTTP_ERROR_UNEXPECTED;
        }
        const uint32_t now = net_tick_count();
        // Timeouts and the abort are looked at no more than once in 200 ms, and never during a
        // receive, which can itself last up to socket.timeout.
        if (net_ticks_between(last_report, now) >= 200) {
            last_report = now;
            if (net_ticks_between(last_data_tick, now) >= uint32_t(idle_timeout) || is_past_deadline(now))
                return HTTP_ERROR_TIMEOUT;
            double fraction;
            // With a known length the bar follows the bytes: base 1250, span 8750 and half the
            // body give 5625. Otherwise it follows the time since the response began, measured
            // against idle_timeout.
            if (minimum == expected && expected != UNBOUNDED)
                fraction = expected > 0 ? double(held) / double(expected) : 1.0;
            else
                fraction = double(net_ticks_between(start_tick, now)) / double(idle_timeout);
            if (fraction > 1)
                fraction = 1;
            if (progress_report(base + int64_t(span * fraction), 10000, nullptr))
                return HTTP_ERROR_ABORTED;
        }
        // Never asks for more than is still expected, so a body of announced length ends exactly
        // at its last byte.
        const int64_t bound = expected - held < READ_MOST ? expected - held : READ_MOST;
        if (bound <= 0)
            return 200;
        m_receive_error = 0;
        const int32_t got = receive_chunk(buffer, int32_t(bound));
        if (got > 0) {
            last_data_tick = net_tick_count();
            if ((flags & UNTIL_BODY) && !m_sink && buffer.length() > memory_body_most)
                return HTTP_ERROR_TOO_LARGE;
            if ((flags & UNTIL_BODY) && m_sink && buffer.length() >= SINK_BATCH) {
                // Checked before the write, so the sink never receives more than sink_body_most
                // bytes in all.
                if (m_delivered + buffer.length() > sink_body_most)
                    return HTTP_ERROR_TOO_LARGE;
                if (!m_sink->write(buffer.data(), buffer.length())) {
                    m_sink_failed = true;
                    return HTTP_ERROR_RECEIVE;
                }
                m_delivered += buffer.length();
                buffer.set_length(0); // keeps the block for the next batch
            }
            continue;
        }
        // A receive that timed out or brought nothing is no failure here; the loop goes on until
        // idle_timeout or the total limit ends it. The short sleep keeps an immediate empty return
        // from spinning.
        if (m_receive_error == WSAETIMEDOUT || m_receive_error == 0) {
            if (m_receive_error == 0)
                net_sleep_ms(20);
            continue;
        }
        // A body without a length ends with the connection, so under UNTIL_CLOSE_OK this is the
        // end of the data; anywhere else the response was cut short.
        if (m_receive_error == WSAECONNRESET)
            return (flags & UNTIL_CLOSE_OK) ? 200 : HTTP_ERROR_DROPPED;
        return HTTP_ERROR_RECEIVE;
    }
}

// Gives the line without its CR LF and removes both from the buffer: "A\r\nB" yields "A" and
// leaves "B". Without a complete line it returns false and changes nothing.
bool HTTP_Request::line_take(String& buffer, std::string& line)
{
    const int32_t at = buffer.find("\r\n");
    if (at < 0)
        return false;
    line.assign(buffer.data(), size_t(at));
    buffer.keep_range(at + 2, buffer.length() - at - 2);
    return true;
}

// Bytes go to the sink if there is one, else to output, and with neither they are dropped as a
// success. False means the limit was passed or the sink refused; m_sink_failed tells which.
bool HTTP_Request::body_deliver(const char* bytes, int32_t length, String* output)
{
    if (length <= 0)
        return true;
    if (m_sink) {
        if (m_delivered + length > sink_body_most)
            return false; // 1015: more than the caller takes
        if (!m_sink->write(bytes, length)) {
            m_sink_failed = true;
            return false;
        }
        m_delivered += length;
        return true;
    }
    if (!output)
        return true;
    if (int64_t(output->length()) + length > std::min(memory_body_most, MEMORY_BODY_MOST))
        return false;
    output->append_bytes(bytes, length);
    return true;
}

// Lends the request a sink of its own while read runs, with the memory limit in place of the
// caller's sink limit, and puts both back before any return. It is for requests without a sink.
// output is touched only after a read that gave 200, so a failed one adds nothing to it.
template <typename Read> int HTTP_Request::body_hold(String* output, Read read)
{
    // Read as a sink reads, in batches, never more than one byte past the cap, and joined once at the
    // end: grown in place, the body was copied at every read, and the old block, the new one and what
    // the heap kept of earlier ones came to two or three times the cap before the refusal.
    MemoryBodyBlocks blocks;
    const int64_t sink_most = sink_body_most;
    m_sink = &blocks;
    sink_body_most = std::min(memory_body_most, MEMORY_BODY_MOST);
    const int result = read();
    m_sink = nullptr;
    sink_body_most = sink_most;
    if (result != 200)
        return result;
    if (output && !blocks.move_to(*output))
        return HTTP_ERROR_TOO_LARGE;
    return 200;
}

int HTTP_Request::body_until_close_hold(String& buffer, int status, String* output)
{
    return body_hold(output, [&] {
        // The minimum can never be met, so only the close, an error or the limit ends the read.
        // sink_body_most is the memory limit here: at 1000, up to 1001 bytes are read, and
        // body_deliver refuses the body if the extra one came.
        const int result
            = receive_until(buffer, 1250, 8750, INT64_MAX, sink_body_most + 1, UNTIL_CLOSE_OK | UNTIL_BODY);
        const bool held
            = (result == 200 || status != 200) && body_deliver(buffer.data(), buffer.length(), nullptr);
        // What was in the buffer is now in the blocks; left there, response_read would append it
        // to output a second time.
        buffer.clear();
        // For a status other than 200 a broken or oversized body is no error: the caller gets the
        // status with whatever was kept.
        if (result != 200 && status == 200)
            return result;
        if (!held && status == 200)
            return HTTP_ERROR_TOO_LARGE;
        return 200;
    });
}

// A caller's sink gets the chunks as they arrive. With neither sink nor output they are still read
// to the end, and dropped.
int HTTP_Request::body_chunked(String& buffer, String* output)
{
    // Into memory the chunks are held as a body until the close is: a refused body is dropped whole.
    if (!m_sink && output)
        return body_hold(output, [&] { return body_chunks_read(buffer); });
    return body_chunks_read(buffer);
}

// Alternates between size lines and chunk bytes. For "5\r\nhello\r\n0\r\n" it reads size 5,
// delivers "hello", steps over the CR LF and returns 200 at size 0. The bytes delivered are
// counted in m_delivered, so the limit applies to the sum of the chunks.
int HTTP_Request::body_chunks_read(String& buffer)
{
    // The buffer is read from `at` on and its read part dropped only before it is filled again, so
    // that it keeps one block for the whole body (buffer_length_keep).
    int32_t at = 0;
    const auto refill = [&](int64_t minimum, int flags) {
        buffer_front_drop(buffer, at);
        at = 0;
        const int64_t saved = m_delivered;
        // receive_until adds m_delivered to what it holds, but the minimum here concerns the
        // buffer alone. Without the zero, the bytes of earlier chunks would satisfy it and no read
        // would take place. UNTIL_BODY is not passed either, as the buffer also holds size lines
        // that must not reach the sink.
        m_delivered = 0;
        const int result = receive_until(buffer, 1250, 8750, minimum, UNBOUNDED, flags);
        m_delivered = saved;
        return result;
    };
    bool chunk_open = false;
    bool crlf_expected = false;
    int64_t remaining = 0;
    for (;;) {
        if (chunk_open) {
            const int32_t held = buffer.length() - at;
            const int32_t take = int32_t(remaining < held ? remaining : held);
            if (!body_deliver(buffer.data() + at, take, nullptr))
                return m_sink_failed ? HTTP_ERROR_UNEXPECTED : HTTP_ERROR_TOO_LARGE;
            at += take;
            remaining -= take;
            if (remaining == 0) {
                chunk_open = false;
                crlf_expected = true;
                continue;
            }
            // The buffer is used up in the middle of a chunk, so a single new byte is enough to go
            // on.
            const int result = refill(1, 0);
            if (result != 200)
                return result;
            continue;
        }
        if (buffer.find("\r\n", at) < 0) {
            const int result = refill(2, UNTIL_LINE);
            if (result != 200)
                return result;
        }
        if (crlf_expected) {
            crlf_expected = false;
            // The CR LF found above may be just the one that closes the last chunk. If no other
            // follows, the loop comes round again to receive the size line.
            if (buffer.length() - at >= 2 && buffer.data()[at] == '\r' && buffer.data()[at + 1] == '\n') {
                at += 2;
                if (buffer.find("\r\n", at) < 0)
                    continue;
            }
        }
        int64_t size = 0;
        int digits = 0;
        for (int32_t i = at; i < buffer.length(); ++i) {
            const char c = buffer.data()[i];
            int value;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            else
                break;
            // Fifteen hexadecimal digits are 60 bits and fit int64_t without overflow. The scan
            // stops at the first other character, so "1A;x" gives 26 and an extension is ignored.
            if (++digits > 15)
                return HTTP_ERROR_UNEXPECTED; // a size no body can have
            size = size * 16 + value;
        }
        // Size 0 marks the last chunk. What follows it stays unread, as the connection is not used
        // for another request.
        if (size == 0)
            return 200;
        at = buffer.find("\r\n", at) + 2; // past the size line
        chunk_open = true;
        remaining = size;
    }
}

// Reads a value such as Text/HTML; charset="UTF-8" as "text", "html" and "utf-8". The three fields
// are cleared first, so a response without the header does not keep the values of the one before.
void HTTP_Request::content_type_read()
{
    content_type.clear();
    content_subtype.clear();
    charset.clear();
    const String* header = header_get("content-type");
    if (!header)
        return;
    const std::string value = std_of(*header);
    size_t start = 0;
    bool first = true;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string token = trimmed(value.substr(start, end - start));
        if (first) {
            const size_t slash = token.find('/');
            std::string type = trimmed(token.substr(0, slash));
            std::string subtype
                = slash == std::string::npos ? std::string() : trimmed(token.substr(slash + 1));
            lower_ascii(type);
            lower_ascii(subtype);
            content_type = string_of(type);
            content_subtype = string_of(subtype);
            first = false;
        } else {
            const size_t equals = token.find('=');
            std::string name = trimmed(token.substr(0, equals));
            std::string parameter
                = equals == std::string::npos ? std::string() : trimmed(token.substr(equals + 1));
            if (parameter.size() >= 2 && parameter.front() == '"' && parameter.back() == '"')
                parameter = parameter.substr(1, parameter.size() - 2);
            if (name == "charset") {
                lower_ascii(parameter);
                charset = string_of(parameter);
            }
        }
        start = end + 1;
    }
}

// Reads the status line, headers and body in turn from one buffer, and returns the server's status
// or an error code. The body's length comes from its chunks, from Content-Length or from the close
// of the connection, in that order of preference.
int HTTP_Request::response_read(String* output, int flags)
{
    start_tick = last_data_tick = net_tick_count();
    if (!m_in_perform)
        m_request_start_tick = start_tick;
    socket.timeout = response_socket_timeout;
    m_delivered = 0;
    m_sink_failed = false;
    // The sink may hold the body of an earlier attempt or of a redirect, so it has to start afresh
    // for each response.
    if (m_sink && !m_sink->rewind()) {
        m_sink_failed = true;
        return HTTP_ERROR_RECEIVE;
    }
    if (progress_report(750, 10000, "Receiving status..."))
        return HTTP_ERROR_ABORTED;
    String buffer;
    int result = receive_until(buffer, 750, 250, 2, UNBOUNDED, UNTIL_LINE);
    if (result != 200)
        return result;
    std::string line;
    line_take(buffer, line);
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return HTTP_ERROR_UNEXPECTED;
    bool any;
    const int64_t parsed = decimal_prefix(line.substr(blank + 1), any);
    // "HTTP/1.1 200 OK" gives 200, the number after the first blank. Text without digits or a
    // number above 99999 gives 0, which no caller takes for success.
    const int status = parsed < 0 || parsed > 99999 ? 0 : int(parsed);
    if (progress_report(1000, 10000, "Receiving headers..."))
        return HTTP_ERROR_ABORTED;
    m_headers.clear();
    for (int count = 0;; ++count) {
        if (buffer.find("\r\n") < 0) {
            result = receive_until(buffer, 1000, 250, 2, UNBOUNDED, UNTIL_LINE);
            // A HEAD request is after the status, which is known by now, so an incomplete set of
            // headers does not turn it into an error.
            if (result != 200)
                return (flags & HTTP_HEAD) ? status : result;
        }
        line_take(buffer, line);
        if (line.empty())
            break;
        if (count >= HEADERS_MOST)
            return HTTP_ERROR_UNEXPECTED;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        if (name.empty())
            continue;
        lower_ascii(name);
        // The line is split at its first colon, so the value may contain others. A name that comes
        // twice keeps its last value.
        m_headers[name] = string_of(trimmed(line.substr(colon + 1)));
    }
    content_type_read();
    if (flags & HTTP_HEAD)
        return status;
    if (progress_report(1250, 10000, "Downloading..."))
        return HTTP_ERROR_ABORTED;
    const String* encoding = header_get("transfer-encoding");
    if (encoding && starts_nocase(std_of(*encoding), "chunked")) {
        result = body_chunked(buffer, output);
        if (result != 200)
            return result;
    } else {
        const int64_t length = header_int64("content-length");
        if (length >= 0) {
            // Refused from the announcement alone, before the body is received.
            if (length > (m_sink ? sink_body_most : memory_body_most))
                return HTTP_ERROR_TOO_LARGE;
            if (buffer.length() > length)
                buffer.set_length(int32_t(length)); // bytes beyond the announced length are not the body's
            // With minimum and expected equal, exactly the announced bytes are taken, and none for
            // a length of 0. Full batches go to the sink on the way; the rest stays in the buffer
            // for the delivery below.
            result = receive_until(buffer, 1250, 8750, length, length, UNTIL_BODY);
            if (result != 200)
                return result;
        } else if (m_sink) {
            // Read until the close, but never more than one byte past the limit: that byte says the body
            // is too large.
            result = receive_until(
                buffer, 1250, 8750, INT64_MAX, sink_body_most + 1, UNTIL_CLOSE_OK | UNTIL_BODY);
            if (result != 200 && status == 200)
                return result;
        } else {
            result = body_until_close_hold(buffer, status, output);
            if (result != 200)
                return result;
        }
        if (m_sink) {
            // Passes on the rest that never filled a batch. It is also where the one byte past the
            // limit of a body read until the close is noticed.
            if (!body_deliver(buffer.data(), buffer.length(), output))
                return m_sink_failed ? HTTP_ERROR_RECEIVE : HTTP_ERROR_TOO_LARGE;
        } else if (output && !buffer.is_empty()) {
            if (output->is_empty())
                output->take(buffer);
            else
                output->append(buffer);
        }
    }
    // UTF-8 text held in memory is converted by way of wide characters to the system's ANSI code
    // page, and characters that page lacks become "?". A sink gets the bytes as they were sent.
    if (output && !m_sink && content_type.compare_cstr_exact("text") == 0
        && charset.compare_cstr_exact("utf-8") == 0) {
        String wide;
        string_multibyte_to_wide(*output, wide, CODE_PAGE_UTF8);
        string_wide_to_multibyte(wide, *output, CP_ACP, "?", 0);
    }
    return status;
}

// The request exists for this call only. The callback runs on the calling thread while the call
// blocks, so callback_data need not outlive it.
int http_request_run(const String& address, String* output, int flags, HttpProgressCallback callback,
    void* callback_data, const String& header_text, const IP_Address* resolved,
    const IP_Address& local_address)
{
    HTTP_Request request;
    request.progress_callback = callback;
    request.progress_data = callback_data;
    request.local_address = local_address;
    return request.perform(address, output, flags, header_text, resolved);
}

// Takes pairs of field name and value, all const char*, ended by a null name. A null value is sent
// as empty. The result holds headers, empty line and body together and is meant as the header_text
// of an HTTP_POST request.
void http_form_post_build(String& output, const char* name, ...)
{
    String body;
    va_list arguments;
    va_start(arguments, name);
    for (const char* field = name; field; field = va_arg(arguments, const char*)) {
        const char* value = va_arg(arguments, const char*);
        body.append_cstrs("--AaB03x\r\nContent-Disposition: form-data; name=\"", field, "\"\r\n\r\n",
            value ? value : "", "\r\n", nullptr);
    }
    va_end(arguments);
    // The two dashes after the boundary mark the end of the last part; with no fields this line is
    // the whole body.
    body.append("--AaB03x--\r\n");
    output = "Content-Type: multipart/form-data; boundary=AaB03x\r\nContent-Length: ";
    // The body is built first because its length in bytes has to stand in the headers before it.
    output.append_int(body.length());
    output.append("\r\n\r\n");
    output.append(body);
}

// Covers server statuses and the request's own codes alike, since both travel in the same result.
// The texts are constants that the caller must not free, and an unknown code gives an empty text,
// never null.
const char* http_status_text(int code)
{
    switch (code) {
    case 100:
        return "HTTP 'continue' not supported";
    case 200:
        return "OK";
    case 201:
        return "Creation successful";
    case 202:
        return "Accepted";
    case 203:
        return "Non-authoritative information";
    case 204:
        return "No content";
    case 205:
        return "Reset content";
    case 206:
        return "Partial content";
    case 207:
        return "Multi-status";
    case 300:
        return "Multiple choices";
    case 301:
    case 308:
        return "Moved permanently";
    case 302:
    case 303:
    case 307:
        return "Moved temporarily";
    case 304:
        return "Not modified";
    case 305:
        return "Use proxy";
    case 400:
        return "Bad request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not found";
    case 405:
        return "Method not allowed";
    case 406:
        return "Not acceptable";
    case 407:
        return "Proxy authentication required";
    case 408:
        return "Request timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length required";
    case 412:
        return "Precondition failed";
    case 413:
        return "Request entity too large";
    case 414:
        return "URI too large";
    case 415:
        return "Unsupported media type";
    case 416:
        return "Requested range not satisfiable";
    case 417:
        return "Expectation failed";
    case 419:
        return "Authentication timeout";
    case 421:
        return "Misdirected request";
    case 422:
        return "Unprocessable";
    case 423:
        return "Resource locked";
    case 424:
        return "Failed dependency";
    case 426:
        return "Upgrade required";
    case 429:
        return "Too many requests";
    case 431:
        return "Headers too large";
    case 440:
        return "Session expired";
    case 444:
        return "No response";
    case 450:
        return "Blocked by Parental Controls";
    case 451:
        return "Censored";
    case 500:
    case 520:
        return "Internal server error";
    case 501:
        return "Not implemented";
    case 502:
        return "Bad gateway";
    case 503:
        return "Service unavailable";
    case 504:
        return "Gateway timeout";
    case 505:
        return "HTTP version not supported";
    case 507:
        return "Insufficient storage";
    case 508:
        return "Loop detected";
    case 511:
        return "Authentication required";
    // From here on the codes come from the request itself, above the three digits of HTTP statuses
    // so that the two cannot be confused: 1002 for an overlong header line, 1015 for a body over
    // its limit.
    case 1001:
        return "Failed to retrieve data from socket";
    case 1002:
        return "Unexpected response from server";
    case 1003:
        return "Unknown length of request entity";
    case 1004:
        return "Empty request";
    case 1005:
        return "Failed to connect";
    case 1006:
        return "Aborted by the user";
    case 1007:
        return "Timeout error";
    case 1008:
        return "DNS resolution failed";
    case 1009:
        return "Failed to create socket";
    case 1010:
        return "Failed to create SSL session";
    case 1011:
        return "SSL negotiation failed";
    case 1012:
        return "Failed to send request";
    case 1013:
        return "Invalid parameter";
    case 1014:
        return "Connection dropped";
    case 1015:
        return "Response too large";
    case 1016:
        return "Redirect from a secure to an insecure address refused";
    default:
        return "";
    }
}
