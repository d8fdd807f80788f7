// The Interface Editor window on the headless window system: setting controls and their ids, the
// conversions of what they show, the element list, sample clicks, the undo commands and the close
// question.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/scrollbar.h"
#include "framework/controls/vorlex_library.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/drawing/interface_colors.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/product_identity.h"
#include "framework/skins/skin_files.h"
#include "framework/window/framework_gui.h"
#include "framework/window/help_launch.h"
#include "framework/window/window_layer.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/support/fake_help_viewer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace interface_editor_test {

namespace {

    // CAPTION_FONT_SIZE, DNS_TIMEOUT and SEPARATE_HOT are setting numbers; HOT_BACKGROUND and
    // WINDOW_BACKGROUND are element numbers for the element list and the colours. The two must not
    // be mixed.
    enum : int32_t {
        CAPTION_FONT_SIZE = 9,
        DNS_TIMEOUT = 48,
        SEPARATE_HOT = 24,
        HOT_BACKGROUND = 21,
        WINDOW_BACKGROUND = 0
    };

    // One message window as it appeared: its text and the number of answers it offered.
    struct Shown {
        std::string text;
        int32_t answers;
    };
    // Kept outside the fixture because answer_message is a free function. They outlive a test, so
    // SetUp resets both.
    std::vector<Shown> g_shown;
    int32_t g_answer = 0;

