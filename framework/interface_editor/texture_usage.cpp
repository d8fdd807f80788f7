/*
 * Finds the interface elements whose surface draws a given stock texture and puts their names into
 * a message. The command builds the text first and shows a box when the number names a texture, so
 * an unknown number ends silently.
 */
#include "framework/interface_editor/texture_usage.h"

#include "framework/controls/message_window.h"
#include "framework/drawing/interface_colors.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_textures.h"

std::vector<int32_t> texture_users_get(int32_t texture)
{
    std::vector<int32_t> users;
    if (texture <= 0)
        return users;
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index) {
        const InterfaceColorEntry* entry = interface_color_entry_get(index);
        const Surface* surface = colour_surface_get(index);
        if (!entry || (entry->flags & INTERFACE_COLOR_FIXED) || !surface)
            continue;
        // The stock number counts for a surface that draws an image; one set to IMAGE_NONE is no
        // user, whatever number it still holds.
        if (surface->itype != Surface::IMAGE_NONE && surface->stock == texture)
            users.push_back(index);
    }
    return users;
}

bool texture_usage_text(int32_t texture, String& text)
{
    text.clear();
    // The name lookup decides whether the number is valid, and text is already empty by then.
    const char* name = stock_texture_name(texture);
    if (!name)
        return false;
    const std::vector<int32_t> users = texture_users_get(texture);
    text = String(users.empty() ? "No skin elements are using the texture \""
                                : "The following skin elements use the texture \"");
    text.append(name);
    text.append("\".");
    for (const int32_t index : users) {
        String display;
        // An element without a display name gets no line.
        if (!colour_name_text(index, display))
            continue;
        text.append("\r\n");
        text.append(display);
    }
    return true;
}

void texture_usage_command(WindowBase* owner, int32_t texture)
{
    String text;
    if (texture_usage_text(texture, text))
        ::message_box_show(String("Texture Usage"), text, 0, owner, 0);
}
