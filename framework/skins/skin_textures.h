#pragma once
// The images that interface colours draw: image files named by a surface, kept decoded in a
// process-wide table for the life of the process, and the stock textures. The stock textures are data
// installed with the program: the image files in the "textures" folder of the shared data folder,
// numbered from 1 in the order of their names (at most 10000; a surface reads 0 as no stock texture).
// Images of every format the drawing layer's image files read (PNG, JPEG, GIF, BMP, ...) are taken.

#include "framework/core/string.h"

#include <cstdint>

class CommandImage;
struct Surface;

// Decodes encoded image bytes (any image file format) into the image; false (the image left empty)
// when they do not decode.
bool texture_decode(const String& bytes, CommandImage& image);

// The cached image of a file (narrow path form), loaded on first use unless lookup_only; null when it
// cannot be loaded or is empty.
CommandImage* texture_image_get(const String& file_name, bool lookup_only);
int32_t texture_cache_count();

// ---- Stock textures ----
// Reads the list of stock textures again (start-up does it once).
void stock_textures_load();
int32_t stock_texture_count();
// The texture's name (its file name without extension), or null for an unknown number.
const char* stock_texture_name(int32_t number);
// The texture's encoded bytes; false (out emptied) when there are none.
bool stock_texture_data(int32_t number, String& out);
bool stock_texture_image_load(int32_t number, CommandImage& image);
// The decoded stock texture, kept for the life of the process; null when it does not load.
CommandImage* stock_texture_image_get(int32_t number);

// Gives the surface its image: a stock texture, or its image file. False when the named image cannot
// be loaded (a stock surface is then reset); true for a surface without an image.
bool surface_image_check(Surface& surface);
