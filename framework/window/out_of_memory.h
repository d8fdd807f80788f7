#pragma once
// The window layer's out-of-memory handler: when an allocation fails for good it asks the caches to
// give memory back and, when none can, reports the failure through the crash report's helper process
// (the exception dialog) and ends the program with exit code 1.

#include <cstddef>

// The new-handler: 1 when memory was released (the allocation is tried again); otherwise it reports
// "Out Of Memory" with the advice and the requested size as a fatal error, removes the crash filter and
// the new-handler and ends the process with exit code 1.
int out_of_memory_handler(size_t size);
// Makes out_of_memory_handler the framework's new-handler (operator new reaches it too).
void out_of_memory_handler_install();
