/*
 * Runs a worker object on its own thread and keeps it alive until both its creator and that thread
 * have let go. start takes the extra reference through on_start, creates the thread suspended,
 * stores the handle and only then resumes it. The new thread goes through entry into run, then
 * on_stop, which publishes finished, gives up the handle and releases. m_lock covers the handle
 * and the status text, while the polled flags are atomics read without it.
 */
#include "framework/platform/thread_base.h"

#include "framework/core/fatal_error.h"
#include "framework/core/format.h"
#include "framework/platform/message_pump_internal.h"
#include "framework/platform/ticks.h"

#include <cstdarg>
#include <mutex>
#include <vector>

namespace {

constexpr const char* MODULE = "cv_thread";
constexpr int LINE_COPY = 101;
constexpr int LINE_CLONE = 441;
constexpr int LINE_RUN = 468;
constexpr uint32_t WAIT_SLICE_MS = 40;

// Queues of thread objects destroyed while their thread still ran. The thread may still be blocked on
// them, so they are kept, on purpose, for the rest of the process.
void queues_abandon(CommandQueue* replies, CommandQueue* commands)
{
    // Lock and list are themselves never deleted, so static destruction at exit does not free the
    // queues.
    static std::mutex* const lock = new std::mutex;
    static auto* const kept = new std::vector<std::unique_ptr<CommandQueue>>;
    std::lock_guard<std::mutex> guard(*lock);
    kept->emplace_back(replies);
    kept->emplace_back(commands);
}

} // namespace

void ThreadOwner::thread_idle_notify(ThreadBase& thread)
{
    thread.idle = true;
}

ThreadBase::ThreadBase()
    : m_replies(new CommandQueue)
    , m_commands(new CommandQueue)
{
}

ThreadBase::ThreadBase(const ThreadBase&)
    : m_replies(nullptr)
    , m_commands(nullptr)
{
    internal_fatal_error_raise(MODULE, LINE_COPY);
}

ThreadBase& ThreadBase::operator=(const ThreadBase&)
{
    internal_fatal_error_raise(MODULE, LINE_COPY);
}

ThreadBase::~ThreadBase()
{
    ThreadHandle handle;
    {
        CriticalSectionLock guard(m_lock);
        handle = m_handle;
        m_handle = nullptr;
    }
    if (handle) {
        thread_terminate(handle);
        thread_handle_close(handle);
        queues_abandon(m_replies, m_commands);
        return;
    }
    delete m_replies;
    delete m_commands;
}

ThreadBase* ThreadBase::clone() const
{
    internal_fatal_error_raise(MODULE, LINE_CLONE);
}

void ThreadBase::run()
{
    internal_fatal_error_raise(MODULE, LINE_RUN);
}

void ThreadBase::on_start()
{
    // Counted before the thread exists, so an owner that releases straight after start cannot
    // delete the object under it.
    m_ref_count.fetch_add(1);
    abort = false;
    finished = false;
    m_start_tick = tick_count_get();
}

void ThreadBase::on_stop()
{
    // finished is set before the handle goes, so that an owner that finds no handle knows the thread
    // either never started or has finished.
    finished = true;
    ThreadHandle handle;
    {
        // Taking the handle and nulling it in one locked step leaves a single party to close it,
        // and the close itself runs outside the lock.
        CriticalSectionLock guard(m_lock);
        handle = m_handle;
        m_handle = nullptr;
    }
    thread_handle_close(handle);
    release();
}

bool ThreadBase::start(int priority)
{
    on_start();
    ThreadHandle handle = thread_create(&ThreadBase::entry, this, priority, THREAD_CREATE_SUSPENDED);
    if (!handle) {
        // Undoes on_start: finished turns true and the count falls from 2 back to 1, so the
        // creator still holds a live object.
        on_stop();
        return false;
    }
    // Stored before the thread can run, so that wait_finished and the destructor see it.
    handle_set(handle);
    thread_resume(handle);
    return true;
}

uint32_t ThreadBase::entry(void* argument)
{
    auto* self = static_cast<ThreadBase*>(argument);
    self->run();
    const int32_t code = self->exit_code;
    self->on_stop(); // may delete the object
    return static_cast<uint32_t>(code);
}

void ThreadBase::release()
{
    try {
        // fetch_sub returns the count before the drop, so 1 means this was the last reference.
        if (m_ref_count.fetch_sub(1) == 1)
            delete this;
    } catch (...) {
    }
}

void ThreadBase::handle_set(ThreadHandle handle)
{
    CriticalSectionLock guard(m_lock);
    m_handle = handle;
}

bool ThreadBase::has_handle() const
{
    CriticalSectionLock guard(m_lock);
    return m_handle != nullptr;
}

void ThreadBase::status_text_get(String& out) const
{
    CriticalSectionLock guard(m_lock);
    out = m_status_text;
}

void ThreadBase::status_text_append(const String& text)
{
    CriticalSectionLock guard(m_lock);
    m_status_text.append(text);
}

void ThreadBase::status_text_format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Formatted before status_text_append takes the lock, so readers of the status wait only for
    // the append.
    String text = string_format_v(format, arguments);
    va_end(arguments);
    status_text_append(text);
}

uint32_t ThreadBase::busy_time_get() const
{
    return ticks_elapsed(m_start_tick);
}

void ThreadBase::wait_finished()
{
    while (!finished) {
        ThreadHandle handle;
        {
            CriticalSectionLock guard(m_lock);
            // A reference of its own keeps the thread record valid through the wait, even if
            // on_stop closes the original handle meanwhile.
            handle = thread_handle_duplicate(m_handle);
        }
        if (!handle)
            return;
        messages_pump_pending(false);
        // The short limit brings the loop back to pump messages and check finished again.
        handle_wait(handle, WAIT_SLICE_MS);
        thread_handle_close(handle);
    }
}

void ThreadBase::idle_mark()
{
    if (owner)
        owner->thread_idle_notify(*this);
}
