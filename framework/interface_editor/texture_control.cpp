/*
 * Lets a stock texture be picked from a drop-down list or from a browser window reached through a
 * registered runner. The entries are loaded once, on the first selection or when the control's own
 * list opens. The space bar and the Browse command both go through browse, which passes the chosen
 * number to texture_select and then reports the change.
 */
#include "framework/interface_editor/texture_control.h"

#include "framework/interface_editor/interface_preview_link.h"
#include "framework/skins/skin_textures.h"
#include "framework/window/framework_worker.h"
#include "framework/window/keyboard.h"
#include "framework/window/menu.h"

TextureControl::TextureControl()
    : ComboboxControl(true)
{
    type_set(CONTROL_TYPE_TEXTURE);
}

void TextureControl::textures_fill_if_needed()
{
    if (m_filled)
        return;
    m_filled = true;
    list_clear();
    // Numbers start at 1, and a number without a name gets no entry. A list position can therefore
    // differ from the texture number, which is why the number is kept as the entry's id.
    for (int32_t number = 1; number <= stock_texture_count(); ++number)
        if (const char* name = stock_texture_name(number))
            (void)entry_add(String(name), number, String(), 0);
}

bool TextureControl::texture_select(int32_t number)
{
    textures_fill_if_needed();
    return entry_select_by_id(number);
}

int32_t TextureControl::texture_get()
{
    ListboxControl& list = list_get();
    return list.current_index_get() >= 0 ? list.current_id_get() : -1;
}

bool TextureControl::browse()
{
    const TextureBrowserRunner runner = texture_browser_runner_get();
    if (!runner) {
        (void)sound_system_hand_play();
        return false;
    }
    const int32_t chosen = runner(window_get(), texture_get());
    // The browser's -1 for "nothing chosen" stops here, as does a number that has no entry, so
    // neither is reported as a change.
    if (chosen <= 0 || !texture_select(chosen))
        return false;
    choice_changed_notify(LIST_REASON_PROGRAM);
    return true;
}

bool TextureControl::command_handle(int32_t id)
{
    if (id == COMMAND_TEXTURE_BROWSE) {
        (void)browse();
        // The command counts as handled even when the browser was cancelled.
        return true;
    }
    return ComboboxControl::command_handle(id);
}

bool TextureControl::key_down(int32_t key, uint32_t modifiers)
{
    // With the list open or a modifier held, the space bar keeps its combobox meaning.
    if (key == KEY_SPACE && (modifiers & KEY_MODIFIER_MASK) == 0 && !list_shown()) {
        (void)browse();
        return true;
    }
    return ComboboxControl::key_down(key, modifiers);
}

bool TextureControl::context_menu_options(Menu& menu, Point point, int32_t flags)
{
    menu.option_add(String("Browse\tSpacebar"), COMMAND_TEXTURE_BROWSE, nullptr, 0);
    (void)ComboboxControl::context_menu_options(menu, point, flags);
    return true;
}

void TextureControl::child_list_shown(Control* child, bool shown)
{
    // The drop-down reports its own opening here before it looks at its entries.
    if (child == this && shown)
        textures_fill_if_needed();
    ComboboxControl::child_list_shown(child, shown);
}
