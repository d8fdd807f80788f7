// Menus: building, mnemonics, lookups and changes by id, radio groups, removal with renumbering,
// sorting, deep copies, the recent-items section and the stock options.

#include "framework/core/code_page.h"
#include "framework/drawing/command_image.h"
#include "framework/platform/product_identity.h"
#include "framework/window/menu.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace menu_test {

namespace {

    // The length is passed along with the pointer, so the comparison covers the whole text and not
    // just the part before a zero byte.
    std::string narrow_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }
    std::u16string wide_of(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }
    // Goes through a zero-terminated pointer, so a text with a zero unit inside would be cut
    // there.
    String wide(const std::u16string& text)
    {
        return String(text.c_str());
    }

    // Lists the menu's own options in order without entering submenus. A separator shows up as 0,
    // which lets a test check its position together with the ids.
    std::vector<int32_t> ids_of(Menu& menu)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < menu.count(); ++i)
            ids.push_back(menu.option_get(i)->command_id);
        return ids;
    }

    // The counterpart of ids_of for the narrow texts, where a separator appears as an empty
    // string.
    std::vector<std::string> texts_of(Menu& menu)
    {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < menu.count(); ++i)
            texts.push_back(narrow_of(menu.option_get(i)->text));
        return texts;
    }

    TEST(Menu, SeparatorIsNotAddedTwice)
    {
        Menu menu;
        menu.separator_add();
        // A separator directly after another one is dropped. The first is accepted even in a menu
        // without options, and is_empty still reports such a menu as empty.
        menu.separator_add();
        EXPECT_EQ(menu.count(), 1);
        EXPECT_TRUE(menu.is_empty());
        menu.option_add("Open", 10, nullptr, 0);
        // This one is added because an option now stands between it and the first separator,
        // giving separator, option, separator.
        menu.separator_add();
        menu.separator_add();
        EXPECT_EQ(menu.count(), 3);
        EXPECT_EQ(menu.last_separator_index(), 2);
        EXPECT_FALSE(menu.is_empty());
        EXPECT_TRUE(menu.is_separator(0));
        EXPECT_FALSE(menu.is_selectable(0));
        EXPECT_TRUE(menu.is_selectable(1));
        // Disabling goes by command id while the queries go by index: id 10 is the option at index
        // 1.
        menu.option_enable(10, false);
        EXPECT_FALSE(menu.is_selectable(1));
        // An index past the end is answered with false instead of being an error.
        EXPECT_FALSE(menu.is_separator(7));
        // An option that only holds a submenu is no separator.
        Menu holder;
        holder.submenu_add("", nullptr, 5);
        EXPECT_FALSE(holder.is_separator(0));
    }

    TEST(Menu, TitleMnemonics)
    {
        // A doubled marker stands for one literal ampersand and gives no mnemonic, a single one
        // marks the next character, and one at the very end is dropped. Letters are stored in
        // upper case, so "e&xit" gives 'X'. The byte 0xE9 after a marker gives no mnemonic, though
        // the marker still disappears from the shown text.
        const struct {
            const char* title;
            char mnemonic;
            const char* shown;
        } cases[] = {
            { "Save && &Exit", 'E', "Save & Exit" },
            { "Save && Exit", 0, "Save & Exit" },
            { "&&&&", 0, "&&" },
            { "&File", 'F', "File" },
            { "e&xit", 'X', "exit" },
            { "&1 Recent", '1', "1 Recent" },
            { "Trailing&", 0, "Trailing" },
            { "", 0, "" },
            { "&\xE9t\xE9", 0, "\xE9t\xE9" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            Menu menu;
            int dummy = 0;
            // No control is created: the address of the int serves only as a recognisable pointer
            // value to compare with.
            menu.title_set(c.title, reinterpret_cast<Control*>(&dummy));
            EXPECT_EQ(menu.mnemonic, c.mnemonic);
            EXPECT_EQ(menu.owner_control, reinterpret_cast<Control*>(&dummy));
            EXPECT_EQ(narrow_of(menu_title_display_text(c.title)), c.shown);
        }
    }

    // Group 1 holds the values 1, 2 and 3 bound to a variable; group 2 one option that must never change.
    class RadioMenu : public ::testing::Test {
    protected:
        // "Two" and "Other" share the value 2 in different groups, so checking 2 in group 1 shows
        // that the group is respected. "Other" is checked by hand beforehand, and "Plain" belongs
        // to no group; neither may change in these tests.
        void SetUp() override
        {
            menu.radio_variable = &variable;
            menu.radio_option_add("One", 1, 1, 0);
            menu.radio_option_add("Two", 2, 1, 0);
            menu.radio_option_add("Three", 3, 1, 0);
            menu.radio_option_add("Other", 2, 2, 0)->flags |= MENU_OPTION_CHECKED;
            menu.option_add("Plain", 40, nullptr, 0);
        }
        // One entry per option in the order added: One, Two, Three, Other, Plain. It asks
        // Menu::option_checked, the same question for radio options and plain ones.
        std::vector<bool> checks()
        {
            std::vector<bool> result;
            for (int32_t i = 0; i < menu.count(); ++i)
                result.push_back(Menu::option_checked(*menu.option_get(i)));
            return result;
        }
        Menu menu;
        // No option has the value 77, so any write to the variable can be seen.
        int32_t variable = 77;
    };

    TEST_F(RadioMenu, MatchingValueChecksOneAndSetsTheVariable)
    {
        EXPECT_TRUE(menu.radio_check(2, 1, false));
        EXPECT_EQ(variable, 2);
        EXPECT_EQ(checks(), (std::vector<bool> { false, true, false, true, false }));
        // Checking another value moves the mark: the earlier option of the group is cleared in the
        // same call.
        EXPECT_TRUE(menu.radio_check(3, 1, false));
        EXPECT_EQ(checks(), (std::vector<bool> { false, false, true, true, false }));
    }

    TEST_F(RadioMenu, MissingValueClearsTheGroupAndKeepsTheVariable)
    {
        ASSERT_TRUE(menu.radio_check(1, 1, false));
        // The successful check above has written 1, so the variable is set back to 77 to make a
        // write by the failing call visible.
        variable = 77;
        // No option of group 1 has the value 9, so the call reports false. The group still loses
        // its check, while group 2 keeps its own.
        EXPECT_FALSE(menu.radio_check(9, 1, false));
        EXPECT_EQ(variable, 77);
        EXPECT_EQ(checks(), (std::vector<bool> { false, false, false, true, false }));
    }

    TEST(Menu, RadioSubmenuBindsTheVariableAndIsSearchedRecursively)
    {
        Menu menu;
        int32_t level = 20;
        // The entry with the empty caption ends the list, so "Never" after it is not added and the
        // submenu has three options.
        const MenuRadioChoice choices[]
            = { { "Low", 10 }, { "Middle", 20 }, { "High", 30 }, { "", 99 }, { "Never", 40 } };
        Menu* sub = menu.radio_submenu_add("&Level", &level, 500, nullptr, choices);
        ASSERT_EQ(sub->count(), 3);
        EXPECT_EQ(sub->command_id, 500);
        EXPECT_EQ(sub->radio_variable, &level);
        EXPECT_EQ(sub->option_get(0)->command_id, 500);
        EXPECT_EQ(sub->option_get(0)->kind, MENU_OPTION_KIND_COMMAND);
        // The check comes from the variable's value at the time of building: level is 20, so
        // "Middle" starts checked.
        EXPECT_TRUE(sub->option_get(1)->is_checked());
        EXPECT_FALSE(sub->option_get(0)->is_checked());
        // Without recursion the option holding the submenu is no radio option: nothing matches.
        EXPECT_FALSE(menu.radio_check(30, 0, false));
        EXPECT_TRUE(sub->option_get(1)->is_checked());
        // With recursion the search enters the submenu, and the variable written is the one bound
        // to that submenu, not to the outer menu.
        EXPECT_TRUE(menu.radio_check(30, 0, true));
        EXPECT_EQ(level, 30);
        EXPECT_TRUE(sub->option_get(2)->is_checked());
        EXPECT_FALSE(sub->option_get(1)->is_checked());
        // A radio option with flag 0x80 is also a command with its value as id.
        MenuOption* command = menu.radio_option_add("Cmd", 12, 3, MENU_OPTION_RADIO_COMMAND);
        EXPECT_EQ(command->command_id, 12);
        EXPECT_EQ(command->kind, MENU_OPTION_KIND_COMMAND);
        // The same value without the flag leaves the command id at 0, so the value alone does not
        // make the option a command.
        EXPECT_EQ(menu.radio_option_add("Plain", 12, 3, 0)->command_id, 0);
    }

    TEST(Menu, ChecksHonourBoundVariablesAndTheInverseFlag)
    {
        Menu menu;
        bool shown = false;
        bool hidden = false;
        menu.check_option_add("Shown", 1, &shown, 0);
        menu.check_option_add("Hidden", 2, &hidden, MENU_OPTION_INVERSE);
        // This option has no variable, so its state has to be kept in its own MENU_OPTION_CHECKED
        // flag, as tested further down.
        MenuOption* plain = menu.check_option_add_plain("Plain", 3);
        EXPECT_EQ(plain->flags, MENU_OPTION_CHECK);
        EXPECT_TRUE(menu.option_check(1, true));
        EXPECT_TRUE(shown);
        // Checking an inverse option writes false to its variable, and reading it back turns false
        // into checked again.
        EXPECT_TRUE(menu.option_check(2, true));
        EXPECT_FALSE(hidden); // the bound value is the inverse of the shown check
        EXPECT_TRUE(Menu::option_checked(*menu.option_get(1)));
        EXPECT_TRUE(menu.option_check(3, true));
        EXPECT_TRUE(plain->flags & MENU_OPTION_CHECKED);
        // No option has the id 4, which the call reports by returning false.
        EXPECT_FALSE(menu.option_check(4, true));
    }

    TEST(Menu, RemovingARenumberingOptionLowersTheIdsUpToTheSeparator)
    {
        Menu menu;
        menu.option_add("A", 100, nullptr, 0);
        menu.option_add("B", 101, nullptr, MENU_OPTION_RENUMBER_NEXT);
        menu.option_add("C", 102, nullptr, 0);
        menu.option_add("D", 103, nullptr, 0);
        menu.separator_add();
        menu.option_add("E", 104, nullptr, 0);
        // Removing 101 closes the gap behind it: "C" goes from 102 to 101 and "D" from 103 to 102.
        // The separator ends the run, so "E" keeps 104. Code that keeps such ids elsewhere must
        // expect them to shift.
        ASSERT_TRUE(menu.option_remove_id(101));
        EXPECT_EQ(ids_of(menu), (std::vector<int32_t> { 100, 101, 102, 0, 104 }));
        EXPECT_EQ(texts_of(menu), (std::vector<std::string> { "A", "C", "D", "", "E" }));
        // Without the flag nothing is renumbered.
        ASSERT_TRUE(menu.option_remove(0));
        EXPECT_EQ(ids_of(menu), (std::vector<int32_t> { 101, 102, 0, 104 }));
        // Four options are left, so index 9 is out of range. Both ways of removing report a miss
        // with false and change nothing.
        EXPECT_FALSE(menu.option_remove(9));
        EXPECT_FALSE(menu.option_remove_id(555));
    }

    TEST(Menu, SortByIdRangeIgnoresCaseFollowsTheIndexAndRenumbers)
    {
        Menu menu;
        menu.option_add("aaa outside", 50, nullptr, 0);
        menu.option_add("delta", 10, nullptr, 0);
        menu.option_add("Alpha", 11, nullptr, 0);
        menu.option_add("charlie", 12, nullptr, 0);
        menu.option_add("Bravo", 13, nullptr, 0);
        menu.option_add("zzz outside", 60, nullptr, 0);
        // Follows the option at this index through the sort, so a selection kept as an index stays
        // on the same option.
        int32_t current = 1; // "delta"
        // The limits may come in either order. Only the options with ids 10 to 13 are arranged,
        // and those outside keep their places at the two ends. "delta" moves from index 1 to 4,
        // and with the last argument false each option takes its id along.
        menu.sort(13, 10, &current, false);
        EXPECT_EQ(texts_of(menu),
            (std::vector<std::string> {
                "aaa outside", "Alpha", "Bravo", "charlie", "delta", "zzz outside" }));
        EXPECT_EQ(current, 4);
        EXPECT_EQ(ids_of(menu), (std::vector<int32_t> { 50, 11, 13, 12, 10, 60 }));
        // The texts are already in order, so nothing moves, but the ids are now handed out upwards
        // from the lower limit. A null index pointer is accepted when there is nothing to follow.
        menu.sort(10, 13, nullptr, true);
        EXPECT_EQ(ids_of(menu), (std::vector<int32_t> { 50, 10, 11, 12, 13, 60 }));
    }

    TEST(Menu, OptionsSortIsCaseSensitiveAndLastGroupSortStartsAfterTheSeparator)
    {
        Menu menu;
        menu.option_add("b", 1, nullptr, 0);
        menu.option_add("B", 2, nullptr, 0);
        menu.option_add("a", 3, nullptr, 0);
        // Upper-case letters come before lower-case ones by character code, so "B" precedes "a"
        // here, unlike in Menu::sort.
        menu.options_sort_all();
        EXPECT_EQ(texts_of(menu), (std::vector<std::string> { "B", "a", "b" }));
        menu.separator_add();
        menu.option_add("z", 4, nullptr, 0);
        menu.option_add("y", 5, nullptr, 0);
        // Only "z" and "y" behind the last separator are exchanged; the group before it stays as
        // it is.
        menu.last_group_sort();
        EXPECT_EQ(texts_of(menu), (std::vector<std::string> { "B", "a", "b", "", "y", "z" }));
        menu.options_sort(-5, 0); // fewer than two options: nothing
        // The range becomes 2 to 5 and holds "b", the separator, "y" and "z". A separator inside
        // the range is sorted like any option, so it moves in front of "b" and the groups change.
        menu.options_sort(2, 99); // clamped: the separator (empty text) sorts first
        EXPECT_EQ(texts_of(menu), (std::vector<std::string> { "B", "a", "", "b", "y", "z" }));
    }

    TEST(Menu, CopiesAreDeepAndLiveMenusAreTracked)
    {
        // Held by pointer so that the menu can be destroyed in the middle of the test while its
        // copies live on.
        auto original = std::make_unique<Menu>();
        Menu* sub = original->submenu_add("&Tools", nullptr, 700);
        sub->option_add("Deep", 701, nullptr, 0);
        // The copy gets a submenu of its own with the same id and mnemonic, so a change made
        // through one tree must not show in the other.
        Menu copy(*original);
        ASSERT_EQ(copy.count(), 1);
        Menu* copied_sub = copy.option_get(0)->submenu.get();
        ASSERT_NE(copied_sub, nullptr);
        EXPECT_NE(copied_sub, sub);
        EXPECT_EQ(copied_sub->command_id, 700);
        EXPECT_EQ(copied_sub->mnemonic, 'T');
        copied_sub->option_get(0)->text_set("Changed");
        EXPECT_EQ(narrow_of(sub->option_get(0)->text), "Deep");

        Menu appended;
        // Copying a single option into another menu duplicates its submenu as well, since each
        // option owns the submenu it holds.
        appended.option_copy_add(*original->option_get(0));
        EXPECT_NE(appended.option_get(0)->submenu.get(), sub);
        EXPECT_EQ(appended.option_get(0)->submenu->count(), 1);

        // Taking the contents of one's own submenu.
        Menu outer;
        outer.submenu_add("Inner", nullptr, 710)->option_add("Leaf", 711, nullptr, 0);
        // The source belongs to an option of the target, so an assignment that cleared the target
        // first would destroy what it is about to copy. Afterwards the outer menu has the inner
        // one's id, 710, and its single leaf.
        outer = *outer.option_get(0)->submenu.get();
        EXPECT_EQ(outer.command_id, 710);
        ASSERT_EQ(outer.count(), 1);
        EXPECT_EQ(narrow_of(outer.option_get(0)->text), "Leaf");

        EXPECT_TRUE(Menu::is_valid(sub));
        EXPECT_TRUE(Menu::is_valid(copied_sub));
        // Only the address is kept. The menu behind it is destroyed by the reset, so is_valid has
        // to answer from its record of live menus without reading through the pointer.
        const Menu* gone = original.get();
        original.reset();
        EXPECT_FALSE(Menu::is_valid(gone));
        // The submenu died together with the option that owned it, while copied_sub belongs to the
        // copy and remains valid.
        EXPECT_FALSE(Menu::is_valid(sub));
        EXPECT_TRUE(Menu::is_valid(copied_sub));
        EXPECT_FALSE(Menu::is_valid(nullptr));
    }

    TEST(Menu, LookupsSearchSubmenusDepthFirst)
    {
        MenuBar bar;
        Menu* file = bar.menu_add("&File", nullptr);
        file->option_add("Open", 1, nullptr, 0);
        Menu* sub = file->submenu_add("More", nullptr, 900);
        sub->option_add("Deep", 2, nullptr, 0);
        // Uses id 2 a second time on purpose, after the submenu, so that the search order decides
        // which option is found.
        file->option_add("Later", 2, nullptr, 0);
        Menu* edit = bar.menu_add("&Edit", nullptr);
        edit->option_add("Copy", 3, nullptr, 0);
        // The window menu is appended behind the others, which makes its index 2 and brings its
        // own id and mnemonic.
        Menu* window = bar.window_menu_add();
        EXPECT_EQ(window->command_id, COMMAND_WINDOW_MENU);
        EXPECT_EQ(window->mnemonic, 'W');

        Menu* holder = nullptr;
        int32_t index = -1;
        // The holder is the menu that directly contains the option, and the index counts within
        // that holder: 0 in the submenu, not a position in the file menu.
        MenuOption* found = file->option_find(2, &holder, &index);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(narrow_of(found->text), "Deep"); // the submenu comes before the later option
        EXPECT_EQ(holder, sub);
        EXPECT_EQ(index, 0);
        // index_of looks only at the menu's own options, so it passes over "Deep" and finds
        // "Later" at index 2.
        EXPECT_EQ(file->index_of(2), 2);
        EXPECT_EQ(file->index_of(7), -1);
        // For a submenu, the holder is the menu with the option that opens it: the file menu, at
        // index 1.
        ASSERT_NE(file->submenu_find(900, &holder, &index), nullptr);
        EXPECT_EQ(holder, file);
        EXPECT_EQ(index, 1);
        // The bar searches its menus in turn, and the index pointer may be null when the caller
        // does not need the position.
        ASSERT_NE(bar.option_find(3, &holder, nullptr), nullptr);
        EXPECT_EQ(holder, edit);
        EXPECT_TRUE(bar.option_enable(3, false));
        EXPECT_TRUE(edit->option_get(0)->flags & MENU_OPTION_DISABLED);
        EXPECT_FALSE(bar.option_enable(99, false));
        // The case of the typed character does not matter. The result is the menu's index in the
        // bar, or -1 when no title has that mnemonic.
        EXPECT_EQ(bar.mnemonic_find(u'e'), 1);
        EXPECT_EQ(bar.mnemonic_find(u'W'), 2);
        EXPECT_EQ(bar.mnemonic_find(u'x'), -1);
        // Inserting at the front shifts the other menus by one, so "Edit" is found at 2 instead of
        // 1. Bar indexes kept from before an insertion no longer fit.
        Menu* inserted = bar.menu_insert(0, "&Start", nullptr);
        EXPECT_EQ(bar.menu_get(0), inserted);
        EXPECT_EQ(bar.mnemonic_find(u'E'), 2);
    }

    TEST(Menu, OptionKindsAndImages)
    {
        Menu menu;
        // A command id of 0 means the option triggers nothing, so its kind stays none.
        EXPECT_EQ(menu.option_add("Zero", 0, nullptr, 0)->kind, MENU_OPTION_KIND_NONE);
        MenuOption* key = menu.keystroke_option_add("Key", 0x10000005, 0x2, nullptr, 0);
        EXPECT_EQ(key->kind, MENU_OPTION_KIND_KEYSTROKE);
        EXPECT_EQ(key->command_id, 0x10000005);
        EXPECT_EQ(key->key_modifiers, 0x2u);
        EXPECT_EQ(menu.value_option_add("Value", 8, 42, 0)->value, 42);
        const MenuOption* fresh = menu.option_add("Fresh", 9, nullptr, 0);
        // A new command option starts out tied to no radio group and no variable, which the check
        // code relies on to tell the kinds apart.
        EXPECT_EQ(fresh->radio_value, MENU_NOT_RADIO);
        EXPECT_EQ(fresh->bound_bool, nullptr);

        // Plain command options need no column for pictures; a check option, a picture value or an
        // image does.
        MenuOption* plain = menu.option_add("Plain", 0, nullptr, 0);
        plain->command_set(12);
        EXPECT_EQ(plain->kind, MENU_OPTION_KIND_COMMAND);
        EXPECT_EQ(plain->command_id, 12);
        Menu commands;
        commands.option_add("One", 1, nullptr, 0);
        EXPECT_FALSE(commands.needs_icon_column());
        commands.value_option_add("Glyph", 2, 19, 0);
        EXPECT_TRUE(commands.needs_icon_column());
        Menu checks;
        checks.check_option_add_plain("Check", 3);
        EXPECT_TRUE(checks.needs_icon_column());

        CommandImage empty;
        // An image without a picture is not attached at all, so the option ends up with a null
        // pointer.
        EXPECT_EQ(menu.option_add("No image", 5, &empty, 0)->image, nullptr);
        CommandImage picture;
        DibBitmap pixels;
        ASSERT_TRUE(pixels.create(4, 4, 24));
        picture.bitmap_set(pixels);
        Menu* sub = menu.submenu_add("Sub", nullptr, 6);
        // The option keeps the pointer it was given and not a copy of the image. The renderings
        // counted below are therefore those of the local object.
        EXPECT_EQ(sub->option_add("Image", 7, &picture, 0)->image, &picture);
        // Drawing at a size leaves one rendering stored in the image, which gives the release
        // below something to drop.
        ASSERT_NE(picture.render_argb(Size { 8, 8 }, 1.0), nullptr);
        ASSERT_EQ(picture.rendering_count(), 1);
        menu.renderings_release(); // reaches the image through the submenu
        EXPECT_EQ(picture.rendering_count(), 0);
    }

    TEST(Menu, TextsConvertThroughTheMenuCodePage)
    {
        // The byte values below only mean what the test expects under Windows-1252, where 0xE9 is
        // the letter e with an acute accent, so another code page stops the test here.
        ASSERT_EQ(menu_code_page_get(), CODE_PAGE_WINDOWS_1252);
        Menu menu;
        MenuOption* narrow = menu.option_add("Caf\xE9", 1, nullptr, 0);
        EXPECT_EQ(wide_of(narrow->text_wide), u"Caf\u00E9");
        // The Greek letter has no place in Windows-1252 and becomes a question mark in the narrow
        // text. The wide text keeps it, so the narrow one must not be used to restore the wide
        // one.
        MenuOption* unicode = menu.option_add_wide(wide(u"\u03A9 \u00E9"), 2, nullptr, 0);
        EXPECT_TRUE(unicode->flags & MENU_OPTION_WIDE);
        EXPECT_EQ(narrow_of(unicode->text), "? \xE9");
        EXPECT_EQ(wide_of(unicode->text_wide), u"\u03A9 \u00E9");
        // Setting the wide text also renews the narrow one, so the two do not drift apart.
        unicode->text_wide_set(wide(u"\u00E9t\u00E9"));
        EXPECT_EQ(narrow_of(unicode->text_get()), "\xE9t\xE9");
        unicode->balloon_text = "Summer";
        EXPECT_EQ(narrow_of(unicode->hint_get()), "Summer");
    }

    TEST(Menu, RecentItemsSectionIsRebuiltInPlace)
    {
        Menu menu;
        menu.option_add("&Open", 10, nullptr, 0);
        std::string long_path = "/music/";
        // Fills the path up to 61 characters and ends it in a different letter, so a text cut at
        // the wrong end would be noticed.
        while (long_path.size() < 61)
            long_path += "x";
        long_path.back() = 'Z';
        ASSERT_EQ(long_path.size(), 61u);
        std::vector<String> recent = { String("/music/a.mp3"), String(long_path.c_str()) };
        ASSERT_TRUE(menu_recent_items_rebuild(menu, recent));
        // The second call replaces the section made by the first: the option, one separator and
        // two recent items make 4.
        ASSERT_TRUE(menu_recent_items_rebuild(menu, recent)); // no second separator, no duplicates
        ASSERT_EQ(menu.count(), 4);
        EXPECT_TRUE(menu.is_separator(1));
        const MenuOption* first = menu.option_get(2);
        EXPECT_EQ(wide_of(first->text_wide), u"&1  /music/a.mp3");
        // The ids run upwards from 11023 in list order, so an item's place in the list is its id
        // minus 11023.
        EXPECT_EQ(first->command_id, 11023);
        EXPECT_EQ(first->flags, 0x210u | MENU_OPTION_WIDE);
        const MenuOption* second = menu.option_get(3);
        EXPECT_EQ(second->command_id, 11024);
        // The long path keeps its last 57 characters behind three dots, 60 in all, so the file
        // name at the end stays readable.
        const std::u16string tail(long_path.end() - 57, long_path.end());
        EXPECT_EQ(wide_of(second->text_wide), u"&2  ..." + tail);

        Deque<String> none;
        // An empty list removes the recent items and returns false, but the separator stays behind
        // as the place for the next rebuild.
        EXPECT_FALSE(menu_recent_items_rebuild(menu, none));
        EXPECT_EQ(ids_of(menu), (std::vector<int32_t> { 10, 0 }));

        Deque<String> many;
        for (int i = 0; i < 12; ++i)
            many.add(String(("/f" + std::to_string(i)).c_str()));
        ASSERT_TRUE(menu_recent_items_rebuild(menu, many));
        // Of twelve paths only nine are shown, behind the option and the separator that was left
        // over. The last one, at index 10, has the id 11023 + 8 = 11031.
        EXPECT_EQ(menu.count(), 2 + 9);
        EXPECT_EQ(menu.option_get(10)->command_id, 11031);
    }

    TEST(Menu, PopupStylesBecomeWindowStyles)
    {
        // Each style bit adds its own bits to the base 0x80000: 0x4 adds 0x10000, and 0x8 adds
        // 0x820000 to make 0x8A0000. The bits 0x1 and 0x2 add nothing. The last row sets all nine
        // bits and expects the union of the other rows.
        const struct {
            uint32_t style;
            uint32_t window_style;
        } rows[] = { { 0, 0x80000 }, { 0x1 | 0x2, 0x80000 }, { 0x4, 0x90000 }, { 0x8, 0x8A0000 },
            { 0x9, 0x8A0000 }, { 0x10, 0xC0000 }, { 0x20, 0x180000 }, { 0x40, 0x480000 }, { 0x80, 0x80001 },
            { 0x100, 0x1080000 }, { 0x1FF, 0x1DF0001 } };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.style);
            EXPECT_EQ(menu_popup_window_style_get(row.style), row.window_style);
        }
    }

    TEST(Menu, StockOptions)
    {
        // The product identity is shared by the whole process, so the old name is kept and put
        // back at the end for the tests that follow.
        const char* kept_maker = product_identity().maker_name;
        product_identity().maker_name = "Tembrola Works";
        // Pointers to member functions let one loop run every stock method. The website caption is
        // built from the maker name set above, so that name has to be in place before the loop.
        const struct {
            MenuOption* (Menu::*add)();
            const char* caption;
            int32_t id;
        } rows[] = {
            { &Menu::about_option_add, "&About", 11378 },
            { &Menu::contact_option_add, "Contact us", 11348 },
            { &Menu::exit_option_add, "E&xit\tCtrl+F4", 11140 },
            { &Menu::faq_option_add, "FAQ's", 11389 },
            { &Menu::help_option_add, "&Help\tF1", 11377 },
            { &Menu::history_option_add, "View revision history", 11276 },
            { &Menu::website_option_add, "Tembrola Works website", 11349 },
            { &Menu::print_option_add, "&Print", 11467 },
            { &Menu::update_option_add, "&Check for update", 11123 },
        };
        Menu menu;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.caption);
            // The parentheses are needed, because a call binds tighter than the member pointer
            // operator.
            MenuOption* option = (menu.*row.add)();
            ASSERT_NE(option, nullptr);
            EXPECT_EQ(narrow_of(option->text), row.caption);
            EXPECT_EQ(option->command_id, row.id);
            EXPECT_EQ(option->kind, MENU_OPTION_KIND_COMMAND);
            EXPECT_EQ(option->flags, 0u);
            // The returned pointer is the option stored in the menu itself, appended at the end,
            // so callers can go on to change it.
            EXPECT_EQ(menu.option_get(menu.count() - 1), option);
            // No stock pictures exist for these commands: the options carry none.
            EXPECT_EQ(option->image, nullptr);
        }
        product_identity().maker_name = kept_maker;
    }

} // namespace

} // namespace menu_test
