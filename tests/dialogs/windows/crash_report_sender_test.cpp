// Sending a crash report: the form fields of the post and the public-address lookup (against a local
// HTTP server), the direct mail when the post fails (against a local SMTP peer, with a local DNS server
// that knows no mail exchanger), nothing at all without addresses, and the header lines.

#include "framework/dialogs/windows/crash_report_sender.h"
#include "framework/net/smtp_session.h"
#include "framework/platform/product_identity.h"
#include "tests/net/dns_test_server.h"
#include "tests/net/http_test_server.h"
#include "tests/net/smtp_test_peer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace crash_report_sender_test {

namespace {

    // The echo page's answer (the form gets the same 200).
    const std::string ECHO_ANSWER
        = "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n  Your IP address: 192.0.2.7\r\n";
    // The zero Content-Length tells the client that the answer is complete, so it need not wait
    // for a body.
    const std::string SERVER_ERROR = "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n";
    const char* const REPORT = "Exception: Illegal memory access.\r\n";

    // Goes through c_str, so a text with a null character inside would be cut there. The addresses
    // made with it contain none.
    String text(const std::string& s)
    {
        return String(s.c_str());
    }

    // One form field as it stands in the post, including the start of the boundary line after it.
    // With that boundary in the searched text, a value followed by extra characters does not
    // match, so finding the field proves its whole value.
    std::string field(const std::string& name, const std::string& value)
    {
        return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n--AaB03x";
    }

    // An SMTP peer that takes every message, and a session whose configured server it is.
    void peer_start(SmtpTestPeer& peer, SMTP_Session& session)
    {
        // Each rule pairs the start of a client line with the reply to it, in the order an SMTP
        // exchange uses them. They are all added before the peer starts to serve.
        peer.rule_add("EHLO", "250 peer.test\r\n");
        peer.rule_add("MAIL FROM:", "250 ok\r\n");
        peer.rule_add("RCPT TO:", "250 ok\r\n");
        peer.rule_add("DATA", "354 go ahead\r\n");
        peer.rule_add("QUIT", "221 bye\r\n");
        peer.start();
        SMTP_Server configured;
        configured.host = "127.0.0.1";
        // Read after start, so the session is given the port the running peer uses.
        configured.port = peer.port();
        session.servers.add(configured);
    }

    // The product line and a DNS server that knows no domain, so direct delivery falls back to the session's
    // configured server.
    class CrashReportSenderTest : public ::testing::Test {
    protected:
        // Keeps the identity's two pointers and replaces them with fixed texts, so the subject can
        // be compared with "Tembrola 24.0". The DNS settings are switched to the local server,
        // which as a member is already constructed at this point.
        void SetUp() override
        {
            ProductIdentity& identity = product_identity();
            m_name = identity.product_name;
            m_version = identity.version;
            identity.product_name = "Tembrola";
            identity.version = "24.0";
            dns_settings_use_test_server(m_dns.port());
        }
        void TearDown() override
        {
            // The identity and the DNS settings belong to the whole process, so both are put back
            // or later tests would see this product name and a server that is gone.
            dns_settings_reset();
            product_identity().product_name = m_name;
            product_identity().version = m_version;
        }

        // The reply's low four bits are 3, the DNS code for a name that does not exist. With that
        // answer to every query no mail exchanger is found for report.test.
        DnsTestServer m_dns { [](const DnsQuery& query) {
            return std::vector<Bytes> { reply_to(query, 0x8183).bytes() }; // no such domain
        } };

    private:
        const char* m_name = nullptr;
        const char* m_version = nullptr;
    };

