/*
 * Checks the SMTP client through replies fed in as text, whole sessions with a scripted peer on
 * loopback, deliveries to exchangers that a test DNS server names, and retries on a virtual clock.
 * For a session a test adds the peer's rules, starts it, points an SMTP_Server entry at its port
 * and runs connect, message_send or direct_deliver. The peer's transcript, read after stop(),
 * shows what went over the wire, while the message's log shows what the client reported, with
 * secrets masked. The tests set recipient_list before message_send, but not before direct_deliver.
 */
#include "framework/net/dns_cache.h"
#include "framework/net/email_message.h"
#include "framework/net/net_clock.h"
#include "framework/net/smtp_session.h"
#include "framework/os/window/clock.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "tests/net/dns_test_server.h"
#include "tests/net/mail_test_support.h"
#include "tests/net/ntlm_vectors.h"
#include "tests/net/smtp_fed_session.h"
#include "tests/net/smtp_test_peer.h"

#include <gtest/gtest.h>

namespace smtp_session_test {

namespace {

    void server_add(SMTP_Session& session, int port, int auth_required = 0)
    {
        SMTP_Server server;
        server.host = "127.0.0.1";
        server.port = port;
        server.auth_required = auth_required;
        server.user = "alice";
        server.password = "wonderland";
        session.servers.add(server);
    }

} // namespace

TEST(SmtpReplies, MultiLineRepliesAcrossSegments)
{
    FedSession session;
    // The second line is cut in mid-word and the last ends with a bare line feed. A dash after the
    // code announces more lines and a space the last one, so reading goes on until "250 third",
    // whose line break is left out of the reply.
    session.segments = { "250-first\r\n250-sec", "ond\r\n", "250 third\n" };
    String reply;
    EXPECT_EQ(session.reply_read(&reply), 250);
    EXPECT_EQ(text_of(reply), "250-first\r\n250-second\r\n250 third");

    session.segments = { "354 go\r\n" };
    EXPECT_EQ(session.reply_read(&reply), 354);

    session.segments = { "250-only a continuation\r\n" };
    EXPECT_EQ(session.reply_read(&reply), -3); // the peer went away before the last line
    EXPECT_NE(text_of(reply).find(">Socket error"), std::string::npos);

    session.segments = {};
    // error_when_empty decides the outcome once the segments are used up: a reset gives -3, as
    // above, and a timeout -1. Being negative, these results cannot be mistaken for a server's
    // three-digit code, and smtp_code_to_result turns them into the session's own codes.
    session.error_when_empty = WSAETIMEDOUT;
    session.socket.timeout = 100;
    EXPECT_EQ(session.reply_read(&reply), -1);
    EXPECT_EQ(smtp_code_to_result(-1), SMTP_TIMEOUT);
    EXPECT_EQ(smtp_code_to_result(-2), SMTP_SEND_FAILED);
    EXPECT_EQ(smtp_code_to_result(-3), SMTP_RECEIVE_FAILED);
    EXPECT_STREQ(smtp_result_text(3013), "Success");
    EXPECT_STREQ(smtp_result_text(3012), "Encryption with STARTTLS failed.");
}

TEST(SmtpReplies, HelloReadsExtensionsAndNames)
{
    const struct {
        const char* helo_domain;
        const char* fallback;
        const char* sent;
    } rows[] = {
        { "", "", "EHLO peer.example\r\n" },
        { "  [mail.example.org] ", "", "EHLO mail.example.org\r\n" },
        { "<HELO>mail.example.org", "", "HELO mail.example.org\r\n" },
        { "", "sender.example.net", "EHLO sender.example.net\r\n" },
        { "0.0.0.0", "", "EHLO [0.0.0.0]\r\n" },
        { "not a name\r\nRCPT TO:<x@y.z>", "", "EHLO localhost.localdomain\r\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.helo_domain);
        FedSession session;
        session.helo_domain = row.helo_domain;
        session.helo_fallback = row.fallback;
        // The first line names the peer and offers nothing. AUTH=LOGIN PLAIN and the later AUTH
        // CRAM-MD5 add up to one entry, each part closed by a line break, while x.y, which is no
        // valid keyword, is passed over. Lookups ignore case: "auth" finds the entry and "plain"
        // the method.
        session.segments = { "250-peer\r\n250-SIZE 1000\r\n",
            "250-AUTH=LOGIN PLAIN\r\n250-x.y ignored\r\n250 AUTH CRAM-MD5\r\n" };
        EXPECT_EQ(session.hello(nullptr, "peer.example"), SMTP_OK);
        EXPECT_EQ(session.sent, row.sent);
        EXPECT_TRUE(session.extension_has("SIZE"));
        EXPECT_EQ(text_of(*session.extensions.find(String("auth"))), "LOGIN PLAIN\r\nCRAM-MD5\r\n");
        EXPECT_TRUE(session.auth_method_advertised("plain"));
        EXPECT_TRUE(session.auth_method_advertised("CRAM-MD5"));
        EXPECT_FALSE(session.extension_has("x.y"));
    }
}

TEST(SmtpSession, EhloRefusedFallsBackToHelo)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "502 5.5.1 not implemented\r\n");
    peer.rule_add("HELO", "250 peer.test\r\n");
    peer.start();
    SMTP_Session session;
    session.socket.timeout = 5000;
    server_add(session, peer.port());
    String errors;
    String greeting;
    EXPECT_EQ(session.connect(nullptr, errors, greeting, nullptr), SMTP_OK) << text_of(errors);
    session.quit();
    peer.stop();
    // With no helo_domain and no sender to take a name from, the hello carries the loopback
    // address in brackets, and HELO repeats the name that EHLO gave.
    EXPECT_EQ(peer.transcript(), "EHLO [127.0.0.1]\r\nHELO [127.0.0.1]\r\nQUIT\r\n");
}

