/*
 * Checks that the text of a help topic reaches a speech engine as separate sentences, free of its
 * commands. Each test installs an engine factory, compiles markup and asks for a topic to be
 * spoken; the result tells whether speech began, there was nothing to say or no voice was
 * available. Speaking goes on after the request returns, so a test waits for it to finish before
 * it looks at the outcome. The recorded sentences are shared by the tests and cleared before each
 * one.
 */
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_speech.h"
#include "framework/platform/speech.h"
#include "tests/help/yrf_test_support.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace yrf_speech_test {

namespace {

    // Held for every access to g_spoken, since the engine may add a sentence from another thread
    // than the test's.
    std::mutex g_spoken_lock;
    std::vector<std::string> g_spoken;

    class RecordingEngine : public SpeechEngine {
    public:
        bool speak(const std::string& sentence) override
        {
            std::lock_guard<std::mutex> guard(g_spoken_lock);
            g_spoken.push_back(sentence);
            return true;
        }
        void cancel() override { }
    };

    std::unique_ptr<SpeechEngine> recording_factory()
    {
        return std::make_unique<RecordingEngine>();
    }
    std::unique_ptr<SpeechEngine> no_voice_factory()
    {
        // A null engine stands for a machine without a voice.
        return nullptr;
    }

    // The factory takes no arguments, so the path reaches it through this variable, which must be
    // set before the first request to speak.
    std::string g_wave_path;
    std::unique_ptr<SpeechEngine> espeak_wave_factory()
    {
        return speech_engine_espeak_make("", g_wave_path);
    }

    class YRFSpeech : public testing::Test {
    protected:
        void SetUp() override
        {
            std::lock_guard<std::mutex> guard(g_spoken_lock);
            g_spoken.clear();
        }
        void TearDown() override
        {
            // The engine is ended before its factory is taken away, so the next test starts with
            // neither.
            speech_shutdown();
            speech_engine_factory_set(nullptr);
        }
        static void wait_until_spoken()
        {
            while (speech_is_busy())
                std::this_thread::yield();
        }
    };

    TEST_F(YRFSpeech, TopicIsSpokenLineByLineWithoutItsCommands)
    {
        speech_engine_factory_set(recording_factory);
        MarkupFixture t;
        ASSERT_TRUE(t.compile("Welcome to the help\r\nOpen \\link\"topic:secret\" the list\\link \tnow\\lb "
                              "\\list1\\li First item\\list0"));
        EXPECT_EQ(yrf_topic_speak(t.document, 0), YRFSpeakResult::Speaking);
        wait_until_spoken();
        std::lock_guard<std::mutex> guard(g_spoken_lock);
        // The tab splits a line just as a line command does, so "now" is a sentence of its own,
        // and the blanks around the pieces are gone.
        EXPECT_EQ(g_spoken,
            (std::vector<std::string> { "Welcome to the help", "Open the list", "now", "First item" }));
    }

    TEST_F(YRFSpeech, NothingIsSpokenForBlankTextAndNoVoiceIsReported)
    {
        speech_engine_factory_set(recording_factory);
        MarkupFixture t;
        ASSERT_TRUE(t.compile("\\b+\\fs300 \r\n\t\\rect10,10\\topic\"\" Words"));
        EXPECT_EQ(yrf_topic_speak(t.document, 0), YRFSpeakResult::Nothing);
        // There is no topic 5; a missing topic counts as nothing to say.
        EXPECT_EQ(yrf_topic_speak(t.document, 5), YRFSpeakResult::Nothing);
        EXPECT_EQ(yrf_text_speak(String(" \r\n\t")), YRFSpeakResult::Nothing);
        // Ends the recording engine, so that the next request has to make one with the new
        // factory.
        speech_shutdown();
        speech_engine_factory_set(no_voice_factory);
        EXPECT_EQ(yrf_topic_speak(t.document, 1), YRFSpeakResult::Unavailable);
    }

    TEST_F(YRFSpeech, TheSystemVoiceSpeaksATopic)
    {
        // espeak-ng, written to a WAVE file instead of the sound card.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "yrf_speech_test";
        std::filesystem::create_directories(folder);
        // The process number keeps test runs at the same time from writing to the same file.
        g_wave_path = (folder / ("topic-" + std::to_string(::getpid()) + ".wav")).string();
        speech_engine_factory_set(espeak_wave_factory);
        MarkupFixture t;
        ASSERT_TRUE(t.compile("Hello from the help"));
        ASSERT_EQ(yrf_topic_speak(t.document, 0), YRFSpeakResult::Speaking);
        wait_until_spoken();
        // The engine is shut down before the file is measured, so that it is finished with it.
        speech_shutdown();
        std::error_code error;
        EXPECT_GT(std::filesystem::file_size(g_wave_path, error), 1000u);
        std::filesystem::remove(g_wave_path, error);
    }

} // namespace

} // namespace yrf_speech_test
