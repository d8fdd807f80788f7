/*
 * Runs a table of names and flags through domain_name_is_valid and compares the answers. Many rows
 * differ from a neighbour in one detail, so a failing row points at the rule that broke.
 */
#include "framework/platform/domain_name.h"

#include <gtest/gtest.h>
#include <string>

namespace domain_name_test {

// 251 letters and .com make 255 characters and pass, while 256 fail. An underscore passes in
// a_b.c.com but not in a_b.com, where its label stands right before the last one.
TEST(DomainName, ChecksLabelsByTheirPlace)
{
    const struct {
        std::string name;
        uint32_t flags;
        bool valid;
    } rows[] = {
        { "example.com", 0, true },
        { "localhost", 0, true },
        { "LocalHost", 0, true },
        { "localhost", DOMAIN_NO_LOCALHOST, false },
        { "a.b", 0, false },
        { "a_b.c.com", 0, true },
        { "a_b.com", 0, false },
        { "ex.c0m", 0, false },
        { "ex.xn--p1ai1", 0, true },
        { "-ex.com", 0, false },
        { "ex-.com", 0, false },
        { "192.168.1.10", 0, true },
        { "192.168.1.10", DOMAIN_NO_IPV4, false },
        { "example.com.", DOMAIN_TRAILING_DOT, true },
        { "example.com.", 0, false },
        { "ab", DOMAIN_RELAXED, true },
        { "a..com", 0, false },
        { "caf\xc3\xa9.fr", 0, true },
        { std::string(251, 'a') + ".com", 0, true },
        { std::string(252, 'a') + ".com", 0, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(domain_name_is_valid(String(row.name.c_str()), row.flags), row.valid);
    }
}

} // namespace domain_name_test
