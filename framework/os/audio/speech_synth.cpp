#include "framework/os/audio/speech_synth.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace {

constexpr const char* VOICE = "en";

std::once_flag g_open_once;
bool g_open = false;

struct SynthRun {
    const SpeechSampleSink* sink = nullptr;
    bool stopped = false;
};

int samples_ready(short* samples, int count, espeak_EVENT* events)
{
    SynthRun* run = events ? static_cast<SynthRun*>(events->user_data) : nullptr;
    if (!run || run->stopped)
        return 1;
    if (samples && count > 0 && !(*run->sink)(samples, size_t(count))) {
        run->stopped = true;
        return 1;
    }
    return 0;
}

void open_once()
{
    espeak_ng_InitializePath(nullptr);
    if (espeak_ng_Initialize(nullptr) != ENS_OK)
        return;
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return;
    if (espeak_ng_SetVoiceByName(VOICE) != ENS_OK)
        return;
    espeak_SetSynthCallback(samples_ready);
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
    return g_open ? espeak_ng_GetSampleRate() : 0;
}

bool speech_synth_speak(const std::string& text, const SpeechSampleSink& sink)
{
    if (!speech_synth_open())
        return false;
    SynthRun run;
    run.sink = &sink;
    const espeak_ERROR result
        = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &run);
    return result == EE_OK || run.stopped;
}
