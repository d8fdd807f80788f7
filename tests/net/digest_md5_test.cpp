/*
 * Checks the answer made to a DIGEST-MD5 challenge: the exact text for a known exchange, the
 * choice of qop and realm, the challenges that are refused, and how the password's bytes enter the
 * hash. The tests pass a fixed client nonce so that results can be compared, and a null one where
 * a random nonce is wanted. A small reader picks single values out of the answer where it is not
 * compared whole.
 */
#include "framework/net/digest_md5.h"
#include "framework/platform/std_text_internal.h"

#include <gtest/gtest.h>
#include <string>

namespace digest_md5_test {

namespace {

    using platform_text::std_of;
    using platform_text::string_of;

    // Gives the text between name=" and the next quote. It knows no backslash escapes, and the
    // search is not tied to a comma, so the name must not be the tail of an earlier one.
    std::string field(const std::string& response, const std::string& name)
    {
        const size_t at = response.find(name + "=\"");
        if (at == std::string::npos)
            return "(absent)";
        // The 2 skips the equals sign and the quote: qop="auth" found at 0 starts its value at 3 +
        // 2 = 5 and ends it before the quote at 9.
        const size_t start = at + name.size() + 2;
        return response.substr(start, response.find('"', start) - start);
    }

} // namespace

TEST(DigestMd5, ReproducesTheRfc2831Example)
{
    String out;
    ASSERT_TRUE(digest_md5_response("realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\","
                                    "algorithm=md5-sess,charset=utf-8",
        out, "chris", "secret", "imap", "elwood.innosoft.com", "OA6MHXh6VqTrRk"));
    EXPECT_EQ(std_of(out),
        "charset=\"utf-8\",username=\"chris\",realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\","
        "nc=\"00000001\",cnonce=\"OA6MHXh6VqTrRk\",digest-uri=\"imap/elwood.innosoft.com\","
        "response=\"d388dad90d4bbd760a152321f2143af7\",qop=\"auth\"");
}

TEST(DigestMd5, QopRealmAndNonceRules)
{
    String out;
    // Only auth-int is offered, which is refused, and the refusal leaves the answer empty.
    EXPECT_FALSE(digest_md5_response("nonce=\"n\",qop=\"auth-int\"", out, "u", "p", "smtp", "h", "c"));
    EXPECT_TRUE(out.is_empty());
    EXPECT_FALSE(digest_md5_response("realm=\"r\"", out, "u", "p", "smtp", "h", "c"));
    ASSERT_TRUE(digest_md5_response("nonce=\"n\",qop=\"auth-int, auth\"", out, "u", "p", "smtp", "h", "c"));
    EXPECT_EQ(field(std_of(out), "qop"), "auth");
    // No realm: empty, and the digest-uri ends with '/'.
    EXPECT_EQ(field(std_of(out), "digest-uri"), "smtp/");
    // The host selects among the realms a.example and b.example: mail.b.example lies under the
    // second, other.test fits neither and gets the first, and B.EXAMPLE matches without regard to
    // case but keeps the host's spelling.
    const struct {
        const char* host;
        const char* realm;
    } rows[]
        = { { "mail.b.example", "b.example" }, { "other.test", "a.example" }, { "B.EXAMPLE", "B.EXAMPLE" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        ASSERT_TRUE(digest_md5_response(
            "realm=\"a.example\",realm=\"b.example\",nonce=\"n\"", out, "u", "p", "smtp", row.host, "c"));
        EXPECT_EQ(field(std_of(out), "realm"), row.realm);
    }
    EXPECT_FALSE(digest_md5_response("realm=\"unterminated", out, "u", "p", "smtp", "h", "c"));
}

TEST(DigestMd5, Latin1PasswordsAndRandomClientNonces)
{
    String latin, utf8, other;
    ASSERT_TRUE(digest_md5_response("nonce=\"n\"", latin, "u", "caf\xe9", "smtp", "h", "c"));
    ASSERT_TRUE(digest_md5_response("nonce=\"n\"", utf8, "u", "caf\xc3\xa9", "smtp", "h", "c"));
    // é in UTF-8 is digested as the single byte 0xE9; a character outside ISO 8859-1 stays UTF-8.
    EXPECT_EQ(field(std_of(latin), "response"), field(std_of(utf8), "response"));
    // A lead byte 0xC3 followed by an ASCII byte does not qualify: the text is digested as it is.
    ASSERT_TRUE(digest_md5_response("nonce=\"n\"", other, "u", "caf\xc3x", "smtp", "h", "c"));
    EXPECT_NE(field(std_of(other), "response"), field(std_of(latin), "response"));
    String first, second;
    ASSERT_TRUE(digest_md5_response("nonce=\"n\"", first, "u", "p", "smtp", "h", nullptr));
    ASSERT_TRUE(digest_md5_response("nonce=\"n\"", second, "u", "p", "smtp", "h", nullptr));
    // A null client nonce makes a new one of eight characters for each call.
    EXPECT_EQ(field(std_of(first), "cnonce").size(), 8u);
    EXPECT_NE(field(std_of(first), "cnonce"), field(std_of(second), "cnonce"));
}

} // namespace digest_md5_test
