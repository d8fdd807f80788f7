// The main window's toolbar without a window: its items in their order, the pictures behind them, the
// states the command conditions give them; and the Song Table search that quick search runs.

#include "app/library/song_text.h"
#include "app/main_window/command_images.h"
#include "app/main_window/main_commands.h"
#include "app/main_window/main_toolbar.h"
#include "app/main_window/song_search.h"
#include "framework/dialogs/bars/toolbar.h"
#include "framework/dialogs/text/search_spec.h"
#include "framework/drawing/command_image.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace main_toolbar_test {

namespace {

    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // The captions of the items shown at first, group captions as "[Playlist: ]", in display order.
    std::vector<std::string> shown_items(const Toolbar& toolbar)
    {
        std::vector<std::string> out;
        for (int32_t index : toolbar.display_order()) {
            const ToolItem* item = toolbar.item_at(index);
            if (item->flags & ToolItem::HIDDEN)
                continue;
            out.push_back(
                item->kind == ToolItem::KIND_TEXT ? "[" + text_of(item->text) + "]" : text_of(item->caption));
        }
        return out;
    }

    TEST(MainToolbar, ShownItemsInTheirOrderWithGroupCaptions)
    {
        Toolbar toolbar;
        const int32_t added = main_toolbar_fill(toolbar);
        const std::vector<std::string> expected = { "Create Project", "Open Project", "Save Project",
            "[Playlist: ]", "Generate", "Play", "Generate/Play/Save", "[Search: ]", "Search",
            "Search and Replace", "Search/Next", "[Tools: ]", "Artist Stats", "Find All Songs", "Play Album",
            "Play Fresh Song", "Play Unrated Song", "Rename/Move Folder", "[Server: ]", "Wake", "Shutdown",
            "Mute", "Volume", "Remote", "Help" };
        EXPECT_EQ(shown_items(toolbar), expected);
        // Every command item got its picture (the toolbar leaves out a command without one) and the five
        // group captions are there ("Song: " hidden, as all of its items are). The caption, the key text
        // and the picture are the command's.
        const int32_t commands = int32_t(main_toolbar_entries().size());
        EXPECT_EQ(added, commands + 5);
        for (const MainToolbarEntry& entry : main_toolbar_entries()) {
            if (entry.id == 0)
                continue;
            const MainCommand* command = main_command_find(entry.id);
            ASSERT_NE(command, nullptr) << entry.id;
            const int32_t index = toolbar.item_find(entry.id);
            ASSERT_GE(index, 0) << command->caption;
            const ToolItem* item = toolbar.item_at(index);
            EXPECT_EQ(text_of(item->caption), command->caption);
            EXPECT_EQ(text_of(item->title), entry.balloon) << command->caption;
            EXPECT_EQ(text_of(item->help), command->keys) << command->caption;
            EXPECT_EQ((item->flags & ToolItem::HIDDEN) == 0, entry.shown) << command->caption;
            ASSERT_TRUE(item->image) << command->caption;
            EXPECT_FALSE(item->image->is_empty()) << command->caption;
        }
        // The short caption is the label, its line break kept for two lines; Mute has none; Remote is a
        // toggle.
        EXPECT_EQ(text_of(toolbar.item_at(toolbar.item_find(1075))->label), "Generate,\nPlay, Save");
        EXPECT_EQ(text_of(toolbar.item_at(toolbar.item_find(1053))->help), "Alt+Delete");
        EXPECT_TRUE(toolbar.item_at(toolbar.item_find(main_toolbar::MUTE))->flags & ToolItem::NO_LABEL);
        EXPECT_EQ(toolbar.item_at(toolbar.item_find(main_toolbar::REMOTE))->group, ToolItem::GROUP_TOGGLE);
    }

