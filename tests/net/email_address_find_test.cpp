/*
 * Tests the address parser, the validators, the recipient list splitter and the search for
 * addresses in running text, in the narrow and the UTF-16 forms. Two tests walk a table whose rows
 * pair an input with the expected outcome, and SCOPED_TRACE puts the input into the message when a
 * row fails. Results arrive as String values, which are turned into standard strings before they
 * are compared. The tests share no state, so their order does not matter.
 */
#include "framework/platform/email_address.h"

#include <gtest/gtest.h>
#include <string>

namespace email_address_find_test {

namespace {

    // Copies by length instead of stopping at a zero byte, so stray bytes after a zero would make
    // a comparison fail.
    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Turns each char into one UTF-16 unit without decoding, which is right for ASCII text only.
    std::u16string wide_of(const std::string& ascii)
    {
        return std::u16string(ascii.begin(), ascii.end());
    }

} // namespace

TEST(EmailAddressTable, ParsesAndValidatesAddresses)
{
    // The rows pin the edges of the grammar. A local part of 64 characters passes and one of 65
    // fails. A dot may end the local part but not start it or be doubled. A one-letter last label
    // fails after a dot, yet a name with no dot passes.
    const struct {
        std::string text;
        bool valid;
        // Null in one of the three text columns means the field is not compared, while "" demands
        // an empty field. Rejected rows hold null throughout, so what a failed parse leaves in the
        // fields is left open.
        const char* address;
        const char* display;
        const char* comment;
    } rows[] = {
        { "Mr. John Smith <John@Example.com>", true, "John@Example.com", "Mr. John Smith", "" },
        { "\"Smith, John\" <js@example.com>", true, "js@example.com", "Smith, John", "" },
        { "js@example.com (at work)", true, "js@example.com", "", "at work" },
        { "MAILTO:js@example.com?subject=a%20b", true, "js@example.com", "", "" },
        { "js@example.com <js@example.com>", true, "js@example.com", "", "" },
        { "a@example.com, b@example.com", false, nullptr, nullptr, nullptr },
        { "@example.com", false, nullptr, nullptr, nullptr },
        { "js@", false, nullptr, nullptr, nullptr },
        { "js@example.c", false, nullptr, nullptr, nullptr },
        { "j..s@example.com", false, nullptr, nullptr, nullptr },
        { ".js@example.com", false, nullptr, nullptr, nullptr },
        { "js.@example.com", true, "js.@example.com", "", "" },
        { std::string(64, 'k') + "@example.com", true, nullptr, "", "" },
        { std::string(65, 'k') + "@example.com", false, nullptr, nullptr, nullptr },
        { "js@localhost", true, "js@localhost", "", "" },
        { "js@127.0.0.1", true, "js@127.0.0.1", "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EmailAddress parsed;
        EXPECT_EQ(parsed.parse(String(row.text.c_str())), row.valid);
        if (row.address) {
            EXPECT_EQ(text_of(parsed.address), row.address);
        }
        if (row.display) {
            EXPECT_EQ(text_of(parsed.display_name), row.display);
        }
        if (row.comment) {
            EXPECT_EQ(text_of(parsed.comment), row.comment);
        }
    }
}

TEST(EmailAddressTable, BareExtractDomainAndLists)
{
    EXPECT_TRUE(email_address_is_bare("js@example.com"));
    EXPECT_FALSE(email_address_is_bare(" js@example.com"));
    EXPECT_FALSE(email_address_is_bare("John <js@example.com>"));
    EXPECT_EQ(text_of(email_address_extract("John <js@example.com>")), "js@example.com");
    EXPECT_EQ(text_of(email_address_extract("no address here")), "");
    // The quoted a@b comes first but must be passed over. The domain keeps its capitals and its
    // underscore, and ends before the angle bracket.
    EXPECT_EQ(
        text_of(email_address_domain_get("\"a@b\" <x@Mail.Example_1.org> trailing")), "Mail.Example_1.org");
    EXPECT_EQ(text_of(email_address_domain_get("nothing")), "");

    Deque<String> list;
    // The comma inside the quotes must not split the first entry, while the semicolon and the
    // other commas do. The blank line and the last comma add no empty entries, and the spaces and
    // line breaks around entries are trimmed.
    email_address_list_split(
        String("\"Smith, John\" <js@example.com>; b@example.com,\r\n\r\n c@example.com ,"), list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(text_of(*list.at(0)), "\"Smith, John\" <js@example.com>");
    EXPECT_EQ(text_of(*list.at(1)), "b@example.com");
    EXPECT_EQ(text_of(*list.at(2)), "c@example.com");
}

TEST(EmailAddressTable, FindsAddressesInRunningText)
{
    const struct {
        std::string text;
        uint32_t flags;
        bool found;
        std::string match;
    } rows[] = {
        { "Write to js@example.com.", 0, true, "js@example.com" },
        { "Write to js@a.b now", 0, false, "" },
        { "Dear, John Smith <js@example.com> (work) ok", EMAIL_FIND_EXTEND, true,
            "John Smith <js@example.com> (work)" },
        { "To: \"Smith, John\" js@example.com", EMAIL_FIND_EXTEND | EMAIL_FIND_QUOTED_NAME, true,
            "\"Smith, John\" js@example.com" },
        { "see js@example.com?subject=x now", EMAIL_FIND_QUERY, true, "js@example.com?subject=x" },
        { "see js@example.com?subject=x now", 0, true, "js@example.com" },
        { "\"a@b\" x@example.org", EMAIL_FIND_SKIP_QUOTED, true, "x@example.org" },
        { "x@example...org", 0, true, "x@example" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Both are passed by reference: start goes in as the place to begin, and on success the
        // two hold the bounds of the match.
        int32_t start = 0;
        int32_t end = -1;
        EXPECT_EQ(text_email_address_find(
                      row.text.data(), int32_t(row.text.size()), start, end, row.flags, nullptr),
            row.found);
        if (row.found) {
            // The end index is that of the last matching character, hence the + 1: "x@example" is
            // found at 0 to 8, which is 9 characters.
            EXPECT_EQ(row.text.substr(size_t(start), size_t(end - start + 1)), row.match);
        }
    }
    // The UTF-16 form keeps three dots inside the domain.
    const std::u16string wide = wide_of("x@example...org");
    int32_t start = 0;
    int32_t end = -1;
    ASSERT_TRUE(text_email_address_find_wide(wide.data(), int32_t(wide.size()), start, end, 0, nullptr));
    EXPECT_EQ(end, int32_t(wide.size()) - 1);
}

TEST(EmailAddressTable, UnicodeFormsFollowTheSameGrammar)
{
    EmailAddress parsed;
    const std::u16string line = u"J\u00fcrgen M\u00fcller <j\u00fc@example.com>";
    String text;
    text.assign_wide(line.data(), int32_t(line.size()));
    ASSERT_TRUE(parsed.parse_wide(text));
    EXPECT_EQ(std::u16string(parsed.display_name.data_wide(), size_t(parsed.display_name.length_wide())),
        u"J\u00fcrgen M\u00fcller");
    EXPECT_EQ(
        std::u16string(parsed.local_part.data_wide(), size_t(parsed.local_part.length_wide())), u"j\u00fc");
    EXPECT_TRUE(email_address_is_bare_wide(u"j\u00fc@example.com"));
    EXPECT_FALSE(email_address_is_bare_wide(u" j@example.com"));
    EXPECT_FALSE(email_address_text_is_valid_wide(u"\u65e5@example.com")); // a unit above 255
    EXPECT_TRUE(email_address_text_is_valid("\xe6\x97\xa5@example.com")); // narrow text: UTF-8 bytes pass
    EXPECT_TRUE(email_local_part_is_valid_wide(u"abc"));
    const std::u16string query = u"x?Subject=Gr%20\u00fc&body=a+b> rest";
    String link;
    link.assign_wide(query.data(), int32_t(query.size()));
    EmailAddress mailto;
    // Parsing begins at index 2, just after "x?", and the result is the index where it stopped:
    // here 25, the closing bracket, so " rest" is not taken into the body.
    EXPECT_EQ(mailto.mailto_parameters_parse_wide(link, 2), int32_t(query.find(u'>')));
    String key;
    const std::u16string subject = u"subject";
    key.assign_wide(subject.data(), int32_t(subject.size()));
    // The text says "Subject" and the key is "subject", so this passes only if the case of
    // parameter names does not matter. It is an ASSERT because the pointer is dereferenced next.
    ASSERT_NE(mailto.parameters.find(key), nullptr);
    EXPECT_EQ(std::u16string(mailto.parameters.find(key)->data_wide(),
                  size_t(mailto.parameters.find(key)->length_wide())),
        u"Gr \u00fc");
    EXPECT_FALSE(email_local_part_is_valid_wide(u".abc"));
}

} // namespace email_address_find_test
