#pragma once
// Small services of the drawing layer: its answer to a memory-release request and the move of a run
// of UTF-16 units inside one buffer.

#include <cstdint>

// Each process-wide cache of recoloured stock images keeps only its newest entry; true when anything
// was released. A listener calls it when an allocation fails.
bool drawing_caches_trim();

// Moves the units from..to (to is cut to the buffer's last unit) so that they start at destination;
// the runs may overlap. False, moving nothing, for an index outside the buffer or a run that does not
// fit at the destination.
bool wide_run_move(char16_t* buffer, int32_t count, int32_t from, int32_t to, int32_t destination);
