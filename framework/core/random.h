#pragma once

#include <cstdint>

// The framework's one pseudo-random generator (xorshift64* over one 64-bit state), used for every random
// choice of the program. The state may be shared by several threads: each draw advances it atomically,
// so the sequence of outputs is the same as on one thread, only dealt out among the callers.

uint64_t random_next64();
// The low 32 bits of the next output with bit 31 cleared: 0 to 2,147,483,647.
int32_t random_int31();
// random_int31() % n; 0 without drawing when n < 2.
int32_t random_below(int32_t n);
// An integer in [a, b]; b without drawing unless a < b.
int32_t random_int_between(int32_t a, int32_t b);
// True when the lowest bit of the next output is 0.
bool random_bool();
// The 31 bits of random_int31 over 2,147,483,647: 0.0 to 1.0, both ends reachable.
double random_unit();
// The same 31 bits times 2 to the power -31 as a float; values near the top round to 1.0.
float random_unit_float();
double random_between(double a, double b);
// n random bytes: the 8 bytes of one output (least significant first) per whole group of 8, then the
// lowest byte of one further output for each remaining byte.
void random_fill(void* buffer, int32_t n);
uint64_t random_state_get();
// Sets the state (0 becomes a fixed non-zero replacement) and returns the old one.
uint64_t random_state_set(uint64_t value);
// Adds the 32-bit millisecond tick count since boot to the state (a 64-bit addition).
void random_seed_from_tick();
// Seeds the generator at a program's start: the tick count as above, then 64 bits of the system's random
// source mixed into the state, so that two starts in the same millisecond differ too. Where that source
// cannot answer, the real-time clock in nanoseconds and the process id are mixed in instead.
void random_seed_from_system();
