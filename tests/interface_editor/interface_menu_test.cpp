// The Interface menu: its items in order with their commands, the preferences sorted by their title-
// case captions, toggling one, enlarging twice, the wheel distance, and the System Tools' action.

#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/os/window/window_system.h"
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/framework_gui.h"
#include "framework/window/menu.h"
#include "framework/window/window_layer.h"
#include "framework/window/window_menu.h"
#include "tests/interface_editor/headless_settings_fixture.h"
#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace interface_menu_test {

namespace {

    // Copies by pointer and length instead of relying on a terminator, and gives the tests a
    // std::string that compares with literals and prints readably when an expectation fails.
    std::string text_of(const String& s)
    {
        return std::string(s.data(), size_t(s.length()));
    }

    // Adds nothing to its base; it only gives these tests a suite name of their own on top of the
    // headless settings set-up.
    class InterfaceMenuTest : public HeadlessSettingsTest { };

    TEST_F(InterfaceMenuTest, TheMenuListsItsItemsInOrder)
    {
        MenuBar bar;
        Menu* menu = interface_menu_add(bar);
        ASSERT_NE(menu, nullptr);
        // The menu is looked up as the last one of the bar, so this checks that adding it appends
        // it there, with its "&" access key in the title.
        EXPECT_EQ(text_of(bar.menu_get(bar.count() - 1)->title), "&Interface");
        // Each pair is the full caption, with the shortcut after a tab, and the command number. An
        // empty caption stands for a separator; its 0 is a filler that is not compared.
        const std::vector<std::pair<std::string, int32_t>> expected = {
            { "Interface editor", 11126 },
            { "Skin browser", 11390 },
            { "", 0 },
            { "Enlarge interface\tF11", 11121 },
            { "Shrink interface\tF12", 11122 },
            { "Skins", 11220 },
            { "Preferences", 11181 },
            { "", 0 },
            { "Calculator", 11155 },
            { "Calendar", 11156 },
            { "Character map (ASCII)", 11162 },
            { "Character map (Unicode)", 11163 },
            { "Clipboard inspector", 11537 },
            { "Color picker", 11302 },
            { "Regex Tester", 11551 },
            { "System tools", 11460 },
            { "", 0 },
            { "&Help - Interface Menu", 11191 },
        };
        // This has to stop the test on a mismatch, because the loop runs to the menu's count and
        // indexes the expected list with the same number.
        ASSERT_EQ(menu->count(), int32_t(expected.size()));
        for (int32_t i = 0; i < menu->count(); ++i) {
            SCOPED_TRACE(i);
            MenuOption* option = menu->option_get(i);
            EXPECT_EQ(text_of(option->text_get()), expected[size_t(i)].first);
            // An option with a submenu is identified by the command_id of the submenu itself, a
            // plain option by its own.
            if (option->submenu) {
                EXPECT_EQ(option->submenu->command_id, expected[size_t(i)].second)
                    << "a submenu filled as it opens";
            } else if (!expected[size_t(i)].first.empty()) {
                EXPECT_EQ(option->command_id, expected[size_t(i)].second);
            }
        }
        // A null menu has to be accepted; nothing is compared afterwards, as the call only has to
        // return.
        interface_menu_fill(nullptr);
    }

    TEST_F(InterfaceMenuTest, PreferencesAreTheMenuTogglesSortedByTitleCaseCaption)
    {
        Menu menu;
        interface_options_fill(menu);
        std::vector<std::string> captions;
        // The captions are gathered first so that one comparison covers text, order and count, and
        // a failure prints both lists.
        for (int32_t i = 0; i < menu.count(); ++i)
            captions.push_back(text_of(menu.option_get(i)->text_get()));
        // Sorting goes by the caption as shown: "Menu Slide" comes before "Movement Hides Balloon
        // Help", which comes before "Mute Message Window Sounds" (e, o, u).
        const std::vector<std::string> expected = {
            "Comboboxes Ignore Mouse Wheel",
            "Editboxes: Multiline Search",
            "Large Caption Icon",
            "Menu Slide",
            "Movement Hides Balloon Help",
            "Mute Message Window Sounds",
            "Prompt For Date Format",
            "Select After Paste",
            "Show Balloon Help",
            "Show Enlarge/Shrink Buttons",
            "Sound Enabled",
        };
        EXPECT_EQ(captions, expected);
        for (int32_t i = 0; i < menu.count(); ++i) {
            // A toggle's command id carries its setting: the id less COMMAND_SETTING_TOGGLE_FIRST
            // is the setting's number.
            const int32_t number = menu.option_get(i)->command_id - COMMAND_SETTING_TOGGLE_FIRST;
            // An option belongs here because its setting has the menu toggle flag, and its check
            // mark has to agree with the setting's present value.
            EXPECT_TRUE(setting_flags_get(number) & SETTING_MENU_TOGGLE);
            EXPECT_EQ(menu.option_get(i)->is_checked(), setting_get_bool(number));
        }
    }

