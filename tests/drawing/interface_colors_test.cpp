/*
 * Checks the table of interface colours: its fixed contents, the rules for changing an entry, and
 * what an outside store does to reads and writes. Entries are reached by index, from 0 to 87, and
 * a read gives the current colour, which starts out as the entry's default. The current colours
 * are shared by the whole process, so the fixture resets them after each test and a test may
 * change them freely. Two entries, 58 and 59, are fixed and behave differently from the rest
 * throughout.
 */
#include "drawing_test_support.h"
#include "framework/drawing/interface_colors.h"
#include "framework/os/drawing/system_colors.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace interface_colors_test {

namespace {

    class InterfaceColors : public testing::Test {
    protected:
        // Runs even when an ASSERT has ended the test early, so a changed colour cannot reach the
        // next test.
        void TearDown() override { interface_colors_reset(); }
    };

    TEST_F(InterfaceColors, TableHas88EntriesWithUniqueKeys)
    {
        std::set<std::string> keys;
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
            SCOPED_TRACE(i);
            const InterfaceColorEntry* e = interface_color_entry_get(i);
            ASSERT_NE(e, nullptr);
            const bool fixed = (e->flags & INTERFACE_COLOR_FIXED) != 0;
            // Entries 58 and 59 are the fixed ones. They carry neither key nor display name, which
            // is why 88 entries give 86 keys.
            EXPECT_EQ(fixed, i == 58 || i == 59);
            EXPECT_EQ(e->key == nullptr, fixed);
            EXPECT_EQ(e->display_name == nullptr, fixed);
            EXPECT_FALSE(e->default_color.is_none());
            if (e->key) {
                // insert() reports false in second for a key already in the set, so a duplicate is
                // named at the entry that repeats it.
                EXPECT_TRUE(keys.insert(e->key).second) << e->key;
            }
        }
        EXPECT_EQ(keys.size(), 86u);
    }

    TEST_F(InterfaceColors, IndexesOutsideTheTableGiveNothing)
    {
        // The index just below the table, the first one past it and one far outside. A read gives
        // the "none" colour, which no entry has as its default, so the two cannot be confused.
        for (int32_t index : { -1, 88, 1000 }) {
            EXPECT_EQ(interface_color_entry_get(index), nullptr) << index;
            EXPECT_TRUE(interface_color_get(index).is_none()) << index;
            EXPECT_FALSE(interface_color_set(index, 0x123456u)) << index;
        }
    }

    // A sample of rows compared field by field. In system_color and required_setting, -1 means
    // that the entry has none.
    TEST_F(InterfaceColors, EntriesAsListed)
    {
        struct Row {
            int32_t index;
            const char* key;
            const char* name;
            uint32_t color;
            int32_t system_color;
            int32_t setting;
            uint32_t flags;
        } const rows[] = {
            { 0, "WindowBackground", "window background", 0xF0F0F0, os::COLOR_WINDOW, -1, 0x1 },
            { 5, "WindowCaptionBackgroundInactive", "window caption background-inactive", 0xDBCDBF,
                os::COLOR_INACTIVECAPTION, -1, 0x41 },
            { 11, "HighlightText", "highlight/simplex text", 0x000000, os::COLOR_HIGHLIGHTTEXT, -1, 0x0 },
            { 17, "DrawerBackground", "drawer/tabbed background", 0xFFFFFF, -1, -1, 0x89 },
            { 21, "ControlBackgroundHot", "hot background", 0xF7F7F7, -1, SETTING_SEPARATE_HOT, 0x1 },
            { 25, "MenuBackground", "menu background", 0xF0F0F0, os::COLOR_MENU, -1, 0x9 },
            { 64, "MenuGutter", "menu gutter", 0xE6E6E6, -1, SETTING_MENU_GUTTER, 0x1 },
            { 69, "Highlight2Background", "highlight/complex background", 0xFFDDC6, os::COLOR_HIGHLIGHT, -1,
                0x1 },
            { 86, "CaptionButtonTransFG", "window caption button transparent foreground", 0xFFFFFF, -1, -1,
                0x20 },
            { 87, "WindowFGHL", "window text/highlight", 0x000080, -1, -1, 0x0 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.index);
            const InterfaceColorEntry* e = interface_color_entry_get(row.index);
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->key, row.key);
            EXPECT_STREQ(e->display_name, row.name);
            EXPECT_EQ(e->default_color.value(), row.color);
            EXPECT_EQ(e->system_color, row.system_color);
            EXPECT_EQ(e->required_setting, row.setting);
            EXPECT_EQ(e->flags, row.flags);
            // With nothing set or matched to the system yet, the current colour equals the
            // default.
            EXPECT_EQ(interface_color_get(row.index).value(), row.color);
        }
    }

    TEST_F(InterfaceColors, FixedEntriesStayBlackAndWhite)
    {
        EXPECT_FALSE(interface_color_set(58, 0x123456u));
        EXPECT_FALSE(interface_color_set(59, 0x123456u));
        // Matching must pass over the fixed entries too, not just a direct set.
        interface_colors_match_system();
        EXPECT_EQ(interface_color_get(58).value(), 0x000000u);
        EXPECT_EQ(interface_color_get(59).value(), 0xFFFFFFu);
        EXPECT_FALSE(interface_color_is_offered(58));
        EXPECT_FALSE(interface_color_is_offered(59));
    }

    TEST_F(InterfaceColors, MatchingTheSystemChangesOnlyEntriesWithASystemColour)
    {
        // Entry 8 has no system colour, so the value set here has to survive the match; the reset
        // further down then brings back its default.
        ASSERT_TRUE(interface_color_set(8, 0x010203u));
        interface_colors_match_system();
        EXPECT_EQ(interface_color_get(0).value(), os::sys_color_get(os::COLOR_WINDOW));
        EXPECT_EQ(interface_color_get(10).value(), os::sys_color_get(os::COLOR_HIGHLIGHT));
        EXPECT_EQ(interface_color_get(12).value(), os::sys_color_get(os::COLOR_SCROLLBAR));
        EXPECT_EQ(interface_color_get(8).value(), 0x010203u);
        interface_colors_reset();
        EXPECT_EQ(interface_color_get(8).value(), 0xB9B9B9u);
    }

    TEST_F(InterfaceColors, HotAndGutterEntriesAreOfferedOnlyWithTheirSetting)
    {
        // Both settings are off at first. Entries 21 and 22 depend on one and 64 on the other,
        // while 20 is offered with both off.
        drawing_test::TestSettings settings;
        EXPECT_FALSE(interface_color_is_offered(21));
        EXPECT_FALSE(interface_color_is_offered(22));
        EXPECT_FALSE(interface_color_is_offered(64));
        EXPECT_TRUE(interface_color_is_offered(20));
        settings.numbers[SETTING_SEPARATE_HOT] = 1;
        EXPECT_TRUE(interface_color_is_offered(21));
        EXPECT_TRUE(interface_color_is_offered(22));
        EXPECT_FALSE(interface_color_is_offered(64));
        settings.numbers[SETTING_MENU_GUTTER] = 1;
        EXPECT_TRUE(interface_color_is_offered(64));
    }

    TEST_F(InterfaceColors, AnInstalledStoreHoldsTheCurrentColours)
    {
        struct Store final : InterfaceColorStore {
            Color current_get(int32_t index) override { return Color(static_cast<uint32_t>(index)); }
            void current_set(int32_t index, Color color) override
            {
                // Packs index and colour into one number, the index in the top byte: index 2 with
                // colour 0x22 gives 0x2000022.
                last = index * 0x1000000u + color.value();
            }
            uint32_t last = 0;
        } store;
        // The store answers a read with the index itself, so 7 coming back for entry 7 proves that
        // the store was asked and not the table.
        interface_color_store_install(&store);
        EXPECT_EQ(interface_color_get(7).value(), 7u);
        EXPECT_EQ(interface_color_get(59).value(), 0xFFFFFFu); // fixed entries bypass the store
        EXPECT_TRUE(interface_color_set(2, 0x22u));
        EXPECT_EQ(store.last, 0x2000022u);
        // The store is a local object, so it has to be taken out before the test returns; the
        // fixture's reset runs after it is gone. The checks above are EXPECTs, which do not return
        // early, so this line is reached even when one fails.
        interface_color_store_install(nullptr);
        EXPECT_EQ(interface_color_get(7).value(), 0x797161u);
    }

} // namespace

} // namespace interface_colors_test
