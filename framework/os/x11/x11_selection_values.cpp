/*
 * Turns raw values from other X11 clients into the framework's own terms. A format-32 property
 * passes through property_value_bytes into a byte string and through atom_list_of into atoms,
 * which clipboard_formats_of or drop_formats_of then match against the known atoms. Text takes a
 * shorter way, from its bytes straight to UTF-16. The free functions keep no state; only
 * IncrementalTransfer remembers anything between calls, the pieces joined so far.
 */
#include "framework/os/x11/x11_selection_values.h"

#include "framework/os/utf.h"
#include "framework/os/utf16_bytes.h"
#include "framework/os/window/messages.h"

#include <algorithm>
#include <cstring>

namespace os::detail {

std::optional<std::string> property_value_bytes(int format, unsigned long items, const unsigned char* data)
{
    std::size_t unit = 0;
    if (format == 8)
        unit = 1;
    else if (format == 16)
        unit = 2;
    else if (format == 32)
        unit = sizeof(long);
    // Dividing the limit instead of multiplying the count keeps a huge count from overflowing:
    // with 8-byte longs at most 8388608 items pass. Null data is accepted only with zero items.
    if (unit == 0 || (items > 0 && !data) || items > SELECTION_SIZE_MAX / unit)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), std::size_t(items) * unit);
}

std::vector<unsigned long> atom_list_of(std::string_view bytes)
{
    std::vector<unsigned long> atoms(bytes.size() / sizeof(long));
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        // Copied out because the bytes of a string_view need not be aligned for a long.
        long value = 0;
        std::memcpy(&value, bytes.data() + i * sizeof(long), sizeof value);
        atoms[i] = static_cast<unsigned long>(value);
    }
    return atoms;
}

std::vector<std::uint32_t> clipboard_formats_of(const std::vector<unsigned long>& targets,
    const SelectionAtoms& atoms, const std::unordered_map<unsigned long, std::uint32_t>& registered)
{
    std::vector<std::uint32_t> formats;
    // UTF8_STRING and the plain text type both give CF_UNICODETEXT, so a second hit is dropped
    // here.
    auto add = [&](std::uint32_t format) {
        if (format && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    };
    for (unsigned long target : targets) {
        // An atom left unset in SelectionAtoms is 0 as well, so a zero target would match it.
        if (target == 0)
            continue;
        if (target == atoms.utf8_string || target == atoms.text_plain_utf8)
            add(CF_UNICODETEXT);
        else if (target == atoms.uri_list)
            add(CF_HDROP);
        else if (target == atoms.image_bmp || target == atoms.image_png)
            add(CF_DIB);
        else if (auto it = registered.find(target); it != registered.end())
            add(it->second);
    }
    return formats;
}

std::vector<std::uint32_t> drop_formats_of(
    const std::vector<unsigned long>& types, const SelectionAtoms& atoms)
{
    auto offered = [&](unsigned long atom) {
        return atom != 0 && std::find(types.begin(), types.end(), atom) != types.end();
    };
    std::vector<std::uint32_t> formats;
    if (offered(atoms.uri_list))
        formats.push_back(CF_HDROP);
    if (offered(atoms.utf8_string) || offered(atoms.text_plain_utf8))
        formats.push_back(CF_UNICODETEXT);
    return formats;
}

std::string selection_text_to_utf16_bytes(std::string_view utf8)
{
    // Without a NUL, find gives npos and substr keeps the whole text.
    return utf16_to_le_bytes(utf8_to_utf16(utf8.substr(0, utf8.find('\0'))));
}

IncrementalTransfer::Step IncrementalTransfer::piece_add(std::string_view piece)
{
    if (piece.empty())
        return Step::Done;
    // The stored size never passes the limit, so the subtraction cannot wrap. A piece that is
    // refused leaves the value as it was.
    if (piece.size() > SELECTION_SIZE_MAX - m_value.size())
        return Step::TooLarge;
    m_value.append(piece);
    return Step::More;
}

} // namespace os::detail
