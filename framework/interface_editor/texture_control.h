#pragma once
// TextureControl: the Surface Editor's stock texture field. A drop-down of the stock textures' names
// (each entry's id its texture number), filled from the texture module the first time it is needed: when
// the list opens or a texture is selected. The space bar, or "Browse" on its context menu, opens the
// texture browser at the current texture; a texture chosen there is selected and reported as a change.

#include "framework/controls/editbox/combobox.h"

#include <cstdint>

inline constexpr int32_t COMMAND_TEXTURE_BROWSE = 11298;

class TextureControl : public ComboboxControl {
public:
    TextureControl();
    ComboboxControl* clone() const override { return new TextureControl(*this); }

    void textures_fill_if_needed();
    // Selects a texture by its number (filling the list first); false when no entry has that number.
    bool texture_select(int32_t number);
    // The selected texture's number, -1 for none.
    int32_t texture_get();
    // Runs the texture browser at the current texture; true when one was chosen (and selected).
    bool browse();

    bool command_handle(int32_t id) override;
    bool key_down(int32_t key, uint32_t modifiers) override;
    bool context_menu_options(Menu& menu, Point point, int32_t flags) override;
    void child_list_shown(Control* child, bool shown) override;

private:
    bool m_filled = false;
};