    // Answers each message window in the user's place, as a test would otherwise wait for a click.
    // g_answer counts from the first answer: 2 posts COMMAND_MESSAGE_ANSWER_FIRST + 2, Cancel in
    // the close question. It stays in force for later messages until a test changes it.
    void answer_message(MessageWindow& window)
    {
        g_shown.push_back({ message_text_ascii(window), window.answer_count() });
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + g_answer, 0);
    }

    // Builds a fresh editor for each test on the headless window system, with message windows
    // answered by answer_message. The editor is built but not opened; tests that need a real
    // window call open() themselves.
    class InterfaceEditorTest : public EditorGuiHome {
    protected:
        void SetUp() override
        {
            EditorGuiHome::SetUp();
            // A failed ASSERT in the base SetUp leaves that function but not this one. Without
            // this check the editor would be built with no window system running.
            if (HasFatalFailure())
                return;
            g_shown.clear();
            g_answer = 0;
            message_window_shown_hook_set(answer_message);
            editor = std::make_unique<InterfaceEditor>();
            editor->editor_build();
        }
        void TearDown() override
        {
            // The editor is empty when SetUp stopped early, and has no handle when the test did
            // not open it or has already closed it.
            if (editor && editor->has_handle())
                (void)editor->close(CLOSE_FORCED);
            // The editor has to go before the base class shuts down the window system its controls
            // belong to.
            editor.reset();
            message_window_shown_hook_set(nullptr);
            EditorGuiHome::TearDown();
        }
        std::unique_ptr<InterfaceEditor> editor;
    };

    // A control's id is a fixed base plus its setting number, so setting 9 has id 779056274, and
    // setting_of_control_id turns it back.
    TEST_F(InterfaceEditorTest, EverySettingControlCarriesItsId)
    {
        int32_t bound = 0;
        for (int32_t number = 0; number < EDITOR_SETTING_COUNT; ++number) {
            Control* control = editor->setting_control_get(number);
            // Some setting numbers have no control.
            if (!control)
                continue;
            ++bound;
            const int32_t id = editor->control_id_get(control);
            EXPECT_EQ(id, number + 0x2E6F7489) << number;
            EXPECT_EQ(setting_of_control_id(id), number);
        }
        // Keeps the loop from passing with hardly any control found.
        EXPECT_GT(bound, 100);
        // A control that belongs to no setting has id 0.
        EXPECT_EQ(editor->control_id_get(editor->element_list_get()), 0);
        EXPECT_EQ(setting_control_id(0), 779056265);
    }

    // Controls show other units than the store holds. The font size is a fraction shown as a
    // percentage (0.35 as 35, and 40 stored as 0.4); the timeout is shown divided by 1000 (5000 as
    // "5", and "7" stored as 7000).
    TEST_F(InterfaceEditorTest, ControlsShowConvertedValuesAndStoreThemBack)
    {
        setting_write(CAPTION_FONT_SIZE, Var(0.35), 0);
        setting_write(DNS_TIMEOUT, Var(5000), 0);
        editor->setting_controls_load();
        auto* slider = dynamic_cast<ScrollbarControl*>(editor->setting_control_get(CAPTION_FONT_SIZE));
        ASSERT_NE(slider, nullptr);
        Var shown;
        slider->value_get(shown);
        EXPECT_EQ(shown.to_int(), 35);
        // The slider stores its value directly from value_set, while the timeout's text below
        // reaches the store through setting_control_apply.
        slider->value_set(40, true);
        EXPECT_DOUBLE_EQ(setting_get_double(CAPTION_FONT_SIZE), 0.4);

        Control* timeout = editor->setting_control_get(DNS_TIMEOUT);
        ASSERT_NE(timeout, nullptr);
        timeout->value_get(shown);
        EXPECT_EQ(shown.to_string().data(), std::string("5"));
        Var entered;
        entered.set_cstr("7");
        timeout->value_set(entered);
        EXPECT_TRUE(editor->setting_control_apply(timeout));
        EXPECT_EQ(setting_get_int(DNS_TIMEOUT), 7000);
    }

    // The hot background is listed while SeparateHot is on. Applying the check box has to update
    // the list both ways, and when the selected element disappears the selection must land on an
    // existing row.
    TEST_F(InterfaceEditorTest, ElementListFollowsItsRequiredSetting)
    {
        ListboxControl* list = editor->element_list_get();
        ASSERT_NE(list, nullptr);
        EXPECT_LT(list->entry_find_id(HOT_BACKGROUND), 0) << "listed only with SeparateHot on";
        // Selects another element first, so that the list is in use while the new entry is added.
        ASSERT_TRUE(editor->element_select(WINDOW_BACKGROUND + 1));
        auto* hot = dynamic_cast<CheckboxControl*>(editor->setting_control_get(SEPARATE_HOT));
        ASSERT_NE(hot, nullptr);
        (void)hot->checked_set(true, CHECK_QUIET);
        EXPECT_TRUE(editor->setting_control_apply(hot));
        EXPECT_TRUE(setting_get_bool(SEPARATE_HOT));
        EXPECT_GE(list->entry_find_id(HOT_BACKGROUND), 0) << "switching it on lists the element at once";
        ASSERT_TRUE(editor->element_select(HOT_BACKGROUND));
        (void)hot->checked_set(false, CHECK_QUIET);
        EXPECT_TRUE(editor->setting_control_apply(hot));
        EXPECT_EQ(list->current_index_get(), 0) << "the selected element went: row 0";
        // Names start with a capital letter.
        EXPECT_EQ(list->entry_text_get(0).data()[0], 'W');
    }

    // The time is passed in, so no waiting is needed. Clicks at 10000, 10499, 10500 and 11000
    // select 13, nothing new, 14 and 13. The ignored click does not restart the interval: 10500
    // counts as 500 ms after 10000, not 1 ms after 10499.
    TEST_F(InterfaceEditorTest, SampleClicksSelectOnePairOrCycle)
    {
        // Starts on an element outside the pair, so the first click takes the pair's first
        // element.
        ASSERT_TRUE(editor->element_select(1));
        uint32_t now = 10000;
        EXPECT_TRUE(editor->sample_select({ 13, 14 }, now));
        EXPECT_EQ(editor->element_selected_get(), 13);
        EXPECT_TRUE(editor->sample_select({ 13, 14 }, now + 499));
        EXPECT_EQ(editor->element_selected_get(), 13) << "two clicks within 499 ms change the selection once";
        now += 500;
        EXPECT_TRUE(editor->sample_select({ 13, 14 }, now));
        EXPECT_EQ(editor->element_selected_get(), 14) << "the pair alternates";
        now += 500;
        EXPECT_TRUE(editor->sample_select({ 13, 14 }, now));
        EXPECT_EQ(editor->element_selected_get(), 13);
        // Three elements cycle in list order and wrap around. The selection 13 is not among them,
        // so the cycle begins at 12.
        std::vector<int32_t> cycle;
        for (int i = 0; i < 4; ++i) {
            now += 600;
            EXPECT_TRUE(editor->sample_select({ 12, 44, 45 }, now));
            cycle.push_back(editor->element_selected_get());
        }
        EXPECT_EQ(cycle, (std::vector<int32_t> { 12, 44, 45, 12 }));
        EXPECT_EQ(editor->page_current_get().data(), std::string("Skin"));
    }

    // Runs the presets as menu commands and reads the settings store afterwards, so the values
    // must have passed all the way through. Command 1003 sets 23 on and 65 to 31, the same values
    // its table holds.
    TEST_F(InterfaceEditorTest, PresetsSetTheirSettingsThroughTheControls)
    {
        EXPECT_TRUE(editor->command(1003, 0)); // "Corvane classic" caption buttons
        EXPECT_TRUE(setting_get_bool(23));
        EXPECT_EQ(setting_get_int(65), 31);
        EXPECT_EQ(setting_get_int(69), 25);
        EXPECT_TRUE(editor->command(1007, 0)); // "Barbs" scroll bar buttons
        EXPECT_EQ(setting_get_int(70), 51);
        EXPECT_EQ(setting_get_int(73), 49);
        EXPECT_TRUE(editor->command(1926, 0)); // low quality
        EXPECT_FALSE(setting_get_bool(30));
        EXPECT_TRUE(setting_get_bool(83));
        EXPECT_EQ(setting_get_int(100), 4);
    }

    // The menu command works on the editor's own element changes, so a paste made through
    // element_changes_get is what it undoes.
    TEST_F(InterfaceEditorTest, UndoCommandRedoesOnTheSecondUndo)
    {
        ASSERT_TRUE(editor->element_select(WINDOW_BACKGROUND));
        // surface_text returns a temporary, so its characters are copied into a std::string at
        // once; a kept pointer would outlive them.
        const std::string original = surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data();
        ASSERT_TRUE(editor->element_changes_get().paste(WINDOW_BACKGROUND, String("#112233")));
        const std::string pasted = surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data();
        EXPECT_TRUE(editor->command(editor_command::UNDO_ELEMENT, 0));
        EXPECT_EQ(surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data(), original);
        EXPECT_TRUE(editor->command(editor_command::UNDO_ELEMENT, 0));
        EXPECT_EQ(surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data(), pasted);
    }

    // Three rounds: without a change there is a plain notice, with changes a question. No keeps
    // the changes, and Yes restores both the setting and the colour.
    TEST_F(InterfaceEditorTest, UndoAllAsksOnlyAfterAChange)
    {
        EXPECT_TRUE(editor->command(editor_command::UNDO_ALL, 0));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].text, "No changes have been made.");

        // One setting and one colour are changed, so is_changed() turns false again only if both
        // are restored.
        setting_write(CAPTION_FONT_SIZE, Var(0.9), 0);
        ASSERT_TRUE(editor->element_changes_get().paste(WINDOW_BACKGROUND, String("#445566")));
        g_answer = 1; // No
        EXPECT_TRUE(editor->command(editor_command::UNDO_ALL, 0));
        ASSERT_EQ(g_shown.size(), 2u);
        EXPECT_EQ(g_shown[1].text,
            "This will restore all settings to the time when the Interface Editor was launched.");
        EXPECT_TRUE(editor->is_changed());
        g_answer = 0; // Yes
        EXPECT_TRUE(editor->command(editor_command::UNDO_ALL, 0));
        EXPECT_FALSE(editor->is_changed());
        EXPECT_NE(setting_get_double(CAPTION_FONT_SIZE), 0.9);
        Var shown;
        editor->setting_control_get(CAPTION_FONT_SIZE)->value_get(shown);
        // The slider holds whole percentages, so the stored fraction is rounded the same way: 0.35
        // gives 35.5, cut to 35.
        EXPECT_EQ(shown.to_int(), int32_t(setting_get_double(CAPTION_FONT_SIZE) * 100 + 0.5))
            << "controls reloaded";
    }

    // Closing without a change asks nothing. After one, answer 2 refuses the close and keeps the
    // window, and answer 0 saves and closes. The second close works on the same window, with the
    // change still pending.
    TEST_F(InterfaceEditorTest, CloseAsksOnlyAfterAChange)
    {
        ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
        EXPECT_TRUE(editor->close(0));
        EXPECT_TRUE(g_shown.empty()) << "no question without a change";

        ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
        // This position is not in the settings store or the colours, so the question appears only
        // if the editor compares it as well.
        editor->spell_position_set(1); // only the spell checker position changes
        g_answer = 2; // Cancel
        EXPECT_FALSE(editor->close(0));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].text, "Do you want to save changes to the interface settings?");
        EXPECT_EQ(g_shown[0].answers, 3);
        EXPECT_TRUE(editor->has_handle());
        g_answer = 0; // save: writes AutoPos
        EXPECT_TRUE(editor->close(0));
        String stored;
        // Read from globals.ini, as saving has to reach the file and not just the editor.
        ASSERT_TRUE(ini_read_string_if_present(&stored, "Window", "AutoPos", global_ini_path()));
        EXPECT_EQ(stored.data(), std::string("1"));
    }

    // Answer 1 still closes the window, unlike Cancel, but puts the pasted colour back first.
    TEST_F(InterfaceEditorTest, CloseDiscardingRestoresTheLaunchState)
    {
        ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
        const std::string original = surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data();
        ASSERT_TRUE(editor->element_changes_get().paste(WINDOW_BACKGROUND, String("#010203")));
        g_answer = 1; // discard
        EXPECT_TRUE(editor->close(0));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(surface_text(*colour_surface_get(WINDOW_BACKGROUND)).data(), original);
    }

    // Pages are named by their path in the tree, with a backslash between levels. An unknown name
    // still returns true and falls back to the "Skin" page. The title adds the last part of the
    // skin's path, without the folders, after " - ".
    TEST_F(InterfaceEditorTest, TreeHoldsThePagesInOrderAndTitleNamesTheSkin)
    {
        EXPECT_TRUE(editor->page_select(String("Controls\\Font")));
        EXPECT_EQ(editor->page_current_get().data(), std::string("Controls\\Font"));
        EXPECT_TRUE(editor->page_select(String("No such page")));
        EXPECT_EQ(editor->page_current_get().data(), std::string("Skin"));
        EXPECT_EQ(interface_editor_title_get().data(), std::string("Corvane Configuration"));
        skin_name_set(String("/usr/share/Corvane/Linen.skin"));
        EXPECT_EQ(interface_editor_title_get().data(), std::string("Corvane Configuration - Linen.skin"));
    }

} // namespace

