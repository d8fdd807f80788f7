// The windows of downloads, the update check and the feedback sending.

#include "framework/dialogs/windows/net_windows.h"

#include "framework/controls/error_box.h"
#include "framework/controls/message_window.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/format.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/windows/mail_send_job.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/platform/product_identity.h"

namespace {

using namespace message_flags;

constexpr const char* UPDATE_CAPTION = "Check For Update";
constexpr uint32_t QUESTION_FLAGS = FIRST_DEFAULT | CANCELLABLE | ICON_QUESTION;

// The window sets below keep a plain owner pointer, so they pass it through here each time they
// open something; a destroyed owner becomes null.
WindowBase* owner_valid(WindowBase* owner)
{
    return owner && WindowBase::is_valid(owner) ? owner : nullptr;
}

// The download hooks: the current progress window with a display of its own.
ProgressWindowDisplay* g_download_display = nullptr;

DownloadProgressDisplay* download_window_open(
    void* owner, const char* caption, const char* message, const char*, int style)
{
    // Style 192 adds the description style; every other value gets only the flag that drops the
    // time estimate.
    const int32_t flags = style == 192 ? progress_flags::NO_ESTIMATE | progress_flags::DESCRIPTION_STYLE
                                       : progress_flags::NO_ESTIMATE;
    ProgressWindow* window = progress_window_open(
        owner_valid(static_cast<WindowBase*>(owner)), String(caption), String(message), nullptr, flags);
    // Just one download display exists at a time. Opening another deletes the previous one, so a
    // pointer returned earlier must no longer be used.
    delete g_download_display;
    g_download_display = new ProgressWindowDisplay(window);
    return g_download_display;
}

// Deletes the display only if it is the one open now, but closes the progress window in either
// case.
void download_window_close(DownloadProgressDisplay* display)
{
    if (display == g_download_display) {
        delete g_download_display;
        g_download_display = nullptr;
    }
    progress_window_close();
}

// The holder owns the display and the caller gets a borrowed pointer, which ends with
// display_close or with the next display_open on the same holder.
ProgressWindowDisplay* display_open(WindowBase* owner, const char* caption, const String& text,
    std::unique_ptr<ProgressWindowDisplay>& holder)
{
    ProgressWindow* window = progress_window_open(owner_valid(owner), String(caption), text, nullptr, 0);
    holder = std::make_unique<ProgressWindowDisplay>(window);
    return holder.get();
}

// An empty holder means this set has no progress window open, so nothing is closed. That lets the
// destructors call it after progress_close without closing a progress window opened by someone
// else.
void display_close(std::unique_ptr<ProgressWindowDisplay>& holder)
{
    if (!holder)
        return;
    holder.reset();
    progress_window_close();
}

} // namespace

// ---- ProgressWindowDisplay ----

void ProgressWindowDisplay::text_set(const String& text)
{
    // The stored pointer is only compared until it matches the current progress window; once
    // another window has taken over, the update is dropped.
    if (m_window == progress_window_get())
        m_window->subtext_set(text);
}

void ProgressWindowDisplay::fraction_set(double fraction)
{
    if (m_window == progress_window_get())
        m_window->progress_set(fraction);
}

bool ProgressWindowDisplay::abort_requested()
{
    // A display whose window is no longer current reports no abort, so its task carries on.
    if (m_window != progress_window_get())
        return false;
    return m_window->time_update();
}

// ---- UpdateCheckWindowSet ----

UpdateCheckWindowSet::~UpdateCheckWindowSet()
{
    // Named with its class because virtual dispatch in a destructor stops at this class anyway.
    // Both closes do nothing harmful when their window was already closed.
    UpdateCheckWindowSet::wait_window_close();
    display_close(m_display);
}

void UpdateCheckWindowSet::wait_window_show(const char* caption, const char* text)
{
    // The wait cursor is begun once however often the text changes: two shows followed by one
    // close give one begin and one end.
    if (!m_waiting) {
        m_waiting = true;
        wnd::wait_cursor_begin();
    }
    wait_window_open(owner_valid(m_owner), String(caption), String(text), 0, nullptr);
}

// Closes the global wait window through the function of the same name outside the class; without
// the leading scope marks the call would recurse. The cursor and input steps run only if a show
// came before.
void UpdateCheckWindowSet::wait_window_close()
{
    ::wait_window_close();
    if (m_waiting) {
        m_waiting = false;
        // The wait window takes no input: what was pressed while it stood there (to hurry it on) is
        // not for the window under it.
        wnd::input_messages_discard();
        wnd::wait_cursor_end();
    }
}

