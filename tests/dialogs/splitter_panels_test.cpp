// Splitter panels: the named-text list's contents in an archive, its editor across entry changes, and the
// tree panel's branches with their controls.

#include "framework/dialogs/splitter_panels.h"

#include <gtest/gtest.h>

#include "framework/controls/editbox/editbox.h"
#include "framework/window/menu.h"
#include "tests/controls/map_archive.h"

#include <map>
#include <string>

namespace {

// Keeps the exchanged values in a map under their group path and counts every call that reaches it.
class GroupMapArchive : public MapArchive {
public:
    // Joins the current group path and the name with a backslash into one flat key, so N2
    // exchanged inside the group Texts lands under Texts\N2. The count goes up before anything
    // else, so a count of zero proves that no call arrived.
    bool exchange(const char* name, Var& value) override
    {
        ++calls;
        // With no group entered the path is empty and the key still starts with the backslash,
        // which gives \NumEntries for a panel without a name.
        const std::string key = std::string(path().data()) + "\\" + name;
        return MapArchive::exchange(key.c_str(), value);
    }
    bool group_enter(const char* name) override
    {
        ++calls;
        return path_append(name);
    }
    // Takes one component off the path, so each successful enter needs exactly one leave; the
    // first test checks this by expecting an empty path afterwards.
    void group_leave() override
    {
        ++calls;
        path_remove_last();
    }
    int32_t calls = 0;
};

NamedTextTable table_of(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    NamedTextTable table;
    table.set_bucket_count(8);
    for (const auto& [name, text] : pairs)
        table.set(String(name), String(text));
    return table;
}

// Reads the entries back through entries_get and follows the table's own chain, so a comparison
// with the result checks the order of the entries as well as their contents. Keys and texts are
// copied as C strings and would end at an embedded zero.
std::vector<std::pair<std::string, std::string>> pairs_of(ListSplitterPanel& panel)
{
    NamedTextTable table;
    panel.entries_get(table);
    std::vector<std::pair<std::string, std::string>> out;
    for (auto* bucket = table.first_bucket(); bucket; bucket = bucket->next)
        out.emplace_back(bucket->key.data(), bucket->value.data());
    return out;
}

// The texts that are easiest to damage in storage: a CR LF break, an empty text, and one holding
// backslashes and an equals sign. The table in the first test repeats these pairs by hand, so both
// must change together, order included.
const std::vector<std::pair<std::string, std::string>> SAMPLE = {
    { "Greeting", "Hello,\r\nworld" }, { "Empty", "" }, { "Path", "C:\\Music\\a=b" }
};

TEST(ListSplitterPanel, ContentsComeBackAsStored)
{
    ListSplitterPanel panel;
    panel.name_set("Texts");
    panel.entries_set(table_of({ { "Greeting", "Hello,\r\nworld" }, { "Empty", "" }, { "Path", "C:\\Music\\a=b" } }));
    GroupMapArchive archive;
    archive.storing_set(true);
    ASSERT_TRUE(panel.contents_exchange(archive));
    // The entries are numbered from zero, each with an N key for its name and a V key for its
    // text; N2 is therefore the third of the three.
    EXPECT_EQ(archive.values["Texts\\NumEntries"].to_int(), 3);
    EXPECT_EQ(archive.values["Texts\\N2"].to_string(), String("Path"));
    EXPECT_EQ(archive.values["Texts\\V0"].to_string(), String("Hello,\r\nworld"));
    EXPECT_EQ(archive.path(), String());

    ListSplitterPanel loaded;
    loaded.name_set("Texts");
    // The old entry is there to show that loading replaces the contents: if it merged them, Old
    // would turn up in the comparison with SAMPLE.
    loaded.entries_set(table_of({ { "Old", "gone" } }));
    archive.storing_set(false);
    ASSERT_TRUE(loaded.contents_exchange(archive));
    EXPECT_EQ(pairs_of(loaded), SAMPLE);
    // Loading also selects the first entry and brings its text into the editor, with no select
    // call by the test.
    EXPECT_EQ(loaded.list_get().current_index_get(), 0);
    EXPECT_EQ(loaded.editor_get().text_get(), String("Hello,\r\nworld"));
}

TEST(ListSplitterPanel, WideTextsAreStoredAsUtf8AndReadBack)
{
    ListSplitterPanel panel;
    panel.name_set("Wide");
    // Names and texts have separate switches for wide storage. The loading panel below needs both
    // as well, or it would not give back UTF-16.
    panel.wide_names_set(true);
    panel.editor_get().wide_storage_set();
    NamedTextTable table;
    table.set_bucket_count(4);
    table.set(String(u"Caf\u00e9"), String(u"Gr\u00fc\u00dfe \u20ac"));
    panel.entries_set(table);
    GroupMapArchive archive;
    archive.storing_set(true);
    ASSERT_TRUE(panel.contents_exchange(archive));
    // U+00E9 becomes the two bytes C3 A9 in UTF-8; in the text below, U+20AC becomes the three
    // bytes E2 82 AC.
    EXPECT_EQ(archive.values["Wide\\N0"].to_string(), String("Caf\xc3\xa9"));
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \x9f directly before an e would be read as one larger number.
    EXPECT_EQ(archive.values["Wide\\V0"].to_string(), String("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"));

    ListSplitterPanel loaded;
    loaded.name_set("Wide");
    loaded.wide_names_set(true);
    loaded.editor_get().wide_storage_set();
    archive.storing_set(false);
    ASSERT_TRUE(loaded.contents_exchange(archive));
    NamedTextTable back;
    loaded.entries_get(back);
    // Stops the test unless there is exactly one entry, since the next lines use the first bucket
    // without a null check.
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.first_bucket()->key, String(u"Caf\u00e9"));
    EXPECT_EQ(back.first_bucket()->value, String(u"Gr\u00fc\u00dfe \u20ac"));
}