TEST(SmtpSession, ConnectFailuresAndBadGreeting)
{
    SMTP_Session session;
    session.socket.timeout = 5000;
    String errors;
    String greeting;
    EXPECT_EQ(session.connect(nullptr, errors, greeting, nullptr), SMTP_NO_SERVERS);
    // One above the highest port, 65535; cut to 16 bits it would become 0, so the range has to be
    // checked on the full value. The same entry then gets new ports for the next cases.
    server_add(session, 65536);
    EXPECT_EQ(session.connect(nullptr, errors, greeting, nullptr), SMTP_BAD_PORT);
    session.servers.at(0)->port = closed_loopback_port();
    errors.clear();
    EXPECT_EQ(session.connect(nullptr, errors, greeting, nullptr), SMTP_CONNECT_FAILED);
    EXPECT_EQ(text_of(errors).rfind(">Failed to connect to 127.0.0.1:", 0), 0u) << text_of(errors);

    SmtpTestPeer peer;
    peer.greeting_set("554 go away\r\n");
    peer.start();
    session.servers.at(0)->port = peer.port();
    EXPECT_EQ(session.connect(nullptr, errors, greeting, nullptr), SMTP_BAD_GREETING);
    EXPECT_EQ(text_of(greeting), "554 go away");
    session.quit();
}

