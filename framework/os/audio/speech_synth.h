#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The espeak-ng speech synthesiser: UTF-8 text into 16-bit mono samples at its own rate, handed to a sink
// a block at a time. espeak-ng keeps one state per process, so there is one synthesiser; only one thread
// may speak at a time.

// Loads the synthesiser and its English voice once; false (for good) when it cannot be loaded.
bool speech_synth_open();
int speech_synth_sample_rate();
// The sink answers false to stop the synthesis. False when the synthesis failed.
using SpeechSampleSink = std::function<bool(const int16_t* samples, size_t count)>;
bool speech_synth_speak(const std::string& text, const SpeechSampleSink& sink);
