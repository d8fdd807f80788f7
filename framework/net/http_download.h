#pragma once

#include "framework/core/string.h"
#include "framework/net/http_request.h"
#include "framework/platform/thread_base.h"

#include <cstdint>

struct SOCKS_Proxy;

// Worker flags, in the same int as the request flags.
inline constexpr int DOWNLOAD_NO_WINDOW = 0x400;
inline constexpr int DOWNLOAD_NO_WAIT = 0x800; // started and left alone; the result is 200 at once
inline constexpr int DOWNLOAD_SHORT_TIMEOUTS = 0x1000;
inline constexpr int DOWNLOAD_WINDOW_STYLE_192 = 0x2000;

// Replies of the worker.
inline constexpr int32_t DOWNLOAD_REPLY_PROGRESS = 1; // value position, value2 range, text the stage
inline constexpr int32_t DOWNLOAD_REPLY_SUCCESS = 2; // text the base address of the final request
inline constexpr int32_t DOWNLOAD_REPLY_FINISHED = 3;

// What the waiting owner shows: the progress window's text line, its bar and its Abort state.
class DownloadProgressDisplay {
public:
    virtual ~DownloadProgressDisplay() = default;
    virtual void text_set(const String& text) = 0;
    virtual void fraction_set(double fraction) = 0;
    virtual bool abort_requested() = 0;
};

// One HTTP request on a thread of its own; the owner waits for its replies. With a target file the body
// is written to a temporary file beside it (mode 0600), renamed to the target only when the request
// succeeded (200) and removed otherwise, so an aborted or failed download leaves no partial target. The
// file takes at most the announced length and at most body_most bytes: a larger body fails with 1015
// (HTTP_ERROR_TOO_LARGE).
class HTTP_DownloadThread : public ThreadBase {
public:
    HTTP_DownloadThread() = default;
    ~HTTP_DownloadThread() override;
    void run() override;

    // The result of the request; 200 until it ends.
    std::atomic<int> result { 200 };
    String url;
    String output;
    int flags = 0;
    String header_text;
    IP_Address resolved_address;
    bool has_resolved_address = false;
    IP_Address local_address;
    int idle_timeout = 60000;
    int socket_timeout = 30000;
    int total_timeout = 600000; // the whole request, redirects included (HTTP_Request::total_timeout)
    std::unique_ptr<SOCKS_Proxy> proxy;
    String target_file; // empty: the body goes to output
    int64_t body_most = HTTP_SINK_BODY_MOST_DEFAULT; // the most bytes the target file takes
};

// The progress callback of the worker's request: posts a progress reply and answers the abort flag.
bool http_download_progress(int64_t position, int64_t range, const char* text, void* worker);

// Builds the worker, starts it and waits, pumping the window system's non-input messages (the hook of
// file_scan_message_pump_set) every 100 ms and showing progress on the display when given. An abort from
// the display gives 1006 after the worker has ended. base_output receives the final request's base
// address. With a target file the body is saved there instead of into output, at most body_most bytes
// of it (a larger body fails with 1015 and leaves no file).
int http_download_thread_run(const String& address, String* output, int flags, const String& header_text,
    const IP_Address* resolved, const IP_Address& local_address, const SOCKS_Proxy* proxy,
    String* base_output, DownloadProgressDisplay* display, const String& target_file = String(),
    int64_t body_most = HTTP_SINK_BODY_MOST_DEFAULT);

// The progress window of a download, made by the window layer for the owner window: caption, message,
// icon name and style flags (64, or 192 with DOWNLOAD_WINDOW_STYLE_192); closed through the second hook.
// Without hooks no window is shown.
using DownloadWindowOpen = DownloadProgressDisplay* (*)(void* owner, const char* caption, const char* message,
    const char* icon, int style);
using DownloadWindowClose = void (*)(DownloadProgressDisplay* window);
void download_window_hooks_set(DownloadWindowOpen open, DownloadWindowClose close);

// The entry point of interactive code: unless DOWNLOAD_NO_WINDOW or DOWNLOAD_NO_WAIT, a progress window
// with an Abort button is shown (its text line " " at first) while http_download_thread_run waits.
int http_download_run(void* owner, const String& address, String* output, int flags, const char* caption,
    const char* message, const char* icon, const String& header_text, const IP_Address* resolved,
    const IP_Address& local_address, const SOCKS_Proxy* proxy, String* base_output);
