// Drops on a window on the headless screen: file lists as UTF-16 paths and in the framework's path
// form, text narrow and wide, short file lists, refused drops with their sound, drag steps out of
// order, and a window that takes no drops.

#include "framework/os/utf16_bytes.h"
#include "framework/os/window/drop.h"
#include "framework/window/framework_worker.h"
#include "framework/window/window_drop_target.h"
#include "tests/window/placement_fixture.h"

#include <mutex>

namespace window_drop_target_test {

using namespace placement_test;

namespace {

    // ---- Drops ----

    class Drops : public Placement {
    protected:
        // The order counts: the base class prepares the screen, the window is opened on it, and
        // the middle is worked out from the rectangle the window then has.
        void SetUp() override
        {
            Placement::SetUp();
            open();
            middle = { (rect().left + rect().right) / 2, (rect().top + rect().bottom) / 2 };
        }
        // Drags from 5, 5 to the middle of the window with the left button held, while the source
        // offers both copy and move. The messages still waiting are dispatched before the effect
        // is returned, so a test can read the log at once.
        uint32_t drag(const std::vector<os::ClipboardItem>& items)
        {
            uint32_t effect = os::drop_simulate(
                { { 5, 5 }, middle }, items, os::MK_LBUTTON, os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE);
            messages_pump();
            return effect;
        }
        os::Point middle;
    };

    TEST_F(Drops, FilesArriveAsUtf16PathsThenInThePathForm)
    {
        std::vector<os::ClipboardItem> items { { os::CF_HDROP,
            os::file_list_to_drop_files({ u"/music/a b.flac", u"/music/\u65e5.mp3" }) } };
        EXPECT_EQ(drag(items), os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE); // taken as the source offered it
        // The numbers in brackets are lengths in UTF-16 units: "/music/a b.flac" has 15, and the
        // second path has 12 because its one character beyond ASCII counts as a single unit.
        EXPECT_EQ(window.log, (std::vector<std::string> { "wide files [15] [12]" }));
        EXPECT_EQ(
            window.wide_paths, (std::vector<std::u16string> { u"/music/a b.flac", u"/music/\u65e5.mp3" }));

        window.log.clear();
        // When the wide handler declines, the same drop is offered again in the path form, with
        // the names in UTF-8. The log keeps both offers in order, and the result is a plain copy.
        window.take_wide_files = false;
        EXPECT_EQ(drag(items), os::DROPEFFECT_COPY);
        EXPECT_EQ(window.log,
            (std::vector<std::string> {
                "wide files [15] [12]", "files /music/a b.flac |/music/\xe6\x97\xa5.mp3" }));
    }

