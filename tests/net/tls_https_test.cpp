/*
 * Checks that HTTPS requests accept only a trusted certificate for the right host and never fall
 * back to plain HTTP. The fixture makes a certificate authority and a server certificate in a
 * temporary folder, and a Python process serves HTTPS with them. Each fixture test points the
 * trust store variables at its own choice of files before its first request, then starts the
 * server and sends requests through HTTP_Request. The last test turns to a server without TLS and
 * to a socket that was never connected.
 */
#include "framework/net/http_request.h"
#include "framework/net/tls_stream.h"
#include "framework/platform/std_text_internal.h"
#include "http_test_server.h"
#include "net_test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace tls_https_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    const char* const HTTPS_SERVER = R"(
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/dir/redirect":
            self.send_response(302)
            self.send_header("Location", "next")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path.startswith("/down/"):
            self.send_response(302)
            self.send_header("Location", "HTTP://127.0.0.1:" + self.path[6:] + "/leak")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = b"secure " + self.path.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print("port", server.server_address[1], flush=True)
server.serve_forever()
)";

    // A test CA and a server certificate for the name "localhost" only, made with openssl; the CA becomes the
    // process's trust store (before the first TLS session reads it).
    class HttpsFixture : public ::testing::Test {
    protected:
        // Runs before each test, so each one gets a new authority with a new key; a certificate
        // from one test is not vouched for by the authority of another.
        void SetUp() override
        {
            const std::string d = folder.path();
            // Used for both keys. -nodes leaves them unencrypted, so the tools and the server can
            // load them without asking for a passphrase.
            const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
            // The steps depend on each other and are chained with &&: the self-signed authority,
            // the server's request, the file with the alternative name, then the signature by the
            // authority.
            shell_output("cd '" + d + "' && openssl req -x509" + ec
                + " -days 2 -subj '/CN=Tembrola Test CA' -keyout ca.key -out ca.pem"
                  " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
                  "2>/dev/null"
                  " && openssl req -new"
                + ec
                + " -subj /CN=localhost -keyout server.key -out server.csr 2>/dev/null"
                  " && printf 'subjectAltName=DNS:localhost\\n' > ext.cnf"
                  " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                  " -extfile ext.cnf -out server.pem 2>/dev/null");
            std::ofstream(d + "/server.py") << HTTPS_SERVER;
            // A trust store without any certificate, for the test of an untrusted chain.
            std::ofstream(d + "/empty.pem") << "";
        }

        std::string url(int port, const char* host, const char* path)
        {
            return std::string("https://") + host + ":" + std::to_string(port) + path;
        }

        TemporaryFolder folder;
    };

} // namespace

TEST_F(HttpsFixture, TrustedChainAndMatchingNameAreAccepted)
{
    ::setenv("SSL_CERT_FILE", (folder.path() + "/ca.pem").c_str(), 1);
    ServerProcess server("python3 -u '" + folder.path() + "/server.py' '" + folder.path() + "/server.pem' '"
        + folder.path() + "/server.key'");
    ASSERT_GT(server.port(), 0);
    // Passed beside the URL, whose host stays "localhost", the one name the certificate holds.
    const IP_Address loopback = loopback_address();
    String out;
    HTTP_Request request;
    EXPECT_EQ(
        request.perform(string_of(url(server.port(), "localhost", "/x")), &out, 0, String(), &loopback), 200);
    EXPECT_EQ(std_of(out), "secure /x");
    // A relative redirect on a secure connection on another port than 443 stays secure.
    EXPECT_EQ(request.perform(
                  string_of(url(server.port(), "localhost", "/dir/redirect")), &out, 0, String(), &loopback),
        200);
    // "next" replaces the last part of "/dir/redirect", giving "/dir/next". The "secure " prefix
    // proves that the TLS server answered.
    EXPECT_EQ(std_of(out), "secure /dir/next");
    // A redirect from the secure server to a plain address is refused before anything goes there.
    HttpTestServer plain({ "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nleaked" });
    const std::string down = "/down/" + std::to_string(plain.port());
    EXPECT_EQ(request.perform(
                  string_of(url(server.port(), "localhost", down.c_str())), &out, 0, String(), &loopback),
        HTTP_ERROR_INSECURE_REDIRECT);
    // The body of the previous request must not survive a refused one.
    EXPECT_TRUE(out.is_empty());
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_STREQ(http_status_text(HTTP_ERROR_INSECURE_REDIRECT),
        "Redirect from a secure to an insecure address refused");
    // A wrong host name on the same server is refused, and nothing is sent in the clear instead.
    EXPECT_EQ(
        request.perform(string_of(url(server.port(), "127.0.0.1", "/x")), &out, 0, String(), nullptr), 1011);
    EXPECT_TRUE(out.is_empty());
    // Leaves out the first letter so that "Verification" and "verification" both match.
    EXPECT_NE(std_of(request.secure_error_text()).find("erification"), std::string::npos)
        << std_of(request.secure_error_text());
}

// The server and its certificate are just as valid as in the test above; only the trust differs.
// Both the file and the directory setting are replaced, since either could supply trusted roots.
TEST_F(HttpsFixture, UntrustedChainIsRefused)
{
    ::setenv("SSL_CERT_FILE", (folder.path() + "/empty.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", folder.path().c_str(), 1);
    ServerProcess server("python3 -u '" + folder.path() + "/server.py' '" + folder.path() + "/server.pem' '"
        + folder.path() + "/server.key'");
    ASSERT_GT(server.port(), 0);
    const IP_Address loopback = loopback_address();
    HTTP_Request request;
    EXPECT_EQ(
        request.perform(string_of(url(server.port(), "localhost", "/")), nullptr, 0, String(), &loopback),
        1011);
}

TEST(Https, APlainServerIsNotReadAsSecure)
{
    HttpTestServer server({ "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" });
    HTTP_Request request;
    request.socket.timeout = 300; // the plain server waits for a request that never comes
    const std::string address = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    EXPECT_EQ(request.perform(string_of(address), nullptr, 0, String(), nullptr), 1011);
    TlsStream tls;
    Socket unconnected;
    // Without a connection no session can start, and the stream must stay closed afterwards.
    EXPECT_EQ(tls.connect(unconnected, "localhost"), TLS_ERROR_SESSION);
    EXPECT_FALSE(tls.is_open());
}

} // namespace tls_https_test
