#pragma once

#include "framework/core/string.h"

#include <memory>
#include <string>
#include <vector>

// Reading text aloud. One voice serves the process: it is made on the first request to speak and, when
// that fails, never tried again (speech is off for the rest of the run). Text is cut into sentences and
// queued behind what is being spoken; a worker thread speaks them one by one, so pausing and skipping
// work by sentence: a pause stops the sentence being spoken and resuming starts it again.

// A speech engine speaks one sentence at a time. speak blocks until the sentence has been spoken or
// cancel (called from another thread) stops it; false when it failed.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual bool speak(const std::string& sentence) = 0; // UTF-8
    virtual void cancel() = 0;
};

// Makes the voice; null when there is none. The default makes the espeak-ng voice on the ALSA "default"
// device. Tests install a fake.
using SpeechEngineFactory = std::unique_ptr<SpeechEngine> (*)();
void speech_engine_factory_set(SpeechEngineFactory factory); // null restores the default

// The espeak-ng voice: played on an ALSA device, or written to a WAVE file (16-bit mono) when a path is
// given. Null when espeak-ng cannot be loaded.
std::unique_ptr<SpeechEngine> speech_engine_espeak_make(
    const std::string& device, const std::string& wave_path);

// The voice states.
inline constexpr int SPEECH_FAILED = 0;
inline constexpr int SPEECH_UNTRIED = 1;
inline constexpr int SPEECH_READY = 2;
int speech_state_get();

bool speech_speak(const String& text); // UTF-16
bool speech_speak_narrow(const String& text); // ANSI
void speech_pause_set(bool pause);
void speech_stop(); // empties the queue
// Moves by whole sentences from the one being spoken (negative goes back). True when it moved; false
// without a voice or with nothing queued.
bool speech_skip(int sentences);
bool speech_is_busy(); // queued sentences remain
bool speech_is_idle(); // nothing was ever queued
// Ends the voice and its thread and forgets the state (program end; tests).
void speech_shutdown();

// The sentences of a text: cut after '.', '!' or '?' followed by white space, and at line breaks;
// trimmed, empty ones left out.
std::vector<std::string> speech_sentences_split(const std::string& text);