    TEST_F(Drops, TextArrivesNarrowAndWideAndAShortFileListFallsThrough)
    {
        // Both file handlers decline, so nothing but the text handler can take the drops of this
        // test.
        window.take_wide_files = false;
        window.take_files = false;
        // Only UTF-16 text: the narrow text is made from it ('?' for what the code page lacks).
        EXPECT_EQ(drag({ { os::CF_UNICODETEXT,
                      os::utf16_to_le_bytes(u"Gr\u00fc\u00dfe \u65e5") + std::string(2, '\0') } }),
            os::DROPEFFECT_COPY);
        // The 7 counts characters without the two zero bytes at the end. The literal is split
        // because the "e" after \xdf would otherwise be read as a further hexadecimal digit.
        EXPECT_EQ(window.log,
            (std::vector<std::string> { "text Gr\xfc\xdf"
                                        "e ? / 7" }));
        EXPECT_EQ(window.text_wide, u"Gr\u00fc\u00dfe \u65e5");

        window.log.clear();
        // The first 20 bytes are the DROPFILES header without any name behind it. The file
        // handlers are not even asked, since the log holds the text alone, and the text here does
        // without a terminating zero.
        std::string block = os::file_list_to_drop_files({ u"/x" }).substr(0, 20);
        EXPECT_EQ(drag({ { os::CF_HDROP, block }, { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }),
            os::DROPEFFECT_COPY);
        EXPECT_EQ(window.log, (std::vector<std::string> { "text hi / 2" }));
    }

    // The sound is played on the worker's thread while the test runs on its own, so both sides
    // take this lock around the list.
    std::mutex g_sounds_lock;
    std::vector<std::string> g_sounds;

    bool sound_record(const String& name)
    {
        std::lock_guard<std::mutex> hold(g_sounds_lock);
        g_sounds.emplace_back(name.data(), size_t(name.length()));
        return true;
    }

    TEST_F(Drops, ADropNobodyTakesIsRefused)
    {
        window.take_wide_files = window.take_files = window.take_text = false;
        // The recorder has to be in place before the refused drop queues its sound, and it stays
        // until the worker has stopped. Taken away earlier, it could miss a sound that was still
        // waiting.
        interface_sound_output_set({ sound_record, nullptr });
        EXPECT_EQ(drag({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }), os::DROPEFFECT_NONE);
        framework_worker_stop_and_wait(); // the queued sound has played
        interface_sound_output_set({});
        {
            std::lock_guard<std::mutex> hold(g_sounds_lock);
            EXPECT_EQ(g_sounds, (std::vector<std::string> { "SystemHand" }));
        }
        // While the drag moves, a window that does not want it answers no drop.
        os::DropData data({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"x") } });
        for (bool accept : { true, false }) {
            window.accept_drag = accept;
            // The effect goes in as what the source allows and comes out as what the window
            // grants, so it is set afresh for each case. leave() ends the drag so that the next
            // enter() starts a new one.
            uint32_t effect = os::DROPEFFECT_COPY;
            window.drop_target_get().enter(data, 0, middle, effect);
            window.drop_target_get().over(0, middle, effect);
            EXPECT_EQ(effect, accept ? os::DROPEFFECT_COPY : os::DROPEFFECT_NONE);
            window.drop_target_get().leave();
        }
    }

    TEST_F(Drops, ADragStepWithoutEnteringIsUnexpected)
    {
        uint32_t effect = os::DROPEFFECT_COPY;
        // Without a drag in progress the step fails and also clears the effect, so the caller is
        // not left with the copy it passed in.
        EXPECT_EQ(window.drop_target_get().over(0, middle, effect), DROP_E_UNEXPECTED);
        EXPECT_EQ(effect, os::DROPEFFECT_NONE);
        os::DropData data({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"x") } });
        effect = os::DROPEFFECT_COPY;
        EXPECT_EQ(window.drop_target_get().enter(data, os::MK_RBUTTON, middle, effect), os::DROP_S_OK);
        // The button is remembered from enter(), where the right button gives 1; the later over()
        // passes no button at all.
        EXPECT_EQ(window.drop_target_get().button_get(), 1);
        EXPECT_EQ(window.drop_target_get().over(0, middle, effect), os::DROP_S_OK);
        window.drop_target_get().leave();
        // leave() brings back the state before enter(), so the same step fails again.
        EXPECT_EQ(window.drop_target_get().over(0, middle, effect), DROP_E_UNEXPECTED);
    }

    TEST_F(Drops, AWindowOpenedWithoutPositionRestoreTakesNoDrops)
    {
        // SetUp() has already opened a window that takes drops. It is closed by force, without a
        // fade, and opened again with the other flag.
        window.close(CLOSE_FORCED | CLOSE_NO_FADE);
        open(OPEN_NO_POSITION_RESTORE);
        EXPECT_EQ(drag({ { os::CF_UNICODETEXT, os::utf16_to_le_bytes(u"hi") } }), os::DROPEFFECT_NONE);
        // An empty log means that no handler was asked, unlike a drop that is offered and
        // declined.
        EXPECT_TRUE(window.log.empty());
    }

} // namespace

} // namespace window_drop_target_test
