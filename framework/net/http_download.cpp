/*
 * Runs an HTTP request on a worker thread while the calling thread shows its progress and can stop
 * it. http_download_run adds an optional window around http_download_thread_run, which fills in
 * the worker, starts it and takes its replies until the finished one arrives. The worker posts
 * progress, success and finished replies in that order, and the abort flag travels the other way.
 * A download to a file goes into a temporary file that is renamed to the target after a complete
 * answer.
 */
#include "framework/net/http_download.h"

#include "framework/net/socket_error.h"
#include "framework/net/socks_proxy.h"
#include "framework/platform/file_finder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int NORMAL_PRIORITY = 3;

// Set by the layer that owns the windows; without an opener, downloads run with no window.
std::atomic<DownloadWindowOpen> window_open { nullptr };
std::atomic<DownloadWindowClose> window_close { nullptr };

// The body written into a temporary file beside the target.
class TemporaryFileSink final : public HttpBodySink {
public:
    explicit TemporaryFileSink(const String& target)
    {
        m_path.assign(target.data(), size_t(target.length()));
        // mkstemp replaces the six X's in place, so m_path then holds the real name. Lying beside
        // the target keeps the file on the same file system, which rename requires.
        m_path += ".partXXXXXX";
        m_handle = ::mkstemp(m_path.data());
    }
    ~TemporaryFileSink() override { discard(); }

    bool is_open() const { return m_handle >= 0; }
    bool write(const void* bytes, int32_t length) override
    {
        const auto* p = static_cast<const char*>(bytes);
        // write may take fewer bytes than asked: if 4,096 of 10,000 are taken, the loop goes on
        // with the other 5,904. A call interrupted by a signal is repeated.
        while (length > 0) {
            const ssize_t n = ::write(m_handle, p, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            length -= int32_t(n);
        }
        return true;
    }
    // ftruncate does not move the file position, so without the seek the next write would leave a
    // gap of zeros at the start.
    bool rewind() override { return ::ftruncate(m_handle, 0) == 0 && ::lseek(m_handle, 0, SEEK_SET) == 0; }
    // Closes the file and renames it to the target; false (and the file removed) on failure.
    bool commit(const String& target)
    {
        // close can report a write error that came late, so its result decides whether the file
        // may replace the target.
        const bool closed = ::close(m_handle) == 0;
        // Cleared at once so that discard does not close the handle a second time.
        m_handle = -1;
        if (closed && ::rename(m_path.c_str(), target.data()) == 0) {
            m_path.clear();
            return true;
        }
        discard();
        return false;
    }
    // May be called repeatedly: the handle and the path are cleared, so the destructor finds
    // nothing to do after a commit or an earlier discard.
    void discard()
    {
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = -1;
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        m_path.clear();
    }

private:
    std::string m_path;
    int m_handle = -1;
};

} // namespace

HTTP_DownloadThread::~HTTP_DownloadThread() = default;

// Called on the worker's thread during perform, with the worker as data. Returning true tells the
// request to stop, so an abort takes effect at the next progress report.
bool http_download_progress(int64_t position, int64_t range, const char* text, void* data)
{
    auto* worker = static_cast<HTTP_DownloadThread*>(data);
    GenericCommand reply;
    reply.code = DOWNLOAD_REPLY_PROGRESS;
    reply.value = int32_t(position);
    reply.value2 = int32_t(range);
    reply.text = text ? text : "";
    worker->reply_post(reply);
    return worker->abort.load();
}

void HTTP_DownloadThread::run()
{
    HTTP_Request request;
    request.progress_callback = http_download_progress;
    request.progress_data = this;
    request.idle_timeout = idle_timeout;
    request.socket.timeout = socket_timeout;
    request.total_timeout = total_timeout;
    request.sink_body_most = body_most;
    request.local_address = local_address;
    request.proxy_set(proxy.get());
    std::unique_ptr<TemporaryFileSink> sink;
    int code;
    if (!target_file.is_empty()) {
        // The file is created before the request, so a folder that cannot be written to fails
        // without any network traffic.
        sink = std::make_unique<TemporaryFileSink>(target_file);
        if (!sink->is_open()) {
            result = HTTP_ERROR_PARAMETER;
            status_text_format("Cannot create a file beside %s", target_file.data());
            // Each way out of run must post the finished reply, because the waiting loop ends on
            // nothing else but an abort.
            reply_post_text(DOWNLOAD_REPLY_FINISHED, nullptr);
            return;
        }
        request.body_sink_set(sink.get());
    }
    code = request.perform(
        url, &output, flags & 0xff, header_text, has_resolved_address ? &resolved_address : nullptr);
    if (sink) {
        // The target is replaced only after a 200 without an abort; in other cases an existing
        // target stays as it was. A failed commit turns the 200 into HTTP_ERROR_RECEIVE before the
        // result is stored.
        if (code == 200 && !abort.load()) {
            if (!sink->commit(target_file))
                code = HTTP_ERROR_RECEIVE;
        } else {
            sink->discard();
        }
    }
    result = code;
    if (code == 200) {
        // Posted before the finished reply, so the waiting side still receives the base address.
        reply_post_text(DOWNLOAD_REPLY_SUCCESS, request.base_address.data());
    } else {
        status_text_format("HTTP error #%d: %s", code, http_status_text(code));
        if (code == HTTP_ERROR_CONNECT && request.socket_error != 0) {
            const String text = socket_error_text(request.socket_error);
            status_text_format("HTTP error #%d: %s\r\nSocket error #%d: %s", code, http_status_text(code),
                request.socket_error, text.data());
        }
    }
    reply_post_text(DOWNLOAD_REPLY_FINISHED, nullptr);
}