TEST(SmtpSession, PasswordsOnlyInsideTlsOrToLoopback)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250-peer.test\r\n250 AUTH LOGIN\r\n");
    peer.rule_add("AUTH LOGIN", "334 VXNlcm5hbWU6\r\n");
    peer.rule_add("YWxpY2U=", "334 UGFzc3dvcmQ6\r\n");
    peer.rule_add("d22sIULheZCzLV==", "535 5.7.8 bad credentials\r\n");
    peer.start();

    // A server that offers no TLS gets no password (the loopback exception turned off here).
    SMTP_Session guarded;
    guarded.socket.timeout = 5000;
    guarded.loopback_auth_allowed = 0;
    server_add(guarded, peer.port(), 1);
    String errors;
    String greeting;
    // The failed connect sends QUIT itself, without a call of quit() here; the comparison of
    // positions in the transcript below depends on it.
    EXPECT_EQ(guarded.connect(nullptr, errors, greeting, nullptr), SMTP_AUTH_FAILED);
    EXPECT_NE(text_of(errors).find("no encryption"), std::string::npos);

    // On loopback: only the advertised LOGIN is tried; the log never shows the secrets.
    EmailMessage message;
    message.log_enabled = 1;
    SMTP_Session session;
    session.socket.timeout = 5000;
    server_add(session, peer.port(), 1);
    errors.clear();
    EXPECT_EQ(session.connect(nullptr, errors, greeting, &message), SMTP_AUTH_FAILED);
    peer.stop();
    const std::string transcript = peer.transcript();
    EXPECT_GT(
        transcript.find("AUTH"), transcript.find("QUIT")); // the guarded session sent none before its QUIT
    EXPECT_NE(transcript.find("AUTH LOGIN\r\nYWxpY2U=\r\nd22sIULheZCzLV==\r\n"), std::string::npos);
    EXPECT_EQ(transcript.find("AUTH PLAIN"), std::string::npos);
    const std::string log = text_of(message.log);
    EXPECT_EQ(log.find("d29uZGVybGFuZA"), std::string::npos);
    EXPECT_NE(log.find(">********\r\n"), std::string::npos);
    EXPECT_NE(log.find(">All authentication methods exhausted, giving up\r\n"), std::string::npos);
}

