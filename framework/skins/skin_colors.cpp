#include "framework/skins/skin_colors.h"

#include "framework/os/drawing/system_colors.h"

namespace {

Surface g_surfaces[INTERFACE_COLOR_COUNT];

// The drawing layer's view of the current colours: each surface's first colour.
class SkinColorStore final : public InterfaceColorStore {
public:
    Color current_get(int32_t index) override { return g_surfaces[index].color1; }
    void current_set(int32_t index, Color color) override { surface_plain_set(g_surfaces[index], color); }
};

SkinColorStore g_store;

// The table is made on first use, and from then on it is what the drawing layer reads as the current
// colours: a skin applied before the skins' start-up ran (a tool, a window opened early) must paint
// window backgrounds in its own colours too, not in the built-in ones. Colours set before that are kept.
bool surfaces_made()
{
    static bool made = [] {
        // It starts from the colours current until now (the built-in ones, or colours already set).
        for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
            surface_plain_set(g_surfaces[i], interface_color_get(i));
        interface_color_store_install(&g_store);
        return true;
    }();
    return made;
}

} // namespace

void surface_plain_set(Surface& surface, Color color)
{
    surface.clear();
    surface.color1 = color;
}

String surface_text(const Surface& surface)
{
    String text;
    surface.text_get(text);
    return text;
}

void skin_colors_install()
{
    surfaces_made();
    interface_color_store_install(&g_store);
}

bool colour_index_valid(int32_t index)
{
    return index >= 0 && index < INTERFACE_COLOR_COUNT;
}

Surface* colour_surface_get(int32_t index)
{
    surfaces_made();
    return colour_index_valid(index) ? &g_surfaces[index] : nullptr;
}

int32_t colour_rgb_get(int32_t index)
{
    Surface* surface = colour_surface_get(index);
    return surface ? static_cast<int32_t>(surface->color1.value()) : -1;
}

void colour_set(int32_t index, Color color)
{
    if (Surface* surface = colour_surface_get(index))
        surface_plain_set(*surface, color);
}

int32_t colour_default_get(int32_t index)
{
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    return entry ? static_cast<int32_t>(entry->default_color.value()) : -1;
}

const char* colour_name_get(int32_t index)
{
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    return entry ? entry->display_name : nullptr;
}

bool colour_name_text(int32_t index, String& out)
{
    const char* name = colour_name_get(index);
    if (!name)
        return false;
    out = name;
    bool word_start = true;
    for (int32_t i = 0; i < out.length(); ++i) {
        char c = out[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            if (word_start && c >= 'a' && c <= 'z')
                out[i] = static_cast<char>(c - 'a' + 'A');
            else if (!word_start && c >= 'A' && c <= 'Z')
                out[i] = static_cast<char>(c - 'A' + 'a');
            word_start = false;
        } else if (c != '\'' && !(c >= '0' && c <= '9')) {
            word_start = true;
        }
    }
    return true;
}

bool colour_plain_only(int32_t index)
{
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    return !entry || !(entry->flags & INTERFACE_COLOR_BACKGROUND);
}

int32_t colour_system_get(int32_t index)
{
    const InterfaceColorEntry* entry = interface_color_entry_get(index);
    if (!entry || entry->system_color < 0)
        return -1;
    return static_cast<int32_t>(os::sys_color_get(entry->system_color));
}

void colours_builtin()
{
    surfaces_made();
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i)
        surface_plain_set(g_surfaces[i], interface_color_entry_get(i)->default_color);
}

void colours_from_system()
{
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        int32_t system = colour_system_get(i);
        if (system >= 0)
            colour_set(i, Color(static_cast<uint32_t>(system)));
    }
}
