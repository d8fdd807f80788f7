/*
 * Runs the whole update check against a scripted HTTP server, with the user's windows and the
 * opening of files and pages replaced by recorders. A run fetches the product information,
 * compares its version with the program's own, may ask the user, then downloads and saves the
 * installer. The server's replies are used up in order, so each list of replies must match the
 * requests of the calls below it: one for the information and one more when an installer is
 * fetched. The tests compare the result code with the recorded texts, the opened targets and the
 * files on disk.
 */
#include "framework/net/http_download.h"
#include "framework/net/update_check.h"
#include "framework/platform/product_identity.h"
#include "http_test_server.h"
#include "tests/net/update_identity.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace update_check_test {

namespace {

    // Works out Content-Length from the body, so a body of 99999 bytes arrives as a complete
    // response and not as a broken transfer.
    std::string ok(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // Plays the user: it records each text and takes the answers from the front of two queues
    // filled by the test.
    class ScriptedWindows final : public UpdateCheckWindows {
    public:
        void wait_window_show(const char*, const char*) override { ++waits; }
        void wait_window_close() override { }
        void message_show(const String& text, const char*) override { messages.emplace_back(text.data()); }
        void error_show(const String& text) override { errors.emplace_back(text.data()); }
        Answer new_version_ask(const String& text) override
        {
            questions.emplace_back(text.data());
            // An empty queue means Cancel, which ends a run that would otherwise keep asking.
            if (answers.empty())
                return Cancel;
            const Answer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        void text_window_show(const String& text, const char*) override { texts.emplace_back(text.data()); }
        // Returning null makes the download run without a progress display.
        DownloadProgressDisplay* progress_open(const char*, const String&) override { return nullptr; }
        void progress_close() override { }
        InstallAnswer install_ask(const String& text) override
        {
            install_questions.emplace_back(text.data());
            if (install_answers.empty())
                return InstallCancel;
            const InstallAnswer answer = install_answers.front();
            install_answers.erase(install_answers.begin());
            return answer;
        }

        int waits = 0;
        std::vector<std::string> install_questions;
        std::vector<InstallAnswer> install_answers;
        std::vector<std::string> messages, errors, questions, texts;
        std::vector<Answer> answers;
    };

    // Kept outside the fixture because the hook is a plain function and has no object to reach.
    std::vector<std::string> opened;

    bool record_open(const String& target, const String&)
    {
        // narrow() changes the string it is called on, and target is const, so it works on a copy.
        String narrow = target;
        narrow.narrow();
        opened.emplace_back(narrow.data());
        return true;
    }

    class UpdateFixture : public ::testing::Test {
    protected:
        // XDG_DATA_HOME moves the user's data folder into the temporary one, so saved installers
        // stay out of the real one. The opened list outlives a test and must be emptied here.
        void SetUp() override
        {
            ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
            opened.clear();
            shell_open_hook_set(record_open);
        }
        void TearDown() override { shell_open_hook_set(nullptr); }

        // The identity points at the scripted server.
        void identity_set(HttpTestServer& server) { update_identity_set(server, address, site); }

        TemporaryFolder folder;
        std::string address, site;
    };

    // 24.1 is newer than the 24.0 these tests run as. The installer path is relative and is
    // resolved against the server's address; the history entry is present but empty.
    const std::string NEWER
        = "[CurrentVersion]\r\nTembrola=24.1\r\n[Installer]\r\nTembrola=files/setup.exe\r\n"
          "[History]\r\n77=\r\n";

} // namespace

TEST_F(UpdateFixture, NothingDeterminedWithoutWindowsEntryOrFile)
{
    HttpTestServer server({ ok("[CurrentVersion]\r\nOther=1.0\r\n"), ok("[CurrentVersion]\r\nTembrola=\r\n"),
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" });
    identity_set(server);
    // Without windows and without flags the run ends before any request: all three replies are
    // still there for the three calls that follow.
    EXPECT_EQ(update_check_run(nullptr, 0, nullptr), UPDATE_UNKNOWN);
    ScriptedWindows windows;
    EXPECT_EQ(update_check_run(&windows, 0, nullptr), UPDATE_UNKNOWN);
    EXPECT_EQ(update_check_run(&windows, 0, nullptr), UPDATE_UNKNOWN);
    EXPECT_EQ(update_check_run(&windows, 0, nullptr), UPDATE_UNKNOWN);
    ASSERT_EQ(windows.errors.size(), 3u);
    // rfind with position 0 looks only at the start, so a result of 0 means that the text begins
    // with this sentence.
    EXPECT_EQ(windows.errors[0].rfind("Sorry, but no information could be found about this program.", 0), 0u);
    EXPECT_EQ(windows.errors[1].rfind("Sorry, but the product information is invalid.", 0), 0u);
    EXPECT_EQ(windows.errors[2],
        "Unable to fetch product information file:\r\n" + address
            + "\r\nHTTP status code: 404 (Not found)\r\nThe most recent version cannot be determined.");
    // Flag 1 keeps quiet.
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_ERRORS, nullptr), UPDATE_UNKNOWN);
    // No reply is left for this last run, so it fails too, but the count stays at three.
    EXPECT_EQ(windows.errors.size(), 3u);
}

TEST_F(UpdateFixture, CurrentNewerAndCancelled)
{
    // One reply for each call: the same version, an older one ("23.9b"), then a newer one twice.
    // An older version on the server also counts as being current.
    HttpTestServer server({ ok("[CurrentVersion]\r\nTembrola=24.0\r\n"),
        ok("[CurrentVersion]\r\nTembrola=23.9b\r\n"), ok(NEWER), ok(NEWER) });
    identity_set(server);
    ScriptedWindows windows;
    String newest;
    EXPECT_EQ(update_check_run(&windows, 0, &newest), UPDATE_CURRENT);
    EXPECT_EQ(std::string(newest.data()), "24.0");
    EXPECT_EQ(windows.messages.back(), "You have the most recent version of Tembrola, version 24.0.");
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_CURRENT_MESSAGE, &newest), UPDATE_CURRENT);
    // Still only the message of the first run; the flag suppressed the second.
    EXPECT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(update_check_run(&windows, UPDATE_ONLY_REPORT, &newest), UPDATE_NEWER);
    EXPECT_EQ(std::string(newest.data()), "24.1");
    // History without an entry is not available; the question comes again; Cancel ends it.
    windows.answers = { UpdateCheckWindows::History, UpdateCheckWindows::Cancel };
    EXPECT_EQ(update_check_run(&windows, 0, nullptr), UPDATE_CANCELLED);
    // Both questions belong to the last run, one answered with History and one with Cancel. The
    // run that only reports asked nothing.
    EXPECT_EQ(windows.questions.size(), 2u);
    EXPECT_EQ(windows.questions[0],
        "There is a new version of Tembrola:  version 24.1.  Your current version is 24.0.  "
        "To upgrade to the new version, simply install it over the old version.");
    EXPECT_EQ(windows.messages.back(), "Sorry, this feature is not available.");
}

