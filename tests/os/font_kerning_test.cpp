/*
 * Checks that the kerning of single pairs read through font_kerning.h equals the amounts that
 * kerning_pairs_get lists for the same font. A second test passes empty handles and expects a
 * refusal.
 */
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/font_kerning.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace font_kerning_test {

using namespace os;
using os::test::TestSurface;

namespace {

    FontHandle font_of(const std::u16string& face, int height)
    {
        LogFont d;
        d.height = height;
        std::copy(face.begin(), face.end(), d.face);
        return font_create(d);
    }

    // Asks for the count with a null buffer, then fills a vector of that size. A pair missing from
    // the list gives 0, the same as a pair listed with no adjustment.
    int kern_table_amount(DeviceContextHandle dc, char16_t first, char16_t second)
    {
        std::vector<KerningPair> pairs(size_t(kerning_pairs_get(dc, nullptr, 0)));
        kerning_pairs_get(dc, pairs.data(), int(pairs.size()));
        for (const KerningPair& p : pairs)
            if (p.first == first && p.second == second)
                return p.amount;
        return 0;
    }

    TEST(FontKerning, PositioningPairsAgreeWithTheKernTable)
    {
        TestSurface s(10, 10);
        FontHandle font = font_of(u"Liberation Sans", 40);
        // kern_table_amount takes no font, so the font must be selected here for both sides to be
        // compared on the same one.
        ObjectHandle previous = object_select(s.dc(), object_of(font));
        EXPECT_FALSE(font_kerning_is_positioning_only(s.dc(), font)); // it has a 'kern' table
        struct Row {
            char16_t first, second;
        } const rows[] = { { u'A', u'V' }, { u'T', u'o' }, { u'L', u'T' }, { u'a', u'b' } };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(1, char(row.first)) + char(row.second));
            // Starts away from 0, so an unkerned pair passes only if 0 is really written.
            int amount = 99;
            ASSERT_TRUE(kerning_pair_positioning_get(s.dc(), font, row.first, row.second, amount));
            EXPECT_EQ(amount, kern_table_amount(s.dc(), row.first, row.second));
        }
        // Deselects the font before it is deleted.
        object_select(s.dc(), previous);
        object_delete(object_of(font));
    }

    TEST(FontKerning, MissingContextOrFontIsRefused)
    {
        TestSurface s(10, 10);
        // Nonzero, to show that the refused call resets it to 0.
        int amount = 5;
        EXPECT_FALSE(kerning_pair_positioning_get(DeviceContextHandle {}, FontHandle {}, u'A', u'V', amount));
        EXPECT_EQ(amount, 0);
        EXPECT_FALSE(kerning_pair_positioning_get(s.dc(), FontHandle {}, u'A', u'V', amount));
        EXPECT_FALSE(font_kerning_is_positioning_only(s.dc(), FontHandle {}));
    }

} // namespace

} // namespace font_kerning_test
