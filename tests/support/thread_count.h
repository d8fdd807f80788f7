#pragma once
// The process's threads, counted from /proc, and waits for their number to fall: after a thread has told
// its waiter it is done it may still be ending for a moment.

#include <chrono>
#include <dirent.h>
#include <thread>

inline int process_thread_count()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

// Whether the process is down to at most `most` threads within timeout_ms.
inline bool thread_count_await(int most, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (process_thread_count() > most) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#if defined(__SANITIZE_THREAD__)
#define CV_RUNTIME_THREADS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CV_RUNTIME_THREADS 1
#endif
#endif
#ifndef CV_RUNTIME_THREADS
#define CV_RUNTIME_THREADS 0
#endif

// Waits until the calling thread is the process's only one, for a test about to fork a child that does
// more than exec: in the child of a process with more threads any lock another thread held at the fork,
// the allocator's too, stays held for ever. The thread sanitizer's runtime keeps a thread of its own from
// the first thread start on; it takes its locks around a fork itself.
inline bool only_thread_wait(int timeout_ms = 10000)
{
    return thread_count_await(1 + CV_RUNTIME_THREADS, timeout_ms);
}
