/*
 * Runs SMTP_Session against a real aiosmtpd process and compares what that server stored with what
 * the client meant to send. The fixture makes a temporary folder with a Python handler, start()
 * launches the server and waits until it accepts, and the handler writes the message bytes and the
 * envelope to files that the tests read back. The TLS tests need certificates_make() before
 * start(), because the server's options name the files it produces. TearDown ends the process and
 * removes the folder.
 */
#include "framework/net/email_message.h"
#include "framework/net/smtp_session.h"
#include "tests/net/mail_test_support.h"
#include "tests/net/smtp_test_peer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace smtp_aiosmtpd_test {

namespace {

    // The handler that the aiosmtpd command line loads: it stores the message bytes and the envelope.
    constexpr char CAPTURE_HANDLER[] = R"PY(
class Capture:
    def __init__(self, path):
        self.path = path
    @classmethod
    def from_cli(cls, parser, *args):
        return cls(*args)
    async def handle_DATA(self, server, session, envelope):
        with open(self.path + '.env', 'w') as f:
            f.write(envelope.mail_from + '\n' + '\n'.join(envelope.rcpt_tos) + '\n')
        with open(self.path, 'wb') as f:
            f.write(envelope.original_content)
        return '250 2.0.0 Message accepted'
)PY";

    // A file that does not exist gives an empty string, not an error; the test of the refused
    // certificate relies on that to show that no message was stored. Binary mode keeps the bytes
    // as written.
    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    bool port_accepts(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    // "python3 -m aiosmtpd" on a free loopback port, stopped at the end of the test.
    class AiosmtpdServer : public ::testing::Test {
    protected:
        void SetUp() override
        {
            char pattern[] = "/tmp/tembrola_smtpd_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
            // The file name is the module name that start() passes on. The temporary stream closes
            // at the end of this statement, so the file is complete before Python imports it.
            std::ofstream(m_folder + "/tembrola_capture.py") << CAPTURE_HANDLER;
        }

        // Starts the server with further options (before the handler's arguments).
        void start(const std::vector<std::string>& options)
        {
            m_port = closed_loopback_port();
            const std::string listen = "127.0.0.1:" + std::to_string(m_port);
            const std::string target = m_folder + "/received.eml";
            std::vector<std::string> arguments = { "python3", "-m", "aiosmtpd", "-n", "-l", listen };
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.insert(arguments.end(), { "-c", "tembrola_capture.Capture", target });
            // argv points into the strings of arguments, which therefore must not change or go
            // away before execv. The list ends with a null pointer, as execv requires.
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            m_pid = fork();
            if (m_pid == 0) {
                setenv("PYTHONPATH", m_folder.c_str(), 1);
                execv("/usr/bin/python3", argv.data());
                // Reached just when execv fails. _exit ends the child without running the exit
                // handlers copied from the test process, and the parent sees a server that ended
                // early.
                _exit(127);
            }
            ASSERT_GT(m_pid, 0);
            // The server is ready when it accepts connections; it starts within a second or two.
            for (int i = 0; i < 500 && !port_accepts(m_port); ++i) {
                int status = 0;
                // With WNOHANG waitpid gives 0 while the child runs and its pid once it has ended,
                // so a server that fails to start stops the wait at once. Otherwise up to 500
                // rounds of 20 ms allow it about ten seconds.
                ASSERT_EQ(waitpid(m_pid, &status, WNOHANG), 0) << "aiosmtpd ended early";
                usleep(20000);
            }
            ASSERT_TRUE(port_accepts(m_port));
        }

        // A test CA and a certificate for "localhost" made with openssl.
        void certificates_make()
        {
            // The keys stay unencrypted (-nodes), as nobody is there to type a passphrase. The
            // server's name reaches the certificate through ext.cnf, the extension file of the
            // signing step. All steps are joined with &&, so the first that fails gives a non-zero
            // status.
            const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
            const std::string command = "cd '" + m_folder + "' && openssl req -x509" + ec
                + " -days 2 -subj '/CN=Tembrola Test CA' -keyout ca.key -out ca.pem"
                  " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
                  "2>/dev/null"
                  " && openssl req -new"
                + ec
                + " -subj /CN=localhost -keyout server.key -out server.csr 2>/dev/null"
                  " && printf 'subjectAltName=DNS:localhost\\n' > ext.cnf"
                  " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                  " -extfile ext.cnf -out server.pem 2>/dev/null";
            ASSERT_EQ(system(command.c_str()), 0);
            std::ofstream(m_folder + "/empty.pem") << "";
        }

        void TearDown() override
        {
            // Without a started server m_pid is -1, and kill with -1 would signal every process
            // that the user may signal. Waiting for the child keeps it from writing into the
            // folder while that is being removed.
            if (m_pid > 0) {
                kill(m_pid, SIGTERM);
                int status = 0;
                waitpid(m_pid, &status, 0);
            }
            (void)!system(("rm -rf " + m_folder).c_str());
        }

        std::string m_folder;
        int m_port = 0;
        pid_t m_pid = -1;
    };

} // namespace