TEST(SmtpTransfer, TranscriptGolden)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250-peer.test\r\n250 DSN\r\n");
    peer.rule_add("MAIL FROM:", "250 2.1.0 ok\r\n");
    // This rule refuses the address only with NOTIFY, so the client has to repeat the command
    // without it. The narrower rules are added before the general RCPT TO: rule, which would fit
    // their lines too.
    peer.rule_add("RCPT TO:<c@example.com> NOTIFY", "555 5.5.4 no NOTIFY\r\n", true);
    peer.rule_add("RCPT TO:<refused@", "550 5.1.1 no such user\r\n");
    peer.rule_add("RCPT TO:", "250 2.1.5 ok\r\n");
    peer.rule_add("DATA", "354 go ahead\r\n");
    peer.rule_add("RSET", "250 reset\r\n");
    peer.start();

    SMTP_Session session;
    session.socket.timeout = 5000;
    session.helo_domain = "client.example.net";
    // One refused recipient then does not stop the message: the others get it, and the refusal
    // shows as status 0 and as text in refused_recipients.
    session.refusals_pass = 1;
    server_add(session, peer.port());
    session.envelope_sender = "Sender <s@example.com>";
    EmailMessage message;
    message.log_enabled = 1;
    message.dsn_notify = DSN_NOTIFY_SUCCESS_FAILURE;
    // The prebuilt text goes out with few changes. The X-OSTV-Internal and BCC lines are dropped,
    // while the lower-case x-ostv-kept stays, so case counts in that prefix. Lines that begin with
    // a dot get another, "." becoming ".." and "..two" becoming "...two", because a lone dot ends
    // the DATA text. The bare line feed becomes a full line break, and "body" gets the one it
    // lacks, so that the closing dot stands on a line of its own.
    message.mime_prebuilt = "X-OSTV-Internal: 1\r\nFrom: s@example.com\r\nBCC: hidden@example.com\r\n"
                            "x-ostv-kept: 2\r\nSubject: t\r\n\r\n.\r\n..two\nbody";
    message.recipients.add(String("B <b@example.com>"));
    // The domain is compared without case, so this is the first address again: one RCPT TO goes
    // out for both, and both get its status.
    message.recipients.add(String("b@EXAMPLE.com"));
    message.recipients.add(String("refused@example.com"));
    message.bcc = "c@example.com";
    // message_send reaches its recipients through this pointer, so the list has to live as long as
    // the call, and the pointer must move to the second message before the second send.
    session.recipient_list = &message.recipients;
    session.first_recipient = message.recipients.at(0)->data();
    uint32_t flags = 0;
    ASSERT_TRUE(session.message_send(message, flags)) << text_of(message.error_text);
    EXPECT_EQ(message.recipient_status_get(0), 1);
    EXPECT_EQ(message.recipient_status_get(1), 1);
    EXPECT_EQ(message.recipient_status_get(2), 0);
    EXPECT_EQ(message.recipients.count(), 3); // the BCC address was appended for the send only
    EXPECT_NE(text_of(message.refused_recipients).find("550 5.1.1 no such user"), std::string::npos);
    // A second message over the same connection is recycled with RSET.
    EmailMessage second;
    second.mime_prebuilt = "Subject: again\r\n\r\nx\r\n";
    second.recipients.add(String("b@example.com"));
    session.recipient_list = &second.recipients;
    ASSERT_TRUE(session.message_send(second, flags));
    session.quit();
    peer.stop();

    EXPECT_EQ(peer.transcript(),
        "EHLO client.example.net\r\n"
        "MAIL FROM:<s@example.com>\r\n"
        "RCPT TO:<b@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "RCPT TO:<refused@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "RCPT TO:<c@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "RCPT TO:<c@example.com>\r\n"
        "DATA\r\n"
        "From: s@example.com\r\nx-ostv-kept: 2\r\nSubject: t\r\n\r\n..\r\n...two\r\nbody\r\n.\r\n"
        "RSET\r\n"
        "MAIL FROM:<s@example.com>\r\n"
        "RCPT TO:<b@example.com>\r\n"
        "DATA\r\n"
        "Subject: again\r\n\r\nx\r\n.\r\n"
        "QUIT\r\n");
    // The first message's log ends with the reply to its text: the text itself is not copied into
    // it, and nothing of the second message, from RSET on, is added here.
    EXPECT_EQ(text_of(message.log),
        ">Connecting to 127.0.0.1\r\n"
        "220 peer.test ESMTP ready\r\n"
        ">EHLO client.example.net\r\n"
        "250-peer.test\r\n250 DSN\r\n"
        ">MAIL FROM:<s@example.com>\r\n"
        "250 2.1.0 ok\r\n"
        ">RCPT TO:<b@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "250 2.1.5 ok\r\n"
        ">RCPT TO:<refused@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "550 5.1.1 no such user\r\n"
        ">RCPT TO:<c@example.com> NOTIFY=SUCCESS,FAILURE\r\n"
        "555 5.5.4 no NOTIFY\r\n"
        ">RCPT TO:<c@example.com>\r\n"
        "250 2.1.5 ok\r\n"
        ">DATA\r\n"
        "354 go ahead\r\n"
        "250 2.0.0 queued\r\n");
}

TEST(SmtpDelivery, RetriesPauseTwoSecondsOnTheInjectedClock)
{
    os::VirtualClock clock;
    net_clock_install(&clock);
    SMTP_Session session;
    session.socket.timeout = 5000;
    // One extra attempt means two tries with a single pause between them. The pause moves the
    // virtual clock, so the test does not sleep; the range from 2000 to below 2500 ms has room for
    // one pause of two seconds but not for two.
    session.extra_attempts = 1;
    server_add(session, closed_loopback_port());
    EmailMessage message;
    message.log_enabled = 1;
    message.from = "s@example.com";
    message.text = "x";
    message.recipients.add(String("r@example.com"));
    const uint64_t before = clock.now_ms();
    uint32_t flags = 0;
    EXPECT_FALSE(session.direct_deliver(message, flags));
    const uint64_t elapsed = clock.now_ms() - before;
    // The installed clock is a local object, so it is taken out before the function ends, and
    // before the ASSERT below, which could leave early.
    net_clock_install(nullptr);
    EXPECT_EQ(message.error_code, SMTP_CONNECT_FAILED);
    EXPECT_GE(elapsed, 2000u);
    EXPECT_LT(elapsed, 2500u);
    const std::string log = text_of(message.log);
    const size_t retry = log.find("\r\n>Retrying...attempt #1\r\n");
    ASSERT_NE(retry, std::string::npos) << log;
    EXPECT_NE(log.find(">Failed to connect to"), std::string::npos);
    EXPECT_NE(log.find(">Failed to connect to", retry), std::string::npos); // the second attempt
    EXPECT_EQ(log.find("attempt #2"), std::string::npos);
    EXPECT_EQ(session.servers.count(), 1);
    EXPECT_EQ(message.recipient_status.count(), 0);
}

