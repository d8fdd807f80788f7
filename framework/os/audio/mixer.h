#pragma once

#include <string>

// The playback volume of a sound card's mixer through ALSA: the "Master" element, else "PCM", of the
// card's control device ("default", "hw:0"). Raw values in the element's own range.

struct MixerVolume {
    long left = 0;
    long right = 0;
    long minimum = 0;
    long maximum = 0;
};

// False when the card has no such mixer element.
bool mixer_volume_get(const std::string& card, MixerVolume& out);
bool mixer_volume_set(const std::string& card, long left, long right);

// The name of ALSA card n; false when there is no such card.
bool sound_card_name_get(int card, std::string& out);
// True when the card's volume element has separate left and right volumes.
bool mixer_is_stereo(const std::string& card);
