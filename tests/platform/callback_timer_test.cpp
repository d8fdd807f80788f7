/*
 * Sets two timers on the headless window backend and pumps messages until their shared callback
 * has recorded three ticks, then checks the order of the ticks and what killing a timer returns.
 * The tick list is global because the callback is handed only the timer's id.
 */
#include "framework/os/window/window_system.h"
#include "framework/platform/callback_timer.h"

#include <gtest/gtest.h>
#include <vector>

namespace callback_timer_test {

namespace {

    std::vector<uint32_t> g_ticks;

    void on_tick(uint32_t id)
    {
        g_ticks.push_back(id);
        // Timers go on ticking until killed, so the third tick posts the quit that ends the
        // message loop below.
        if (g_ticks.size() == 3)
            os::quit_post(0);
    }

    TEST(CallbackTimerTest, TimersCallTheirCallbacksWhileMessagesArePumped)
    {
        EXPECT_EQ(timer_set(on_tick, 10), 0u); // no window system
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        EXPECT_EQ(timer_set(nullptr, 10), 0u);
        const uint32_t first = timer_set(on_tick, 50);
        const uint32_t second = timer_set(on_tick, 20);
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, first);
        os::Message message;
        while (os::message_get(message) > 0)
            os::message_dispatch(message);
        ASSERT_EQ(g_ticks.size(), 3u);
        // On the headless virtual clock: 20, 40, then 50.
        EXPECT_EQ(g_ticks[0], second);
        EXPECT_EQ(g_ticks[1], second);
        EXPECT_EQ(g_ticks[2], first);
        EXPECT_TRUE(timer_kill(first));
        EXPECT_FALSE(timer_kill(first));
        EXPECT_TRUE(timer_kill(second));
        EXPECT_FALSE(timer_kill(12345));
        os::window_system_stop();
    }

} // namespace

} // namespace callback_timer_test
