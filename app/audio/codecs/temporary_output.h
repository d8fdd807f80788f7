#pragma once

#include "framework/core/string.h"

// Output files of the coders are written under a temporary name in the destination's own folder and
// take the destination's name only once they are complete, so a failed or aborted job never leaves a
// partial file and never damages a file it was to replace.

// A new, empty file in the folder of destination (UTF-16); empty when none can be made there.
String temporary_output_create(const String& destination);

// Renames the finished temporary file over destination, keeping the access rights of a replaced file.
// On failure the temporary file is deleted and the reason appended to messages.
bool temporary_output_commit(const String& temporary, const String& destination, String& messages);

// Deletes an unfinished temporary file (nothing for an empty name).
void temporary_output_discard(const String& temporary);
