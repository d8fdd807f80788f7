// The Unicode character map on the headless window system: the favourites file, the character lists,
// the range filter and its stored form, favourites kept across openings, going to a character, and the
// one text both folders edit.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/tools/unicode_character_map.h"
#include "framework/drawing/canvas.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/ini_profile.h"
#include "tests/dialogs/stock_tool_fixture.h"

#include <fstream>
#include <functional>

namespace unicode_character_map_test {

namespace {

    // The script of the map now open. The start hook only forwards to it, which lets scripts
    // capture a test's local variables.
    std::function<void(UnicodeCharacterMapWindow&)> g_on_start;

    class UnicodeCharacterMapTest : public StockToolTest {
    protected:
        void SetUp() override
        {
            StockToolTest::SetUp();
            unicode_character_map_start_hook_set([](UnicodeCharacterMapWindow& w) {
                if (g_on_start)
                    g_on_start(w);
            });
        }
        void TearDown() override
        {
            // The hook goes before the script it calls, so no map can start with a half-removed
            // pair.
            unicode_character_map_start_hook_set(nullptr);
            g_on_start = nullptr;
            StockToolTest::TearDown();
        }
        // Runs the map with a script that ends it.
        void run(const std::function<void(UnicodeCharacterMapWindow&)>& script, char16_t initial = 0)
        {
            // The expectations live inside the script, so a map that never started would pass
            // unnoticed without this flag.
            bool ran = false;
            // The function refers to locals of this call and is good only until run returns; the
            // next run replaces it before opening its map.
            g_on_start = [&](UnicodeCharacterMapWindow& map) {
                ran = true;
                script(map);
                // Sent after every script, so scripts need not close the map. An ASSERT that fails
                // in a script leaves only the script, and EXIT still follows.
                map.command(unicode_map_command::EXIT, 0);
            };
            unicode_character_map_run(nullptr, initial);
            EXPECT_TRUE(ran);
        }
        // Gives the position of the block that begins at exactly this code, or -1 when none does.
        // Tests use the result as an entry index in the map's range list, so both must keep the
        // same order.
        int32_t range_index(char16_t first)
        {
            for (int32_t i = 0; i < UNICODE_BLOCK_COUNT; ++i)
                if (unicode_block_get(i)->first == first)
                    return i;
            return -1;
        }
    };

    TEST_F(UnicodeCharacterMapTest, AFiveByteFavouritesFileGivesTwoCharacters)
    {
        const String path = unicode_favorites_path();
        {
            // The length is passed because the bytes contain zeros, which would cut a plain C
            // string short. Pairs are read low byte first: 41 00 is U+0041 and E9 00 is U+00E9,
            // while the lone fifth byte makes no character.
            std::ofstream file(path.data(), std::ios::binary);
            file.write("\x41\x00\xE9\x00\x7F", 5);
        }
        EXPECT_EQ(unicode_favorites_read(path), (std::vector<char16_t> { u'A', u'\u00E9' }));
        EXPECT_TRUE(unicode_favorites_read(String((folder.path() + "/absent.dat").c_str())).empty());
        run([](UnicodeCharacterMapWindow& map) { EXPECT_EQ(map.favorites_get().size(), 2u); });
    }

    TEST(UnicodeCharacterList, ThePrivateUseAreaAndSurrogatesAreNeverListed)
    {
        const std::vector<char16_t> all = unicode_character_list(nullptr);
        // From the 65536 codes take the 32 below the space, the 8448 from D800 to F8FF (2048
        // surrogates and 6400 private ones) and the two after FFFD: 57054 are left.
        EXPECT_EQ(all.size(), 57054u);
        EXPECT_EQ(all.front(), 32);
        EXPECT_EQ(all.back(), 0xFFFD);
        FontCoverage coverage;
        // Each range is a first code and a count, chosen to touch the edges: D7F0 with 40 hex runs
        // into the surrogates and keeps only D7F0 to D7FF, E000 with 1900 hex drops out whole, and
        // F8F0 with 20 hex keeps only F900 to F90F.
        coverage.ranges = { { 0x0000, 0x80 }, { 0xD7F0, 0x40 }, { 0xE000, 0x1900 }, { 0xF8F0, 0x20 } };
        const std::vector<char16_t> present = unicode_character_list(&coverage);
        for (char16_t c : present) {
            EXPECT_GE(c, 32);
            EXPECT_FALSE(c >= 0xD800 && c <= 0xF8FF) << int(c);
        }
        // 96 codes from the first range and 16 from each of the two cut ones, 128 in all.
        EXPECT_EQ(present.size(), size_t(0x80 - 32) + 0x10 + 0x10);
    }

