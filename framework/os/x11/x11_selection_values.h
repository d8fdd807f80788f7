#pragma once
// What other programs hand us through X11 selections and drags, read without Xlib: property values,
// the type lists of TARGETS answers and XDND sources, selection text and incremental transfers. All of
// it comes from other clients, so nothing here trusts a count or a format it was given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os::detail {

// The largest selection value taken, whole or in increments.
inline constexpr std::size_t SELECTION_SIZE_MAX = std::size_t(64) << 20;

// The bytes of a property value as the client library hands it over: items of format 8 or 16 are that
// many bits, items of format 32 are longs of this process. Nothing for any other format, or a value
// over SELECTION_SIZE_MAX.
std::optional<std::string> property_value_bytes(int format, unsigned long items, const unsigned char* data);

// The atoms of a format-32 property value (whole longs only; a cut last item is dropped).
std::vector<unsigned long> atom_list_of(std::string_view bytes);

// The atoms a list of targets or drag types is compared with.
struct SelectionAtoms {
    unsigned long utf8_string = 0;
    unsigned long text_plain_utf8 = 0;
    unsigned long uri_list = 0;
    unsigned long image_bmp = 0;
    unsigned long image_png = 0;
};

// The clipboard formats a TARGETS list offers, each once, in the list's order: text, file lists,
// bitmaps and the registered formats (atom to format) that the map knows.
std::vector<std::uint32_t> clipboard_formats_of(const std::vector<unsigned long>& targets,
    const SelectionAtoms& atoms, const std::unordered_map<unsigned long, std::uint32_t>& registered);

// The formats a drag source's type list offers a drop: file lists first, then text.
std::vector<std::uint32_t> drop_formats_of(
    const std::vector<unsigned long>& types, const SelectionAtoms& atoms);

// UTF-8 text of a selection, up to its first NUL, as UTF-16 little-endian bytes.
std::string selection_text_to_utf16_bytes(std::string_view utf8);

// The pieces of an incremental (INCR) transfer: an empty piece ends it.
class IncrementalTransfer {
public:
    enum class Step { More, Done, TooLarge };
    Step piece_add(std::string_view piece);
    const std::string& value() const { return m_value; }

private:
    std::string m_value;
};

} // namespace os::detail