TEST_F(UpdateFixture, ACutOffInstallerIsRefusedAndAWholeOneIsSavedNeverRun)
{
    // The two installers lie on either side of the smallest accepted size: 99999 bytes is refused
    // as cut off, 100000 is accepted.
    HttpTestServer server(
        { ok(NEWER), ok(std::string(99999, 'x')), ok(NEWER), ok(std::string(100000, 'y')) });
    identity_set(server);
    ScriptedWindows windows;
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_QUESTION, nullptr), UPDATE_DOWNLOAD_FAILED);
    ASSERT_EQ(windows.errors.size(), 1u);
    EXPECT_EQ(windows.errors[0],
        "Failed to download new version from " + server.url("/files/setup.exe")
            + ".\r\n\r\nDownloaded file is too small - may have been cut off.");
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_QUESTION | UPDATE_INSTALL_AT_ONCE, nullptr), UPDATE_SAVED);
    // The fourth request has to be recorded before index 3 can be read.
    server.wait_served(4);
    EXPECT_EQ(server.requests()[3].rfind("GET /files/setup.exe HTTP/1.1\r\n", 0), 0u);
    // Saved in the user's own Updates folder, never run: the product page opens instead.
    const String updates = update_folder_get();
    struct stat info { };
    ASSERT_EQ(::stat(updates.data(), &info), 0);
    // The mask keeps only the permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The name is built from the product and version, not taken from the server's "setup.exe".
    std::ifstream saved(std::string(updates.data()) + "/Setup Tembrola 24.1.exe", std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    EXPECT_EQ(bytes.str().size(), 100000u);
    EXPECT_EQ(opened, std::vector<std::string> { "https://ostrevane.invalid/tembrola" });
}