TEST(SmtpDelivery, MandatoryDirectDeliveryNeedsOneRecipient)
{
    // No server is configured here, yet each error code is about the message, so these checks come
    // before the session looks for a server.
    SMTP_Session session;
    EmailMessage message;
    message.from = "s@example.com";
    message.direct_delivery_allowed = 1;
    message.recipients.add(String("a@example.com"));
    message.recipients.add(String("b@example.com"));
    uint32_t flags = SMTP_DIRECT_MANDATORY;
    EXPECT_FALSE(session.direct_deliver(message, flags));
    EXPECT_EQ(message.error_code, 4518);
    EXPECT_EQ(text_of(message.error_title),
        "Cannot send via direct delivery when there is more than one recipient.");

    EmailMessage nobody;
    nobody.from = "s@example.com";
    flags = 0;
    EXPECT_FALSE(session.direct_deliver(nobody, flags));
    EXPECT_EQ(nobody.error_code, 4505);
    EmailMessage anonymous;
    anonymous.recipients.add(String("a@example.com"));
    EXPECT_FALSE(session.direct_deliver(anonymous, flags));
    EXPECT_EQ(anonymous.error_code, 4504);
}

namespace {

    // Five exchangers for dest.test (mx5 also being the configured server); every name is 127.0.0.1,
    // where nothing listens on port 25.
    std::vector<Bytes> answer_exchangers(const DnsQuery& query)
    {
        if (query.type == 15) {
            if (query.name != "dest.test")
                return { reply_to(query, 0x8183).bytes() }; // no such domain
            DnsReplyBuilder reply = reply_to(query);
            for (int i = 1; i <= 5; ++i)
                reply.answer_mx(uint16_t(i * 10), "mx" + std::to_string(i) + ".dest.test");
            return { reply.bytes() };
        }
        return { reply_to(query).answer_a("", 127, 0, 0, 1).bytes() };
    }

    class DirectDelivery : public ::testing::Test {
    protected:
        // The resolver settings outlast a single test, so TearDown puts them back while m_dns
        // still exists; later tests would otherwise ask a server that is gone.
        void SetUp() override { dns_settings_use_test_server(m_dns.port()); }
        void TearDown() override { dns_settings_reset(); }
        DnsTestServer m_dns { answer_exchangers };
    };

} // namespace

