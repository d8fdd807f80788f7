/*
 * Turns text into speech samples with an espeak-ng library loaded at run time. The first call to
 * open binds the functions, sets up synchronous output and selects the voice; the outcome is kept
 * in a flag for the life of the process. Speaking opens on demand, then runs the synthesis, during
 * which the library's callback passes each block to the caller's sink.
 */
#include "framework/os/audio/speech_synth.h"

#include "framework/os/shared_object.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace {

constexpr const char* VOICE = "en";

std::once_flag g_open_once;
bool g_open = false;

// espeak-ng and the libraries under it come in only when speech is first asked for; bound once, in
// open_once, before g_open says that speech may be used.
struct Espeak {
    decltype(&espeak_ng_InitializePath) initialize_path = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_InitializeOutput) initialize_output = nullptr;
    decltype(&espeak_ng_SetVoiceByName) set_voice_by_name = nullptr;
    decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
    decltype(&espeak_ng_GetSampleRate) get_sample_rate = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};
Espeak g_espeak;

bool espeak_bind()
{
    void* library = os::shared_object_load("libespeak-ng.so.1");
    return os::shared_object_bind(library, "espeak_ng_InitializePath", g_espeak.initialize_path)
        && os::shared_object_bind(library, "espeak_ng_Initialize", g_espeak.initialize)
        && os::shared_object_bind(library, "espeak_ng_InitializeOutput", g_espeak.initialize_output)
        && os::shared_object_bind(library, "espeak_ng_SetVoiceByName", g_espeak.set_voice_by_name)
        && os::shared_object_bind(library, "espeak_SetSynthCallback", g_espeak.set_synth_callback)
        && os::shared_object_bind(library, "espeak_ng_GetSampleRate", g_espeak.get_sample_rate)
        && os::shared_object_bind(library, "espeak_Synth", g_espeak.synth);
}

// State of one call to speak, reached by the callback through the events' user data.
struct SynthRun {
    const SpeechSampleSink* sink = nullptr;
    bool stopped = false;
};

int samples_ready(short* samples, int count, espeak_EVENT* events)
{
    SynthRun* run = events ? static_cast<SynthRun*>(events->user_data) : nullptr;
    // Answering 1 tells espeak-ng to stop, 0 to go on.
    if (!run || run->stopped)
        return 1;
    // The callback can also come without samples, as at the end of the synthesis; the sink is not
    // called then.
    if (samples && count > 0 && !(*run->sink)(samples, size_t(count))) {
        run->stopped = true;
        return 1;
    }
    return 0;
}

void open_once()
{
    // Each early return leaves g_open false, and since this function runs only once, there is no
    // later attempt.
    if (!espeak_bind())
        return;
    g_espeak.initialize_path(nullptr);
    if (g_espeak.initialize(nullptr) != ENS_OK)
        return;
    // Synchronous mode makes the synthesis call return only after its last callback. The speak
    // function relies on this, because its run state lives on the stack.
    if (g_espeak.initialize_output(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return;
    if (g_espeak.set_voice_by_name(VOICE) != ENS_OK)
        return;
    g_espeak.set_synth_callback(samples_ready);
    g_open = true;
}

} // namespace

bool speech_synth_open()
{
    std::call_once(g_open_once, open_once);
    return g_open;
}

int speech_synth_sample_rate()
{
    // Zero until the synthesiser has been opened successfully.
    return g_open ? g_espeak.get_sample_rate() : 0;
}

bool speech_synth_speak(const std::string& text, const SpeechSampleSink& sink)
{
    if (!speech_synth_open())
        return false;
    SynthRun run;
    run.sink = &sink;
    // The size counts the terminating zero as well. The run is passed as user data and comes back
    // in the events.
    const espeak_ERROR result
        = g_espeak.synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &run);
    // A stop asked for by the sink counts as success.
    return result == EE_OK || run.stopped;
}
