/*
 * Checks the decoding of what other X clients hand over: property values by format, atom lists
 * turned into clipboard and drop formats, text turned into UTF-16 bytes, and a value joined from
 * pieces. No display is opened; small made-up atom numbers stand for the server's, and the lists
 * are laid out in memory as Xlib would deliver them.
 */
#include "framework/os/window/messages.h"
#include "framework/os/x11/x11_selection_values.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_selection_values_test {

using namespace os;
using namespace os::detail;

namespace {

    // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so the list is the
    // memory image of longs and not of 32-bit values.
    std::string longs(const std::vector<long>& values)
    {
        std::string bytes(values.size() * sizeof(long), '\0');
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }

    SelectionAtoms known()
    {
        SelectionAtoms atoms;
        atoms.utf8_string = 11;
        atoms.text_plain_utf8 = 12;
        atoms.uri_list = 13;
        atoms.image_bmp = 14;
        atoms.image_png = 15;
        return atoms;
    }

} // namespace

TEST(X11SelectionValues, PropertyValuesTakeOnlyTheFormatsOfTheProtocol)
{
    const unsigned char data[16] = { 'a', 'b', 'c', 'd' };
    EXPECT_EQ(property_value_bytes(8, 3, data), std::string("abc"));
    EXPECT_EQ(property_value_bytes(16, 2, data)->size(), 4u);
    EXPECT_EQ(property_value_bytes(32, 2, data)->size(), 2 * sizeof(long));
    EXPECT_FALSE(property_value_bytes(0, 2, data));
    EXPECT_FALSE(property_value_bytes(24, 2, data));
    EXPECT_FALSE(property_value_bytes(8, 2, nullptr));
    // The byte size of this many longs overflows unsigned long, so the count has to be refused
    // before any of the 16 bytes is read.
    EXPECT_FALSE(property_value_bytes(32, ~0ul / 2, data));
    // Null with no items is an empty value, while null with items, as above, is no value.
    EXPECT_EQ(property_value_bytes(8, 0, nullptr), std::string());
}

TEST(X11SelectionValues, TargetListsBecomeFormatsOnceEach)
{
    const std::unordered_map<unsigned long, std::uint32_t> registered { { 40, 0xC123 } };
    // A cut last item is dropped; unknown atoms and None are skipped.
    std::string targets = longs({ 12, 99, 13, 11, 0, 15, 40, 14 }) + "xyz";
    EXPECT_EQ(atom_list_of(targets).size(), 8u);
    // Atoms 12 and 11 both mean text and 15 and 14 both mean a bitmap, so each pair gives one
    // format, at the place of its first atom.
    const std::vector<std::uint32_t> expected { CF_UNICODETEXT, CF_HDROP, CF_DIB, 0xC123 };
    EXPECT_EQ(clipboard_formats_of(atom_list_of(targets), known(), registered), expected);
    // Files come before text although the list names text first.
    const std::vector<std::uint32_t> drop { CF_HDROP, CF_UNICODETEXT };
    EXPECT_EQ(drop_formats_of({ 12, 13 }, known()), drop);
    EXPECT_TRUE(drop_formats_of({ 0, 14, 99 }, known()).empty());
    SelectionAtoms missing; // atoms that could not be made are 0 and match nothing
    EXPECT_TRUE(drop_formats_of({ 0 }, missing).empty());
}

TEST(X11SelectionValues, TextAndIncrementalTransfers)
{
    // The explicit length 8 keeps "tail" in the input, which shows that the text ends at the
    // embedded zero.
    EXPECT_EQ(selection_text_to_utf16_bytes(std::string("h\xc3\xa9\0tail", 8)),
        std::string("h\0\xe9\0\0\0", 6)); // with the terminating zero of clipboard text
    IncrementalTransfer transfer;
    EXPECT_EQ(transfer.piece_add("ab"), IncrementalTransfer::Step::More);
    EXPECT_EQ(transfer.piece_add("c"), IncrementalTransfer::Step::More);
    EXPECT_EQ(transfer.piece_add(""), IncrementalTransfer::Step::Done);
    EXPECT_EQ(transfer.value(), "abc");
    IncrementalTransfer large;
    // Two halves fill the value exactly to the cap, which is still allowed; the next byte is
    // refused and leaves the value as it was.
    const std::string piece(SELECTION_SIZE_MAX / 2, 'x');
    EXPECT_EQ(large.piece_add(piece), IncrementalTransfer::Step::More);
    EXPECT_EQ(large.piece_add(piece), IncrementalTransfer::Step::More);
    EXPECT_EQ(large.piece_add("y"), IncrementalTransfer::Step::TooLarge);
    EXPECT_EQ(large.value().size(), SELECTION_SIZE_MAX);
}

} // namespace x11_selection_values_test
