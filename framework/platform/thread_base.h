#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/platform/command_queue.h"
#include "framework/platform/thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ThreadBase;

// What a pool that hands threads out learns from them.
class ThreadOwner {
public:
    virtual ~ThreadOwner() = default;
    // The thread waits to be handed new work. The default marks it idle and does nothing else.
    virtual void thread_idle_notify(ThreadBase& thread);
};

// The framework's worker thread class: a reference-counted object with two command queues, one from
// its owner to the thread (commands) and one back (replies), a status text under a lock and flags that
// owner and thread poll. Subclasses override run.
//
// Lifetime: the creator makes the object with new (one reference) and calls start, which adds the
// thread's own reference; each side calls release when done and the last one deletes the object. So an
// owner may release while the thread still runs (after setting abort, say): the thread keeps the object
// alive until run returns. finished becomes true, and the handle null, after run returned and before the
// thread's reference is dropped. A finished object may be started again.
//
// Thread objects are not copied: copy construction and assignment end the program (cv_thread, 101), and
// the base clone too (cv_thread, 441). A container that holds workers of several classes copies them
// through clone (WorkerDeque).
class ThreadBase {
public:
    ThreadBase();
    ThreadBase(const ThreadBase& other);
    ThreadBase& operator=(const ThreadBase& other);
    // When a thread still runs it cannot be ended: it is detached and logged, and its queues are left
    // in place so that a thread blocked on them stays blocked rather than waking on freed memory.
    virtual ~ThreadBase();

    virtual ThreadBase* clone() const;
    // On the thread after run (on the owner's thread when start fails): forgets the handle, sets
    // finished, then drops the thread's reference.
    virtual void on_stop();
    // On the owner's thread at the start of start: adds the thread's reference, clears abort and
    // finished, takes the start tick.
    virtual void on_start();
    // The thread's work; its exit_code becomes the thread's exit code.
    virtual void run();

    // Starts the thread at a priority level (thread.h); false, with the object finished, when the system
    // cannot make it.
    bool start(int priority);
    // Drops one reference; the caller that drops the last deletes the object.
    void release();

    void handle_set(ThreadHandle handle);
    bool has_handle() const;
    void status_text_get(String& out) const;
    void status_text_append(const String& text);
    void status_text_format(const char* format, ...);

    // The owner's side.
    void command_post(const GenericCommand& command) { m_commands->post(command); }
    void command_post_code(int32_t code, int32_t value) { m_commands->post_code(code, value); }
    void command_post_text(int32_t code, const char* text) { m_commands->post_text(code, text); }
    bool reply_take(GenericCommand& out) { return m_replies->take(out); }
    // The thread's side. A thread whose command_take found nothing blocks in command_wait.
    bool command_take(GenericCommand& out) { return m_commands->take(out); }
    void command_wait() { m_commands->wait(); }
    void reply_post(const GenericCommand& command) { m_replies->post(command); }
    void reply_post_text(int32_t code, const char* text) { m_replies->post_text(code, text); }

    CommandQueue& commands() { return *m_commands; }
    CommandQueue& replies() { return *m_replies; }

    // Milliseconds since the start.
    uint32_t busy_time_get() const;
    // Until the thread has finished (or when it has no handle), dispatches the calling thread's pending
    // window messages in 40 ms slices. Returns at once for a thread never started.
    void wait_finished();
    // Tells the owner, if any, that the thread is idle.
    void idle_mark();

    int32_t ref_count_get() const { return m_ref_count.load(); }

    // Polled by both sides without a lock.
    std::atomic<bool> finished { false };
    std::atomic<bool> abort { false };
    std::atomic<bool> succeeded { true };
    std::atomic<bool> idle { false };
    std::atomic<int32_t> exit_code { 0 };
    ThreadOwner* owner = nullptr;

private:
    static uint32_t entry(void* argument);

    String m_status_text;
    mutable CriticalSection m_lock; // guards m_status_text and m_handle
    std::atomic<int32_t> m_ref_count { 1 };
    ThreadHandle m_handle = nullptr;
    std::atomic<uint32_t> m_start_tick { 0 };
    // Owned, and deleted with the object unless its thread still runs: then they are kept for the rest
    // of the process. They are never reassigned, so a thread still reading them while the object is torn
    // down reads what it always read.
    CommandQueue* const m_replies;
    CommandQueue* const m_commands;
};
CONTAINER_ELEMENT_NAME(ThreadBase, "class ThreadBase");

// A deque of workers of several classes: adding a worker stores the clone its own class makes, so each
// element keeps its concrete type; copying the deque clones each element the same way.
template <typename T> class WorkerDeque : public Deque<T> {
public:
    WorkerDeque() = default;
    WorkerDeque(const WorkerDeque& other)
        : Deque<T>()
    {
        copy_from(const_cast<WorkerDeque&>(other));
    }
    WorkerDeque& operator=(const WorkerDeque& other)
    {
        if (this != &other) {
            this->clear();
            copy_from(const_cast<WorkerDeque&>(other));
        }
        return *this;
    }

    T* add(const T& value) override { return add_clone(&value); }
    T* add_ptr(const T* value) override { return value ? add_clone(value) : Deque<T>::add_new(); }
    T* attach(T* object) override
    {
        // The deque keeps a clone and owns it; the object given stays the caller's.
        return object ? add_clone(object) : Deque<T>::attach(object);
    }
    void copy_from(Vector<T>& other) override
    {
        this->clear();
        this->reserve(other.count());
        for (int32_t i = 0; i < other.count(); ++i)
            add_clone(other.at(i));
    }
    void append_all(Collection<T>& other) override
    {
        IterationState state;
        for (T* source = other.iterate_first(state); source; source = other.iterate_next(state))
            add_clone(source);
    }

private:
    T* add_clone(const T* value)
    {
        this->reserve(this->count() + 1);
        return Deque<T>::attach(static_cast<T*>(value->clone()));
    }
};