    TEST_F(InterfaceMenuTest, AToggleFlipsItsSettingAndEnlargeTwiceAddsOnePoint)
    {
        RecordingWindow window;
        Menu menu;
        interface_options_fill(menu);
        ASSERT_GT(menu.count(), 0);
        // Any toggle would do; this takes whichever one sorts first instead of naming a setting.
        const int32_t id = menu.option_get(0)->command_id;
        // The value is read before the command and later compared only for a difference, so the
        // test does not depend on the setting's default.
        const bool before = setting_get_bool(id - COMMAND_SETTING_TOGGLE_FIRST);
        EXPECT_TRUE(interface_command_handle(&window, id));
        EXPECT_NE(setting_get_bool(id - COMMAND_SETTING_TOGGLE_FIRST), before);

        // A fixed starting size makes the result exact: from 9.0, two enlarge commands have to end
        // at 10.0. Only the sum of the two steps is checked.
        control_font_size_set(9.0);
        EXPECT_TRUE(interface_command_handle(&window, COMMAND_FONT_LARGER));
        EXPECT_TRUE(interface_command_handle(&window, COMMAND_FONT_LARGER));
        EXPECT_DOUBLE_EQ(control_font_size_get(), 10.0);
    }

    TEST_F(InterfaceMenuTest, WheelDistanceIsLinesTimesNotchesInControlFontHeights)
    {
        RecordingWindow window;
        const int32_t line = window.control_font_height_get();
        // With a height of 0 both expectations below would compare 0 with 0 and prove nothing.
        ASSERT_GT(line, 0);
        // Three lines per notch, with the sign kept: for a line of 16 pixels, 1 notch gives 48 and
        // -2 notches give -96.
        EXPECT_EQ(wheel_scroll_distance(1, window), 3 * line);
        EXPECT_EQ(wheel_scroll_distance(-2, window), -6 * line);
    }

    TEST_F(InterfaceMenuTest, RunningASystemToolRemembersItAndSendsItsCommand)
    {
        RecordingWindow window;
        ASSERT_TRUE(window.open());
        EXPECT_TRUE(system_tool_run(window, String("Calendar")));
        // The name is read back from the global settings file, so this checks what was stored and
        // not merely what the call returned.
        String last;
        ASSERT_TRUE(global_ini_read_string("SystemTools", "LastTool", last));
        EXPECT_EQ(text_of(last), "Calendar");
        // A name that is not a tool is refused, and the refusal must leave the remembered tool
        // alone: LastTool still reads "Calendar" below.
        EXPECT_FALSE(system_tool_run(window, String("Format Hard Disk")));
        ASSERT_TRUE(global_ini_read_string("SystemTools", "LastTool", last));
        EXPECT_EQ(text_of(last), "Calendar");
        (void)window.close(CLOSE_FORCED);
    }

    std::vector<std::string> g_opened; // the titles of the windows that ran modally

    // Hook for the start of a modal window: it records the title, then closes the window by force
    // so that the command which opened it can return. Without the close the test would wait for a
    // user.
    void opened_closed(WindowBase& window, void*)
    {
        // An untitled window still gets an entry, so the count in the test below stays right and a
        // failure shows a readable name.
        g_opened.push_back(text_of(window.title_get()).empty() ? "(untitled)" : text_of(window.title_get()));
        window.close(CLOSE_FORCED);
    }

    // Each stock tool of the menu (the System Tools' list) opens its window: the window's command
    // handling has an opener for every one of them.
    TEST_F(InterfaceMenuTest, EveryStockToolOpensItsWindow)
    {
        dialogs_install();
        interface_tools_install();
        RecordingWindow window;
        ASSERT_TRUE(window.open());
        // The hook has to be in place before the first tool is run, since each tool's window is
        // expected to run modally inside interface_command_handle.
        WindowBase::modal_start_hook_set(opened_closed, nullptr);
        for (const SystemTool& tool : system_tools()) {
            SCOPED_TRACE(tool.caption);
            // Emptied for each tool, so the size of 1 below means exactly one window from this
            // command and not a total over the tools.
            g_opened.clear();
            EXPECT_TRUE(interface_command_handle(&window, tool.command));
            EXPECT_EQ(g_opened.size(), 1u);
        }
        // The hook is set on the class and not on one window, so it would outlive this test and
        // close the modal windows of later ones.
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        (void)window.close(CLOSE_FORCED);
    }

} // namespace

} // namespace interface_menu_test
