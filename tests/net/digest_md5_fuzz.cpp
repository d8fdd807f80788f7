// Any bytes as the server's decoded DIGEST-MD5 challenge. When an answer is made, it must read back by
// the mechanism's own rules (name="value" pairs, commas between, backslash escapes) as exactly the pairs
// the client sends, in order and each once, whatever quotes, commas or backslashes the server put in its
// nonce, realm or authzid: nothing the server says may add a pair of its own to the answer.
#include "framework/core/var_list.h"
#include "framework/net/digest_md5.h"
#include "framework/platform/std_text_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform_text::std_of;

// The pairs of an answer; false when it is not made of name="value" pairs separated by commas.
bool answer_read(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        if (equals == std::string::npos || equals + 1 >= text.size() || text[equals + 1] != '"')
            return false;
        std::string name = text.substr(at, equals - at);
        std::string value;
        size_t i = equals + 2;
        for (;; ++i) {
            if (i >= text.size())
                return false;
            if (text[i] == '\\') {
                if (++i >= text.size())
                    return false;
                value.push_back(text[i]);
            } else if (text[i] == '"') {
                break;
            } else {
                value.push_back(text[i]);
            }
        }
        pairs.emplace_back(std::move(name), std::move(value));
        at = i + 1;
        if (at == text.size())
            break;
        if (text[at] != ',')
            return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    String challenge;
    challenge.assign_bytes(data, int32_t(size));
    String answer;
    const bool made
        = digest_md5_response(challenge, answer, "user", "secret", "smtp", "mail.example.com", "cn0nce");
    if (!made) {
        if (!answer.is_empty())
            std::abort();
        return 0;
    }
    // The nonce and the authzid as the challenge gave them.
    VarList list;
    list.use_comma_syntax();
    String text = challenge;
    if (list.parse_text(text) != VAR_LIST_OK)
        std::abort();
    String nonce, authzid;
    if (!list.get_text("nonce", nonce))
        std::abort();
    const bool has_authzid = list.get_text("authzid", authzid) && !authzid.is_empty();

    std::vector<std::pair<std::string, std::string>> pairs;
    if (!answer_read(std_of(answer), pairs))
        std::abort();
    static const char* const NAMES[] = { "charset", "username", "realm", "nonce", "nc", "cnonce",
        "digest-uri", "response", "qop", "authzid" };
    if (pairs.size() != (has_authzid ? 10u : 9u))
        std::abort();
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].first != NAMES[i])
            std::abort();
    if (pairs[0].second != "utf-8" || pairs[1].second != "user" || pairs[3].second != std_of(nonce)
        || pairs[4].second != "00000001" || pairs[5].second != "cn0nce" || pairs[8].second != "auth"
        || pairs[6].second != "smtp/" + pairs[2].second)
        std::abort();
    if (has_authzid && pairs[9].second != std_of(authzid))
        std::abort();
    if (pairs[7].second.size() != 32
        || pairs[7].second.find_first_not_of("0123456789abcdef") != std::string::npos)
        std::abort();
    return 0;
}
