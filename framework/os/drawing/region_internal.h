#pragma once
// The pixman region inside a Region, for the platform layer's own drawing code.

#include "framework/os/drawing/region.h"

#include <pixman.h>

namespace os {

struct RegionAccess {
    // A region whose storage is still all zero is empty and not made yet: it is made at its first
    // change, so that regions kept but never filled (those of windows nobody sees) load no pixman. No
    // made region is all zero: an empty one points at pixman's shared empty data.
    static bool unmade(const Region& region)
    {
        for (unsigned char byte : region.m_storage)
            if (byte != 0)
                return false;
        return true;
    }
    static pixman_region32_t* native(Region& region)
    {
        auto* made = reinterpret_cast<pixman_region32_t*>(region.m_storage);
        if (unmade(region))
            pixman_region32_init(made);
        return made;
    }
    static const pixman_region32_t* native(const Region& region)
    {
        if (unmade(region))
            return empty();
        return reinterpret_cast<const pixman_region32_t*>(region.m_storage);
    }
    static const pixman_region32_t* empty()
    {
        static const pixman_region32_t made = [] {
            pixman_region32_t region;
            pixman_region32_init(&region);
            return region;
        }();
        return &made;
    }
};

static_assert(sizeof(pixman_region32_t) <= sizeof(Region), "the region's storage holds a pixman region");

} // namespace os
