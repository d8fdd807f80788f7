// Splitter panels: the named-text list's contents in an archive, its editor across entry changes, and the
// tree panel's branches with their controls.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/window.h"
#include "framework/dialogs/bars/splitter_panels.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/menu.h"
#include "tests/controls/map_archive.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace splitter_panels_test {

namespace {

    // Keeps the exchanged values in a map under their group path and counts every call that reaches it.
    class GroupMapArchive : public MapArchive {
    public:
        // Files each value under the group path, a backslash and the name, so NumEntries inside
        // the group Texts becomes Texts\NumEntries. With no group entered the path is empty and
        // the key starts with the backslash, which the unnamed-panel test uses.
        bool exchange(const char* name, Var& value) override
        {
            ++calls;
            const std::string key = std::string(path().data()) + "\\" + name;
            return MapArchive::exchange(key.c_str(), value);
        }
        bool group_enter(const char* name) override
        {
            ++calls;
            return path_append(name);
        }
        void group_leave() override
        {
            ++calls;
            path_remove_last();
        }
        // Goes up in all three overrides, so 0 proves that a panel neither entered a group nor
        // exchanged a value.
        int32_t calls = 0;
    };

    // Sets the bucket count before the first entry goes in. The tests rely on the entries keeping
    // the order of the pairs, since N2, V0 and the list indexes are checked by position.
    NamedTextTable table_of(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        NamedTextTable table;
        table.set_bucket_count(8);
        for (const auto& [name, text] : pairs)
            table.set(String(name), String(text));
        return table;
    }

    // Reads the panel's entries back through a table and follows the bucket chain from the first
    // on, so the result can be compared with a vector including its order. The std::string copies
    // outlive the local table.
    std::vector<std::pair<std::string, std::string>> pairs_of(ListSplitterPanel& panel)
    {
        NamedTextTable table;
        panel.entries_get(table);
        std::vector<std::pair<std::string, std::string>> out;
        for (auto* bucket = table.first_bucket(); bucket; bucket = bucket->next)
            out.emplace_back(bucket->key.data(), bucket->value.data());
        return out;
    }

    const std::vector<std::pair<std::string, std::string>> SAMPLE
        = { { "Greeting", "Hello,\r\nworld" }, { "Empty", "" }, { "Path", "C:\\Music\\a=b" } };

    TEST(ListSplitterPanel, ContentsComeBackAsStored)
    {
        ListSplitterPanel panel;
        panel.name_set("Texts");
        panel.entries_set(
            table_of({ { "Greeting", "Hello,\r\nworld" }, { "Empty", "" }, { "Path", "C:\\Music\\a=b" } }));
        GroupMapArchive archive;
        archive.storing_set(true);
        // Stores under the group named after the panel: the count as NumEntries and entry i as Ni
        // and Vi, counted from 0, so three entries end at N2. The empty path afterwards shows that
        // the group was left again.
        ASSERT_TRUE(panel.contents_exchange(archive));
        EXPECT_EQ(archive.values["Texts\\NumEntries"].to_int(), 3);
        EXPECT_EQ(archive.values["Texts\\N2"].to_string(), String("Path"));
        EXPECT_EQ(archive.values["Texts\\V0"].to_string(), String("Hello,\r\nworld"));
        EXPECT_EQ(archive.path(), String());

        ListSplitterPanel loaded;
        loaded.name_set("Texts");
        // Gives the loading panel an entry of its own, so the comparison with SAMPLE fails if
        // loading merged entries instead of replacing them.
        loaded.entries_set(table_of({ { "Old", "gone" } }));
        // The same contents_exchange call reads once storing is off, so both directions share one
        // set of keys.
        archive.storing_set(false);
        ASSERT_TRUE(loaded.contents_exchange(archive));
        EXPECT_EQ(pairs_of(loaded), SAMPLE);
        EXPECT_EQ(loaded.list_get().current_index_get(), 0);
        EXPECT_EQ(loaded.editor_get().text_get(), String("Hello,\r\nworld"));
    }

