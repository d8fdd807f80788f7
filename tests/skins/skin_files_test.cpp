/*
 * Tests for reading, writing, switching, stepping and listing skins, and for the textures and
 * colour accessors they rest on. Most cases write a small skin text into the fixture's folder,
 * load or apply it, then read the result back through the current colours, the skin name and what
 * the fixture's host recorded, such as broadcasts, resets, load flags and errors. The current
 * colours and the skin name outlast a single load, so tests that loop over cases put both into a
 * known state first. Several expectations depend on the exact set of stock skins: Hyperborean,
 * Linen and Nocturne, with one stock texture.
 */
#include "framework/drawing/font_resource.h"
#include "framework/skins/skin_files.h"
#include "tests/skins/skin_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace skin_files_test {

namespace {

    // These are positions in the interface colour table, not colour values. They must match the
    // entries that the keys WindowBackground, WindowText and MenuBackground fill.
    constexpr int32_t WINDOW_BACKGROUND = 0;
    constexpr int32_t WINDOW_TEXT = 1;
    constexpr int32_t MENU_BACKGROUND = 25;

    // A skin of the given [Colors] lines and nothing else.
    std::string skin_with_colors(const std::string& lines)
    {
        // The text has no Meta section and no settings. Each line passed in must bring its own
        // line end, or the next key would run into its value.
        return "[Colors]\r\n" + lines;
    }