void UpdateCheckWindowSet::message_show(const String& text, const char* caption)
{
    message_box_show(
        String(caption ? caption : UPDATE_CAPTION), text, 0, owner_valid(m_owner), ICON_INFORMATION);
}

void UpdateCheckWindowSet::error_show(const String& text)
{
    error_box_show(owner_valid(m_owner), ICON_ERROR, text, nullptr);
}

// The answers are numbered in the order they are added, so the cases below must follow that order:
// 0 is Download, 1 History, 2 Home Page. Cancel and any other result count as Cancel.
UpdateCheckWindows::Answer UpdateCheckWindowSet::new_version_ask(const String& text)
{
    MessageWindow window;
    window.answer_add(MessageAnswer { String("`Download"), String("Download and install the new version.") });
    window.answer_add(MessageAnswer { String("`History"), String("View the product's revision history.") });
    window.answer_add(
        MessageAnswer { String("Home `Page"), String("Open the product's home page in a browser.") });
    window.answer_cancel_add(ANSWER_STYLE_IMAGE);
    switch (window.run(owner_valid(m_owner), String(UPDATE_CAPTION), text, QUESTION_FLAGS)) {
    case 0:
        return Download;
    case 1:
        return History;
    case 2:
        return HomePage;
    default:
        return Cancel;
    }
}

void UpdateCheckWindowSet::text_window_show(const String& text, const char* caption)
{
    using namespace text_view_flags;
    text_view_show(owner_valid(m_owner), String(caption), text, nullptr,
        COPY_BUTTON | PRINT_BUTTON | SAVE_AS_BUTTON | EXIT_BUTTON);
}

// The returned display belongs to m_display and is gone after progress_close.
DownloadProgressDisplay* UpdateCheckWindowSet::progress_open(const char* caption, const String& text)
{
    return display_open(m_owner, caption, text, m_display);
}

void UpdateCheckWindowSet::progress_close()
{
    display_close(m_display);
}

UpdateCheckWindows::InstallAnswer UpdateCheckWindowSet::install_ask(const String& text)
{
    // A missing product name becomes an empty string, because the pointer goes to a %s below.
    const char* product = product_identity().product_name ? product_identity().product_name : "";
    MessageWindow window;
    // Nothing downloaded is run on this system: Install leads to the product page, which tells how.
    window.answer_add(MessageAnswer { String("`Install"),
        string_format("Open the page that tells how to install the new version of %s.", product) });
    window.answer_add(MessageAnswer { String("`Explore"),
        String("Open, in the file manager, the folder that contains the new version's installer.") });
    window.answer_cancel_add(ANSWER_STYLE_IMAGE);
    // As in new_version_ask, the case numbers are the order of adding: 0 is Install and 1 is
    // Explore.
    switch (window.run(owner_valid(m_owner), String("Install Update?"), text, QUESTION_FLAGS)) {
    case 0:
        return Install;
    case 1:
        return Explore;
    default:
        return InstallCancel;
    }
}

// Needs a live owner. Without one no check is made: newest, if given, is cleared so that no old
// version text remains, and the result is UPDATE_UNKNOWN.
int update_check_show(WindowBase* owner, int flags, String* newest)
{
    if (!owner_valid(owner)) {
        if (newest)
            newest->clear();
        return UPDATE_UNKNOWN;
    }
    // Lives on the stack for the length of the check; its destructor closes a wait or progress
    // window that the check left open.
    UpdateCheckWindowSet windows(owner);
    return update_check_run(&windows, flags, newest);
}

// ---- FeedbackWindowSet ----

FeedbackWindowSet::~FeedbackWindowSet()
{
    // Closes the progress window if the sending ended without calling progress_close.
    display_close(m_display);
}

DownloadProgressDisplay* FeedbackWindowSet::progress_open(const char* caption, const char* text)
{
    // A null text is shown as an empty one, since a String is built from it.
    return display_open(m_owner, caption, String(text ? text : ""), m_display);
}

void FeedbackWindowSet::progress_close()
{
    display_close(m_display);
}

void FeedbackWindowSet::confirmation_show(const String& text)
{
    message_box_show(String("Contact Us"), text, 0, owner_valid(m_owner), ICON_INFORMATION);
}

// ---- Installation ----

void net_windows_install()
{
    // The two hooks belong together: the close hook deletes the display only when it is given the
    // pointer that the open hook returned last.
    download_window_hooks_set(download_window_open, download_window_close);
    // The feedback form: its direct mail behind the progress window, and the Contact Us command.
    feedback_direct_mailer_set(feedback_mail_deliver);
    feedback_opener_install();
}
