#pragma once
// Waits until the calling thread is the process's only one, for a test about to fork a child that does more
// than exec: in the child of a process with more threads any lock another thread held at the fork, the
// allocator's too, stays held for ever. A thread that has told its waiter it is done may still be ending.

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

// False when other threads are still there after timeout_ms. The thread sanitizer's runtime keeps a thread
// of its own from the first thread start on; it takes its locks around a fork itself.
inline bool only_thread_wait(int timeout_ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (process_thread_count() > 1 + CV_RUNTIME_THREADS) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
