// File lists and images that other programs hand us through drags and the clipboard: DROPFILES blocks,
// text/uri-list, BMP and PNG files are parsed from untrusted bytes and never read past their end.

#include "framework/os/window/drop.h"
#include "framework/os/window/window_system_internal.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace os;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto paths = drop_files_to_file_list(bytes))
        (void)file_list_to_uri_list(*paths);
    std::vector<std::u16string> paths = uri_list_to_file_list(bytes);
    (void)file_list_to_drop_files(paths);
    if (auto dib = detail::bmp_file_to_dib(bytes))
        (void)detail::dib_to_bmp_file(*dib);
    // Small bitmaps only: the size in the header decides how much is drawn.
    if (size < 4096) {
        if (auto png = detail::dib_to_png(bytes))
            (void)detail::png_to_dib(*png);
    }
    (void)detail::png_to_dib(bytes);
    return 0;
}
