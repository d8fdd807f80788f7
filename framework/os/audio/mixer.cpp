/*
 * Reads and sets a card's playback volume and looks up card names. The volume functions each open
 * a mixer of their own, ask it for the volume element, use that element and close the mixer on
 * return, so no state survives a call. A failure at any stage of opening leaves a null mixer,
 * which gives a null element, and the functions then answer false.
 */
#include "framework/os/audio/mixer.h"

#include "framework/os/audio/alsa_quiet.h"

#include <alsa/asoundlib.h>

namespace {

class MixerHandle {
public:
    explicit MixerHandle(const std::string& card)
    {
        alsa_messages_silence();
        if (snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return;
        }
        // The order matters: elements can be found only after the load. On failure the half-made
        // mixer is closed here, and the null keeps the destructor from closing it again.
        if (snd_mixer_attach(m_mixer, card.c_str()) < 0
            || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 || snd_mixer_load(m_mixer) < 0) {
            snd_mixer_close(m_mixer);
            m_mixer = nullptr;
        }
    }
    ~MixerHandle()
    {
        if (m_mixer)
            snd_mixer_close(m_mixer);
    }
    MixerHandle(const MixerHandle&) = delete;
    MixerHandle& operator=(const MixerHandle&) = delete;

    // The playback element that sets the card's volume.
    snd_mixer_elem_t* volume_element() const
    {
        if (!m_mixer)
            return nullptr;
        // An element that exists but has no playback volume is passed over, so "PCM" can still be
        // chosen.
        for (const char* name : { "Master", "PCM" }) {
            snd_mixer_selem_id_t* id = nullptr;
            snd_mixer_selem_id_alloca(&id);
            snd_mixer_selem_id_set_index(id, 0);
            snd_mixer_selem_id_set_name(id, name);
            snd_mixer_elem_t* element = snd_mixer_find_selem(m_mixer, id);
            if (element && snd_mixer_selem_has_playback_volume(element))
                return element;
        }
        return nullptr;
    }

private:
    snd_mixer_t* m_mixer = nullptr;
};

} // namespace

bool mixer_volume_get(const std::string& card, MixerVolume& out)
{
    MixerHandle mixer(card);
    // The element belongs to the mixer, so it is valid only while the mixer object lives.
    snd_mixer_elem_t* element = mixer.volume_element();
    if (!element || snd_mixer_selem_get_playback_volume_range(element, &out.minimum, &out.maximum) < 0)
        return false;
    if (snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &out.left) < 0)
        return false;
    // A mono element, or one whose right channel cannot be read, reports the left volume on both
    // sides.
    if (snd_mixer_selem_is_playback_mono(element)
        || snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_RIGHT, &out.right) < 0)
        out.right = out.left;
    return true;
}

bool mixer_volume_set(const std::string& card, long left, long right)
{
    MixerHandle mixer(card);
    snd_mixer_elem_t* element = mixer.volume_element();
    if (!element)
        return false;
    // With a single volume, left is applied to it and right is ignored.
    if (snd_mixer_selem_is_playback_mono(element))
        return snd_mixer_selem_set_playback_volume_all(element, left) >= 0;
    return snd_mixer_selem_set_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, left) >= 0
        && snd_mixer_selem_set_playback_volume(element, SND_MIXER_SCHN_FRONT_RIGHT, right) >= 0;
}

bool sound_card_name_get(int card, std::string& out)
{
    char* name = nullptr;
    if (card < 0 || snd_card_get_name(card, &name) < 0 || !name)
        return false;
    // ALSA allocates the name for the caller, so it is copied and then freed.
    out = name;
    free(name);
    return true;
}

bool mixer_is_stereo(const std::string& card)
{
    MixerHandle mixer(card);
    snd_mixer_elem_t* element = mixer.volume_element();
    return element && !snd_mixer_selem_is_playback_mono(element);
}
