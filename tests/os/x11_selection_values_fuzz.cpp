// Reads arbitrary bytes as what other X clients hand us: property values of each format, TARGETS lists
// and XDND type lists (against a fixed set of atoms and registered formats), selection text and the
// pieces of an incremental transfer. Nothing may crash; formats come once each and only from the known
// atoms, and an incremental value never outgrows its cap.
#include "framework/os/window/messages.h"
#include "framework/os/x11/x11_selection_values.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace os::detail;
    if (size < 1)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const int format = data[0] & 1 ? 32 : data[0] & 2 ? 16 : data[0] & 4 ? 8 : int(data[0]);
    const unsigned long unit = format == 32 ? sizeof(long) : format == 16 ? 2 : 1;
    if (auto value = property_value_bytes(
            format, bytes.size() / unit, reinterpret_cast<const unsigned char*>(bytes.data())))
        bytes = std::string_view(bytes.data(), value->size());

    SelectionAtoms atoms;
    atoms.utf8_string = 301;
    atoms.text_plain_utf8 = 302;
    atoms.uri_list = 303;
    atoms.image_bmp = 304;
    atoms.image_png = 305;
    const std::unordered_map<unsigned long, std::uint32_t> registered { { 306, 0xC001 }, { 307, 0xC002 } };
    const std::vector<unsigned long> list = atom_list_of(bytes);
    const std::vector<std::uint32_t> formats = clipboard_formats_of(list, atoms, registered);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const std::uint32_t f = formats[i];
        if (f != os::CF_UNICODETEXT && f != os::CF_HDROP && f != os::CF_DIB && f != 0xC001 && f != 0xC002)
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (formats[j] == f)
                std::abort();
    }
    if (drop_formats_of(list, atoms).size() > 2)
        std::abort();

    (void)selection_text_to_utf16_bytes(bytes);
    IncrementalTransfer transfer;
    std::size_t fed = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::size_t(std::uint8_t(bytes[at])) + 1;
        const std::string_view piece = bytes.substr(at, n);
        at += n;
        if (transfer.piece_add(piece) != IncrementalTransfer::Step::More)
            break;
        fed += piece.size();
    }
    if (transfer.value().size() != fed || transfer.piece_add({}) != IncrementalTransfer::Step::Done)
        std::abort();
    return 0;
}
