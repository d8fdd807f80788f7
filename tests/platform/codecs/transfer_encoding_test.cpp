/*
 * Pins down the transfer encodings and charset conversions in three ways. Tables of short inputs
 * fix the exact output, edge cases and malformed text included. Repeatable pseudo-random bytes are
 * encoded and decoded again and must come back unchanged. For Base64, quoted-printable and UU,
 * Python's own modules read our output, and for Base64 we read theirs too, so a mistake shared by
 * our encoder and decoder would still show. In-place codecs mostly run through applied(), which
 * turns them into functions from string to string.
 */
#include "framework/core/memory_stream.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "tests/platform/codecs/python_check.h"
#include "tests/support/text_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace transfer_encoding_test {

namespace {

    // A linear congruential generator with a fixed seed, so a failure repeats with the same bytes.
    // The unsigned arithmetic may wrap, and bits 16 to 23 are taken because the lowest bits of
    // such a generator repeat quickly.
    std::string all_bytes(size_t length, uint32_t seed)
    {
        std::string s;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(char(seed >> 16));
        }
        return s;
    }

    // Whatever f returns is dropped, so a test that needs the success flag, such as the one for
    // uu_decode, calls the codec directly.
    template <typename F> std::string applied(F f, const std::string& input)
    {
        String s = make(input);
        f(s);
        return text_of(s);
    }

    // The lambda carries the line mode, because applied() calls its function with the String
    // alone.
    std::string base64_of(const std::string& input, Base64Lines lines)
    {
        return applied([lines](String& s) { base64_encode_in_place(s, lines); }, input);
    }

    std::string qp_of(const std::string& input, QuotedPrintableMode mode)
    {
        return applied([mode](String& s) { quoted_printable_encode(s, mode); }, input);
    }

} // namespace