    TEST_F(CrashReportSenderTest, TheReportIsPostedWithItsFieldsAndThePublicAddress)
    {
        HttpTestServer server({ ECHO_ANSWER });
        CrashReportAddresses addresses;
        addresses.web_address = text(server.url("/formmail"));
        addresses.mail_address = "crash@report.test";
        // The blank, tab and line break at the end are there on purpose: the headers field below
        // is expected to hold "X-Internal: 2" and a single line break before the added lines.
        addresses.header_lines = "X-Internal: 2 \t\r\n";
        addresses.echo_page = text(server.url("/whoami.php"));
        // Passed by reference and extended by the delivery, so after the call it holds the
        // complete body that was sent.
        String report = REPORT;
        EXPECT_EQ(crash_report_deliver(report, "user@example.com", "It closed\r\nafter a click.", addresses),
            CrashReportDelivery::POSTED);

        const std::string body = std::string(REPORT)
            + "\r\nEmail: user@example.com\r\n\r\nComments:\r\nIt closed\r\nafter a "
              "click.\r\n\r\n192.0.2.7";
        EXPECT_EQ(std::string(report.data()), body);
        server.wait_served(2); // a request is recorded once the client has closed
        const std::vector<std::string> requests = server.requests();
        // An assertion that stops the test, because the lines below index both requests.
        ASSERT_EQ(requests.size(), 2u);
        // rfind with position 0 can only match at the start, so this is a prefix test. The lookup
        // has to be the first request, as its answer becomes part of the posted body.
        EXPECT_EQ(requests[0].rfind("GET /whoami.php HTTP/1.1\r\n", 0), 0u) << requests[0];
        const std::string& post = requests[1];
        EXPECT_EQ(post.rfind("POST /formmail HTTP/1.1\r\n", 0), 0u) << post;
        EXPECT_NE(post.find(field("from", "crash@report.test")), std::string::npos) << post;
        EXPECT_NE(post.find(field("body", body)), std::string::npos) << post;
        EXPECT_NE(
            post.find(field("headers",
                "X-Internal: 2\r\nX-Exception-Email: user@example.com\r\nReply-To: user@example.com\r\n")),
            std::string::npos)
            << post;
        // Checked only up to "(Linux", since the text after it is not fixed by this test. The
        // closing parenthesis is checked separately on the whole subject.
        const std::string subject = "name=\"subject\"\r\n\r\nException - Tembrola 24.0 "
            + std::string(product_identity().edition_text) + " (Linux";
        EXPECT_NE(post.find(subject), std::string::npos) << post;
        const String whole = crash_report_subject_get();
        EXPECT_EQ(whole.data()[whole.length() - 1], ')');
    }

    // Runs the same delivery against two kinds of web failure, an error answer and a refused
    // connection. Both must end in the mail, with the same message.
    TEST_F(CrashReportSenderTest, AFailedPostFallsBackToDirectMail)
    {
        struct Case {
            const char* name;
            bool web_answers_500; // otherwise nothing listens at the form's address
        };
        for (const Case c :
            { Case { "the form answers 500", true }, Case { "the form cannot be reached", false } }) {
            SCOPED_TRACE(c.name);
            // Made in both cases, but only the first one uses its address. Server, peer and
            // session are new in each round, so the counts and transcripts do not mix.
            HttpTestServer server({ SERVER_ERROR });
            SmtpTestPeer peer;
            SMTP_Session session;
            peer_start(peer, session);

            CrashReportAddresses addresses;
            // A port on which nothing listens makes the connection fail at once, which keeps the
            // case quick and independent of a network.
            addresses.web_address = c.web_answers_500
                ? text(server.url("/formmail"))
                : text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/formmail");
            addresses.mail_address = "crash@report.test";
            addresses.header_lines = "X-Internal: 2";
            // The echo page does not answer either: the report goes without the public address.
            addresses.echo_page
                = text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/whoami.php");
            String report = REPORT;
            EXPECT_EQ(crash_report_deliver(report, "user@example.com", String(), addresses, &session),
                CrashReportDelivery::MAILED);
            // The peer is stopped before its transcript and message are read, so the exchange is
            // over by then.
            peer.stop();
            // Empty comments leave out the "Comments:" heading as well, and the failed lookup adds
            // no line. What remains is the report and the email line.
            EXPECT_EQ(std::string(report.data()), std::string(REPORT) + "\r\nEmail: user@example.com\r\n");
            // The session is created with its own timeouts, and the delivery sets the crash
            // report's limits on it. The equalities show that the mail attempt ran under these
            // limits.
            EXPECT_EQ(session.socket.connect_timeout, CRASH_REPORT_CONNECT_TIMEOUT_MS);
            EXPECT_EQ(session.socket.timeout, CRASH_REPORT_REPLY_TIMEOUT_MS);

            const std::string transcript = peer.transcript();
            // The crash mailbox is both sender and recipient of the envelope. The user's address
            // appears only inside the message, where Reply-To directs an answer to the user.
            EXPECT_NE(transcript.find("MAIL FROM:<crash@report.test>"), std::string::npos) << transcript;
            EXPECT_NE(transcript.find("RCPT TO:<crash@report.test>"), std::string::npos) << transcript;
            const std::string data = peer.message_data();
            for (const char* expected : { "From: crash@report.test\r\n", "To: crash@report.test\r\n",
                     "Subject: Exception - Tembrola 24.0 ", "X-Internal: 2\r\n",
                     "X-Exception-Email: user@example.com\r\n", "Reply-To: user@example.com\r\n",
                     "Exception: Illegal memory access.", "Email: user@example.com" })
                EXPECT_NE(data.find(expected), std::string::npos) << expected << "\n" << data;
            // The echo page's address is a closed port here, so both recorded requests are
            // attempts at the form. In the other case the server is never contacted and there is
            // nothing to wait for.
            if (c.web_answers_500) {
                server.wait_served(2); // the client repeats once after a 500
                EXPECT_EQ(server.requests().size(), 2u);
            }
        }
    }

