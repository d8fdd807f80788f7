// The XSETTINGS property reader: both byte orders, every value type, and properties cut short or
// holding an unknown type, which are refused whole.

#include "framework/os/x11/xsettings.h"

#include <gtest/gtest.h>

namespace xsettings_test {

using namespace os::detail;

namespace {

    // Builds property bytes in either byte order. Each call returns the writer, so that a chain
    // reads in the order of the bytes.
    class Writer {
    public:
        explicit Writer(bool big)
            : m_big(big)
        {
        }
        Writer& u8(std::uint8_t v)
        {
            m_bytes.push_back(char(v));
            return *this;
        }
        Writer& u16(std::uint16_t v)
        {
            // 0x0102 becomes 01 02 in big-endian order and 02 01 in little-endian order.
            return m_big ? u8(std::uint8_t(v >> 8)).u8(std::uint8_t(v))
                         : u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8));
        }
        Writer& u32(std::uint32_t v)
        {
            // The halves are ordered here and their bytes in u16, so 7 becomes 07 00 00 00 in
            // little-endian order.
            return m_big ? u16(std::uint16_t(v >> 16)).u16(std::uint16_t(v))
                         : u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16));
        }
        // Pads to a multiple of four of the whole buffer, not of the text. That equals padding the
        // text as long as it starts on such a boundary, as here: the 19 bytes of
        // "Net/DoubleClickTime" get one zero, the 8 of "Xft/RGBA" none.
        Writer& text(const std::string& s)
        {
            m_bytes += s;
            while (m_bytes.size() % 4)
                m_bytes.push_back('\0');
            return *this;
        }
        std::string bytes() const { return m_bytes; }

    private:
        bool m_big;
        std::string m_bytes;
    };

    std::string sample(bool big)
    {
        Writer w(big);
        // The 12-byte header: the byte order, three unused bytes, the serial 7 and the count of
        // three settings.
        w.u8(big ? 1 : 0).u8(0).u8(0).u8(0).u32(7).u32(3);
        w.u8(0).u8(0).u16(19).text("Net/DoubleClickTime").u32(1).u32(250);
        w.u8(1).u8(0).u16(8).text("Xft/RGBA").u32(1).u32(3).text("rgb");
        w.u8(2).u8(0).u16(5).text("Color").u32(1).u16(1).u16(2).u16(3).u16(4);
        return w.bytes();
    }

    TEST(XSettings, BothByteOrdersAndEveryType)
    {
        for (bool big : { false, true }) {
            SCOPED_TRACE(big ? "big-endian" : "little-endian");
            std::optional<XSettings> s = xsettings_parse(sample(big));
            ASSERT_TRUE(s);
            EXPECT_EQ(xsetting_integer(*s, "Net/DoubleClickTime"), 250);
            EXPECT_EQ(xsetting_string(*s, "Xft/RGBA"), "rgb");
            EXPECT_FALSE(xsetting_integer(*s, "Xft/RGBA")); // not an integer
            EXPECT_FALSE(xsetting_string(*s, "Missing"));
            ASSERT_TRUE(std::holds_alternative<XSettingColor>(s->at("Color")));
            XSettingColor c = std::get<XSettingColor>(s->at("Color"));
            EXPECT_EQ(c.red, 1);
            // The colour is written as 1, 2, 3, 4, and the format puts blue before green.
            EXPECT_EQ(c.blue, 2);
            EXPECT_EQ(c.green, 3);
            EXPECT_EQ(c.alpha, 4);
        }
    }

    TEST(XSettings, ShortOrStrangePropertiesAreRefusedWhole)
    {
        std::string const whole = sample(false);
        // Cuts the 92-byte property at each length from 0 to 91, so the end falls inside every
        // field once.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_FALSE(xsettings_parse(whole.substr(0, length)));
        }
        std::string unknown_type = whole;
        // Byte 12 is the first after the header, the type of the first setting; the known types
        // are 0, 1 and 2.
        unknown_type[12] = 7;
        EXPECT_FALSE(xsettings_parse(unknown_type));
        std::string bad_order = whole;
        // The byte order may be 0 or 1.
        bad_order[0] = 2;
        EXPECT_FALSE(xsettings_parse(bad_order));
        // A count beyond the cap, and a string length running past the end.
        EXPECT_FALSE(xsettings_parse(
            Writer(false).u8(0).u8(0).u8(0).u8(0).u32(1).u32(XSETTINGS_COUNT_MAX + 1).bytes()));
        // A string setting that claims 0xFFFFFFFF bytes and has none. Rounding that length up to a
        // multiple of four in 32 bits would wrap to 0 and let it pass a bounds check.
        std::string huge = Writer(false)
                               .u8(0)
                               .u8(0)
                               .u8(0)
                               .u8(0)
                               .u32(1)
                               .u32(1)
                               .u8(1)
                               .u8(0)
                               .u16(1)
                               .text("a")
                               .u32(0)
                               .u32(0xFFFFFFFF)
                               .bytes();
        EXPECT_FALSE(xsettings_parse(huge));
    }

} // namespace

} // namespace xsettings_test
