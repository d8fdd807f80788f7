#pragma once
// The pixman region inside a Region, for the platform layer's own drawing code.

#include "framework/os/drawing/region.h"

#include <pixman.h>

namespace os {

struct RegionAccess {
    static pixman_region32_t* native(Region& region)
    {
        return reinterpret_cast<pixman_region32_t*>(region.m_storage);
    }
    static const pixman_region32_t* native(const Region& region)
    {
        return reinterpret_cast<const pixman_region32_t*>(region.m_storage);
    }
};

static_assert(sizeof(pixman_region32_t) <= sizeof(Region), "the region's storage holds a pixman region");

} // namespace os
