#include "framework/controls/sound_device_combo.h"

#include "framework/core/var.h"
#include "framework/os/window/window_system.h"

SoundDeviceCombo::SoundDeviceCombo(Enumerator enumerate)
    : ComboboxControl(true)
    , m_enumerate(enumerate ? std::move(enumerate) : Enumerator(sound_devices_enumerate))
{
    storage_set(COMBO_STORE_TEXT);
    // The description of a device absent now stays in the box, so that it is saved again.
    combo_flags_value |= combo_flags::FREE_TEXT;
}

void SoundDeviceCombo::fill()
{
    ListboxControl& list = list_get();
    const int32_t remembered = list.current_index_get();
    std::vector<SoundDevice> devices;
    m_enumerate(devices);
    m_listed = true;
    list_clear();
    for (const SoundDevice& device : devices)
        entry_add(device.description, list.count_get(), String(), 0);
    if (remembered >= 0 && remembered < list.count_get())
        entry_select(remembered);
}

void SoundDeviceCombo::fill_if_empty()
{
    if (!m_listed && list_get().count_get() == 0)
        fill();
}

int32_t SoundDeviceCombo::entry_for(const String& value)
{
    fill_if_empty();
    ListboxControl& list = list_get();
    std::vector<String> entries;
    for (int32_t i = 0; i < list.count_get(); ++i)
        entries.push_back(list.entry_text_get(i));
    return sound_device_entry_choose(entries, value);
}

bool SoundDeviceCombo::value_set(const Var& value)
{
    String text;
    value.to_string_into(text);
    // Nobody sees the window of a job without a display: the choice is kept as stored, and the devices
    // are listed (which loads the sound library and reads its configuration) only when a volume is set.
    if (os::window_system_is_unseen() && !m_listed) {
        m_unresolved = true;
        return text_set(text.data());
    }
    m_unresolved = false;
    const int32_t entry = entry_for(text);
    // A stored choice of a device that is not there now (unplugged, or a machine without sound devices)
    // is kept as it was, with no entry current, rather than replaced by whatever device is listed.
    if (entry < 0)
        return text_set(text.data());
    entry_select(entry);
    return true;
}

bool SoundDeviceCombo::value_is_default()
{
    String text;
    default_value_get().to_string_into(text);
    if (m_unresolved)
        return text_get() == text;
    const int32_t chosen = entry_for(text);
    const int32_t current = list_get().current_index_get();
    if (chosen < 0 || current < 0)
        return current == chosen && text_get() == text;
    return current == chosen;
}

int32_t SoundDeviceCombo::device_index_get()
{
    if (m_unresolved) {
        m_unresolved = false;
        const String text = text_get();
        const int32_t entry = entry_for(text);
        if (entry >= 0)
            entry_select(entry);
    }
    return list_get().current_index_get();
}

void SoundDeviceCombo::drop_down_notify(bool opening)
{
    if (opening)
        fill();
}

void SoundDeviceCombo::child_list_shown(Control* child, bool shown)
{
    if (child == this)
        drop_down_notify(shown);
}
