/*
 * Checks the speech queue, sentence splitting and the espeak engine. The queue tests install a
 * factory whose engine makes no sound: its speak call blocks until the test lets the sentence
 * finish or the queue cancels it. Test and engine meet in one FakeVoice, guarded by its lock, and
 * wait on its condition variable instead of sleeping. The test can thus hold a sentence in the
 * middle while it skips, pauses, stops or queues more. The remaining tests need no fake voice.
 */
#include "framework/platform/speech.h"
#include "tests/platform/platform_test_folder.h"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>

namespace speech_test {

namespace {

    // The fake voice: each sentence "plays" until the test finishes it or the voice is cancelled.
    struct FakeVoice {
        // Guards the fields below, which the engine's speak call and the test thread both use.
        std::mutex lock;
        // One condition serves several waits with different predicates, so changes are announced
        // with notify_all; waking a single waiter could pick the wrong one.
        std::condition_variable changed;
        // Grows through a whole test and is never emptied, so a sentence spoken again after a skip
        // or a pause is a new entry.
        std::vector<std::string> started;
        // A count and not a flag: a finish given before the engine starts to wait is kept and ends
        // the next wait at once.
        int finishes = 0;
        int factory_calls = 0;
        bool cancelled = false;
        // True while speak is waiting. Both cancel and the test's started look at it.
        bool speaking = false;
    };

    // Points at the fixture's voice during a test. The factories are plain functions, so they and
    // the engine they make reach it through this global.
    FakeVoice* g_voice = nullptr;

    class FakeEngine : public SpeechEngine {
    public:
        // Records the sentence and marks the voice as speaking under one lock, so a waiting test
        // sees both together. The wait releases the lock, which lets finish and cancel in.
        bool speak(const std::string& sentence) override
        {
            std::unique_lock<std::mutex> guard(g_voice->lock);
            g_voice->started.push_back(sentence);
            g_voice->speaking = true;
            g_voice->changed.notify_all();
            g_voice->changed.wait(guard, [] { return g_voice->finishes > 0 || g_voice->cancelled; });
            // Each wake-up uses up what caused it, or the next sentence would end at once. When
            // both are pending the cancel is taken and the finish stays for a later sentence.
            if (g_voice->cancelled)
                g_voice->cancelled = false;
            else
                --g_voice->finishes;
            g_voice->speaking = false;
            g_voice->changed.notify_all();
            return true;
        }
        void cancel() override
        {
            std::lock_guard<std::mutex> guard(g_voice->lock);
            // A cancel that arrives between sentences is dropped; if it were remembered, it would
            // cut off the next sentence as soon as that began.
            if (g_voice->speaking)
                g_voice->cancelled = true;
            g_voice->changed.notify_all();
        }
    };

    std::unique_ptr<SpeechEngine> fake_factory()
    {
        std::lock_guard<std::mutex> guard(g_voice->lock);
        ++g_voice->factory_calls;
        return std::make_unique<FakeEngine>();
    }

    // A null engine means that no voice is available; the call is still counted, so a test can see
    // whether it is tried again.
    std::unique_ptr<SpeechEngine> no_engine_factory()
    {
        std::lock_guard<std::mutex> guard(g_voice->lock);
        ++g_voice->factory_calls;
        return nullptr;
    }

    class SpeechTest : public testing::Test {
    protected:
        void SetUp() override { g_voice = &m_voice; }
        void TearDown() override
        {
            // Shutdown comes first, while g_voice still points at the voice, because an engine
            // still at work uses that pointer in speak and cancel.
            speech_shutdown();
            speech_engine_factory_set(nullptr);
            g_voice = nullptr;
        }

        // Waits until the voice has started the given number of sentences in all, and gives the last.
        std::string started(size_t count)
        {
            std::unique_lock<std::mutex> guard(m_voice.lock);
            // Waiting for speaking as well makes sure the sentence is still held in the engine, so
            // that a skip or pause right after this has something to cancel. There is no time
            // limit: a sentence that never starts hangs the test.
            m_voice.changed.wait(guard, [&] { return m_voice.started.size() >= count && m_voice.speaking; });
            return m_voice.started[count - 1];
        }
        void finish()
        {
            std::lock_guard<std::mutex> guard(m_voice.lock);
            ++m_voice.finishes;
            m_voice.changed.notify_all();
        }
        void wait_until_not_busy()
        {
            // The queue's busy state is not announced on the voice's condition variable, so it has
            // to be polled.
            while (speech_is_busy())
                std::this_thread::yield();
        }

        FakeVoice m_voice;
    };

    TEST_F(SpeechTest, WithoutAVoiceSpeechIsOffForGood)
    {
        speech_engine_factory_set(no_engine_factory);
        // Before the first text there is no voice yet, and speech is neither busy nor idle.
        EXPECT_FALSE(speech_is_busy());
        EXPECT_FALSE(speech_is_idle());
        EXPECT_FALSE(speech_speak(String(u"Hello.")));
        EXPECT_EQ(speech_state_get(), SPEECH_FAILED);
        EXPECT_FALSE(speech_speak(String(u"Again.")));
        // The failure is remembered: the second text is refused without asking the factory again.
        EXPECT_EQ(m_voice.factory_calls, 1);
        // With no voice these calls must simply return, and the state stays neither busy nor idle.
        speech_pause_set(true);
        speech_stop();
        EXPECT_FALSE(speech_skip(1));
        EXPECT_FALSE(speech_is_busy());
        EXPECT_FALSE(speech_is_idle());
    }

