// The framework worker and the interface sounds: sounds play on the worker, one after another in
// the order asked; with sounds off (or no sound layer) the worker is never started; a sound asked for
// after the stop is dropped.

#include "framework/window/framework_worker.h"
#include "tests/window/window_fixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace framework_worker_test {

namespace {

    struct Played {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::string> sounds;
        std::thread::id thread;
    };

    Played& played()
    {
        static Played p;
        return p;
    }

    bool event_play(const String& name)
    {
        Played& p = played();
        std::lock_guard<std::mutex> hold(p.lock);
        p.sounds.emplace_back(name.data(), size_t(name.length()));
        p.thread = std::this_thread::get_id();
        p.changed.notify_all();
        return true;
    }

    bool resource_play(int32_t id)
    {
        return event_play(String(("resource " + std::to_string(id)).c_str()));
    }

    std::vector<std::string> wait_for(size_t count)
    {
        Played& p = played();
        std::unique_lock<std::mutex> hold(p.lock);
        p.changed.wait(hold, [&] { return p.sounds.size() >= count; });
        return p.sounds;
    }

    // "SoundEnabled" in the settings store, for this process only (neither stored nor announced).
    void sounds_enabled_set(bool on)
    {
        Var value;
        value.set_bool(on ? 1 : 0);
        setting_write(SETTING_SOUND_ENABLED, value, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
    }

} // namespace

class FrameworkWorkerTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        interface_sound_output_set({ event_play, resource_play });
    }
    void TearDown() override
    {
        sounds_enabled_set(true);
        interface_sound_output_set({});
        FrameworkTest::TearDown();
    }
};

TEST_F(FrameworkWorkerTest, WithSoundsOffNoWorkerIsEverStarted)
{
    sounds_enabled_set(false);
    EXPECT_FALSE(sound_system_hand_play());
    EXPECT_FALSE(interface_sound_play("Minimize"));
    interface_sound_resource_play(1);
    EXPECT_FALSE(framework_worker_is_started());
    framework_worker_stop_and_wait(); // nothing to stop
    EXPECT_FALSE(framework_worker_is_started());
}

TEST_F(FrameworkWorkerTest, WithoutASoundLayerNoWorkerIsStarted)
{
    interface_sound_output_set({});
    EXPECT_FALSE(sound_information_or_error_play(true)); // "SoundEnabled" reads its default, on
    EXPECT_FALSE(framework_worker_is_started());
}

TEST_F(FrameworkWorkerTest, SoundsPlayOnTheWorkerInTheOrderAskedUnknownCommandsAreSkippedNothingAfterTheStop)
{
    EXPECT_TRUE(sound_system_hand_play());
    EXPECT_TRUE(framework_worker_is_started());
    EXPECT_TRUE(sound_system_asterisk_play());
    interface_sound_resource_play(0);
    EXPECT_TRUE(sound_system_question_play());
    EXPECT_TRUE(sound_system_exclamation_play());
    EXPECT_TRUE(sound_information_or_error_play(false));
    EXPECT_TRUE(interface_sound_play("Minimize"));
    EXPECT_EQ(wait_for(7),
        (std::vector<std::string> { "SystemHand", "SystemAsterisk", "resource 3450", "SystemQuestion",
            "SystemExclamation", "SystemHand", "Minimize" }));
    EXPECT_NE(played().thread, std::this_thread::get_id());
    // An unknown command is dropped and the worker goes on with the next one.
    EXPECT_TRUE(framework_worker_post_code(99, 0));
    EXPECT_TRUE(framework_worker_post_text(WORKER_SOUND_EVENT, "After"));
    EXPECT_EQ(wait_for(8).back(), "After");
    // The worker runs once a process: stopped, it takes nothing more.
    framework_worker_stop_and_wait();
    EXPECT_FALSE(interface_sound_play("AppGPFault"));
    EXPECT_FALSE(framework_worker_post_code(WORKER_SOUND_RESOURCE, 0));
    EXPECT_FALSE(framework_worker_ensure()); // never started again
    std::lock_guard<std::mutex> hold(played().lock);
    EXPECT_EQ(played().sounds.size(), 8u);
}

} // namespace framework_worker_test
