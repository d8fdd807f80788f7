/*
 * Two unrelated helpers: one frees cached stock images when memory runs short, the other shifts
 * characters inside a buffer after checking that they fit.
 */
#include "framework/drawing/drawing_utilities.h"

#include "framework/core/memory.h"
#include "framework/drawing/drawing_internal.h"

#include <algorithm>
#include <cstring>

namespace {

class DrawingCachesListener final : public MemoryReleaseListener {
public:
    bool release_memory() override { return drawing_caches_trim(); }
};

} // namespace

void drawing_internal::caches_listener_ensure()
{
    static DrawingCachesListener listener;
}

bool drawing_caches_trim()
{
    // Both results are taken before they are combined, because arrows || faces on the calls
    // themselves would skip the second trim.
    const bool arrows = drawing_internal::arrow_caches_trim();
    const bool faces = drawing_internal::face_caches_trim();
    return arrows || faces;
}

bool wide_run_move(char16_t* buffer, int32_t count, int32_t from, int32_t to, int32_t destination)
{
    if (buffer == nullptr || from < 0 || from >= count)
        return false;
    if (destination == from)
        return true;
    if (destination < 0 || destination >= count)
        return false;
    const int32_t end = std::min(to, count - 1);
    if (end < from)
        return false;
    // With count 10, from 2 and to 99, end is 9 and run is 8.
    const int64_t run = int64_t { end } - from + 1;
    if (destination + run > count)
        return false;
    std::memmove(buffer + destination, buffer + from, size_t(run) * sizeof(char16_t));
    return true;
}