    // Every skinned entry: the first `count` black, the others not.
    std::string black_entries(int count)
    {
        std::string lines;
        int written = 0;
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
            const InterfaceColorEntry* entry = interface_color_entry_get(i);
            // Entries without a key cannot appear in a skin file. Skipping them before counting
            // makes `count` a number of written lines, not a table index.
            if (!entry->key)
                continue;
            // 1,1,1 is the nearest grey to black, so it shows that only exact black counts. With
            // count 65, the lines numbered 0 to 64 are black and the remaining 21 of 86 are not.
            lines += std::string(entry->key) + (written < count ? "=0,0,0\r\n" : "=1,1,1\r\n");
            ++written;
        }
        return lines;
    }

    TEST_F(SkinTest, SavedSkinLoadsBackEqual)
    {
        ASSERT_TRUE(skin_apply_by_name("Linen"));
        // A gradient with two further colours is set by hand, so the round trip covers quoted
        // extra fields as well as plain colours.
        colour_surface_get(MENU_BACKGROUND)
            ->parse("50,114,210;ctype=4;color2='50,114,210';color3='96,146,220'");
        std::vector<std::string> saved = all_colour_texts();
        skin_save(user("copy.skin"), true);
        EXPECT_EQ(host.ini_stores.back(), std::string(user("copy.skin").data()) + " skin");

        colours_builtin();
        // The built-in colours must differ from the saved ones, otherwise the comparison after
        // loading would pass even if the load did nothing.
        ASSERT_NE(all_colour_texts(), saved);
        ASSERT_TRUE(skin_load_narrow(user("copy.skin"), SKIN_LOAD_FULL_SKIN));
        EXPECT_EQ(all_colour_texts(), saved);
        // The fixed black and white entries are never written.
        std::string text = folder.read("user/copy.skin");
        EXPECT_EQ(text.find("=0,0,0\r\n[", 0), std::string::npos);
        // Linen's background is written with the number of its stock texture, not with the path of
        // an image file.
        EXPECT_NE(text.find(";itype=3;stock=1\r\n"), std::string::npos) << text;
    }

    TEST_F(SkinTest, EachStockSkinLoadsAsAFullSkin)
    {
        for (const char* name : { "Hyperborean", "Nocturne", "Linen" }) {
            SCOPED_TRACE(name);
            // Starting from the built-in colours keeps entries of the previous skin from hiding
            // one that this skin failed to set.
            colours_builtin();
            ASSERT_TRUE(skin_apply_by_name(name));
            EXPECT_EQ(all_colour_texts(), skin_file_texts(std::string(name) + ".skin"));
            EXPECT_EQ(skin_name(), std::string(name) + ".skin");
            EXPECT_EQ(skin_version_remembered_get(), 1);
        }
        // The textured skin's background tiles its stock texture.
        Surface* background = colour_surface_get(WINDOW_BACKGROUND);
        EXPECT_EQ(background->itype, 3);
        ASSERT_NE(background->image.get(), nullptr);
        EXPECT_EQ(background->image.get()->bitmap.width(), 32);
        EXPECT_EQ(background->image.get()->bitmap.height(), 32);
    }

    // What each combination of flags does with a damaged full skin (no WindowBackground), a missing file
    // and a partial but valid skin.
    TEST_F(SkinTest, LoadFlagMatrix)
    {
        folder.write("user/damaged.skin", skin_with_colors("WindowText=1,2,3\r\n"));
        folder.write("user/partial.skin", skin_with_colors("WindowBackground=10,20,30\r\n"));
        // One load and everything it may cause: the return value, then the side effects counted by
        // the host or seen in the colours.
        struct Row {
            const char* file;
            uint32_t flags;
            bool result;
            int resets_all;
            bool default_skin; // colours_defaults ran
            int default_fonts;
            bool text_defaulted; // WindowText (absent from partial.skin) took its default
            size_t broadcasts;
        };
        // A missing WindowBackground is an error only for a full skin: without that flag
        // damaged.skin loads and resets nothing. On failure each reset flag has its own effect:
        // other settings give one full reset, skin settings bring the default skin and one
        // broadcast, fonts give the default fonts. The startup rows show all three together, for a
        // missing file too. For the valid partial.skin the tested reset flags only default the
        // absent entry, and commit alone sends a broadcast.
        const Row rows[] = {
            { "damaged.skin", SKIN_LOAD_FULL_SKIN, false, 0, false, 0, false, 0 },
            { "damaged.skin", SKIN_LOAD_STARTUP, false, 1, true, 1, false, 1 },
            { "damaged.skin", SKIN_LOAD_FULL_SKIN | SKIN_LOAD_RESET_OTHER_SETTINGS, false, 1, false, 0, false,
                0 },
            { "damaged.skin", SKIN_LOAD_FULL_SKIN | SKIN_LOAD_RESET_SKIN_SETTINGS, false, 0, true, 0, false,
                1 },
            { "damaged.skin", SKIN_LOAD_FULL_SKIN | SKIN_LOAD_RESET_FONTS, false, 0, false, 1, false, 0 },
            { "damaged.skin", SKIN_LOAD_RESET_OTHER_SETTINGS | SKIN_LOAD_RESET_SKIN_SETTINGS, true, 0, false,
                0, false, 0 },
            { "missing.skin", SKIN_LOAD_RESET_SKIN_SETTINGS, false, 0, false, 0, false, 0 },
            { "missing.skin", SKIN_LOAD_STARTUP, false, 1, true, 1, false, 1 },
            { "partial.skin", 0, true, 0, false, 0, false, 0 },
            { "partial.skin", SKIN_LOAD_RESET_OTHER_SETTINGS, true, 0, false, 0, true, 0 },
            { "partial.skin", SKIN_LOAD_RESET_FONTS, true, 0, false, 0, true, 0 },
            { "partial.skin", SKIN_LOAD_COMMIT, true, 0, false, 0, false, 1 },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.file) + " flags " + std::to_string(row.flags));
            colours_builtin();
            // 0x123456 is not the default, which is 0, so a black WindowText after the load can
            // only mean that the default was applied.
            colour_set(WINDOW_TEXT, Color(0x123456u));
            // With the name emptied first, finding Hyperborean.skin afterwards proves that this
            // load fell back to the default skin.
            skin_name_set("");
            // Cleared after the preparation and just before the load, so the counts belong to this
            // row alone.
            host.clear();
            bool result = skin_load_narrow(user(row.file), row.flags);
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(host.resets_all, row.resets_all);
            EXPECT_EQ(skin_name() == "Hyperborean.skin", row.default_skin);
            EXPECT_EQ(host.default_fonts, row.default_fonts);
            if (std::string(row.file) == "partial.skin") {
                EXPECT_EQ(colour_surface_get(WINDOW_TEXT)->is_solid(Color(0u)), row.text_defaulted);
                // A load that succeeds hands its flags on unchanged, and exactly once.
                EXPECT_EQ(host.load_flags, std::vector<uint32_t> { row.flags });
            }
            EXPECT_EQ(host.broadcasts.size(), row.broadcasts);
        }
    }

    TEST_F(SkinTest, CommittedColoursReachSettingsIni)
    {
        ASSERT_TRUE(skin_apply_by_name("Nocturne"));
        // The file is read afresh from disk, so this checks what was stored and not the colours in
        // memory.
        INI_File settings;
        ASSERT_TRUE(settings.load(user("settings.ini"), 0));
        String value;
        ASSERT_TRUE(settings.value_get("Colors", "WindowBackground", value));
        EXPECT_STREQ(value.data(), "38,38,38");
        EXPECT_EQ(host.loaded_menu_border, "0");
        // Applying by name commits and resets the skin settings, but leaves fonts and other
        // settings alone.
        EXPECT_EQ(
            host.load_flags, std::vector<uint32_t> { SKIN_LOAD_COMMIT | SKIN_LOAD_RESET_SKIN_SETTINGS });

        // Another process reloads from settings.ini on the broadcast.
        colours_builtin();
        // The built-in colours were put back just before, so 38,38,38 can only come from
        // settings.ini.
        colours_reload();
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), "38,38,38");
    }

    TEST_F(SkinTest, SwitchingSkinsSendsOneBroadcast)
    {
        ASSERT_TRUE(skin_apply_by_name("Hyperborean"));
        // Drops what the first switch sent, so the count below covers one switch only.
        host.broadcasts.clear();
        ASSERT_TRUE(skin_apply_by_name("Nocturne"));
        EXPECT_EQ(host.broadcasts, std::vector<uint32_t> { SKIN_CHANGED_BROADCAST });
        // A skin that does not load changes nothing and tells no one.
        host.broadcasts.clear();
        EXPECT_FALSE(skin_apply_by_name("Nowhere"));
        EXPECT_TRUE(host.broadcasts.empty());
        EXPECT_EQ(skin_name(), "Nocturne.skin");
    }

    TEST_F(SkinTest, FixedEntriesKeepBlackAndWhite)
    {
        // The second line has an empty key. It must not match the entries that have no key of
        // their own.
        folder.write("user/fixed.skin", skin_with_colors("WindowBackground=1,1,1\r\n=9,9,9\r\n"));
        // The black entry is spoiled beforehand, so the load has to restore it and not merely
        // leave it untouched.
        colour_surface_get(INTERFACE_COLOR_FIXED_BLACK)->parse("200,0,0");
        ASSERT_TRUE(skin_load_narrow(user("fixed.skin"), 0));
        EXPECT_EQ(colour_rgb_get(INTERFACE_COLOR_FIXED_BLACK), 0x000000);
        EXPECT_EQ(colour_rgb_get(INTERFACE_COLOR_FIXED_WHITE), 0xFFFFFF);
    }

    // 66 of the 86 skinned entries left black means a skin that lost its colours: the default skin comes
    // back. 65 stay as read.
    TEST_F(SkinTest, SixtySixBlackEntriesBringTheDefaultSkinBack)
    {
        // Both sides of the limit are tried. WindowBackground is the first entry written, so it is
        // black in both files: at 65 it stays 0,0,0, at 66 the default skin replaces it. The load
        // reports success either way.
        for (int count : { 65, 66 }) {
            SCOPED_TRACE(count);
            colours_builtin();
            skin_name_set("");
            folder.write("user/black.skin", skin_with_colors(black_entries(count)));
            ASSERT_TRUE(skin_load_narrow(user("black.skin"), 0));
            EXPECT_EQ(colour_text(WINDOW_BACKGROUND) == "0,0,0", count == 65);
            EXPECT_EQ(skin_name() == "Hyperborean.skin", count == 66);
        }
    }

    TEST_F(SkinTest, UnchangedColoursReportNoChange)
    {
        folder.write("user/one.skin", skin_with_colors("WindowBackground=10,20,30\r\n"));
        INI_File document;
        ASSERT_TRUE(document.load(user("one.skin"), 0));
        // The return value tells whether any colour changed, not whether the file was readable:
        // the second read of the same document finds nothing to do.
        EXPECT_TRUE(skin_colours_read(document, 0));
        EXPECT_FALSE(skin_colours_read(document, 0));
        // Entries the file lacks take their defaults only under the reset flags.
        colour_set(WINDOW_TEXT, Color(0x445566u));
        // Commit is not a reset flag, so WindowText keeps 0x445566 and nothing changes. Under the
        // font reset it becomes 0, which counts as a change once; the repeat finds it already
        // there.
        EXPECT_FALSE(skin_colours_read(document, SKIN_LOAD_COMMIT));
        EXPECT_TRUE(skin_colours_read(document, SKIN_LOAD_RESET_FONTS));
        EXPECT_EQ(colour_rgb_get(WINDOW_TEXT), 0);
        EXPECT_FALSE(skin_colours_read(document, SKIN_LOAD_RESET_FONTS));
    }

    TEST_F(SkinTest, BadValuesAndMissingImagesFallBack)
    {
        // The byte order mark in front of the first section must not hide that section, or the
        // full-skin load would find no WindowBackground and fail.
        folder.write("user/bad.skin",
            "\xEF\xBB\xBF[Colors]\r\n"
            "WindowBackground=12,34,56;itype=3;imagefile='/nowhere/missing.bmp'\r\n"
            "MenuBackground=70,80,90;itype=1;stock=9999\r\n"
            "WindowText=not a colour\r\n"
            "ButtonText=999,-5,3000\r\n"
            "ButtonBackground=1,2,3;ctype=4;color2='4,5,6';itype=2;broken\r\n");
        ASSERT_TRUE(skin_load_narrow(user("bad.skin"), SKIN_LOAD_FULL_SKIN));
        // A missing image file keeps the colours and drops the image.
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), "12,34,56");
        EXPECT_EQ(colour_surface_get(WINDOW_BACKGROUND)->itype, 0);
        // An unknown stock texture is dropped and the entry keeps its own colour (black would hide the
        // black text drawn on it).
        EXPECT_TRUE(colour_surface_get(MENU_BACKGROUND)->is_solid(Color(70, 80, 90)));
        // Texts that are no colour never crash and leave a defined colour.
        EXPECT_FALSE(Color(uint32_t(colour_rgb_get(WINDOW_TEXT))).is_none());
        // Components outside 0 to 255 only have to end in some defined colour; which one is left
        // open here.
        EXPECT_FALSE(Color(uint32_t(colour_rgb_get(24))).is_none());
        // Red is the lowest byte, so the text 1,2,3 becomes 0x030201. The unfinished field at the
        // end of the line does not cost the entry its first colour.
        EXPECT_EQ(colour_rgb_get(23), 0x030201);

        for (const char* bytes : { "", "\x00\x01\x02garbage\xFF", "[Colors", "WindowBackground=1,2,3" }) {
            folder.write("user/garbage.skin", std::string(bytes, bytes[0] ? strlen(bytes) : 0));
            // The full-skin flag matters here: without it a skin lacking WindowBackground counts
            // as loaded, as the flag matrix shows.
            EXPECT_FALSE(skin_load_narrow(user("garbage.skin"), SKIN_LOAD_FULL_SKIN));
        }
    }

    TEST_F(SkinTest, TexturesAreCachedAndDamagedImagesRefused)
    {
        String texture = shared("textures/linen.bmp");
        CommandImage* first = texture_image_get(texture, false);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->cache_limit, 32);
        // The same pointer, not just an equal image, proves that the second call was answered from
        // the cache.
        EXPECT_EQ(texture_image_get(texture, true), first);
        EXPECT_EQ(texture_image_get(shared("textures/none.bmp"), true), nullptr);

        // What the image library cannot decode is refused (a bitmap whose pixels are cut short still
        // decodes, with the missing rows left empty).
        std::string bytes = folder.read("shared/textures/linen.bmp");
        // The name labels the trace and also becomes part of the file name.
        struct Case {
            const char* name;
            std::string bytes;
        };
        // 14 bytes is the length of a bitmap's file header alone, with no image description after
        // it. The last text is longer than that but lacks the bitmap signature, so length alone
        // cannot get it accepted.
        const Case cases[] = {
            { "empty", "" },
            { "header only", bytes.substr(0, 14) },
            { "not a bitmap", "PNG and more bytes than a header needs....." },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case has its own path, so a result remembered for one file cannot answer for
            // another.
            String path = user(std::string("bad-") + c.name + ".bmp");
            folder.write(std::string("user/bad-") + c.name + ".bmp", c.bytes);
            EXPECT_EQ(texture_image_get(path, false), nullptr);
        }
    }

    TEST_F(SkinTest, StockTexturesAreTheSharedTextureFiles)
    {
        // Stock textures are numbered from 1, so with one texture both 0 and 2 are out of range
        // and give null.
        EXPECT_EQ(stock_texture_count(), 1);
        EXPECT_STREQ(stock_texture_name(1), "linen");
        EXPECT_EQ(stock_texture_name(0), nullptr);
        EXPECT_EQ(stock_texture_name(2), nullptr);
        String data;
        EXPECT_TRUE(stock_texture_data(1, data));
        // The size fits a 32 by 32 bitmap at 24 bits per pixel: 54 header bytes plus 32 * 32 * 3 =
        // 3072.
        EXPECT_EQ(data.length(), 3126);
        EXPECT_FALSE(stock_texture_data(5, data));
        // A failed lookup empties the output: the string still held the 3126 bytes of the call
        // before.
        EXPECT_TRUE(data.is_empty());
    }

    TEST_F(SkinTest, VersionBump)
    {
        folder.write("user/v.skin", "[Meta]\r\nVersion=3\r\n");
        skin_version_bump(user("v.skin"));
        EXPECT_EQ(skin_version_get(user("v.skin")), 4);
        // Version 0 is not counted up, so a skin at 0 stays there however often it is bumped.
        folder.write("user/v0.skin", "[Meta]\r\nVersion=0\r\n");
        skin_version_bump(user("v0.skin"));
        EXPECT_EQ(skin_version_get(user("v0.skin")), 0);
        folder.write(
            "user/bom.skin", "\xEF\xBB\xBF[Meta]\r\nVersion=7\r\n[Colors]\r\nWindowBackground=1,2,3\r\n");
        skin_version_bump(user("bom.skin"));
        EXPECT_EQ(skin_version_get(user("bom.skin")), 8);
        // The bump rewrites a file that also holds colours; loading it as a full skin shows that
        // they survived along with the byte order mark case.
        EXPECT_TRUE(skin_load_narrow(user("bom.skin"), SKIN_LOAD_FULL_SKIN));
        // Bumping a file that does not exist must not create it.
        skin_version_bump(user("none.skin"));
        EXPECT_EQ(skin_version_get(user("none.skin")), 0);
        EXPECT_FALSE(folder.exists("user/none.skin"));
    }

    TEST_F(SkinTest, SkinPathFromName)
    {
        // The name is trimmed first, so blanks alone give an empty path. A bare name gets the
        // shared folder and .skin, a name with an extension keeps it, and a full path is returned
        // as it is.
        EXPECT_STREQ(skin_path_from_name("  ").data(), "");
        EXPECT_EQ(std::string(skin_path_from_name(" Nocturne ").data()), folder.at("shared/Nocturne.skin"));
        EXPECT_EQ(std::string(skin_path_from_name("Old.theme").data()), folder.at("shared/Old.theme"));
        EXPECT_EQ(std::string(skin_path_from_name(folder.at("user/x.skin").c_str()).data()),
            folder.at("user/x.skin"));
    }

    // The step wraps around the stock skins sorted by name; a current skin missing from the list steps to
    // the first going forward and to the last going back.
    TEST_F(SkinTest, StepWrapsAroundTheSortedList)
    {
        struct Row {
            const char* current;
            int32_t direction;
            const char* expected;
        };
        // The order is Hyperborean, Linen, Nocturne. The row nocturne.SKIN shows that the current
        // skin is found regardless of case: a case-sensitive search would treat it as missing, and
        // stepping back would then give Nocturne instead of Linen.
        const Row rows[] = {
            { "Hyperborean.skin", 1, "Linen.skin" },
            { "Linen.skin", 1, "Nocturne.skin" },
            { "Nocturne.skin", 1, "Hyperborean.skin" },
            { "Hyperborean.skin", -1, "Nocturne.skin" },
            { "nocturne.SKIN", -1, "Linen.skin" },
            { "Gone.skin", 1, "Hyperborean.skin" },
            { "Gone.skin", -1, "Nocturne.skin" },
            { "", 1, "Hyperborean.skin" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.current) + " " + std::to_string(row.direction));
            skin_name_set(row.current);
            // The host is not cleared between rows, so the count is compared with its value just
            // before the step.
            int discards = host.input_discards;
            skin_step(row.direction);
            EXPECT_EQ(skin_name(), row.expected);
            EXPECT_EQ(host.input_discards, discards + 1);
        }
    }

    TEST_F(SkinTest, StepNeedsTwoSkins)
    {
        // Only Hyperborean remains. Wrapping around to itself would apply it again, and the
        // missing broadcast shows that this does not happen.
        std::filesystem::remove(folder.at("shared/Linen.skin"));
        std::filesystem::remove(folder.at("shared/Nocturne.skin"));
        skin_name_set("Hyperborean.skin");
        skin_step(1);
        EXPECT_TRUE(host.broadcasts.empty());
    }

    // Flattens the menu calls into one list of texts in call order, with the command number after
    // each text, so a whole menu can be compared at once.
    class RecordingMenu : public SkinsMenu {
    public:
        void item_append(const String& text, int32_t command) override
        {
            items.push_back(std::string(text.data()) + " " + std::to_string(command));
        }
        void separator_append() override { items.push_back("-"); }
        SkinsMenu* submenu_append(const String& text, int32_t command) override
        {
            items.push_back(std::string(text.data()) + " > " + std::to_string(command));
            // The submenu is this same object, so its items follow the submenu's own line in the
            // one list.
            return this;
        }
        std::vector<std::string> items;
    };

    TEST_F(SkinTest, MenuListsSkinsSortedThenTheSteps)
    {
        // The lower-case name checks that sorting ignores case: in plain byte order aurora would
        // come after Nocturne.
        folder.write("shared/aurora.skin", skin_with_colors("WindowBackground=1,2,3\r\n"));
        folder.write("shared/not a skin.ini", "");
        RecordingMenu menu;
        skins_submenu_insert(menu, "&Skins");
        // Skin items are numbered from 13000 by their place in the sorted list, so adding a skin
        // shifts the numbers after it. The file with the .ini ending is left out.
        const std::vector<std::string> expected = {
            "&Skins > 11220",
            "aurora 13000",
            "Hyperborean 13001",
            "Linen 13002",
            "Nocturne 13003",
            "-",
            "Next skin\tCtrl+F11 11098",
            "Previous skin\tCtrl+F12 11099",
        };
        EXPECT_EQ(menu.items, expected);

        // The skin of each item, as the menu lists them.
        EXPECT_EQ(std::string(skins_menu_skin_name(13000).data()), "aurora");
        EXPECT_EQ(std::string(skins_menu_skin_name(13003).data()), "Nocturne");
        // Four skins take 13000 to 13003. The numbers on either side of that range give an empty
        // name.
        EXPECT_TRUE(skins_menu_skin_name(13004).is_empty());
        EXPECT_TRUE(skins_menu_skin_name(12999).is_empty());

        // The commands of the menu.
        EXPECT_TRUE(skins_menu_command(13002, "Linen"));
        EXPECT_EQ(skin_name(), "Linen.skin");
        EXPECT_TRUE(skins_menu_command(11098, ""));
        EXPECT_EQ(skin_name(), "Nocturne.skin");
        EXPECT_TRUE(skins_menu_command(11099, ""));
        EXPECT_EQ(skin_name(), "Linen.skin");
        // True means that the command belonged to this menu, not that the skin loaded. The failure
        // is reported through the host, while 12999 is not a menu command and returns false.
        EXPECT_TRUE(skins_menu_command(13001, "Vanished"));
        EXPECT_EQ(host.errors, std::vector<std::string> { "Failed to import skin \"Vanished\"." });
        EXPECT_FALSE(skins_menu_command(12999, "Linen"));
    }

    TEST_F(SkinTest, EmptyFolderGivesNoMenu)
    {
        std::filesystem::remove_all(folder.at("shared"));
        RecordingMenu menu;
        // With no skins there are no step commands and no separator either.
        skins_menu_fill(menu);
        EXPECT_TRUE(menu.items.empty());
    }

    TEST_F(SkinTest, DefaultsFallBackToTheBuiltInSkinThenTheTable)
    {
        std::filesystem::remove(folder.at("shared/Hyperborean.skin"));
        // A colour that no default uses here, so 240,240,240 must have come from the fallback.
        colour_set(WINDOW_BACKGROUND, Color(0x010203u));
        colours_defaults();
        EXPECT_EQ(colour_text(WINDOW_BACKGROUND), "240,240,240");
        EXPECT_FALSE(builtin_skin_text().is_empty());
        EXPECT_EQ(host.loaded_menu_border, "1");
    }

    TEST_F(SkinTest, ColourAccessors)
    {
        // Valid indices run from 0 to 87. Outside them the getters return null or -1, while
        // colour_plain_only answers true.
        EXPECT_FALSE(colour_index_valid(88));
        EXPECT_FALSE(colour_index_valid(-1));
        EXPECT_EQ(colour_surface_get(88), nullptr);
        EXPECT_EQ(colour_rgb_get(-1), -1);
        EXPECT_EQ(colour_default_get(88), -1);
        EXPECT_EQ(colour_name_get(58), nullptr);
        EXPECT_TRUE(colour_plain_only(88));
        EXPECT_FALSE(colour_plain_only(0));
        EXPECT_TRUE(colour_plain_only(1));
        // -1 also marks a valid entry that has no system colour, so callers must check for it
        // before using the value as a colour.
        EXPECT_EQ(colour_system_get(8), -1);

        String name;
        EXPECT_FALSE(colour_name_text(59, name));
        ASSERT_TRUE(colour_name_text(5, name));
        EXPECT_STREQ(name.data(), "Window Caption Background-Inactive");
        ASSERT_TRUE(colour_name_text(10, name));
        EXPECT_STREQ(name.data(), "Highlight/Simple Background");

        // The drawing layer reads and sets the current colours here.
        colour_set(WINDOW_TEXT, Color(0x0000FFu));
        // The drawing layer's functions and the skin layer's work on the same colours: a value set
        // through one side is read back through the other, in both directions.
        EXPECT_EQ(interface_color_get(WINDOW_TEXT), Color(0x0000FFu));
        EXPECT_TRUE(interface_color_set(WINDOW_TEXT, Color(0x00FF00u)));
        EXPECT_EQ(colour_text(WINDOW_TEXT), "0,255,0");
        colours_from_system();
        EXPECT_EQ(colour_rgb_get(WINDOW_BACKGROUND), colour_system_get(WINDOW_BACKGROUND));
    }

    // The familiar face is an installed face of this system's list, or "Arial" when none of them is.
    TEST_F(SkinTest, FamiliarFaceIsAnInstalledFaceOfTheList)
    {
        String face = familiar_face_list_get();
        const std::vector<std::string> listed
            = { "Segoe UI", "Calibri", "Tahoma", "Arial", "Verdana", "MS Sans Serif" };
        EXPECT_NE(std::find(listed.begin(), listed.end(), std::string(face.data())), listed.end())
            << face.data();
        // Arial is accepted without asking whether it is installed, so the test also passes on a
        // system that has none of the listed fonts.
        EXPECT_TRUE(face.equals(String("Arial")) || font_installed(face)) << face.data();
    }

} // namespace

} // namespace skin_files_test
