/*
 * Replaces ALSA's error handler with one that does nothing, once per process even when several
 * threads ask.
 */
#include "framework/os/audio/alsa_quiet.h"

#include <alsa/asoundlib.h>
#include <mutex>

namespace {

void messages_dropped(const char*, int, const char*, int, const char*, ...) { }

} // namespace

void alsa_messages_silence()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(messages_dropped); });
}
