#!/usr/bin/env bash
# Installs what is missing, checks that the clang tree compiles, builds every test, fuzz target and
# benchmark (AddressSanitizer and UndefinedBehaviorSanitizer) and the thread tests (ThreadSanitizer), then
# runs the whole suite through ctest in a pinned environment: UTC, C.UTF-8, a fresh HOME and XDG folders,
# pinned fonts and an Xvfb server.
# Arguments go to ctest, so `tools/test.sh -L core` runs one label.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# TEMBROLA_BUILD_DIR lets several working copies of the build share one checkout.
build=${TEMBROLA_BUILD_DIR:-$root/build}

# How long each stage took, printed when the command ends (whether it passes or fails).
stage_names=()
stage_seconds=()
stage_name=""
stage_start=0
stage() {
  local now=$SECONDS
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((now - stage_start)))
  fi
  stage_name=$1
  stage_start=$now
}
stage_report() {
  stage ""
  echo "test: stage times"
  local i total=0
  for i in "${!stage_names[@]}"; do
    printf 'test:   %-22s %4d:%02d\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
    total=$((total + stage_seconds[i]))
  done
  printf 'test:   %-22s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
}

trap stage_report EXIT

stage "setup"
bash "$root/tools/setup.sh"

# TEMBROLA_JOBS caps parallel compiles (and tests, one more of them) when several builds share the machine.
jobs=${TEMBROLA_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so several working copies of one tree share cached objects.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

# The fuzz tree is optimised at -O1 (what libFuzzer's long runs are made for; it compiles faster than
# -O2), the thread tree at -Og (its tests run for seconds; every access is instrumented as at -O1 and it
# compiles in about half the time); their debug information is cmake/Tembrola.cmake's line tables.
checked_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG")
thread_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -DNDEBUG")

# The fuzz targets are built in the test tree on its libraries, with a driver of our own that runs
# each one's seeds and inputs made from them for TEMBROLA_FUZZ_SECONDS under ctest (2 s by default: a
# check that the targets still hold on their seeds and a little beyond). TEMBROLA_LIBFUZZER=1 builds
# them with clang's libFuzzer in a tree of their own instead, for coverage-guided runs, which are for
# developers and long (e.g. TEMBROLA_LIBFUZZER=1 TEMBROLA_FUZZ_SECONDS=600 bash tools/test.sh -L fuzz).
# Without it the suite still checks that the clang tree compiles (clang refuses some code that g++
# accepts): clang's front end runs over every source of the configured tree (tools/clang_check.sh, no
# objects but the tree's precompiled header, about a minute on two cores whatever the compiler cache holds).
# TEMBROLA_NO_FUZZ=1 leaves the fuzz targets and that check out, and TEMBROLA_BUILD_TARGETS="a b" builds
# only those targets: both are for quick rounds while working on one area.
fuzz_dir=""
fuzz_targets=ON
fuzz_seconds=${TEMBROLA_FUZZ_SECONDS:-2}
if [ -n "${TEMBROLA_NO_FUZZ:-}" ]; then
  fuzz_targets=OFF
else
  clang_tree="$build/fuzz"
  if [ -n "${TEMBROLA_LIBFUZZER:-}" ]; then
    stage "build fuzz targets"
  else
    stage "clang compile check"
  fi
  cmake -S "$root" -B "$clang_tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${checked_flags[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTEMBROLA_FUZZ_BUILD=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${launcher[@]}" >/dev/null
  if [ -n "${TEMBROLA_LIBFUZZER:-}" ]; then
    fuzz_dir=$clang_tree
    cmake --build "$fuzz_dir" --target fuzz_all -j "$jobs"
  else
    bash "$root/tools/clang_check.sh" "$clang_tree" "$jobs"
  fi
fi

# The thread tests (cv_test ... TSAN) also run under ThreadSanitizer, built in a tree of their own;
# TEMBROLA_NO_TSAN=1 leaves them out.
tsan_dir="$build/tsan"
if [ -n "${TEMBROLA_NO_TSAN:-}" ]; then
  tsan_dir=""
else
  stage "build thread tests"
  cmake -S "$root" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${thread_flags[@]}" -DTEMBROLA_TSAN=ON -DTEMBROLA_TESTS=ON \
    "${launcher[@]}" >/dev/null
  cmake --build "$tsan_dir" --target tsan_all -j "$jobs"
fi

stage "build tests"
cmake -S "$root" -B "$build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTEMBROLA_SANITIZE=ON -DTEMBROLA_TESTS=ON -DTEMBROLA_BENCH=ON -DTEMBROLA_FUZZ_SECONDS="$fuzz_seconds" \
  -DTEMBROLA_FUZZ_DIR="$fuzz_dir" -DTEMBROLA_FUZZ_TARGETS="$fuzz_targets" -DTEMBROLA_TSAN_DIR="$tsan_dir" \
  "${launcher[@]}" >/dev/null
targets=()
for t in ${TEMBROLA_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build/test" -j "$jobs" "${targets[@]}"

# The pinned environment.
stage "start X server"
scratch=$(mktemp -d /tmp/tembrola-test.XXXXXX)
xvfb_pid=""
cleanup() {
  stage_report
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

source "$root/tools/test_env.sh"
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
home_make "$scratch"
sed "s|@CACHE@|$scratch/fontconfig|" "$root/tools/fonts.conf.in" > "$scratch/fonts.conf"
export FONTCONFIG_FILE="$scratch/fonts.conf"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# An X server for whatever else asks for $DISPLAY: a display number of its own, stopped on exit. Tests
# labelled x11 each start one of their own (tools/with_display.sh), so that they run side by side.
xvfb_start "$scratch"

stage "run tests"
# Many tests spend part of their time waiting (for a window, a server, a child process to answer), so
# one more runs at a time than there are jobs: on two cores the run took 8:09 instead of 9:35, the cores
# busy 96% of the time instead of 86%.
ctest --test-dir "$build/test" --output-on-failure --no-tests=error -j "$((jobs + 1))" "$@"
