#include "framework/net/http_request.h"
#include "framework/platform/std_text_internal.h"
#include "http_test_server.h"
#include "tests/support/refused_port.h"
#include "tests/support/thread_count.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's allocator interface (its header is not installed with the compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*made)(const volatile void*, size_t), void (*freed)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace http_request_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    std::string ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::string redirect(int status, const std::string& location)
    {
        return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location
            + "\r\nContent-Length: 0\r\n\r\n";
    }

    const std::string AGENT = "User-Agent: Corvane 15.0\r\n";

    // Text whose pieces all differ: a piece out of place or twice shows.
    std::string counted_text(size_t size)
    {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i)
            text += std::to_string(i) + ' ';
        text.resize(size);
        return text;
    }

    // The most bytes the heap held at once while `work` ran, beyond what it held before. Under the
    // address sanitizer, which keeps freed blocks aside for a while, the sanitizer's own count of live
    // blocks; otherwise the growth of the process's peak resident memory (for a process that has just
    // started: a fork), which also shows a heap grown past freed pieces it cannot use (the sanitizer's
    // allocator is not the system's: that shows only without it).
#ifdef __SANITIZE_ADDRESS__
    std::atomic<int64_t> g_live_bytes { 0 };
    std::atomic<int64_t> g_live_most { 0 };
    void live_block_made(const volatile void*, size_t size)
    {
        const int64_t live = g_live_bytes += int64_t(size);
        int64_t most = g_live_most.load();
        while (live > most && !g_live_most.compare_exchange_weak(most, live)) { }
    }
    void live_block_freed(const volatile void* block)
    {
        g_live_bytes -= int64_t(__sanitizer_get_allocated_size(block));
    }
    int64_t heap_peak_growth(const std::function<void()>& work)
    {
        if (!__sanitizer_install_malloc_and_free_hooks(live_block_made, live_block_freed))
            return -1;
        work();
        return g_live_most.load();
    }
#else
    // The kibibytes a line of /proc/self/status gives ("VmRSS", "VmHWM").
    int64_t status_kib(const char* name)
    {
        std::FILE* file = std::fopen("/proc/self/status", "r");
        char line[256];
        int64_t kib = -1;
        const size_t length = std::strlen(name);
        while (file && std::fgets(line, sizeof line, file))
            if (std::strncmp(line, name, length) == 0 && line[length] == ':')
                kib = std::strtoll(line + length + 1, nullptr, 10);
        if (file)
            std::fclose(file);
        return kib;
    }
    int64_t heap_peak_growth(const std::function<void()>& work)
    {
        const int64_t before = status_kib("VmRSS");
        work();
        return (status_kib("VmHWM") - before) * 1024;
    }
#endif

} // namespace