    TEST(ListSplitterPanel, WideTextsAreStoredAsUtf8AndReadBack)
    {
        ListSplitterPanel panel;
        panel.name_set("Wide");
        // Both switches are set before any entry arrives: this one for the names in the list, the
        // next for the texts in the editor. The loading panel below gets the same two calls before
        // its exchange.
        panel.wide_names_set(true);
        panel.editor_get().wide_storage_set();
        NamedTextTable table;
        table.set_bucket_count(4);
        table.set(String(u"Caf\u00e9"), String(u"Gr\u00fc\u00dfe \u20ac"));
        panel.entries_set(table);
        GroupMapArchive archive;
        archive.storing_set(true);
        ASSERT_TRUE(panel.contents_exchange(archive));
        // The archive holds UTF-8 although the panel was given UTF-16: U+00E9 is stored as C3 A9,
        // U+00DF as C3 9F and U+20AC as E2 82 AC.
        EXPECT_EQ(archive.values["Wide\\N0"].to_string(), String("Caf\xc3\xa9"));
        // The literal is split after \x9f because a hex escape takes in every hex digit that
        // follows it, and the letter e would become part of the number.
        EXPECT_EQ(archive.values["Wide\\V0"].to_string(),
            String("Gr\xc3\xbc\xc3\x9f"
                   "e \xe2\x82\xac"));

        ListSplitterPanel loaded;
        loaded.name_set("Wide");
        loaded.wide_names_set(true);
        loaded.editor_get().wide_storage_set();
        archive.storing_set(false);
        ASSERT_TRUE(loaded.contents_exchange(archive));
        NamedTextTable back;
        loaded.entries_get(back);
        ASSERT_EQ(back.count(), 1);
        EXPECT_EQ(back.first_bucket()->key, String(u"Caf\u00e9"));
        EXPECT_EQ(back.first_bucket()->value, String(u"Gr\u00fc\u00dfe \u20ac"));
    }

    TEST(ListSplitterPanel, UnnamedPanelNeitherReadsNorWrites)
    {
        ListSplitterPanel panel;
        panel.entries_set(table_of({ { "Kept", "text" } }));
        GroupMapArchive archive;
        // Planted under the key that an exchange with an empty path would use. If the unnamed
        // panel did read, it would find 0 entries and lose Kept.
        archive.values["\\NumEntries"] = Var(int32_t(0));
        for (bool storing : { true, false }) {
            archive.storing_set(storing);
            EXPECT_FALSE(panel.contents_exchange(archive));
        }
        // Not even group_enter may be called, and the planted value stays the only one in the map.
        EXPECT_EQ(archive.calls, 0);
        EXPECT_EQ(archive.values.size(), 1u);
        EXPECT_EQ(pairs_of(panel), (std::vector<std::pair<std::string, std::string>> { { "Kept", "text" } }));
    }

    TEST(ListSplitterPanel, NoEntriesLeaveAnEmptyDisabledEditor)
    {
        ListSplitterPanel panel;
        panel.name_set("Texts");
        panel.entries_set(table_of({ { "One", "first" } }));
        GroupMapArchive archive;
        // No storing_set comes first, so the test needs an archive that starts out reading. The
        // stored count of 0 must clear the entry set above and, with nothing left to edit, empty
        // and disable the editor.
        archive.values["Texts\\NumEntries"] = Var(int32_t(0));
        ASSERT_TRUE(panel.contents_exchange(archive));
        EXPECT_EQ(panel.list_get().count_get(), 0);
        EXPECT_TRUE(panel.editor_get().text_get().is_empty());
        EXPECT_FALSE(panel.editor_get().enabled_get());
    }

    TEST(ListSplitterPanel, SwitchingEntriesKeepsTheEditedText)
    {
        ListSplitterPanel panel;
        panel.entries_set(table_of({ { "One", "first" }, { "Two", "second" } }));
        // entries_set has already selected entry 0, so this text belongs to One. Switching to Two
        // must save it before the editor is refilled, or entry_value_get(0) would still give the
        // old text, first.
        panel.editor_get().text_set("edited");
        ASSERT_TRUE(panel.entry_select_by_name(String("Two")));
        EXPECT_EQ(panel.editor_get().text_get(), String("second"));
        EXPECT_TRUE(panel.editor_get().enabled_get());
        EXPECT_EQ(panel.entry_value_get(0), String("edited"));
        // Index 2 is one past the last of two entries. A failed selection by index or by name
        // leaves the current entry at 1.
        EXPECT_FALSE(panel.entry_select(2));
        EXPECT_FALSE(panel.entry_select_by_name(String("Three")));
        EXPECT_EQ(panel.list_get().current_index_get(), 1);
    }

