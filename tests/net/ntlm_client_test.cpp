/*
 * Drives the NTLM client's handshake loop with a scripted package and a transport that only
 * counts. authenticate takes each token from the package, sends it and passes the server's reply
 * back, until the package finishes or the client gives up. The counters on both sides show how
 * many rounds ran and whether the credentials were released. The package is installed globally, so
 * each test sets the one it needs.
 */
#include "framework/net/ntlm_client.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ntlm_client_test {

namespace {

    // A package whose context always asks to continue (a server that keeps challenging), or finishes after
    // a given number of steps.
    class FakePackage final : public NTLM_Package {
    public:
        int32_t max_token_size_get(int32_t& size) override
        {
            size = 64;
            return SSPI_OK;
        }
        int32_t credentials_acquire(const String& user, const String& domain, const String&) override
        {
            users.emplace_back(user.data());
            domains.emplace_back(domain.data());
            ++acquired;
            return SSPI_OK;
        }
        // The step number serves as a one-byte token, well within the 64 bytes announced above.
        // With finish_after at 0 the handshake never completes.
        int32_t context_initialize(const uint8_t*, int32_t, uint8_t* output, int32_t& output_length) override
        {
            ++steps;
            output[0] = uint8_t(steps);
            output_length = 1;
            if (finish_after > 0 && steps >= finish_after)
                return SSPI_OK;
            return SSPI_CONTINUE_NEEDED;
        }
        int32_t token_complete(uint8_t*, int32_t) override { return SSPI_OK; }
        void release() override { ++released; }

        int steps = 0, acquired = 0, released = 0, finish_after = 0;
        std::vector<std::string> users, domains;
    };

    class CountingClient final : public NTLM_Client {
    public:
        int32_t token_send_first(const uint8_t*, int32_t) override
        {
            ++sent;
            return SSPI_OK;
        }
        // Hands over a one-byte challenge every time, so the transport never ends the loop by
        // itself.
        int32_t token_receive(uint8_t* buffer, int32_t, int32_t& length) override
        {
            buffer[0] = 1;
            length = 1;
            ++received;
            return SSPI_OK;
        }
        int32_t token_send(const uint8_t*, int32_t) override
        {
            ++sent;
            return SSPI_OK;
        }
        int sent = 0, received = 0;
    };

} // namespace

TEST(Ntlm, WithoutAPackageEveryAttemptReportsItMissing)
{
    ntlm_package_set(nullptr);
    CountingClient client;
    EXPECT_EQ(client.authenticate("DOMAIN\\user", "secret"), SSPI_PACKAGE_NOT_FOUND);
    EXPECT_EQ(client.authenticate("", ""), SSPI_PACKAGE_NOT_FOUND);
    // The missing package is noticed before anything goes to the server.
    EXPECT_EQ(client.sent, 0);
    EXPECT_TRUE(sspi_status_ok(SSPI_COMPLETE_AND_CONTINUE));
    EXPECT_FALSE(sspi_status_ok(SSPI_PACKAGE_NOT_FOUND));
}

TEST(Ntlm, ARoundLimitEndsEndlessChallengesAndHandlesAreReleased)
{
    FakePackage package;
    ntlm_package_set(&package);
    CountingClient client;
    EXPECT_EQ(client.authenticate("DOMAIN\\user", "secret"), SSPI_INTERNAL_ERROR);
    EXPECT_EQ(client.received, 10);
    // The name is split at the backslash, and the single element shows that ten rounds used one
    // set of credentials.
    EXPECT_EQ(package.users, std::vector<std::string> { "user" });
    EXPECT_EQ(package.domains, std::vector<std::string> { "DOMAIN" });
    // The credentials are released although the handshake failed.
    EXPECT_EQ(package.released, 1);
    // A handshake that finishes on the server's first challenge: negotiate, one challenge, authenticate.
    package.steps = 0;
    package.finish_after = 2;
    // The step counter had to be reset above: left over from the first run, it would finish this
    // handshake on its first step, before any challenge.
    CountingClient second;
    EXPECT_EQ(second.authenticate("user", "secret"), SSPI_OK);
    EXPECT_EQ(second.sent, 2);
    EXPECT_EQ(second.received, 1);
    // This counter was not reset, so 2 means one release for each of the two runs.
    EXPECT_EQ(package.released, 2);
    // The package is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    ntlm_package_set(nullptr);
}

} // namespace ntlm_client_test
