/*
 * Checks the shared table of fonts, which counts the users of each descriptor and keeps unused
 * entries for a while, and the lookups of installed faces. Acquiring adds a user and releasing
 * removes one; an entry goes away only in a trim, once it has no users and ten seconds have
 * passed. A virtual clock makes that wait testable without sleeping. The table lives on between
 * tests, so counts are compared with earlier counts and not with fixed numbers. The Liberation
 * faces and DejaVu Sans must be installed, and Arial, Tahoma and Verdana must not.
 */
#include "framework/drawing/font_resource.h"
#include "framework/os/drawing/font.h"
#include "framework/os/drawing/gdi.h"
#include "framework/os/window/clock.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace font_resource_test {

namespace {

    // Installs a virtual clock for one test and puts the real one back.
    struct ClockGuard {
        // The installed pointer refers to this member. The destructor's body runs before members
        // are destroyed, so the real clock is back before this one is gone.
        os::VirtualClock clock { 5000000 };
        ClockGuard() { os::clock_install(&clock); }
        ~ClockGuard() { os::clock_install(nullptr); }
    };

    // Tests choose heights that the others don't use, so that each gets entries of its own in the
    // shared table.
    FontDescriptor descriptor(int32_t height, const char* face = "Liberation Sans")
    {
        FontDescriptor d;
        d.height = height;
        d.weight = 400;
        d.face_set(face);
        return d;
    }

    bool holds(const Deque<String>& list, const char* name)
    {
        // Casts const away only to call the list's accessors; nothing in the list is changed.
        auto& l = const_cast<Deque<String>&>(list);
        for (int32_t i = 0; i < l.count(); ++i)
            if (*l.at(i) == String(name))
                return true;
        return false;
    }

    TEST(FontResource, SameDescriptorSharesOneEntryAndBytesAfterTheFaceCount)
    {
        const FontDescriptor d = descriptor(101);
        FontResource* a = font_resource_acquire(d);
        FontResource* b = font_resource_acquire(d);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a->users, 2);
        EXPECT_FALSE(os::is_null(a->font));