    TEST(TreeSplitterPanel, ControlListKeepsItsLastPair)
    {
        // Declared before the panel and so destroyed after it: the panel's branch record keeps
        // pointers to these controls.
        Control first;
        Control second;
        Control last;
        TreeSplitterPanel panel;
        TreeControlBranch* page = panel.page_add(String("General"), String("general"), 0, nullptr);
        ASSERT_NE(page, nullptr);
        // Three pairs go in, and the third must keep both its control and its flags of 8; the list
        // must not end one short.
        panel.branch_controls_add_list(page, { { &first, 0 }, { &second, 0x1000000 }, { &last, 8 } });
        const SplitterBranchRecord* rec = panel.branch_record_get(page);
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(rec->controls.size(), 3u);
        EXPECT_EQ(rec->controls[2].first, &last);
        EXPECT_EQ(rec->controls[2].second, 8u);
        EXPECT_EQ(rec->help_topic, String("general"));
        // Not shown until the branch is.
        EXPECT_TRUE(last.state_has(control_state::HIDDEN));
        panel.branch_show(page);
        EXPECT_FALSE(last.state_has(control_state::HIDDEN));
        EXPECT_GE(panel.diagnostics_get().find("Controls on this branch: 3\r\n"), 0);
    }

    TEST(TreeSplitterPanel, PathsReuseBranchesOnTheWay)
    {
        TreeSplitterPanel panel;
        EXPECT_EQ(panel.page_path_add(String("")), nullptr);
        // Creates both levels at once. Asking for Controls afterwards must return the parent made
        // here, and asking for the full path again the same leaf, which leaves Controls with one
        // child.
        TreeControlBranch* buttons = panel.page_path_add(String("Controls\\Buttons"));
        ASSERT_NE(buttons, nullptr);
        TreeControlBranch* controls = panel.page_path_add(String("Controls"));
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(buttons->parent, controls);
        EXPECT_EQ(panel.page_path_add(String("Controls\\Buttons")), buttons);
        EXPECT_EQ(panel.tree_get().children_count(controls), 1);
    }

    TEST(TreeSplitterPanel, MakeVisibleSelectsTheNestedBranch)
    {
        Control on_top;
        Control deep;
        Control stranger;
        TreeSplitterPanel panel;
        TreeControlBranch* top = panel.page_add(String("Top"), String(), 0, nullptr);
        TreeControlBranch* nested = panel.page_add(top, String("Nested"), String(), 0, nullptr);
        ASSERT_NE(nested, nullptr);
        panel.branch_controls_add(top, { { &on_top, 0 } });
        panel.branch_controls_add(nested, { { &deep, 0 } });
        panel.branch_show(top);
        ASSERT_TRUE(panel.control_make_visible(&deep));
        EXPECT_EQ(panel.branch_current_get(), nested);
        EXPECT_TRUE(on_top.state_has(control_state::HIDDEN));
        EXPECT_FALSE(deep.state_has(control_state::HIDDEN));
        EXPECT_FALSE(panel.control_make_visible(&stranger));
    }

} // namespace

TEST(SplitterPanelMenus, BothPanelsOfferMinimizeSplitter)
{
    ListSplitterPanel list_panel;
    TreeSplitterPanel tree_panel;
    for (Control* panel : { static_cast<Control*>(&list_panel), static_cast<Control*>(&tree_panel) }) {
        Menu menu;
        // The false result doesn't mean that nothing was offered: the option is in the menu all
        // the same.
        EXPECT_FALSE(panel->context_menu_options(menu, Point {}, 0));
        ASSERT_EQ(menu.count(), 1);
        EXPECT_STREQ(menu.option_get(0)->text.data(), "Minimize splitter\tDbl Clk");
        EXPECT_EQ(menu.option_get(0)->command_id, COMMAND_SPLITTER_MINIMIZE);
        // Without a window there is nothing to measure: the command is taken and changes nothing.
        EXPECT_TRUE(panel->command_handle(COMMAND_SPLITTER_MINIMIZE));
    }
}

