#pragma once
// ALSA writes complaints of its own on standard error ("Cannot get card index for 0" at every attempt on
// a machine without a sound card), whoever asks and whether or not the caller handles the failure. Our
// callers report what fails themselves, so the library's messages are turned off before the first call
// into it: its own, and those of libcanberra's ALSA output in this process.
void alsa_messages_silence();
