/*
 * Runs procedures on detached pthreads behind reference-counted handles, and reads and sets
 * priorities through Linux task ids. Since a detached thread cannot be joined, waiting and exit
 * codes rest on the shared record, whose mutex and condition variable carry each change of state.
 * A separate locked set holds the ids of the threads made here: the creator adds an id before the
 * thread may run its procedure, and the thread takes it out when the procedure returns.
 */
#include "framework/platform/thread.h"

#include "framework/containers/hash_table.h"
#include "framework/core/fatal_error.h"
#include "framework/platform/last_error.h"
#include "framework/platform/thread_internal.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// How a thread starts: thread_create makes a detached pthread that first publishes its task id and then
// waits on the record's latch. The creator, once it has the id, applies the priority and enters the id
// in the framework set; it then opens the latch itself, or leaves that to thread_resume. The record is
// shared by the creator's handle (and its duplicates) and the running thread: each side holds a
// reference, and the last one frees it.
struct ThreadRecord {
    std::mutex lock;
    // Serves three events: id known, released and finished. Waiters therefore test their own flag,
    // and every change wakes them all.
    std::condition_variable changed;
    ThreadProcedure procedure = nullptr;
    void* argument = nullptr;
    // Written once, before thread_create returns the handle, so handle holders read it without the
    // lock.
    uint32_t id = 0;
    bool id_known = false;
    bool released = false;
    bool finished = false;
    uint32_t exit_code = 0;
    int references = 2; // the creator's handle and the thread itself
};

namespace {

uint32_t gettid_now()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

const uint32_t g_main_thread_id = gettid_now();
std::atomic<int> g_failures_to_inject { 0 };

void record_release(ThreadRecord* record)
{
    // The deletion has to wait until the guard is gone, because the mutex it unlocks is part of
    // the record.
    bool last;
    {
        std::lock_guard<std::mutex> guard(record->lock);
        last = --record->references == 0;
    }
    if (last)
        delete record;
}

std::atomic<ThreadStartHook> g_start_hook { nullptr };

void* thread_entry(void* parameter)
{
    auto* record = static_cast<ThreadRecord*>(parameter);
    {
        std::unique_lock<std::mutex> guard(record->lock);
        record->id = gettid_now();
        record->id_known = true;
        record->changed.notify_all();
        // Waiting gives up the lock, which lets the creator see the id. The flag is tested before
        // sleeping, so a release that has already happened is not missed.
        record->changed.wait(guard, [record] { return record->released; });
    }
    // Runs on the new thread, after its release and before its procedure. It is read only now, so
    // a hook set while the thread was suspended still applies.
    if (const ThreadStartHook hook = g_start_hook.load())
        hook();
    const uint32_t code = record->procedure(record->argument);
    // Comes before the finish is announced, so whoever waited for the thread no longer finds its
    // id in the set. It also comes before the thread exits, after which the system may give the
    // same id to a new thread.
    thread_id_register(record->id, false);
    {
        std::lock_guard<std::mutex> guard(record->lock);
        record->finished = true;
        record->exit_code = code;
        record->changed.notify_all();
    }
    // Has to be the last use of the record: if the handles are already closed, this frees it.
    record_release(record);
    return nullptr;
}

// Nice values of the levels, for threads and for whole processes.
constexpr int THREAD_NICE[7] = { 19, 15, 5, 0, -5, -10, -15 };
// Both tables are indexed by level, from idle to critical. Here neighbouring levels share values
// (19 twice, -10 twice), so a process set to Lowest reads back as Idle and one set to Highest as
// High.
constexpr int PROCESS_NICE[7] = { 19, 19, 10, 0, -10, -10, -20 };

// Sets one task's scheduling: SCHED_IDLE for the idle level, else the nice value under SCHED_OTHER.
// A change the system refuses (a raise without the right) is skipped.
void task_priority_apply(pid_t task, int nice_value, bool idle)
{
    // Stays zero: SCHED_IDLE and SCHED_OTHER accept no other static priority.
    sched_param parameter {};
    const int policy = sched_getscheduler(task);
    if (idle) {
        if (policy != SCHED_IDLE)
            sched_setscheduler(task, SCHED_IDLE, &parameter);
    } else if (policy == SCHED_IDLE) {
        sched_setscheduler(task, SCHED_OTHER, &parameter);
    }
    // On Linux this call, given a task id, changes that one thread and not the whole process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(task), nice_value);
}

// Errors read as "normal": a task that is gone has no other priority to report.
int task_nice_get(pid_t task, bool& idle)
{
    idle = sched_getscheduler(task) == SCHED_IDLE;
    // -1 is also a valid nice value, so only errno tells a failure apart, and it must be cleared
    // first.
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(task));
    return errno != 0 ? 0 : value;
}

