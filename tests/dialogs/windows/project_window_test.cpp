// The project window: its File and Options menus (texts, order, shortcuts, what is usable without a
// project), the project commands (Close with and without Shift, the Open dialog refusing the project
// already open, the options toggled), the window's file history, the answer to another copy's path
// question, files dropped on the caption, the required-project question and the Properties dialog.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/push_button.h"
#include "framework/desktop/drop_info.h"
#include "framework/dialogs/windows/project_window.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/platform/product_identity.h"
#include "framework/window/menu.h"
#include "framework/window/message_table.h"
#include "tests/persistence/persistence_test_home.h"
#include "tests/window/window_fixture.h"

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace project_window_test {

namespace {

    // The smallest project the window can work with: its data is one list of rows. The overrides
    // tell the base class how to store the rows, when they count as empty and when to drop them.
    class ListProject : public RecordFileProjectApplication {
    public:
        ListProject()
        {
            // Given without a dot. Saving under "lists/morning" produces "lists/morning.sgl", and
            // the caption drop compares files with the same extension.
            extension_wide = String(u"sgl");
            application_name_wide = String(u"Song Lists");
            file_type_description_wide = String(u"Song Lists");
            auto_backup = false;
        }
        bool project_keys_exchange(SettingsArchive& archive, uint32_t) override
        {
            // The same function stores and loads. Loading clears the list first, so no row of the
            // project open before stays among the loaded ones.
            if (!archive.is_storing())
                rows.clear();
            return archive.string_list_exchange("Rows", rows);
        }
        bool app_data_is_empty() override { return rows.count() == 0; }
        void project_new_reset() override
        {
            RecordFileProjectApplication::project_new_reset();
            rows.clear();
        }
        void on_project_closed() override
        {
            rows.clear();
            RecordFileProjectApplication::on_project_closed();
        }
        // The project asks its window for the path. Without a window the answer is false, the same
        // as a cancelled chooser.
        bool project_save_as_path_ask(String& path) override
        {
            return window && window->project_save_as_path_ask(path);
        }
        ProjectWindow* window = nullptr;
        Deque<String> rows;
    };

    // A window that owns its project and replaces the two things a test cannot supply by hand: the
    // state of the Shift key and the answer to a prompt.
    class ListWindow : public ProjectWindow {
    public:
        ListWindow()
        {
            // Done in the constructor's body because project is a member and does not exist yet
            // while the ProjectWindow base is being constructed.
            project.window = this;
            project_attach(project);
        }
        // Called here and not left to the base class: members are destroyed before the base
        // destructor runs, so this is the last point where the project still exists.
        ~ListWindow() override { controls_release_and_close(); }
        bool open()
        {
            WindowCreateOptions options;
            options.title_wide = u"Song Lists";
            options.style = os::WS_POPUP | os::WS_VISIBLE;
            options.position = { 50, 50 };
            options.size = { 400, 300 };
            return create(options);
        }
        bool shift_held() override { return shift; }
        // Records the question and returns the prepared choice without showing anything. The
        // choice is an index into the answers given, so 0 is whichever answer is first in that
        // prompt.
        int32_t prompt_choose(const String& caption, const String& text, const std::vector<String>& answers,
            uint32_t flags, uint32_t) override
        {
            prompt = { caption.data(), text.data() };
            prompt_answers.clear();
            for (const String& answer : answers)
                prompt_answers.push_back(answer.data());
            prompt_flags = flags;
            return prompt_choice;
        }

        ListProject project;
        bool shift = false;
        std::vector<std::string> prompt;
        std::vector<std::string> prompt_answers;
        uint32_t prompt_flags = 0;
        int32_t prompt_choice = -1;
    };

    // The file chooser: each run gives the next queued path; none left is a cancel.
    std::deque<std::string> g_chosen;
    // Counts cancelled runs too, which lets a test see that the Open dialog came back after a
    // refusal.
    int g_chooser_runs = 0;
    bool chooser(const std::vector<std::string>&, std::string& output, int32_t& exit_code)
    {
        ++g_chooser_runs;
        if (g_chosen.empty()) {
            // The return value says the chooser could be run; the exit code says how it ended. A
            // cancel is therefore true with code 1.
            exit_code = 1;
            return true;
        }
        // The path ends with a line break, as a chooser program prints it.
        output = g_chosen.front() + "\n";
        g_chosen.pop_front();
        exit_code = 0;
        return true;
    }

    // One string per option, "id text", with "-" for options without a positive id, the
    // separators. A single comparison then covers ids, texts, shortcuts and order.
    std::vector<std::string> option_texts(Menu& menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu.count(); ++i) {
            MenuOption* option = menu.option_get(i);
            out.push_back(option->command_id > 0
                    ? std::to_string(option->command_id) + " " + option->text.data()
                    : "-");
        }
        return out;
    }

    // An option missing from the menu counts as not enabled, just like one with the disabled flag.
    bool enabled(Menu* menu, int32_t id)
    {
        MenuOption* option = menu->option_find(id);
        return option && !(option->flags & MENU_OPTION_DISABLED);
    }

    // Needs both the temporary home folder and the window layer. It derives from the first and
    // holds the second as a member, brought up after the home folder and taken down before it.
    class ProjectWindowTest : public TempHome {
    protected:
        void SetUp() override
        {
            TempHome::SetUp();
            layer.set_up();
            ProductIdentity& identity = product_identity();
            saved_folder = identity.project_backups_folder;
            // Without a backups folder the menus leave out Restore and Auto-backup; a test that
            // wants them sets its own folder.
            identity.project_backups_folder = nullptr;
            previous_chooser = chooser_runner_set(&chooser);
            g_chosen.clear();
            g_chooser_runs = 0;
            std::filesystem::create_directories(home.at("lists"));
        }
        void TearDown() override
        {
            chooser_runner_set(previous_chooser);
            product_identity().project_backups_folder = saved_folder;
            layer.tear_down();
            TempHome::TearDown();
        }
        // A saved project of one row.
        void saved_project(ListWindow& window, const char* name)
        {
            // A new project has no path yet, so project_save goes to the chooser, which takes the
            // path queued here. The queue is empty again afterwards.
            window.project.project_new();
            window.project.rows.add(String("a song"));
            g_chosen.push_back(home.at(name));
            ASSERT_TRUE(window.project.project_save(0));
        }

        // WindowLayerTest is a fixture itself, so its SetUp and TearDown are reached through these
        // wrappers, and TestBody needs a definition before an object can be made.
        struct Layer : WindowLayerTest {
            void set_up() { SetUp(); }
            void tear_down() { TearDown(); }
            void TestBody() override { }
        } layer;
        const char* saved_folder = nullptr;
        ChooserRunner previous_chooser = nullptr;
    };

    TEST_F(ProjectWindowTest, FileAndOptionsMenusInTheirOrderWithTheirShortcuts)
    {
        ListWindow window;
        MenuBar bar;
        // FILE_MENU_SEPARATOR puts the "-" in front of Project properties. The menu built without
        // that flag and without properties has no separator.
        Menu* file = window.file_menu_build(bar, FILE_MENU_SEPARATOR);
        EXPECT_EQ(file->command_id, PROJECT_FILE_MENU_ID);
        EXPECT_EQ(option_texts(*file),
            (std::vector<std::string> { "11373 &New project", "11374 &Open project\tCtrl+Shift+O",
                "11375 &Save project\tCtrl+Shift+S", "11158 Save project &as", "11376 &Close project", "-",
                "11323 Project properties" }))
            << "no backups folder: no Restore";
        // Building the menu also registers the shortcuts with the window: the lookup gives the
        // command id, and 0 when the keys are not bound.
        EXPECT_EQ(window.hotkey_find('O', INPUT_CTRL | INPUT_SHIFT), 11374);
        EXPECT_EQ(window.hotkey_find('S', INPUT_CTRL | INPUT_SHIFT), 11375);
        Menu* options = window.options_menu_build(bar);
        EXPECT_EQ(option_texts(*options),
            (std::vector<std::string> { "11125 Always save project", "11124 Auto-open last project",
                "11169 Full path on caption", "11141 Lock project", "11168 Record project history" }));

        const std::string backups = home.at("backups");
        product_identity().project_backups_folder = backups.c_str();
        ListWindow other;
        // Only the modifiers of Save change. The menu built later with shortcuts then shows Ctrl+S
        // in place of Ctrl+Shift+S.
        other.project.save_modifiers = INPUT_CTRL;
        MenuBar plain_bar;
        Menu* plain = other.file_menu_build(plain_bar, FILE_MENU_NO_SHORTCUTS | FILE_MENU_NO_PROPERTIES);
        EXPECT_EQ(option_texts(*plain),
            (std::vector<std::string> { "11373 &New project", "11374 &Open project", "11375 &Save project",
                "11158 Save project &as", "11376 &Close project", "11464 Restore project backup" }));
        EXPECT_EQ(other.hotkey_find('S', INPUT_CTRL), 0) << "no shortcuts registered";
        MenuBar keyed_bar;
        Menu* keyed = other.file_menu_build(keyed_bar, 0);
        EXPECT_STREQ(keyed->option_get(2)->text.data(), "&Save project\tCtrl+S");
        Menu* more = other.options_menu_build(keyed_bar);
        // Index 1 held "Auto-open last project" in the first window's menu. With a backups folder
        // Auto-backup is inserted there, after "Always save project".
        EXPECT_STREQ(more->option_get(1)->text.data(), "Auto-backup project") << "with a backups folder";
    }

    // A project window's default place: 0.8 of the work area each way, and maximised.
    TEST_F(ProjectWindowTest, DefaultPlaceIsEightTenthsOfTheScreenAndMaximised)
    {
        ListWindow window;
        WindowBase::DefaultPlacement& placement = window.placement_default_get();
        EXPECT_EQ(placement.kind, WindowBase::PLACEMENT_FRACTION);
        EXPECT_DOUBLE_EQ(placement.value_x, 0.8);
        EXPECT_DOUBLE_EQ(placement.value_y, 0.8);
        EXPECT_TRUE(placement.maximize);
    }

    TEST_F(ProjectWindowTest, FileMenuCommandsNeedAProjectAndTogglesFollowTheOptions)
    {
        ListWindow window;
        MenuBar bar;
        Menu* file = window.file_menu_build(bar, 0);
        // The options are enabled or disabled by this call, so it is repeated after project_new to
        // see the change.
        window.menu_popup_update(file);
        // Save, Save as, Close and Properties, the four that need an open project.
        for (int32_t id : { 11375, 11158, 11376, 11323 })
            EXPECT_FALSE(enabled(file, id)) << id;
        EXPECT_TRUE(enabled(file, 11373));
        window.project.project_new();
        window.menu_popup_update(file);
        for (int32_t id : { 11375, 11158, 11376, 11323 })
            EXPECT_TRUE(enabled(file, id)) << id;

        // Pairs each command id with the member it flips. The loop compares with the value read
        // just before the command, so the defaults do not matter.
        const struct {
            int32_t id;
            bool ListProject::*value;
        } toggles[] = { { 11124, &ListProject::auto_open_project },
            { 11125, &ListProject::auto_save_project }, { 11131, &ListProject::auto_backup },
            { 11141, &ListProject::lock_project }, { 11168, &ListProject::record_file_history },
            { 11169, &ListProject::full_path_on_caption } };
        for (const auto& row : toggles) {
            const bool before = window.project.*row.value;
            EXPECT_TRUE(window.command(row.id, 0));
            EXPECT_NE(window.project.*row.value, before) << row.id;
        }
        window.file_history.add(String("/music/a.sgl"), 0);
        // Set explicitly, because the loop above has already flipped it once. The command then
        // turns recording on, and the entry added before must be gone.
        window.project.record_file_history = false;
        window.command(11168, 0);
        EXPECT_TRUE(window.project.record_file_history);
        EXPECT_EQ(window.file_history.count(), 0) << "recording again starts from an empty history";
    }

    TEST_F(ProjectWindowTest, CloseStartsANewProjectAndWithShiftLeavesNone)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        saved_project(window, "lists/evening.sgl");
        const std::string path = home.at("lists/evening.sgl");
        EXPECT_STREQ(window.project.last_open_project.data(), path.c_str());

        // Without Shift a new empty project takes the place of the closed one, whose path moves
        // into the file history.
        window.command(project_command::CLOSE, 0);
        EXPECT_TRUE(window.project.project_open_flag) << "a new empty project";
        EXPECT_TRUE(window.project.project_path.is_empty());
        EXPECT_TRUE(window.project.project_is_empty());
        ASSERT_EQ(window.file_history.count(), 1);
        EXPECT_STREQ(window.file_history.entry_get(0)->data(), path.c_str());

        ASSERT_EQ(window.project.project_open(String(path.c_str()), 0), PROJECT_OPENED);
        // Opening takes the path out of the history, and the Close with Shift below puts it back,
        // so the count goes 1, 0, 1.
        EXPECT_EQ(window.file_history.count(), 0) << "the open project is not in the history";
        window.shift = true;
        window.command(project_command::CLOSE, 0);
        EXPECT_FALSE(window.project.project_open_flag);
        EXPECT_TRUE(window.project.last_open_project.is_empty());

        // The history entry opens the project again.
        ASSERT_EQ(window.file_history.count(), 1);
        // The first history command stands for entry 0, here the project that was closed last.
        EXPECT_TRUE(window.command(COMMAND_FILE_HISTORY_FIRST, 0));
        EXPECT_TRUE(window.project.project_open_flag);
        EXPECT_STREQ(window.project.project_path.data(), path.c_str());
        // Nothing was changed after the save, so none of the closings had to ask about saving.
        EXPECT_TRUE(notices.shown.empty());
    }

    TEST_F(ProjectWindowTest, CancelledSaveQuestionKeepsTheWindowAndTheProject)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        saved_project(window, "lists/evening.sgl");
        // The added row makes the project differ from its file, which is what brings up the save
        // question.
        window.project.rows.add(String("another song"));
        notices.answer = NOTICE_ANSWER_CANCEL;
        EXPECT_FALSE(window.close(0));
        EXPECT_TRUE(window.has_handle());
        EXPECT_TRUE(window.project.project_open_flag);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].caption, "Save changes?");
        // The prepared answer is still Cancel, so this Close is refused as well and both rows
        // stay.
        window.command(project_command::CLOSE, 0);
        EXPECT_EQ(window.project.rows.count(), 2) << "Close asks the same question first";
    }

    TEST_F(ProjectWindowTest, OpenDialogRefusesTheProjectAlreadyOpenAndComesBack)
    {
        ListWindow window;
        EXPECT_EQ(window.project_open_dialog(), 1) << "no window yet";
        ASSERT_TRUE(window.open());
        saved_project(window, "lists/evening.sgl");
        // saved_project has used the chooser once already, so the count starts again for the Open
        // dialog.
        g_chooser_runs = 0;
        g_chosen = { home.at("lists/evening.sgl") };
        // The first run returns the project already open, which is refused with a notice. The
        // chooser then runs a second time, finds the queue empty and cancels.
        EXPECT_EQ(window.project_open_dialog(), 17) << "refused, then cancelled";
        EXPECT_EQ(g_chooser_runs, 2);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].text, "That project is already open.");

        // The queue is empty, so this Save As is cancelled and the project keeps its path.
        window.command(project_command::SAVE_AS, 0);
        // Save As to a second file; the first one goes into the history.
        g_chosen = { home.at("lists/morning") };
        ASSERT_TRUE(window.project.project_save_as(0));
        EXPECT_STREQ(window.project.project_path.data(), home.at("lists/morning.sgl").c_str());
        ASSERT_EQ(window.file_history.count(), 1);
        g_chosen = { home.at("lists/evening.sgl") };
        // The file refused above is accepted now, because morning.sgl has become the open project.
        EXPECT_EQ(window.project_open_dialog(), PROJECT_OPENED);
        EXPECT_STREQ(window.project.project_path.data(), home.at("lists/evening.sgl").c_str());
    }

    TEST_F(ProjectWindowTest, AnotherCopyFindsTheWindowWithTheProjectOpen)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        // No project is open yet, so the query is answered with 0.
        EXPECT_EQ(window.string_message_wide(PROJECT_PATH_QUERY, String(u"/x.sgl")), 0);
        saved_project(window, "lists/evening.sgl");
        String wide;
        path_to_wide(window.project.project_path, wide);
        // The query is sent in a different letter case from the stored path, so the match must
        // ignore case.
        wide.change_case_wide(1);
        EXPECT_EQ(window.string_message_wide(PROJECT_PATH_QUERY, wide), 1);
    }

    TEST_F(ProjectWindowTest, CaptionDropsTakeOneProjectFile)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        saved_project(window, "lists/evening.sgl");
        // Leaves the window without a project, so the accepted drop at the end is what opens one.
        window.project.project_close(0);
        const String a = String(u"/music/a.sgl"), b = String(u"/music/b.sgl");
        // True means the drop was dealt with, not that a project was opened: the two refused drops
        // return it as well, each with its notice.
        EXPECT_TRUE(window.caption_files_drop({ a, b }));
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(
            notices.shown[0].text, "Only one project file can be dropped on the window caption at a time.");
        EXPECT_EQ(notices.shown[0].caption, "Drag And Drop");
        EXPECT_TRUE(window.caption_files_drop({ String(u"/music/a.mp3") }));
        ASSERT_EQ(notices.shown.size(), 2u);
        EXPECT_EQ(notices.shown[1].text, "Only .sgl project files can be dropped on the window caption.");
        String evening;
        path_to_wide(String(home.at("lists/evening.sgl").c_str()), evening);
        EXPECT_TRUE(window.caption_files_drop({ evening }));
        EXPECT_TRUE(window.project.project_open_flag);
        EXPECT_EQ(notices.shown.size(), 2u);
        // Anywhere but the caption is not handled here.
        DropInfo elsewhere;
        // A point far below the caption at the window's top edge, so the drop is left for others
        // to handle.
        elsewhere.position = Point { 60, 200 };
        EXPECT_FALSE(window.caption_drop(elsewhere));
    }

    TEST_F(ProjectWindowTest, RequiredProjectQuestionOffersNewAndOpen)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        // Only checks and reports: false with a notice, and no offer to open or create a project.
        EXPECT_FALSE(window.project_open_check());
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown[0].caption, "Project Not Open");

        window.prompt_choice = -1;
        EXPECT_FALSE(window.project_required_prompt(String(), 0, 0));
        EXPECT_EQ(window.prompt,
            (std::vector<std::string> { "Error", "This feature requires that a project be open." }));
        EXPECT_EQ(window.prompt_answers,
            (std::vector<std::string> { "Create New Project", "Open Existing Project", "Cancel" }));
        EXPECT_EQ(window.prompt_flags, 0x800011u);
        EXPECT_FALSE(window.project_required_prompt(String("Tool"), PROJECT_PROMPT_NO_OPEN, 0));
        EXPECT_EQ(window.prompt_answers, (std::vector<std::string> { "New Project", "Cancel" }));
        EXPECT_EQ(window.prompt_flags, 0x800010u);
        window.prompt_choice = 0;
        // The answer at index 0 is "Open Project" here, as New is left out. The chooser has
        // nothing queued and cancels, so no project is open and the result is false.
        EXPECT_TRUE(window.project_required_prompt(String("Tool"), PROJECT_PROMPT_NO_NEW, 0) == false);
        EXPECT_EQ(window.prompt_answers, (std::vector<std::string> { "Open Project", "Cancel" }))
            << "the chooser cancelled";
        // The same index 0 now means creating a new project, since no answer is left out.
        EXPECT_TRUE(window.project_required_prompt(String("Tool"), 0, 0)) << "a new project";
        EXPECT_TRUE(window.project_open_check());
    }

    // Fills the dialog's boxes and presses the button its test chose.
    std::string g_title_typed;
    bool g_press_ok = true;
    // Path, facts and title in this order, as the dialog showed them before anything was typed.
    std::vector<std::string> g_shown;

    void properties_drive(ProjectPropertiesDialog& dialog)
    {
        g_shown = { dialog.path_box_get()->text_get().data() };
        String facts;
        dialog.facts_box_get()->text_utf8_get(facts);
        g_shown.push_back(facts.data());
        String title;
        dialog.title_box_get()->text_utf8_get(title);
        g_shown.push_back(title.data());
        // The omega does not fit a Western single-byte text, so the title can come back whole only
        // if it is stored as UTF-8.
        dialog.title_box_get()->text_set_wide(u"Caf\u00e9 \u03a9");
        dialog.author_box_get()->text_set("Ann");
        dialog.notes_box_get()->text_set("Line one\r\nLine two");
        (g_press_ok ? dialog.ok_button_get() : dialog.cancel_button_get())->fire(0);
    }

    TEST_F(ProjectWindowTest, PropertiesRoundTripAndCancelChangesNothing)
    {
        ListWindow window;
        ASSERT_TRUE(window.open());
        EXPECT_FALSE(window.project_properties_run()) << "no project";
        saved_project(window, "lists/evening.sgl");
        // A single 0xE9 byte is not valid UTF-8, so this is a title in the old single-byte form.
        // The dialog must show it as the two bytes C3 A9, and Cancel must leave the stored byte as
        // it was.
        window.project.project_title = String("Caf\xe9");
        project_properties_start_hook_set(&properties_drive);
        g_press_ok = false;
        EXPECT_FALSE(window.project_properties_run());
        EXPECT_STREQ(window.project.project_title.data(), "Caf\xe9") << "Cancel stores nothing";
        EXPECT_TRUE(window.project.project_author.is_empty());
        ASSERT_EQ(g_shown.size(), 3u);
        EXPECT_EQ(g_shown[2], "Caf\xc3\xa9") << "an ANSI title is shown decoded";
        EXPECT_EQ(g_shown[1].rfind("File size:\t", 0), 0u) << g_shown[1];

        g_press_ok = true;
        EXPECT_TRUE(window.project_properties_run());
        project_properties_start_hook_set(nullptr);
        // Stored as UTF-8 after OK: the accented letter is C3 A9 and the omega CE A9.
        EXPECT_STREQ(window.project.project_title.data(), "Caf\xc3\xa9 \xce\xa9");
        EXPECT_STREQ(window.project.project_author.data(), "Ann");
        EXPECT_STREQ(window.project.project_notes.data(), "Line one\r\nLine two");
        // The texts travel with the project.
        ASSERT_TRUE(window.project.project_save(0));
        // Closed and opened again, so that the author and title checked below come from the file
        // and not from memory.
        window.project.project_close(0);
        ASSERT_EQ(
            window.project.project_open(String(home.at("lists/evening.sgl").c_str()), 0), PROJECT_OPENED);
        EXPECT_STREQ(window.project.project_author.data(), "Ann");
        const String shown = window.project.title_text_wide_get();
        EXPECT_EQ(std::u16string(shown.data_wide(), size_t(shown.length_wide())), u"Caf\u00e9 \u03a9");
    }

} // namespace

} // namespace project_window_test