TEST_F(DirectDelivery, ExchangersFirstThenTheConfiguredServer)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250 peer.test\r\n");
    peer.rule_add("MAIL FROM:", "250 ok\r\n");
    peer.rule_add("RCPT TO:", "250 ok\r\n");
    peer.rule_add("DATA", "354 go ahead\r\n");
    peer.start();
    SMTP_Session session;
    session.socket.timeout = 5000;
    SMTP_Server configured;
    // The configured server is also the fifth exchanger. It is left out of the direct attempts and
    // reached last, at the peer's port, which is why this delivery succeeds after the first four
    // exchangers have failed on port 25.
    configured.host = "mx5.dest.test";
    configured.port = peer.port();
    session.servers.add(configured);
    EmailMessage message;
    message.log_enabled = 1;
    message.direct_delivery_allowed = 1;
    message.from = "s@sender.test";
    message.text = "hello";
    message.recipients.add(String("Rita <rita@dest.test>"));
    uint32_t flags = 0;
    ASSERT_TRUE(session.direct_deliver(message, flags)) << text_of(message.log);
    session.quit();
    peer.stop();
    const std::string log = text_of(message.log);
    size_t at = 0;
    for (int i = 1; i <= 4; ++i) {
        const std::string line
            = ">Connecting to mx" + std::to_string(i) + ".dest.test for direct delivery (127.0.0.1)\r\n";
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << log;
    }
    EXPECT_EQ(log.find(">Connecting to mx5.dest.test for direct delivery"), std::string::npos);
    EXPECT_NE(log.find(">Connecting to mx5.dest.test (127.0.0.1)\r\n", at), std::string::npos);
    EXPECT_NE(log.find(">Found mail server(s): "
                       "mx1.dest.test;mx2.dest.test;mx3.dest.test;mx4.dest.test;mx5.dest.test\r\n"),
        std::string::npos);
    EXPECT_EQ(peer.transcript().find("EHLO sender.test\r\n"), 0u);
    ASSERT_EQ(session.servers.count(), 1);
    EXPECT_EQ(text_of(session.servers.at(0)->host), "mx5.dest.test");
    EXPECT_EQ(message.recipient_status_get(0), 1);
}

TEST_F(DirectDelivery, MandatoryWithoutExchangersStopsWith4510)
{
    SMTP_Session session;
    SMTP_Server configured;
    configured.host = "127.0.0.1";
    configured.port = closed_loopback_port();
    session.servers.add(configured);
    EmailMessage message;
    message.log_enabled = 1;
    message.direct_delivery_allowed = 1;
    message.from = "s@sender.test";
    message.text = "hello";
    message.recipients.add(String("rita@unknown.test"));
    // The DNS server knows exchangers only for dest.test, so unknown.test has none. The flag
    // forbids turning to the configured server, hence no connection in the log; the reply code 554
    // comes from the client, as no mail server has answered.
    uint32_t flags = SMTP_DIRECT_MANDATORY;
    EXPECT_FALSE(session.direct_deliver(message, flags));
    EXPECT_EQ(message.error_code, 4510);
    EXPECT_EQ(message.reply_code, 554);
    EXPECT_EQ(text_of(message.log).find(">Connecting"), std::string::npos);
}

TEST(SmtpTransfer, LineBreaksInTheEnvelopeAndAServerClosingMidSession)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250 peer.test\r\n");
    peer.rule_add("MAIL FROM:", "250 ok\r\n");
    peer.rule_add("RCPT TO:", "250 ok\r\n");
    peer.rule_add("DATA", ""); // the server drops the connection
    peer.start();
    SMTP_Session session;
    session.socket.timeout = 5000;
    server_add(session, peer.port());
    EmailMessage message;
    message.mime_prebuilt = "Subject: x\r\n\r\nbody\r\n";
    message.recipients.add(String("r@example.com"));
    session.recipient_list = &message.recipients;

    // A sender taken as given (it holds '=') still may not carry a second command line.
    session.envelope_sender = "bounce=r@example.com\r\nRCPT TO:<evil@example.com>";
    uint32_t flags = 0;
    EXPECT_FALSE(session.message_send(message, flags));
    // message_send refuses the line break itself and marks the failure as fatal; the text after it
    // does not reach the peer, as the search for "evil" shows.
    EXPECT_EQ(message.error_code, 4565);
    EXPECT_TRUE(flags & SMTP_FATAL);

    session.envelope_sender = "bounce=r@example.com";
    // The caller's flags still hold SMTP_FATAL from the first send and are cleared, so that the
    // check below tells what the second one set. Losing the connection after DATA is reported as
    // 4612 and not as fatal.
    flags = 0;
    EXPECT_FALSE(session.message_send(message, flags));
    EXPECT_EQ(message.error_code, 4612) << text_of(message.error_text);
    EXPECT_FALSE(flags & SMTP_FATAL);
    session.quit();
    peer.stop();
    const std::string transcript = peer.transcript();
    EXPECT_EQ(transcript.find("evil"), std::string::npos);
    EXPECT_NE(transcript.find("MAIL FROM:<bounce=r@example.com>\r\nRCPT TO:<r@example.com>\r\nDATA\r\n"),
        std::string::npos);
}

