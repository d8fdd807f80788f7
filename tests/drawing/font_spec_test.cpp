// FontSpec comparison and the alignment bits of style flags.

#include "framework/drawing/font_spec.h"

#include <gtest/gtest.h>

namespace font_spec_test {

namespace {

    // Each variant in the list departs from base in a single field, so a failed inequality points
    // at the one comparison that was lost. The case-only change of face is checked separately
    // because it must not count as a difference.
    TEST(FontSpecCompare, FacesIgnoreCaseAndEveryOtherFieldCounts)
    {
        const FontSpec base(String("Arial"), 10, FONT_BOLD);
        FontSpec caps = base;
        caps.face = String("ARIAL");
        EXPECT_TRUE(base == caps);
        EXPECT_FALSE(base != caps);
        FontSpec larger = base;
        larger.size = 10.5;
        FontSpec charset = base;
        charset.charset = 0;
        FontSpec turned = base;
        turned.escapement = 900;
        FontSpec leaning = base;
        leaning.orientation = 900;
        FontSpec plain = base;
        plain.flags = 0;
        FontSpec other = base;
        other.face = String("Arimo");
        for (const FontSpec* different : { &larger, &charset, &turned, &leaning, &plain, &other }) {
            EXPECT_FALSE(base == *different) << different->face.data() << " " << different->size;
            EXPECT_TRUE(base != *different);
        }
    }

    TEST(FontSpecCompare, AlignmentCodesAndFlags)
    {
        // Only the bits under 0x300 matter: 0x103 gives 97 just as 0x100 would, and 0x3000 counts
        // as no bits at all. With both bits set (0x300) the result falls back to 96.
        struct Case {
            uint32_t flags;
            int32_t alignment;
        } const from_flags[] = { { 0, 96 }, { 0x103, 97 }, { 0x200, 98 }, { 0x300, 96 }, { 0x3000, 96 } };
        for (const Case& c : from_flags)
            EXPECT_EQ(text_alignment_from_flags(c.flags), c.alignment) << std::hex << c.flags;
        // The way back loses information: 99, 100 and 0 give flags 0, like 96, so a round trip
        // turns them into 96.
        const Case to_flags[] = { { 0, 96 }, { 0x100, 97 }, { 0x200, 98 }, { 0, 99 }, { 0, 100 }, { 0, 0 } };
        for (const Case& c : to_flags)
            EXPECT_EQ(text_alignment_to_flags(c.alignment), c.flags) << c.alignment;
    }

} // namespace

} // namespace font_spec_test
