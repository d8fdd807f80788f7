#pragma once

// Event sounds of the user's sound theme (freedesktop names such as "bell", "dialog-warning") through
// libcanberra. One context serves the process; it is made on first use.

// Plays the theme's sound of the event. False when the theme has no such sound or nothing can play.
// With wait, returns when it has played.
bool sound_theme_play(const char* event_id, bool wait);
// Stops the theme sounds this process started.
void sound_theme_stop();
