#include "framework/net/ntlm_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Any bytes as the server's challenge to the NTLM engine: it answers or refuses, never reads outside the
// challenge, and an answer fits the largest token and begins as an authenticate message does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NtlmEngine engine;
    engine.workstation = String(u"FUZZ");
    engine.entropy_source = [] { return NtlmEntropy {}; };
    if (engine.credentials_acquire(String("User"), String("Domain"), String("Password")) != SSPI_OK)
        std::abort();
    std::vector<uint8_t> token(static_cast<size_t>(NTLM_TOKEN_SIZE_MOST), 0);
    int32_t length = NTLM_TOKEN_SIZE_MOST;
    if (engine.context_initialize(nullptr, 0, token.data(), length) != SSPI_CONTINUE_NEEDED)
        std::abort();
    // The challenge in a buffer of its own size, so that a read past it is seen.
    std::vector<uint8_t> challenge(data, data + size);
    length = NTLM_TOKEN_SIZE_MOST;
    if (engine.context_initialize(challenge.data(), int32_t(challenge.size()), token.data(), length)
            == SSPI_OK
        && (length < 72 || length > NTLM_TOKEN_SIZE_MOST || token[8] != 3))
        std::abort();
    return 0;
}