        FontDescriptor other = d;
        // The name has 15 characters, so byte 30 is not part of it. Equality still sees the
        // difference and makes a second entry, while the hash ignores it; both land in the same
        // bucket.
        other.face[30] = 'x'; // after the terminator
        FontResource* c = font_resource_acquire(other);
        EXPECT_NE(c, a);
        EXPECT_EQ(HashKey<FontDescriptor>::hash(d), HashKey<FontDescriptor>::hash(other));
        font_resource_release(a);
        font_resource_release(b);
        font_resource_release(c);
        // Reading through the pointer after the last release relies on the entry staying until a
        // trim removes it.
        EXPECT_EQ(a->users, 0);
    }

    TEST(FontResource, UnusedEntriesLiveTenSecondsAfterTheirLastRelease)
    {
        ClockGuard guard;
        font_resources_trim();
        guard.clock.advance(20000);
        font_resources_trim(); // nothing older is left to disturb the counts

        FontResource* r = font_resource_acquire(descriptor(102));
        // Counted while the entry is in use, as the number to which the later counts are compared.
        const int32_t with_entry = font_resources_count();
        font_resource_release(r);
        // At 9,999 ms the entry is kept and the trim reports that nothing was freed; 2 ms later
        // the limit of 10,000 is passed and the count drops by one.
        guard.clock.advance(9999);
        EXPECT_FALSE(font_resources_trim());
        EXPECT_EQ(font_resources_count(), with_entry);
        guard.clock.advance(2); // 10,001 ms
        EXPECT_TRUE(font_resources_trim());
        EXPECT_EQ(font_resources_count(), with_entry - 1);

        // An entry with a user is kept however old.
        FontResource* held = font_resource_acquire(descriptor(103));
        // Age alone isn't enough: after a minute the entry is still there because it has a user.
        guard.clock.advance(60000);
        EXPECT_FALSE(font_resources_trim());
        EXPECT_EQ(held->users, 1);
        font_resource_release(held);
    }

    TEST(FontResource, TableStartsWith63BucketsAndGrowsPastFourPerBucket)
    {
        // One acquire and release makes sure that the table has been set up before its buckets are
        // counted.
        font_resource_release(font_resource_acquire(descriptor(104)));
        EXPECT_GE(font_resources_bucket_count(), 63);
        std::vector<FontResource*> held;
        // 300 different heights make 300 entries. 63 buckets at four each hold only 252, so the
        // table has to grow. The entries stay in use until the check is done.
        for (int32_t i = 0; i < 300; ++i)
            held.push_back(font_resource_acquire(descriptor(1000 + i)));
        EXPECT_GE(font_resources_bucket_count() * 4, font_resources_count());
        for (FontResource* r : held)
            font_resource_release(r);
    }

    TEST(FontResource, CreateTakesTheWeightFromTheStyleWhenNegative)
    {
        // A weight of -1 leaves the choice to the style: 0x03 gives bold, 700, and italic. The
        // style 0x14 below has neither, so it yields 400 with underline and strike-out.
        const os::FontHandle f = font_create(String("Liberation Sans"), 20, 0x03, 1, -1, 0, 0, 0, 0, 0, 4);
        os::LogFont lf;
        ASSERT_TRUE(os::font_get(f, lf));
        EXPECT_EQ(lf.weight, 700);
        EXPECT_EQ(lf.italic, 1);
        EXPECT_EQ(lf.underline, 0);
        EXPECT_EQ(lf.height, 20);
        // This font isn't in the shared table, so the test deletes it itself.
        os::object_delete(os::object_of(f));

        const os::FontHandle g = font_create(String("Liberation Sans"), 20, 0x14, 1, -1, 0, 0, 0, 0, 0, 4);
        ASSERT_TRUE(os::font_get(g, lf));
        EXPECT_EQ(lf.weight, 400);
        EXPECT_EQ(lf.underline, 1);
        EXPECT_EQ(lf.strike_out, 1);
        os::object_delete(os::object_of(g));
    }

    TEST(FontInstalled, MatchesTheFamilyExactlyAndCachesByLowerCase)
    {
        EXPECT_FALSE(font_installed(String("")));
        EXPECT_TRUE(font_installed(String("Liberation Sans")));
        // The same name in other letter case follows a lookup that has just succeeded, so both
        // must agree on the answer.
        EXPECT_TRUE(font_installed(String("LIBERATION sans")));
        // Creating "Arial" substitutes Liberation Sans, but Arial itself is not installed.
        EXPECT_FALSE(font_installed(String("Arial")));
        EXPECT_FALSE(font_installed(String("No Such Face Anywhere")));
    }

    // Blanks, tabs and line ends around a name are dropped and empty names are skipped. When
    // nothing is left the result is "Arial", although the test above finds that face not
    // installed: it is a default and not a match.
    TEST(FontInstalled, FaceListsPickTheFirstInstalledFace)
    {
        struct Row {
            const char* list;
            const char* expected;
        } const rows[] = {
            { "Tahoma,Verdana,Arial", "Arial" },
            { "Liberation Serif,Liberation Sans", "Liberation Serif" },
            { "Tahoma,Liberation Sans", "Liberation Sans" },
            { " Tahoma ,\tDejaVu Sans\r\n, Liberation Sans", "DejaVu Sans" },
            { "", "Arial" },
            { ",,,", "Arial" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.list);
            EXPECT_STREQ(face_from_list(String(row.list)).data(), row.expected);
        }
    }

    TEST(FontFamilies, FilterByPitch)
    {
        Deque<String> fixed;
        font_families_list(fixed, FONT_FAMILIES_FIXED);
        EXPECT_TRUE(holds(fixed, "Liberation Mono"));
        EXPECT_FALSE(holds(fixed, "Liberation Sans"));
        Deque<String> variable;
        // The pitch and type flags can be combined in one call. The opposite assertions for the
        // Sans and Mono faces show that the filter sorts both ways.
        font_families_list(variable, FONT_FAMILIES_VARIABLE | FONT_FAMILIES_TRUETYPE);
        EXPECT_TRUE(holds(variable, "Liberation Sans"));
        EXPECT_FALSE(holds(variable, "Liberation Mono"));
        Deque<String> raster;
        font_families_list(raster, FONT_FAMILIES_RASTER);
        // Asking for raster fonts alone must give an empty list, so scalable families may not slip
        // in.
        EXPECT_EQ(raster.count(), 0);
    }

} // namespace

} // namespace font_resource_test
