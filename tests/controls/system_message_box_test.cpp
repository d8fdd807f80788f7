// The platform's system message box shown as a message window: each type word's buttons and their
// answers, the default button and icon, Esc where the box may be closed, the time-out on the virtual
// clock, narrow texts in their code page, and the system icons made of the stock pictures.

#include "framework/controls/error_box.h"
#include "framework/controls/push_button.h"
#include "framework/controls/system_message_box.h"
#include "framework/platform/shell.h"
#include "tests/controls/controls_fixture.h"

#include <string>
#include <vector>

namespace system_message_box_test {

namespace {

    // What a box looked like while it was up. It has to be copied then, because the window is gone
    // by the time the call that showed it returns.
    struct Seen {
        std::u16string caption;
        std::u16string message;
        std::vector<std::string> labels;
        // Stays -1 if no button is the default one.
        int32_t default_index = -1;
        uint32_t icon = 0;
        bool owned = false;
    };
    // The hook receives nothing but the window, so what it saw and what it should answer pass
    // through these globals. SetUp clears both for each test.
    std::vector<Seen> g_seen;

    // What each box is told as it starts: an answer button's index, or a key.
    constexpr uint32_t KEY = 0x10000;
    std::vector<uint32_t> g_input;

    std::u16string units_of(const String& text)
    {
        return std::u16string(text.data_wide(), size_t(text.length_wide()));
    }

    // Runs while the box is starting, inside the call the test is waiting on. It takes the
    // snapshot and then only posts the input, so the box's own loop handles it after the hook has
    // returned, as it would a user's.
    void on_shown(MessageWindow& window)
    {
        Seen seen;
        seen.caption = units_of(window.title_wide_get());
        seen.message = units_of(window.message_pane().text_get());
        for (int32_t i = 0; i < window.answer_count(); ++i) {
            seen.labels.push_back(window.answer_get(i)->text_get().data());
            if (window.answer_get(i)->is_default_button())
                seen.default_index = i;
        }
        seen.icon = window.icon_kind_get();
        seen.owned = window.owner_window_get() != nullptr;
        g_seen.push_back(seen);
        for (uint32_t input : g_input) {
            // A button is pressed through its command: index 1 in a Yes/No box posts
            // COMMAND_MESSAGE_ANSWER_FIRST + 1, which is No. A key goes to the window as a key
            // press and finds its own way to a button.
            if (input & KEY)
                os::message_post(window.handle_get(), os::WM_KEYDOWN, input & 0xFFFF, 0);
            else
                window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + int32_t(input), 0);
        }
        // The input serves one box. A test that shows another must fill it again, or that box
        // stays unanswered until its time-out.
        g_input.clear();
    }

