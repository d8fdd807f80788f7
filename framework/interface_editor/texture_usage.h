#pragma once
// Which skin elements use a stock texture: the "Usage" report of the texture browser and the Interface
// Editor. An element counts when its Surface draws an image and that image is the stock texture.

#include "framework/core/string.h"

#include <cstdint>
#include <vector>

class WindowBase;

// The colour indices of the elements that use the texture, in table order.
std::vector<int32_t> texture_users_get(int32_t texture);

// The report's text: "The following skin elements use the texture \"name\"." and the elements'
// display names, one a line, or "No skin elements are using the texture \"name\"."; false (text
// emptied) for a number that names no texture.
bool texture_usage_text(int32_t texture, String& text);

// Shows the report captioned "Texture Usage" over the owner; nothing for a number that names no texture.
void texture_usage_command(WindowBase* owner, int32_t texture);
