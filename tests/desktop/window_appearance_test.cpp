// Fade arithmetic and timing, the peer message, quitting, mnemonics, position records and animated
// icon timing.

#include "framework/desktop/message_pumps.h"
#include "framework/desktop/window_appearance.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace window_appearance_test {

namespace {

    // A top-level window of a plain class, on the running window system.
    os::WindowHandle plain_window()
    {
        os::WindowClass c;
        c.name = u"Appearance Window";
        c.procedure = os::default_window_procedure;
        // The class is registered only if it is not there yet, so the function can be called more
        // than once. A failed registration gives an empty handle, which the tests assert against.
        if (!os::window_class_find(c.name) && !os::window_class_register(c))
            return os::WindowHandle {};
        os::WindowCreate create;
        create.class_name = c.name;
        create.size = { 100, 100 };
        return os::window_create(create);
    }

    // The opacity is the remaining part of 255, cut to a whole number: 0.5 leaves 127.5 and gives
    // 127, and 0.2 gives 204. Values outside 0 to 1 are clamped first.
    TEST(Fades, TranslucencyBecomesAnOpacity)
    {
        struct Case {
            double t;
            uint8_t alpha;
        } const cases[] = { { 0.0, 255 }, { 1.0, 0 }, { 0.5, 127 }, { -0.5, 255 }, { 1.5, 0 }, { 0.2, 204 } };
        for (const Case& c : cases)
            EXPECT_EQ(translucency_alpha(c.t), c.alpha) << c.t;
    }

    TEST(Fades, FadingInGoesFromInvisibleToTheConfiguredTransparency)
    {
        // 20 % transparency: p = 0.2. In: 1 + (p - 1) x^2; out: 1 + (p - 1)(1 - x^2).
        EXPECT_DOUBLE_EQ(WindowFade::translucency_at(FadeKind::In, 0.0, 20), 1.0);
        // Halfway in, x squared is 0.25 and the result is 1 - 0.8 * 0.25 = 0.8. Halfway out it is
        // 1 - 0.8 * 0.75 = 0.4.
        EXPECT_DOUBLE_EQ(WindowFade::translucency_at(FadeKind::In, 0.5, 20), 0.8);
        EXPECT_DOUBLE_EQ(WindowFade::translucency_at(FadeKind::Out, 0.0, 20), 0.2);
        EXPECT_DOUBLE_EQ(WindowFade::translucency_at(FadeKind::Out, 0.5, 20), 0.4);

        // The timing needs no real window, so the handle stays empty.
        WindowFade fade(os::WindowHandle {}, 20);
        fade.start(false, 1000, true);
        EXPECT_EQ(fade.kind(), FadeKind::In);
        // The fade began at 1000 and 100 of its 200 ms have passed, so x is 0.5. The third
        // argument is the duration for fading out and plays no part here.
        EXPECT_DOUBLE_EQ(fade.tick(1100, 200, 400), 0.8);
        // A negative result is no translucency but the sign that the fade is over; the kind goes
        // back to None with it.
        EXPECT_LT(fade.tick(1200, 200, 400), 0); // x reached 1
        EXPECT_EQ(fade.kind(), FadeKind::None);

        fade.start(true, 0, true);
        EXPECT_LT(fade.tick(0, 200, 0), 0); // a duration of 0 ends at once
        fade.start(true, 0, false); // no compositor: no fade
        EXPECT_EQ(fade.kind(), FadeKind::None);
    }

