#pragma once
// The windows of the network layer, built from the wait and progress windows, message windows and the
// text view window: the progress window of downloads (installed behind http_download_run), the windows
// of the update check and of the feedback sending. The network layer knows only their interfaces.

#include "framework/net/feedback.h"
#include "framework/net/http_download.h"
#include "framework/net/update_check.h"

class ProgressWindow;
class WindowBase;

// A download's progress shown on the current progress window: stage texts go to its sub-text, the
// fraction to its bar; asking for an abort refreshes the times and pumps the messages.
class ProgressWindowDisplay final : public DownloadProgressDisplay {
public:
    explicit ProgressWindowDisplay(ProgressWindow* window)
        : m_window(window)
    {
    }
    void text_set(const String& text) override;
    void fraction_set(double fraction) override;
    bool abort_requested() override;

private:
    ProgressWindow* m_window;
};

// The update check's windows on an owner window.
class UpdateCheckWindowSet final : public UpdateCheckWindows {
public:
    explicit UpdateCheckWindowSet(WindowBase* owner)
        : m_owner(owner)
    {
    }
    ~UpdateCheckWindowSet() override;
    void wait_window_show(const char* caption, const char* text) override;
    void wait_window_close() override;
    void message_show(const String& text, const char* caption) override;
    void error_show(const String& text) override;
    Answer new_version_ask(const String& text) override;
    void text_window_show(const String& text, const char* caption) override;
    DownloadProgressDisplay* progress_open(const char* caption, const String& text) override;
    void progress_close() override;
    InstallAnswer install_ask(const String& text) override;

private:
    WindowBase* m_owner;
    std::unique_ptr<ProgressWindowDisplay> m_display;
    bool m_waiting = false;
};

// The feedback sending's windows on an owner window.
class FeedbackWindowSet final : public FeedbackWindows {
public:
    explicit FeedbackWindowSet(WindowBase* owner)
        : m_owner(owner)
    {
    }
    ~FeedbackWindowSet() override;
    DownloadProgressDisplay* progress_open(const char* caption, const char* text) override;
    void progress_close() override;
    void confirmation_show(const String& text) override;

private:
    WindowBase* m_owner;
    std::unique_ptr<ProgressWindowDisplay> m_display;
};

// The application's Check For Update: update_check_run with the windows on the owner (result 1 without
// an owner).
int update_check_show(WindowBase* owner, int flags, String* newest);

// The "Contact Us" dialog (feedback_dialog.h) on an owner (may be null): runs it until an outcome closes
// it. Blank arguments take the product's support mailbox and support page. The result of its last run.
int32_t feedback_dialog_run(
    WindowBase* owner, const String& support_mailbox, const String& support_web_address);
// Registers feedback_dialog_run as the opener of the Contact Us command.
void feedback_opener_install();

// Installs the progress window behind http_download_run, the feedback form's direct mailer and its
// opener for the Contact Us command. message_windows_install calls it.
void net_windows_install();
