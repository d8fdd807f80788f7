// The named texts dialog: the table in the list (sorted or in its order), the selected name, the texts
// coming back under edited names, a rename to a name in use refused with its message, Cancel leaving
// the table alone, a second run on the same dialog, and the layout file.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/windows/named_texts_dialog.h"
#include "tests/platform/platform_test_folder.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace named_texts_dialog_test {

namespace {

    std::vector<std::string> g_messages;

    // Installed as the hook for shown messages. It notes the text and posts the first answer, so
    // the message closes by itself within the script.
    void message_answer(MessageWindow& window)
    {
        g_messages.push_back(window.message_pane().text_get().data());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    // Runs its script inside the modal loop, then presses OK or Cancel.
    class ScriptedNamedTexts : public NamedTextsDialog {
    public:
        std::function<void(NamedTextsDialog&)> script;
        bool confirm = true;
        // The list as run filled it, taken before the script edits anything, so it shows the order
        // the dialog chose and not the result of the edits.
        std::vector<std::string> names_seen;
        void before_modal() override
        {
            // The base call has to come first: the list is read right after it, and the script
            // expects a filled panel.
            NamedTextsDialog::before_modal();
            ListboxControl& list = panel_get()->list_get();
            names_seen.clear();
            for (int32_t i = 0; i < list.count_get(); ++i)
                names_seen.push_back(list.entry_text_get(i).data());
            if (script)
                script(*this);
            (confirm ? confirm_button_get() : cancel_get())->fire(0);
        }
        // Finds Cancel by elimination: the last button in the builder that is not the confirm
        // button, or null if there is none.
        ButtonControl* cancel_get()
        {
            DialogBuilder& builder = builder_get();
            for (int32_t i = builder.control_count() - 1; i >= 0; --i)
                if (auto* button = dynamic_cast<ButtonControl*>(builder.control_at(i));
                    button && button != confirm_button_get())
                    return button;
            return nullptr;
        }
    };

    // Rows as "name=text" in the order of the table's bucket chain, which is the order the tests
    // compare when they check KEEP_ORDER or a renamed entry.
    std::vector<std::string> table_rows(NamedTextTable& table)
    {
        std::vector<std::string> rows;
        for (auto* bucket = table.first_bucket(); bucket; bucket = bucket->next)
            rows.push_back(std::string(bucket->key.data()) + "=" + bucket->value.data());
        return rows;
    }

    class NamedTextsDialogTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_messages.clear();
            message_window_shown_hook_set(message_answer);
            table.set_bucket_count(8);
            // Added out of alphabetical order, so the two modes differ: sorted gives evening,
            // morning, night, while KEEP_ORDER gives morning, evening, night.
            table.set(String("morning"), String("a.mp3\r\nb.mp3"));
            table.set(String("evening"), String("c.mp3"));
            table.set(String("night"), String("d.mp3"));
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            WindowLayerTest::TearDown();
        }
        NamedTextTable table;
    };

    TEST_F(NamedTextsDialogTest, SortedListSelectedNameAndEditsComeBack)
    {
        ScriptedNamedTexts dialog;
        dialog.script = [](NamedTextsDialog& d) {
            ListSplitterPanel& panel = *d.panel_get();
            EXPECT_STREQ(panel.editor_get().text_get().data(), "c.mp3") << "the selected name's text";
            ListboxControl& list = panel.list_get();
            // Only the entry's name changes here. The text of "morning" has to come back under
            // "dawn", although it was never shown in the editor.
            list.entry_text_set(list.entry_find(String("morning")), String("dawn")); // renamed
            list.entry_delete(list.entry_find(String("night")), 0);
            // Deleting another entry leaves none current: the user picks the name again to edit it.
            ASSERT_TRUE(panel.entry_select_by_name(String("evening")));
            // Nothing else is selected after this, so pressing OK has to pick up the text still in
            // the editor.
            panel.editor_get().text_set("c.mp3\r\ne.mp3");
        };
        ASSERT_TRUE(dialog.run(
            nullptr, nullptr, u"Edit Stored Playlist", u"Pick a playlist", table, 0, String("evening")));
        EXPECT_EQ(dialog.names_seen, (std::vector<std::string> { "evening", "morning", "night" }));
        // In the list's order: the renamed entry stays where it was.
        EXPECT_EQ(table_rows(table),
            (std::vector<std::string> { "evening=c.mp3\r\ne.mp3", "dawn=a.mp3\r\nb.mp3" }));
        EXPECT_STREQ(dialog.selected_name_get().data(), "evening");
    }

    TEST_F(NamedTextsDialogTest, KeepOrderCancelAndASecondRunOnTheSameDialog)
    {
        ScriptedNamedTexts dialog;
        dialog.confirm = false;
        // Empties the whole list before Cancel is pressed, so any write back to the table would
        // show as fewer than three rows.
        dialog.script = [](NamedTextsDialog& d) { d.panel_get()->list_get().entries_delete_all(); };
        EXPECT_FALSE(dialog.run(
            nullptr, nullptr, nullptr, nullptr, table, named_texts::KEEP_ORDER, String("nothing")));
        EXPECT_EQ(dialog.names_seen, (std::vector<std::string> { "morning", "evening", "night" }));
        EXPECT_EQ(table_rows(table).size(), 3u) << "Cancel leaves the table alone";
        const int32_t controls = dialog.builder_get().control_count();

        dialog.confirm = true;
        // Without this the second run would delete the entries again, this time with OK.
        dialog.script = nullptr;
        ASSERT_TRUE(
            dialog.run(nullptr, nullptr, nullptr, nullptr, table, named_texts::KEEP_ORDER, String("night")));
        EXPECT_EQ(dialog.builder_get().control_count(), controls) << "the panel and buttons are made once";
        EXPECT_EQ(table_rows(table),
            (std::vector<std::string> { "morning=a.mp3\r\nb.mp3", "evening=c.mp3", "night=d.mp3" }));
        EXPECT_STREQ(dialog.selected_name_get().data(), "night");
    }

    TEST_F(NamedTextsDialogTest, EmptyTableStaysEmptyWithOneBucket)
    {
        NamedTextTable empty;
        empty.set_bucket_count(8);
        ScriptedNamedTexts dialog;
        ASSERT_TRUE(dialog.run(nullptr, nullptr, nullptr, nullptr, empty, 0, String()));
        EXPECT_TRUE(dialog.names_seen.empty());
        EXPECT_TRUE(table_rows(empty).empty());
        // The table started with 8 buckets. Writing back no names leaves 1 and not 0.
        EXPECT_EQ(empty.bucket_count(), 1);
        EXPECT_TRUE(dialog.selected_name_get().is_empty());
    }

    TEST_F(NamedTextsDialogTest, ARenameToANameInUseIsRefused)
    {
        ScriptedNamedTexts dialog;
        // Each flag starts at the opposite of what is expected, so the test fails if the script
        // does not run.
        bool refused = false, accepted = true, own_name = true;
        dialog.script = [&](NamedTextsDialog& d) {
            ListboxControl& list = d.panel_get()->list_get();
            bool cancel = false;
            // A return of true refuses the rename. The list is sorted, so index 0 is "evening",
            // and "Night" collides with the entry "night" despite the capital.
            refused = d.list_rename_ending(&list, 0, String("Night"), false, cancel);
            accepted = d.list_rename_ending(&list, 0, String("noon"), false, cancel);
            own_name = d.list_rename_ending(&list, 0, String("evening"), false, cancel);
            bool cancelled = true;
            // The name is in use, but the edit is already cancelled, so it is neither refused nor
            // reported. Of the four calls only the first adds to g_messages.
            EXPECT_FALSE(d.list_rename_ending(&list, 0, String("night"), false, cancelled))
                << "a cancelled edit";
        };
        ASSERT_TRUE(dialog.run(nullptr, nullptr, nullptr, nullptr, table, 0, String("evening")));
        EXPECT_TRUE(refused) << "names are compared without case";
        EXPECT_FALSE(accepted);
        EXPECT_FALSE(own_name) << "the entry's own name is no conflict";
        EXPECT_EQ(g_messages, (std::vector<std::string> { "That name is already in use." }));
    }

    TEST_F(NamedTextsDialogTest, TheLayoutFileKeepsTheSplitterAndNoFileMeansNoLayout)
    {
        TestFolder folder;
        ScriptedNamedTexts dialog;
        EXPECT_TRUE(dialog.settings_file(false)) << "no layout file: nothing to do";
        dialog.layout_file = String(folder.at("EditPlaylist.ini").c_str());
        dialog.split_ratio = 0.3;
        ASSERT_TRUE(dialog.run(nullptr, nullptr, nullptr, nullptr, table, 0, String()));
        ASSERT_TRUE(folder.exists("EditPlaylist.ini"));
        const std::string text = folder.read("EditPlaylist.ini");
        EXPECT_NE(text.find("[Controls]"), std::string::npos) << text;
        // Found as a substring, so more digits after 0.3 would pass too. The second dialog below
        // checks that the value reads back as 0.3.
        EXPECT_NE(text.find("Splitter=0.3"), std::string::npos) << text;
        // The next dialog on the same file starts at the stored split.
        ScriptedNamedTexts next;
        next.layout_file = dialog.layout_file;
        double seen = 0;
        // Read from inside the modal loop, while the panel shows the split that was loaded.
        next.script = [&](NamedTextsDialog& d) { seen = d.panel_get()->splitter_get().fraction_get(); };
        ASSERT_TRUE(next.run(nullptr, nullptr, nullptr, nullptr, table, 0, String()));
        EXPECT_DOUBLE_EQ(seen, 0.3);
    }

} // namespace

} // namespace named_texts_dialog_test
