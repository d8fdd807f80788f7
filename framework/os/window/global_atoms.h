#pragma once
// The global atom table: short texts that every process of the user can store under a 16-bit number
// and read back, counted so that the last delete removes the text. The framework passes texts between
// its processes this way (the string message puts its text, or a file path, into an atom).
//
// Atoms are numbered 0xC000-0xFFFF. Names of up to 255 UTF-16 units are compared without regard to
// ASCII case. The table is one file of the user's private runtime folder, locked while it changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Adds the name, or counts one more use of an equal name; 0 when the name is empty or too long, the
// table is full or cannot be used.
[[nodiscard]] std::uint16_t global_atom_add(std::u16string_view name);
// The same, but 0 while the name's atom holds a name that differs from it in ASCII case: the look-up and
// the add are one step, so no other process can slip such a name in between.
[[nodiscard]] std::uint16_t global_atom_add_exact(std::u16string_view name);
// The atom of a name, without counting a use; 0 when absent.
std::uint16_t global_atom_find(std::u16string_view name);
// The name of an atom; nothing for an unknown one.
std::optional<std::u16string> global_atom_name_get(std::uint16_t atom);
// Counts one use less; the atom goes at the last. False for an unknown atom.
bool global_atom_delete(std::uint16_t atom);

// Chooses another table file (tests); an empty path returns to the default.
void global_atoms_path_set(const std::string& path);

} // namespace os