    // Any translucency needs the layered style, and full opacity takes it off again. An empty
    // handle is refused.
    TEST(Fades, AWindowGetsItsOpacityAndLosesTheLayeredStyleWhenOpaque)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        const os::WindowHandle w = plain_window();
        ASSERT_NE(w, os::WindowHandle {});
        ASSERT_TRUE(window_translucency_set(w, 0.5));
        EXPECT_NE(os::window_long_get(w, os::GWL_EXSTYLE) & os::WS_EX_LAYERED, 0);
        ASSERT_TRUE(window_translucency_set(w, 0.0));
        EXPECT_EQ(os::window_long_get(w, os::GWL_EXSTYLE) & os::WS_EX_LAYERED, 0);
        EXPECT_FALSE(window_translucency_set(os::WindowHandle {}, 0.5));
        os::window_system_stop();
    }

    TEST(PeerMessage, TheNoticeOfThisProcessIsIgnored)
    {
        int reloads = 0;
        // The broadcast also reaches the sender, so a notice with its own process id must not run
        // the reload. Only the second call, with another id, counts.
        EXPECT_FALSE(peer_message_receive(uint32_t(getpid()), [&] { ++reloads; }));
        EXPECT_TRUE(peer_message_receive(uint32_t(getpid()) + 1, [&] { ++reloads; }));
        EXPECT_EQ(reloads, 1);
    }

    TEST(PeerMessage, TheNoticeIsBroadcastWithTheProcessId)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        const os::WindowHandle w = plain_window();
        ASSERT_NE(w, os::WindowHandle {});
        const uint32_t message = own_message_register("Corvane Peer Test Message");
        ASSERT_NE(message, 0u);
        int stored = 0;
        // Message number 0 is refused before the store callback runs, so stored is still 0 when
        // the real call raises it to 1.
        EXPECT_FALSE(peer_instances_notify(w, 0, [&] { ++stored; }));
        ASSERT_TRUE(peer_instances_notify(w, message, [&] { ++stored; }));
        EXPECT_EQ(stored, 1);
        os::Message m;
        // Using the same number for both ends of the range picks out the notice and passes over
        // whatever else is queued.
        ASSERT_TRUE(os::message_peek(m, w, message, message, os::PM_REMOVE));
        EXPECT_EQ(m.wparam, uintptr_t(getpid()));
        os::window_system_stop();
    }

    // Either flag alone is enough. Both belong to the process, so each is cleared again after its
    // check.
    TEST(Quitting, TheQuitFlagAndShuttingDownMeanQuitPending)
    {
        EXPECT_FALSE(quit_pending());
        wnd::pump_quit_set(true);
        EXPECT_TRUE(quit_pending());
        wnd::pump_quit_set(false);
        framework_shutting_down_set(true);
        EXPECT_TRUE(quit_pending());
        framework_shutting_down_set(false);
    }

    // A doubled ampersand is skipped as a pair, so "&&&x" yields X from the third one. An
    // ampersand at the end marks nothing, and the result is in upper case.
    TEST(Mnemonics, TheFirstSingleAmpersandMarksIt)
    {
        struct Case {
            const char* title;
            char mnemonic;
        } const cases[] = { { "&&Save &As", 'A' }, { "Save", 0 }, { "&file", 'F' }, { "a&&b", 0 },
            { "end&", 0 }, { "&&&x", 'X' } };
        for (const Case& c : cases)
            EXPECT_EQ(menu_mnemonic_get(String(c.title)), c.mnemonic) << c.title;
        const std::vector<String> titles { String("&File"), String("&Edit"), String("Fi&nd") };
        // The search ignores case and returns the index of the title. "Fi&nd" is found by its
        // marked n, not by its first letter, and -1 means no match.
        EXPECT_EQ(menu_mnemonic_find(titles, 'e'), 1);
        EXPECT_EQ(menu_mnemonic_find(titles, 'n'), 2);
        EXPECT_EQ(menu_mnemonic_find(titles, 'q'), -1);
    }

    TEST(Records, KindsFollowHowTheyWereSet)
    {
        WindowPositionSpec p;
        EXPECT_FALSE(p.is_anchored());
        p.set_rect(Rect(1, 2, 3, 4));
        EXPECT_EQ(p.kind, 4);
        EXPECT_TRUE(p.is_anchored());
        WindowSizeSpec s;
        // One fraction serves both directions, so the height is 0.5 too.
        s.set_fractions(0.5);
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.height, 0.5);
        WindowIconSpec i;
        // An empty path is refused and leaves the kind at 0.
        EXPECT_FALSE(i.set_file(String("")));
        EXPECT_EQ(i.kind, 0);
        EXPECT_TRUE(i.set_file(String("/icons/a.ico")));
        EXPECT_EQ(i.kind, 5);
    }

    TEST(AnimatedIcons, FramesAreDueAfterTheirIntervalOrWhenTheClockGoesBack)
    {
        AnimatedIcon icon;
        // A negative interval stands for the default, and so does an index past the end of the
        // list, such as 7.
        icon.frame_intervals_ms = { 50, -1 };
        icon.default_interval_ms = 200;
        icon.last_change = 1000;
        EXPECT_EQ(icon.interval_get(0), 50);
        EXPECT_EQ(icon.interval_get(1), 200);
        EXPECT_EQ(icon.interval_get(7), 200);
        EXPECT_FALSE(icon.frame_due(1049));
        EXPECT_TRUE(icon.frame_due(1050));
        EXPECT_EQ(icon.frame_advance(), 1);
        // The interval now counts from 1050, the time of the change, not from 1000: 1249 - 1050 is
        // 199, one short of the default 200.
        EXPECT_FALSE(icon.frame_due(1249)); // the default interval
        // A time before the last change counts as due; otherwise the icon would stand still until
        // the clock caught up.
        EXPECT_TRUE(icon.frame_due(900)); // backwards
        // After the last of the two frames the index wraps to 0.
        EXPECT_EQ(icon.frame_advance(), 0);
        icon.stopped = true;
        EXPECT_FALSE(icon.frame_due(99999));
        icon.stopped = false;
        // A current index outside the two frames is never due, however much time has passed.
        icon.current = 5;
        EXPECT_FALSE(icon.frame_due(99999));
    }

} // namespace

} // namespace window_appearance_test
