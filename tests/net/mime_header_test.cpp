/*
 * Checks how mail header fields are written, encoded, decoded, found and removed. Some cases
 * compare exact bytes; others hand the written field to Python's e-mail package through
 * python_run, so that a second implementation confirms what a mail reader would see. A Python
 * failure adds "EXIT" to the output and so fails the comparison.
 */
#include "framework/core/memory_stream.h"
#include "framework/net/mime_header.h"
#include "tests/net/mail_test_support.h"

#include <gtest/gtest.h>

namespace mime_header_test {

namespace {

    // Gives the bytes that mime_header_write put into a fresh stream; an empty result means that
    // it wrote nothing. The value is passed by length. `given` asks for encoding even where plain
    // ASCII would do, and `eight` lets bytes above 127 through unencoded.
    std::string header_of(
        const char* name, const std::string& value, const char* charset, bool given, bool eight = false)
    {
        MemoryStream stream;
        String v;
        v.assign_bytes(value.data(), int32_t(value.size()));
        mime_header_write(stream, name, v, charset, given, eight);
        return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.size()));
    }

    // Python's e-mail package reads the first header field of a message and prints its decoded value.
    constexpr char UNSTRUCTURED_HEADER_READER[]
        = "import email, email.policy\n"
          "message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
          "sys.stdout.write(str(message[message.keys()[0]]))\n";

    // Python's email.header decodes the value on its input, joining the decoded chunks as they stand.
    constexpr char EMAIL_HEADER_DECODER[]
        = "import email.header\n"
          "parts = email.header.decode_header(sys.stdin.buffer.read().decode('ascii'))\n"
          "sys.stdout.write(''.join(b.decode(c or 'ascii') if isinstance(b, bytes) else b for b, c in "
          "parts))\n";

} // namespace

TEST(MimeHeader, WritesValuesPlainOrEncoded)
{
    EXPECT_EQ(header_of("To", "John Smith <js@example.com>", "windows-1252", false),
        "To: John Smith <js@example.com>\r\n");
    // Only the display name is encoded. The address in angle brackets stays readable, as mail
    // software must find it without decoding. The bare addresses in the next case have no name, so
    // nothing changes there.
    EXPECT_EQ(header_of("To", "John Smith <js@example.com>", "utf-8", true),
        "To: =?utf-8?B?Sm9obiBTbWl0aA==?= <js@example.com>\r\n");
    EXPECT_EQ(header_of("To", "a@example.com, b@example.com", "utf-8", true),
        "To: a@example.com, b@example.com\r\n");
    // Each name becomes an encoded word of its own, and the separators "," and ";" stay outside
    // the words.
    EXPECT_EQ(header_of("To", "J\xc3\xbcrgen <j@example.org>, Zo\xc3\xab <z@example.org>; c@example.org",
                  "utf-8", true),
        "To: =?utf-8?B?SsO8cmdlbg==?= <j@example.org>, =?utf-8?B?Wm/Dqw==?= <z@example.org>; "
        "c@example.org\r\n");
    // CR, LF and tab each become one blank, so the value cannot start a second field: "one\r\nBcc"
    // turns into "one", two blanks and "Bcc".
    EXPECT_EQ(header_of("Subject", "one\r\nBcc: evil@example.com\ttab", "utf-8", false),
        "Subject: one  Bcc: evil@example.com tab\r\n");
    // A field name with a blank or a line break writes nothing at all, and neither does a value
    // made up of white space only.
    EXPECT_EQ(header_of("Bad Name", "x", "utf-8", false), "");
    EXPECT_EQ(header_of("Bad\r\nX-Injected", "x", "utf-8", false), "");
    EXPECT_EQ(header_of("Subject", " \t\r\n", "utf-8", false), "");
    EXPECT_EQ(header_of("priority", "\x01urgent", "utf-8", true), "priority: \x01urgent\r\n");
    // Non-ASCII bytes force the encoding although it was not asked for; the last flag in the next
    // case turns that off.
    EXPECT_EQ(header_of("Subject", "caf\xc3\xa9", "utf-8", false), "Subject: =?utf-8?B?Y2Fmw6k=?=\r\n");
    EXPECT_EQ(header_of("Subject", "caf\xc3\xa9", "utf-8", false, true), "Subject: caf\xc3\xa9\r\n");
}

TEST(MimeHeader, EncodedWordsRoundTrip)
{
    // Text that already holds an encoded word is left as it is, which avoids encoding it twice.
    String text("already =?x?B?QQ==?=");
    mime_header_word_encode(text, true, "utf-8");
    EXPECT_EQ(text_of(text), "already =?x?B?QQ==?=");
    // In the Q form a blank is written as "_", so a real "_" must become =5F. "=" and "?" are
    // escaped too, as they have a meaning inside an encoded word.
    String q("a b_c=x?");
    mime_header_word_encode(q, false, "iso-8859-1");
    EXPECT_EQ(text_of(q), "=?iso-8859-1?Q?a_b=5Fc=3Dx=3F?=");

    String decoded("=?utf-8?q?a_b?=");
    ASSERT_TRUE(mime_header_word_decode(decoded, 1252, nullptr, 0));
    EXPECT_EQ(wide_text_of(decoded), u"a b");
    // The blank between two neighbouring encoded words is dropped, so "caf" and the 0xE9 of
    // iso-8859-1 join to one word. The blanks next to plain text stay. Of the two charsets, the
    // first is reported.
    String joined("Re: =?utf-8?B?Y2Fm?= =?iso-8859-1?Q?=E9?= end");
    String charset;
    ASSERT_TRUE(mime_header_word_decode(joined, 1252, &charset, 0));
    EXPECT_EQ(wide_text_of(joined), u"Re: caf\u00e9 end");
    EXPECT_EQ(text_of(charset), "utf-8");
    // With the flag, the blank between the words is kept.
    String kept("=?utf-8?B?Y2Fm?= =?iso-8859-1?Q?=E9?=");
    ASSERT_TRUE(mime_header_word_decode(kept, 1252, nullptr, MIME_DECODE_KEEP_SPACE));
    EXPECT_EQ(wide_text_of(kept), u"caf \u00e9");
    String large;
    // The text begins with a valid encoded word and is cut back to 16385 bytes, so its length is
    // the only reason for the decoder to refuse it.
    large.assign_bytes(std::string(16385, 'a').data(), 16385);
    large.replace_cstr(0, 0, "=?utf-8?B?QQ==?=");
    large.keep_range(0, 16385);
    EXPECT_FALSE(mime_header_word_decode(large, 1252, nullptr, 0));
    // False here means that there was nothing to decode.
    String plain("no words");
    EXPECT_FALSE(mime_header_decode_ansi(plain, 0));
}