struct FrameworkThreadSet {
    // Guards ids, a table used as a set: being present is what counts, and the stored value is
    // true throughout.
    CriticalSection lock;
    HashTable<bool, uint32_t> ids;
};

FrameworkThreadSet& framework_thread_set()
{
    // Never destroyed: threads may still end while static objects are being destroyed.
    static auto* const set = new FrameworkThreadSet;
    return *set;
}

} // namespace

CriticalSection* critical_section_init(CriticalSection* section)
{
    // Sets nothing up, so the section must already be a constructed object;
    // critical_section_delete likewise leaves it as it is.
    return section;
}

void critical_section_enter(CriticalSection* section)
{
    section->enter();
}

void critical_section_leave(CriticalSection* section)
{
    section->leave();
}

void critical_section_delete(CriticalSection*) { }

bool critical_section_try_enter(CriticalSection* section)
{
    return section->try_enter();
}

ThreadHandle thread_create(ThreadProcedure procedure, void* argument, int priority, uint32_t flags)
{
    // The first test keeps the counter from sinking on ordinary calls. The second decides by the
    // value before the subtraction: if two threads both see 1, one takes it and fails, the other
    // gets 0 and goes on.
    if (g_failures_to_inject.load() > 0 && g_failures_to_inject.fetch_sub(1) > 0) {
        last_error_set(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* record = new ThreadRecord;
    record->procedure = procedure;
    record->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, thread_entry, record);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // No thread started to drop the second reference, so the record is deleted outright
        // instead of being released.
        delete record;
        last_error_set(result == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : last_error_from_errno(result));
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> guard(record->lock);
        // The priority and the set below both need the task id, which only the new thread can find
        // out.
        record->changed.wait(guard, [record] { return record->id_known; });
    }
    if (priority != PRIORITY_NORMAL)
        thread_priority_set(record, priority);
    // Must come before the release. A short procedure could otherwise end and take its id out
    // before it was added, leaving a dead id in the set.
    thread_id_register(record->id, true);
    // A suspended thread stays blocked until thread_resume, so its handle must not be closed
    // before that call.
    if ((flags & THREAD_CREATE_SUSPENDED) == 0)
        thread_resume(record);
    return record;
}

void thread_create_failures_inject(int count)
{
    g_failures_to_inject = count;
}

void thread_resume(ThreadHandle thread)
{
    if (!thread)
        return;
    std::lock_guard<std::mutex> guard(thread->lock);
    // The latch stays open and suspensions are not counted, so one call is enough and further ones
    // change nothing.
    thread->released = true;
    thread->changed.notify_all();
}

ThreadHandle thread_handle_duplicate(ThreadHandle thread)
{
    if (thread) {
        std::lock_guard<std::mutex> guard(thread->lock);
        // The duplicate is the same pointer with one more reference, so it needs a
        // thread_handle_close of its own.
        ++thread->references;
    }
    return thread;
}

void thread_handle_close(ThreadHandle thread)
{
    // Gives up the handle's reference only. A running thread goes on, and its own reference keeps
    // the record alive.
    if (thread)
        record_release(thread);
}

uint32_t thread_id_get(ThreadHandle thread)
{
    return thread ? thread->id : 0;
}

bool thread_exit_code_get(ThreadHandle thread, uint32_t& out)
{
    if (!thread)
        return false;
    std::lock_guard<std::mutex> guard(thread->lock);
    // While the thread runs, out is left untouched.
    if (!thread->finished)
        return false;
    out = thread->exit_code;
    return true;
}

bool thread_is_finished(ThreadHandle thread)
{
    if (!thread)
        return true;
    std::lock_guard<std::mutex> guard(thread->lock);
    return thread->finished;
}

bool handle_wait(ThreadHandle thread, uint32_t milliseconds)
{
    if (!thread)
        return true;
    std::unique_lock<std::mutex> guard(thread->lock);
    auto done = [thread] { return thread->finished; };
    if (milliseconds == WAIT_INFINITE) {
        thread->changed.wait(guard, done);
        return true;
    }
    // A time of 0 just asks for the current state. True means the procedure has returned; the
    // system thread may still be on its last steps.
    return thread->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), done);
}

bool thread_terminate(ThreadHandle thread)
{
    // Every path returns false: a null handle sets ERROR_INVALID_HANDLE, any other
    // ERROR_NOT_SUPPORTED, even when the thread has already finished.
    if (!thread) {
        last_error_set(ERROR_INVALID_HANDLE);
        return false;
    }
    // The thread is detached from the start; all that is left is to say so.
    if (!thread_is_finished(thread))
        std::fprintf(
            stderr, "cv_thread: thread %u cannot be ended from outside; it is left running\n", thread->id);
    last_error_set(ERROR_NOT_SUPPORTED);
    return false;
}