TEST(SmtpSession, DigestMd5LoginWhenAdvertised)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250-peer.test\r\n250 AUTH DIGEST-MD5 PLAIN\r\n");
    peer.rule_add("AUTH DIGEST-MD5",
        "334 "
        "cmVhbG09InBlZXIudGVzdCIsbm9uY2U9Ik9BNk1HOXRFUUdtMmhoIixxb3A9ImF1dGgiLGNoYXJzZXQ9dXRmLTgsYWxnb3JpdGht"
        "PW1kNS1zZXNz\r\n");
    // The client's answer is recognised by its beginning. It replies to the second 334 with an
    // empty line, which the next rule, a bare line break, answers with the final 235.
    peer.rule_add("Y2hhcnNldD0idXRmLTgiLHVzZXJuYW1lPSJhbGlj",
        "334 cnNwYXV0aD1lYTQwZjYwMzM1YzQyN2I1NTI3Yjg0ZGJhYmNkZmZmZA==\r\n");
    peer.rule_add("\r\n", "235 2.7.0 authenticated\r\n");
    peer.start();
    EmailMessage message;
    message.log_enabled = 1;
    SMTP_Session session;
    session.socket.timeout = 5000;
    server_add(session, peer.port(), 1);
    String errors;
    String greeting;
    EXPECT_EQ(session.connect(nullptr, errors, greeting, &message), SMTP_OK)
        << text_of(errors) << text_of(message.log);
    EXPECT_EQ(session.auth_method_used, SMTP_AUTH_DIGEST_MD5);
    session.quit();
    peer.stop();
    EXPECT_EQ(peer.transcript().find("AUTH PLAIN"), std::string::npos);
    EXPECT_NE(text_of(message.log).find(">AUTH DIGEST-MD5\r\n"), std::string::npos);
    EXPECT_EQ(text_of(message.log).find("Y2hhcnNldD0"), std::string::npos); // the answer is never logged
}

namespace {

    std::string base64_of(const std::vector<uint8_t>& bytes)
    {
        String text;
        text.assign_bytes(bytes.data(), int32_t(bytes.size()));
        // Unbroken, because the text becomes one line of the SMTP exchange and a line break inside
        // would end it early.
        base64_encode_in_place(text, Base64Lines::Unbroken);
        return text_of(text);
    }

    // A session with the published NTLM example's account on a peer that offers NTLM and LOGIN and
    // answers the last NTLM token with `verdict`.
    struct NtlmLogin {
        explicit NtlmLogin(const std::string& verdict)
        {
            // The engine gets the values of the published example, so that the token it makes can
            // be compared byte for byte. ntlm_package_set then makes it the engine that sessions
            // use, until the destructor takes it out again.
            ntlm_vectors::published_client(engine);
            ntlm_package_set(&engine);
            peer.rule_add("EHLO", "250-peer.test\r\n250 AUTH NTLM LOGIN\r\n");
            peer.rule_add("AUTH NTLM ", "334 " + base64_of(ntlm_vectors::CHALLENGE) + "\r\n");
            // The last token is recognised by its beginning. A 235 verdict ends the login here; a
            // 535 sends the client on to LOGIN, for which the rules below are ready.
            peer.rule_add("TlRMTVNTUAAD", verdict);
            peer.rule_add("AUTH LOGIN", "334 VXNlcm5hbWU6\r\n", true);
            peer.rule_add("RG9tYWluXFVzZXI=", "334 UGFzc3dvcmQ6\r\n");
            peer.rule_add("UGFzc3dvcmQ=", "235 2.7.0 authenticated\r\n");
            peer.start();
            message.log_enabled = 1;
            session.socket.timeout = 5000;
            SMTP_Server server;
            server.host = "127.0.0.1";
            server.port = peer.port();
            server.auth_required = 1;
            server.user = "Domain\\User";
            server.password = "Password";
            session.servers.add(server);
        }
        ~NtlmLogin() { ntlm_package_set(nullptr); }
        // Connects (and logs in) and quits; the method the login used.
        int32_t run()
        {
            String errors;
            String greeting;
            EXPECT_EQ(session.connect(nullptr, errors, greeting, &message), SMTP_OK)
                << text_of(errors) << text_of(message.log);
            session.quit();
            peer.stop();
            return session.auth_method_used;
        }

