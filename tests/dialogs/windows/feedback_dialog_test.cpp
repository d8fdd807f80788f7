// The "Contact Us" dialog driven from inside its modal loop (each time it opens, the test posts the next
// inputs): the outcome of each button, the fields to mend, the text kept between runs, the mailto link,
// and the whole sending over loopback: the form post to a local HTTP server, the fallback to direct
// delivery to a local SMTP peer found through a local DNS server, and a failed delivery with its log.

#include "framework/controls/balloon_request.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/history_combobox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/core/var.h"
#include "framework/dialogs/windows/feedback_dialog.h"
#include "framework/dialogs/windows/mail_send_job.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/net/dns_cache.h"
#include "framework/net/dns_resolver.h"
#include "framework/net/email_message.h"
#include "framework/net/feedback.h"
#include "framework/os/window/messages.h"
#include "framework/platform/codecs/transfer_encoding.h"
#include "framework/platform/product_identity.h"
#include "framework/platform/shell.h"
#include "tests/controls/controls_fixture.h"
#include "tests/net/dns_test_server.h"
#include "tests/net/http_test_server.h"
#include "tests/net/smtp_test_peer.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace feedback_dialog_test {

namespace {

    using Step = std::function<void(FeedbackDialog&)>;

    // Copies of one message window's texts, taken by message_shown while the window is still up,
    // so a test can examine them after the run. details stays empty unless the window is a
    // LongMessageWindow.
    struct Shown {
        std::string caption;
        std::string text;
        std::string details;
        bool progress_open = false;
    };

    // The state of the dialog as it opens, before the step for this opening changes anything. The
    // two flags are worked out while the dialog is at hand, so tests need not compare control
    // addresses after the run.
    struct Opening {
        std::string address;
        std::string body;
        Control* focus = nullptr;
        bool address_focused = false;
        bool body_focused = false;
    };

    // One step is used up per opening, front first. When none is left dialog_opened presses
    // Cancel, so a run ends even if the dialog opens more often than the test has steps.
    std::deque<Step> g_steps;
    std::vector<Opening> g_openings;
    std::vector<Shown> g_shown;
    // One entry per program the dialog asked the shell to start: the program name, then its
    // arguments, for example "xdg-open" and a mailto link.
    std::vector<std::vector<std::string>> g_runs;
    // Port of the scripted SMTP peer. send_through_peer sets it before the dialog runs, because
    // session_to_peer reads it when the send job is being prepared.
    int g_port = 0;

    // Builds the copy from pointer and length, so a zero byte inside the text would not cut it
    // short.
    std::string text_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    // Installed as the dialog hook and called at each opening. The opening is recorded first,
    // because the step then overwrites the address and the body.
    void dialog_opened(FeedbackDialog& dialog)
    {
        String body;
        dialog.body_get().text_utf8_get(body);
        Control* focus = dialog.builder_get().focus_control_get();
        g_openings.push_back({ text_of(dialog.address_get().text_get()), text_of(body), focus,
            focus == &dialog.address_get(), focus == &dialog.body_get() });
        // A test that gives one step and expects two openings relies on this: the refused Send
        // uses the step, and the second opening is cancelled here.
        if (g_steps.empty()) {
            dialog.command_post(COMMAND_FEEDBACK_PRESS, FeedbackDialog::CANCEL);
            return;
        }
        // Copied before the pop, as a reference to the front element would dangle once it is
        // removed. The queue is already shortened when the step runs.
        Step step = g_steps.front();
        g_steps.pop_front();
        step(dialog);
    }

    // Installed as the hook for shown message windows. It records the window and then closes it at
    // once, so no message inside the modal run waits for a user.
    void message_shown(MessageWindow& window)
    {
        Shown shown { text_of(window.title_get()), text_of(window.message_pane().text_get()), std::string(),
            progress_window_get() != nullptr };
        // Only the long form has a details pane, where the failed delivery puts its log. For other
        // message windows the cast gives null and details is left empty.
        if (auto* long_window = dynamic_cast<LongMessageWindow*>(&window))
            shown.details = text_of(long_window->details_pane().text_get());
        g_shown.push_back(shown);
        window.answer_close(0);
    }

