#pragma once
// The program's libraries loaded at their first use. The optimised program is linked with a stub for
// each function it calls in such a library (tools/lazy_stubs.py writes them): the library is no longer
// loaded at the program's start, and the first call of one of its functions loads it and binds that
// function, whose later calls jump straight to it. A library that cannot be loaded then ends the program
// with a message that names it and LAZY_LIBRARY_MISSING_EXIT: the call has no way to report a failure.

#include <cstdint>
#include <sysexits.h>

inline constexpr int LAZY_LIBRARY_MISSING_EXIT = EX_UNAVAILABLE;

extern "C" {
// The address of the stubbed function of that number, its library loaded and the stub's slot filled.
void* cv_lazy_bind(uint32_t index);
}