TEST_F(UpdateFixture, AnInstallerLargerThanTheSettingAllowsIsRefusedAndLeavesNoFile)
{
    HttpTestServer server({ ok(NEWER), ok(std::string(200000, 'w')) });
    identity_set(server);
    UpdateCheckSettings settings;
    // Lies between the smallest accepted size and the 200000 bytes offered, so only the upper
    // limit can cause the refusal.
    settings.download_most = 150000;
    update_check_settings_set(settings);
    ScriptedWindows windows;
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_QUESTION, nullptr), UPDATE_DOWNLOAD_FAILED);
    // Put back before the first ASSERT, which could leave the test early and pass the lower limit
    // on to later tests.
    update_check_settings_set(UpdateCheckSettings());
    ASSERT_EQ(windows.errors.size(), 1u);
    EXPECT_EQ(windows.errors[0].rfind("Failed to download new version from " + server.url("/files/setup.exe")
                      + ".\r\n\r\nThe file is larger than the ",
                  0),
        0u)
        << windows.errors[0];
    const std::string updates = update_folder_get().data();
    // A nonzero result means that no file exists under the final name.
    EXPECT_NE(::access((updates + "/Setup Tembrola 24.1.exe").c_str(), F_OK), 0);
    EXPECT_EQ(update_check_settings_get().download_most, UPDATE_DOWNLOAD_MOST_DEFAULT);
}

TEST_F(UpdateFixture, TheInstallQuestionOpensTheFolderOrThePageAndNeverRunsTheInstaller)
{
    HttpTestServer server(
        { ok(NEWER), ok(std::string(100000, 'z')), ok(NEWER), ok(std::string(100000, 'z')) });
    identity_set(server);
    ScriptedWindows windows;
    // Explore opens the folder and brings the question back; Install then ends the run. That makes
    // two questions from one download.
    windows.install_answers = { UpdateCheckWindows::Explore, UpdateCheckWindows::Install };
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_QUESTION, nullptr), UPDATE_SAVED);
    const std::string path = std::string(update_folder_get().data()) + "/Setup Tembrola 24.1.exe";
    ASSERT_EQ(windows.install_questions.size(), 2u);
    const std::string& question = windows.install_questions[0];
    // Only the fixed parts of the text are compared, because the elapsed time and the speed differ
    // from run to run.
    EXPECT_EQ(question.rfind("The new version was successfully downloaded and saved to:\r\n" + path
                      + "\r\n\r\nBytes downloaded: ",
                  0),
        0u);
    EXPECT_NE(question.find("\r\nElapsed time: "), std::string::npos);
    EXPECT_NE(
        question.find(" per second\r\n\r\nWould you like to install the new version?"), std::string::npos);
    EXPECT_EQ(opened,
        (std::vector<std::string> { update_folder_get().data(), "https://ostrevane.invalid/tembrola" }));
    // Cancel keeps the saved file and opens nothing.
    opened.clear();
    // Both answers are used up, so the scripted user now cancels. The result is still
    // UPDATE_SAVED, because the file was stored before the question.
    EXPECT_EQ(update_check_run(&windows, UPDATE_NO_QUESTION, nullptr), UPDATE_SAVED);
    EXPECT_EQ(windows.install_questions.size(), 3u);
    EXPECT_TRUE(opened.empty());
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100000);
}

} // namespace update_check_test