namespace {

    // The two refusals differ: with no owner the call returns silently, with a missing user folder
    // it shows one message naming the folder. Neither may leave a current editor behind.
    TEST_F(InterfaceEditorTest, RunRefusesWithoutOwnerOrUserFolder)
    {
        EXPECT_FALSE(interface_editor_run(nullptr, String(), -1)) << "no owner: nothing";
        EXPECT_TRUE(g_shown.empty());
        // A real, open owner, so the second refusal can come only from the missing folder.
        DialogWindow owner;
        ASSERT_TRUE(owner.open(nullptr, String("Owner")));
        // Copied before the folder is removed, because the expected message needs the path.
        const std::string folder = skin_host().user_folder().data();
        std::filesystem::remove_all(folder);
        EXPECT_FALSE(interface_editor_run(&owner, String(), -1));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].text,
            "Can't run the Interface Editor when the Corvane user directory does not exist.\r\n\r\n"
            "This directory is: "
                + folder);
        EXPECT_EQ(interface_editor_current(), nullptr);
        (void)owner.close(CLOSE_FORCED);
    }

} // namespace

namespace {

    // Set by the start hook to show that a picker did open. It is compared with null and not
    // followed, since the picker may be gone once the command returns.
    ColorPickerWindow* g_picker = nullptr;