    TEST_F(UnicodeCharacterMapTest, MarkedFavouritesComeBackSortedAndTheFilterIsStored)
    {
        const int32_t ascii = range_index(0x0000), latin1 = range_index(0x0080);
        ASSERT_GE(ascii, 0);
        ASSERT_GE(latin1, 0);
        run([&](UnicodeCharacterMapWindow& map) {
            EXPECT_TRUE(map.favorites_get().empty());
            map.drawer_get().folder_set(1, 2);
            EXPECT_EQ(map.favorites_grid_get().visible_count(), 0) << "the empty text shows";
            map.drawer_get().folder_set(0, 2);
            for (char16_t c : { u'\u00E9', u'A' }) {
                // The toggle acts on the context character, so this has to be set before each
                // command.
                map.context_character_set(c);
                map.command(unicode_map_command::FAVORITE_TOGGLE, 0);
            }
            map.ranges_get().entry_selected_set(ascii, false);
            map.ranges_get().entry_selected_set(latin1, false);
            // The test sends the list's notification itself, once both entries are cleared; the
            // characters are checked against the new filter right after.
            map.list_notification(&map.ranges_get(), 3);
            EXPECT_GT(map.characters_get().visible_count(), 0);
            EXPECT_GE(map.characters_get().visible_at(0), 0x100) << "ASCII and Latin-1 are filtered out";
        });
        const String filter = ini_read_string("CharMapUnicode", "Filter", "", zuvadodi_ini_path());
        // The stored form names the ranges that are switched off, each by its first code in
        // decimal: 0x0000 gives 0 and 0x0080 gives 128.
        EXPECT_STREQ(filter.data(), "0,128");
        run([&](UnicodeCharacterMapWindow& map) {
            EXPECT_FALSE(map.ranges_get().entry_selected_get(ascii));
            EXPECT_FALSE(map.ranges_get().entry_selected_get(latin1));
            map.drawer_get().folder_set(1, 2);
            ASSERT_EQ(map.favorites_grid_get().visible_count(), 2);
            EXPECT_EQ(map.favorites_grid_get().visible_at(0), u'A');
            EXPECT_EQ(map.favorites_grid_get().visible_at(1), u'\u00E9');
        });
    }

    TEST_F(UnicodeCharacterMapTest, OpenedForACharacterSelectsItAndChecksItsRange)
    {
        const int32_t latin1 = range_index(0x0080);
        // Leaves Latin-1 unchecked, so that the next opening, for a character of that range, has
        // something to overcome.
        run([&](UnicodeCharacterMapWindow& map) { map.ranges_get().entry_selected_set(latin1, false); });
        run(
            [&](UnicodeCharacterMapWindow& map) {
                EXPECT_TRUE(map.ranges_get().entry_selected_get(latin1));
                EXPECT_EQ(map.characters_get().selected_get(), u'\u00E9');
                EXPECT_EQ(map.drawer_get().current_get(), 0);
            },
            u'\u00E9');
    }

    TEST_F(UnicodeCharacterMapTest, BothFoldersEditOneText)
    {
        // The text is written once from each folder and read from the other: the omega goes in
        // under "Favorites" and is read in folder 0, then x goes in there and both are read back
        // in folder 1.
        run([](UnicodeCharacterMapWindow& map) {
            map.context_character_set(u'\u03A9');
            map.command(unicode_map_command::FAVORITE_TOGGLE, 0);
            map.drawer_get().folder_set(1, 2);
            map.character_insert(u'\u03A9'); // as a double click in "Favorites"
            map.drawer_get().folder_set(0, 2);
            EXPECT_EQ(map.characters_text_get().text_get(), String(u"\u03A9"));
            map.character_insert(u'x');
            map.drawer_get().folder_set(1, 2);
            EXPECT_EQ(map.favorites_text_get().text_get(), String(u"\u03A9x"));
        });
    }

    TEST_F(UnicodeCharacterMapTest, PresentOnlyFollowsTheFontsCharacters)
    {
        run([](UnicodeCharacterMapWindow& map) {
            map.show_present_get().checked_set(true, 0);
            map.checkbox_changed(&map.show_present_get(), true);
            const int32_t present = map.characters_get().visible_count();
            EXPECT_GT(present, 0);
            // The bound is the size of the unfiltered list, so an equal count would mean that the
            // font's coverage had no effect.
            EXPECT_LT(present, 57054) << "a font covers fewer than every listed code";
        });
    }

    TEST_F(UnicodeCharacterMapTest, TheEditboxsMapInsertsTheCollectedText)
    {
        DialogWindow host;
        EditboxControl* box = host.builder_get().editbox_wide_add(ROW_NEW);
        ASSERT_TRUE(host.open(nullptr, String("Host")));
        box->text_set_wide(u"ab");
        // Puts the caret between a and b, so that the final text also shows where the insertion
        // went.
        box->caret_move(1, true);
        bool ran = false;
        // Set directly and not through run, because here the editbox opens the map and INSERT, not
        // EXIT, ends it.
        g_on_start = [&](UnicodeCharacterMapWindow& map) {
            ran = true;
            ASSERT_NE(map.insert_button_get(), nullptr);
            EXPECT_FALSE(map.insert_button_get()->enabled_get()) << "nothing collected yet";
            map.character_insert(u'\u00E9');
            EXPECT_TRUE(map.insert_button_get()->enabled_get());
            map.command(unicode_map_command::INSERT, 0);
        };
        EXPECT_TRUE(unicode_character_map_insert_run(*box));
        EXPECT_TRUE(ran);
        EXPECT_EQ(box->text_get(), String(u"a\u00E9b"));
        (void)host.close(CLOSE_FORCED | CLOSE_NO_FADE);
    }

} // namespace

} // namespace unicode_character_map_test