    TEST(MainToolbar, StatesFollowTheConditions)
    {
        Toolbar toolbar;
        main_toolbar_fill(toolbar);
        struct Case {
            const char* name;
            CommandConditions conditions;
            std::set<int32_t> disabled;
        };
        const std::set<int32_t> need_songs = { 1007, 1075, 1131, 1168, 1172, 1017, 1015, 1016, 1019, 1057,
            1021, 1089, 1022, 1115, 1081, 1117, 1093, 1065, 1045, 1114, 1083, 1087 };
        std::set<int32_t> closed = { 11375, 11158, 11376, 1027, 1063, 1055, 1097, 1079, 1095, 1039, 1127,
            1128, 1112, 1035, 1023, 1005, 1069, 1071, 1073, 1077, 1152, 1126 };
        closed.insert(need_songs.begin(), need_songs.end());
        std::set<int32_t> empty_table = need_songs;
        empty_table.insert({ 1005, 1069, 1071, 1073, 1077, 1152, 1126 });
        const std::vector<Case> cases = {
            { "no project", CommandConditions {}, closed },
            { "an empty Song Table", CommandConditions { true, false, false, false, false }, empty_table },
            { "everything there", CommandConditions { true, true, true, true, true }, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            main_toolbar_states_apply(toolbar, c.conditions, false);
            std::set<int32_t> disabled;
            for (int32_t i = 0; i < toolbar.item_count(); ++i) {
                const ToolItem* item = toolbar.item_at(i);
                if (item->command > 0 && (item->flags & ToolItem::DISABLED))
                    disabled.insert(item->command);
            }
            EXPECT_EQ(disabled, c.disabled);
        }
        main_toolbar_states_apply(toolbar, CommandConditions {}, true);
        EXPECT_TRUE(toolbar.item_checked(main_toolbar::REMOTE));
        main_toolbar_states_apply(toolbar, CommandConditions {}, false);
        EXPECT_FALSE(toolbar.item_checked(main_toolbar::REMOTE));
    }

    TEST(CommandImages, EveryPictureACommandNamesIsDrawn)
    {
        app_images_load();
        for (const MainCommand& command : main_commands()) {
            if (command.image != 0) {
                EXPECT_TRUE(app_image_exists(command.image)) << command.caption;
            }
        }
        // The same number gives the same shared picture; a number without one gives an empty picture.
        EXPECT_EQ(app_image_get(1007).get(), app_image_get(1007).get());
        EXPECT_TRUE(app_image_get(1002)->is_empty());
        const std::shared_ptr<CommandImage> play = app_image_get(1009);
        ASSERT_FALSE(play->is_empty());
        EXPECT_EQ(play->bitmap.width(), 32);
    }

    // ---- Song Table search ----

    struct Row {
        const char16_t* text;
        bool hidden;
    };

    SongSearchRows rows_of(const std::vector<Row>& rows)
    {
        SongSearchRows out;
        out.count = int32_t(rows.size());
        out.text = [rows](int32_t i) { return wide_string(rows[size_t(i)].text); };
        out.hidden = [rows](int32_t i) { return rows[size_t(i)].hidden; };
        return out;
    }

    TEST(SongSearch, FindsTheNextVisibleMatchingRow)
    {
        const std::vector<Row> table = {
            { u"/m/Abba/Gold/1 Dancing Queen.mp3", false }, // 0
            { u"/m/Beatles/Help/2 Yesterday.flac", false }, // 1
            { u"/m/Abba/Arrival/3 Knowing Me.mp3", true }, // 2 hidden
            { u"/m/Queen/Jazz/4 Don't Stop Me Now.mp3", false }, // 3
            { u"/m/Beatles/Abbey Road/1 Come Together.flac", false }, // 4
            { u"/m/Ünal/Yol/1 Çiçek.mp3", false }, // 5
        };
        const SongSearchRows rows = rows_of(table);
        struct Case {
            const char16_t* text;
            int32_t current;
            int32_t step;
            int32_t expected;
        };
        const std::vector<Case> cases = {
            { u"queen", -1, 1, 0 }, // ignores case, from before the first row
            { u"queen", 0, 1, 3 }, // the row after the current one
            { u"queen", 3, 1, 0 }, // wraps around
            { u"abba", 0, 1, 0 }, // passes the hidden row 2 ("Abbey" is no match) and comes round again
            { u"Knowing", -1, 1, -1 }, // only in a hidden row
            { u"beatles", 4, -1, 1 }, // backwards
            { u"beatles", 1, -1, 4 }, // backwards, wrapping
            { u"yesterday", 1, 1, 1 }, // the only match is the current row itself
            { u"çiçek", -1, 1, 5 }, // beyond ASCII
            { u"nothing", -1, 1, -1 }, { u"", -1, 1, -1 }, // an empty request finds nothing
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(utf8_from_wide(wide_string(c.text)).c_str()) + " from "
                + std::to_string(c.current));
            SearchSpec spec;
            spec.search_text_set_wide(wide_string(c.text));
            EXPECT_EQ(song_search_next(spec, rows, c.current, c.step), c.expected);
        }
        SearchSpec spec;
        spec.search_text_set_wide(wide_string(u"queen"));
        EXPECT_EQ(song_search_next(spec, SongSearchRows {}, -1, 1), -1) << "an empty table";
        spec.case_sensitive = true;
        EXPECT_EQ(song_search_next(spec, rows, -1, 1), -1) << "case-sensitive: only \"Queen\" is there";
        spec.search_text_set_wide(wide_string(u"Queen"));
        EXPECT_EQ(song_search_next(spec, rows, -1, 1), 0);
    }

    TEST(SongSearch, BlankTexts)
    {
        for (const char16_t* text : { u"", u" ", u" \t\r\n" })
            EXPECT_TRUE(song_search_text_is_blank(wide_string(text)));
        EXPECT_FALSE(song_search_text_is_blank(wide_string(u" a ")));
    }

} // namespace

} // namespace main_toolbar_test
