// Picture codecs and colour values: Base64, the seven-bit packing, bounded zlib inflation, bitmap
// headers, colour texts.
#include "framework/core/var.h"
#include "framework/help/yrf_codec_internal.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "tests/help/yrf_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace yrf_codec_test {

namespace {

    std::string compressed(const std::string& bytes)
    {
        // The size goes in as the room available, which compressBound makes large enough for the
        // worst case, and comes back as the length actually written. The resize then cuts off the
        // unused tail.
        uLongf size = compressBound(uLong(bytes.size()));
        std::string out(size, '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            uLong(bytes.size()));
        out.resize(size);
        return out;
    }

    // The length is passed explicitly because compressed data and bitmap headers contain zero
    // bytes, at which a plain C string would end.
    String text_of(const std::string& bytes)
    {
        String text;
        text.assign_bytes(bytes.data(), int32_t(bytes.size()));
        return text;
    }

    TEST(YRFCodec, Base64)
    {
        struct Row {
            const char* in;
            const char* out;
        };
        // Each character carries six bits, and bits that do not fill a byte are dropped. "TWE" has
        // 18 bits and gives two bytes, "TQ" has 12 and gives one, "T" has 6 and gives none. Blanks
        // and line breaks are skipped, and "=" ends the data even when more follows.
        const Row rows[] = {
            { "TWFu\r\nTWE=", "ManMa" },
            { "TW Fu", "Man" },
            { "TWE", "Ma" },
            { "TQ", "M" },
            { "T", "" },
            { "", "" },
            { "TW=Fu", "M" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.in);
            String text(row.in);
            base64_decode_in_place(text);
            EXPECT_EQ(std_string(text), row.out);
        }
    }

    TEST(YRFCodec, SevenBitPacking)
    {
        // Four characters of seven bits make 28 bits, which hold three whole bytes and four spare
        // bits. The blank is skipped and what follows "=" adds nothing. The lone character below
        // has seven bits, too few for a byte, so its result is empty.
        String text("\xA6\xD8 \xAD\xE0=\xC1\xC1");
        high_bit_text_decode_in_place(text);
        EXPECT_EQ(std_string(text), "Man");
        String lone("\xA6");
        high_bit_text_decode_in_place(lone);
        EXPECT_TRUE(lone.is_empty());
    }

    TEST(YRFCodec, InflateIsBounded)
    {
        const std::string plain(100000, 'z');
        String text = text_of(compressed(plain));
        ASSERT_TRUE(yrf_inflate(text));
        EXPECT_EQ(std_string(text), plain);

        // More output than the bound allows is refused and leaves the input as it was.
        const std::string packed = compressed(plain);
        String bomb = text_of(packed);
        EXPECT_FALSE(yrf_inflate(bomb, 1000));
        EXPECT_EQ(std_string(bomb), packed);

        String truncated = text_of(packed.substr(0, packed.size() / 2));
        EXPECT_FALSE(yrf_inflate(truncated));
        String garbage("not zlib at all");
        EXPECT_FALSE(yrf_inflate(garbage));
    }

    TEST(YRFCodec, BitmapSize)
    {
        // Builds a 14-byte file header on request, then an info header of the given size with its
        // numbers stored low byte first. The 12-byte form has 16-bit sizes at offsets 4 and 6, so
        // a width of 300 becomes 0x2C, 0x01. Other sizes use 32 bits at offsets 4 and 8.
        auto header = [](int32_t size, int32_t width, int32_t height, bool file_header) {
            std::string bytes = file_header ? std::string("BM") + std::string(12, '\0') : "";
            std::string info(size_t(size), '\0');
            info[0] = char(size);
            if (size == 12) {
                info[4] = char(width);
                info[5] = char(width >> 8);
                info[6] = char(height);
                info[7] = char(height >> 8);
            } else {
                for (int i = 0; i < 4; ++i) {
                    info[size_t(4 + i)] = char(uint32_t(width) >> (8 * i));
                    info[size_t(8 + i)] = char(uint32_t(height) >> (8 * i));
                }
            }
            return text_of(bytes + info);
        };
        struct Row {
            String bytes;
            bool ok;
            int32_t width;
            int32_t height;
        };
        const Row rows[] = {
            { header(40, 10, 20, false), true, 10, 20 },
            { header(40, 10, 20, true), true, 10, 20 },
            { header(40, 10, -20, false), true, 10, 20 },
            { header(12, 300, 2, false), true, 300, 2 },
            { header(124, 7, 8, true), true, 7, 8 },
            { header(20, 7, 8, false), false, 0, 0 },
            { String("BM"), false, 0, 0 },
        };
        for (const Row& row : rows) {
            // Starting from -1 shows that a refused header sets both outputs to 0 and does not
            // leave them untouched. A height of -20 is reported as 20.
            int32_t width = -1;
            int32_t height = -1;
            EXPECT_EQ(yrf_dib_size(row.bytes, width, height), row.ok);
            EXPECT_EQ(width, row.width);
            EXPECT_EQ(height, row.height);
        }
    }

    TEST(YRFCodec, Colors)
    {
        struct Row {
            const char* text;
            int32_t color;
        };
        // The result holds red in the lowest byte, so "#00ff80" becomes 0x80FF00 and "255,128,0"
        // becomes 0x0080FF. A single number is taken as that value directly.
        const Row rows[] = {
            { "#FF0000", 0x0000FF },
            { "#00ff80", 0x80FF00 },
            { "255,128,0", 0x0080FF },
            { "16777215", 0xFFFFFF },
            { "0x8000", 0x8000 },
            { "white", 0xFFFFFF },
            { "Red", 0x0000FF },
            { "", -1 },
            { "#12345", -1 },
            { "256,0,0", -1 },
            { "nocolor", -1 },
            { "1,2", -1 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(yrf_color_parse(String(row.text)), row.color);
            Var value { String(row.text) };
            EXPECT_EQ(yrf_color_from_var(&value, 7), row.color);
        }
        // This is one more than the largest colour, 0xFFFFFF. Numbers out of range and unreadable
        // texts give -1, while the fallback 7 comes back for a null pointer or a type such as a
        // date.
        Var number(0x1000000);
        EXPECT_EQ(yrf_color_from_var(&number, 7), -1);
        Var negative(-5);
        EXPECT_EQ(yrf_color_from_var(&negative, 7), -1);
        Var real;
        real.set_double(255.0);
        EXPECT_EQ(yrf_color_from_var(&real, 7), 255);
        Var date;
        date.set_date_ymd(2020, 1, 1);
        EXPECT_EQ(yrf_color_from_var(&date, 7), 7);
        EXPECT_EQ(yrf_color_from_var(nullptr, 7), 7);
    }

    TEST(YRFCodec, CompressedPictureAtRunTime)
    {
        // A picture left compressed (mode 2 through a variable) is inflated when drawn.
        std::string dib(40, '\0');
        // A bare 40-byte header for a picture 4 pixels wide and 2 high, without pixel data.
        dib[0] = 40;
        dib[4] = 4;
        dib[8] = 2;
        const std::string packed = compressed(dib);
        MarkupFixture fixture;
        ASSERT_TRUE(fixture.compile("\\bitmap-1,-1,2,@pic"));
        Var picture;
        picture.set_bytes(packed.data(), int32_t(packed.size()));
        fixture.document.format_begin(0, false);
        // The markup names the variable, so it must be set before the commands run. The body is
        // rewound to its start for the same run.
        fixture.document.variable_set("pic", picture);
        MemoryStream& body = *fixture.document.topic_body_get(0);
        body.seek(0);
        ASSERT_TRUE(fixture.document.commands_run(body));
        ASSERT_EQ(fixture.page.elements.size(), 1u);
        EXPECT_EQ(fixture.page.elements[0].right, 30); // 4 pixels x 7.8 = 31 units
        // The element holds the 40 inflated bytes, not the packed ones.
        EXPECT_EQ(fixture.page.elements[0].data.length(), 40);
    }

} // namespace

} // namespace yrf_codec_test
