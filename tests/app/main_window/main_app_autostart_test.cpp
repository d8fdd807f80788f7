// "Auto-start project" from the main window's object on the headless window system: a project path with
// double quotes is written into the autostart entry as one argument; one that no desktop entry can hold
// is refused, and the message says why in words rather than with the system's text for a bad parameter.

#include "app/library_tools/shell_integration.h"
#include "app/main_window/main_app.h"
#include "tests/app/headless_app_fixture.h"
#include "tests/app/message_answers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace main_app_autostart_test {

namespace {

    class MainAppAutostartTest : public HeadlessAppTest {
    protected:
        void TearDown() override
        {
            message_answers::stop();
            HeadlessAppTest::TearDown();
        }
    };

    std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

} // namespace

TEST_F(MainAppAutostartTest, AQuotedProjectPathIsWrittenAndAnUnwritableOneIsRefusedWithItsReason)
{
    std::vector<std::string> messages;
    message_answers::answer_first(messages);
    MainApp app;
    ASSERT_TRUE(app.main_window_open());
    const std::string entry = home.at(".config/autostart/Tembrola.desktop");

    app.autostart_shortcut_set(true, W(u"/music/My \"Party\".qvp"), AUTOSTART_PLAY, true, false);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::string text = file_text(entry);
    EXPECT_NE(text.find(" \"/p\" \"/m\" \"/music/My \\\\\"Party\\\\\".qvp\"\n"), std::string::npos) << text;

    std::filesystem::remove(entry);
    app.autostart_shortcut_set(true, W(u"/music/a\nb.qvp"), AUTOSTART_PLAY, false, false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        "Failed to install the autostart shortcut.\r\n\r\nThe project's path holds a line break, another "
        "control character or a byte that is not UTF-8 text, which an autostart entry cannot hold.");
    app.close(0);
}

} // namespace main_app_autostart_test
