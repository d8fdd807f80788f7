/*
 * Keeps one process-wide list of registered tables and searches it by type and id. The list holds
 * pointers and counts rather than copies, so a lookup reads the registered table itself, and
 * unregistering matches on that same pointer.
 */
#include "framework/drawing/program_resources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Table {
    const ProgramResource* entries = nullptr;
    size_t count = 0;
};

// Resources are looked up on the user-interface thread only.
std::vector<Table>& tables()
{
    static std::vector<Table> registered;
    return registered;
}

} // namespace

void program_resources_register(const ProgramResource* table, size_t count)
{
    if (table && count)
        tables().push_back(Table { table, count });
}

void program_resources_unregister(const ProgramResource* table)
{
    auto& all = tables();
    all.erase(std::remove_if(all.begin(), all.end(), [table](const Table& t) { return t.entries == table; }),
        all.end());
}

bool program_resource_find(const char* type, int32_t id, const uint8_t** bytes, size_t* length)
{
    if (!type)
        return false;
    const auto& all = tables();
    for (auto t = all.rbegin(); t != all.rend(); ++t)
        for (size_t i = 0; i < t->count; ++i) {
            const ProgramResource& r = t->entries[i];
            if (r.id != id || !r.type || std::strcmp(r.type, type) != 0)
                continue;
            const uint8_t* found = r.bytes;
            size_t found_length = r.length;
            // The made bytes are not stored back in the entry, so make is called again on every
            // lookup of that id.
            if (!found && r.make && !r.make(id, &found, &found_length))
                found = nullptr;
            // An entry that yields no bytes does not end the search: a failed make or a zero
            // length falls through to later entries and then to older tables.
            if (found && found_length) {
                if (bytes)
                    *bytes = found;
                if (length)
                    *length = found_length;
                return true;
            }
        }
    return false;
}
