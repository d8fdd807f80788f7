#pragma once

// For tests: the next count calls of thread_create fail as if the system had no room for a thread.
void thread_create_failures_inject(int count);