    TEST_F(CrashReportSenderTest, NothingIsSentWithoutAddressesOrWhenBothWaysFail)
    {
        HttpTestServer server({ ECHO_ANSWER });
        SmtpTestPeer peer;
        SMTP_Session session;
        peer_start(peer, session);

        CrashReportAddresses addresses;
        addresses.echo_page = text(server.url("/whoami.php"));
        String report = REPORT;
        // The echo page is set and would answer, and the session has a working server. Without a
        // web or mail address neither is used.
        EXPECT_EQ(crash_report_deliver(report, "user@example.com", "Comment", addresses, &session),
            CrashReportDelivery::NOT_SENT);
        EXPECT_TRUE(server.requests().empty()); // not even the public address is asked for
        EXPECT_EQ(peer.connections(), 0);

        // A form that fails and no mailbox: nothing else is tried.
        addresses.web_address
            = text("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/formmail");
        // The second attempt starts from the plain report again, whatever the first call did to
        // the String.
        report = REPORT;
        EXPECT_EQ(crash_report_deliver(report, String(), String(), addresses, &session),
            CrashReportDelivery::NOT_SENT);
        // mail_address is still empty, so the failed post must not open a connection to the
        // configured server either.
        EXPECT_EQ(peer.connections(), 0);
        peer.stop();
    }

    // Calls the function that builds the header lines directly, without servers. The given lines
    // come first, ended by exactly one line break, then two lines with the user's address if there
    // is one.
    TEST(CrashReportHeaderLines, TrailingBlanksGoAndTheUsersAddressStaysOnItsLines)
    {
        struct Case {
            const char* lines;
            const char* email;
            const char* expected;
        };
        // Only blanks and breaks at the very end are dropped: "X-A: 1\r\nX-B: 2" keeps its inner
        // break and gains one at the end. An address of just "\r\n" is empty once its breaks are
        // removed, so it adds no lines at all.
        const Case cases[] = {
            { "", "", "" },
            { "X-Internal: 2 \t\r\n\r\n", "", "X-Internal: 2\r\n" },
            { "", "a@example.com", "X-Exception-Email: a@example.com\r\nReply-To: a@example.com\r\n" },
            { "X-A: 1\r\nX-B: 2", "a@example.com",
                "X-A: 1\r\nX-B: 2\r\nX-Exception-Email: a@example.com\r\nReply-To: a@example.com\r\n" },
            // Line breaks typed or pasted into the address cannot add header lines.
            { "", "a@example.com\r\nBcc: someone@example.com",
                "X-Exception-Email: a@example.comBcc: someone@example.com\r\nReply-To: a@example.comBcc: "
                "someone@example.com\r\n" },
            { "", "\r\n", "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(std::string(crash_report_header_lines_get(c.lines, c.email).data()), c.expected)
                << c.email;
    }

} // namespace

} // namespace crash_report_sender_test
