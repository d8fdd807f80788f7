#pragma once
// The handle kinds of drawing objects beside those of types.h, apart from the drawing interface so that
// layers above can name them without its implementation types. All objects share one id space, so
// any of them converts to the generic `ObjectHandle` for `object_select` and `object_delete`.

#include "framework/os/types.h"

#include <cstdint>

namespace os {

enum class PenHandle : std::uintptr_t {};
enum class BrushHandle : std::uintptr_t {};
enum class RegionHandle : std::uintptr_t {};
enum class ObjectHandle : std::uintptr_t {};

template <typename Handle> constexpr ObjectHandle object_of(Handle h)
{
    return ObjectHandle(static_cast<std::uintptr_t>(h));
}

} // namespace os
