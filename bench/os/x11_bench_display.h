// The X display of the benchmarks that need one, held open for the whole program.
//
// An X server that was started without -noreset resets itself each time its last client leaves, and
// closes every connection that arrives while it resets: XOpenDisplay then fails in the connection
// set-up. A benchmark that starts and stops the X11 window system once a round leaves such a server
// without clients between rounds, and on a shared server other programs come and go as well, so a
// later round could find it resetting. One connection held from the first X11 benchmark to the end of
// the program keeps the server from resetting while the benchmarks run.
//
// The answer is decided once per program, so that every round of a benchmark sees the same display:
// a round that is skipped among rounds that ran would stop the program when the rounds are summed up.

#pragma once

#include <benchmark/benchmark.h>
#include <string>

namespace bench_x11 {

// Empty when $DISPLAY is there and held open; otherwise why the X11 benchmarks are skipped.
const std::string& display_missing();

// Skips the benchmark with the reason when there is no display to use; true when it may go on.
bool display_held(benchmark::State& state);

} // namespace bench_x11
