/*
 * Plays interface sounds one at a time on a single low-priority thread, fed through a command
 * queue. The play functions check the sound setting and the installed players, start the thread on
 * first need and post a command; the thread's loop takes it and calls the player. The started and
 * stopping flags, kept under one lock, see to it that the thread starts once and, once told to
 * stop, is not started again.
 */
#include "framework/window/framework_worker.h"

#include "framework/drawing/interface_settings.h"
#include "framework/platform/thread_base.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

class FrameworkWorker : public ThreadBase {
public:
    void run() override
    {
        for (;;) {
            GenericCommand command;
            // An empty queue makes the thread wait and then try again, so a wake-up with nothing
            // queued does no harm.
            if (!command_take(command)) {
                command_wait();
                continue;
            }
            // Commands queued behind the stop are left unplayed, as the loop ends here.
            if (command.code == WORKER_STOP)
                return;
            // A copy is taken for each command, so the lock is not held while a sound plays and
            // output_set need not wait for it. A command whose player is null is dropped.
            InterfaceSoundOutput output = output_get();
            if (command.code == WORKER_SOUND_EVENT && output.event_play)
                output.event_play(command.text);
            else if (command.code == WORKER_SOUND_RESOURCE && output.resource_play)
                output.resource_play(SOUND_RESOURCE_ID);
        }
    }

    static InterfaceSoundOutput output_get()
    {
        std::lock_guard<std::mutex> hold(s_output_lock);
        return s_output;
    }
    static void output_set(const InterfaceSoundOutput& output)
    {
        std::lock_guard<std::mutex> hold(s_output_lock);
        s_output = output;
    }

private:
    static inline std::mutex s_output_lock;
    static inline InterfaceSoundOutput s_output;
};

struct WorkerState {
    std::mutex lock;
    FrameworkWorker* worker = nullptr; // the owner's reference, kept for the rest of the process
    bool started = false;
    bool stopping = false;
};

WorkerState& state()
{
    static auto* const s = new WorkerState;
    return *s;
}

bool sound_wanted()
{
    InterfaceSoundOutput output = FrameworkWorker::output_get();
    return (output.event_play || output.resource_play) && interface_setting_bool_get(SETTING_SOUND_ENABLED);
}

void stop_at_exit()
{
    framework_worker_stop();
}

} // namespace

bool framework_worker_ensure()
{
    WorkerState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.stopping)
        return false;
    if (s.started)
        return true;
    // The object is kept when its start fails, so the next call tries the same one again.
    if (!s.worker)
        s.worker = new FrameworkWorker;
    if (!s.worker->start(PRIORITY_LOW))
        return false;
    s.started = true;
    // Reached once per process, since started never goes back to false. The exit handler asks the
    // thread to stop but does not wait for it.
    std::atexit(stop_at_exit);
    return true;
}

bool framework_worker_post_code(int32_t code, int32_t value)
{
    if (!framework_worker_ensure())
        return false;
    state().worker->command_post_code(code, value);
    return true;
}

bool framework_worker_post_text(int32_t code, const String& text)
{
    if (!framework_worker_ensure())
        return false;
    GenericCommand command;
    command.code = code;
    command.text = text;
    state().worker->command_post(command);
    return true;
}

void framework_worker_stop()
{
    WorkerState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.started || s.stopping)
        return;
    s.stopping = true;
    s.worker->command_post_code(WORKER_STOP, 0);
}

void framework_worker_stop_and_wait()
{
    framework_worker_stop();
    WorkerState& s = state();
    FrameworkWorker* worker = nullptr;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.started)
            worker = s.worker;
    }
    // The wait comes after the lock is released: window messages dispatched meanwhile may call
    // functions here that take the same lock.
    if (worker)
        worker->wait_finished();
}

bool framework_worker_is_started()
{
    WorkerState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Stays true after a stop: it tells that the thread was once started, not that it still runs.
    return s.started;
}

void interface_sound_output_set(const InterfaceSoundOutput& output)
{
    FrameworkWorker::output_set(output);
}

bool interface_sound_play(const String& event_name)
{
    if (!sound_wanted())
        return false;
    return framework_worker_post_text(WORKER_SOUND_EVENT, event_name);
}

void interface_sound_resource_play(int32_t value)
{
    if (sound_wanted())
        (void)framework_worker_post_code(WORKER_SOUND_RESOURCE, value);
}

bool sound_system_hand_play()
{
    return interface_sound_play("SystemHand");
}
bool sound_system_asterisk_play()
{
    return interface_sound_play("SystemAsterisk");
}
bool sound_system_question_play()
{
    return interface_sound_play("SystemQuestion");
}
bool sound_system_exclamation_play()
{
    return interface_sound_play("SystemExclamation");
}

bool sound_information_or_error_play(bool information)
{
    return information ? sound_system_asterisk_play() : sound_system_hand_play();
}