    class SystemMessageBoxTest : public WindowLayerTest {
    protected:
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            g_seen.clear();
            g_input.clear();
            // Makes the message box calls below show message windows. TearDown takes the display
            // and the hook away again, so later tests do not run into them.
            message_windows_install();
            message_window_shown_hook_set(on_shown);
        }
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            message_box_display_set(nullptr);
            WindowLayerTest::TearDown();
        }
        // Shows a box without an owner and returns the answer. The texts are fixed, and the first
        // test compares them with what the box showed.
        static int32_t ask(uint32_t type, uint32_t timeout_ms = 0)
        {
            return message_box_wide(
                os::WindowHandle {}, String(u"Go on?"), String(u"Question"), type, timeout_ms);
        }
    };

    TEST_F(SystemMessageBoxTest, EachButtonGivesItsAnswer)
    {
        struct Case {
            uint32_t type;
            std::vector<std::string> labels;
            std::vector<int32_t> answers;
        };
        // Labels and answers stand in the order of the buttons, so one index picks both. The
        // backtick belongs to the label as stored; "Ignore" and "Continue" have none.
        const Case cases[] = {
            { MB_OK, { "`OK" }, { IDOK } },
            { MB_OKCANCEL, { "`OK", "`Cancel" }, { IDOK, IDCANCEL } },
            { MB_ABORTRETRYIGNORE, { "`Abort", "`Retry", "Ignore" }, { IDABORT, IDRETRY, IDIGNORE } },
            { MB_YESNOCANCEL, { "`Yes", "`No", "`Cancel" }, { IDYES, IDNO, IDCANCEL } },
            { MB_YESNO, { "`Yes", "`No" }, { IDYES, IDNO } },
            { MB_RETRYCANCEL, { "`Retry", "`Cancel" }, { IDRETRY, IDCANCEL } },
            { MB_CANCELTRYCONTINUE, { "`Cancel", "`Try Again", "Continue" },
                { IDCANCEL, IDTRYAGAIN, IDCONTINUE } },
        };
        for (const Case& c : cases) {
            // Shows one box for each button: for MB_YESNOCANCEL three boxes, answered with index
            // 0, 1 and 2, which must give IDYES, IDNO and IDCANCEL.
            for (size_t i = 0; i < c.answers.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << i);
                g_seen.clear();
                g_input = { uint32_t(i) };
                EXPECT_EQ(ask(c.type), c.answers[i]);
                // The lines below index the first entry, so the test stops here if no box was
                // shown.
                ASSERT_EQ(g_seen.size(), 1u);
                EXPECT_EQ(g_seen[0].labels, c.labels);
                EXPECT_EQ(g_seen[0].caption, u"Question");
                EXPECT_EQ(g_seen[0].message, u"Go on?");
            }
        }
    }

    TEST_F(SystemMessageBoxTest, DefaultButtonIconAndOwner)
    {
        Journal journal;
        HostWindow owner(journal);
        // The owner must be open to have a handle to pass.
        ASSERT_TRUE(owner.open_visible());
        // Enter takes the default button, which has the focus.
        g_input = { KEY | os::VK_RETURN };
        // MB_DEFBUTTON2 makes the second button the default, index 1 counted from zero, so Enter
        // must give IDNO and not IDYES.
        EXPECT_EQ(message_box_wide(owner.handle_get(), String(u"Replace it?"), String(u"Save"),
                      MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 0),
            IDNO);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].default_index, 1);
        EXPECT_EQ(g_seen[0].icon, message_flags::ICON_WARNING);
        EXPECT_TRUE(g_seen[0].owned);

        struct Icon {
            uint32_t type;
            uint32_t kind;
        };
        // The last pair has no icon bits and must show no icon.
        for (const Icon& icon : { Icon { MB_ICONHAND, message_flags::ICON_ERROR },
                 Icon { MB_ICONQUESTION, message_flags::ICON_QUESTION },
                 Icon { MB_ICONASTERISK, message_flags::ICON_INFORMATION }, Icon { 0, 0 } }) {
            // Filled anew in each round because the hook empties it. The first box's entry is
            // still in g_seen, so the round's own box is the last one.
            g_input = { 0 };
            EXPECT_EQ(ask(MB_OK | icon.type), IDOK);
            EXPECT_EQ(g_seen.back().icon, icon.kind);
            EXPECT_EQ(g_seen.back().default_index, 0);
        }
        (void)owner.close(CLOSE_FORCED);
    }

    TEST_F(SystemMessageBoxTest, EscClosesOnlyTheBoxesThatMayBeClosed)
    {
        g_input = { KEY | os::VK_ESCAPE };
        // With a Cancel button Esc gives IDCANCEL. A box with OK alone can be closed as well, and
        // then answers IDOK.
        EXPECT_EQ(ask(MB_YESNOCANCEL), IDCANCEL);
        g_input = { KEY | os::VK_ESCAPE };
        EXPECT_EQ(ask(MB_OK), IDOK);
        // Yes/No has no way out but its buttons: Esc does nothing, and the time-out ends it.
        g_input = { KEY | os::VK_ESCAPE };
        // The time-out answer shows that Esc left the box open: had it closed the box, another
        // value would have come back. The 2000 ms pass on the virtual clock and cost no real
        // waiting.
        EXPECT_EQ(ask(MB_YESNO, 2000), MB_TIMEDOUT);
    }

    TEST_F(SystemMessageBoxTest, NobodyAnsweringEndsWithTheTimeOutAnswer)
    {
        const uint64_t start = clock().now_ms();
        // g_input is empty since SetUp, so the hook posts nothing and only the time-out can end
        // the box.
        EXPECT_EQ(ask(MB_OKCANCEL, 1500), MB_TIMEDOUT);
        const uint64_t waited = clock().now_ms() - start;
        EXPECT_GE(waited, 1500u);
        EXPECT_LT(waited, uint64_t(MESSAGE_TIMEOUT_MS)); // its own time-out, not the message windows' one
    }

    TEST_F(SystemMessageBoxTest, NarrowTextsShowInTheirCodePage)
    {
        g_input = { 0 };
        // The last argument names code page 437, where 0x82 is é and 0x9A is Ü. In 1252 the same
        // bytes would be a low quotation mark and š.
        EXPECT_EQ(
            message_box_narrow(os::WindowHandle {}, String("\x82t\x82"), String("\x9Atat"), MB_OK, 0, 437),
            IDOK);
        g_input = { 0 };
        // This call names no code page, and the text is read as 1252: 0xE9 is é and 0x80 the euro
        // sign.
        EXPECT_EQ(
            message_box_plain(os::WindowHandle {}, String("caf\xE9 \x80"), String("Note"), MB_OK), IDOK);
        ASSERT_EQ(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].message, u"\u00E9t\u00E9");
        EXPECT_EQ(g_seen[0].caption, u"\u00DCtat");
        EXPECT_EQ(g_seen[1].message, u"caf\u00E9 \u20AC");
    }

    TEST_F(SystemMessageBoxTest, SystemIconsAreTheStockPictures)
    {
        const os::IconHandle error = system_icon_load(IDI_HAND);
        ASSERT_FALSE(os::is_null(error));
        // IDI_ERROR and IDI_HAND are two names for one number, so the same handle must come back.
        EXPECT_EQ(system_icon_load(IDI_ERROR), error); // made once and shared
        for (int32_t name : { IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK }) {
            const os::IconHandle icon = system_icon_load(name);
            EXPECT_FALSE(os::is_null(icon)) << name;
            // Only the difference from the error icon is checked, which would catch one picture
            // given out for every name.
            EXPECT_NE(icon, error) << name;
        }
        // A known name without a stock picture and a number that names no icon both give a null
        // handle.
        EXPECT_TRUE(os::is_null(system_icon_load(IDI_SHIELD)));
        EXPECT_TRUE(os::is_null(system_icon_load(4242)));
    }

    // A plain TEST without the fixture, so nothing here starts the window system. The display must
    // say that it showed nothing and must not wait for an answer that cannot come.
    TEST(SystemMessageBoxWithoutWindowsTest, TheDisplayDeclinesBeforeTheWindowSystemRuns)
    {
        EXPECT_EQ(system_message_box_show(os::WindowHandle {}, String(u"t"), String(u"c"), MB_OK, 0),
            MESSAGE_BOX_NOT_SHOWN);
    }

} // namespace

} // namespace system_message_box_test