        // The destructor's body runs before the members are destroyed, so the installed pointer is
        // taken back while engine still exists.
        NtlmEngine engine;
        SmtpTestPeer peer;
        EmailMessage message;
        SMTP_Session session;
    };

} // namespace

TEST(SmtpSession, NtlmLoginSendsThePublishedAuthenticateMessage)
{
    NtlmLogin login("235 2.7.0 authenticated\r\n");
    EXPECT_EQ(login.run(), SMTP_AUTH_NTLM);
    const std::string transcript = login.peer.transcript();
    EXPECT_NE(transcript.find("AUTH NTLM TlRMTVNTUAABAAAA"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("\r\n" + base64_of(ntlm_vectors::AUTHENTICATE) + "\r\n"), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("AUTH LOGIN"), std::string::npos);
}

TEST(SmtpSession, ARefusedNtlmLoginSaysSoAndTheNextMechanismIsTried)
{
    NtlmLogin login("535 5.7.8 authentication failed\r\n");
    // run() also expects connect to succeed, so a refused NTLM exchange must not end the attempt:
    // LOGIN has to complete after it.
    EXPECT_EQ(login.run(), SMTP_AUTH_LOGIN);
    const std::string log = text_of(login.message.log);
    EXPECT_NE(log.find("535 5.7.8 authentication failed"), std::string::npos) << log;
    EXPECT_NE(log.find(">NTLM authentication failed: the server refused the login or broke off the exchange "
                       "(status 0x80090304)\r\n"),
        std::string::npos)
        << log;
    // The last token is never logged.
    EXPECT_EQ(log.find("TlRMTVNTUAAD"), std::string::npos);
}

TEST(SmtpTransfer, UserPlaceholderBecomesTheAccountAddress)
{
    SmtpTestPeer peer;
    peer.rule_add("EHLO", "250 peer.test\r\n");
    peer.rule_add("MAIL FROM:", "250 ok\r\n");
    peer.rule_add("RCPT TO:", "250 ok\r\n");
    peer.rule_add("DATA", "250 go ahead\r\n"); // 250 in place of 354 is taken too
    peer.start();
    SMTP_Session session;
    session.socket.timeout = 5000;
    server_add(session, peer.port());
    // The address that stands in for <user> is the account of the server in use, so a full address
    // replaces the plain name set by server_add.
    session.servers.at(0)->user = "alice@example.org";
    session.envelope_sender = "<user>";
    EmailMessage message;
    message.from = "<user>";
    message.text = "Reply to <user> please.";
    message.recipients.add(String("r@example.com"));
    session.recipient_list = &message.recipients;
    uint32_t flags = 0;
    ASSERT_TRUE(session.message_send(message, flags)) << text_of(message.error_text);
    session.quit();
    peer.stop();
    const std::string transcript = peer.transcript();
    EXPECT_NE(transcript.find("MAIL FROM:<alice@example.org>\r\n"), std::string::npos);
    EXPECT_NE(transcript.find("\r\nFrom: alice@example.org\r\n"), std::string::npos);
    EXPECT_NE(transcript.find("@127.0.0.1>\r\n"), std::string::npos); // the Message-ID names the server
    EXPECT_EQ(transcript.find(MESSAGE_ID_PLACEHOLDER_DOMAIN), std::string::npos);
    // This covers the message text as well, where the placeholder also stood.
    EXPECT_EQ(transcript.find("<user>"), std::string::npos);
}

} // namespace smtp_session_test
