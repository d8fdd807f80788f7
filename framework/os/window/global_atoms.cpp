/*
 * Keeps short texts under 16-bit numbers that processes share through one table file. A call takes
 * the process's mutex, opens the file with an exclusive lock and reads it whole into slots; a
 * change then writes the whole table back before the descriptor is closed. A slot's position gives
 * the atom's number, so freed slots stay in place and are reused, never taken out. Adding looks
 * for an equal name first and counts one more use; deleting counts one less and frees the slot at
 * zero.
 */
#include "framework/os/window/global_atoms.h"

#include "framework/os/utf.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/window/window_system_internal.h"

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

    constexpr std::uint32_t ATOM_FIRST = 0xC000;
    // The last slot, 0x3FFF, gives atom 0xC000 + 0x3FFF = 0xFFFF, so a number always fits 16 bits.
    constexpr std::size_t ATOMS_MAX = 0x4000;
    constexpr std::size_t NAME_UNITS_MAX = 255;
    // A UTF-16 unit takes at most three UTF-8 bytes, that is six hexadecimal digits; the other 16
    // bytes cover the count, the space and the line break. A full slot is 16 + 255 * 6 = 1546
    // bytes, a full table 25329664.
    constexpr std::size_t FILE_SIZE_MAX = ATOMS_MAX * (16 + NAME_UNITS_MAX * 6);

    // Guards the override path and keeps the threads of this process from overlapping in the
    // table; the file lock does the same between processes.
    std::mutex g_lock;
    std::string g_path_override;

    // One slot a line: the use count, a space, and the name as hexadecimal UTF-8 (names may hold any
    // character, line breaks included). A count of 0 is a free slot. A name that carries a file name's
    // stray bytes (lone surrogates U+DC80..U+DCFF, os/utf.h) is written with those bytes and read back
    // as them, so that a path handed to another process arrives as its bytes.
    struct Slot {
        std::uint32_t count = 0;
        std::u16string name;
    };

    std::string path_get()
    {
        if (!g_path_override.empty())
            return g_path_override;
        std::string folder = private_runtime_folder();
        return folder.empty() ? std::string() : folder + "/corvane-global-atoms";
    }

    int global_atoms_table_open()
    {
        std::string path = path_get();
        return path.empty() ? -1 : shared_table_open(path, FILE_SIZE_MAX, LOCK_EX);
    }

    int global_atoms_hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    std::vector<Slot> table_read(int fd)
    {
        std::string content;
        char buffer[4096];
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0 || content.size() > FILE_SIZE_MAX)
                break;
            content.append(buffer, std::size_t(got));
        }
        std::vector<Slot> slots;
        std::size_t start = 0;
        while (slots.size() < ATOMS_MAX) {
            std::size_t end = content.find('\n', start);
            // A last line without its line break is not taken as a slot.
            if (end == std::string::npos)
                break;
            std::string_view line(content.data() + start, end - start);
            start = end + 1;
            Slot slot;
            std::size_t space = line.find(' ');
            // Nine digits at most keep the count within 32 bits (999999999 is below 4294967295). A
            // longer or missing count leaves the slot free.
            if (space != std::string_view::npos && space > 0 && space <= 9) {
                std::uint32_t count = 0;
                bool digits = true;
                for (char c : line.substr(0, space)) {
                    if (c < '0' || c > '9')
                        digits = false;
                    else
                        count = count * 10 + std::uint32_t(c - '0');
                }
                std::string_view hex = line.substr(space + 1);
                std::string bytes;
                bool good = digits && hex.size() % 2 == 0;
                for (std::size_t i = 0; good && i < hex.size(); i += 2) {
                    int high = global_atoms_hex_value(hex[i]), low = global_atoms_hex_value(hex[i + 1]);
                    good = high >= 0 && low >= 0;
                    bytes += char(high * 16 + low);
                }
                if (good && count > 0) {
                    slot.count = count;
                    slot.name = file_name_to_utf16(bytes);
                }
            }
            slots.push_back(std::move(slot)); // a damaged line is a free slot; the numbering stays
        }
        return slots;
    }

    bool table_write(int fd, const std::vector<Slot>& slots)
    {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string content;
        for (const Slot& slot : slots) {
            content += std::to_string(slot.count);
            content += ' ';
            if (slot.count > 0) {
                std::string bytes;
                // A name that has no form as file name bytes is stored as plain UTF-8.
                if (!file_name_to_bytes(slot.name, bytes))
                    bytes = utf16_to_utf8(slot.name);
                for (unsigned char b : bytes) {
                    content += HEX[b >> 4];
                    content += HEX[b & 15];
                }
            }
            content += '\n';
        }
        if (ftruncate(fd, 0) != 0)
            return false;
        return pwrite(fd, content.data(), content.size(), 0) == ssize_t(content.size());
    }

    bool name_acceptable(std::u16string_view name)
    {
        return !name.empty() && name.size() <= NAME_UNITS_MAX;
    }

    std::size_t slot_find(const std::vector<Slot>& slots, std::u16string_view name)
    {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].count > 0 && detail::ascii_equal_nocase(slots[i].name, name))
                return i;
        }
        return slots.size();
    }

    std::uint16_t atom_add(std::u16string_view name, bool exact)
    {
        if (!name_acceptable(name))
            return 0;
        std::lock_guard guard(g_lock);
        int fd = global_atoms_table_open();
        if (fd < 0)
            return 0;
        std::vector<Slot> slots = table_read(fd);
        std::size_t index = slot_find(slots, name);
        if (index < slots.size()) {
            // The caller needs its own spelling back: if "ABC" is stored, an exact add of "abc"
            // fails and leaves the count as it was.
            if (exact && slots[index].name != name) {
                close(fd);
                return 0;
            }
            ++slots[index].count;
        } else {
            // The first free slot is taken, so the number of a deleted atom can come back with
            // another name. Only when none is free does the table grow by a slot.
            index = 0;
            while (index < slots.size() && slots[index].count > 0)
                ++index;
            if (index >= ATOMS_MAX) {
                close(fd);
                return 0;
            }
            if (index == slots.size())
                slots.emplace_back();
            slots[index] = { 1, std::u16string(name) };
        }
        // The table is written while the file is still open from the read, so that no other
        // process that takes the lock can change it between the look-up and the write. A failed
        // write answers 0.
        bool written = table_write(fd, slots);
        close(fd);
        return written ? std::uint16_t(ATOM_FIRST + index) : 0;
    }

} // namespace

