/*
 * Tests HTTP downloads into memory and into files, with progress, abort, size limits, redirects
 * and the optional progress window. The peers are a real Python server for whole files, scripted
 * replies for exact exchanges, and an endless sender for bodies that do not stop. A download runs
 * on a thread of its own, so several tests count the process's threads before and after to show
 * that none is left behind. File tests save into an otherwise empty folder, where a leftover
 * partial file would show up in the listing.
 */
#include "framework/net/http_download.h"
#include "framework/net/net_clock.h"
#include "framework/os/window/clock.h"
#include "framework/platform/std_text_internal.h"
#include "http_test_server.h"
#include "tests/support/refused_port.h"
#include "tests/support/thread_count.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace http_download_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    std::vector<std::string> names_in(const std::string& folder)
    {
        std::vector<std::string> names;
        DIR* directory = ::opendir(folder.c_str());
        while (dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(directory);
        // readdir gives names in no fixed order, so they are sorted to be comparable with an
        // expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The count before a download. One thread is started and joined first, so that threads a sanitiser's
    // runtime adds on the first thread start are already counted.
    int baseline_threads()
    {
        std::thread([] {}).join();
        return process_thread_count();
    }

    // Keeps what the download reports, and asks for an abort as soon as the text in abort_at has
    // been shown. The default text is one the download is not expected to show, so such a display
    // lets it run to the end.
    class RecordingDisplay final : public DownloadProgressDisplay {
    public:
        void text_set(const String& text) override { texts.emplace_back(text.data()); }
        void fraction_set(double fraction) override { fractions.push_back(fraction); }
        bool abort_requested() override
        {
            for (const auto& text : texts) {
                if (text == abort_at)
                    return true;
            }
            return false;
        }

        std::vector<std::string> texts;
        std::vector<double> fractions;
        std::string abort_at = "(never)";
    };

    class DownloadFixture : public ::testing::Test {
    protected:
        // The served files and the saved ones get separate folders, so that a listing of the
        // second shows just what the download left.
        void SetUp() override
        {
            site = folder.path() + "/site";
            saved = folder.path() + "/saved";
            ::mkdir(site.c_str(), 0700);
            ::mkdir(saved.c_str(), 0700);
        }

        // Port 0 lets the system pick a free port, and -u stops Python from holding back the
        // output that names it. The request log goes to the error output, which is discarded.
        std::unique_ptr<ServerProcess> server_start()
        {
            return std::make_unique<ServerProcess>(
                "python3 -u -m http.server 0 --bind 127.0.0.1 --directory '" + site + "' 2>/dev/null");
        }

        TemporaryFolder folder;
        std::string site, saved;
    };

} // namespace

TEST_F(DownloadFixture, DownloadsThroughARealServerWithProgress)
{
    std::string content;
    // The letters repeat every 26 bytes, so a piece that is lost, doubled or out of place nearly
    // always changes the content and not just the length.
    for (int i = 0; i < 300000; ++i)
        content += char('a' + i % 26);
    std::ofstream(site + "/file.bin", std::ios::binary) << content;
    const auto server = server_start();
    ASSERT_GT(server->port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/file.bin";
    RecordingDisplay display;
    String out, base;
    // Taken after the server has started, so that the later comparison covers the download alone.
    const int baseline = baseline_threads();
    EXPECT_EQ(http_download_thread_run(string_of(url), &out, DOWNLOAD_NO_WINDOW, String(), nullptr,
                  IP_Address(), nullptr, &base, &display),
        200);
    EXPECT_EQ(out.length(), int32_t(content.size()));
    // The base is the address up to and including its last slash, without the file name.
    EXPECT_EQ(std::string(base.data()), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    EXPECT_NE(std::find(display.texts.begin(), display.texts.end(), "Downloading..."), display.texts.end());
    ASSERT_FALSE(display.fractions.empty());
    for (double f : display.fractions) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
    // Into a target file: renamed into place, nothing else left in the folder.
    const String target = string_of(saved + "/copy.bin");
    EXPECT_EQ(http_download_thread_run(string_of(url), nullptr, DOWNLOAD_NO_WINDOW, String(), nullptr,
                  IP_Address(), nullptr, nullptr, nullptr, target),
        200);
    std::ifstream copy(saved + "/copy.bin", std::ios::binary);
    std::stringstream read;
    read << copy.rdbuf();
    EXPECT_EQ(read.str(), content);
    EXPECT_EQ(names_in(saved), std::vector<std::string> { "copy.bin" });
    // Waits for the count to fall back instead of comparing once, because a thread may need a
    // moment to disappear.
    EXPECT_TRUE(thread_count_await(baseline, 5000));
}

TEST_F(DownloadFixture, AbortLeavesNoThreadAndNoPartialFile)
{
    // A large sparse file, so that the download is still running when the abort comes.
    {
        // Opening the stream creates the empty file, and the block closes it before truncate
        // stretches it to 1 GiB without writing any data.
        std::ofstream big(site + "/big.bin", std::ios::binary);
    }
    ASSERT_EQ(::truncate((site + "/big.bin").c_str(), 1LL << 30), 0);
    const auto server = server_start();
    ASSERT_GT(server->port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/big.bin";
    RecordingDisplay display;
    // This text appears once the transfer is under way, so the abort hits a running download and
    // not the connecting.
    display.abort_at = "Downloading...";
    const int baseline = baseline_threads();
    const String target = string_of(saved + "/big.bin");
    // A limit above the file's size: the download runs until the abort.
    EXPECT_EQ(http_download_thread_run(string_of(url), nullptr, DOWNLOAD_NO_WINDOW, String(), nullptr,
                  IP_Address(), nullptr, nullptr, &display, target, int64_t { 2 } << 30),
        1006);
    EXPECT_TRUE(names_in(saved).empty());
    EXPECT_TRUE(thread_count_await(baseline, 5000));
}

TEST_F(DownloadFixture, AFileTakesNoMoreThanAnnouncedNorThanItsLimitAndAFailureLeavesNone)
{
    constexpr int64_t LIMIT = 1 << 20;
    const std::string piece(4096, 'b');
    // Chunk sizes are hexadecimal: 1000 is 4096, the length of the piece.
    std::string chunk = "1000\r\n" + piece + "\r\n";
    const struct {
        const char* name;
        std::string head, piece;
        int result;
        size_t saved; // the bytes in the file, when there is one
    } rows[] = {
        // The peer sends on and on: the file holds the announced bytes only.
        { "more than announced", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", piece, 200, 100000 },
        // An announced length beyond the limit is refused before anything is written.
        { "announced beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 3000000\r\n\r\n", piece,
            HTTP_ERROR_TOO_LARGE, 0 },
        { "announced beyond 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", piece,
            HTTP_ERROR_TOO_LARGE, 0 },
        // Without a length the body ends at the limit: chunks, or bytes until the close that never comes.
        { "chunked beyond the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk,
            HTTP_ERROR_TOO_LARGE, 0 },
        { "no length, beyond the limit", "HTTP/1.1 200 OK\r\n\r\n", piece, HTTP_ERROR_TOO_LARGE, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Sends the head once and then the piece over and over without a pause, so the client has
        // to end the transfer itself. Without a length, 256 pieces of 4096 bytes fill the limit of
        // 1048576 exactly and the next one goes over it.
        TrickleServer server(row.head, row.piece, 0);
        const String target = string_of(saved + "/download.bin");
        EXPECT_EQ(http_download_thread_run(string_of(server.url("/")), nullptr, DOWNLOAD_NO_WINDOW, String(),
                      nullptr, IP_Address(), nullptr, nullptr, nullptr, target, LIMIT),
            row.result);
        if (row.result != 200) {
            EXPECT_TRUE(names_in(saved).empty());
            continue;
        }
        struct stat info { };
        ASSERT_EQ(::stat(target.data(), &info), 0);
        // 100000 is no multiple of 4096: 24 pieces make 98304 bytes, so the 25th must be cut after
        // 1696.
        EXPECT_EQ(size_t(info.st_size), row.saved);
        EXPECT_EQ(names_in(saved), std::vector<std::string> { "download.bin" });
        ::unlink(target.data());
    }
    EXPECT_STREQ(http_status_text(HTTP_ERROR_TOO_LARGE), "Response too large");
}

TEST_F(DownloadFixture, OnlyTheLastResponseOfARedirectIsSaved)
{
    // The redirect has a body of its own; if it were saved too, "moved on!" would appear in the
    // file.
    HttpTestServer server({ "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 9\r\n\r\nmoved on!",
        "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\npayload" });
    const String target = string_of(saved + "/final.bin");
    EXPECT_EQ(http_download_thread_run(string_of(server.url("/start")), nullptr, DOWNLOAD_NO_WINDOW, String(),
                  nullptr, IP_Address(), nullptr, nullptr, nullptr, target),
        200);
    std::ifstream copy(saved + "/final.bin", std::ios::binary);
    std::stringstream read;
    read << copy.rdbuf();
    EXPECT_EQ(read.str(), "payload");
}

TEST(Download, NoWaitAndUnreachable)
{
    const RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    const String nowhere = string_of("http://127.0.0.1:" + std::to_string(refused.port()) + "/");
    const int baseline = baseline_threads();
    // Without waiting the outcome is unknown, so the call reports 200 even though the port refuses
    // connections. The same address gives 1005 below, where the call waits.
    EXPECT_EQ(http_download_thread_run(nowhere, nullptr, DOWNLOAD_NO_WAIT, String(), nullptr, IP_Address(),
                  nullptr, nullptr, nullptr),
        200);
    String out;
    EXPECT_EQ(http_download_thread_run(nowhere, &out, DOWNLOAD_NO_WINDOW, String(), nullptr, IP_Address(),
                  nullptr, nullptr, nullptr),
        1005);
    // Also covers the download that was not waited for: its thread has to end by itself.
    EXPECT_TRUE(thread_count_await(baseline, 5000));
}

// A download nobody waits for may still run while the program exits: its thread reads the time after
// the static objects are destroyed, which must not touch a destroyed clock (the sanitizers report it
// then, on the child's error output).
TEST(Download, AThreadNobodyWaitsForMayReadTheClockWhileTheProcessExits)
{
    // The block runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(
        {
            std::atomic<bool> started { false };
            std::thread([&started] {
                // Loops without end, so that the thread is still reading both clocks while exit
                // destroys the static objects.
                for (;;) {
                    (void)net_tick_count();
                    (void)os::tick_count_get();
                    // Set after both clocks have been read, so they are already in use when the
                    // exit begins. The flag is a local captured by reference, which stays valid
                    // because exit does not unwind the stack.
                    started = true;
                }
            }).detach();
            while (!started)
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("runtime error")));
}

namespace {

    // The hooks are plain functions without an object of their own, so they leave what they saw in
    // these variables for the test.
    RecordingDisplay* opened_window = nullptr;
    int opened_style = 0;
    bool window_closed = false;

    DownloadProgressDisplay* window_open(void*, const char* caption, const char*, const char*, int style)
    {
        opened_style = style;
        // Allocated here and deleted in window_close; once the download has returned,
        // opened_window must not be dereferenced.
        opened_window = new RecordingDisplay;
        opened_window->texts.emplace_back(caption);
        return opened_window;
    }

    void window_close(DownloadProgressDisplay* window)
    {
        // Compared before the delete, while the pointer is still valid; a different window would
        // leave the flag false.
        window_closed = window == opened_window;
        delete window;
    }

} // namespace

TEST(Download, TheEntryPointShowsAndClosesItsProgressWindow)
{
    HttpTestServer server({ "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" });
    // Has to come before the download, which opens its window through these hooks.
    download_window_hooks_set(window_open, window_close);
    String out;
    EXPECT_EQ(
        http_download_run(nullptr, string_of(server.url("/")), &out, DOWNLOAD_WINDOW_STYLE_192, "Contact Us",
            "Sending Feedback...", nullptr, String(), nullptr, IP_Address(), nullptr, nullptr),
        200);
    EXPECT_EQ(std::string(out.data()), "ok");
    EXPECT_EQ(opened_style, 192);
    EXPECT_TRUE(window_closed);
    // No window with DOWNLOAD_NO_WINDOW.
    opened_style = 0;
    EXPECT_EQ(http_download_run(nullptr, string_of(server.url("/")), &out, DOWNLOAD_NO_WINDOW, "c", "m",
                  nullptr, String(), nullptr, IP_Address(), nullptr, nullptr),
        200);
    // window_open would have stored the style it was given, so a zero shows that it was not called
    // with the style of this download.
    EXPECT_EQ(opened_style, 0);
    // Removes the hooks so that downloads in later tests do not open windows through them.
    download_window_hooks_set(nullptr, nullptr);
}

} // namespace http_download_test