    // The colour chosen in the picker has to go through the element changes: it becomes the undo
    // step of element 1, and undoing it gives the default colour the test started with.
    TEST_F(InterfaceEditorTest, EditingATextColourRunsThePickerWithUndo)
    {
        ASSERT_TRUE(editor->element_select(1)); // window text: a plain colour
        // Chooses a colour and accepts it as soon as the picker starts, as nobody is there to
        // operate it. It must be set before the edit command runs.
        color_picker_start_hook_set([](ColorPickerWindow& picker) {
            g_picker = &picker;
            picker.color_choose(Color(0x00AA11u));
            picker.command_post(COMMAND_PICKER_ACCEPT, 0);
        });
        ASSERT_TRUE(editor->open(nullptr, interface_editor_title_get()));
        EXPECT_TRUE(editor->command(EDITOR_COMMAND_EDIT_ELEMENT, 0));
        // Removed before the checks, so that no later picker is answered by it.
        color_picker_start_hook_set(nullptr);
        EXPECT_NE(g_picker, nullptr);
        EXPECT_EQ(colour_rgb_get(1), 0x00AA11);
        EXPECT_EQ(editor->element_changes_get().undo_index_get(), 1);
        EXPECT_TRUE(editor->command(editor_command::UNDO_ELEMENT, 0));
        EXPECT_EQ(colour_rgb_get(1), colour_default_get(1));
        (void)editor->close(CLOSE_FORCED);
    }

} // namespace

