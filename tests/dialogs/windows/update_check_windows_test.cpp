// The update check's windows against a scripted HTTP server on loopback: the questions and their loop,
// the revision history in a text window, the download behind the progress window, the install question
// (which never runs anything), and the download progress window installed behind http_download_run.

#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/product_identity.h"
#include "tests/controls/controls_fixture.h"
#include "tests/net/http_test_server.h"
#include "tests/net/update_identity.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace update_check_windows_test {

namespace {

    // Content-Length is computed from the body, so each scripted reply is complete as far as HTTP
    // goes. A download reported as too small is therefore refused for its size, not for a broken
    // transfer.
    std::string ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // A copy of what a window showed, taken while it was open, because the windows are gone by the
    // time a test makes its checks. The two flags record which other windows were still up at that
    // moment.
    struct Shown {
        std::string caption;
        std::string text;
        int32_t answers = 0;
        bool wait_open = false;
        bool progress_open = false;
    };

    std::vector<Shown> g_shown;
    std::vector<int32_t> g_answers; // answer index per message window, in order; none left: Cancel (-1)
    std::vector<std::string> g_opened;

    // Stands in for the user. It records the window, then answers it with the next entry of
    // g_answers, or cancels when none is left, so a question loop ends even if a test lists too
    // few answers.
    void message_shown(MessageWindow& window)
    {
        g_shown.push_back({ window.title_get().data(), window.message_pane().text_get().data(),
            window.answer_count(), wait_window_get() != nullptr, progress_window_get() != nullptr });
        if (g_answers.empty()) {
            window.answer_close(MESSAGE_ANSWER_CANCELLED);
            return;
        }
        // The answer index is an offset from the first answer command, so 2 presses the third
        // button. It is posted, not called, and so takes effect once the window handles its
        // messages.
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answers.front(), 0);
        g_answers.erase(g_answers.begin());
    }

    // Uses no entry of g_answers, so a test lists answers for message windows alone. Here the
    // answers field holds the button count of the text window.
    void text_view_shown(TextViewWindow& window)
    {
        g_shown.push_back({ window.title_get().data(), window.pane().text_get().data(), window.button_count(),
            false, progress_window_get() != nullptr });
        // Without this posted Exit the text window would stay open and the question behind it
        // would not come back.
        window.command_post(COMMAND_TEXT_EXIT, 0);
    }

    // Takes the place of opening a folder or page: the target is written down and success
    // reported. The copy is needed because narrow() converts the string in place and target is
    // const.
    bool record_open(const String& target, const String&)
    {
        String narrow = target;
        narrow.narrow();
        g_opened.emplace_back(narrow.data());
        return true;
    }

    // A product file announcing 24.1 against the tests' own version 24.0. Its installer and
    // history entries are relative paths, requested from the same server as /files/setup.bin and
    // /history.txt.
    const std::string NEWER
        = "[CurrentVersion]\r\nTembrola=24.1\r\n[Installer]\r\nTembrola=files/setup.bin\r\n"
          "[History]\r\n77=history.txt\r\n";

    class UpdateWindowsTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
            // These are globals shared with the hooks, so whatever an earlier test left in them
            // would shift the indices and counts checked here.
            g_shown.clear();
            g_answers.clear();
            g_opened.clear();
            // The hooks must be in place before a test opens a window, since they are what answers
            // it. Without them a modal question would have nobody to close it.
            message_window_shown_hook_set(message_shown);
            text_view_shown_hook_set(text_view_shown);
            shell_open_hook_set(record_open);
            // An opened owner is needed because the check gives up with UPDATE_UNKNOWN when it is
            // handed none.
            ASSERT_TRUE(owner.open(os::WindowHandle {}));
        }
        void TearDown() override
        {
            // The hooks are global and would otherwise still be called in later tests. They are
            // removed before the owner is destroyed, and the base fixture is taken down last.
            shell_open_hook_set(nullptr);
            text_view_shown_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            owner.handle_destroy();
            WindowLayerTest::TearDown();
        }
        void identity_set(HttpTestServer& server) { update_identity_set(server, address, site); }
        std::vector<std::string> captions() const
        {
            std::vector<std::string> out;
            for (const Shown& s : g_shown)
                out.push_back(s.caption);
            return out;
        }

        TemporaryFolder folder;
        RecordingWindow owner;
        std::string address, site;
    };

} // namespace