// The recipients list holds one address, yet the envelope has three: direct_deliver adds those of
// CC and BCC and counts the To address, already in the list, once.
TEST_F(AiosmtpdServer, FullSessionDeliversTheMessageByteForByte)
{
    start({});
    SMTP_Session session;
    session.socket.timeout = 10000;
    session.helo_domain = "client.example.net";
    SMTP_Server server;
    server.host = "127.0.0.1";
    server.port = m_port;
    session.servers.add(server);

    EmailMessage message;
    message.log_enabled = 1;
    message.from = "Sender <sender@example.com>";
    message.to = "Rita <rita@example.org>";
    message.cc = "carl@example.org";
    message.bcc = "hidden@example.org";
    message.subject = "Session test";
    // A line with only a dot, one that begins with a dot and a last line without a break: SMTP
    // needs special care for each, and the server must still store them as mime_text has them.
    message.text = "First line\r\n.\r\n.leading dot\r\nlast";
    message.text_encoding = MAIL_ENCODING_8BIT;
    message.html = "<p>Hello</p>";
    ConstructedAttachment attachment;
    attachment.name = "data.bin";
    attachment.data.assign_bytes("\x00\x01\x02\xff", 4);
    message.constructed_attachments.add(attachment);
    message.recipients.add(String("Rita <rita@example.org>"));
    uint32_t flags = 0;
    ASSERT_TRUE(session.direct_deliver(message, flags))
        << text_of(message.error_text) << text_of(message.log);
    session.quit();

    String expected = message.mime_text;
    std::string sent = text_of(expected);
    const size_t bcc = sent.find("BCC: hidden@example.org\r\n");
    ASSERT_NE(bcc, std::string::npos);
    // The server's copy lacks the BCC line that mime_text keeps, so it is cut from the
    // expectation: 5 bytes for "BCC: ", 18 for the address and 2 for the line break make 25.
    // bytes_sent is still compared with the full length.
    sent.erase(bcc, 25);
    EXPECT_EQ(file_text(m_folder + "/received.eml"), sent);
    EXPECT_EQ(file_text(m_folder + "/received.eml.env"),
        "sender@example.com\nrita@example.org\ncarl@example.org\nhidden@example.org\n");
    EXPECT_EQ(message.bytes_sent, message.mime_text.length());
    EXPECT_EQ(message.recipient_status_get(0), 1);
    EXPECT_EQ(text_of(message.server_name), "127.0.0.1");
}

namespace {

    bool send_over_starttls(int port, EmailMessage& message)
    {
        SMTP_Session session;
        session.socket.timeout = 10000;
        session.helo_domain = "client.example.net";
        SMTP_Server server;
        server.host = "localhost";
        server.port = port;
        session.servers.add(server);
        message.log_enabled = 1;
        message.from = "sender@example.com";
        message.subject = "Encrypted";
        message.text = "secret text";
        message.recipients.add(String("rita@example.org"));
        uint32_t flags = 0;
        const bool sent = session.direct_deliver(message, flags);
        session.quit();
        return sent;
    }

} // namespace

// The trust store is read once per process (ctest runs each test in a process of its own).
TEST_F(AiosmtpdServer, StartTlsWhenOffered)
{
    certificates_make();
    start({ "--tlscert", m_folder + "/server.pem", "--tlskey", m_folder + "/server.key" });
    ::setenv("SSL_CERT_FILE", (m_folder + "/ca.pem").c_str(), 1);
    EmailMessage message;
    ASSERT_TRUE(send_over_starttls(m_port, message)) << text_of(message.log);
    ::unsetenv("SSL_CERT_FILE");
    const std::string log = text_of(message.log);
    const size_t tls = log.find(">TLS started\r\n");
    ASSERT_NE(tls, std::string::npos) << log;
    EXPECT_NE(log.find(">EHLO client.example.net\r\n", tls), std::string::npos); // hello again inside TLS
    EXPECT_NE(file_text(m_folder + "/received.eml").find("secret text"), std::string::npos);
}

TEST_F(AiosmtpdServer, UntrustedCertificateNeverFallsBackToPlainText)
{
    certificates_make();
    start({ "--tlscert", m_folder + "/server.pem", "--tlskey", m_folder + "/server.key" });
    ::setenv("SSL_CERT_FILE", (m_folder + "/empty.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", m_folder.c_str(), 1);
    // Both places where OpenSSL looks for trusted certificates now lead to none: the file is
    // empty, and in the folder it looks for names made from a hash, which ca.pem is not.
    EmailMessage refused;
    EXPECT_FALSE(send_over_starttls(m_port, refused));
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
    EXPECT_EQ(refused.error_code, SMTP_STARTTLS_FAILED) << text_of(refused.log);
    EXPECT_EQ(text_of(refused.log).find("MAIL FROM"), std::string::npos);
    EXPECT_EQ(file_text(m_folder + "/received.eml"), "");
}

} // namespace smtp_aiosmtpd_test
