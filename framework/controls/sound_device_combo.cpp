#include "framework/controls/sound_device_combo.h"

#include "framework/core/var.h"

SoundDeviceCombo::SoundDeviceCombo(Enumerator enumerate)
    : ComboboxControl(true)
    , m_enumerate(enumerate ? std::move(enumerate) : Enumerator(sound_devices_enumerate))
{
    storage_set(COMBO_STORE_TEXT);
}

void SoundDeviceCombo::fill()
{
    ListboxControl& list = list_get();
    const int32_t remembered = list.current_index_get();
    std::vector<SoundDevice> devices;
    m_enumerate(devices);
    list_clear();
    for (const SoundDevice& device : devices)
        entry_add(device.description, list.count_get(), String(), 0);
    if (remembered >= 0 && remembered < list.count_get())
        entry_select(remembered);
}

void SoundDeviceCombo::fill_if_empty()
{
    if (list_get().count_get() == 0)
        fill();
}

int32_t SoundDeviceCombo::entry_for(const Var& value)
{
    fill_if_empty();
    ListboxControl& list = list_get();
    if (list.count_get() == 0)
        return 0;
    String text;
    value.to_string_into(text);
    std::vector<String> entries;
    for (int32_t i = 0; i < list.count_get(); ++i)
        entries.push_back(list.entry_text_get(i));
    return sound_device_entry_choose(entries, text);
}

bool SoundDeviceCombo::value_set(const Var& value)
{
    entry_select(entry_for(value));
    return true;
}

bool SoundDeviceCombo::value_is_default()
{
    const int32_t chosen = entry_for(default_value_get());
    return list_get().count_get() == 0 || list_get().current_index_get() == chosen;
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
