// Each window's pixel store. Once a window has changed size its store is larger than it, so that
// dragging a window's edge changes only the used part: the rows keep their place (the row length is the
// store's), nothing is copied and nothing allocated until the window outgrows the store or shrinks to a small
// part of it.

#include "framework/os/window/window_system_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace os {

using namespace detail;

namespace detail {

    namespace {

        // A store on the heap, for the headless backend and where shared memory is not offered.
        struct HeapStore final : SurfaceStore {
            explicit HeapStore(Size size)
            {
                storage.reset(
                    new (std::nothrow) std::uint32_t[std::size_t(size.width) * std::size_t(size.height)]());
                pixels = storage.get();
                capacity = size;
            }
            std::unique_ptr<std::uint32_t[]> storage;
        };

        // Room to grow: a quarter more than asked plus a little, in whole 64-byte rows.
        std::int32_t with_slack(std::int32_t needed)
        {
            std::int32_t const grown = needed + needed / 4 + 32;
            return (grown + 15) / 16 * 16;
        }

    } // namespace

    std::unique_ptr<SurfaceStore> Backend::surface_store_create(Size capacity)
    {
        auto store = std::make_unique<HeapStore>(capacity);
        if (!store->pixels)
            return nullptr;
        return store;
    }

    void surface_resize(WindowRecord& record)
    {
        State* s = state_get();
        std::int32_t const width = std::max(0, record.rect.width());
        std::int32_t const height = std::max(0, record.rect.height());
        if (width == record.surface_width && height == record.surface_height && record.surface)
            return;
        if (s && s->unseen) {
            // Windows nobody sees keep no pixels: contexts on them draw nothing.
            record.surface.reset();
            record.surface_width = width;
            record.surface_height = height;
            window_dcs_surface_changed(record);
            return;
        }
        SurfaceStore* old = record.surface.get();
        const bool fits = old && width <= old->capacity.width && height <= old->capacity.height;
        // A store four times the window's area or more gives memory back.
        const bool wasteful = old
            && std::int64_t(old->capacity.width) * old->capacity.height
                > 4 * std::int64_t(with_slack(width)) * with_slack(height);
        if (!fits || wasteful) {
            // A first store fits the window exactly (rows further apart cost drawing time); a window that
            // changes size gets room to go on.
            Size capacity { (std::max(1, width) + 15) / 16 * 16, std::max(1, height) };
            if (old)
                capacity = { with_slack(std::max(1, width)), with_slack(std::max(1, height)) };
            std::unique_ptr<SurfaceStore> store = s ? s->backend->surface_store_create(capacity) : nullptr;
            if (!store)
                throw std::bad_alloc();
            if (old) {
                // Keep what was painted where the old and new sizes overlap.
                std::int32_t const rows = std::min(height, record.surface_height);
                std::int32_t const columns = std::min(width, record.surface_width);
                for (std::int32_t y = 0; y < rows; ++y)
                    std::memcpy(store->pixels + std::ptrdiff_t(y) * store->capacity.width,
                        old->pixels + std::ptrdiff_t(y) * old->capacity.width, std::size_t(columns) * 4);
            }
            record.surface = std::move(store);
        }
        record.surface_width = width;
        record.surface_height = height;
        window_dcs_surface_changed(record);
    }

} // namespace detail

WindowSurface window_surface_get(WindowHandle window)
{
    WindowRecord* r = record_get(window);
    if (!r || !r->surface || r->surface_width <= 0 || r->surface_height <= 0)
        return {};
    return { reinterpret_cast<std::uint8_t*>(r->surface->pixels), r->surface_width, r->surface_height,
        r->surface_stride() * 4 };
}

void window_surface_present(WindowHandle window, const Rect* rect)
{
    State* s = state_get();
    WindowRecord* r = record_get(window);
    if (!s || !r)
        return;
    Rect whole { 0, 0, r->surface_width, r->surface_height };
    Rect area = rect ? rect_intersect(*rect, whole) : whole;
    if (!area.is_empty())
        s->backend->surface_present(*r, area);
}

} // namespace os