TEST(ListSplitterPanel, UnnamedPanelNeitherReadsNorWrites)
{
    ListSplitterPanel panel;
    panel.entries_set(table_of({ { "Kept", "text" } }));
    GroupMapArchive archive;
    // This is the key that an empty group name would lead to. A panel that read it would take the
    // count of zero and lose its Kept entry.
    archive.values["\\NumEntries"] = Var(int32_t(0));
    // Storing and loading must both be refused before the archive is touched; the call count of
    // zero after the loop covers the two directions together.
    for (bool storing : { true, false }) {
        archive.storing_set(storing);
        EXPECT_FALSE(panel.contents_exchange(archive));
    }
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
    // The mode is not set here, so the test relies on a new archive starting out as a loading one.
    // A stored count of zero is a valid content, unlike a missing name: the exchange succeeds and
    // the entry One goes.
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
    // No entry has been selected by hand: entries_set leaves the first one current, so this text
    // belongs to entry 0.
    panel.editor_get().text_set("edited");
    // Changing the entry must first put the editor's text back into the entry being left, and only
    // then show the new one. In the other order, the edited text would be lost.
    ASSERT_TRUE(panel.entry_select_by_name(String("Two")));
    EXPECT_EQ(panel.editor_get().text_get(), String("second"));
    EXPECT_TRUE(panel.editor_get().enabled_get());
    EXPECT_EQ(panel.entry_value_get(0), String("edited"));
    // With two entries, 2 is the first index out of range. A refused index or name leaves the
    // selection where it was, at 1.
    EXPECT_FALSE(panel.entry_select(2));
    EXPECT_FALSE(panel.entry_select_by_name(String("Three")));
    EXPECT_EQ(panel.list_get().current_index_get(), 1);
}

TEST(TreeSplitterPanel, ControlListKeepsItsLastPair)
{
    // The controls are declared before the panel and so are destroyed after it; the panel's
    // records hold plain pointers to them.
    Control first;
    Control second;
    Control last;
    TreeSplitterPanel panel;
    TreeControlBranch* page = panel.page_add(String("General"), String("general"), 0, nullptr);
    ASSERT_NE(page, nullptr);
    // The last pair has a number of its own, so a list cut short by one shows up both in the size
    // and in the values checked below.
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
    // The search gives a negative position when the line is absent, so zero or more means that it
    // was found.
    EXPECT_GE(panel.diagnostics_get().find("Controls on this branch: 3\r\n"), 0);
}

TEST(TreeSplitterPanel, PathsReuseBranchesOnTheWay)
{
    TreeSplitterPanel panel;
    EXPECT_EQ(panel.page_path_add(String("")), nullptr);
    // Creates both levels in one call. The later request for Controls alone must find the branch
    // made on the way here, otherwise it would not be the parent of this one.
    TreeControlBranch* buttons = panel.page_path_add(String("Controls\\Buttons"));
    ASSERT_NE(buttons, nullptr);
    TreeControlBranch* controls = panel.page_path_add(String("Controls"));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(buttons->parent, controls);
    EXPECT_EQ(panel.page_path_add(String("Controls\\Buttons")), buttons);
    // Asking for the same full path twice has not added a second Buttons branch.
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
    // Shows the outer branch first, so that the call below really has to change the current branch
    // to reach the control.
    panel.branch_show(top);
    ASSERT_TRUE(panel.control_make_visible(&deep));
    EXPECT_EQ(panel.branch_current_get(), nested);
    EXPECT_TRUE(on_top.state_has(control_state::HIDDEN));
    EXPECT_FALSE(deep.state_has(control_state::HIDDEN));
    // This control was added to no branch, so there is nothing to select and the answer is false.
    EXPECT_FALSE(panel.control_make_visible(&stranger));
}

} // namespace

TEST(SplitterPanelMenus, BothPanelsOfferMinimizeSplitter)
{
    ListSplitterPanel list_panel;
    TreeSplitterPanel tree_panel;
    // The calls go through the Control base, so the loop tests each panel's override.
    for (Control* panel : { static_cast<Control*>(&list_panel), static_cast<Control*>(&tree_panel) }) {
        Menu menu;
        // The answer is false even though an option has been added, so the return value does not
        // tell whether the menu was filled.
        EXPECT_FALSE(panel->context_menu_options(menu, Point {}, 0));
        ASSERT_EQ(menu.count(), 1);
        EXPECT_STREQ(menu.option_get(0)->text.data(), "Minimize splitter\tDbl Clk");
        EXPECT_EQ(menu.option_get(0)->command_id, COMMAND_SPLITTER_MINIMIZE);
        // Without a window there is nothing to measure: the command is taken and changes nothing.
        EXPECT_TRUE(panel->command_handle(COMMAND_SPLITTER_MINIMIZE));
    }
}
