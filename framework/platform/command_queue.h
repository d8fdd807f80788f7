#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/platform/thread.h"

#include <cstdint>

// The queues through which a worker thread and its owner talk: records of one command each, a queue
// that signals when something was posted, and the manual-reset event built from a semaphore that does
// the signalling.

// One queued command, copied by value into and out of a queue. The meaning of code is fixed by each
// thread class.
struct GenericCommand {
    int32_t code = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    String text;
};
CONTAINER_ELEMENT_NAME(GenericCommand, "struct GenericCommand");

// A manual-reset event made of a POSIX semaphore whose count stays 0 or 1: set gives the count,
// reset takes it, and a wait takes it (wait_for) or takes and gives it back (CommandQueue::wait). A new
// event is signalled. Named semaphores (create with a name) are shared by the user's processes.
class SemaphoreEvent {
public:
    SemaphoreEvent();
    // Sets the event first, so that a thread still blocked on it wakes, then closes the semaphore.
    ~SemaphoreEvent();
    SemaphoreEvent(const SemaphoreEvent&) = delete;
    SemaphoreEvent& operator=(const SemaphoreEvent&) = delete;

    // Replaces the semaphore by a new one with the initial and maximum count; with a name, the user's
    // semaphore of that name (made when missing, mode 0600). False, with the last error set, when none
    // could be had or the count is not positive.
    [[nodiscard]] bool create(int32_t count, const char* name);
    // Takes the count: true when it was there within the time (WAIT_INFINITE: no limit); false without
    // a semaphore or on time-out.
    bool wait_for(uint32_t milliseconds);
    // Gives one count back; the previous count (0 without a semaphore, and when the count is at its
    // maximum, which leaves it unchanged).
    int32_t release_one();
    void set();
    void reset();
    // After a wait_for that took the count: gives it back, so the event stays signalled (unless a
    // reset came in between).
    void give_back();
    // After a wait_for that took the count: the event is no longer signalled (unless a reset came in
    // between, which already said so).
    void signal_consumed();
    bool is_signalled() const;

private:
    void close();

    void* m_handle = nullptr; // sem_t*
    bool m_named = false;
    int32_t m_maximum = 1;
    mutable CriticalSection m_lock;
    bool m_signalled = false;
    int32_t m_owed = 0; // counts that resets found held by a waiter, settled when the waiter is done
};

// A first-in, first-out queue of commands for any number of posting and taking threads. Its event is
// signalled when something was posted since the queue was last found empty, so a taker that finds
// nothing blocks in wait until the next post. Lock order: the queue's lock, then the event's lock.
class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void post(const GenericCommand& command);
    void post_code(int32_t code, int32_t value);
    void post_text(int32_t code, const char* text); // null: an empty text
    // Moves the oldest command into out; when the queue is empty resets the event and gives false.
    // Never blocks beyond the locks.
    bool take(GenericCommand& out);
    // Blocks until the event is signalled and leaves it signalled: the next take decides.
    void wait();
    // Blocks until the event is signalled and consumes the signal.
    void wait_reset();
    // Removes every queued command; the event is left as it is.
    void clear();

    int32_t count() const;
    SemaphoreEvent& event() { return m_event; }

private:
    SemaphoreEvent m_event;
    mutable CriticalSection m_lock;
    Deque<GenericCommand> m_items;
};
