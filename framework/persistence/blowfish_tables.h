#pragma once

#include <cstdint>

// The published initial values of the Blowfish key schedule.
extern const uint32_t BLOWFISH_P_INIT[18];
extern const uint32_t BLOWFISH_S_INIT[4][256];