// Returns the HTTP status or an HTTP_ERROR_ value. With DOWNLOAD_NO_WAIT, 200 says just that the
// thread was started; output and base_output are then not filled.
int http_download_thread_run(const String& address, String* output, int flags, const String& header_text,
    const IP_Address* resolved, const IP_Address& local_address, const SOCKS_Proxy* proxy,
    String* base_output, DownloadProgressDisplay* display, const String& target_file, int64_t body_most)
{
    auto* worker = new HTTP_DownloadThread;
    worker->url = address;
    worker->flags = flags;
    worker->header_text = header_text;
    // The resolved address and the proxy are copied, because an unwaited worker can outlive the
    // caller's objects.
    if (resolved) {
        worker->resolved_address = *resolved;
        worker->has_resolved_address = true;
    }
    worker->local_address = local_address;
    if (proxy)
        worker->proxy = std::make_unique<SOCKS_Proxy>(*proxy);
    if (flags & DOWNLOAD_SHORT_TIMEOUTS)
        worker->idle_timeout = worker->socket_timeout = 10000;
    worker->target_file = target_file;
    worker->body_most = body_most;
    // No thread means no finished reply, so the loop below must not be entered.
    if (!worker->start(NORMAL_PRIORITY)) {
        worker->release();
        return HTTP_ERROR_SOCKET;
    }
    if (flags & DOWNLOAD_NO_WAIT) {
        worker->release();
        return 200;
    }
    bool aborted = false;
    for (;;) {
        file_scan_messages_pump();
        GenericCommand reply;
        // Waiting replies are handled first; the abort request is looked at when the queue is
        // empty.
        if (!worker->reply_take(reply)) {
            if (display && display->abort_requested()) {
                worker->abort = true;
                aborted = true;
                break;
            }
            // The limited wait lets an abort request be noticed even while the worker reports
            // nothing.
            worker->replies().event().wait_for(100);
            continue;
        }
        if (reply.code == DOWNLOAD_REPLY_PROGRESS && display) {
            if (!reply.text.is_empty())
                display->text_set(reply.text);
            // A range of zero or less gives no fraction and would spoil the division; 50 of 200
            // shows as 0.25.
            if (reply.value2 > 0)
                display->fraction_set(double(reply.value) / double(reply.value2));
        } else if (reply.code == DOWNLOAD_REPLY_SUCCESS) {
            if (base_output)
                *base_output = reply.text;
        } else if (reply.code == DOWNLOAD_REPLY_FINISHED) {
            break;
        }
    }
    // The worker ends within one progress report of the abort; waiting for it leaves no thread and no
    // temporary file behind.
    worker->wait_finished();
    // A requested abort wins over the worker's own result, even if the download was completed just
    // before it saw the flag.
    int result = aborted ? HTTP_ERROR_ABORTED : worker->result.load();
    // Taken after the thread has ended, so both threads never use the text at once. It is handed
    // over whatever the result, so check the result first.
    if (output)
        output->take(worker->output);
    worker->release();
    return result;
}

void download_window_hooks_set(DownloadWindowOpen open, DownloadWindowClose close)
{
    window_open = open;
    window_close = close;
}

// Passes no target file, so the body goes to output. The opener may return null, and the download
// then runs without a window.
int http_download_run(void* owner, const String& address, String* output, int flags, const char* caption,
    const char* message, const char* icon, const String& header_text, const IP_Address* resolved,
    const IP_Address& local_address, const SOCKS_Proxy* proxy, String* base_output)
{
    DownloadProgressDisplay* window = nullptr;
    const DownloadWindowOpen open = window_open.load();
    // An unwaited download gets no window, since nobody would stay to update or close it.
    if (!(flags & (DOWNLOAD_NO_WINDOW | DOWNLOAD_NO_WAIT)) && open) {
        window = open(owner, caption ? caption : "", message ? message : "", icon,
            (flags & DOWNLOAD_WINDOW_STYLE_192) ? 192 : 64);
        if (window)
            window->text_set(" ");
    }
    file_scan_messages_pump();
    const int result = http_download_thread_run(
        address, output, flags, header_text, resolved, local_address, proxy, base_output, window);
    if (window) {
        if (const DownloadWindowClose close = window_close.load())
            close(window);
    }
    return result;
}