TEST(HttpRequest, WritesTheExactRequestAndReadsALengthBody)
{
    HttpTestServer server({ ok("hello") });
    String out;
    HTTP_Request request;
    const int result = request.perform(string_of(server.url("/a/b?c=1")), &out, 0, String(), nullptr);
    EXPECT_EQ(result, 200);
    EXPECT_EQ(std_of(out), "hello");
    EXPECT_EQ(std_of(request.base_address), server.url("/a/"));
    server.wait_served(1);
    // The Host header names the host without its port; without header text the block ends with CR LF.
    EXPECT_EQ(server.requests()[0], "GET /a/b?c=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + "\r\n");
}

TEST(HttpRequest, CallerHeadersKeepOrSuppressTheUserAgent)
{
    HttpTestServer server({ ok("") });
    HTTP_Request request;
    EXPECT_EQ(request.perform(string_of(server.url("/x")), nullptr, 0, "user-agent: Mine\r\n", nullptr), 200);
    EXPECT_EQ(
        request.perform(string_of(server.url("/y")), nullptr, HTTP_HEAD, "Accept: */*\r\n", nullptr), 200);
    server.wait_served(2);
    const auto requests = server.requests();
    EXPECT_EQ(requests[0], "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nuser-agent: Mine\r\n\r\n");
    EXPECT_EQ(requests[1], "HEAD /y HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + "Accept: */*\r\n\r\n");
}

TEST(HttpRequest, FollowsRedirectsRelativeAndAbsolute)
{
    HttpTestServer server({ redirect(302, "next.html"), redirect(301, "/other/page"), ok("done") });
    String out;
    HTTP_Request request;
    EXPECT_EQ(
        request.perform(string_of(server.url("/dir/page")), &out, HTTP_FINAL_ADDRESS, String(), nullptr),
        200);
    EXPECT_EQ(std_of(out), server.url("/other/page"));
    server.wait_served(3);
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].substr(0, 19), "GET /dir/page HTTP/");
    EXPECT_EQ(requests[1].substr(0, 24), "GET /dir/next.html HTTP/");
    EXPECT_EQ(requests[2].substr(0, 21), "GET /other/page HTTP/");
}

TEST(HttpRequest, RedirectRulesByStatusAndFlags)
{
    struct Row {
        int status, flags;
        bool followed;
        std::string second_method;
    };
    const Row rows[] = {
        { 303, HTTP_POST, true, "GET " },
        { 307, HTTP_POST, true, "POST " },
        { 302, HTTP_NO_TEMPORARY_REDIRECT, false, "" },
        { 301, HTTP_NO_PERMANENT_REDIRECT, false, "" },
        { 308, HTTP_NO_TEMPORARY_REDIRECT, true, "GET " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        HttpTestServer server({ redirect(row.status, "/to"), ok("z") });
        HTTP_Request request;
        const String body = "Content-Length: 1\r\n\r\nq";
        const int result = request.perform(string_of(server.url("/from")), nullptr, row.flags,
            (row.flags & HTTP_POST) ? body : String(), nullptr);
        EXPECT_EQ(result, row.followed ? 200 : row.status);
        if (row.followed) {
            server.wait_served(2);
            EXPECT_EQ(server.requests()[1].substr(0, row.second_method.size()), row.second_method);
        }
    }
}

TEST(HttpRequest, StopsAfterTenRequestsAndRetriesA500Once)
{
    {
        HttpTestServer server({ redirect(302, "/again") });
        HTTP_Request request;
        EXPECT_EQ(request.perform(string_of(server.url("/")), nullptr, 0, String(), nullptr), 302);
        server.wait_served(10);
        EXPECT_EQ(server.requests().size(), 10u);
    }
    {
        HttpTestServer server({ "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", ok("second") });
        String out;
        HTTP_Request request;
        EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), 200);
        EXPECT_EQ(std_of(out), "second");
    }
    {
        HttpTestServer server({ "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n" });
        HTTP_Request request;
        EXPECT_EQ(request.perform(string_of(server.url("/")), nullptr, 0, String(), nullptr), 500);
        server.wait_served(2);
        EXPECT_EQ(server.requests().size(), 2u);
    }
}

TEST(HttpRequest, ReadsChunkedCloseDelimitedAndOverlongBodies)
{
    const struct {
        std::string response, body;
        int result;
    } rows[] = {
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n1;ext=1\r\n \r\nB\r\n"
          "world again\r\n0\r\nTrailer: x\r\n\r\n",
            "hello world again", 200 },
        { "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nuntil the close", "until the close", 200 },
        // Until the close, over many reads, and in an answer that is not a success.
        { "HTTP/1.1 200 OK\r\n\r\n" + counted_text(900000), counted_text(900000), 200 },
        { "HTTP/1.1 404 Not Found\r\n\r\nmissing", "missing", 404 },
        // Bytes beyond the announced length are not the body.
        { "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", "abc", 200 },
        { "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", "gone", 404 },
        // A chunk size no body can have, and one that never ends.
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\nx", "", 1002 },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(70000, '1'), "", 1002 },
        // A chunked body cut off by the close, and a length body cut off.
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", "", 1014 },
        { "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", "", 1014 },
        { "garbage\r\n\r\n", "", 1002 },
        { "garbage", "", 1014 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.response.substr(0, 60));
        HttpTestServer server({ row.response });
        String out;
        HTTP_Request request;
        EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), row.result);
        if (row.result < 1000) {
            EXPECT_EQ(std_of(out), row.body);
        }
    }
}

TEST(HttpRequest, KeepsHeadersAndConvertsUtf8Text)
{
    HttpTestServer server(
        { "HTTP/1.1 200 OK\r\nContent-Type: Text/Plain; charset=\"UTF-8\"\r\nX-Count: 42abc\r\n"
          "X-Count: 7\r\nContent-Length: 5\r\n\r\ncaf\xc3\xa9",
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Length: "
            "5\r\n\r\ncaf\xc3\xa9" });
    String out;
    HTTP_Request request;
    EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), 200);
    EXPECT_EQ(std_of(out), "caf\xe9");
    EXPECT_EQ(std_of(request.content_type), "text");
    EXPECT_EQ(std_of(request.content_subtype), "plain");
    EXPECT_EQ(std_of(request.charset), "utf-8");
    EXPECT_EQ(request.header_int("X-COUNT"), 7);
    EXPECT_EQ(request.header_int("missing"), INT32_MIN);
    EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), 200);
    EXPECT_EQ(std_of(out), "caf\xc3\xa9");
}

TEST(HttpRequest, PostsAMultipartForm)
{
    HttpTestServer server({ ok("") });
    String header;
    http_form_post_build(header, "from", "", "body", "Hi", static_cast<const char*>(nullptr));
    const std::string body
        = "--AaB03x\r\nContent-Disposition: form-data; name=\"from\"\r\n\r\n\r\n"
          "--AaB03x\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\nHi\r\n--AaB03x--\r\n";
    EXPECT_EQ(std_of(header),
        "Content-Type: multipart/form-data; boundary=AaB03x\r\nContent-Length: " + std::to_string(body.size())
            + "\r\n\r\n" + body);
    HTTP_Request request;
    EXPECT_EQ(request.perform(string_of(server.url("/form")), nullptr, HTTP_POST, header, nullptr), 200);
    server.wait_served(1);
    EXPECT_EQ(
        server.requests()[0], "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + std_of(header) + "\r\n");
}

TEST(HttpRequest, ClientErrorsAndTexts)
{
    HTTP_Request request;
    EXPECT_EQ(request.perform("http://", nullptr, 0, String(), nullptr), 1004);
    // A port nobody listens on.
    const RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    String closed_url = string_of("http://127.0.0.1:" + std::to_string(refused.port()) + "/");
    EXPECT_EQ(request.perform(closed_url, nullptr, 0, String(), nullptr), 1005);
    EXPECT_NE(request.socket_error, 0);
    EXPECT_STREQ(http_status_text(1006), "Aborted by the user");
    EXPECT_STREQ(http_status_text(308), "Moved permanently");
    EXPECT_STREQ(http_status_text(999), "");
}

TEST(HttpRequest, ProgressCanAbort)
{
    HttpTestServer server({ ok("x") });
    struct Seen {
        std::vector<std::string> stages;
    } seen;
    HTTP_Request request;
    request.progress_data = &seen;
    request.progress_callback = [](int64_t position, int64_t range, const char* text, void* data) {
        auto* s = static_cast<Seen*>(data);
        if (text)
            s->stages.push_back(text);
        return text && std::string(text) == "Receiving headers...";
    };
    EXPECT_EQ(request.perform(string_of(server.url("/")), nullptr, 0, String(), nullptr), 1006);
    const std::vector<std::string> expected
        = { "Resolving...", "Connecting...", "Querying...", "Receiving status...", "Receiving headers..." };
    EXPECT_EQ(seen.stages, expected);
    EXPECT_EQ(request.progress_range, 10000);
}

TEST(HttpRequest, AWideAddressIsTrimmedAndPercentEncoded)
{
    HttpTestServer server({ ok("") });
    const std::string url = server.url("/caf");
    std::u16string wide = u"  ";
    for (char c : url)
        wide.push_back(char16_t(c));
    wide += u"\u00e9 x\t";
    HTTP_Request request;
    EXPECT_EQ(request.perform(String(wide.c_str()), nullptr, HTTP_WIDE_ADDRESS, String(), nullptr), 200);
    server.wait_served(1);
    EXPECT_EQ(server.requests()[0].rfind("GET /caf%C3%A9%20x HTTP/1.1\r\n", 0), 0u);
}

TEST(HttpRequest, ATricklingPeerEndsAtTheRequestDeadline)
{
    const struct {
        const char* name;
        std::string head, piece;
    } rows[] = {
        // Headers at one byte every 50 ms: never idle, never a whole response.
        {
            "headers",
            "HTTP/1.1 200 OK\r\nX-Slow: ",
            "a",
        },
        // One-byte chunks every 50 ms, without end.
        { "chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\na\r\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TrickleServer server(row.head, row.piece, 50);
        HTTP_Request request;
        request.total_timeout = 600;
        String out;
        EXPECT_EQ(
            request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), HTTP_ERROR_TIMEOUT);
        EXPECT_STREQ(http_status_text(HTTP_ERROR_TIMEOUT), "Timeout error");
    }
}

TEST(HttpRequest, ABodyHeldInMemoryStopsAtItsCap)
{
    const std::string block(16384, 'z');
    char size_line[16];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", block.size());
    const struct {
        const char* name;
        std::string head, piece;
    } rows[] = {
        { "endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
            size_line + block + "\r\n" },
        { "endless until close", "HTTP/1.1 200 OK\r\n\r\n", block },
        { "announced length", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n", block },
        { "length beyond 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", block },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TrickleServer server(row.head, row.piece, 0);
        HTTP_Request request;
        request.memory_body_most = 1 << 20;
        // A refused body is not handed back, not even its first part.
        String out;
        EXPECT_EQ(
            request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), HTTP_ERROR_TOO_LARGE);
        EXPECT_EQ(out.length(), 0);
    }
    EXPECT_STREQ(http_status_text(HTTP_ERROR_TOO_LARGE), "Response too large");
}

// A body held in memory grew in place until its refusal: the block it was copied from, the one it was
// copied to and what the heap kept of earlier ones came to two or three times the cap. Then the read
// buffer, given back and grown again at every read and at every chunk taken from it, left its freed
// pieces between the body's blocks: with chunks smaller than a read the heap came to 1.6 times the cap.
// Without a length, and in chunks of any size, it is refused holding about the cap. Each is measured in
// a child of its own, whose memory is only this request's.
TEST(HttpRequest, ABodyHeldInMemoryIsRefusedNearItsCap)
{
    constexpr int64_t CAP = int64_t(32) << 20;
    const std::string piece(1 << 20, 'z');
    const auto chunk = [](size_t size) {
        char size_line[16];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", size);
        return size_line + std::string(size, 'z') + "\r\n";
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::string head, piece;
    } rows[] = {
        { "until the close", "HTTP/1.1 200 OK\r\n\r\n", piece },
        { "chunks of 1 MiB", chunked, chunk(piece.size()) },
        { "chunks of 16 KiB", chunked, chunk(16384) },
        { "chunks of 1000 bytes", chunked, chunk(1000) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The child is forked before the server's thread starts: the connection waits in the listening
        // socket's queue until the parent serves it.
        TrickleServer server(row.head, row.piece, 0, ServerStart::Later);
        const std::string url = server.url("/");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_TRUE(only_thread_wait());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ends[0]);
            int64_t report[2] = { 0, 0 };
            report[1] = heap_peak_growth([&] {
                HTTP_Request request;
                request.memory_body_most = CAP;
                String out;
                report[0] = request.perform(string_of(url), &out, 0, String(), nullptr);
            });
            const bool written = ::write(ends[1], report, sizeof report) == ssize_t(sizeof report);
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        server.start();
        int64_t report[2] = { 0, 0 };
        const bool read = ::read(ends[0], report, sizeof report) == ssize_t(sizeof report);
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(report[0], HTTP_ERROR_TOO_LARGE);
        ASSERT_GT(report[1], 0);
        EXPECT_LE(report[1], CAP + CAP / 10) << report[1] / 1024 << " KiB more at the peak";
    }
}

// A chunked body within the cap comes whole and in order, whatever its chunks' sizes.
TEST(HttpRequest, AChunkedBodyInMemoryComesWhole)
{
    const std::string body = counted_text(700000);
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0, size = 1; at < body.size(); at += size, size = size * 3 + 1) {
        const std::string piece = body.substr(at, size);
        char size_line[16];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
        chunked += size_line + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    HttpTestServer server({ chunked });
    HTTP_Request request;
    String out;
    EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), 200);
    EXPECT_EQ(out.length(), int32_t(body.size()));
    EXPECT_TRUE(std_of(out) == body);
}

TEST(HttpRequest, ABodySinkIsNotBoundByTheMemoryCap)
{
    struct Counter final : HttpBodySink {
        bool write(const void*, int32_t length) override
        {
            total += length;
            return true;
        }
        bool rewind() override
        {
            total = 0;
            return true;
        }
        int64_t total = 0;
    } sink;
    const std::string body(300000, 'q');
    HttpTestServer server({ ok(body),
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n493e0\r\n" + body + "\r\n0\r\n\r\n" });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sink.total = 0;
        HTTP_Request request;
        request.memory_body_most = 1000;
        request.body_sink_set(&sink);
        String out;
        EXPECT_EQ(request.perform(string_of(server.url("/")), &out, 0, String(), nullptr), 200);
        EXPECT_EQ(sink.total, int64_t(body.size()));
    }
}

} // namespace http_request_test
