#pragma once

// For tests: the next count calls of thread_create fail as if the system had no room for a thread.
void thread_create_failures_inject(int count);

// Called by every framework thread as it starts, before its procedure; the crash filter installs it to
// give each thread an alternate signal stack.
using ThreadStartHook = void (*)();
void thread_start_hook_set(ThreadStartHook hook);