    // Stands in for the shell runner: nothing is started, and true tells the caller that the
    // program was launched.
    bool record_run(const std::vector<std::string>& arguments, const std::string&)
    {
        g_runs.push_back(arguments);
        return true;
    }

    void session_to_peer(MailSendJob& job)
    {
        job.session.exchanger_port = g_port;
        job.session.socket.timeout = 5000;
    }

    // Exchangers of ostrevane.invalid: mx.ostrevane.invalid at 127.0.0.1; every other name does not exist.
    std::vector<Bytes> answer(const DnsQuery& query)
    {
        if (query.type == 15 && query.name == "ostrevane.invalid")
            return { reply_to(query).answer_mx(10, "mx.ostrevane.invalid").bytes() };
        if (query.type == 1 && query.name == "mx.ostrevane.invalid")
            return { reply_to(query).answer_a("", 127, 0, 0, 1).bytes() };
        // The flags 0x8183 mark a response with recursion desired and available and code 3, name
        // does not exist. An A query for ostrevane.invalid itself also ends here, since only its
        // MX is served.
        return { reply_to(query, 0x8183).bytes() };
    }

    // Inputs of one opening: the texts typed, then a button pressed (or the caption's Close).
    Step type_and_press(std::string address, std::string body, int32_t button)
    {
        // Captures by value: the step runs later, from g_steps, when the arguments of this call
        // are gone.
        return [=](FeedbackDialog& dialog) {
            dialog.address_get().text_set(address.c_str());
            dialog.body_get().value_set(Var(String(body.c_str())));
            // A negative button stands for the caption's Close, which arrives as a system command
            // and not as a button command. Both are posted, so the modal loop handles them after
            // the opening hook has returned.
            if (button < 0)
                os::message_post(dialog.handle_get(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
            else
                dialog.command_post(COMMAND_FEEDBACK_PRESS, button);
        };
    }

    Step press(int32_t button)
    {
        return [=](FeedbackDialog& dialog) { dialog.command_post(COMMAND_FEEDBACK_PRESS, button); };
    }

    // The owner runs a callback on its timer (the dialog is modal on it meanwhile).
    class TimerOwner : public RecordingWindow {
    public:
        std::function<void()> on_timer;
        void timer(uint32_t id) override
        {
            // Killed before the callback, so one timer_set gives one call and the callback may set
            // the same timer again.
            timer_kill(id);
            if (on_timer)
                on_timer();
        }
    };

    // Balloon requests as the balloon help would take them.
    struct Balloon {
        std::string title;
        const Control* control = nullptr;
    };
    std::vector<Balloon> g_balloons;

    bool balloon_take(const BalloonHelpRequest& request)
    {
        g_balloons.push_back({ text_of(request.title), request.control });
        return true;
    }

    // The zero Content-Length in both replies tells the client that the reply is complete after
    // the headers, so it need not wait for the connection to close.
    const std::string SERVER_ERROR = "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n";
    const std::string DELIVERED = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

    // Redirects the process-wide state the dialog depends on: settings folders, DNS servers,
    // product identity, the shell runner and the window hooks. TearDown puts the identity, runner
    // and hooks back, since later tests in the same process share them.
    class FeedbackDialogTest : public WindowLayerTest {
    protected:
        // The home and XDG folders point into a temporary folder, so what the dialog remembers
        // between runs of one test is stored there and does not reach the next test, which gets a
        // folder of its own.
        void SetUp() override
        {
            WindowLayerTest::SetUp();
            ::setenv("HOME", folder.path().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);
            g_steps.clear();
            g_openings.clear();
            g_shown.clear();
            g_runs.clear();
            // Drops answers cached by earlier tests, so that names are looked up again on this
            // test's own server. TearDown does the same for the tests that follow.
            dns_caches_release();
            DNS_Settings settings;
            // With detection and the system's servers both off, the loopback server is the only
            // one left to ask, and the .invalid names get its scripted answers.
            settings.auto_detect = false;
            settings.use_os_dns = false;
            settings.address = "127.0.0.1";
            settings.port = dns.port();
            settings.timeout_ms = 3000;
            dns_settings_set(settings);
            ProductIdentity& identity = product_identity();
            // identity is a reference to the shared object, so the copy has to be taken before the
            // fields below are changed.
            saved = identity;
            identity.feedback_form = nullptr;
            identity.maker_full_name = "Ostrevane Software";
            identity.product_information_file = nullptr;
            net_windows_install();
            feedback_dialog_hook_set(dialog_opened);
            message_window_shown_hook_set(message_shown);
            mail_send_job_prepare_hook_set(session_to_peer);
            previous_runner = shell_runner_set(record_run);
            // Comes last on purpose: TearDown runs even when this assertion fails, and by now the
            // saved identity and the previous runner are there for it to restore.
            ASSERT_TRUE(owner.open(os::WindowHandle {}));
        }
        void TearDown() override
        {
            shell_runner_set(previous_runner);
            mail_send_job_prepare_hook_set(nullptr);
            message_window_shown_hook_set(nullptr);
            feedback_dialog_hook_set(nullptr);
            feedback_direct_mailer_set(nullptr);
            // Also drops the pointers a test stored in the identity. feedback_form points into a
            // string local to the test, which is gone by the time TearDown runs.
            product_identity() = saved;
            dns_settings_set(DNS_Settings());
            dns_caches_release();
            owner.handle_destroy();
            WindowLayerTest::TearDown();
        }
        // Captions in the order shown. Comparing the whole vector checks the number and the order
        // of the messages as well as their wording.
        std::vector<std::string> captions() const
        {
            std::vector<std::string> out;
            for (const Shown& s : g_shown)
                out.push_back(s.caption);
            return out;
        }

        TemporaryFolder folder;
        // Constructed with the fixture, before SetUp runs, which needs its port for the DNS
        // settings.
        DnsTestServer dns { answer };
        TimerOwner owner;
        ProductIdentity saved;
        ShellRunner previous_runner = nullptr;
    };

} // namespace

// Each case runs the dialog once with its own steps. One opening means the button closed the
// dialog; two mean it came back, and the second opening, with no step left, is cancelled by
// dialog_opened.
TEST_F(FeedbackDialogTest, EachOutcomeClosesOrOpensAgain)
{
    using B = FeedbackDialog::Button;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t openings;
        std::vector<std::string> captions;
        std::vector<std::string> texts;
        std::vector<std::vector<std::string>> runs;
    };
    // texts belongs index by index to captions. The refused message consists of blanks and a line
    // break, so a body of white space alone counts as empty.
    const std::vector<Case> cases = {
        { "Cancel closes", { press(B::CANCEL) }, 1, {}, {}, {} },
        { "the caption's Close closes", { type_and_press("", "x", -1) }, 1, {}, {}, {} },
        { "an empty message is refused", { type_and_press("me@example.test", " \r\n ", B::SEND) }, 2,
            { "Error" }, { "Message body is empty." }, {} },
        { "a bad address is refused", { type_and_press("me@@example", "Hello", B::SEND) }, 2, { "Error" },
            { "The email address is not legal syntax." }, {} },
        { "the support site opens and the dialog with it", { press(B::SUPPORT_SITE) }, 2, {}, {},
            { { "xdg-open", "https://ostrevane.invalid/support" } } },
        { "the update check without an answer opens the dialog again", { press(B::UPDATE_CHECK) }, 2, {}, {},
            {} },
        { "the mail client closes", { press(B::MAIL_CLIENT) }, 1, {}, {}, { { "xdg-open", "" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_steps.assign(c.steps.begin(), c.steps.end());
        g_openings.clear();
        g_shown.clear();
        g_runs.clear();
        feedback_dialog_run(&owner, String(), String());
        EXPECT_EQ(g_openings.size(), c.openings);
        EXPECT_EQ(captions(), c.captions);
        for (size_t i = 0; i < c.texts.size() && i < g_shown.size(); ++i)
            EXPECT_EQ(g_shown[i].text, c.texts[i]);
        // Stops the test on a wrong count, because the loop below indexes g_runs by the expected
        // size.
        ASSERT_EQ(g_runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            ASSERT_EQ(g_runs[i].size(), 2u);
            EXPECT_EQ(g_runs[i][0], c.runs[i][0]);
            // rfind at position 0 can match only at the start, so a result of 0 is a prefix test.
            // The whole mailto link is compared in TheMailtoLinkCarriesTheEncodedSubject.
            EXPECT_EQ(g_runs[i][1].rfind(c.runs[i][1], 0), 0u) << g_runs[i][1];
        }
    }
}

TEST_F(FeedbackDialogTest, TheFieldToMendTakesTheFocusAndTheTextSurvives)
{
    using B = FeedbackDialog::Button;
    // Two refused sends give three openings; the third is closed by the Cancel that dialog_opened
    // posts when the steps run out.
    g_steps = { type_and_press("me@@example", "Hello", B::SEND), type_and_press("", "", B::SEND) };
    feedback_dialog_run(&owner, String(), String());
    ASSERT_EQ(g_openings.size(), 3u);
    // First opening: nothing remembered, the address takes the focus.
    EXPECT_TRUE(g_openings[0].address_focused);
    // After the bad address: the address, with the text as typed.
    EXPECT_TRUE(g_openings[1].address_focused);
    EXPECT_EQ(g_openings[1].address, "me@@example");
    EXPECT_EQ(g_openings[1].body, "Hello");
    // After the empty message: the message.
    EXPECT_TRUE(g_openings[2].body_focused);
}

TEST_F(FeedbackDialogTest, TheTextTypedSurvivesClosingTheDialog)
{
    using B = FeedbackDialog::Button;
    // Longer than an INI line holds, in more than one script.
    std::string long_body
        = "First line \xc3\xa9t\xc3\xa9 \xc4\x81 \xe2\x82\xac \xe4\xb8\xad\r\nSecond line\r\n";
    // Each pass adds 19 bytes, so the loop ends with a body of 6000 to 6018 bytes.
    while (long_body.size() < 6000)
        long_body += "More text to keep. ";
    // Closed with Cancel and not Send: the text has to be kept although nothing was sent.
    g_steps = { type_and_press("me@example.test", long_body, B::CANCEL) };
    feedback_dialog_run(&owner, String(), String());
    g_openings.clear();
    g_steps = { [](FeedbackDialog& dialog) {
        ListboxControl& list = dialog.address_get().list_get();
        EXPECT_EQ(list.count_get(), 1);
        dialog.command_post(COMMAND_FEEDBACK_PRESS, FeedbackDialog::CANCEL);
    } };
    feedback_dialog_run(&owner, String(), String());
    ASSERT_EQ(g_openings.size(), 1u);
    EXPECT_EQ(g_openings[0].address, "me@example.test");
    EXPECT_EQ(g_openings[0].body.size(), long_body.size());
    EXPECT_EQ(g_openings[0].body, long_body);
    // With an address remembered the message takes the focus.
    EXPECT_TRUE(g_openings[0].body_focused);
}

TEST_F(FeedbackDialogTest, TheMailtoLinkCarriesTheEncodedSubject)
{
    using B = FeedbackDialog::Button;
    // The subject comes from the same functions the dialog's code offers, so the two checks below
    // pin the encoding itself: a space becomes %20 and none is left as it is.
    const std::string subject = text_of(url_encode(feedback_subject_get(), 0));
    EXPECT_EQ(subject.find(' '), std::string::npos);
    EXPECT_EQ(subject.rfind("Feedback%20-%20", 0), 0u) << subject;
    struct Case {
        const char* mailbox;
        std::string expected;
    };
    // The first case leaves the recipient to the default, the support address; the second hands
    // feedback_dialog_run a mailbox, which takes its place in the link.
    for (const Case& c : { Case { "", "mailto:support@ostrevane.invalid?subject=" + subject },
             Case { "help@example.test", "mailto:help@example.test?subject=" + subject } }) {
        SCOPED_TRACE(c.mailbox);
        g_runs.clear();
        g_steps = { press(B::MAIL_CLIENT) };
        feedback_dialog_run(&owner, String(c.mailbox), String());
        ASSERT_EQ(g_runs.size(), 1u);
        EXPECT_EQ(g_runs[0], (std::vector<std::string> { "xdg-open", c.expected }));
    }
}

TEST_F(FeedbackDialogTest, ADeliveredFormPostShowsTheConfirmation)
{
    HttpTestServer server({ DELIVERED });
    // The identity keeps only a pointer to these characters, so the string has to outlive the
    // dialog run.
    const std::string form = server.url("/formmail");
    product_identity().feedback_form = form.c_str();
    g_steps = { type_and_press("", "Hello there", FeedbackDialog::SEND) };
    feedback_dialog_run(&owner, String(), String());
    EXPECT_EQ(g_openings.size(), 1u);
    ASSERT_EQ(captions(), (std::vector<std::string> { "Contact Us" }));
    // No address was typed, so the confirmation says no reply will come.
    // AFailedPostFallsBackToDirectDelivery types one and gets the promise of a response instead.
    EXPECT_EQ(
        g_shown[0].text.rfind("Your message was successfully delivered to Ostrevane Software.  You will not "
                              "receive a reply",
            0),
        0u)
        << g_shown[0].text;
    server.wait_served(1);
    const std::string request = server.requests()[0];
    // In the multipart form the value follows the field's header after an empty line. The typed
    // text comes first, then an empty line and the system facts, which start with "OS: ".
    EXPECT_NE(request.find("name=\"body\"\r\n\r\nHello there\r\n\r\nOS: "), std::string::npos) << request;
}

namespace {

    // A form post answered with 500 (twice, with the retry), then the dialog's Send with the message, the
    // mail going to a scripted peer that answers RCPT TO with the reply given.
    std::string send_through_peer(
        const std::string& body, const std::string& recipient_reply, SmtpTestPeer& peer, TimerOwner& owner)
    {
        // One scripted reply serves both requests: the first post and its retry each get the 500,
        // which the count of 2 below confirms.
        HttpTestServer server({ SERVER_ERROR });
        const std::string form = server.url("/formmail");
        product_identity().feedback_form = form.c_str();
        peer.rule_add("EHLO", "250 peer.test\r\n");
        peer.rule_add("MAIL FROM:", "250 ok\r\n");
        // The one reply that differs between callers: 250 lets the delivery go on to DATA, while
        // 550 makes it fail at the recipient.
        peer.rule_add("RCPT TO:", recipient_reply);
        peer.rule_add("DATA", "354 go ahead\r\n");
        peer.rule_add("RSET", "250 ok\r\n");
        peer.rule_add("QUIT", "221 bye\r\n");
        peer.start();
        g_port = peer.port();
        g_steps = { type_and_press("me@example.test", body, FeedbackDialog::SEND) };
        feedback_dialog_run(&owner, String(), String());
        // Stopped before the transcript is read, so that the conversation is over by then.
        peer.stop();
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(g_openings.size(), 1u);
        return peer.transcript();
    }

} // namespace

TEST_F(FeedbackDialogTest, AFailedPostFallsBackToDirectDelivery)
{
    SmtpTestPeer peer;
    const std::string transcript = send_through_peer("Direct please", "250 ok\r\n", peer, owner);
    // A single message: the failed form post is not reported on its own when the direct delivery
    // succeeds.
    ASSERT_EQ(captions(), (std::vector<std::string> { "Success" }));
    EXPECT_EQ(g_shown[0].text,
        "Your message was successfully delivered to Ostrevane Software.  We will respond "
        "soon.  Thank you!");
    EXPECT_NE(transcript.find("MAIL FROM:<me@example.test>"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("RCPT TO:<support@ostrevane.invalid>"), std::string::npos) << transcript;
    const std::string data = peer.message_data();
    EXPECT_NE(data.find("X-Ostrevane-Internal: 1\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("Subject: Feedback - "), std::string::npos) << data;
    EXPECT_NE(data.find("Direct please"), std::string::npos) << data;
}

TEST_F(FeedbackDialogTest, AFailedDeliveryShowsTheErrorWithTheLog)
{
    SmtpTestPeer peer;
    send_through_peer("Will not arrive", "550 5.1.1 no such mailbox\r\n", peer, owner);
    ASSERT_EQ(captions(), (std::vector<std::string> { "Error" }));
    // Checks the fixed heading, and the next line checks that something follows it. The reason's
    // wording is left open; the log in the details pane must hold both the command and the peer's
    // refusal.
    EXPECT_EQ(g_shown[0].text.rfind("Failed to send email.\r\n\r\n", 0), 0u) << g_shown[0].text;
    EXPECT_GT(g_shown[0].text.size(), std::string("Failed to send email.\r\n\r\n").size());
    EXPECT_NE(g_shown[0].details.find("RCPT TO:<support@ostrevane.invalid>"), std::string::npos)
        << g_shown[0].details;
    EXPECT_NE(g_shown[0].details.find("550 5.1.1 no such mailbox"), std::string::npos) << g_shown[0].details;
}

TEST_F(FeedbackDialogTest, AnEmptyAddressShowsItsBalloonAfterTheDelay)
{
    BalloonHelpHooks hooks;
    hooks.take = balloon_take;
    balloon_help_hooks_set(hooks);
    struct Case {
        const char* name;
        const char* remembered;
        size_t balloons;
    };
    for (const Case& c :
        { Case { "empty address", "", 1 }, Case { "an address remembered", "me@example.test", 0 } }) {
        SCOPED_TRACE(c.name);
        // The first run leaves the address in the settings, the second one is watched.
        g_steps = { type_and_press(c.remembered, "", FeedbackDialog::CANCEL) };
        feedback_dialog_run(&owner, String(), String());
        // The first run may have asked for a balloon too, so only requests of the second run are
        // counted.
        g_balloons.clear();
        const Control* address = nullptr;
        // This step presses nothing. The dialog stays open until the owner's timer, set to three
        // times the balloon delay, posts Cancel, which leaves the balloon time to appear and gives
        // the case without one the same wait.
        g_steps = { [&](FeedbackDialog& dialog) {
            address = &dialog.address_get();
            owner.on_timer
                = [&dialog] { dialog.command_post(COMMAND_FEEDBACK_PRESS, FeedbackDialog::CANCEL); };
            owner.timer_set(FEEDBACK_BALLOON_DELAY_MS * 3, 1);
        } };
        feedback_dialog_run(&owner, String(), String());
        ASSERT_EQ(g_balloons.size(), c.balloons);
        if (c.balloons > 0) {
            EXPECT_EQ(g_balloons[0].title, "Your Email");
            EXPECT_EQ(g_balloons[0].control, address);
        }
    }
    // The fixture does not touch the balloon hooks, so the test puts the default ones back itself.
    balloon_help_hooks_set(BalloonHelpHooks {});
}

// The hook set here replaces the fixture's session_to_peer, and no SMTP peer is started: the job's
// message is already marked cancelled when the delivery begins.
TEST_F(FeedbackDialogTest, AnAbortedDeliveryOpensTheDialogAgainWithTheText)
{
    HttpTestServer server({ SERVER_ERROR });
    const std::string form = server.url("/formmail");
    product_identity().feedback_form = form.c_str();
    // The user's abort as the progress window reports it: the message is cancelled.
    mail_send_job_prepare_hook_set([](MailSendJob& job) { job.message->cancelled = 1; });
    g_steps = { type_and_press("me@example.test", "Keep me", FeedbackDialog::SEND) };
    feedback_dialog_run(&owner, String(), String());
    // The abort message is followed by a new opening, which must hold the typed body. With no step
    // left, that opening is cancelled.
    ASSERT_EQ(g_openings.size(), 2u);
    EXPECT_EQ(g_openings[1].body, "Keep me");
    ASSERT_EQ(captions(), (std::vector<std::string> { "Aborted" }));
    EXPECT_EQ(g_shown[0].text, "The email delivery was aborted by the user.");
}

} // namespace feedback_dialog_test
