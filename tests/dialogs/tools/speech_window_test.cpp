// The speech window over a voice of the test's own: no voice gives the message once and no window; the
// window pauses and resumes, closes by itself when the voice is done and stops the voice when closed.

#include "framework/controls/message_window.h"
#include "framework/dialogs/tools/speech_window.h"
#include "framework/platform/speech.h"
#include "tests/dialogs/holding_speech_engine.h"
#include "tests/window/window_fixture.h"

namespace speech_window_test {

namespace {

    // The hooks below capture nothing, so what they see leaves them through these globals. SetUp
    // zeroes both counts before each test; the text keeps its last value and means something only
    // once a message was counted.
    int g_messages = 0;
    int g_windows = 0;
    std::string g_message_text;

    class SpeechWindowTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            speech_shutdown();
            g_messages = 0;
            g_windows = 0;
            holding_speech_quick = false;
            // Closes each message as soon as it shows, so no test waits for a user to dismiss it.
            // The title is taken first, while the window is still there.
            message_window_shown_hook_set([](MessageWindow& window) {
                ++g_messages;
                g_message_text = std::string(window.title_get().data());
                window.close(0);
            });
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            speech_window_start_hook_set(nullptr);
            speech_shutdown();
            speech_engine_factory_set(nullptr);
            WindowLayerTest::TearDown();
        }
    };

    TEST_F(SpeechWindowTest, WithoutAVoiceTheMessageShowsOnceAndNoWindowOpens)
    {
        // A factory that returns null stands for a machine without a voice: the run then answers
        // false, and the start hook must stay uncalled.
        speech_engine_factory_set([]() -> std::unique_ptr<SpeechEngine> { return nullptr; });
        speech_window_start_hook_set([](SpeechWindow&) { ++g_windows; });
        EXPECT_FALSE(speech_window_run(nullptr, String(u"Hello there.")));
        EXPECT_EQ(g_messages, 1);
        EXPECT_EQ(g_message_text, "Speak");
        EXPECT_EQ(g_windows, 0);
    }

    TEST_F(SpeechWindowTest, PauseTogglesTheVoiceAndStopEndsIt)
    {
        speech_engine_factory_set(
            []() -> std::unique_ptr<SpeechEngine> { return std::make_unique<HoldingSpeechEngine>(); });
        // This runs while speech_window_run has not yet returned. STOP has to come last: the voice
        // is not a quick one here, so the script ends the window instead of waiting for the speech
        // to finish.
        speech_window_start_hook_set([](SpeechWindow& window) {
            ++g_windows;
            EXPECT_TRUE(speech_is_busy());
            window.command(speech_command::PAUSE, 0);
            EXPECT_TRUE(window.paused_get());
            window.command(speech_command::PAUSE, 0);
            EXPECT_FALSE(window.paused_get()) << "pressed twice: speaking again";
            window.command(speech_command::STOP, 0);
        });
        EXPECT_TRUE(speech_window_run(nullptr, String(u"One. Two. Three.")));
        EXPECT_EQ(g_windows, 1);
        EXPECT_EQ(g_messages, 0);
        EXPECT_FALSE(speech_is_busy()) << "closing stops the voice";
    }

    TEST_F(SpeechWindowTest, TheWindowClosesWhenTheVoiceIsDone)
    {
        holding_speech_quick = true;
        speech_engine_factory_set(
            []() -> std::unique_ptr<SpeechEngine> { return std::make_unique<HoldingSpeechEngine>(); });
        // The hook sends no STOP, so the run can return only if the window closes once the quick
        // voice is done.
        speech_window_start_hook_set([](SpeechWindow&) { ++g_windows; });
        EXPECT_TRUE(speech_window_run(nullptr, String(u"Short.")));
        EXPECT_EQ(g_windows, 1);
    }

} // namespace

} // namespace speech_window_test
