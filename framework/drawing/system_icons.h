#pragma once
// The system icons of the platform layer (system_icon_load of framework/platform/shell.h) made of the
// program's own pictures: the message icons of the stock images by kind, and the program's icon for the
// application and the system's logo. stock_images_load installs the loader.

#include "framework/os/types.h"

#include <cstdint>

// The program's icon among its resources.
inline constexpr int32_t PROGRAM_ICON_RESOURCE = 1;

// The icon of a Windows system icon id (IDI_...): made once and kept for the run, like the system's
// own; none for an id without a picture.
os::IconHandle stock_system_icon_load(int32_t name);
