// Run-length-compressed device-independent bitmaps (8 and 4 bits per pixel): expanding the stream
// into plain stored rows.
//
// The stream is a series of byte pairs. A pair whose first byte n is not 0 is an encoded run: n
// pixels of the second byte's index (at 4 bits, its two halves in turn, high half first). A pair
// starting with 0 is an escape: 0 ends the line, 1 ends the bitmap, 2 moves right and up by the next
// two bytes, and 3 to 255 are that many literal pixels, whose bytes are padded to an even count.
// Lines run from the bottom row upward. Pixels the stream never reaches keep index 0. Nothing is
// written outside the image, and a run or escape that would read past the data ends the stream.

#include "framework/os/drawing/gdi_internal.h"

namespace os::gdi {

namespace {

    class Expander {
    public:
        Expander(const DibFormat& f, std::vector<std::uint8_t>& out)
            : m_f(f)
            , m_out(out)
        {
        }
        void put(std::uint32_t index)
        {
            if (m_y < m_f.height && m_x < m_f.width) {
                std::uint8_t* row = m_out.data() + std::size_t(m_y) * std::size_t(m_f.stride);
                if (m_f.bits == 8) {
                    row[m_x] = std::uint8_t(index);
                } else {
                    std::uint8_t& b = row[m_x / 2];
                    b = m_x % 2 ? std::uint8_t((b & 0xF0) | (index & 0x0F))
                                : std::uint8_t((b & 0x0F) | (index & 0x0F) << 4);
                }
            }
            ++m_x;
        }
        void line_end()
        {
            m_x = 0;
            ++m_y;
        }
        void move(int dx, int dy)
        {
            m_x += dx;
            m_y += dy;
        }
        bool done() const { return m_y >= m_f.height; }

    private:
        const DibFormat& m_f;
        std::vector<std::uint8_t>& m_out;
        // 64 bits: moves add up to at most 255 per two bytes of input.
        std::int64_t m_x = 0;
        std::int64_t m_y = 0; // stored row: 0 is the bottom one
    };

} // namespace

bool dib_rle_expand(DibFormat& f, const void* data, std::size_t length, std::vector<std::uint8_t>& out)
{
    if ((f.compression != BI_RLE8 || f.bits != 8) && (f.compression != BI_RLE4 || f.bits != 4))
        return false;
    // A few bytes of stream can cover a huge image: images beyond 256 MiB expanded are refused.
    if (f.top_down || !data || f.image_size() > (std::size_t(1) << 28))
        return false;
    out.assign(f.image_size(), 0);
    const auto* d = static_cast<const std::uint8_t*>(data);
    const bool four = f.bits == 4;
    Expander e(f, out);
    std::size_t i = 0;
    while (i + 2 <= length && !e.done()) {
        std::uint8_t const n = d[i], v = d[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k)
                e.put(four ? (k % 2 ? v & 0x0F : v >> 4) : v);
            continue;
        }
        if (v == 0) {
            e.line_end();
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (i + 2 > length)
                break;
            e.move(d[i], d[i + 1]);
            i += 2;
        } else {
            std::size_t bytes = four ? (std::size_t(v) + 1) / 2 : v;
            if (i + bytes > length)
                break;
            for (int k = 0; k < v; ++k)
                e.put(four ? (k % 2 ? d[i + std::size_t(k / 2)] & 0x0F : d[i + std::size_t(k / 2)] >> 4)
                           : d[i + std::size_t(k)]);
            i += bytes + (bytes % 2);
        }
    }
    f.compression = BI_RGB;
    return true;
}

} // namespace os::gdi
