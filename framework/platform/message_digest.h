#pragma once

#include <cstdint>

#include "framework/core/string.h"

// Message digests computed by the framework itself (MD5 as in RFC 1321), with one interface for the
// challenge-response logins of the mail client and for hexadecimal fingerprints of texts. Hexadecimal
// digests are two lower-case digits per byte, in byte order.
class MessageDigest {
public:
    virtual ~MessageDigest() = default;

    // ---- The virtual operations, in table order ----
    virtual void final(uint8_t* out) = 0; // finishes (padding and length) and writes size() bytes
    virtual int32_t size() const = 0;
    virtual void update(const void* bytes, int32_t length) = 0; // a length of 0 or less adds nothing
    virtual void reset() = 0;

    // The digest of the data; the object is reset afterwards.
    void digest_of(const void* bytes, int32_t length, uint8_t* out);
    String digest_of(const String& data);
    String hex_digest_of(const void* bytes, int32_t length);
    String hex_digest_of(const String& data);
};

class MD5_Digest : public MessageDigest {
public:
    MD5_Digest() { reset(); }

    void final(uint8_t* out) override;
    int32_t size() const override { return 16; }
    void update(const void* bytes, int32_t length) override;
    void reset() override;

private:
    void block(const uint8_t* bytes);

    uint32_t m_state[4] = {};
    uint64_t m_count = 0; // bytes added
    uint8_t m_buffer[64] = {};
};

void md5_of(const void* bytes, int32_t length, uint8_t* out);
// 32 lower-case hexadecimal characters and a terminating zero into out (33 bytes).
void md5_hex_digest(const void* bytes, int32_t length, char* out);
void md5_hex_string(String& out, const String& data);
