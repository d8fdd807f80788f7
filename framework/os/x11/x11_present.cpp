// Showing window pixels in X windows. Where the server offers MIT-SHM and can attach our memory (it
// runs on this machine), each larger window's pixel store is a shared memory segment and a present is one
// XShmPutImage per damaged rectangle: the server copies straight from the store. Otherwise the store
// is ordinary memory and XPutImage sends the rectangles' pixels through the connection.

#include "framework/os/x11/backend_x11_internal.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace os::detail {

namespace {

    // Smaller stores go through the connection: copying them costs little, and segments are a limited
    // resource of the system (child windows have stores of their own).
    constexpr std::int64_t SHM_PIXELS_MIN = 128 * 128;

    enum class ShmOpen { Done, NoSegment, Refused };

    // A pixel store in a shared memory segment attached by the server too. The segment is marked for
    // removal as soon as both sides hold it, so nothing outlives the process.
    class ShmStore final : public SurfaceStore {
    public:
        explicit ShmStore(Display* display)
            : m_display(display)
        {
        }
        ~ShmStore() override
        {
            if (m_attached) {
                XShmDetach(m_display, &m_info);
                XSync(m_display, False); // the server lets go before the memory does
            }
            if (m_image) {
                m_image->data = nullptr; // not ours to free
                XDestroyImage(m_image);
            }
            if (m_info.shmaddr && m_info.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(m_info.shmaddr);
        }
        ShmStore(const ShmStore&) = delete;
        ShmStore& operator=(const ShmStore&) = delete;

        ShmOpen open(Visual* visual, int depth, Size size)
        {
            m_image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &m_info,
                unsigned(size.width), unsigned(size.height));
            if (!m_image || m_image->bits_per_pixel != 32 || m_image->bytes_per_line != size.width * 4)
                return ShmOpen::Refused; // a pixel layout the stores do not have
            m_info.shmid = shmget(IPC_PRIVATE,
                std::size_t(m_image->bytes_per_line) * std::size_t(size.height), IPC_CREAT | 0600);
            if (m_info.shmid < 0)
                return ShmOpen::NoSegment;
            m_info.shmaddr = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
            if (m_info.shmaddr == reinterpret_cast<char*>(-1)) {
                shmctl(m_info.shmid, IPC_RMID, nullptr);
                return ShmOpen::NoSegment;
            }
            m_info.readOnly = True;
            g_last_error = 0;
            XShmAttach(m_display, &m_info);
            XSync(m_display, False);
            shmctl(m_info.shmid, IPC_RMID, nullptr);
            if (g_last_error)
                return ShmOpen::Refused; // a server on another machine cannot attach
            m_attached = true;
            m_image->data = m_info.shmaddr;
            pixels = reinterpret_cast<std::uint32_t*>(m_info.shmaddr);
            capacity = size;
            return ShmOpen::Done;
        }

        XImage* image() const { return m_image; }

    private:
        Display* m_display;
        XShmSegmentInfo m_info {};
        XImage* m_image = nullptr;
        bool m_attached = false;
    };

} // namespace

void X11Backend::present_open()
{
    int major = 0, minor = 0;
    Bool pixmaps = False;
    m_has_shm = XShmQueryVersion(m_display, &major, &minor, &pixmaps) != 0;
}

std::unique_ptr<SurfaceStore> X11Backend::surface_store_create(Size capacity)
{
    if (m_has_shm && std::int64_t(capacity.width) * capacity.height >= SHM_PIXELS_MIN) {
        auto store = std::make_unique<ShmStore>(m_display);
        switch (store->open(m_visual, m_depth, capacity)) {
        case ShmOpen::Done:
            return store;
        case ShmOpen::NoSegment:
            break; // the system is out of segments: this store goes without
        case ShmOpen::Refused:
            m_has_shm = false;
            break; // the server cannot use ours: plain images from now on
        }
    }
    return Backend::surface_store_create(capacity);
}

bool X11Backend::surface_put(WindowRecord& record, const Rect& rect)
{
    ::Window native = ::Window(record.native);
    if (!native || !record.surface || !m_mapped.count(native))
        return false;
    Rect area = rect_intersect(rect, { 0, 0, record.surface_width, record.surface_height });
    if (area.is_empty())
        return false;
    const bool shared_memory = dynamic_cast<ShmStore*>(record.surface.get()) != nullptr;
    if (shared_memory) {
        auto* shared = static_cast<ShmStore*>(record.surface.get());
        XShmPutImage(m_display, native, m_gc, shared->image(), area.left, area.top, area.left, area.top,
            unsigned(area.width()), unsigned(area.height()), False);
    } else {
        XImage image {};
        image.width = record.surface->capacity.width;
        image.height = record.surface->capacity.height;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(record.surface->pixels);
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = m_depth;
        image.bytes_per_line = record.surface->capacity.width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = 0xFF0000;
        image.green_mask = 0x00FF00;
        image.blue_mask = 0x0000FF;
        if (!XInitImage(&image))
            return false;
        XPutImage(m_display, native, m_gc, &image, area.left, area.top, area.left, area.top,
            unsigned(area.width()), unsigned(area.height()));
    }
    State* s = state_get();
    if (s && s->caret.window == record.handle)
        caret_draw();
    return shared_memory;
}

void X11Backend::surface_present(WindowRecord& record, const Rect& rect)
{
    if (m_events_reading > 0) {
        auto [pending, added] = m_presents_pending.try_emplace(record.handle, rect);
        if (!added)
            pending->second = rect_union(pending->second, rect);
        return;
    }
    if (surface_put(record, rect))
        XSync(m_display, False); // the store may be drawn into again once the server has read it
    else
        XFlush(m_display);
}

void X11Backend::presents_flush()
{
    if (m_presents_pending.empty())
        return;
    const std::map<WindowHandle, Rect> pending = std::move(m_presents_pending);
    m_presents_pending.clear();
    bool shared_memory = false;
    for (const auto& [window, rect] : pending)
        if (WindowRecord* r = record_get(window))
            shared_memory = surface_put(*r, rect) || shared_memory;
    if (shared_memory)
        XSync(m_display, False);
    else
        XFlush(m_display);
}

} // namespace os::detail
