#pragma once

#include "framework/core/string.h"

// The SASL DIGEST-MD5 answer (RFC 2831, first step of 2.1.2) to an already Base64-decoded challenge:
// qop "auth", nonce count 00000001, the realm picked from the server's list by its host name, a random
// client nonce unless cnonce is given. False (out empty) for a challenge that does not parse, a qop list
// without "auth", or no nonce.
bool digest_md5_response(const String& challenge, String& out, const char* user, const char* password,
    const char* service, const char* host, const char* cnonce);
