/*
 * Drives the client side of an NTLM login, leaving the tokens to an installed package and their
 * transport to a subclass. authenticate takes a package for the handshake, splits the user name
 * and runs exchange, which alternates step with the subclass's send and receive calls until step
 * reports done. Failures travel back as status values, and an exception inside authenticate
 * becomes SSPI_INTERNAL_ERROR. The package must be installed beforehand and stay alive while a
 * handshake uses it.
 */
#include "framework/net/ntlm_client.h"

#include <atomic>

namespace {

std::atomic<NTLM_Package*> installed_package { nullptr };
constexpr int ROUNDS_MOST = 10;

} // namespace

bool sspi_status_ok(int32_t status)
{
    // Only these four let a handshake go on; any other value, a positive one included, counts as
    // failure.
    return status == SSPI_OK || status == SSPI_CONTINUE_NEEDED || status == SSPI_COMPLETE_NEEDED
        || status == SSPI_COMPLETE_AND_CONTINUE;
}

const char* sspi_status_text(int32_t status)
{
    switch (status) {
    case SSPI_OK:
        return "success";
    case SSPI_INSUFFICIENT_MEMORY:
        return "the server's challenge is too large";
    case SSPI_UNSUPPORTED_FUNCTION:
        return "the server offers only NTLMv1 or no Unicode, which are not answered";
    case SSPI_INTERNAL_ERROR:
        return "the server refused the login or broke off the exchange";
    case SSPI_PACKAGE_NOT_FOUND:
        return "no NTLM package is installed";
    case SSPI_INVALID_TOKEN:
        return "the server's challenge is malformed";
    case SSPI_NO_CREDENTIALS:
        return "no user name was given";
    case SSPI_OUT_OF_SEQUENCE:
        return "the exchange went out of order";
    case SSPI_BUFFER_TOO_SMALL:
        return "a token is larger than NTLM allows";
    default:
        return "the security package failed";
    }
}

void ntlm_package_set(NTLM_Package* package)
{
    installed_package = package;
}

NTLM_Client::~NTLM_Client()
{
    release();
}

void NTLM_Client::release()
{
    // m_has_handles is set once credentials_acquire succeeds, so a second release, as from the
    // destructor after authenticate, does nothing.
    if (m_package && m_has_handles)
        m_package->release();
    m_has_handles = false;
}

namespace {

// A handshake's own package: the installed one's instance, or the installed one itself.
NTLM_Package* package_for_handshake(std::unique_ptr<NTLM_Package>& instance)
{
    NTLM_Package* const installed = installed_package.load();
    if (!installed)
        return nullptr;
    instance = installed->instance_make();
    return instance ? instance.get() : installed;
}

} // namespace

int32_t NTLM_Client::authenticate(const String& user, const String& password)
{
    try {
        // Must come before m_instance is replaced, because m_package may point to the old
        // instance, which is destroyed then.
        release();
        m_package = package_for_handshake(m_instance);
        if (!m_package)
            return SSPI_PACKAGE_NOT_FOUND;
        const int32_t status = m_package->max_token_size_get(max_token_size);
        if (status != SSPI_OK)
            return status;
        String domain, name = user;
        // "CORP\guest" has its backslash at 4, giving domain "CORP" and the 10 - 4 - 1 = 5
        // characters "guest". Without a backslash the domain stays empty.
        const int32_t slash = user.find_char('\\');
        if (slash >= 0) {
            domain = user.mid(0, slash);
            name = user.mid(slash + 1, user.length() - slash - 1);
        }
        const int32_t result = exchange(name, password, domain);
        release();
        return result;
    } catch (...) {
        release();
        return SSPI_INTERNAL_ERROR;
    }
}

int32_t NTLM_Client::exchange(const String& user, const String& password, const String& domain)
{
    if (!m_package || max_token_size <= 0)
        return SSPI_INTERNAL_ERROR;
    const size_t token_size = size_t(max_token_size);
    std::vector<uint8_t> output(token_size);
    std::vector<uint8_t> input(token_size);
    bool done = false;
    // In and out: the buffer's capacity going in, the token's length coming out, hence the reset
    // before each step.
    int32_t length = max_token_size;
    int32_t status = step(nullptr, 0, output.data(), length, done, user, password, domain);
    if (!sspi_status_ok(status))
        return status;
    status = token_send_first(output.data(), length);
    if (!sspi_status_ok(status))
        return status;
    // With NtlmEngine one round is enough: receive the challenge, make the answer, send it. The
    // limit stops a server that keeps asking: after ten rounds without done the login fails.
    for (int round = 0; !done; ++round) {
        if (round >= ROUNDS_MOST)
            return SSPI_INTERNAL_ERROR;
        int32_t received = 0;
        status = token_receive(input.data(), max_token_size, received);
        if (!sspi_status_ok(status))
            return status;
        length = max_token_size;
        status = step(input.data(), received, output.data(), length, done, user, password, domain);
        if (!sspi_status_ok(status))
            return status;
        status = token_send(output.data(), length);
        if (!sspi_status_ok(status))
            return status;
    }
    return status;
}

int32_t NTLM_Client::step(const uint8_t* input, int32_t input_length, uint8_t* output, int32_t& output_length,
    bool& done, const String& user, const String& password, const String& domain)
{
    if (!m_package)
        return SSPI_PACKAGE_NOT_FOUND;
    // No input marks the first step, the only one that acquires credentials.
    if (!input) {
        const int32_t status = m_package->credentials_acquire(user, domain, password);
        if (status != SSPI_OK)
            return status;
        m_has_handles = true;
    }
    int32_t status = m_package->context_initialize(input, input_length, output, output_length);
    // Taken before status is overwritten: SSPI_COMPLETE_AND_CONTINUE becomes SSPI_OK below, but
    // done must still be false.
    const bool continue_asked = status == SSPI_CONTINUE_NEEDED || status == SSPI_COMPLETE_AND_CONTINUE;
    if (status == SSPI_COMPLETE_NEEDED || status == SSPI_COMPLETE_AND_CONTINUE) {
        const int32_t completed = m_package->token_complete(output, output_length);
        if (completed != SSPI_OK)
            return completed;
        status = SSPI_OK;
    }
    if (sspi_status_ok(status))
        done = !continue_asked;
    return status;
}