std::uint16_t global_atom_add(std::u16string_view name)
{
    return atom_add(name, false);
}

std::uint16_t global_atom_add_exact(std::u16string_view name)
{
    return atom_add(name, true);
}

std::uint16_t global_atom_find(std::u16string_view name)
{
    if (!name_acceptable(name))
        return 0;
    std::lock_guard guard(g_lock);
    int fd = global_atoms_table_open();
    if (fd < 0)
        return 0;
    std::vector<Slot> slots = table_read(fd);
    close(fd);
    std::size_t index = slot_find(slots, name);
    return index < slots.size() ? std::uint16_t(ATOM_FIRST + index) : 0;
}

std::optional<std::u16string> global_atom_name_get(std::uint16_t atom)
{
    if (atom < ATOM_FIRST)
        return std::nullopt;
    std::lock_guard guard(g_lock);
    int fd = global_atoms_table_open();
    if (fd < 0)
        return std::nullopt;
    std::vector<Slot> slots = table_read(fd);
    close(fd);
    // No upper check on the atom is needed before this: a number past the end of the table fails
    // the size test below.
    std::size_t index = atom - ATOM_FIRST;
    if (index >= slots.size() || slots[index].count == 0)
        return std::nullopt;
    return slots[index].name;
}

bool global_atom_delete(std::uint16_t atom)
{
    if (atom < ATOM_FIRST)
        return false;
    std::lock_guard guard(g_lock);
    int fd = global_atoms_table_open();
    if (fd < 0)
        return false;
    std::vector<Slot> slots = table_read(fd);
    std::size_t index = atom - ATOM_FIRST;
    bool known = index < slots.size() && slots[index].count > 0;
    if (known) {
        // The slot is emptied but not erased from the vector; erasing it would shift the slots
        // behind it and so renumber atoms that are still in use.
        if (--slots[index].count == 0)
            slots[index].name.clear();
        known = table_write(fd, slots);
    }
    close(fd);
    return known;
}

// Takes effect with the next call that opens the table. Atoms obtained from the former file have
// no meaning in the new one.
void global_atoms_path_set(const std::string& path)
{
    std::lock_guard guard(g_lock);
    g_path_override = path;
}

} // namespace os
