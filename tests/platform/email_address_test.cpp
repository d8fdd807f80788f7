/*
 * Covers three uses of e-mail addresses: splitting one into its parts, judging whether a text is
 * valid, and finding an address in running text. The parsing test uses one object throughout, so
 * it also shows that a new parse replaces the display name left by the one before. The other two
 * tests run through tables.
 */
#include "framework/platform/email_address.h"

#include <gtest/gtest.h>
#include <string>

namespace email_address_test {

namespace {

    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

} // namespace

TEST(EmailAddress, ParsesDisplayNameAddressAndComment)
{
    EmailAddress parsed;
    // The title Dr. stays in the display name but is not taken for the first name, and the address
    // keeps its case.
    ASSERT_TRUE(parsed.parse(String("Dr. John Smith <John.Smith@Example.COM>")));
    EXPECT_EQ(text_of(parsed.display_name), "Dr. John Smith");
    EXPECT_EQ(text_of(parsed.first_name), "John");
    EXPECT_EQ(text_of(parsed.last_name), "Smith");
    EXPECT_EQ(text_of(parsed.address), "John.Smith@Example.COM");
    EXPECT_EQ(text_of(parsed.local_part), "John.Smith");
    EXPECT_EQ(text_of(parsed.domain), "Example.COM");

    // The comma turns the name round: Smith stands first but is the last name.
    ASSERT_TRUE(parsed.parse(String("\"Smith, John\" <js@example.com>")));
    EXPECT_EQ(text_of(parsed.display_name), "Smith, John");
    EXPECT_EQ(text_of(parsed.first_name), "John");
    EXPECT_EQ(text_of(parsed.last_name), "Smith");

    ASSERT_TRUE(parsed.parse(String("js@example.com (work)")));
    EXPECT_EQ(text_of(parsed.comment), "work");
    EXPECT_EQ(text_of(parsed.display_name), "");

    // In a mailto link %20 becomes a blank, and Body is found as body, so parameter names ignore
    // case.
    ASSERT_TRUE(parsed.parse(String("mailto:js@example.com?subject=Hello%20there&Body=x")));
    EXPECT_EQ(text_of(parsed.address), "js@example.com");
    ASSERT_NE(parsed.parameters.find(String("subject")), nullptr);
    EXPECT_EQ(text_of(*parsed.parameters.find(String("subject"))), "Hello there");
    EXPECT_NE(parsed.parameters.find(String("body")), nullptr);
}

// The part before the @ may have 64 characters but not 65. A dot may end it, yet may not begin it
// or stand twice in a row.
TEST(EmailAddress, ValidityFollowsTheGrammar)
{
    const struct {
        std::string text;
        bool valid;
    } rows[] = {
        { "a@example.com", true },
        { "a@example.com <a@example.com>", true },
        { "a@example.com, b@example.com", false },
        { "@example.com", false },
        { "a@", false },
        { "a@example.c", false },
        { "a..b@example.com", false },
        { ".a@example.com", false },
        { "a.@example.com", true },
        { std::string(64, 'x') + "@example.com", true },
        { std::string(65, 'x') + "@example.com", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(email_address_text_is_valid(row.text.c_str()), row.valid);
    }
}

TEST(EmailAddress, FindsAddressesInRunningText)
{
    const struct {
        std::string text;
        bool found;
        std::string address;
    } rows[] = {
        { "Write to info@example.com.", true, "info@example.com" },
        { "Write to a@b.c now", false, "" },
        { "x@ab.cd", true, "x@ab.cd" },
        { "name: -joe@example.org;", true, "joe@example.org" },
        { "a@b...example.com", false, "" },
        { "@example.com", false, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        int32_t start = 0;
        int32_t end = 0;
        EXPECT_EQ(text_email_address_find(row.text.data(), int32_t(row.text.size()), start, end, 0, nullptr),
            row.found);
        if (row.found) {
            EXPECT_EQ(row.text.substr(size_t(start), size_t(end - start + 1)), row.address);
        }
    }
    const std::string quoted = "\"a@b\" x@example.com";
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(text_email_address_find(
        quoted.data(), int32_t(quoted.size()), start, end, EMAIL_FIND_SKIP_QUOTED, nullptr));
    // The quoted a@b takes up indexes 0 to 4 and the blank is 5, so the first address outside the
    // quotes starts at 6.
    EXPECT_EQ(start, 6);
}

} // namespace email_address_test
