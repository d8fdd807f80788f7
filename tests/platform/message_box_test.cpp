// The system message box without its window: the button sets of the type word, the answers of a box
// nobody can see, and the texts that reach the display (narrow texts converted by their code page).

#include "framework/platform/last_error.h"
#include "framework/platform/message_box.h"
#include "framework/platform/shell.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace message_box_test {

namespace {

    // Copies by length, not up to a zero unit, so the whole text is compared.
    std::u16string units_of(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    // The type word carries the button set and the default button together, and the call splits
    // them. A set with a Cancel button can be closed and answers IDCANCEL. Yes/No and
    // Abort/Retry/Ignore cannot be closed, yet they still have an answer for a box that was never
    // shown, IDNO and IDABORT.
    TEST(MessageBoxTest, TypeWordsGiveTheirButtons)
    {
        struct Case {
            uint32_t type;
            std::vector<int32_t> answers;
            int32_t default_index;
            int32_t dismissed;
            bool closable;
        };
        const Case cases[] = {
            { MB_OK, { IDOK }, 0, IDOK, true },
            { MB_OKCANCEL | MB_DEFBUTTON2, { IDOK, IDCANCEL }, 1, IDCANCEL, true },
            { MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, { IDABORT, IDRETRY, IDIGNORE }, 2, IDABORT, false },
            { MB_YESNOCANCEL | MB_ICONQUESTION, { IDYES, IDNO, IDCANCEL }, 0, IDCANCEL, true },
            { MB_YESNO | MB_DEFBUTTON3, { IDYES, IDNO }, 0, IDNO, false }, // no third button: the first
            { MB_RETRYCANCEL | MB_ICONHAND, { IDRETRY, IDCANCEL }, 0, IDCANCEL, true },
            { MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, { IDCANCEL, IDTRYAGAIN, IDCONTINUE }, 1, IDCANCEL, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            MessageBoxButtons buttons;
            ASSERT_TRUE(message_box_buttons_get(c.type, buttons));
            EXPECT_EQ(std::vector<int32_t>(buttons.answers, buttons.answers + buttons.count), c.answers);
            EXPECT_EQ(buttons.default_index, c.default_index);
            EXPECT_EQ(buttons.dismissed, c.dismissed);
            EXPECT_EQ(buttons.closable, c.closable);
        }
        MessageBoxButtons unknown;
        // 7 names no button set: the call fails and leaves its reason in the last error.
        EXPECT_FALSE(message_box_buttons_get(7, unknown));
        EXPECT_EQ(last_error_get(), ERROR_INVALID_MSGBOX_STYLE);
    }

    TEST(MessageBoxTest, ABoxNobodyCanSeeAnswersAtOnce)
    {
        // The display is one setting for the whole process, so the former one is kept and put back
        // at the end.
        const MessageBoxDisplay previous = message_box_display_set(nullptr);
        testing::internal::CaptureStderr();
        // With a time-out, the time-out's answer; without one, the answer of closing it without a choice.
        EXPECT_EQ(
            message_box_wide(os::WindowHandle {}, String(u"Go on?"), String(u"Question"), MB_YESNO, 5000),
            MB_TIMEDOUT);
        EXPECT_EQ(
            message_box_wide(os::WindowHandle {}, String(u"Go on?"), String(u"Question"), MB_YESNO, 0), IDNO);
        EXPECT_EQ(message_box_wide(os::WindowHandle {}, String(u"Go on?"), String(u"Question"),
                      MB_YESNOCANCEL, MESSAGE_BOX_NO_TIMEOUT),
            IDCANCEL);
        // The plain form converts its texts too: the single byte E9 in the caption reaches the
        // error output as the UTF-8 pair C3 A9.
        EXPECT_EQ(message_box_plain(os::WindowHandle {}, String("Done."), String("Caf\xE9"), MB_OK), IDOK);
        // A wrong type is refused before anything is written: five calls are made, but only four
        // lines are expected below.
        EXPECT_EQ(message_box_wide(os::WindowHandle {}, String(u"x"), String(u"y"), 9, 0), 0);
        EXPECT_EQ(last_error_get(), ERROR_INVALID_MSGBOX_STYLE);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, "Question: Go on?\nQuestion: Go on?\nQuestion: Go on?\nCaf\xC3\xA9: Done.\n");
        message_box_display_set(previous);
    }

    // Holds copies of what the display was given, so the checks can run after the calls have
    // returned.
    struct Shown {
        std::u16string text;
        std::u16string caption;
        uint32_t type = 0;
        uint32_t timeout_ms = 0;
    };
    std::vector<Shown> g_shown;
    // The answer the recording display gives next; it lies outside the function because the
    // display has no parameter for it.
    int32_t g_answer = 0;

    int32_t recording_display(
        os::WindowHandle, const String& text, const String& caption, uint32_t type, uint32_t timeout_ms)
    {
        g_shown.push_back({ units_of(text), units_of(caption), type, timeout_ms });
        return g_answer;
    }

    // Each call uses bytes whose meaning depends on the code page, so a wrong page shows up in the
    // recorded text. IDRETRY comes back even from an MB_OK box, which shows that the display's
    // answer is passed on unchecked.
    TEST(MessageBoxTest, NarrowTextsAreConvertedByTheirCodePage)
    {
        const MessageBoxDisplay previous = message_box_display_set(recording_display);
        g_shown.clear();
        g_answer = IDRETRY;
        // In code page 437 the byte 82 is é and 9A is Ü; 250 is the time-out.
        EXPECT_EQ(message_box_narrow(
                      os::WindowHandle {}, String("\x82t\x82"), String("\x9Atat"), MB_RETRYCANCEL, 250, 437),
            IDRETRY);
        // In code page 1252 E9 is é and 80 is the euro sign.
        EXPECT_EQ(
            message_box_narrow(os::WindowHandle {}, String("caf\xE9 \x80"), String("x"), MB_OK, 0, 1252),
            IDRETRY);
        // The plain form names no code page; the expected ï and curly quotes are those of 1252.
        EXPECT_EQ(message_box_plain(
                      os::WindowHandle {}, String("na\xEFve"), String("\x93q\x94"), MB_OK | MB_ICONASTERISK),
            IDRETRY);
        // The display may decline (the window system is not running): the unseen answer.
        g_answer = MESSAGE_BOX_NOT_SHOWN;
        // The unseen box writes its text to the error output, which is captured only to keep it
        // out of the test's log.
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            message_box_wide(os::WindowHandle {}, String(u"t"), String(u"c"), MB_OKCANCEL, 0), IDCANCEL);
        (void)testing::internal::GetCapturedStderr();
        // Put back before the ASSERT below, which leaves the test at once when it fails.
        message_box_display_set(previous);

        // The declined call is recorded too, hence four. The ASSERT also guards the indexing that
        // follows.
        ASSERT_EQ(g_shown.size(), 4u);
        EXPECT_EQ(g_shown[0].text, u"\u00E9t\u00E9");
        EXPECT_EQ(g_shown[0].caption, u"\u00DCtat");
        EXPECT_EQ(g_shown[0].type, MB_RETRYCANCEL);
        EXPECT_EQ(g_shown[0].timeout_ms, 250u);
        EXPECT_EQ(g_shown[1].text, u"caf\u00E9 \u20AC");
        EXPECT_EQ(g_shown[1].timeout_ms, 0u);
        EXPECT_EQ(g_shown[2].text, u"na\u00EFve");
        EXPECT_EQ(g_shown[2].caption, u"\u201Cq\u201D");
        EXPECT_EQ(g_shown[2].timeout_ms, 0u); // the plain box has no time-out
    }

    // ---- System icons and the taskbar ----

    os::IconHandle fake_icon(int32_t name)
    {
        // The handle is the icon's name itself, so a test can see which name reached the loader.
        return os::IconHandle(uintptr_t(name));
    }

    TEST(SystemIconTest, IconsComeFromTheInstalledLoader)
    {
        // Without a loader the answer is a null icon, not a failure.
        const SystemIconLoader previous = system_icon_loader_set(nullptr);
        EXPECT_TRUE(os::is_null(system_icon_load(IDI_HAND)));
        system_icon_loader_set(fake_icon);
        EXPECT_EQ(system_icon_load(IDI_QUESTION), os::IconHandle(uintptr_t(IDI_QUESTION)));
        // IDI_ERROR is another name for IDI_HAND, so the loader is asked for the same icon.
        EXPECT_EQ(system_icon_load(IDI_ERROR), os::IconHandle(uintptr_t(IDI_HAND)));
        // There is no elevation for the shield to mark.
        EXPECT_TRUE(os::is_null(system_icon_load(IDI_SHIELD)));
        system_icon_loader_set(previous);
        taskbar_objects_release(); // nothing to release, and safe to call at any time
    }

} // namespace

} // namespace message_box_test