TEST_F(UpdateWindowsTest, WithoutAnOwnerNothingIsDetermined)
{
    // Filled beforehand so that the empty string afterwards proves the call clears its output even
    // when it returns early.
    String newest("x");
    EXPECT_EQ(update_check_show(nullptr, 0, &newest), UPDATE_UNKNOWN);
    EXPECT_TRUE(newest.is_empty());
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(UpdateWindowsTest, CurrentVersionAndFailuresAreToldInMessageWindows)
{
    // One reply per call, in order: the version already installed, a valid file with no entry for
    // this program, and a missing file. The last two both give UPDATE_UNKNOWN but different
    // messages.
    HttpTestServer server({ ok("[CurrentVersion]\r\nTembrola=24.0\r\n"),
        ok("[CurrentVersion]\r\nOther=1\r\n"), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" });
    identity_set(server);
    EXPECT_EQ(update_check_show(&owner, 0, nullptr), UPDATE_CURRENT);
    EXPECT_EQ(update_check_show(&owner, 0, nullptr), UPDATE_UNKNOWN);
    EXPECT_EQ(update_check_show(&owner, 0, nullptr), UPDATE_UNKNOWN);
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[0].caption, "Check For Update");
    EXPECT_EQ(g_shown[0].text, "You have the most recent version of Tembrola, version 24.0.");
    EXPECT_EQ(g_shown[1].caption, "Error");
    EXPECT_EQ(g_shown[1].text,
        "Sorry, but no information could be found about this program.  Please contact "
        "Ostrevane at <support@ostrevane.invalid>.");
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // message is left unchecked.
    EXPECT_EQ(g_shown[2].text.rfind("Unable to fetch product information file:", 0), 0u);
    for (const Shown& s : g_shown) {
        EXPECT_FALSE(s.wait_open); // the wait window is gone before anything is said
        EXPECT_EQ(s.answers, 1);
    }
    EXPECT_FALSE(wnd::wait_cursor_active());
}

TEST_F(UpdateWindowsTest, QuestionLoopsThroughHistoryAndHomePageThenDownloadsAndNeverRuns)
{
    const std::string installer(100000, 'i');
    // Three replies are enough although the question appears three times: the product file is
    // fetched once, and returning to the question sends no new request.
    HttpTestServer server({ ok(NEWER), ok("24.1: faster\r\n24.0: first"), ok(installer) });
    identity_set(server);
    // History, Home Page, Download; then Explore and Install.
    g_answers = { 1, 2, 0, 1, 0 };
    String newest;
    EXPECT_EQ(update_check_show(&owner, 0, &newest), UPDATE_SAVED);
    EXPECT_STREQ(newest.data(), "24.1");
    // Five answers mean five message windows, and the history window makes the sixth caption.
    // Explore brings the install question back, which is why it is listed twice.
    EXPECT_EQ(captions(),
        (std::vector<std::string> { "Check For Update", "Revision History", "Check For Update",
            "Check For Update", "Install Update?", "Install Update?" }));
    EXPECT_EQ(g_shown[0].text,
        "There is a new version of Tembrola:  version 24.1.  Your current version is 24.0.  "
        "To upgrade to the new version, simply install it over the old version.");
    EXPECT_EQ(g_shown[0].answers, 4);
    EXPECT_EQ(g_shown[1].text, "24.1: faster\r\n24.0: first");
    EXPECT_EQ(g_shown[1].answers, 4); // Copy, Print, Save As, Exit
    // The saved name is made from the product and version, not taken from the server's setup.bin.
    const std::string path = std::string(update_folder_get().data()) + "/Setup Tembrola 24.1.bin";
    EXPECT_EQ(
        g_shown[4].text.rfind("The new version was successfully downloaded and saved to:\r\n" + path, 0), 0u);
    EXPECT_EQ(g_shown[4].answers, 3);
    EXPECT_FALSE(g_shown[4].progress_open);
    // The home page, the Updates folder, then the product page for Install: nothing is executed.
    EXPECT_EQ(g_opened,
        (std::vector<std::string> { "https://ostrevane.invalid/tembrola", update_folder_get().data(),
            "https://ostrevane.invalid/tembrola" }));
    // The size check shows that the whole body reached the disk, and the mask 0111 covers the
    // execute bits of owner, group and others, none of which may be set.
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100000);
    EXPECT_EQ(info.st_mode & 0111, 0u);
    EXPECT_EQ(progress_window_get(), nullptr);
    EXPECT_EQ(wait_window_get(), nullptr);
    // The server's request list is read only after three requests are known to be served, as
    // indexes 1 and 2 would not exist before that.
    server.wait_served(3);
    EXPECT_EQ(server.requests()[1].rfind("GET /history.txt HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.requests()[2].rfind("GET /files/setup.bin HTTP/1.1\r\n", 0), 0u);
}

TEST_F(UpdateWindowsTest, CancelAndACutOffDownload)
{
    // The body is one byte shorter than the 100000 bytes accepted in the test above, so the two
    // tests together pin the smallest size that passes.
    HttpTestServer server({ ok(NEWER), ok(NEWER), ok(std::string(99999, 'c')) });
    identity_set(server);
    g_answers = {}; // the question is closed: Cancel
    EXPECT_EQ(update_check_show(&owner, 0, nullptr), UPDATE_CANCELLED);
    ASSERT_EQ(g_shown.size(), 1u);
    g_answers = { 0, 0 }; // Download; OK to the error
    EXPECT_EQ(update_check_show(&owner, 0, nullptr), UPDATE_DOWNLOAD_FAILED);
    // g_shown is not cleared between the two checks: one window from the cancelled run plus the
    // question and the error make three, and the error is at index 2.
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[2].text,
        "Failed to download new version from " + server.url("/files/setup.bin")
            + ".\r\n\r\nDownloaded file is too small - may have been cut off.");
    EXPECT_FALSE(g_shown[2].progress_open);
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(UpdateWindowsTest, DownloadsShowTheProgressWindowOnceInstalled)
{
    HttpTestServer server({ ok("body of the download") });
    net_windows_install();
    String body;
    // The return value is the HTTP status, and the reply's body goes into the string passed in.
    EXPECT_EQ(http_download_run(&owner, String(server.url("/file").c_str()), &body, HTTP_NO_DEFAULT_PROXY,
                  "Fetching", "Downloading...", nullptr, String(), nullptr, IP_Address(), nullptr, nullptr),
        200);
    EXPECT_STREQ(body.data(), "body of the download");
    EXPECT_EQ(progress_window_get(), nullptr);
    // The installed hooks are global and the fixture's TearDown does not remove them, so the test
    // must do it itself.
    download_window_hooks_set(nullptr, nullptr);
}

} // namespace update_check_windows_test
