#pragma once
// The program's resources: byte blocks compiled into the executable, found by type ("BINARY" for image
// files, "BITMAP" for packed DIBs, "ICON" for icon files) and numeric id. Each module that embeds
// resources registers its table at start-up; the table (and the bytes it points to) must live for
// the whole run.

#include <cstddef>
#include <cstdint>

inline constexpr const char* RESOURCE_TYPE_BINARY = "BINARY";
inline constexpr const char* RESOURCE_TYPE_BITMAP = "BITMAP";
inline constexpr const char* RESOURCE_TYPE_ICON = "ICON"; // icon files

struct ProgramResource {
    const char* type = nullptr;
    int32_t id = 0;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    // A resource made at its first use instead (bytes stays null): make answers with the bytes of
    // that id, which then live for the whole run, or false when it cannot make them.
    bool (*make)(int32_t id, const uint8_t** bytes, size_t* length) = nullptr;
};

// Adds a table; a later table's entry wins over an earlier one with the same type and id.
void program_resources_register(const ProgramResource* table, size_t count);
// Removes a table registered before (tests put their own in and take them out again).
void program_resources_unregister(const ProgramResource* table);
// The bytes of a resource; false (and nothing written) when there is none.
bool program_resource_find(const char* type, int32_t id, const uint8_t** bytes, size_t* length);
