#pragma once
// SoundDeviceCombo: the choice-only drop-down of the sound output devices by their descriptions. Its
// value is the description; a stored description that no longer matches exactly selects the nearest
// device, and one that no device comes near (an unplugged device) is kept as the value. The list is filled
// again each time it opens, so a device plugged in meanwhile shows.

#include "framework/controls/editbox/combobox.h"
#include "framework/platform/sound_device.h"

#include <functional>
#include <vector>

class SoundDeviceCombo : public ComboboxControl {
public:
    using Enumerator = std::function<int32_t(std::vector<SoundDevice>&)>;

    // `enumerate` lists the devices; the platform's enumeration when none is given.
    explicit SoundDeviceCombo(Enumerator enumerate = nullptr);

    void fill();
    void fill_if_empty();
    bool value_set(const Var& value) override;
    // At its default when it shows the device its default value chooses (a blank default chooses the
    // first device), or without such a device, when it holds the default's text.
    bool value_is_default() override;
    // The entry of the chosen device (-1 when it is absent now), listing the devices first when the
    // stored choice was kept unlisted.
    int32_t device_index_get();
    void drop_down_notify(bool opening);
    void child_list_shown(Control* child, bool shown) override;

private:
    // The entry a value chooses; -1 for a device absent now.
    int32_t entry_for(const String& value);

    Enumerator m_enumerate;
    // The devices were listed: a machine without any is not asked again at every value (each asking
    // reads the sound library's configuration), only when the list opens.
    bool m_listed = false;
    // A stored choice kept as its text, the devices not listed yet (a window nobody sees).
    bool m_unresolved = false;
};
