/*
 * Checks the narrow and UTF-16 formatters in three ways. Results that standard C defines are
 * compared with vsnprintf: one macro passes the same arguments to both sides and compares the two
 * strings. Behaviour that C leaves open, or that follows the Windows run-time, is checked against
 * literal text. The remaining tests follow formatted text into caller buffers, String objects and
 * byte writers, where the cut-off point, the outcome of a failed format and the number of write
 * calls matter.
 */
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "tests/support/text_fixtures.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace format_test {

namespace {

    // Takes the length from the String, not from a terminator, so an embedded zero would still
    // take part in the comparison.
    std::u16string wide_of(const String& s)
    {
        return std::u16string(s.data_wide(), static_cast<size_t>(s.length_wide()));
    }

    // The narrow formatter must agree with the C library wherever both define the result.
    std::string ours(const char* format, ...)
    {
        char buffer[1024];
        va_list arguments;
        va_start(arguments, format);
        const int32_t n = cstr_format_bounded_v(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        // A negative count would become a huge size_t, so it is turned into a marker text that
        // shows up as an ordinary mismatch.
        return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
    }

    // vsnprintf returns the full untruncated length, so a format used here must produce fewer than
    // 1024 characters.
    std::string theirs(const char* format, ...)
    {
        char buffer[1024];
        va_list arguments;
        va_start(arguments, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        return std::string(buffer, static_cast<size_t>(n));
    }

// The arguments are expanded twice, so they must have no side effects.
#define EXPECT_LIKE_C_LIBRARY(...) EXPECT_EQ(ours(__VA_ARGS__), theirs(__VA_ARGS__))

    TEST(Format, IntegersAgreeWithTheCLibrary)
    {
        EXPECT_LIKE_C_LIBRARY("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 5, 5);
        // Precision sets the minimum digits: 7 with %.3d is 007, and 0 with %.0d prints nothing. A
        // minus flag overrides the zero flag in %-08d.
        EXPECT_LIKE_C_LIBRARY("%.3d|%.0d|%8.3d|%-08d|%+05d|% 05d", 7, 0, 12, 12, 12, 12);
        EXPECT_LIKE_C_LIBRARY("%x|%#x|%#X|%#o|%o|%u|%#x|%08X", 255, 255, 255, 8, 0, 4000000000u, 0, 0x1A2B);
        // The short modifiers narrow the promoted int: 70000 as %hd becomes 70000 - 65536 = 4464,
        // and 300 as %hhd becomes 44.
        EXPECT_LIKE_C_LIBRARY("%lld|%llu|%zu|%jd|%hd|%hhd|%ld", -1234567890123LL, 18446744073709551615ULL,
            static_cast<size_t>(77), static_cast<intmax_t>(-5), 70000, 300, -9L);
        EXPECT_LIKE_C_LIBRARY("%d|%i", INT32_MIN, INT32_MAX);
        // A negative width taken from the arguments means left alignment, so -4 with 3 gives "3"
        // and three spaces.
        EXPECT_LIKE_C_LIBRARY("%*d|%-*d|%*d", 6, 1, 6, 2, -4, 3);
    }

    TEST(Format, TextAndCharactersAgreeWithTheCLibrary)
    {
        EXPECT_LIKE_C_LIBRARY("%s|%10s|%-10s|%.2s|%c|%5c|%-3c|", "abc", "abc", "abc", "abc", 'z', 'y', 'x');
        EXPECT_LIKE_C_LIBRARY("%-*s|%.*s", 5, "ab", 1, "xyz");
        EXPECT_LIKE_C_LIBRARY("100%%");
    }

    TEST(Format, FloatingPointAgreesWithTheCLibrary)
    {
        EXPECT_LIKE_C_LIBRARY("%f|%.2f|%10.3f|%-10.1f|%010.2f|%+.1f", 3.14159, 2.5, -1.5, 2.0, -3.25, 1.0);
        EXPECT_LIKE_C_LIBRARY("%e|%g|%G|%.0f|%#.0f|%E", 12345.678, 0.0001, 1e20, 2.5, 2.0, -0.5);
        // The zero flag does not apply to infinities; the last field is padded with spaces.
        EXPECT_LIKE_C_LIBRARY("%f|%F|%10f|%010f", 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 1.0 / 0.0);
        EXPECT_LIKE_C_LIBRARY("%.20f|%.15e|%a|%Lf|%.*f", 0.1, 1.0 / 3, 1.0, 1.5L, 3, 2.0 / 3);
        // 1e300 has 301 integer digits; with the point and 400 decimals that makes 702 characters,
        // which still fits both helper buffers.
        EXPECT_LIKE_C_LIBRARY("%.400f", 1e300);
    }

    TEST(Format, WindowsLengthModifiers)
    {
        EXPECT_EQ(ours("%I64d|%I64u|%I32d|%Id", -5LL, 18446744073709551615ULL, -6, static_cast<ptrdiff_t>(7)),
            "-5|18446744073709551615|-6|7");
        EXPECT_EQ(ours("%08zX", static_cast<size_t>(0xBEEF)), "0000BEEF");
    }

    TEST(Format, PointersAsTheWindowsRunTimeWritesThem)
    {
        // Sixteen upper-case digits without a 0x prefix; C leaves the form of %p to the
        // implementation.
        EXPECT_EQ(ours("%p", reinterpret_cast<void*>(0x1A2B)), "0000000000001A2B");
    }

    TEST(Format, FormatErrors)
    {
        char buffer[16] = "junk";
        int n = 0;
        // %n is refused like an unfinished or unknown conversion, with -1.
        EXPECT_EQ(cstr_format(buffer, "%n", &n), -1);
        EXPECT_EQ(cstr_format(buffer, "abc%"), -1);
        EXPECT_EQ(cstr_format(buffer, "%y", 1), -1);
        EXPECT_EQ(ours("%s", static_cast<const char*>(nullptr)), "(null)");
    }

    TEST(Format, CallerBuffer)
    {
        char buffer[32] = "junk";
        EXPECT_EQ(cstr_format(buffer, "%d-%s", 7, "x"), 3);
        EXPECT_STREQ(buffer, "7-x");
        // An empty format still writes the terminator, which wipes the earlier "7-x".
        EXPECT_EQ(cstr_format(buffer, ""), 0);
        EXPECT_STREQ(buffer, "");
        char16_t wide[32];
        EXPECT_EQ(wcstr_format(wide, u"%d:%s", 12, u"ab"), 5);
        EXPECT_EQ(std::u16string(wide), u"12:ab");
    }

    TEST(Format, BoundedBufferCutsAndTerminates)
    {
        char buffer[6];
        // The array is captured by reference, so sizeof still yields 6. The count returned is what
        // was stored, not the length that would have been needed: ten letters give 5.
        const auto format = [&](const char* f, ...) {
            va_list arguments;
            va_start(arguments, f);
            const int32_t n = cstr_format_bounded_v(buffer, sizeof buffer, f, arguments);
            va_end(arguments);
            return n;
        };
        EXPECT_EQ(format("%s", "abcdefghij"), 5);
        EXPECT_STREQ(buffer, "abcde");
        EXPECT_EQ(format("%10d", 1), 5);
        EXPECT_STREQ(buffer, "     ");
        EXPECT_EQ(format("%f", 3.5), 5);
        EXPECT_STREQ(buffer, "3.500");
    }

    TEST(Format, WideTextsAndNarrowArguments)
    {
        // In UTF-16 formats %s is UTF-16 and %S narrow; %hs is always narrow, %ls always UTF-16.
        const String s = string_format_wide(
            u"%s-%S-%d-%c-%hs-%ls|%5s|%-4c|", u"w\u00e9", "n", 12, u'\u20ac', "h", u"l", u"ab", u'z');
        EXPECT_EQ(wide_of(s), u"w\u00e9-n-12-\u20ac-h-l|   ab|z   |");
        // Text of the other width goes through the ANSI code page (1252); what it lacks becomes '?'.
        EXPECT_EQ(text_of(string_format("%S|%C|%ls|%S", u"ab\u20ac", u'x', u"q", u"\u4e00")), "ab\x80|x|q|?");
        EXPECT_EQ(wide_of(string_format_wide(u"%S|%C", "\x80\xe9", '\x80')), u"\u20ac\u00e9|\u20ac");
        // The double nearest 2.345 lies slightly above it, so two decimals round up to 2.35.
        EXPECT_EQ(wide_of(string_format_wide(u"%.2f|%x", 2.345, 255)), u"2.35|ff");
    }

    TEST(Format, StringOperations)
    {
        String s("n=");
        s.append_format("%d-%s", 7, "x");
        EXPECT_EQ(text_of(s), "n=7-x");
        s.assign_format("%s", "");
        EXPECT_EQ(s.length(), 0);
        s.assign_bytes("abc", 3);
        s.prepend_format("%02d ", 5);
        EXPECT_EQ(text_of(s), "05 abc");
        s.assign_format_wide(u"%d", 42);
        EXPECT_EQ(wide_of(s), u"42");
        s.append_format_wide(u"%s", u"!");
        EXPECT_EQ(wide_of(s), u"42!");
        // 2.25 is exact in binary, so this is a true tie and goes to the even digit, 2.2.
        EXPECT_EQ(text_of(string_format("%5.1f", 2.25)), "  2.2");
    }

    TEST(Format, FormatErrorLeavesTheStringAlone)
    {
        String s("keep");
        s.append_format("%n", nullptr);
        EXPECT_EQ(text_of(s), "keep");
        // Unlike the failed append above, a failed assign leaves the String empty.
        s.assign_format("%n", nullptr);
        EXPECT_EQ(s.length(), 0);
    }

    TEST(Format, OutputIsCutAtTheWorkBufferLimit)
    {
        // The text must be longer than FORMAT_BUFFER_CHARS for the cut to happen; the limit counts
        // characters, not bytes, in the wide case too.
        const std::string long_text(70000, 'x');
        const String s = string_format("%s", long_text.c_str());
        EXPECT_EQ(s.length(), FORMAT_BUFFER_CHARS - 1);
        const std::u16string long_wide(70000, u'y');
        const String w = string_format_wide(u"%s", long_wide.c_str());
        EXPECT_EQ(w.length_wide(), FORMAT_BUFFER_CHARS - 1);
    }

    // Records each write call.
    class RecordingWriter : public ByteWriter {
    public:
        // Records before returning the result, so a call made to fail is still logged.
        bool write(const void* buffer, int32_t n) override
        {
            const auto* bytes = static_cast<const char*>(buffer);
            writes.emplace_back(bytes, bytes + n);
            return result;
        }
        std::vector<std::string> writes;
        bool result = true;
    };

    TEST(Format, Writers)
    {
        RecordingWriter writer;
        EXPECT_TRUE(writer.write_hex32(0x1A2B));
        EXPECT_TRUE(stream_write_format(writer, "%s=%d", "a", 1));
        EXPECT_TRUE(stream_write_format_wide(writer, u"%d", 42));
        EXPECT_TRUE(stream_write_cstrs(writer, "a", "b", "c", nullptr));
        // The null pointer ends the list; an empty list still causes one write of zero bytes, seen
        // as writes[4].
        EXPECT_TRUE(stream_write_cstrs(writer, nullptr));
        EXPECT_TRUE(stream_write_wcstrs(writer, u"x", u"y", nullptr));
        ASSERT_EQ(writer.writes.size(), 6u);
        EXPECT_EQ(writer.writes[0], "00001A2B");
        EXPECT_EQ(writer.writes[1], "a=1");
        // Wide text reaches the writer as little-endian UTF-16 without a mark. The literal is
        // split because \02 would be read as one octal escape.
        EXPECT_EQ(writer.writes[2],
            std::string("4\0"
                        "2\0",
                4));
        EXPECT_EQ(writer.writes[3], "abc");
        EXPECT_EQ(writer.writes[4], "");
        EXPECT_EQ(writer.writes[5], std::string("x\0y\0", 4));
        writer.result = false;
        EXPECT_FALSE(stream_write_cstrs(writer, "a", nullptr));
        EXPECT_FALSE(stream_write_format(writer, "x"));
    }

} // namespace

} // namespace format_test
