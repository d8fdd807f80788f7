// The spell check's window: its size beside the word, the Change button, the answers and what it stores.

#include "framework/controls/spell_check_window.h"
#include "framework/persistence/ini_profile.h"
#include "framework/platform/path.h"
#include "tests/controls/buttons_fixture.h"
#include "tests/controls/home_folder.h"

#include <memory>

namespace spell_check_window_test {

namespace {

    // Opens the window, posts the answer and runs it: the answer is taken from within the modal loop.
    int32_t answer_run(SpellCheckWindow& window, int32_t answer)
    {
        // The answer is posted before the loop starts and waits in the queue until modal_run
        // fetches it. Without it the loop would have nobody to end it. A window that does not
        // open, or a post that fails, gives -1.
        if (!window.open(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE) || !window.command_post(answer, 0))
            return -1;
        return window.modal_run(nullptr);
    }

    TEST(SpellCheckWindowSize, StoredSizesTooSmallGiveTheDefault)
    {
        struct Case {
            int32_t width, height;
            Size expected;
        };
        // Characters 8.5 pixels wide, lines 20 high: the default is 595 x 200.
        const Case cases[] = {
            { 40, 30, { 595, 200 } },
            { 50, 300, { 595, 200 } },
            { 300, 40, { 595, 200 } },
            { 0, 0, { 595, 200 } },
            { -5, 500, { 595, 200 } },
            { 51, 41, { 51, 41 } },
            { 640, 480, { 640, 480 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
            const Size size = spell_check_window_size(c.width, c.height, 8.5, 20);
            EXPECT_EQ(size.width, c.expected.width);
            EXPECT_EQ(size.height, c.expected.height);
        }
    }

    class SpellCheckWindowTest : public FrameworkTest {
    protected:
        void SetUp() override
        {
            FrameworkTest::SetUp();
            home = std::make_unique<HomeFolder>();
            // The path is put together by hand, apart from the window, so the tests can compare it
            // with the one the window reports and read the file by themselves.
            ini = path_join(String(home->folder.path().c_str()), "vorlex.ini");
            // The window is made but not opened, which leaves a test free to write settings before
            // opening reads them.
            window = std::make_unique<SpellCheckWindow>(String(home->folder.path().c_str()));
            window->word_set("teh");
            window->suggestions_set({ "the", "ten", "tea" });
        }
        void TearDown() override
        {
            // The window goes before the folder that holds its settings file.
            window.reset();
            home.reset();
            FrameworkTest::TearDown();
        }
        // A key that was never written reads as an empty text.
        String ini_text(const char* key) { return ini_read_string("Window", key, "", ini); }

        std::unique_ptr<HomeFolder> home;
        String ini;
        std::unique_ptr<SpellCheckWindow> window;
    };

    TEST_F(SpellCheckWindowTest, SettingsLiveInTheEnginesFolder)
    {
        EXPECT_EQ(window->settings_path_get(), ini);
        // The braces matter: with String() in their place the line would declare a function and
        // make no window.
        SpellCheckWindow without(String {});
        EXPECT_EQ(without.settings_path_get().length(), 0);
        // Without a settings file the window still runs and stores nothing.
        without.word_set("teh");
        EXPECT_EQ(answer_run(without, COMMAND_SPELL_IGNORE), COMMAND_SPELL_IGNORE);
    }

    TEST_F(SpellCheckWindowTest, ChangeIsDisabledUntilTheWordIsEdited)
    {
        ASSERT_TRUE(window->open(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE));
        window->after_layout();
        // The word and Change share the first row; the suggestions lie below it.
        const Rect word = window->word_field().bounds_get();
        EXPECT_GT(word.width(), 1);
        EXPECT_EQ(window->change_button().bounds_get().top, word.top);
        EXPECT_GT(window->change_button().bounds_get().left, word.right);
        EXPECT_GT(window->suggestions_list().bounds_get().top, word.bottom);
        EXPECT_FALSE(window->change_button().enabled_get());
        // One inserted letter makes the field differ from the "teh" it was given, and that enables
        // the button.
        window->word_field().text_insert("x", 0, 0);
        EXPECT_NE(window->word_get(), String("teh"));
        EXPECT_TRUE(window->change_button().enabled_get());
        // Choosing a suggestion puts it into the word field.
        window->suggestions_list().current_set(2, LIST_REASON_PROGRAM);
        EXPECT_TRUE(window->list_notification(&window->suggestions_list(), LIST_REASON_CLICK));
        EXPECT_EQ(window->word_get(), String("tea"));
        EXPECT_TRUE(window->change_button().enabled_get());
    }

    TEST_F(SpellCheckWindowTest, EachAnswerEndsTheRunWithItsCommand)
    {
        for (int32_t answer : { COMMAND_SPELL_ADD, COMMAND_SPELL_IGNORE_ALL, COMMAND_SPELL_IGNORE,
                 COMMAND_SPELL_CHANGE, COMMAND_SPELL_STOP }) {
            SCOPED_TRACE(answer);
            // A run ends its window with a result, so each answer gets a new window. They share
            // one folder, and a later window may find the size an earlier run stored.
            SpellCheckWindow spell(String(home->folder.path().c_str()));
            spell.word_set("teh");
            EXPECT_EQ(answer_run(spell, answer), answer);
        }
    }

    TEST_F(SpellCheckWindowTest, DoubleClickOnASuggestionChangesTheWord)
    {
        ASSERT_TRUE(window->open(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE));
        window->suggestions_list().current_set(0, LIST_REASON_PROGRAM);
        // No modal loop runs here. The double click both copies the entry into the field and sets
        // the result that would end a loop, as if Change had been pressed.
        window->list_notification(&window->suggestions_list(), LIST_REASON_DOUBLE_CLICK);
        EXPECT_EQ(window->modal_result_get(), COMMAND_SPELL_CHANGE);
        EXPECT_EQ(window->word_get(), String("the"));
    }

    TEST_F(SpellCheckWindowTest, RunStoresSizeAutoPosAndPositionOnlyWhenNotAutoPositioned)
    {
        // The folder is still empty at this point, so the values read below were written by this
        // run.
        EXPECT_EQ(answer_run(*window, COMMAND_SPELL_STOP), COMMAND_SPELL_STOP);
        EXPECT_EQ(ini_text("AutoPos"), String("0"));
        // The stored size must be above the limits of 50 and 40, or the next opening would throw
        // it away for the default.
        EXPECT_GT(ini_read_int("Window", "Width", 0, ini), 50);
        EXPECT_GT(ini_read_int("Window", "Height", 0, ini), 40);
        const String position = ini_text("Position");
        EXPECT_GT(position.length(), 0);

        // Auto-positioned: the position stays as it was.
        ini_write_string("Window", "Position", "1,2,3,4", ini);
        ini_write_bool("Window", "AutoPos", true, ini);
        // A new window is needed because the first has already run with the option off. The word's
        // rectangle gives it something to place itself beside.
        SpellCheckWindow again(String(home->folder.path().c_str()));
        again.word_rect_set(Rect { 100, 100, 160, 120 });
        again.word_set("teh");
        EXPECT_EQ(answer_run(again, COMMAND_SPELL_STOP), COMMAND_SPELL_STOP);
        EXPECT_TRUE(again.auto_position_get()) << "the option is read from the settings file on opening";
        EXPECT_EQ(ini_text("AutoPos"), String("1"));
        EXPECT_EQ(ini_text("Position"), String("1,2,3,4"));
    }

    TEST_F(SpellCheckWindowTest, TooSmallStoredSizeBesideTheWordGivesTheDefault)
    {
        // 40 x 30 is under both limits. The settings are written before the window opens, and
        // position_restore is then called directly, without a modal run.
        ini_write_int("Window", "Width", 40, ini);
        ini_write_int("Window", "Height", 30, ini);
        ini_write_bool("Window", "AutoPos", true, ini);
        window->word_rect_set(Rect { 100, 100, 160, 120 });
        ASSERT_TRUE(window->open(OPEN_CAPTION | OPEN_SYSTEM_MENU | OPEN_SIZABLE));
        window->position_restore();
        EXPECT_TRUE(window->auto_position_get());
        // A stored size of 0 x 0 always gives the default, so this works out the expected size
        // from the window's own character width and font height.
        const Size expected = spell_check_window_size(
            0, 0, window->control_char_width_get(), window->control_font_height_get());
        const Size client = window->client_size_get();
        EXPECT_EQ(client.width, expected.width);
        EXPECT_EQ(client.height, expected.height);

        // A stored size large enough is taken.
        ini_write_int("Window", "Width", 400, ini);
        ini_write_int("Window", "Height", 300, ini);
        window->position_restore();
        EXPECT_EQ(window->client_size_get().width, 400);
        EXPECT_EQ(window->client_size_get().height, 300);
    }

} // namespace

} // namespace spell_check_window_test
