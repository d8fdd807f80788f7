#pragma once
// The current interface colours: one Surface per entry of the interface colour table, in table
// order, owned here for the life of the process. The drawing layer reads them through its colour
// store, which `skin_colors_install` points here. Indices 0..87; any other index has no colour.

#include "framework/core/string.h"
#include "framework/drawing/color.h"
#include "framework/drawing/interface_colors.h"
#include "framework/drawing/surface.h"

#include <cstdint>

// Makes the surface a plain fill of the colour: no gradient, no image.
void surface_plain_set(Surface& surface, Color color);
// A surface's one-line text form, as skin files store it.
String surface_text(const Surface& surface);

// Makes the drawing layer read and set its current colours here.
void skin_colors_install();

bool colour_index_valid(int32_t index);
Surface* colour_surface_get(int32_t index); // null for an invalid index
int32_t colour_rgb_get(int32_t index); // the first colour, or -1
void colour_set(int32_t index, Color color); // a plain fill of the colour
int32_t colour_default_get(int32_t index); // the entry's default, or -1
const char* colour_name_get(int32_t index); // the display name, or null
// The display name in title case ("window caption background-active" gives "Window Caption
// Background-active"; an apostrophe does not start a word); false without a name.
bool colour_name_text(int32_t index, String& out);
// True when the entry takes a plain colour only (no gradient or image); true for an invalid index.
bool colour_plain_only(int32_t index);
// The system colour the entry matches, or -1 when it has none.
int32_t colour_system_get(int32_t index);

// Every entry a plain fill of its default colour.
void colours_builtin();
// Every entry that matches a system colour becomes a plain fill of that colour.
void colours_from_system();
