/*
 * Tests how feedback text is delivered: it is posted as a form to a web address, and if the server
 * keeps failing it goes out by direct mail instead. Scripted servers play the web side, a
 * recording function replaces the mailer, and a fake window set collects confirmations and can ask
 * for an abort. The mailer hook and the list of recorded mails are shared by the tests, so each
 * one clears the list, installs the hook and removes it at the end.
 */
#include "framework/net/feedback.h"
#include "framework/net/http_download.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/std_text_internal.h"
#include "http_test_server.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace feedback_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    class AbortingDisplay final : public DownloadProgressDisplay {
    public:
        void text_set(const String&) override { }
        void fraction_set(double) override { }
        bool abort_requested() override { return true; }
    };

    class Windows final : public FeedbackWindows {
    public:
        // Gives out a display only when the test wants an abort; with null the sending runs
        // without one, so nothing can stop it.
        DownloadProgressDisplay* progress_open(const char*, const char*) override
        {
            return abort ? &display : nullptr;
        }
        void progress_close() override { }
        void confirmation_show(const String& text) override { confirmations.emplace_back(text.data()); }

        bool abort = false;
        AbortingDisplay display;
        std::vector<std::string> confirmations;
    };

    std::vector<FeedbackMail> mailed;

    // Reports success without an abort, so the fallback counts as delivered and the caller has no
    // reason to try further.
    bool record_mail(const FeedbackMail& mail, const String&, bool& aborted)
    {
        mailed.push_back(mail);
        aborted = false;
        return true;
    }

    const std::string SERVER_ERROR = "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n";

} // namespace

TEST(Feedback, PostsTheFormWithAnEmptySenderAndConfirms)
{
    HttpTestServer server({ "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" });
    product_identity().maker_full_name = "Ostrevane Software";
    Windows windows;
    mailed.clear();
    feedback_direct_mailer_set(record_mail);
    // The result tells whether the user aborted, not whether sending worked: it is false here
    // after a delivery and true in the abort case below.
    EXPECT_FALSE(feedback_send(&windows, "Hello\nthere  \n", String(), string_of(server.url("/formmail")),
        "support@ostrevane.invalid"));
    ASSERT_EQ(windows.confirmations.size(), 1u);
    // rfind with position 0 matches at the start only, so this is a "starts with" test.
    EXPECT_EQ(windows.confirmations[0].rfind(
                  "Your message was successfully delivered to Ostrevane Software.  You will "
                  "not receive a reply since no email address was entered.",
                  0),
        0u);
    EXPECT_TRUE(mailed.empty());
    server.wait_served(1);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request.rfind("POST /formmail HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("name=\"from\"\r\n\r\n\r\n"), std::string::npos);
    // Line breaks become CR LF, the spaces and the break at the end are cut, and a blank line
    // separates the text from the system details.
    EXPECT_NE(request.find("name=\"body\"\r\n\r\nHello\r\nthere\r\n\r\nOS: Linux"), std::string::npos);
    EXPECT_NE(request.find("name=\"subject\"\r\n\r\nFeedback - "), std::string::npos);
    EXPECT_NE(request.find("name=\"headers\"\r\n\r\nContent-Type: text/plain;charset=\"utf-8\"\r\n"),
        std::string::npos);
    feedback_direct_mailer_set(nullptr);
}

TEST(Feedback, TwoServerErrorsFallBackToDirectMailAndAnAbortDoesNot)
{
    HttpTestServer server({ SERVER_ERROR });
    Windows windows;
    mailed.clear();
    feedback_direct_mailer_set(record_mail);
    EXPECT_FALSE(feedback_send(
        &windows, "Text", String(), string_of(server.url("/formmail")), "support@ostrevane.invalid"));
    // The one scripted reply answers both posts; direct mail follows the second failure.
    server.wait_served(2);
    EXPECT_EQ(server.requests().size(), 2u);
    ASSERT_EQ(mailed.size(), 1u);
    EXPECT_EQ(std::string(mailed[0].to.data()), "support@ostrevane.invalid");
    // No sender was entered, so the support address also stands as the sender.
    EXPECT_EQ(std::string(mailed[0].from.data()), "support@ostrevane.invalid");
    EXPECT_EQ(std::string(mailed[0].text.data()).rfind("Text\r\n\r\nOS: ", 0), 0u);
    // Aborted while the form is still being answered (a server that never ends its reply, so the abort
    // and not the reply ends the post): no direct mail follows.
    windows.abort = true;
    TrickleServer endless("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n", "x", 50);
    EXPECT_TRUE(feedback_send(&windows, "Text", "me@example.test", string_of(endless.url("/formmail")),
        "support@ostrevane.invalid"));
    // The one mail is still that of the first sending.
    EXPECT_EQ(mailed.size(), 1u);
    feedback_direct_mailer_set(nullptr);
}

} // namespace feedback_test
