/*
 * Checks the DNS message code on bytes alone, without a socket. Built queries are compared with
 * the expected bytes, and replies made by DnsReplyBuilder, some cut or patched afterwards, are
 * turned into a String and parsed into a DNS_ResponseList. The tests then look at both the result
 * code and the records, since a list can hold records even when parsing failed. The name reader is
 * also called directly, to see where it leaves its position on looping or cut names.
 */
#include "dns_test_server.h"
#include "framework/net/dns_message.h"

#include <gtest/gtest.h>

namespace dns_message_test {

namespace {

    String to_string(const Bytes& bytes)
    {
        // The length is passed on its own because DNS messages are full of zero bytes, which would
        // end a C string early.
        String text;
        text.assign_bytes(bytes.data(), int32_t(bytes.size()));
        return text;
    }

    int parse(const Bytes& bytes, DNS_ResponseList& list)
    {
        return dns_response_parse(to_string(bytes), list);
    }

} // namespace

TEST(DnsQuery, BytesOfAnAQuery)
{
    String query;
    ASSERT_EQ(dns_query_build(0x1234, DNS_TYPE_A, String("mail.example.com"), query), DNS_OK);
    // Id, flags 0x0100 (recursion desired), one question and three zero counts make 12 bytes. The
    // name takes 5 + 8 + 4 + 1 = 18, as each label has a length byte and a zero ends the name.
    // Type and class add 4, so 34 in all.
    const uint8_t expected[] = { 0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 4, 'm', 'a', 'i', 'l', 7,
        'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'c', 'o', 'm', 0, 0, 1, 0, 1 };
    ASSERT_EQ(query.length(), int32_t(sizeof expected));
    // A string comparison would stop at the zero in the fourth byte. The length check above keeps
    // memcmp inside the query.
    EXPECT_EQ(memcmp(query.data(), expected, sizeof expected), 0);
}

TEST(DnsQuery, NameRules)
{
    // One dot at the end is accepted, but a second one leaves an empty label, as does a dot at the
    // start or a doubled one. "a.b" is refused although neither of its labels is empty.
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        { "a.b", DNS_ERROR_INVALID_DOMAIN },
        { "ab..com", DNS_ERROR_INVALID_DOMAIN },
        { ".example.com", DNS_ERROR_INVALID_DOMAIN },
        { "example.com.", DNS_OK },
        { "example.com..", DNS_ERROR_INVALID_DOMAIN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String query;
        EXPECT_EQ(dns_query_build(1, DNS_TYPE_MX, String(c.name), query), c.result);
    }
    // 64 letters are one too many: a label holds at most 63 bytes, because the top two bits of the
    // length byte are used to mark a pointer.
    std::string long_label(64, 'a');
    String query;
    EXPECT_EQ(dns_query_build(1, DNS_TYPE_A, String((long_label + ".com").c_str()), query),
        DNS_ERROR_INVALID_DOMAIN);
    // Dropping one letter leaves 63, the longest label that must still pass.
    EXPECT_EQ(dns_query_build(1, DNS_TYPE_A, String((long_label.substr(1) + ".com").c_str()), query), DNS_OK);
    // The trailing dot adds no empty label.
    ASSERT_EQ(dns_query_build(1, DNS_TYPE_A, String("example.com."), query), DNS_OK);
    // 12 for the header, 1 + 7 + 1 + 3 + 1 = 13 for the name, 4 for type and class.
    EXPECT_EQ(query.length(), 12 + 13 + 4);
}

TEST(DnsParse, ResponseCodesTable)
{
    // The response code is the low four bits of the flags, so code 3 gives 0x8183. Codes 1 to 5
    // map to code + 13, codes 6 to 10 to code + 19, and the two tested above that share result 10.
    struct Case {
        uint16_t rcode;
        int result;
    } cases[] = { { 1, 14 }, { 2, 15 }, { 3, 16 }, { 4, 17 }, { 5, 18 }, { 6, 25 }, { 7, 26 }, { 8, 27 },
        { 9, 28 }, { 10, 29 }, { 11, 10 }, { 15, 10 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rcode);
        // Answers do not matter once the code says the query failed.
        DnsReplyBuilder reply(1, uint16_t(0x8180 | c.rcode), "example.com", 1);
        reply.answer_a("example.com", 1, 2, 3, 4);
        DNS_ResponseList list;
        EXPECT_EQ(parse(reply.bytes(), list), c.result);
        EXPECT_EQ(list.records.count(), 0);
    }
}

TEST(DnsParse, NoAnswersIsNoInformation)
{
    DNS_ResponseList list;
    // The reply reports success but holds no record. This is an error of its own, so a caller that
    // gets DNS_OK can rely on at least one record.
    EXPECT_EQ(parse(DnsReplyBuilder(1, 0x8180, "example.com", 1).bytes(), list), DNS_ERROR_NO_INFORMATION);
}

TEST(DnsParse, RecordsInReplyOrderWithUnknownTypesKept)
{
    DnsReplyBuilder reply(1, 0x8180, "www.example.com", 1);
    reply.answer(5, 60, DnsReplyBuilder::name("host.example.com"));
    reply.answer_a("", 10, 0, 0, 1);
    // Type 28 stands in the middle so that a parser which dropped or misread it would shift the
    // record after it.
    reply.answer(28, 77, Bytes(16, 0xAB));
    reply.answer_a("", 10, 0, 0, 2);
    DNS_ResponseList list;
    ASSERT_EQ(parse(reply.bytes(), list), DNS_OK);
    ASSERT_EQ(list.records.count(), 4);
    EXPECT_EQ(list.records.at(0)->type, DNS_TYPE_CNAME);
    EXPECT_STREQ(list.records.at(0)->name.data(), "host.example.com");
    EXPECT_TRUE(list.records.at(1)->address.equals(10, 0, 0, 1));
    EXPECT_EQ(list.records.at(2)->type, 28);
    EXPECT_EQ(list.records.at(2)->ttl, 77u);
    EXPECT_TRUE(list.records.at(3)->address.equals(10, 0, 0, 2));
}

TEST(DnsParse, TxtJoinsItsStringsWithNothing)
{
    // A long SPF record arrives cut into strings anywhere, here inside "ip4:".
    Bytes rdata { 9, 'v', '=', 's', 'p', 'f', '1', ' ', 'i', 'p', 9, '4', ':', '1', '.', '2', '.', '3', '.',
        '4' };
    DnsReplyBuilder reply(1, 0x8180, "example.com", 16);
    reply.answer(16, 60, rdata);
    DNS_ResponseList list;
    ASSERT_EQ(parse(reply.bytes(), list), DNS_OK);
    // Two strings of 9 bytes join to 18 characters. A space or other separator between them would
    // split "ip4:" and spoil the record.
    EXPECT_STREQ(list.records.at(0)->name.data(), "v=spf1 ip4:1.2.3.4");

    // The string claims 9 bytes while only 2 follow in the record. TXT has its own error code for
    // this, not the general DNS_ERROR_INVALID_RESPONSE.
    Bytes overlong { 9, 'a', 'b' };
    DnsReplyBuilder bad(1, 0x8180, "example.com", 16);
    bad.answer(16, 60, overlong);
    DNS_ResponseList bad_list;
    EXPECT_EQ(parse(bad.bytes(), bad_list), DNS_ERROR_TXT_FORMAT);
}

TEST(DnsParse, SoaAndMxFields)
{
    Bytes soa = DnsReplyBuilder::name("ns.example.com");
    Bytes mailbox = DnsReplyBuilder::name("admin.example.com");
    soa.insert(soa.end(), mailbox.begin(), mailbox.end());
    // Five 32-bit numbers follow the two names, with the values 1 to 5. Checking the first and the
    // last is enough to show a reader that started at the wrong offset or skipped a field.
    for (uint8_t n = 1; n <= 5; ++n)
        soa.insert(soa.end(), { 0, 0, 0, n });
    DnsReplyBuilder reply(1, 0x8180, "example.com", 6);
    reply.answer(6, 60, soa);
    // The MX record comes after the SOA, so it is read correctly only if the parser left the SOA
    // at its exact end.
    reply.answer_mx(10, "mx.example.com");
    DNS_ResponseList list;
    ASSERT_EQ(parse(reply.bytes(), list), DNS_OK);
    const DNS_Response& record = *list.records.at(0);
    EXPECT_STREQ(record.name.data(), "ns.example.com");
    EXPECT_STREQ(record.mailbox.data(), "admin.example.com");
    EXPECT_EQ(record.serial, 1u);
    EXPECT_EQ(record.minimum, 5u);
    EXPECT_EQ(list.records.at(1)->preference, 10);
    EXPECT_STREQ(list.records.at(1)->name.data(), "mx.example.com");
}

TEST(DnsParse, HostileRepliesTable)
{
    Bytes header_only = DnsReplyBuilder(1, 0x8180, "example.com", 1).bytes();

    Bytes zero_length = DnsReplyBuilder(1, 0x8180, "example.com", 1).answer(1, 60, Bytes {}).bytes();
    Bytes past_end = DnsReplyBuilder(1, 0x8180, "example.com", 1).answer_a("", 1, 2, 3, 4).bytes();
    // The record still announces 4 bytes of data, but only 2 are left.
    past_end.resize(past_end.size() - 2);
    // counts() fixes the header at 5 answers, and answer_a() then leaves it alone. The second
    // answer would begin right at the end of the reply.
    Bytes count_past_end
        = DnsReplyBuilder(1, 0x8180, "example.com", 1).counts(1, 5).answer_a("", 1, 2, 3, 4).bytes();
    Bytes short_a = DnsReplyBuilder(1, 0x8180, "example.com", 1).answer(1, 60, Bytes { 1, 2 }).bytes();
    Bytes too_many_questions = header_only;
    // Bytes 4 and 5 hold the question count and 6 and 7 the answer count, high byte first. The
    // body stays unchanged, so the count itself has to cause the distinct error.
    too_many_questions[4] = 0x03;
    too_many_questions[5] = 0xE9; // 1,001
    Bytes too_many_answers = header_only;
    too_many_answers[6] = 0x03;
    too_many_answers[7] = 0xE9;
    // The first two zeros are two empty names, which leaves 2 bytes where the five numbers need
    // 20.
    Bytes short_soa
        = DnsReplyBuilder(1, 0x8180, "example.com", 6).answer(6, 60, Bytes { 0, 0, 0, 0 }).bytes();

    struct Case {
        const char* what;
        Bytes bytes;
        int result;
    } cases[] = {
        { "rdlength 0", zero_length, DNS_ERROR_INVALID_RESPONSE },
        { "rdata past the end", past_end, DNS_ERROR_INVALID_RESPONSE },
        { "answer count past the end", count_past_end, DNS_ERROR_INVALID_RESPONSE },
        { "A record of two bytes", short_a, DNS_ERROR_INVALID_RESPONSE },
        { "1,001 questions", too_many_questions, DNS_ERROR_QUESTION_COUNT },
        { "1,001 answers", too_many_answers, DNS_ERROR_ANSWER_COUNT },
        { "SOA without its numbers", short_soa, DNS_ERROR_INVALID_RESPONSE },
        { "shorter than a header", Bytes { 1, 2, 3 }, DNS_ERROR_SHORT_REPLY },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DNS_ResponseList list;
        EXPECT_EQ(parse(c.bytes, list), c.result);
    }
}

TEST(DnsParse, RecordsBeforeAFailureStay)
{
    DnsReplyBuilder reply(1, 0x8180, "example.com", 1);
    // The second record has no data and fails, but the first is already in the list. A caller must
    // go by the result code and not by whether the list is empty.
    reply.answer_a("", 1, 2, 3, 4).answer(1, 60, Bytes {});
    DNS_ResponseList list;
    EXPECT_EQ(parse(reply.bytes(), list), DNS_ERROR_INVALID_RESPONSE);
    ASSERT_EQ(list.records.count(), 1);
    EXPECT_TRUE(list.records.at(0)->address.equals(1, 2, 3, 4));
}

TEST(DnsParse, ReadingStopsAtTheLimit)
{
    DnsReplyBuilder reply(1, 0x8180, "example.com", 1);
    for (int i = 0; i < 201; ++i)
        reply.answer_a("", 10, 0, uint8_t(i / 256), uint8_t(i));
    DNS_ResponseList list;
    ASSERT_EQ(parse(reply.bytes(), list), DNS_OK);
    EXPECT_EQ(list.records.count(), 200);
    EXPECT_TRUE(list.records.at(199)->address.equals(10, 0, 0, 199));
}

TEST(DnsName, PointerLoopEndsAfterTheBudget)
{
    // At offset 12: label "ab", then a pointer back to offset 12.
    Bytes bytes(12, 0);
    bytes.insert(bytes.end(), { 2, 'a', 'b', 0xC0, 12 });
    String reply = to_string(bytes);
    int32_t position = 12;
    String name;
    dns_name_read(reply, position, &name);
    // The position ends just behind the first pointer, 12 + 3 + 2 = 17, however many jumps were
    // made, so reading can go on after the name.
    EXPECT_EQ(position, 17);
    // One label per pointer followed, and the budget ends the walk.
    EXPECT_EQ(name.length(), 100 * 3 - 1);
}

TEST(DnsName, LabelsAndPointersPastTheEndStopInside)
{
    // Each tail starts at offset 12, after an empty header. A label that does not fit is left out
    // whole, while labels read before the fault stay in the name. 0xC0 0xFF points to offset 255
    // in a reply of 16 bytes.
    struct Case {
        const char* what;
        Bytes tail;
        const char* name;
    } cases[] = {
        { "label past the end", Bytes { 5, 'a', 'b' }, "" },
        { "pointer cut in half", Bytes { 1, 'a', 0xC0 }, "a" },
        { "pointer beyond the reply", Bytes { 1, 'a', 0xC0, 0xFF }, "a" },
        { "no terminating zero", Bytes { 1, 'a', 1, 'b' }, "a.b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes(12, 0);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        String reply = to_string(bytes);
        int32_t position = 12;
        String name;
        dns_name_read(reply, position, &name);
        EXPECT_STREQ(name.data(), c.name);
        // The position may equal the length but never pass it, as it is the offset of the next
        // read.
        EXPECT_LE(position, reply.length());
    }
}

TEST(DnsErrors, TextsAndPermanence)
{
    EXPECT_STREQ(dns_error_text(16), "Domain does not exist");
    EXPECT_STREQ(dns_error_text(7), "Unable to fetch response");
    EXPECT_STREQ(dns_error_text(34), "Unknown");
    // Permanent codes include 16, the missing domain. Success and a failing server (15) are among
    // those that are not.
    for (int code : { 8, 16, 17, 20, 33 })
        EXPECT_TRUE(dns_error_is_permanent(code)) << code;
    for (int code : { 0, 15, 21, 30 })
        EXPECT_FALSE(dns_error_is_permanent(code)) << code;
    EXPECT_FALSE(result_failed(0));
    EXPECT_TRUE(result_failed(4));
}

} // namespace dns_message_test
