#pragma once

#include <cstdint>
#include <mutex>

// Threads of the cv_thread module: the one creation routine every thread of the program goes through,
// critical sections, thread handles and waits, the framework's priority scale for threads and
// processes, the main thread's identity and the set of framework thread ids.
//
// Threads are pthreads. A thread is made behind a start latch: it reports its id and then waits until
// its creator has applied the priority and registered the id (and, for a suspended thread, until
// thread_resume). Thread ids are the kernel's 32-bit task ids.
//
// Linux cannot end another thread safely, so thread_terminate only detaches the thread, logs that it
// was left running, and answers false with ERROR_NOT_SUPPORTED.

// A recursive lock: the thread that holds it may enter it again and must leave it as often.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { m_mutex.lock(); }
    void leave() { m_mutex.unlock(); }
    bool try_enter() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section)
        : m_section(section)
    {
        m_section.enter();
    }
    ~CriticalSectionLock() { m_section.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_section;
};

CriticalSection* critical_section_init(CriticalSection* section); // ready on construction; returns it
void critical_section_enter(CriticalSection* section);
void critical_section_leave(CriticalSection* section);
void critical_section_delete(CriticalSection* section); // nothing to release: the object owns its lock
bool critical_section_try_enter(CriticalSection* section);

// ---- Thread handles --------------------------------------------------------------------------------

// A thread as its creator sees it. The handle stays valid after the thread ended, until it is closed;
// the record is freed when the handle is closed and the thread has ended, in either order.
struct ThreadRecord;
using ThreadHandle = ThreadRecord*;

inline constexpr uint32_t WAIT_INFINITE = 0xFFFFFFFF;

// The procedure a thread runs; its result is the thread's exit code.
using ThreadProcedure = uint32_t (*)(void* argument);

inline constexpr uint32_t THREAD_CREATE_SUSPENDED = 0x1;

// Starts a thread running procedure(argument). A priority other than 3 is applied, and the new thread's
// id entered in the framework thread set, before the function returns; the thread leaves the set when
// its procedure returns. With THREAD_CREATE_SUSPENDED the procedure does not begin before
// thread_resume. Null, with the last error set, when the system cannot make the thread.
ThreadHandle thread_create(ThreadProcedure procedure, void* argument, int priority, uint32_t flags);
// Lets a suspended thread begin; nothing for a thread already running.
void thread_resume(ThreadHandle thread);
// Another reference to the same thread, closed separately.
ThreadHandle thread_handle_duplicate(ThreadHandle thread);
void thread_handle_close(ThreadHandle thread);
uint32_t thread_id_get(ThreadHandle thread);
// The exit code, or false while the thread still runs.
bool thread_exit_code_get(ThreadHandle thread, uint32_t& out);
bool thread_is_finished(ThreadHandle thread);

// Waits until the thread has ended, at most the given milliseconds (WAIT_INFINITE: no limit). True
// unless the time ran out; true at once for a null handle.
bool handle_wait(ThreadHandle thread, uint32_t milliseconds);

// Detaches the thread and logs that it was left running: false with ERROR_NOT_SUPPORTED (false with
// ERROR_INVALID_HANDLE for a null handle).
bool thread_terminate(ThreadHandle thread);

// ---- Priorities ------------------------------------------------------------------------------------

// The framework's scale, 3 normal: 0 "Idle", 1 "Lowest", 2 "Low", 3 "Normal", 4 "High", 5 "Highest",
// 6 "Critical". Threads map to nice values (idle to SCHED_IDLE), processes to the nice value of every
// thread of the process. A raise the system does not permit is skipped, not reported.
inline constexpr int PRIORITY_IDLE = 0;
inline constexpr int PRIORITY_LOWEST = 1;
inline constexpr int PRIORITY_LOW = 2;
inline constexpr int PRIORITY_NORMAL = 3;
inline constexpr int PRIORITY_HIGH = 4;
inline constexpr int PRIORITY_HIGHEST = 5;
inline constexpr int PRIORITY_CRITICAL = 6;

void thread_priority_set(ThreadHandle thread, int level); // nothing for a null handle
int thread_priority_get(ThreadHandle thread); // null: the calling thread
void thread_priority_set_current(int level); // the calling thread
void process_priority_set(int level, int32_t process_id); // 0: this process
int process_priority_get(int32_t process_id); // 0: this process
const char* priority_name_get(int level); // "Unknown" outside 0..6

// ---- Identity --------------------------------------------------------------------------------------

uint32_t current_thread_id_get();
uint32_t main_thread_id_get(); // the thread that ran the program's static initialisers
bool main_thread_is_current();

// The framework thread set: ids of the threads thread_create started and that still run.
void thread_id_register(uint32_t id, bool add);
bool thread_is_framework(uint32_t id); // false while the framework is not running
bool current_thread_is_framework();

// Sleeps the calling thread.
void thread_sleep(uint32_t milliseconds);