    TEST_F(SpeechTest, SentencesAreSpokenInTurnAndQueuedBehind)
    {
        speech_engine_factory_set(fake_factory);
        ASSERT_TRUE(speech_speak(String(u"One. Two!")));
        EXPECT_EQ(speech_state_get(), SPEECH_READY);
        EXPECT_EQ(started(1), "One.");
        EXPECT_TRUE(speech_is_busy());
        EXPECT_FALSE(speech_is_idle());
        // Added while "One." is held, so it has to line up behind "Two!", which was queued
        // earlier.
        ASSERT_TRUE(speech_speak_narrow(String("Three?")));
        finish();
        EXPECT_EQ(started(2), "Two!");
        finish();
        EXPECT_EQ(started(3), "Three?");
        finish();
        wait_until_not_busy();
        EXPECT_EQ(m_voice.started.size(), 3u);
        EXPECT_EQ(m_voice.factory_calls, 1);
    }

    TEST_F(SpeechTest, SkippingMovesBySentences)
    {
        speech_engine_factory_set(fake_factory);
        ASSERT_TRUE(speech_speak(String(u"One. Two. Three. Four.")));
        EXPECT_EQ(started(1), "One.");
        // The step counts from the sentence being spoken: from "One." at index 0, two on is
        // "Three." at index 2, and one back from there is "Two.". The number given to started
        // counts sentences begun, not places in the queue.
        EXPECT_TRUE(speech_skip(2));
        EXPECT_EQ(started(2), "Three.");
        EXPECT_TRUE(speech_skip(-1));
        EXPECT_EQ(started(3), "Two.");
        EXPECT_TRUE(speech_skip(-10)); // clamped to the first
        EXPECT_EQ(started(4), "One.");
        EXPECT_TRUE(speech_skip(10)); // past the end: done
        wait_until_not_busy();
        EXPECT_FALSE(speech_skip(1)); // nothing queued
    }

    TEST_F(SpeechTest, PauseRestartsTheSentenceAndStopEmptiesTheQueue)
    {
        speech_engine_factory_set(fake_factory);
        ASSERT_TRUE(speech_speak(String(u"First sentence. Second one.")));
        EXPECT_EQ(started(1), "First sentence.");
        speech_pause_set(true);
        {
            std::unique_lock<std::mutex> guard(m_voice.lock);
            // Pausing cancels the current sentence, and this waits until the engine has let go of
            // it. No finish was given, so the pause alone must have ended it.
            m_voice.changed.wait(guard, [&] { return !m_voice.speaking; });
        }
        // A paused queue still has work left, so it counts as busy.
        EXPECT_TRUE(speech_is_busy());
        speech_pause_set(false);
        EXPECT_EQ(started(2), "First sentence.");
        speech_stop();
        wait_until_not_busy();
        // Still two starts, both of the first sentence: stopping threw away "Second one." before
        // it was spoken.
        EXPECT_EQ(m_voice.started.size(), 2u);
        // Speaking after a stop starts from the new text.
        ASSERT_TRUE(speech_speak(String(u"Later.")));
        EXPECT_EQ(started(3), "Later.");
        finish();
        wait_until_not_busy();
    }

    TEST(SpeechSentencesTest, Split)
    {
        struct Row {
            const char* text;
            std::vector<std::string> sentences;
        };
        // A full stop ends a sentence only when a space or the end of the text follows, so 1.5
        // stays whole. Line breaks end one too and are dropped, and blank pieces give no sentence.
        const Row rows[] = {
            { "One. Two!  Three?", { "One.", "Two!", "Three?" } },
            { "Version 1.5 is out.", { "Version 1.5 is out." } },
            { "Line one\nLine two\r\n\r\n", { "Line one", "Line two" } },
            { "  ", {} },
            { "No end", { "No end" } },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(speech_sentences_split(row.text), row.sentences);
        }
    }

    TEST(SpeechEspeakTest, ASentenceBecomesAWaveFile)
    {
        TestFolder folder;
        const std::string path = folder.at("speech.wav");
        // This engine writes its speech to the given path instead of playing it, so the result can
        // be examined byte by byte.
        std::unique_ptr<SpeechEngine> engine = speech_engine_espeak_make(std::string(), path);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->speak("Hello, this is a test."));
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44u + 4000u); // more than a tenth of a second of speech
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        // Bytes 40 to 43 hold the size of the sample data, lowest byte first. The top byte is
        // widened to unsigned before the shift, as a shift by 24 in a signed int could overflow.
        const uint32_t data_bytes = uint8_t(bytes[40]) | uint8_t(bytes[41]) << 8 | uint8_t(bytes[42]) << 16
            | uint32_t(uint8_t(bytes[43])) << 24;
        // The size in the header must match what follows the 44 header bytes, so it has to be the
        // final length of the speech.
        EXPECT_EQ(data_bytes, bytes.size() - 44);
        bool sound = false;
        // Looks for the first 16-bit sample that is not zero and stops there; a file of pure
        // silence would pass the checks above but not this one.
        for (size_t i = 44; i + 1 < bytes.size() && !sound; i += 2)
            sound = (uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8) != 0;
        EXPECT_TRUE(sound);
    }

} // namespace

} // namespace speech_test
