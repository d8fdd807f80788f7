#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <memory>
#include <vector>

// Statuses of the security package (the Windows SSPI numbers).
inline constexpr int32_t SSPI_OK = 0;
inline constexpr int32_t SSPI_CONTINUE_NEEDED = 0x90312;
inline constexpr int32_t SSPI_COMPLETE_NEEDED = 0x90313;
inline constexpr int32_t SSPI_COMPLETE_AND_CONTINUE = 0x90314;
inline constexpr int32_t SSPI_INSUFFICIENT_MEMORY = int32_t(0x80090300);
inline constexpr int32_t SSPI_UNSUPPORTED_FUNCTION = int32_t(0x80090302);
inline constexpr int32_t SSPI_INTERNAL_ERROR = int32_t(0x80090304);
inline constexpr int32_t SSPI_PACKAGE_NOT_FOUND = int32_t(0x80090305);
inline constexpr int32_t SSPI_INVALID_TOKEN = int32_t(0x80090308);
inline constexpr int32_t SSPI_NO_CREDENTIALS = int32_t(0x8009030E);
inline constexpr int32_t SSPI_OUT_OF_SEQUENCE = int32_t(0x80090310);
inline constexpr int32_t SSPI_BUFFER_TOO_SMALL = int32_t(0x80090321);

bool sspi_status_ok(int32_t status);
// What a failure status means, for the protocol client's log.
const char* sspi_status_text(int32_t status);

// A security package that makes NTLM tokens: the framework's own engine (ntlm_engine.h), installed at
// start-up. Until one is installed every authentication reports SSPI_PACKAGE_NOT_FOUND.
class NTLM_Package {
public:
    virtual ~NTLM_Package() = default;
    // The package's largest token; a failure status when the package is not there.
    virtual int32_t max_token_size_get(int32_t& size) = 0;
    // Outbound credentials: an empty user means the logged-on user's.
    virtual int32_t credentials_acquire(const String& user, const String& domain, const String& password) = 0;
    // The next token from the server's (none for the first); output_length is in/out.
    virtual int32_t context_initialize(
        const uint8_t* input, int32_t input_length, uint8_t* output, int32_t& output_length)
        = 0;
    virtual int32_t token_complete(uint8_t* output, int32_t output_length) = 0;
    // Deletes the context and frees the credentials.
    virtual void release() = 0;
    // A package of the same kind for one client's handshake, holding that handshake's state, so that
    // connections on several threads authenticate at once; null: this package is used itself.
    virtual std::unique_ptr<NTLM_Package> instance_make() { return nullptr; }
};

// Installs the process's package (borrowed; null: none, the default).
void ntlm_package_set(NTLM_Package* package);

// The client side of an NTLM handshake; a subclass moves the tokens over its protocol.
class NTLM_Client {
public:
    NTLM_Client() = default;
    virtual ~NTLM_Client();

    virtual int32_t token_send_first(const uint8_t* bytes, int32_t length) = 0;
    virtual int32_t token_receive(uint8_t* buffer, int32_t size, int32_t& length) = 0;
    virtual int32_t token_send(const uint8_t* bytes, int32_t length) = 0;

    // user as "domain\user" or "user".
    int32_t authenticate(const String& user, const String& password);
    int32_t exchange(const String& user, const String& password, const String& domain);
    int32_t step(const uint8_t* input, int32_t input_length, uint8_t* output, int32_t& output_length,
        bool& done, const String& user, const String& password, const String& domain);
    void release();

    int32_t max_token_size = 0;

private:
    NTLM_Package* m_package = nullptr;
    std::unique_ptr<NTLM_Package> m_instance;
    bool m_has_handles = false;
};
