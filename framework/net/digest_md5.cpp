/*
 * Builds the client's answer to a DIGEST-MD5 challenge. The challenge is parsed into named values,
 * a realm is settled and the offered qop is checked; then the hashes are computed and the answer
 * is written from the same values that went into them. The server repeats the calculation from the
 * fields it receives, so a value changed in one place must change in the other. The output is
 * filled in as the last step, which leaves it empty on failure.
 */
#include "framework/net/digest_md5.h"

#include "framework/core/random.h"
#include "framework/core/var_list.h"
#include "framework/net/ip_address.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/message_digest.h"
#include "framework/platform/std_text_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform_text::std_of;
using platform_text::string_of;

// Folds the letters A to Z alone and uses no locale, so bytes above 0x7F must match exactly.
bool equal_nocase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Parts are trimmed of spaces and tabs, and empty ones are dropped: "a, ,b" split at ',' gives "a"
// and "b". An empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        const size_t first = part.find_first_not_of(" \t");
        const size_t last = part.find_last_not_of(" \t");
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        if (!part.empty())
            parts.push_back(part);
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A UTF-8 text that ISO 8859-1 can hold is digested in that form (RFC 2831, 2.1.2.1).
std::string latin1_when_possible(const std::string& text)
{
    // The first pass decides for the text as a whole. A lead byte of 0xC4 or more means a
    // character above U+00FF, and then the text goes back unchanged, never half converted.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC4)
            return text;
        if (c >= 0xC0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next < 0x80 || next > 0xBF)
                return text;
        }
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC0 && c <= 0xC3) {
            if (i + 1 < text.size()) {
                // Two bytes fold into one: C3 A9 gives 3 * 64 + 0x29 = 0xE9. The index then skips
                // the second byte.
                out.push_back(char((c & 0x03) * 64 + (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
                ++i;
            }
            continue;
        }
        out.push_back(char(c));
    }
    return out;
}

// Puts a backslash before quotes and backslashes, so that a value such as a"b cannot end its field
// early.
std::string quoted(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

} // namespace

bool digest_md5_response(const String& challenge, String& out, const char* user, const char* password,
    const char* service, const char* host, const char* cnonce)
{
    out.clear();
    VarList list;
    list.use_comma_syntax();
    String text = challenge;
    if (list.parse_text(text) != VAR_LIST_OK)
        return false;
    String value;
    const std::string host_name = host ? host : "";
    std::string realm = list.get_text("realm", value) ? std_of(value) : std::string();
    // A space marks a list of realms. An entry equal to the host wins, then the first one with a
    // related domain, then the first of the list. A realm without a space is taken as it is, even
    // when it does not resemble the host.
    if (realm.find(' ') != std::string::npos) {
        const std::vector<std::string> realms = split(realm, ' ');
        std::string chosen;
        for (const std::string& entry : realms) {
            if (equal_nocase(entry, host_name)) {
                chosen = host_name;
                break;
            }
        }
        // This needs its own pass: in a single loop, a related realm early in the list would beat
        // an exact match further on.
        if (chosen.empty()) {
            for (const std::string& entry : realms) {
                if (domains_related(entry.c_str(), host_name.c_str())) {
                    chosen = entry;
                    break;
                }
            }
        }
        if (chosen.empty() && !realms.empty())
            chosen = realms.front();
        realm = chosen;
    }
    if (list.get_text("qop", value)) {
        const std::vector<std::string> qops = split(std_of(value), ',');
        // A qop that is absent or empty is accepted as "auth"; a list that names other values
        // alone is refused.
        bool auth = qops.empty();
        for (const std::string& q : qops)
            auth = auth || equal_nocase(q, "auth");
        if (!auth)
            return false;
    }
    const std::string qop = "auth";
    if (!list.get_text("nonce", value))
        return false;
    const std::string nonce = std_of(value);
    std::string client_nonce;
    // A client nonce from the caller makes the answer repeatable, since nothing else here is
    // random.
    if (cnonce) {
        client_nonce = cnonce;
    } else {
        // The shifts fix the byte order, low byte first, on any machine.
        const uint32_t number = uint32_t(random_next64());
        const char raw[4] = { char(number), char(number >> 8), char(number >> 16), char(number >> 24) };
        String encoded;
        encoded.assign_bytes(raw, 4);
        base64_encode_in_place(encoded, Base64Lines::Unbroken);
        client_nonce = std_of(encoded);
    }
    std::string authzid;
    const bool has_authzid = list.get_text("authzid", value);
    if (has_authzid)
        authzid = std_of(value);
    const std::string user_text = user ? user : "";
    uint8_t inner[16];
    // The user name and password are hashed in their ISO 8859-1 form where possible, while the
    // username field below carries the text as it was given.
    const std::string secret = latin1_when_possible(user_text) + ":" + realm + ":"
        + latin1_when_possible(password ? password : "");
    md5_of(secret.data(), int32_t(secret.size()), inner);
    // A1 begins with the 16 raw digest bytes, not their hexadecimal text. The length is given
    // because a zero byte may occur among them.
    std::string a1(reinterpret_cast<const char*>(inner), 16);
    a1 += ":" + nonce + ":" + client_nonce;
    if (has_authzid)
        a1 += ":" + authzid;
    const std::string digest_uri = std::string(service ? service : "") + "/" + realm;
    const std::string a2 = "AUTHENTICATE:" + digest_uri;
    String ha1, ha2, response;
    md5_hex_string(ha1, string_of(a1));
    md5_hex_string(ha2, string_of(a2));
    // RFC 2831 fixes this order: hash of A1, nonce, nonce count, client nonce, qop, hash of A2.
    // The values go in without the quoting used in the answer.
    md5_hex_string(response,
        string_of(std_of(ha1) + ":" + nonce + ":00000001:" + client_nonce + ":" + qop + ":" + std_of(ha2)));
    std::string answer = "charset=" + quoted("utf-8") + ",username=" + quoted(user_text)
        + ",realm=" + quoted(realm) + ",nonce=" + quoted(nonce) + ",nc=" + quoted("00000001")
        + ",cnonce=" + quoted(client_nonce) + ",digest-uri=" + quoted(digest_uri)
        + ",response=" + quoted(std_of(response)) + ",qop=" + quoted(qop);
    if (has_authzid && !authzid.empty())
        answer += ",authzid=" + quoted(authzid);
    out = string_of(answer);
    return true;
}