void thread_priority_set(ThreadHandle thread, int level)
{
    if (!thread)
        return;
    if (level < PRIORITY_IDLE || level > PRIORITY_CRITICAL)
        level = PRIORITY_NORMAL;
    task_priority_apply(static_cast<pid_t>(thread->id), THREAD_NICE[level], level == PRIORITY_IDLE);
}

void thread_priority_set_current(int level)
{
    if (level < PRIORITY_IDLE || level > PRIORITY_CRITICAL)
        level = PRIORITY_NORMAL;
    task_priority_apply(static_cast<pid_t>(gettid_now()), THREAD_NICE[level], level == PRIORITY_IDLE);
}

int thread_priority_get(ThreadHandle thread)
{
    bool idle = false;
    // Null means the calling thread here, whereas thread_priority_set ignores it. The limits below
    // lie between the values of THREAD_NICE, so a level that was applied reads back as itself:
    // High sets -5, which is above -8 but not above -3.
    const int nice_value = task_nice_get(static_cast<pid_t>(thread ? thread->id : gettid_now()), idle);
    if (idle)
        return PRIORITY_IDLE;
    if (nice_value >= 10)
        return PRIORITY_LOWEST;
    if (nice_value >= 3)
        return PRIORITY_LOW;
    if (nice_value > -3)
        return PRIORITY_NORMAL;
    if (nice_value > -8)
        return PRIORITY_HIGH;
    if (nice_value > -13)
        return PRIORITY_HIGHEST;
    return PRIORITY_CRITICAL;
}

void process_priority_set(int level, int32_t process_id)
{
    if (level < PRIORITY_IDLE || level > PRIORITY_CRITICAL)
        level = PRIORITY_NORMAL;
    const pid_t process = process_id != 0 ? process_id : getpid();
    // A process's priority is that of each of its threads.
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) {
        // Without the task list only the task whose id equals the process id, its main thread, is
        // changed.
        task_priority_apply(process, PROCESS_NICE[level], false);
        return;
    }
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long task = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers. Each thread gets the same nice value,
        // replacing a level set for it alone, and the false takes it out of SCHED_IDLE even at the
        // idle level.
        if (end != entry->d_name && *end == '\0' && task > 0)
            task_priority_apply(static_cast<pid_t>(task), PROCESS_NICE[level], false);
    }
    closedir(folder);
}

int process_priority_get(int32_t process_id)
{
    bool idle = false;
    // Asks only the task with the process's own id, so levels set on other threads do not show.
    const int nice_value = task_nice_get(process_id != 0 ? process_id : getpid(), idle);
    if (idle || nice_value >= 15)
        return PRIORITY_IDLE;
    if (nice_value >= 5)
        return PRIORITY_LOW;
    if (nice_value > -5)
        return PRIORITY_NORMAL;
    if (nice_value > -15)
        return PRIORITY_HIGH;
    return PRIORITY_CRITICAL;
}

const char* priority_name_get(int level)
{
    static const char* const names[] = { "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical" };
    if (level < PRIORITY_IDLE || level > PRIORITY_CRITICAL)
        return "Unknown";
    return names[level];
}

uint32_t current_thread_id_get()
{
    return gettid_now();
}

uint32_t main_thread_id_get()
{
    return g_main_thread_id;
}

bool main_thread_is_current()
{
    return gettid_now() == g_main_thread_id;
}

void thread_id_register(uint32_t id, bool add)
{
    FrameworkThreadSet& set = framework_thread_set();
    CriticalSectionLock guard(set.lock);
    if (add) {
        // The table gets its buckets with the first id; the lookups and removals below test for
        // buckets before they search.
        if (set.ids.bucket_count() == 0)
            set.ids.bucket_count_reserve(50);
        set.ids.set(id, true);
    } else if (set.ids.bucket_count() > 0) {
        set.ids.bucket_remove(set.ids.find_bucket(id));
    }
}

bool thread_is_framework(uint32_t id)
{
    // Once the framework is not running, every id reads as foreign and the set is not touched. An
    // exception from the lookup gives the same answer.
    if (!framework_running_get())
        return false;
    try {
        FrameworkThreadSet& set = framework_thread_set();
        CriticalSectionLock guard(set.lock);
        return set.ids.bucket_count() > 0 && set.ids.find(id) != nullptr;
    } catch (...) {
        return false;
    }
}

bool current_thread_is_framework()
{
    return thread_is_framework(gettid_now());
}

void thread_sleep(uint32_t milliseconds)
{
    // 2500 ms becomes 2 s and 500000000 ns. When a signal interrupts the sleep, nanosleep writes
    // back the time left, and the loop sleeps only for that.
    timespec remaining { static_cast<time_t>(milliseconds / 1000),
        static_cast<long>(milliseconds % 1000) * 1000000L };
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

void thread_start_hook_set(ThreadStartHook hook)
{
    g_start_hook.store(hook);
}
