#pragma once

#include "framework/core/string.h"

#include <cstdint>

// The least HTTP client the audio tools need until they move onto the networking layer: one plain
// "http://" GET whose body is read to the end. Results are the HTTP status (200 = success) or one of the
// client error codes below; http_fetch_status_text names either.
inline constexpr int32_t HTTP_CLIENT_BAD_URL = 1001;
inline constexpr int32_t HTTP_CLIENT_RESOLVE_FAILED = 1002;
inline constexpr int32_t HTTP_CLIENT_CONNECT_FAILED = 1003;
inline constexpr int32_t HTTP_CLIENT_SEND_FAILED = 1004;
inline constexpr int32_t HTTP_CLIENT_RECEIVE_FAILED = 1005;
inline constexpr int32_t HTTP_CLIENT_ABORTED = 1006;
inline constexpr int32_t HTTP_CLIENT_BAD_RESPONSE = 1007;
inline constexpr int32_t HTTP_CLIENT_TOO_LARGE = 1008;

inline constexpr int32_t HTTP_FETCH_TIMEOUT_MS = 30000;
inline constexpr int32_t HTTP_FETCH_MAXIMUM_BYTES = 16 * 1024 * 1024;

// Fetches the body of url (narrow, "http://host[:port]/path?query") into body.
int32_t http_fetch(const String& url, String& body, const char* agent);

String http_fetch_status_text(int32_t code);
