#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/net/ip_address.h"

#include <cstdint>

// DNS record types the client reads.
inline constexpr int DNS_TYPE_A = 1;
inline constexpr int DNS_TYPE_NS = 2;
inline constexpr int DNS_TYPE_CNAME = 5;
inline constexpr int DNS_TYPE_SOA = 6;
inline constexpr int DNS_TYPE_PTR = 12;
inline constexpr int DNS_TYPE_MX = 15;
inline constexpr int DNS_TYPE_TXT = 16;
inline constexpr int DNS_TYPE_SPF = 99;

// DNS result codes (texts in dns_error_text).
inline constexpr int DNS_OK = 0;
inline constexpr int DNS_ERROR_SOCKET = 1;
inline constexpr int DNS_ERROR_CONNECT = 2;
inline constexpr int DNS_ERROR_SEND = 3;
inline constexpr int DNS_ERROR_NO_INFORMATION = 4;
inline constexpr int DNS_ERROR_FETCH_LENGTH = 5;
inline constexpr int DNS_ERROR_FETCH = 6;
inline constexpr int DNS_ERROR_INVALID_DOMAIN = 8;
inline constexpr int DNS_ERROR_RESPONSE_CODE = 10;
inline constexpr int DNS_ERROR_QUESTION_COUNT = 11;
inline constexpr int DNS_ERROR_INVALID_RESPONSE = 13;
inline constexpr int DNS_ERROR_FORMAT = 14;
inline constexpr int DNS_ERROR_SERVER_FAILURE = 15;
inline constexpr int DNS_ERROR_NO_SUCH_DOMAIN = 16;
inline constexpr int DNS_ERROR_NOT_IMPLEMENTED = 17;
inline constexpr int DNS_ERROR_REFUSED = 18;
inline constexpr int DNS_ERROR_SHORT_REPLY = 19;
inline constexpr int DNS_ERROR_NO_SERVER = 20;
inline constexpr int DNS_ERROR_TIMEOUT = 21;
inline constexpr int DNS_ERROR_ANSWER_COUNT = 22;
inline constexpr int DNS_ERROR_ABORTED = 23;
inline constexpr int DNS_ERROR_TXT_FORMAT = 24;
inline constexpr int DNS_ERROR_TCP_REFUSED = 30;

// Limits of the wire format.
inline constexpr int32_t DNS_HEADER_SIZE = 12;
inline constexpr int32_t DNS_COUNT_MAX = 1000; // questions or answers in one reply
inline constexpr int32_t DNS_POINTER_BUDGET = 100; // compression pointers followed in one name
inline constexpr int32_t DNS_NAME_LENGTH_MIN = 4;
inline constexpr int32_t DNS_NAME_LENGTH_MAX = 255;
inline constexpr int32_t DNS_LABEL_LENGTH_MAX = 63;

// One answer record as the client keeps it.
struct DNS_Response {
    int type = -1;
    int preference = 0;
    String name; // NS, CNAME, PTR or MX host; SOA primary server; TXT or SPF text
    IP_Address address; // A record
    uint32_t ttl = 0;
    String mailbox; // SOA
    uint32_t serial = 0;
    uint32_t refresh = 0;
    uint32_t retry = 0;
    uint32_t expire = 0;
    uint32_t minimum = 0;
};

CONTAINER_ELEMENT_NAME(DNS_Response, "struct DNS_Response");

// Records order by preference, then by name (bytes). The arguments are slots of a Deque<DNS_Response>,
// which hold pointers to the records.
int32_t dns_response_compare(const void* a, const void* b);

// The records of one query, in the order of the reply, up to limit.
struct DNS_ResponseList {
    int limit = 200;
    Deque<DNS_Response> records;
};

// Builds the query for one name: the 12-byte header (id, RD set, one question), the name as labels, the
// type and class IN. DNS_OK, or DNS_ERROR_INVALID_DOMAIN for a name outside the length rules.
int dns_query_build(uint16_t id, int type, const String& name, String& out);
// Reads a reply into the list (records already in it stay); a result code.
int dns_response_parse(const String& reply, DNS_ResponseList& list);
// Reads (or skips, without out) one possibly compressed name at position and moves position behind it.
// Never reads outside the reply.
void dns_name_read(const String& reply, int32_t& position, String* out);
// Reads the reply's first question (name, type, class); false when it has none or it is cut short.
bool dns_question_read(const String& reply, String& name, int& type, int& record_class);

const char* dns_error_text(int code);
bool dns_error_is_permanent(int code);
bool result_failed(int code);
