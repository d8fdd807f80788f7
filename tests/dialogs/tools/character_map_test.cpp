// The character map on the headless window system: the buttons' captions and balloons in a code page,
// pick mode, the Copy text and the Insert button's presence and state.

#include "framework/controls/panel.h"
#include "framework/core/code_page.h"
#include "framework/dialogs/tools/character_map.h"
#include "tests/window/window_fixture.h"

#include <functional>

namespace character_map_test {

namespace {

    // The test's code for the open map. It is looked up when the map starts, so a test sets it
    // before character_map_run.
    std::function<void(CharacterMapWindow&)> g_on_start;
    void on_start(CharacterMapWindow& map)
    {
        if (g_on_start)
            g_on_start(map);
    }

    // A balloon text as the controls keep UTF-16 text.
    String balloon_of(const char16_t* text)
    {
        // The expected text goes through a real control, so it is compared in the same stored form
        // as a button's balloon and the test need not know that form.
        PanelControl panel;
        panel.balloon_help_set_wide(u"", text, nullptr, 0);
        return panel.tips_get();
    }

    class CharacterMapTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            character_map_start_hook_set(on_start);
        }
        void TearDown() override
        {
            character_map_start_hook_set(nullptr);
            g_on_start = nullptr;
            WindowLayerTest::TearDown();
        }
    };

    // The Unicode part appears when the character's code differs from its byte: 0x20AC is 8364,
    // not 128, while A is 65 in both.
    TEST(CharacterMapBalloon, ByteAndUnicodeValues)
    {
        EXPECT_STREQ(character_map_balloon_text(128, u'\u20AC').data(), "128 (0x80) (unicode=8364)");
        EXPECT_STREQ(character_map_balloon_text(65, u'A').data(), "65 (0x41)");
    }

    TEST_F(CharacterMapTest, CodePage1252ShowsTheEuroAtByte128)
    {
        // Counts the hook's calls, so the test fails if the expectations inside it never ran.
        int32_t runs = 0;
        g_on_start = [&](CharacterMapWindow& map) {
            ++runs;
            EXPECT_EQ(map.code_page_get(), CODE_PAGE_WINDOWS_1252);
            CharacterButton* euro = map.button_get(128);
            ASSERT_NE(euro, nullptr);
            EXPECT_EQ(euro->text_get(), String(u"\u20AC"));
            EXPECT_EQ(euro->tips_get(), balloon_of(u"128 (0x80) (unicode=8364)"));
            EXPECT_EQ(map.button_get(65)->tips_get(), balloon_of(u"65 (0x41)"));
            // Byte 31 has no button while byte 255 has one; button_get answers null for a byte
            // without a button.
            EXPECT_EQ(map.button_get(31), nullptr);
            EXPECT_NE(map.button_get(255), nullptr);
            // Clicks collect the characters; Copy is enabled once there is text.
            ASSERT_NE(map.copy_text_get(), nullptr);
            EXPECT_FALSE(map.copy_button_get()->enabled_get());
            EXPECT_EQ(map.insert_button_get(), nullptr) << "no target, no Insert";
            // Clicks append in order, and what is collected is the character, not the byte: 128
            // and then 65 give the euro sign followed by A.
            map.character_clicked(128);
            map.character_clicked(65);
            EXPECT_EQ(map.copy_text_get()->text_get(), String(u"\u20ACA"));
            EXPECT_TRUE(map.copy_button_get()->enabled_get());
            // A new character set rebuilds every button.
            const int32_t builds = map.builds_get();
            map.charset_set(0);
            EXPECT_EQ(map.builds_get(), builds + 1);
            // An unknown character set is refused through the return value.
            EXPECT_FALSE(map.charset_set(12345));
            map.command(11022, 0); // Cancel
        };
        String text;
        // Cancel makes the result -1, yet the collected text still comes back through the pointer.
        EXPECT_EQ(character_map_run(nullptr, 65, 22, String(), nullptr, &text), -1);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(text, String(u"\u20ACA"));
    }

    // In pick mode a click is the answer itself, so nothing is collected and the rows for the text
    // are left out.
    TEST_F(CharacterMapTest, PickModeHasNoTextRowAndEndsAtTheFirstClick)
    {
        g_on_start = [&](CharacterMapWindow& map) {
            EXPECT_EQ(map.copy_text_get(), nullptr);
            EXPECT_EQ(map.copy_button_get(), nullptr);
            map.character_clicked(200);
            map.character_clicked(201); // too late: the window has ended
        };
        // The result is the first click's byte; 201 here would mean that a click after the end
        // still counted.
        EXPECT_EQ(
            character_map_run(nullptr, -1, character_map_options::PICK | 2, String(), nullptr, nullptr), 200);
    }

    TEST_F(CharacterMapTest, ReadOnlyTargetDisablesInsert)
    {
        EditboxControl target;
        // Set before the run, as the map is given the target when it opens.
        target.edit_flags |= editbox_flags::READ_ONLY;
        g_on_start = [&](CharacterMapWindow& map) {
            ASSERT_NE(map.insert_button_get(), nullptr);
            // Puts a character into the text first, so that an empty text cannot be the reason for
            // the disabled button.
            map.character_clicked(66);
            EXPECT_FALSE(map.insert_button_get()->enabled_get());
            map.command(11022, 0); // Cancel
        };
        character_map_run(nullptr, -1, 32, String(), &target, nullptr);
    }

} // namespace

} // namespace character_map_test