namespace {

    // A window that may refuse branch changes of its panels and keeps a log of the changes made.
    class PanelHost : public Window {
    public:
        bool open()
        {
            WindowCreateOptions options;
            options.title_wide = u"Panels";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 40, 40 };
            options.size = { 420, 320 };
            return create(options);
        }
        // Returns true to allow the change and false to refuse it, the reverse of
        // drawer_page_changing in the drawer window test, where true is the veto. It compares the
        // pending branch, the one about to be shown; a panel that is no TreeSplitterPanel is let
        // through.
        bool panel_page_changing(Control* panel, int32_t reason, uint32_t) override
        {
            auto* tree_panel = dynamic_cast<TreeSplitterPanel*>(panel);
            return !(tree_panel && tree_panel->branch_pending_get() == refused);
        }
        // Logs the branch that is current at the time of the call together with the reason, so a
        // test can check both the order and the number of changes.
        void panel_page_changed(Control* panel, int32_t reason, uint32_t) override
        {
            changes.emplace_back(static_cast<TreeSplitterPanel*>(panel)->branch_current_get(), reason);
        }
        TreeControlBranch* refused = nullptr;
        std::vector<std::pair<TreeControlBranch*, int32_t>> changes;
    };

    // A control that notes the top of every place it is given: a slide moves it in steps.
    class TopProbe : public Control {
    public:
        TopProbe() { type_set(CONTROL_TYPE_GROUPBOX); }
        // Records the top on every layout call, even if it hasn't moved, so a test clears tops
        // first and then sees just the steps of one slide, with the resting place last.
        void layout() override { tops.push_back(bounds_get().top); }
        int32_t height_preferred_get(int32_t) override { return 20; }
        std::vector<int32_t> tops;
    };

    bool inside(const Rect& inner, const Rect& outer)
    {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top
            && inner.bottom <= outer.bottom;
    }

    class SplitterPanelWindowTest : public WindowLayerTest {
    protected:
        // The base class comes first because the window is created on the window system it sets
        // up. A failed ASSERT here keeps the test body from running without a window.
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            host = std::make_unique<PanelHost>();
            ASSERT_TRUE(host->open());
        }
        // Undoes SetUp in reverse: the window has to go before the base class takes down what it
        // was created on.
        void TearDown() override
        {
            host.reset();
            WindowLayerTest::TearDown();
        }
        // Attaches the panel to the window before laying it out, and calls layout itself so that
        // the bounds are up to date when the test reads them. The rectangle is inclusive: 0 to 399
        // and 0 to 299 make 400 by 300 pixels.
        void place(Control& panel)
        {
            panel.window_set(host.get());
            panel.shown_set(true);
            panel.rect_set(Rect(0, 0, 399, 299));
            panel.layout();
        }
        std::unique_ptr<PanelHost> host;
    };

    TEST_F(SplitterPanelWindowTest, TreePanelColumnsShareOneRowAndTheLeftGroupStacksItsParts)
    {
        CheckboxControl header;
        header.text_set("Show all");
        TreeControl second;
        ButtonControl further;
        further.text_set("Reset");
        TreeSplitterPanel panel;
        panel.header_set(&header);
        panel.second_tree_set(&second);
        panel.left_control_add(&further);
        (void)panel.splitter_get().fraction_set(0.3);
        place(panel);

        const ControlPositionList& items = panel.left_group_get().items_get();
        ASSERT_EQ(items.count(), 4);
        // The last part of the group carries the 0x8 bit: here the further control with 0x400008,
        // and in the plain panel below the tree itself, as nothing follows it.
        const std::vector<std::pair<Control*, uint32_t>> expected = { { &panel.tree_get(), 0x400000 },
            { &header, 0x400020 }, { &second, 0x400000 }, { &further, 0x400008 } };
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(items.data()[i].control, expected[size_t(i)].first) << i;
            EXPECT_EQ(items.data()[i].flags, expected[size_t(i)].second) << i;
        }
        const Rect left = panel.left_group_get().bounds_get();
        const Rect split = panel.splitter_get().bounds_get();
        const Rect right = panel.right_group_get().bounds_get();
        EXPECT_LT(left.right, split.left);
        EXPECT_LT(split.right, right.left);
        EXPECT_LT(left.right - left.left, right.right - right.left) << "the splitter's 0.3 of the width";
        EXPECT_EQ(left.bottom, right.bottom) << "one row over the whole height";
        EXPECT_GT(left.bottom, 250);
        // Top to bottom inside the left group: tree, header, second tree, further control.
        const Control* order[] = { &panel.tree_get(), &header, &second, &further };
        for (const Control* part : order)
            EXPECT_TRUE(inside(const_cast<Control*>(part)->bounds_get(), left));
        for (int i = 0; i + 1 < 4; ++i)
            EXPECT_LT(const_cast<Control*>(order[i])->bounds_get().bottom,
                const_cast<Control*>(order[i + 1])->bounds_get().top)
                << i;

        // Without the extras the tree alone fills the group.
        TreeSplitterPanel plain;
        place(plain);
        ASSERT_EQ(plain.left_group_get().items_get().count(), 1);
        EXPECT_EQ(plain.left_group_get().items_get().data()[0].flags, 0x400008u);
        panel.window_set(nullptr);
        plain.window_set(nullptr);
    }

    TEST_F(SplitterPanelWindowTest, BranchControlsLiveInTheRightGroupWhileShown)
    {
        CheckboxControl first;
        CheckboxControl second;
        first.text_set("Shuffle");
        second.text_set("Repeat");
        TreeSplitterPanel panel;
        // No slide: the branch change is complete, with final bounds, when the call returns.
        panel.animation_set(0);
        TreeControlBranch* one = panel.page_add(String("One"), String(), 0, nullptr);
        // The last argument is the control that is to get the focus when this branch is chosen by
        // key.
        TreeControlBranch* two = panel.page_add(String("Two"), String(), 0, &second);
        panel.branch_controls_add(one, { { &first, ROW_NEW } });
        panel.branch_controls_add(two, { { &second, ROW_NEW } });
        place(panel);
        ASSERT_TRUE(panel.branch_change(one, TREE_REASON_PROGRAM, 0));
        EXPECT_EQ(first.parent_control_get(), &panel.right_group_get());
        EXPECT_TRUE(inside(first.bounds_get(), panel.right_group_get().bounds_get()));
        EXPECT_EQ(second.parent_control_get(), &panel) << "kept by the panel, out of view";
        EXPECT_TRUE(second.state_has(control_state::HIDDEN));

        // The window refuses the second branch: nothing changes, whether asked by the tree or the program.
        host->refused = two;
        // Asked once through the tree and once directly. Both calls must return false and leave
        // tree and panel agreeing on one, so the veto has to count for the tree's own selection
        // too.
        EXPECT_FALSE(panel.tree_get().branch_select(two, 0, TREE_REASON_MOUSE));
        EXPECT_FALSE(panel.branch_change(two, TREE_REASON_MOUSE, 0));
        EXPECT_EQ(panel.branch_current_get(), one);
        EXPECT_EQ(panel.tree_get().current_get(), one);
        host->refused = nullptr;

        // A choice in the tree by key shows the branch and focuses its focus control.
        host->changes.clear();
        ASSERT_TRUE(panel.tree_get().branch_select(two, 0, TREE_REASON_KEY));
        EXPECT_EQ(panel.branch_current_get(), two);
        EXPECT_FALSE(second.state_has(control_state::HIDDEN));
        EXPECT_TRUE(first.state_has(control_state::HIDDEN));
        EXPECT_EQ(host->focus_control_get(), &second);
        // One choice gives one notice: the tree and the panel must not each cause their own.
        ASSERT_EQ(host->changes.size(), 1u);
        EXPECT_EQ(host->changes[0], std::make_pair(two, int32_t(TREE_REASON_KEY)));
        EXPECT_GE(panel.diagnostics_get().find("Current path: Two\r\n"), 0);
        panel.window_set(nullptr);
    }

    TEST_F(SplitterPanelWindowTest, ChoosingInTheSecondTreeClearsTheFirst)
    {
        TreeControl second;
        CheckboxControl main_box;
        CheckboxControl extra_box;
        TreeSplitterPanel panel;
        panel.animation_set(0);
        panel.second_tree_set(&second);
        TreeControlBranch* main_page = panel.page_add(String("Main"), String(), 0, nullptr);
        // This branch is made on the second tree, not through page_add; branch_controls_add takes
        // it just like a page of the first tree.
        TreeControlBranch* extra_page = second.branch_add_narrow(String("Extra"), nullptr, 0);
        ASSERT_NE(extra_page, nullptr);
        panel.branch_controls_add(main_page, { { &main_box, ROW_NEW } });
        panel.branch_controls_add(extra_page, { { &extra_box, ROW_NEW } });
        place(panel);
        ASSERT_TRUE(panel.tree_get().branch_select(main_page, 0, TREE_REASON_MOUSE));
        // Only one of the two trees keeps a current branch, and the panel's branch_current_get
        // names it whichever tree it is in. Choosing extra_page therefore leaves the first tree
        // with none.
        ASSERT_TRUE(second.branch_select(extra_page, 0, TREE_REASON_MOUSE));
        EXPECT_EQ(panel.branch_current_get(), extra_page);
        EXPECT_EQ(panel.tree_get().current_get(), nullptr);
        EXPECT_FALSE(extra_box.state_has(control_state::HIDDEN));
        EXPECT_TRUE(main_box.state_has(control_state::HIDDEN));
        // Making a control of the first tree visible selects its branch there and clears the second.
        ASSERT_TRUE(panel.control_make_visible(&main_box));
        EXPECT_EQ(panel.tree_get().current_get(), main_page);
        EXPECT_EQ(second.current_get(), nullptr);
        panel.window_set(nullptr);
    }

    TEST_F(SplitterPanelWindowTest, BranchesSlideUpForLaterBranchesAndDownForEarlierOnes)
    {
        TopProbe early;
        TopProbe late;
        TreeSplitterPanel panel;
        panel.animation_set(2);
        TreeControlBranch* first = panel.page_add(String("First"), String(), 0, nullptr);
        TreeControlBranch* next = panel.page_add(String("Next"), String(), 0, nullptr);
        panel.branch_controls_add(first, { { &early, ROW_NEW } });
        panel.branch_controls_add(next, { { &late, ROW_NEW } });
        place(panel);
        // Shown without a slide, so the top read next is the resting place that the later slide
        // back must end at.
        ASSERT_TRUE(panel.branch_change(first, TREE_REASON_PROGRAM, TreeSplitterPanel::CHANGE_NO_ANIMATION));
        const int32_t early_top = early.bounds_get().top;

        // branch_change returns only when the slide is over, so the clock must have moved by at
        // least SLIDE_MS between the two readings.
        uint64_t start = clock().now_ms();
        late.tops.clear();
        ASSERT_TRUE(panel.branch_change(next, TREE_REASON_MOUSE, 0));
        EXPECT_GE(clock().now_ms() - start, uint64_t(TreeSplitterPanel::SLIDE_MS))
            << "the slide took its time";
        // Three or more recorded places tell a slide from a single jump. No top is smaller than
        // the last one: the control moves up to its resting place and doesn't pass it on the way.
        ASSERT_GE(late.tops.size(), 3u);
        const int32_t late_top = late.tops.back();
        EXPECT_GT(*std::max_element(late.tops.begin(), late.tops.end()), late_top) << "arrives from below";
        EXPECT_EQ(*std::min_element(late.tops.begin(), late.tops.end()), late_top);

        start = clock().now_ms();
        early.tops.clear();
        ASSERT_TRUE(panel.branch_change(first, TREE_REASON_MOUSE, 0));
        EXPECT_GE(clock().now_ms() - start, uint64_t(TreeSplitterPanel::SLIDE_MS));
        ASSERT_GE(early.tops.size(), 3u);
        // The mirror case: the smallest top lies above the resting place and the largest equals
        // it, so the control comes down without overshooting.
        EXPECT_LT(*std::min_element(early.tops.begin(), early.tops.end()), early_top)
            << "an earlier branch arrives from above";
        EXPECT_EQ(*std::max_element(early.tops.begin(), early.tops.end()), early_top);
        EXPECT_EQ(early.tops.back(), early_top) << "and ends where the layout puts it";

        // Without animation the clock stands still.
        panel.animation_set(0);
        start = clock().now_ms();
        ASSERT_TRUE(panel.branch_change(next, TREE_REASON_MOUSE, 0));
        EXPECT_EQ(clock().now_ms(), start);
        EXPECT_EQ(late.bounds_get().top, late_top);
        panel.window_set(nullptr);
    }

    TEST_F(SplitterPanelWindowTest, MinimizeOnAPanelNarrowerThanItsSplitterChangesNothing)
    {
        TreeSplitterPanel panel;
        panel.page_add(String("A rather long page name"), String(), 0, nullptr);
        place(panel);
        (void)panel.splitter_get().fraction_set(0.2);
        // Minimizing fits the splitter to the names in the tree, so it can also widen a column
        // that is too narrow: from 0.2 the fraction has to grow.
        EXPECT_TRUE(panel.splitter_minimize()) << "a wide panel fits the tree";
        EXPECT_GT(panel.splitter_get().fraction_get(), 0.2);
        const double fitted = panel.splitter_get().fraction_get();
        // Columns 0 to 1 are 2 pixels, less than the splitter itself takes. The call must return
        // false without touching the fraction, which is why the two doubles can be compared
        // exactly.
        panel.rect_set(Rect(0, 0, 1, 299));
        EXPECT_FALSE(panel.splitter_minimize());
        EXPECT_EQ(panel.splitter_get().fraction_get(), fitted);
        panel.window_set(nullptr);
    }

    TEST_F(SplitterPanelWindowTest, AnInterfaceSettingBroadcastMinimizesTheSplitterAgain)
    {
        constexpr int32_t SLIDE_ANIMATION = 123;
        TreeSplitterPanel tree_panel;
        tree_panel.page_add(String("A rather long page name"), String(), 0, nullptr);
        ListSplitterPanel list_panel;
        list_panel.entries_set(table_of({ { "A rather long entry name", "text" } }));
        for (Control* panel : { static_cast<Control*>(&tree_panel), static_cast<Control*>(&list_panel) }) {
            SCOPED_TRACE(panel == &tree_panel ? "tree" : "list");
            SplitterControl& splitter
                = panel == &tree_panel ? tree_panel.splitter_get() : list_panel.splitter_get();
            place(*panel);
            (void)splitter.fraction_set(0.05);
            // At 0.05 of 400 pixels the first column has about 20, too few for the long names. The
            // broadcast alone must widen it, as nothing here calls splitter_minimize, and the
            // result may not pass half the width.
            host->broadcast(SETTINGS_BROADCAST_CHANGED, SLIDE_ANIMATION);
            EXPECT_GT(splitter.fraction_get(), 0.05) << "fitted to the names again";
            EXPECT_LE(splitter.fraction_get(), 0.5);
            panel->window_set(nullptr);
        }
    }

    TEST_F(SplitterPanelWindowTest, ListPanelColumnsFillTheHeight)
    {
        ListSplitterPanel panel;
        panel.entries_set(table_of({ { "One", "first" }, { "Two", "second" } }));
        place(panel);
        const Rect list = panel.list_get().bounds_get();
        const Rect split = panel.splitter_get().bounds_get();
        const Rect editor = panel.editor_get().bounds_get();
        EXPECT_LT(list.right, split.left);
        EXPECT_LT(split.right, editor.left);
        EXPECT_EQ(list.top, 0);
        EXPECT_GT(list.bottom, 250);
        EXPECT_GT(editor.bottom, 250);
        // The list and the editor are focus roots: each takes the window's keyboard focus.
        ASSERT_TRUE(panel.editor_get().focus_request(true));
        EXPECT_EQ(host->focus_control_get(), &panel.editor_get());
        ASSERT_TRUE(panel.list_get().focus_request(true));
        EXPECT_EQ(host->focus_control_get(), &panel.list_get());
        panel.window_set(nullptr);
    }

} // namespace

} // namespace splitter_panels_test
