/*
 * Checks IPv4 addresses as text and numbers, port limits, domain name rules, suffix matching and
 * the conversion of international host names to ASCII. The larger sets are tables whose rows run
 * through the narrow and the wide form of the same function, so a new row tests both. SCOPED_TRACE
 * names the row in a failure message.
 */
#include "framework/net/ip_address.h"

#include <gtest/gtest.h>

namespace ip_address_test {

TEST(IP_Address, TextOfNoAddressIsEmptyAndOthersAreDotted)
{
    IP_Address address;
    EXPECT_STREQ(address.text_get().data(), "");
    address.bytes_set(192, 168, 1, 20);
    EXPECT_STREQ(address.text_get().data(), "192.168.1.20");
    address.u32_set(0x0A000102);
    EXPECT_TRUE(address.equals(10, 0, 1, 2));
    address.u32_set_le(0x0A000102);
    EXPECT_TRUE(address.equals(2, 1, 0, 10));
}

TEST(IP_Address, ParseTable)
{
    struct Case {
        const char* text;
        bool require_end;
        bool ok;
    } cases[] = {
        { "10.0.0.1", true, true },
        { "10.0.0.1 and more", false, true },
        { "10.0.0.1 and more", true, false },
        { "10.0.0", false, false },
        { "10.0.0.256", false, false },
        { "255.255.255.255", true, true },
        { ".1.2.3", false, false },
        { "1..2.3", false, false },
        { "", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IP_Address address;
        EXPECT_EQ(address.parse(c.text, c.require_end), c.ok);
        // Widens character by character, which is enough because the table's texts are plain
        // ASCII.
        std::u16string wide(c.text, c.text + strlen(c.text));
        EXPECT_EQ(address.parse_wide(wide.c_str(), c.require_end), c.ok);
    }
}

TEST(IP_Address, PortLimits)
{
    EXPECT_TRUE(port_is_valid(65535));
    EXPECT_FALSE(port_is_valid(65536));
}

TEST(DomainName, ValidityTable)
{
    // `narrow` and `wide` are the results expected of the two checkers. They differ in two rows,
    // where the last label is "xn--" with more text behind it: the narrow form accepts it and the
    // wide one does not.
    struct Case {
        const char* name;
        uint32_t flags;
        bool narrow;
        bool wide;
    } cases[] = {
        { "example.com", 0, true, true },
        { "localhost", 0, true, true },
        { "LocalHost", 0, true, true },
        { "localhost", DOMAIN_NO_LOCALHOST, false, false },
        { "a.b", 0, false, false },
        { "ab", DOMAIN_RELAXED, true, true },
        { "a", DOMAIN_RELAXED, false, false },
        { "ab.cd", DOMAIN_RELAXED, true, true },
        { "_sip.example.com", 0, true, true },
        { "_sip.com", 0, false, false },
        { "example.c0m", 0, false, false },
        { "example.xn--p1ai", 0, true, false },
        { "example.xn--", 0, false, false },
        { "example.xn--80akhbyknj4f", 0, true, false },
        { "-bad.example.com", 0, false, false },
        { "bad-.example.com", 0, false, false },
        { "a..example.com", 0, false, false },
        { "example.com.", 0, false, false },
        { "example.com.", DOMAIN_DROP_TRAILING_DOT, true, true },
        { "10.0.0.1", 0, true, true },
        { "10.0.0.1", DOMAIN_NO_IP_ADDRESS, false, false },
        { "b\xe4r.example.com", 0, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(domain_name_is_valid(String(c.name), c.flags), c.narrow);
        String wide;
        wide.assign_widened_cstr(c.name);
        EXPECT_EQ(domain_name_is_valid_wide(wide, c.flags), c.wide);
    }
}

TEST(DomainName, LengthLimitIs255)
{
    // 63 + 1 + 63 + 1 + 63 + 1 + 60 + 1 + 2 = 255 characters
    std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "."
        + std::string(60, 'd') + ".com";
    // With ".com" the name has 256 characters; dropping those 4 leaves 252, and ".co" brings it to
    // exactly 255.
    name.erase(name.size() - 4);
    name += ".co";
    ASSERT_EQ(name.size(), 255u);
    EXPECT_TRUE(domain_name_is_valid(String(name.c_str()), 0));
    name.insert(0, "e");
    EXPECT_FALSE(domain_name_is_valid(String(name.c_str()), 0));
}

// Letter case is ignored, and a match has to begin at a label. "badexample.com" ends in the right
// characters, but a "d" and not a dot stands before them.
TEST(DomainName, SuffixAtLabelBoundary)
{
    EXPECT_TRUE(domain_ends_with("mail.Example.com", "example.COM"));
    EXPECT_TRUE(domain_ends_with("example.com", "example.com"));
    EXPECT_FALSE(domain_ends_with("badexample.com", "example.com"));
    EXPECT_FALSE(domain_ends_with("com", "example.com"));
    EXPECT_FALSE(domain_ends_with("", "com"));
    EXPECT_TRUE(domains_related("example.com", "mail.example.com"));
    EXPECT_FALSE(domains_related("example.com", "example.org"));
}

TEST(HostName, InternationalNameBecomesAscii)
{
    // The literal is split because "c" is a hexadecimal digit and would otherwise be read as part
    // of the \xfc escape.
    String host("b\xfc"
                "cher.example"); // "bücher" in Windows-1252
    EXPECT_TRUE(host_name_to_ascii(host, 1252, 0));
    EXPECT_STREQ(host.data(), "xn--bcher-kva.example");

    // A name that is already ASCII succeeds and stays unchanged.
    String plain("mail.example.com");
    EXPECT_TRUE(host_name_to_ascii(plain, 1252, 0));
    EXPECT_STREQ(plain.data(), "mail.example.com");
}

TEST(HostName, FailedConversionLeavesTheHostAlone)
{
    // Not a valid name under STD3 rules: the conversion fails and the host stays as it was.
    String host("bad host!.example");
    EXPECT_FALSE(host_name_to_ascii(host, 1252, IDN_STD3_RULES));
    EXPECT_STREQ(host.data(), "bad host!.example");

    String unassigned("a\xef\xbf\xbf.example"); // U+FFFF is never a valid character; read as UTF-8
    EXPECT_FALSE(host_name_to_ascii(unassigned, 65001, 0));
    EXPECT_STREQ(unassigned.data(), "a\xef\xbf\xbf.example");

    String out("before");
    EXPECT_FALSE(idn_to_ascii_wide(u"bad host!.example", out, IDN_STD3_RULES));
    // Unlike the host conversion above, which leaves its argument alone, this function replaces
    // the old content of `out` with the unconverted name when it fails.
    EXPECT_STREQ(out.data(), "bad host!.example");
}

} // namespace ip_address_test
