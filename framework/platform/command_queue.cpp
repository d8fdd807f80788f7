#include "framework/platform/command_queue.h"

#include "framework/platform/last_error.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

sem_t* semaphore_of(void* handle)
{
    return static_cast<sem_t*>(handle);
}

// Named semaphores are the user's own: the name is prefixed with the user id, so that two users of one
// machine never share one, and made with mode 0600.
std::string semaphore_name(const char* name)
{
    std::string result = "/corvane-" + std::to_string(getuid()) + "-";
    for (const char* p = name; *p; ++p)
        result.push_back(*p == '/' ? '_' : *p);
    return result;
}

// Timed waits run on the monotonic clock. ThreadSanitizer knows sem_timedwait but not sem_clockwait,
// so a build under it waits on the real-time clock instead, where it sees the synchronisation.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CV_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(CV_THREAD_SANITIZER)
constexpr clockid_t WAIT_CLOCK = CLOCK_REALTIME;
int semaphore_timed_wait(sem_t* semaphore, const timespec* deadline)
{
    return sem_timedwait(semaphore, deadline);
}
#else
constexpr clockid_t WAIT_CLOCK = CLOCK_MONOTONIC;
int semaphore_timed_wait(sem_t* semaphore, const timespec* deadline)
{
    return sem_clockwait(semaphore, CLOCK_MONOTONIC, deadline);
}
#endif

timespec deadline_after(uint32_t milliseconds)
{
    timespec now {};
    clock_gettime(WAIT_CLOCK, &now);
    now.tv_sec += milliseconds / 1000;
    now.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (now.tv_nsec >= 1000000000L) {
        now.tv_nsec -= 1000000000L;
        ++now.tv_sec;
    }
    return now;
}

} // namespace

// ---- SemaphoreEvent ----

SemaphoreEvent::SemaphoreEvent()
{
    auto* semaphore = new sem_t;
    sem_init(semaphore, 0, 1);
    m_handle = semaphore;
    m_signalled = true;
}

SemaphoreEvent::~SemaphoreEvent()
{
    set();
    close();
}

void SemaphoreEvent::close()
{
    if (!m_handle)
        return;
    if (m_named) {
        sem_close(semaphore_of(m_handle));
    } else {
        sem_destroy(semaphore_of(m_handle));
        delete semaphore_of(m_handle);
    }
    m_handle = nullptr;
    m_named = false;
}

bool SemaphoreEvent::create(int32_t count, const char* name)
{
    close();
    if (count <= 0) { // a semaphore needs room for one count at least
        last_error_set(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_maximum = count;
    if (name && name[0]) {
        const std::string full_name = semaphore_name(name);
        sem_t* semaphore = sem_open(full_name.c_str(), O_CREAT, 0600, static_cast<unsigned>(count));
        if (semaphore == SEM_FAILED) {
            last_error_set_from_errno();
            return false;
        }
        // One that another user made under our name is not ours to use.
        struct stat info;
        if (stat(("/dev/shm/sem." + full_name.substr(1)).c_str(), &info) == 0 && info.st_uid != getuid()) {
            sem_close(semaphore);
            last_error_set(ERROR_ACCESS_DENIED);
            return false;
        }
        m_handle = semaphore;
        m_named = true;
        return true;
    }
    auto* semaphore = new sem_t;
    sem_init(semaphore, 0, static_cast<unsigned>(count));
    m_handle = semaphore;
    return true;
}

bool SemaphoreEvent::wait_for(uint32_t milliseconds)
{
    if (!m_handle)
        return false;
    sem_t* semaphore = semaphore_of(m_handle);
    if (milliseconds == WAIT_INFINITE) {
        while (sem_wait(semaphore) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    const timespec deadline = deadline_after(milliseconds);
    while (semaphore_timed_wait(semaphore, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

int32_t SemaphoreEvent::release_one()
{
    if (!m_handle)
        return 0;
    int value = 0;
    sem_getvalue(semaphore_of(m_handle), &value);
    if (value >= m_maximum)
        return 0;
    sem_post(semaphore_of(m_handle));
    return value;
}

void SemaphoreEvent::set()
{
    CriticalSectionLock guard(m_lock);
    if (!m_signalled) {
        m_signalled = true;
        if (m_handle)
            sem_post(semaphore_of(m_handle));
    }
}

void SemaphoreEvent::reset()
{
    CriticalSectionLock guard(m_lock);
    if (!m_signalled)
        return;
    m_signalled = false;
    // The count is there, or a waiter holds it and settles under the lock (give_back,
    // signal_consumed). Waiting for it here, with the lock held, would never end when that waiter is a
    // wait_reset: it needs the lock to finish.
    if (m_handle && sem_trywait(semaphore_of(m_handle)) != 0)
        ++m_owed;
}

void SemaphoreEvent::give_back()
{
    CriticalSectionLock guard(m_lock);
    if (m_owed > 0)
        --m_owed; // reset wanted the count gone
    else if (m_handle)
        sem_post(semaphore_of(m_handle));
}

void SemaphoreEvent::signal_consumed()
{
    CriticalSectionLock guard(m_lock);
    if (m_owed > 0)
        --m_owed; // a reset came first; a set after it stays
    else
        m_signalled = false;
}

bool SemaphoreEvent::is_signalled() const
{
    CriticalSectionLock guard(m_lock);
    return m_signalled;
}

// ---- CommandQueue ----

void CommandQueue::post(const GenericCommand& command)
{
    auto* copy = new GenericCommand(command);
    {
        CriticalSectionLock guard(m_lock);
        m_items.attach(copy);
    }
    m_event.set();
}

void CommandQueue::post_code(int32_t code, int32_t value)
{
    GenericCommand command;
    command.code = code;
    command.value = value;
    post(command);
}

void CommandQueue::post_text(int32_t code, const char* text)
{
    GenericCommand command;
    command.code = code;
    if (text)
        command.text = text;
    post(command);
}

bool CommandQueue::take(GenericCommand& out)
{
    GenericCommand* first;
    {
        CriticalSectionLock guard(m_lock);
        first = m_items.detach_first();
        if (!first) {
            m_event.reset();
            return false;
        }
    }
    out = std::move(*first);
    delete first;
    return true;
}

void CommandQueue::wait()
{
    if (m_event.wait_for(WAIT_INFINITE))
        m_event.give_back();
}

void CommandQueue::wait_reset()
{
    if (!m_event.wait_for(WAIT_INFINITE))
        return;
    m_event.signal_consumed();
}

void CommandQueue::clear()
{
    CriticalSectionLock guard(m_lock);
    m_items.clear();
}

int32_t CommandQueue::count() const
{
    CriticalSectionLock guard(m_lock);
    return m_items.count();
}