// Characters outside the alphabet are skipped wherever they stand. Missing padding is accepted:
// "TWE" holds 18 bits and gives two bytes, while "T" holds only 6 and gives none.
TEST(Base64, DecodesSkippingForeignBytesAndStoppingAtPadding)
{
    const struct {
        std::string input, expected;
    } rows[] = {
        { "TWFu\r\nTWE=", "ManMa" },
        { "TW Fu", "Man" },
        { "TQ==", "M" },
        { "TWE", "Ma" },
        { "T", "" },
        { "TQ==TWFu", "M" }, // the first "=" ends the data
        { "T\x80W\xff"
          "Fu!",
            "Man" },
        { "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(applied(base64_decode_in_place, row.input), row.expected);
    }
}

TEST(Base64, BreaksLinesAfterEvery72Characters)
{
    // 54 bytes are 18 groups of three and make 18 * 4 = 72 characters, exactly one line.
    const std::string one_line = base64_of(std::string(54, 'x'), Base64Lines::Unbroken);
    ASSERT_EQ(one_line.size(), 72u);
    // A full last line gets its CR LF too, whereas the short second line of the next case ends
    // without one.
    EXPECT_EQ(base64_of(std::string(54, 'x'), Base64Lines::Every72), one_line + "\r\n");
    const std::string two_lines = base64_of(std::string(55, 'x'), Base64Lines::Every72);
    EXPECT_EQ(two_lines.size(), 72u + 2 + 4);
    EXPECT_EQ(two_lines.substr(72, 2), "\r\n");
    EXPECT_EQ(base64_of("Ma", Base64Lines::Unbroken), "TWE=");
    EXPECT_EQ(base64_of("", Base64Lines::Every72), "");
}

// Four characters replace 23, so the stream has to be cut as well as overwritten. It is left at
// position 0, and a reader can start at once.
TEST(Base64, EncodeToStreamReplacesWhatTheStreamHeld)
{
    MemoryStream stream;
    ASSERT_TRUE(stream.write("old text that is longer", 23));
    base64_encode_to_stream(make("Man"), stream, Base64Lines::Unbroken);
    EXPECT_EQ(text_of(stream.buffer()), "TWFu");
    EXPECT_EQ(stream.position(), 0);
}

TEST(Base64, AppendWritesAfterWhatTheStreamHoldsAsInPlaceDoes)
{
    // Steps of 7 go through the three possible remainders of a division by 3, and so through each
    // kind of padding.
    for (size_t length = 0; length < 200; length += 7) {
        SCOPED_TRACE(length);
        const std::string data = all_bytes(length, uint32_t(length));
        MemoryStream stream;
        ASSERT_TRUE(stream.write("head:", 5));
        base64_encode_append(data.data(), int32_t(data.size()), stream, Base64Lines::Every72);
        // This lands right behind the encoded text only if the append leaves the stream position
        // at the end.
        ASSERT_TRUE(stream.write(":tail", 5));
        EXPECT_EQ(text_of(stream.buffer()), "head:" + base64_of(data, Base64Lines::Every72) + ":tail");
    }
}

TEST(Base64, RoundTripsEveryLength)
{
    // Lengths up to 199 cover each padding case and, at 54 bytes a line, texts of up to three full
    // lines and a rest.
    for (size_t length = 0; length < 200; ++length) {
        const std::string data = all_bytes(length, uint32_t(length));
        for (Base64Lines lines : { Base64Lines::Unbroken, Base64Lines::Every72 }) {
            SCOPED_TRACE(length);
            EXPECT_EQ(applied(base64_decode_in_place, base64_of(data, lines)), data);
        }
    }
}

TEST(Base64, PythonDecodesWhatWeEncodeAndWeDecodeWhatPythonEncodes)
{
    const std::string data = all_bytes(5000, 7);
    // The script strips our line breaks before decoding, because validate=True makes Python refuse
    // any character outside the alphabet.
    const std::string ours = base64_of(data, Base64Lines::Every72);
    EXPECT_EQ(
        python_run(
            "import base64,sys\n"
            "sys.stdout.buffer.write(base64.b64decode(open(sys.argv[1],'rb').read().replace(b'\\r\\n',b''),"
            " validate=True))\n",
            ours),
        data);
    // Python's encodebytes ends its lines with a bare LF after 76 characters, so our decoder must
    // not depend on CR LF or on lines of 72.
    const std::string theirs = python_run(
        "import base64,sys\nsys.stdout.buffer.write(base64.encodebytes(open(sys.argv[1],'rb').read()))\n",
        data);
    EXPECT_EQ(applied(base64_decode_in_place, theirs), data);
}

// Body keeps line ends but escapes blanks and tabs in front of them, at the end of the text, and a
// "." that starts a line. Header escapes CR and LF themselves, and also "?" and "_", which Body
// leaves alone.
TEST(QuotedPrintable, EncodesByModeAndLineEnd)
{
    const struct {
        std::string input;
        QuotedPrintableMode mode;
        std::string expected;
    } rows[] = {
        { "a b ", QuotedPrintableMode::Body, "a b=20" },
        { "a \t\r\nb", QuotedPrintableMode::Body, "a=20=09\r\nb" },
        { "x=y\x7f\xe9\x01\t", QuotedPrintableMode::Body, "x=3Dy=7F=E9=01=09" },
        { "a?b_c\r\n", QuotedPrintableMode::Header, "a=3Fb=5Fc=0D=0A" },
        { "a b\r\nc", QuotedPrintableMode::Header, "a b=0D=0Ac" },
        { ".a\n.b", QuotedPrintableMode::Body, "=2Ea\n=2Eb" },
        { ".a", QuotedPrintableMode::Header, "=2Ea" },
        { "?_", QuotedPrintableMode::Body, "?_" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(qp_of(row.input, row.mode), row.expected);
    }
}

TEST(QuotedPrintable, BreaksLongLinesWithoutSplittingAnEscape)
{
    // 75 characters and the "=" of the soft break make the longest line allowed, 76.
    EXPECT_EQ(qp_of(std::string(100, 'a'), QuotedPrintableMode::Body),
        std::string(75, 'a') + "=\r\n" + std::string(25, 'a'));
    // An escape starting at position 74 or 73 moves the break in front of it.
    EXPECT_EQ(qp_of(std::string(74, 'a') + "=" + std::string(20, 'b'), QuotedPrintableMode::Body),
        std::string(74, 'a') + "=\r\n=3D" + std::string(20, 'b'));
    // The escape would end at 76 characters, and the "=" of the soft break would make it 77, so
    // the whole escape moves to the next line.
    EXPECT_EQ(qp_of(std::string(73, 'a') + "=" + std::string(20, 'b'), QuotedPrintableMode::Body),
        std::string(73, 'a') + "=\r\n=3D" + std::string(20, 'b'));
    // A line that starts with "." leaves room for its "=2E".
    EXPECT_EQ(qp_of("." + std::string(99, 'a'), QuotedPrintableMode::Body),
        "=2E" + std::string(72, 'a') + "=\r\n" + std::string(27, 'a'));
    // The second text becomes 300 escapes of three characters each, so the line limit is tested
    // where a break may not fall at just any position.
    for (const std::string& line : { std::string(300, 'q'), std::string(300, '\xff') }) {
        const std::string encoded = qp_of(line, QuotedPrintableMode::Body);
        size_t start = 0;
        while (start < encoded.size()) {
            size_t end = encoded.find("\r\n", start);
            if (end == std::string::npos)
                end = encoded.size();
            // The "=" of a soft break counts towards the 76, but the CR LF after it does not.
            EXPECT_LE(end - start, 76u);
            // After the last line this lies beyond the end of the text, which ends the loop.
            start = end + 2;
        }
    }
}

// Hex digits are read in either case. A soft break may end in CR LF, LF CR, CR or LF, and it
// vanishes whole. An "=" with no two hex digits or line break behind it stays in the text.
TEST(QuotedPrintable, DecodesEscapesAndSoftBreaks)
{
    const struct {
        std::string input, expected;
    } rows[] = {
        { "a=3Db=3db", "a=b=b" },
        { "ab=\r\ncd", "abcd" },
        { "ab=\n\rcd", "abcd" },
        { "ab=\rcd", "abcd" },
        { "ab=\ncd", "abcd" },
        { "a=zz=4", "a=zz=4" },
        { "end=", "end=" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(applied(quoted_printable_decode_in_place, row.input), row.expected);
    }
}

TEST(QuotedPrintable, RoundTripsAndPythonAgrees)
{
    std::string data = all_bytes(4000, 3);
    // With CR replaced, LF is the only line end left in the data.
    for (char& c : data) {
        if (c == '\r')
            c = '\n';
    }
    // The tail adds the places where Body needs its special escapes: blanks before a line end, a
    // leading "." and a tab at the very end. Decoders may drop such blanks when they are not
    // escaped.
    data += "  \n. trailing \t";
    const std::string encoded = qp_of(data, QuotedPrintableMode::Body);
    EXPECT_EQ(applied(quoted_printable_decode_in_place, encoded), data);
    EXPECT_EQ(python_run("import quopri,sys\n"
                         "sys.stdout.buffer.write(quopri.decodestring(open(sys.argv[1],'rb').read()))\n",
                  encoded),
        data);
    const std::string header = qp_of(data, QuotedPrintableMode::Header);
    // The absence of CR and LF also shows that Header puts in no soft breaks, even for more than
    // 4000 bytes.
    EXPECT_EQ(header.find_first_of("\r\n?_"), std::string::npos);
    EXPECT_EQ(applied(quoted_printable_decode_in_place, header), data);
}

TEST(UU, EncodesLinesOf45BytesWithBlanksForZero)
{
    // "#" is 32 + 3 for three bytes. Their 24 bits split into 16, 54, 5 and 52, and adding 32 to
    // each gives "0V%T". A zero therefore becomes a blank.
    EXPECT_EQ(applied(uu_encode, "Cat"), "#0V%T");
    EXPECT_EQ(applied(uu_encode, std::string(3, '\0')), "#    ");
    // The first line holds 45 bytes: "M" is 32 + 45, 60 symbols follow, and the break stands at
    // 61. The one byte left over starts the next line with "!", which is 32 + 1.
    const std::string two = applied(uu_encode, std::string(46, 'z'));
    EXPECT_EQ(two.substr(0, 1), "M");
    EXPECT_EQ(two.substr(61, 2), "\r\n");
    EXPECT_EQ(two.substr(63, 1), "!");
}

// An extra character after the symbols of a line makes the decode fail, and the text must then be
// untouched, even when an earlier line was good. In "#0V%`" the last symbol counts as 0, so the
// third byte is 0x40, "@".
TEST(UU, DecodesAndRefusesALineWithoutABreak)
{
    const struct {
        std::string input, expected;
        bool ok;
    } rows[] = {
        { "#0V%T", "Cat", true },
        { "#0V%T\r\n#0V%T\n#0V%T\r", "CatCatCat", true },
        { "#0V%T\r\n \r\n#0V%T", "Cat", true }, // a line of length 0 ends the data
        { "#0V%`", "Ca@", true }, // "`" counts as zero bits
        { "#0V%TX", "#0V%TX", false },
        { "#0V%T\r\n#0V%TX", "#0V%T\r\n#0V%TX", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        String s = make(row.input);
        EXPECT_EQ(uu_decode(s), row.ok);
        EXPECT_EQ(text_of(s), row.expected);
    }
}

TEST(UU, RoundTripsAndPythonReadsEachLine)
{
    const std::string data = all_bytes(1000, 11);
    const std::string encoded = applied(uu_encode, data);
    String s = make(encoded);
    ASSERT_TRUE(uu_decode(s));
    EXPECT_EQ(text_of(s), data);
    // Python's a2b_uu takes one line at a time, so the script splits the text at CR LF: 1000 bytes
    // make 22 lines of 45 and one of 10.
    EXPECT_EQ(python_run("import binascii,sys\n"
                         "for line in open(sys.argv[1],'rb').read().split(b'\\r\\n'):\n"
                         "    sys.stdout.buffer.write(binascii.a2b_uu(line))\n",
                  encoded),
        data);
}

TEST(Url, EncodesTheReservedBytes)
{
    EXPECT_EQ(text_of(url_encode(make("a b/c"), 0)), "a%20b%2Fc");
    EXPECT_EQ(text_of(url_encode(make("a b/c"), URL_KEEP_SLASH)), "a%20b/c");
    // 0x7F and 0xE9 are kept as they are here, while url_encode_unprintable_in_place below escapes
    // both and leaves "~" alone.
    EXPECT_EQ(text_of(url_encode(make("\"#%&'()*+:;<=>?@[\\]^|~!\x7f\xe9"), 0)),
        "%22%23%25%26%27%28%29%2A%2B%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%7C%7E%21\x7f\xe9");
    // The 8 is the length of the path. The drive's colon and the backslash stay, but the blank and
    // "/" are escaped.
    EXPECT_EQ(text_of(url_path_encode("C:\\a b/c", 8)), "C:\\a%20b%2Fc");
    EXPECT_EQ(applied(url_encode_unprintable_in_place, "a b~\x7f\xe9"), "a%20b~%7F%E9");
    String wide(u"\u00e9 /x");
    // The wide text is turned into UTF-8 bytes, so the result is read as narrow text.
    url_path_encode_utf8_in_place(wide);
    EXPECT_EQ(text_of(wide), "\xc3\xa9%20%2Fx"); // bytes from 0x80 up are kept
}

// A "%" without two hex digits after it is copied as it stands, and reading goes on right behind
// it: in "%%41" the first "%" stays and "%41" becomes "A".
TEST(Url, DecodesEscapesAndPlusAndKeepsTheRest)
{
    const struct {
        std::string input, expected;
    } rows[] = {
        { "100%", "100%" },
        { "%41+b%2f", "A b/" },
        { "%4", "%4" },
        { "%zz%", "%zz%" },
        { "%%41", "%A" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(applied(url_decode_in_place, row.input), row.expected);
        EXPECT_EQ(text_of(url_decode(row.input.c_str())), row.expected);
    }
    // In wide text an escape gives one unit with that value: "%e9" is U+00E9, with no UTF-8 or
    // code page step.
    String wide(u"%41+%e9%");
    url_decode_wide_in_place(wide);
    EXPECT_EQ(std::u16string(wide.data_wide(), size_t(wide.length_wide())), u"A \u00e9%");
    const std::string data = all_bytes(600, 5);
    // The round trip works for data with "+" in it because the encoder writes "%2B", which the
    // decoder does not take for a blank.
    EXPECT_EQ(applied(url_decode_in_place, text_of(url_encode(make(data), 0))), data);
}

TEST(HighBitText, UnpacksSevenBitSymbols)
{
    // Test-side packer: seven bytes into eight symbols, most significant bits first.
    auto pack = [](const std::string& data) {
        std::string out;
        // Old bits run out at the top of this word, which does no harm: at most 6 held bits and 8
        // new ones are still needed.
        uint32_t bits = 0;
        int held = 0;
        for (unsigned char c : data) {
            bits = bits << 8 | c;
            held += 8;
            while (held >= 7) {
                held -= 7;
                out.push_back(char(0x80 | ((bits >> held) & 0x7F)));
                // The breaks put bytes below 0x80 between the symbols, which the decoder has to
                // skip.
                if (out.size() % 10 == 0)
                    out += "\r\n";
            }
        }
        // The bits left over are moved up and filled with zeros: after one byte one bit is left,
        // and it is shifted by 6.
        if (held > 0)
            out.push_back(char(0x80 | ((bits << (7 - held)) & 0x7F)));
        return out;
    };
    // The low seven bits are 0100000 and 1000000. The first eight of the 14 give 0x41, "A", and
    // the six left over are dropped.
    EXPECT_EQ(applied(high_bit_text_decode_in_place, "\xa0\xc0"), "A");
    // The blank and "x" are skipped and "=" ends the data, so the two symbols after it do not
    // count.
    EXPECT_EQ(applied(high_bit_text_decode_in_place, "\xa0 x\xc0=\xff\xff"), "A");
    EXPECT_EQ(applied(high_bit_text_decode_in_place, "\xa0"), "");
    // Seven bytes fill eight symbols exactly; the other lengths leave bits over for the packer to
    // pad.
    for (size_t length : { 1u, 6u, 7u, 8u, 100u }) {
        const std::string data = all_bytes(length, 9);
        SCOPED_TRACE(length);
        EXPECT_EQ(applied(high_bit_text_decode_in_place, pack(data) + "==junk\xff"), data);
    }
}

TEST(CharsetNames, RecogniseUtf7AndUtf8Aliases)
{
    for (const char* name :
        { "UTF-7", "utf7", "Unicode-1-1-UTF-7", "x-unicode-2-0-utf-7", "CSUNICODE11UTF7" })
        EXPECT_TRUE(charset_is_utf7(name)) << name;
    for (const char* name : { "utf-8", "UTF8", "unicode-2-0-utf-8", "x-unicode-1-1-utf-8", "cp65001" })
        EXPECT_TRUE(charset_is_utf8(name)) << name;
    // The whole name must match, although case does not matter: a blank or a letter at the end is
    // enough to refuse it.
    for (const char* name : { "utf-16", "utf-8 ", "", "utf-7x" }) {
        EXPECT_FALSE(charset_is_utf7(name)) << name;
        EXPECT_FALSE(charset_is_utf8(name)) << name;
    }
    EXPECT_FALSE(charset_is_utf8(nullptr));
}

TEST(CharsetText, ConvertsThroughUtf7AndUtf8)
{
    String s = make("Hi Mom -\xe2\x98\xba-!");
    // The code page names the encoding of the text going in. U+263A becomes "Jjo" between "+" and
    // "-", and the plain "-" of the text follows.
    ASSERT_TRUE(text_to_utf7_in_place(s, 65001));
    EXPECT_EQ(text_of(s).substr(0, 14), "Hi Mom -+Jjo--"); // "!" may be written directly or encoded
    ASSERT_TRUE(text_from_utf7_in_place(s, 65001));
    EXPECT_EQ(text_of(s), "Hi Mom -\xe2\x98\xba-!");
    String latin = make("caf\xe9");
    ASSERT_TRUE(text_to_utf8_in_place(latin, 1252));
    EXPECT_EQ(text_of(latin), "caf\xc3\xa9");
    // The text is already UTF-8, and saying so with 65001 must not encode it a second time.
    ASSERT_TRUE(text_to_utf8_in_place(latin, 65001));
    EXPECT_EQ(text_of(latin), "caf\xc3\xa9");
    // The percent escapes are resolved to bytes first and only then read as UTF-8, so C3 and A9
    // become a single unit.
    String encoded = make("caf%C3%A9+x");
    utf8_decode_wide_in_place(encoded);
    EXPECT_EQ(std::u16string(encoded.data_wide(), size_t(encoded.length_wide())), u"caf\u00e9 x");
}

// The looser check looks at the pattern of lead and continuation bytes; the strict one also looks
// at the value they stand for. C0 AF is 0x2F in two bytes, ED A0 80 is 0xD800 and F4 90 80 80 is
// 0x110000. A five-byte form fails both.
TEST(Utf8Check, ValidAcceptsOverlongAndSurrogatesWellFormedDoesNot)
{
    const struct {
        std::string input;
        bool valid, well_formed;
    } rows[] = {
        { "plain", true, true },
        { "\x80", false, false },
        { "\xe2\x82", false, false },
        { "\xe2\x82\xac", true, true },
        { "\xc0\xaf", true, false }, // overlong "/"
        { "\xed\xa0\x80", true, false }, // a surrogate
        { "\xf4\x90\x80\x80", true, false }, // above U+10FFFF
        { "\xf8\x88\x80\x80\x80", false, false },
        { "\xc3\x28", false, false },
        { "", true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(utf8_is_valid(make(row.input)), row.valid);
        EXPECT_EQ(utf8_is_well_formed(row.input.data(), int32_t(row.input.size())), row.well_formed);
    }
}

} // namespace transfer_encoding_test
