#pragma once
// The framework's own NTLM security package: the client side of NTLMv2 (MS-NLMP), with the password
// hash (MD4), the response keys and proofs (HMAC-MD5), the key exchange (RC4) and, when the server
// sends a time stamp, the message integrity code over the three messages. It makes the tokens that
// NTLM_Client moves; no system library is involved. NTLMv1 is never answered: a challenge without
// target information (an NTLMv1-only server) or without Unicode is refused.
//
// ntlm_engine_install puts one in place for the process at start-up; every NTLM_Client then gets an
// instance of its own for its handshake.

#include "framework/core/string.h"
#include "framework/net/ntlm_client.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The largest NTLM token, as the Windows package reports it.
inline constexpr int32_t NTLM_TOKEN_SIZE_MOST = 2888;

// The negotiate flags of the handshake.
namespace ntlm_flag {
inline constexpr uint32_t UNICODE = 0x00000001;
inline constexpr uint32_t REQUEST_TARGET = 0x00000004;
inline constexpr uint32_t SIGN = 0x00000010;
inline constexpr uint32_t SEAL = 0x00000020;
inline constexpr uint32_t NTLM = 0x00000200;
inline constexpr uint32_t ALWAYS_SIGN = 0x00008000;
inline constexpr uint32_t EXTENDED_SESSION_SECURITY = 0x00080000;
inline constexpr uint32_t TARGET_INFO = 0x00800000;
inline constexpr uint32_t VERSION = 0x02000000;
inline constexpr uint32_t KEY_128 = 0x20000000;
inline constexpr uint32_t KEY_EXCHANGE = 0x40000000;
inline constexpr uint32_t KEY_56 = 0x80000000;
} // namespace ntlm_flag

// What an authenticate message takes from chance and the clock: the client challenge, the session key
// sent under key exchange, and the time (100 ns since 1601) used when the server sends none.
struct NtlmEntropy {
    std::array<uint8_t, 8> client_challenge {};
    std::array<uint8_t, 16> session_key {};
    uint64_t time = 0;
};
// Random values from the system and the current time.
NtlmEntropy ntlm_entropy_system();

// The MD4 hash of a password (its UTF-16 little-endian bytes).
std::array<uint8_t, 16> ntlm_password_hash(const std::u16string& password);
// The NTLMv2 one-way function: HMAC-MD5 under the password hash of the upper-cased user name followed by
// the domain.
std::array<uint8_t, 16> ntlm_v2_hash(
    const std::array<uint8_t, 16>& password_hash, const std::u16string& user, const std::u16string& domain);
// RC4 of the data under the key (the key exchange of NTLM).
std::string ntlm_rc4(const std::string& key, const std::string& data);

class NtlmEngine final : public NTLM_Package {
public:
    NtlmEngine();
    ~NtlmEngine() override;

    int32_t max_token_size_get(int32_t& size) override;
    // The texts are narrow in the ANSI code page (the identity of the Windows package); the password is
    // kept only as its hash. An empty user has no credentials here: there is no logged-on Windows user.
    int32_t credentials_acquire(const String& user, const String& domain, const String& password) override;
    // Without input: the negotiate message (continue needed). With the server's challenge: the
    // authenticate message (done).
    int32_t context_initialize(
        const uint8_t* input, int32_t input_length, uint8_t* output, int32_t& output_length) override;
    int32_t token_complete(uint8_t* output, int32_t output_length) override;
    void release() override;
    std::unique_ptr<NTLM_Package> instance_make() override;

    // The workstation named in the authenticate message (the host's name in capitals by default).
    String workstation;
    // The version field (the product's major and minor version, build, three reserved bytes, the NTLM
    // revision 15).
    std::array<uint8_t, 8> version { 0, 0, 0, 0, 0, 0, 0, 15 };
    // Where the random values and the time come from (the system's when empty).
    std::function<NtlmEntropy()> entropy_source;

private:
    int32_t authenticate_make(
        const uint8_t* challenge, int32_t challenge_length, uint8_t* output, int32_t& output_length);

    enum class Stage { NONE, CREDENTIALS, NEGOTIATED, DONE };
    Stage m_stage = Stage::NONE;
    std::u16string m_user;
    std::u16string m_domain;
    std::array<uint8_t, 16> m_password_hash {};
    std::string m_negotiate;
};

// Installs the process's engine behind NTLM_Client (once; later calls change nothing).
void ntlm_engine_install();
