# Build settings and helper functions shared by every folder.
#
#   cv_library(NAME SOURCES ... [PUBLIC libs] [PRIVATE libs])   one static library per source folder
#   cv_test(NAME LABELS ... LIBS ... [TSAN] [CASES ...])         tests/<folder>/NAME.cpp, one executable;
#                                                                the label x11 runs it on an X server of its own;
#                                                                TSAN: also run from the ThreadSanitizer tree;
#                                                                CASES: long tests run as ctest tests of their own
#   cv_fuzz(NAME LIBS ... [SEEDS dir])                           tests/<folder>/NAME.cpp, a fuzz target (libFuzzer in
#                                                                the clang tree, our own driver in the test tree)
#   cv_bench(NAME LIBS ...)                                      bench/NAME.cpp, a Google Benchmark program

set(CV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TEMBROLA_FUZZ_BUILD)
  # g++ 12 at -O3 reports out-of-bounds and overlapping copies it cannot rule out on paths that never run (block copies
  # after a checked reallocation); left on, they would fail optimised builds over correct code.
  list(APPEND CV_WARNINGS -Werror -Wno-stringop-overflow -Wno-restrict)
endif()

# The sanitizer, thread and fuzz trees are for finding faults, not for stepping through: line tables are
# all their reports need, and full debug information would double what each object and executable
# carries (TEMBROLA_DEBUG_INFO=-g brings it back). Their many test executables link with lld where it is
# installed, several times faster than the default linker.
set(TEMBROLA_DEBUG_INFO "-g1" CACHE STRING "Debug information of the sanitizer, thread and fuzz trees")
if(TEMBROLA_SANITIZE OR TEMBROLA_TSAN OR TEMBROLA_FUZZ_BUILD)
  add_compile_options(${TEMBROLA_DEBUG_INFO})
  find_program(CV_LLD NAMES ld.lld ld.lld-14)
  option(TEMBROLA_LLD "Link the sanitizer, thread and fuzz trees with lld" ON)
  if(TEMBROLA_LLD AND CV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The undefined-behaviour checks include the integer ones; float-cast-overflow (a double too large for
# the integer it is converted to) is not part of "undefined" and is asked for by name. The libraries are
# optimised at -Og: every check is instrumented as at -O1, the code keeps the optimisations that do not
# get in a debugger's way, and it compiles in less than half the time (the libraries' compile was over
# half of the tree's build) while the suite under it runs no slower.
if(TEMBROLA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -Og)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Each String records whether it holds narrow or UTF-16 text, and reading it as the other form ends the
  # program (framework/core/string.h, text forms). Only this tree pays for the records.
  add_compile_definitions(CV_TEXT_FORMS)
endif()

# The optimised trees link only the shared libraries whose symbols a program or library uses, with the
# linker's optimised symbol tables; the checked trees keep their plain links.
if(NOT TEMBROLA_SANITIZE AND NOT TEMBROLA_TSAN AND NOT TEMBROLA_FUZZ_BUILD)
  add_link_options(-Wl,--as-needed -Wl,-O1 -Wl,-z,pack-relative-relocs)
endif()

if(TEMBROLA_TSAN)
  # The thread tests' own tree: everything they link is built under ThreadSanitizer too.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_custom_target(tsan_all)
endif()

if(TEMBROLA_FUZZ_BUILD)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  add_custom_target(fuzz_all)
endif()

if(TEMBROLA_TESTS AND NOT TEMBROLA_FUZZ_BUILD)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

if(TEMBROLA_BENCH AND NOT TEMBROLA_FUZZ_BUILD)
  find_package(benchmark REQUIRED)
endif()

option(TEMBROLA_UNITY "Compile each library's sources in batches (unity build)" ON)
set(TEMBROLA_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
include(UnitySeparate)
# Once every folder is read, the files listed in cmake/UnitySeparate.cmake leave their batches
# (whichever library holds them, and whether cv_library or a later target_sources added them).
function(cv_unity_separate)
  get_property(libraries GLOBAL PROPERTY CV_UNITY_LIBRARIES)
  if(NOT libraries)
    return()
  endif()
  list(TRANSFORM CV_UNITY_SEPARATE PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE paths)
  set_source_files_properties(${paths} TARGET_DIRECTORY ${libraries} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
if(TEMBROLA_UNITY)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cv_unity_separate)
endif()

# The sanitizer test tree links its libraries as shared objects: its test, fuzz and benchmark programs
# then each carry their own code alone, instead of a static copy of the framework of some 50 MB each, and
# link in a fraction of the time.
option(TEMBROLA_SHARED_LIBRARIES "Build the libraries as shared objects (the sanitizer test tree's default)" ${TEMBROLA_SANITIZE})
set(CV_LIBRARY_TYPE STATIC)
if(TEMBROLA_SHARED_LIBRARIES AND NOT TEMBROLA_FUZZ_BUILD)
  set(CV_LIBRARY_TYPE SHARED)
endif()

# A precompiled header that several targets reuse: made once per tree by a target of its own, compiled
# with the options, macros and libraries of the targets that reuse it (a precompiled header serves only
# compiles with the same ones); PIC for position-independent ones.
function(cv_shared_header pch target)
  cmake_parse_arguments(ARG "PIC" "SOURCE" "OPTIONS;DEFINITIONS;LIBS;HEADERS" ${ARGN})
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${ARG_SOURCE})
    target_compile_options(${pch} PRIVATE ${ARG_OPTIONS})
    target_compile_definitions(${pch} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${pch} PRIVATE ${ARG_LIBS})
    if(ARG_PIC)
      set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    target_precompile_headers(${pch} PRIVATE ${ARG_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# In the sanitizer, thread and clang trees every library's sources (and the clang tree's fuzz targets)
# start with the standard headers most of them use, parsed once per tree into one precompiled header.
# Under g++ it saves about a fourteenth of the libraries' compile (a batch parses a fifth faster, but each
# compile pays for loading the header, and a larger header costs more than it saves); under clang, whose
# front end alone is the clang check, two fifths. The optimised trees compile each source with its own
# includes alone, so a source that forgets one of those headers still fails to compile there.
option(TEMBROLA_LIBRARY_PCH "Compile the checked trees' libraries (and the test tree's benchmarks) with shared precompiled headers" ON)
function(cv_library_precompiled target)
  if(NOT TEMBROLA_LIBRARY_PCH OR NOT (TEMBROLA_SANITIZE OR TEMBROLA_TSAN OR TEMBROLA_FUZZ_BUILD))
    return()
  endif()
  set(pic "")
  if(CV_LIBRARY_TYPE STREQUAL "SHARED")
    set(pic PIC)
  endif()
  cv_shared_header(cv_library_pch ${target} ${pic} SOURCE ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp
    OPTIONS ${CV_WARNINGS}
    HEADERS <algorithm> <atomic> <cerrno> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
            <map> <memory> <mutex> <optional> <string> <string_view> <vector> <unistd.h>)
endfunction()

function(cv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} ${CV_LIBRARY_TYPE} ${ARG_SOURCES})
  cv_library_precompiled(${name})
  set_property(GLOBAL APPEND PROPERTY CV_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${CV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(TEMBROLA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TEMBROLA_UNITY_BATCH})
    set_property(GLOBAL APPEND PROPERTY CV_UNITY_LIBRARIES ${name})
  endif()
  cv_lazy_archive(${name})
endfunction()

# The compile options of test files. The code under test is checked by every sanitizer; the test
# files themselves, large tables of assertions, are compiled unoptimised (half the time) and under the
# address checks alone (the undefined-behaviour checks would add a third to their compile time).
set(CV_TEST_OPTIONS "")
if(NOT TEMBROLA_TSAN)
  # A test file compiled in a batch is an included file to the compiler, which then warns of its
  # classes deriving from file-local ones as it would for a header's; each is still compiled once.
  set(CV_TEST_OPTIONS ${CV_WARNINGS} -Wno-subobject-linkage)
endif()
if(TEMBROLA_SANITIZE)
  list(APPEND CV_TEST_OPTIONS -O0 -fno-sanitize=undefined,float-cast-overflow)
  # Their address checks are calls into the sanitizer's runtime (__asan_load4 and the like) instead of
  # the same check written out inline at every load and store: the same checks and reports, in objects an
  # eighth smaller that compile faster. (The libraries keep theirs inline: the code the tests spend their
  # time in runs slower with calls.) TEMBROLA_ASAN_CALLS=OFF writes them out inline here too.
  option(TEMBROLA_ASAN_CALLS "Compile the test files' address checks as calls" ON)
  if(TEMBROLA_ASAN_CALLS)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      list(APPEND CV_TEST_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      list(APPEND CV_TEST_OPTIONS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
    endif()
  endif()
endif()

# Every test file starts with GoogleTest and the standard headers most of them use, parsed once per tree
# into a precompiled header that all test files reuse (parsing them was half of each file's compile time).
# A precompiled header only serves files compiled with the same options and macros, so each test file is
# compiled with the same ones: the test options and the thread macro that most libraries bring.
option(TEMBROLA_TEST_PCH "Compile the test files with one shared precompiled header" ON)
set(CV_TEST_DEFINITIONS _REENTRANT)
function(cv_test_precompiled target)
  if(NOT TEMBROLA_TEST_PCH OR TEMBROLA_TSAN)
    return()
  endif()
  target_compile_definitions(${target} PRIVATE ${CV_TEST_DEFINITIONS})
  cv_shared_header(cv_test_pch ${target} SOURCE ${CMAKE_SOURCE_DIR}/tests/support/precompiled.cpp
    OPTIONS ${CV_TEST_OPTIONS} DEFINITIONS ${CV_TEST_DEFINITIONS} LIBS GTest::gtest GTest::gmock
    HEADERS <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
            <functional> <map> <memory> <set> <sstream> <string> <thread> <vector>)
endfunction()

# A helper source that several test executables share (a test server, a screen reader) is compiled
# once, into an object library of its own named after its path, and linked whole into each of them.
function(cv_test_sources out)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  set(targets "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
    string(MAKE_C_IDENTIFIER "cvt_${rel}" target)
    if(NOT TARGET ${target})
      add_library(${target} OBJECT ${path})
      target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
      target_compile_options(${target} PRIVATE ${CV_TEST_OPTIONS})
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
      cv_test_precompiled(${target})
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The test files of one folder that link the same libraries and helper sources are compiled as one
# program, in batches of several files per compile (parsing GoogleTest and the standard headers once per
# batch instead of once per file; each test file keeps its names in a namespace of its own for this).
# ctest still runs every test file as a test of its own, in its own process: the program's main
# (tests/support/test_main.cpp) runs only the tests of the file named by --test_file. ALONE keeps a
# test file a program of its own (one that other targets name, or with compile definitions of its own);
# TEMBROLA_TEST_UNITY=OFF does so for all.
option(TEMBROLA_TEST_UNITY "Compile the test files of a folder as one program, in batches" ON)
set(TEMBROLA_TEST_UNITY_BATCH 16 CACHE STRING "Test files per unity batch")
function(cv_test_program out name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder)
  # (A list of several libraries or sources holds semicolons, which would make it several items of
  # the list of keys, and a file that names several would then never find the program it shares.)
  set(key "${ARG_LIBS}|${ARG_SOURCES}")
  string(REPLACE ";" "," key "${key}")
  get_directory_property(keys CV_TEST_PROGRAM_KEYS)
  list(FIND keys "${key}" index)
  if(index EQUAL -1)
    list(LENGTH keys index)
    list(APPEND keys "${key}")
    set_directory_properties(PROPERTIES CV_TEST_PROGRAM_KEYS "${keys}")
  endif()
  set(program ${folder}_tests)
  if(index GREATER 0)
    math(EXPR number "${index} + 1")
    set(program ${folder}_tests_${number})
  endif()
  if(NOT TARGET ${program})
    if(NOT TARGET cv_test_main)
      add_library(cv_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
      target_compile_options(cv_test_main PRIVATE ${CV_TEST_OPTIONS})
      target_link_libraries(cv_test_main PRIVATE GTest::gtest)
    endif()
    cv_test_sources(shared LIBS ${ARG_LIBS} SOURCES ${ARG_SOURCES})
    add_executable(${program})
    target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${program} PRIVATE cv_test_main ${shared} ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_options(${program} PRIVATE ${CV_TEST_OPTIONS})
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TEMBROLA_TEST_UNITY_BATCH})
    set_property(GLOBAL APPEND PROPERTY CV_UNITY_LIBRARIES ${program})
    cv_test_precompiled(${program})
    # In the optimised trees the tests bind the libraries as the program does.
    if(CV_LIBRARY_TYPE STREQUAL "STATIC")
      cv_lazy_libraries(${program})
    endif()
  endif()
  target_sources(${program} PRIVATE ${name}.cpp)
  # Xlib's macros and type names (None, Status, Window, Region) would change the files after it in
  # a batch: a test file that includes it is compiled on its own.
  file(STRINGS ${name}.cpp x11 REGEX "#include [<\"](X11/|framework/os/x11/|tests/os/x11_test_support.h)")
  if(x11)
    set_source_files_properties(${name}.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set(${out} ${program} PARENT_SCOPE)
endfunction()

# Runs a test on an X server, HOME and XDG folders of its own (tools/with_display.sh).
set(CV_WITH_DISPLAY bash ${CMAKE_SOURCE_DIR}/tools/with_display.sh)

# A test from tests/<folder>/<name>.cpp; ctest runs its tests as one test named NAME, with the given
# labels. A test that hangs ends as a failure after five minutes instead of holding the run.
function(cv_test name)
  if(NOT TEMBROLA_TESTS OR TEMBROLA_FUZZ_BUILD)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN;ALONE" "" "LABELS;LIBS;SOURCES;CASES" ${ARGN})
  if(TEMBROLA_TSAN AND NOT ARG_TSAN)
    # The ThreadSanitizer tree builds the thread tests alone; the test tree runs them (tsan.NAME).
    return()
  endif()
  if(TEMBROLA_TEST_UNITY AND NOT TEMBROLA_TSAN AND NOT ARG_ALONE)
    cv_test_program(program ${name} LIBS ${ARG_LIBS} SOURCES ${ARG_SOURCES})
    file(RELATIVE_PATH file ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    set(command ${program} --test_file=${file})
  else()
    cv_test_sources(shared LIBS ${ARG_LIBS} SOURCES ${ARG_SOURCES})
    add_executable(${name} ${name}.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${shared} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TEMBROLA_TSAN)
      add_dependencies(tsan_all ${name})
      return()
    endif()
    target_compile_options(${name} PRIVATE ${CV_TEST_OPTIONS})
    cv_test_precompiled(${name})
    set(command ${name})
  endif()
  # A test on an X server moves the pointer, the focus and the clipboard: each gets a server of its own.
  set(display "")
  if("x11" IN_LIST ARG_LABELS)
    set(display ${CV_WITH_DISPLAY})
  endif()
  list(POP_FRONT command target)
  # CASES (of an ALONE program) names long tests that ctest runs each as a test of its own (NAME.CASE),
  # side by side with the rest of the program's tests (NAME).
  set(rest "")
  if(ARG_CASES)
    list(JOIN ARG_CASES ":" listed)
    set(rest --gtest_filter=-${listed})
  endif()
  # A test named in CV_TEST_COSTS (tests/CMakeLists.txt) is started early; its long cases as well.
  set(cost 0)
  foreach(entry IN LISTS CV_TEST_COSTS)
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${display} $<TARGET_FILE:${target}> ${command} ${rest})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300 COST ${cost})
  foreach(case IN LISTS ARG_CASES)
    add_test(NAME ${name}.${case} COMMAND ${display} $<TARGET_FILE:${target}> ${command} --gtest_filter=${case})
    set_tests_properties(${name}.${case} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300 COST ${cost})
  endforeach()
  if(ARG_TSAN AND TEMBROLA_TSAN_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME tsan.${name} COMMAND ${display} ${TEMBROLA_TSAN_DIR}/${rel}/${name})
    set_tests_properties(tsan.${name} PROPERTIES LABELS "${ARG_LABELS};tsan" TIMEOUT 300)
  endif()
endfunction()

# A fuzz target from tests/<folder>/<name>.cpp, run by ctest for TEMBROLA_FUZZ_SECONDS on the seeds in
# SEEDS (default tests/fuzz_seeds/<name>): from the clang tree's libFuzzer build when TEMBROLA_FUZZ_DIR
# names one, else built in the sanitizer test tree itself with our own driver.
function(cv_fuzz name)
  cmake_parse_arguments(ARG "" "SEEDS" "LIBS" ${ARGN})
  if(NOT ARG_SEEDS)
    set(ARG_SEEDS ${CMAKE_SOURCE_DIR}/tests/fuzz_seeds/${name})
  endif()
  if(TEMBROLA_FUZZ_BUILD)
    add_executable(${name} ${name}.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    cv_library_precompiled(${name})
    add_dependencies(fuzz_all ${name})
  elseif(TEMBROLA_TESTS AND TEMBROLA_FUZZ_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME fuzz.${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/run_fuzz.sh ${TEMBROLA_FUZZ_DIR}/${rel}/${name}
              ${ARG_SEEDS} ${TEMBROLA_FUZZ_SECONDS})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  elseif(TEMBROLA_TESTS AND TEMBROLA_SANITIZE AND TEMBROLA_FUZZ_TARGETS)
    # Without a libFuzzer tree the target is built here, on the test tree's libraries, with a driver
    # of our own that runs the seeds and inputs made from them (tests/support/fuzz_driver.cpp).
    if(NOT TARGET cv_fuzz_driver)
      add_library(cv_fuzz_driver OBJECT ${CMAKE_SOURCE_DIR}/tests/support/fuzz_driver.cpp)
      target_compile_options(cv_fuzz_driver PRIVATE ${CV_TEST_OPTIONS})
    endif()
    add_executable(${name} ${name}.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${CV_TEST_OPTIONS})
    target_link_libraries(${name} PRIVATE cv_fuzz_driver ${ARG_LIBS})
    add_test(NAME fuzz.${name} COMMAND ${name} -seconds=${TEMBROLA_FUZZ_SECONDS} ${ARG_SEEDS})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# The test tree's benchmarks start with Google Benchmark and the standard headers in one precompiled
# header of their own (their options are not the libraries'): a third of each one's compile.
function(cv_bench_precompiled target)
  if(NOT TEMBROLA_LIBRARY_PCH)
    return()
  endif()
  cv_shared_header(cv_bench_pch ${target} SOURCE ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp
    OPTIONS ${CV_WARNINGS} -Og -fno-sanitize=all LIBS benchmark::benchmark
    HEADERS <benchmark/benchmark.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
            <functional> <memory> <string> <vector>)
endfunction()

# A Google Benchmark program from bench/<name>.cpp.
function(cv_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  # One main() for every program (bench/bench_main.h): a benchmark whose check fails ends it with 1. A program
  # with a main() of its own calls bench_main and never links this one.
  if(NOT TARGET cv_bench_main)
    add_library(cv_bench_main STATIC ${CMAKE_SOURCE_DIR}/bench/bench_main.cpp)
    target_include_directories(cv_bench_main PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(cv_bench_main PRIVATE ${CV_WARNINGS})
    target_link_libraries(cv_bench_main PRIVATE benchmark::benchmark)
    if(TEMBROLA_SANITIZE)
      target_compile_options(cv_bench_main PRIVATE -Og -fno-sanitize=all)
    endif()
  endif()
  add_executable(${name} ${name}.cpp ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${CV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark cv_bench_main)
  if(TEMBROLA_SANITIZE)
    # The test tree runs each benchmark once to show it still works; they are measured in a release tree
    # of their own. Their own code (reference loops included) is compiled lightly optimised and unchecked,
    # so that the run costs seconds, while the libraries under them keep every check (-Og compiles in a
    # fraction of -O2's time; no figure is read from this tree).
    target_compile_options(${name} PRIVATE -Og -fno-sanitize=all)
    cv_bench_precompiled(${name})
  endif()
  if(TEMBROLA_TESTS)
    # One run of every benchmark with the smallest time and, through TEMBROLA_BENCH_SMOKE (bench/bench_smoke.h),
    # small fixtures: the label bench. A benchmark that opens a window gets an X server of its own.
    set(display "")
    set(labels bench)
    if(ARG_SOURCES MATCHES "x11_bench_display")
      set(display ${CV_WITH_DISPLAY})
      list(APPEND labels x11)
    endif()
    add_test(NAME bench.${name} COMMAND ${display} $<TARGET_FILE:${name}> --benchmark_min_time=0.0001
                                        --benchmark_repetitions=1)
    # A benchmark that stops with an error ends its program with 1, which fails the run.
    set_tests_properties(bench.${name} PROPERTIES LABELS "${labels}" ENVIRONMENT TEMBROLA_BENCH_SMOKE=1 TIMEOUT 300)
  endif()
endfunction()

# The shared libraries an optimised program loads at their first use instead of at its start
# (framework/os/lazy_binding.h): every function of theirs that the program's libraries call gets a stub
# in the program, written by tools/lazy_stubs.py once the libraries are built, and --as-needed then drops
# the library from the program's needed ones. A library whose data the program uses keeps no stubs and
# stays needed. The C++ runtime, the C library and libunwind (which the crash handler calls inside its
# signal handler, where nothing may be loaded) are not among them.
set(CV_LAZY_LIBRARIES X11 Xext Xtst Xrandr Xfixes xkbcommon cairo pixman-1 fontconfig freetype harfbuzz asound
    icuuc pcre2-8 pcre2-16 z idn2 minizip FLAC tag mp3lame)
# The sanitizer test tree binds them so too, so that its runs of the program (the journeys, the app's
# window tests) go through the binding as the shipped program's do: its libraries are shared objects
# there, each needing its own libraries when it is loaded, so its programs are linked from archives of
# the same objects (cv_lazy_archive), as the optimised trees link theirs.
set(CV_LAZY_BINDING OFF)
if(NOT TEMBROLA_TSAN AND NOT TEMBROLA_FUZZ_BUILD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CV_LAZY_BINDING ON)
endif()
find_package(Python3 COMPONENTS Interpreter)

function(cv_lazy_libraries target)
  if(NOT CV_LAZY_BINDING OR NOT Python3_FOUND)
    return()
  endif()
  # The stubs are written once every library of the tree is known (at the end of this folder).
  # (A deferred call reads its variables when it runs: the name is put into its text now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL cv_lazy_program_stubs [[${target}]])")
endfunction()

function(cv_lazy_program_stubs target)
  get_property(libraries GLOBAL PROPERTY CV_LIBRARIES)
  set(archives "")
  foreach(library IN LISTS libraries)
    if(TARGET ${library}_archive)
      list(APPEND archives $<TARGET_FILE:${library}_archive>)
    else()
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND archives $<TARGET_FILE:${library}>)
      endif()
    endif()
  endforeach()
  if(CV_LIBRARY_TYPE STREQUAL "SHARED")
    get_target_property(linked ${target} LINK_LIBRARIES)
    cv_lazy_archive_names(linked ${linked})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${linked})
    # Such a program carries every library's sanitizer data, about 70 MB of pointers (a record for each
    # check): as a position-independent program it has them relocated at each start, which wrote every
    # page of them and took half of its start (0.45 s of CPU against 0.21 s). The tests start it a
    # hundred and more times; the shipped program stays position-independent.
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # (The optimised trees link so throughout.)
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  cv_lazy_stubs(${target} LIBRARIES ${CV_LAZY_LIBRARIES} ARCHIVES ${archives})
endfunction()

# In a tree of shared libraries, an archive of each library's objects (NAME_archive), built only for the
# programs that bind at first use; it links what the library links, each of our libraries as its archive.
# A thin archive: it names the library's objects instead of holding copies. A library of headers alone
# (an interface library) gets an interface library that links the archives.
function(cv_lazy_archive name)
  if(NOT CV_LAZY_BINDING OR NOT CV_LIBRARY_TYPE STREQUAL "SHARED")
    return()
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    add_library(${name}_archive INTERFACE)
  else()
    add_library(${name}_archive STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}>)
    set_target_properties(${name}_archive PROPERTIES LINKER_LANGUAGE CXX STATIC_LIBRARY_OPTIONS --thin)
  endif()
  # Its links are read once this folder has given the library all of its own.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL cv_lazy_archive_links [[${name}]])")
endfunction()

function(cv_lazy_archive_links name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(linked ${name} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(linked ${name} LINK_LIBRARIES)
  endif()
  if(linked)
    cv_lazy_archive_names(linked ${linked})
    target_link_libraries(${name}_archive INTERFACE ${linked})
  endif()
  # What the library asks of the code that uses it.
  foreach(property IN ITEMS INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                            COMPILE_FEATURES LINK_OPTIONS)
    get_target_property(value ${name} INTERFACE_${property})
    if(value)
      set_property(TARGET ${name}_archive APPEND PROPERTY INTERFACE_${property} ${value})
    endif()
  endforeach()
endfunction()

# The list with each of our shared libraries named by its archive. A library of a later folder has none
# yet: each plain name is looked up once every folder is read.
function(cv_lazy_archive_names out)
  set(names "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^[A-Za-z0-9_.+]+(::[A-Za-z0-9_.+]+)?$")
      list(APPEND names "$<IF:$<TARGET_EXISTS:${item}_archive>,${item}_archive,${item}>")
    else()
      list(APPEND names ${item})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# cv_lazy_stubs(TARGET LIBRARIES names... ARCHIVES files... | SYMBOLS names... [ABSENT file:function])
# Links into TARGET the stubs of the functions of those libraries (-lNAME) that the archives call (or the
# symbols named), and the binder. ABSENT adds a stub of a library that is not installed, for the tests.
function(cv_lazy_stubs target)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;ARCHIVES;SYMBOLS;ABSENT" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_lazy_stubs.cpp)
  set(inputs "")
  if(ARG_ARCHIVES)
    list(APPEND inputs --archives ${ARG_ARCHIVES})
  endif()
  if(ARG_SYMBOLS)
    list(APPEND inputs --symbols ${ARG_SYMBOLS})
  endif()
  if(ARG_ABSENT)
    list(APPEND inputs --absent ${ARG_ABSENT})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/lazy_stubs.py ${output} --compiler ${CMAKE_C_COMPILER}
            --nm ${CMAKE_NM} --readelf ${CMAKE_READELF}
            --libraries ${ARG_LIBRARIES} ${inputs}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/lazy_stubs.py ${ARG_ARCHIVES}
    COMMENT "Writing the stubs of ${target}'s libraries loaded at first use"
    VERBATIM)
  target_sources(${target} PRIVATE ${output} ${CMAKE_SOURCE_DIR}/framework/os/lazy_binding.cpp)
  # Neither source takes a test program's precompiled header (GoogleTest's) or joins a unity batch.
  set_source_files_properties(${output} ${CMAKE_SOURCE_DIR}/framework/os/lazy_binding.cpp PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
