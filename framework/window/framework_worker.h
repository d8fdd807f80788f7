#pragma once
// The framework worker: one process-wide worker thread that plays the interface sounds (an error box,
// a minimised window, a crash) one after another, so that a long sound never holds up the interface.
// The window layer posts it small commands; it is started on first use and stopped at the end of the
// program (or at process exit). After it was asked to stop it is not started again: a command posted
// then is dropped with the queue.
//
// The sounds themselves are played by the sound layer, which installs its players here
// (`interface_sound_output_set`). Every interface sound obeys the framework setting "SoundEnabled"
// (setting 25, default on): with it off, or with no sound layer installed, no sound is queued and the
// worker thread is never started for one.

#include "framework/core/string.h"
#include "framework/drawing/interface_settings.h"

#include <cstdint>

// Commands of the framework worker.
enum FrameworkWorkerCode : int32_t {
    WORKER_STOP = 1, // the worker's loop ends
    WORKER_SOUND_EVENT = 2, // plays the system sound event named by the text
    WORKER_SOUND_RESOURCE = 3, // plays the program's own sound (resource 3450)
};

inline constexpr int32_t SOUND_RESOURCE_ID = 3450;

// Starts the worker when it has not been started; true while it runs (false once it was stopped or
// when the thread could not be made).
bool framework_worker_ensure();
// Ensures the worker runs, then queues the command; false when it does not run.
bool framework_worker_post_code(int32_t code, int32_t value);
bool framework_worker_post_text(int32_t code, const String& text);
// Queues the stop command when the worker was started.
void framework_worker_stop();
// Stops the worker and waits until it has finished, dispatching window messages meanwhile.
void framework_worker_stop_and_wait();
bool framework_worker_is_started();

// The sound layer's side: play a sound event by name (a theme sound), and play the program's own
// sound; each runs on the worker thread and returns when the sound has played. Either may be null.
struct InterfaceSoundOutput {
    bool (*event_play)(const String& event_name) = nullptr;
    bool (*resource_play)(int32_t resource_id) = nullptr;
};
void interface_sound_output_set(const InterfaceSoundOutput& output);

// Queues a sound event when "SoundEnabled" is on and a player is installed; false otherwise.
bool interface_sound_play(const String& event_name);
// Queues the program's own sound when "SoundEnabled" is on and a player is installed.
void interface_sound_resource_play(int32_t value);

// The named sounds.
bool sound_system_hand_play(); // "SystemHand"
bool sound_system_asterisk_play(); // "SystemAsterisk"
bool sound_system_question_play(); // "SystemQuestion"
bool sound_system_exclamation_play(); // "SystemExclamation"
// "SystemAsterisk" for information, "SystemHand" for an error.
bool sound_information_or_error_play(bool information);