TEST(MimeHeader, UnicodeNamesDecodeWithPython)
{
    // Mixes accented names, an address, both kinds of punctuation and Japanese characters, which
    // no single Western code page could hold.
    const std::u16string source = u"M\u00fcller, J\u00fcrgen <jm@example.com>; Zo\u00eb (\u65e5\u672c)";
    String name;
    name.assign_wide(source.data(), int32_t(source.size()));
    String out;
    mime_header_text_encode_wide(name, out);
    EXPECT_NE(text_of(out).find("<jm@example.com>"), std::string::npos);
    // Read once as a bare value and once, below, as a field of a whole message; both must give the
    // source text back in UTF-8.
    EXPECT_EQ(python_run(EMAIL_HEADER_DECODER, text_of(out)),
        "M\xc3\xbcller, J\xc3\xbcrgen <jm@example.com>; Zo\xc3\xab (\xe6\x97\xa5\xe6\x9c\xac)");
    const std::string decoded
        = python_run(UNSTRUCTURED_HEADER_READER, "X-Names: " + text_of(out) + "\r\n\r\n");
    EXPECT_EQ(
        decoded, "M\xc3\xbcller, J\xc3\xbcrgen <jm@example.com>; Zo\xc3\xab (\xe6\x97\xa5\xe6\x9c\xac)");

    MemoryStream stream;
    mime_header_write(stream, "Subject",
        String("Gr\xc3\xbc\xc3\x9f"
               "e an alle; bis bald"),
        "utf-8", true, false);
    const std::string line(reinterpret_cast<const char*>(stream.data()), size_t(stream.size()));
    // The added line break forms the blank line that ends the header block.
    const std::string subject = python_run(UNSTRUCTURED_HEADER_READER, line + "\r\n");
    EXPECT_EQ(subject,
        "Gr\xc3\xbc\xc3\x9f"
        "e an alle; bis bald");
}

TEST(MimeHeader, EveryAddressOfAnEncodedListReachesAReader)
{
    // Python's address parser sees each recipient of a list written with encoding on.
    constexpr char ADDRESS_READER[]
        = "import email, email.policy\n"
          "message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
          "sys.stdout.write('|'.join(a.addr_spec for a in message['To'].addresses))\n";
    // If the commas were encoded together with the names, the parser would no longer find three
    // recipients. The literal is split so that the "a" is not read as part of the \xa9 escape.
    const std::string line = header_of("To",
        "a@example.org, B\xc3\xa9"
        "a <b@example.org>, c@example.org",
        "utf-8", true);
    EXPECT_EQ(python_run(ADDRESS_READER, line + "\r\n"), "a@example.org|b@example.org|c@example.org");

    // A display name that holds a separator inside its quotes stays one name of one address.
    constexpr char NAMED_ADDRESS_READER[]
        = "import email, email.policy\n"
          "message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
          "sys.stdout.write('|'.join(a.display_name + '=' + a.addr_spec for a in message['To'].addresses))\n";
    const std::string named = header_of("To",
        "\"Doe, John\" <john@example.org>, \"Caf\xc3\xa9; Bar\" <bar@example.org>, \"\" <e@example.org>",
        "utf-8", true);
    EXPECT_EQ(python_run(NAMED_ADDRESS_READER, named + "\r\n"),
        "Doe, John=john@example.org|Caf\xc3\xa9; Bar=bar@example.org|=e@example.org");
}

TEST(MimeHeader, FindsAndRemovesFields)
{
    String text("From: a@example.com\r\nSubject: one\r\n\ttwo\r\nBCC: x@example.com\r\nbcc: y@example.com\r\n"
                "DKIM-Signature: v=1;\r\n b=2\r\n\r\nBody\r\nBCC: stays\r\n");
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(mime_header_field_find(text, "subject", &start, &end));
    // The range covers the whole field: name, folded second line and final line break.
    EXPECT_EQ(text_of(text).substr(size_t(start), size_t(end - start)), "Subject: one\r\n\ttwo\r\n");
    EXPECT_FALSE(mime_header_field_exists(text, "Body"));
    // The position is that of the blank line that ends the headers, where no field begins, so the
    // answer is -1.
    EXPECT_EQ(mime_header_field_end(text, int32_t(text_of(text).find("\r\n\r\n")) + 2), -1);
    // The null pointer ends the list. Names match in any letter case, so both Bcc fields go, and
    // folded lines go with their field. The "BCC: stays" after the blank line is body text and is
    // kept.
    const char* const names[] = { "BCC", "dkim-signature", "Subject", nullptr };
    mime_header_fields_remove(text, names);
    EXPECT_EQ(text_of(text), "From: a@example.com\r\n\r\nBody\r\nBCC: stays\r\n");
}

} // namespace mime_header_test