namespace {

    // The last address handed to the desktop's opener, filled by the hook in the test below.
    std::string g_opened;

    // The Help menu: the website through the desktop's opener, the revision history topic and the topic
    // list through a stand-in help viewer.
    class InterfaceEditorHelpTest : public InterfaceEditorTest {
    protected:
        // The viewer is started only when the base fixture came up, for the same reason the base
        // checks its own.
        void SetUp() override
        {
            InterfaceEditorTest::SetUp();
            if (!HasFatalFailure())
                viewer.start();
        }
        // Also runs after a failed ASSERT, so the viewer and the opener hook do not carry over
        // into the next test.
        void TearDown() override
        {
            viewer.stop();
            shell_open_hook_set(nullptr);
            InterfaceEditorTest::TearDown();
        }
        // The viewer's arguments (its working folder left out).
        std::vector<std::string> viewer_report()
        {
            std::vector<std::string> parts = viewer.report();
            // Erasing from an empty vector is undefined, and the report may be empty.
            if (!parts.empty())
                parts.erase(parts.begin());
            return parts;
        }
        FakeHelpViewer viewer;
    };

    // Each Help command is checked by what it hands over: the website's address to the opener, and
    // a help file with "/k" and a topic, or "/t" and a file holding a topic list, to the viewer.
    TEST_F(InterfaceEditorHelpTest, WebsiteRevisionHistoryAndTheSettingTopicList)
    {
        shell_open_hook_set([](const String& target, const String&) {
            g_opened.clear();
            // The address arrives as wide text. Keeping the low byte of each unit is enough for
            // ASCII addresses.
            for (int32_t i = 0; i < target.length_wide(); ++i)
                g_opened.push_back(char(target.data_wide()[i]));
            return true;
        });
        EXPECT_TRUE(editor->command(editor_command::WEBSITE, 0));
        EXPECT_EQ(g_opened, product_identity().maker_web_site);

        EXPECT_TRUE(editor->command(editor_command::REVISION_HISTORY, 0));
        std::vector<std::string> report = viewer_report();
        // Asserted first, as arguments 0 and 2 are read by index below.
        ASSERT_EQ(report.size(), 3u);
        EXPECT_TRUE(report[0].ends_with("/corvane.yrfc")) << report[0];
        EXPECT_EQ(report[2], "/krevision history");

        // The topics of the setting controls in setting order, up to the first control without one.
        std::vector<std::string> captions;
        // Collects the captions of the first five settings that have a control and keeps the sixth
        // control itself; numbers without a control are passed over. That sixth control is the one
        // whose topic is taken away below.
        Control* untitled = nullptr;
        for (int32_t number = 0; number < EDITOR_SETTING_COUNT && !untitled; ++number)
            if (Control* control = editor->setting_control_get(number)) {
                if (captions.size() == 5)
                    untitled = control;
                else
                    captions.push_back(setting_get(number)->caption);
            }
        ASSERT_NE(untitled, nullptr);
        std::string expected;
        for (const std::string& caption : captions)
            expected += caption + "\r\n";
        const std::string all(editor->setting_help_topics_get().data());
        EXPECT_TRUE(all.starts_with(expected));
        // With all topics present the list runs far beyond the first five captions, which shows
        // that the later cut comes from the emptied topic.
        EXPECT_GT(all.size(), expected.size() * 10) << "every control has a topic";
        // An empty topic ends the list there, so exactly the five captions before it remain.
        untitled->help_topic_set(String(), String());
        EXPECT_EQ(std::string(editor->setting_help_topics_get().data()), expected);

        EXPECT_TRUE(editor->command(editor_command::HELP_TOPICS_CHECK, 0));
        report = viewer_report();
        ASSERT_EQ(report.size(), 3u);
        EXPECT_TRUE(report[0].ends_with("/corvane.yrfc")) << report[0];
        ASSERT_TRUE(report[2].starts_with("/t"));
        // What follows the two characters "/t" is the path of the file with the list.
        const std::string list = report[2].substr(2);
        // Binary mode keeps the "\r\n" line ends as written on every platform.
        std::ifstream written(list, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        const std::string content(
            (std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, expected);
        // The command leaves its list file behind for the viewer, so the test removes it.
        std::filesystem::remove(list);
    }

} // namespace

namespace {

    // The spell checker page's language choice lists the engine's languages from "vorlex.ini", each with
    // the engine's number for it (a line without a ':' is no language and keeps its number unused).
    TEST_F(InterfaceEditorTest, SpellCheckerLanguagesComeFromTheEngineList)
    {
        // A setting number, like those in the enum at the top.
        constexpr int32_t SC_LANGUAGE = 85;
        const std::string engine = home.at("vorlex");
        std::filesystem::create_directories(engine);
        {
            // The inner block closes the stream, so the file is complete on disk before the editor
            // reads it.
            std::ofstream ini(engine + "/vorlex.ini");
            // Language1 has no ':' and must be left out, and Language2 has spaces around its name
            // that must be trimmed.
            ini << "[Languages]\nNumLanguages=4\nLanguage0=English (US):en_US.aff;en_US.dic\n"
                   "Language1=broken line\nLanguage2= Deutsch : "
                   "de_DE.aff;de_DE.dic\nLanguage3=Nederlands:nl.aff;nl.dic\n";
        }
        // The editor made by SetUp was built before this folder was set, so it is replaced by a
        // new one that reads the list while it is built.
        vorlex_folder_set(String(engine.c_str()));
        (void)editor->close(CLOSE_FORCED);
        editor.reset();
        editor = std::make_unique<InterfaceEditor>();
        editor->editor_build();
        // The choices are in the control by now. The folder is cleared at once so that the setting
        // does not reach other tests.
        vorlex_folder_set(String());

        auto* languages = dynamic_cast<ComboboxControl*>(editor->setting_control_get(SC_LANGUAGE));
        ASSERT_NE(languages, nullptr);
        std::vector<std::pair<int32_t, std::string>> listed;
        for (int32_t i = 0; i < languages->list_get().count_get(); ++i) {
            const ListboxEntry* entry = languages->list_get().entry_get(i);
            listed.emplace_back(entry->id, std::string(entry->text.data()));
        }
        // The entry id is the engine's number and not the row: Deutsch is in row 1 with id 2,
        // because the skipped line keeps number 1.
        EXPECT_EQ(listed,
            (std::vector<std::pair<int32_t, std::string>> {
                { 0, "English (US)" }, { 2, "Deutsch" }, { 3, "Nederlands" } }));
        // Shows that loading looks the value up by id: taken as a row, 2 would give Nederlands.
        setting_write(SC_LANGUAGE, Var(2), 0);
        editor->setting_controls_load();
        EXPECT_EQ(std::string(languages->text_get().data()), "Deutsch");
        // Storing goes by id too: 3 is saved although the rows end at 2.
        ASSERT_TRUE(languages->entry_select_by_id(3));
        EXPECT_TRUE(editor->setting_control_apply(languages));
        EXPECT_EQ(setting_get_int(SC_LANGUAGE), 3);
    }

} // namespace

} // namespace interface_editor_test
