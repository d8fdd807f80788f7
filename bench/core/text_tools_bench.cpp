// Text search and find-and-replace over a 10 MB text, against their references:
//   find of a pattern that occurs once, at the end (exact, case-insensitive, whole word), against glibc's
//   memmem scanning the same bytes;
//   replace-all of 100,000 hits (growing and shrinking replacements), against a hand-written single
//   pass over std::string (target: linear, within 3 times the reference);
//   removal of duplicate lines from a playlist-sized text (linear in the number of lines).

#include "bench/bench_smoke.h"
#include "framework/core/find_replace.h"
#include "framework/core/string.h"
#include "framework/core/text_search.h"

#include <benchmark/benchmark.h>
#include <cctype>
#include <cstring>
#include <random>
#include <string>

namespace {

// Times searching, replacing and duplicate-line removal on String against memmem and a
// hand-written replace loop. One generated text, built on first use and then only read, serves the
// search and replace benchmarks: "Zebra" is spread through it as the word to replace, and the
// search needles stand in its last 41 bytes, so a search has to cross the whole text. The small
// benchmark functions only choose a pattern or replacement and hand it to find_with,
// reference_replace or our_replace, which hold the timed loops.
constexpr size_t TEXT_BYTES = 10 * 1024 * 1024;
constexpr int HITS = 100'000;

// Words of song-table text, one hit word spread evenly, and the needle once at the very end.
const std::string& base_text()
{
    static const std::string text = [] {
        static const char* words[] = { "Artist", "Album", "track", "Title", "live", "remix", "the", "of",
            "and", "Song", "night", "music", "01", "mp3", "flac", "C:\\Music" };
        // The seed is fixed and the standard defines the output of mt19937, so the text is the
        // same in every run.
        std::mt19937 random(42);
        std::string t;
        t.reserve(TEXT_BYTES + 64);
        // The integer division gives 104, so a hit word falls due every 104 bytes, the first at
        // byte 52. The due point moves by this fixed step and not from the current size, so a late
        // hit does not push back the ones after it.
        const size_t hit_every = TEXT_BYTES / HITS;
        size_t next_hit = hit_every / 2;
        while (t.size() < TEXT_BYTES - 32) {
            if (t.size() >= next_hit) {
                t += "Zebra ";
                next_hit += hit_every;
                continue;
            }
            // The 16 has to match the number of entries in words.
            t += words[random() % 16];
            t += (random() % 12 == 0) ? "\r\n" : " ";
        }
        // The order matters to find_with: the plain "Needle" comes before "needle-in-haystack",
        // and "Songs" appears nowhere earlier because each "Song" above is followed by a space or
        // a line break.
        t += " Songs Needle Haystack needle-in-haystack";
        return t;
    }();
    return text;
}

String make(const std::string& text)
{
    String s;
    s.assign_bytes(text.data(), static_cast<int32_t>(text.size()));
    return s;
}

void BM_MemmemFind(benchmark::State& state)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        const void* p = memmem(text.data(), text.size(), "needle-in-haystack", 18);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The expected position is worked out from the text itself before timing starts, and every result
// is compared with it, so a fast but wrong search is reported as an error.
void find_with(benchmark::State& state, const char* pattern, FindFlags flags)
{
    const String text = make(base_text());
    // Each needle occurs once, at the end; the case-insensitive rows spell it in another case.
    std::string needle(pattern);
    for (char& c : needle)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string tail = base_text().substr(base_text().size() - 48);
    std::string folded = tail;
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Pattern and tail are both lowered, so one lookup serves exact and case-insensitive runs. The
    // last 48 bytes hold 7 bytes of filler and the 41-byte ending: "Songs" is found at 8, giving
    // size - 40, and "needle-in-haystack" at 30, giving size - 18.
    const int32_t expected = static_cast<int32_t>(base_text().size() - 48 + folded.find(needle));
    for (auto _ : state) {
        const int32_t at = text.find(pattern, 0, flags);
        if (at != expected)
            state.SkipWithError("wrong position");
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base_text().size()));
}

void BM_FindExact(benchmark::State& state)
{
    find_with(state, "needle-in-haystack", 0);
}

void BM_FindNocase(benchmark::State& state)
{
    find_with(state, "NEEDLE-in-HAYSTACK", FIND_NOCASE);
}

void BM_FindWholeWord(benchmark::State& state)
{
    find_with(state, "needle-in-haystack", FIND_WHOLE_WORD);
}

// Letters only, and the bytes of "Songs" are common in the text: many candidates to reject.
void BM_MemmemFindCommon(benchmark::State& state)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        const void* p = memmem(text.data(), text.size(), "Songs", 5);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The filler word "Song" agrees with the pattern for four letters and fails at the fifth, which
// makes for many near misses.
void BM_FindCommonExact(benchmark::State& state)
{
    find_with(state, "Songs", 0);
}

void BM_FindCommonNocase(benchmark::State& state)
{
    find_with(state, "sONGS", FIND_NOCASE);
}

void BM_FindCommonWholeWord(benchmark::State& state)
{
    find_with(state, "Songs", FIND_WHOLE_WORD);
}

// Letters only: the scan has no rare punctuation to look for.
void BM_MemmemFindLetters(benchmark::State& state)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        const void* p = memmem(text.data(), text.size(), "Needle Haystack", 15);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FindLettersExact(benchmark::State& state)
{
    find_with(state, "Needle Haystack", 0);
}

void BM_FindLettersNocase(benchmark::State& state)
{
    find_with(state, "needle haystack", FIND_NOCASE);
}

void BM_FindLettersWholeWord(benchmark::State& state)
{
    find_with(state, "Needle", FIND_WHOLE_WORD);
}

// Each byte of the text becomes one 16-bit unit. The rate is still counted in bytes of the narrow
// text, so it reads as characters per second and compares directly with the narrow searches.
void BM_FindWide(benchmark::State& state)
{
    String text;
    text.assign_widened(base_text().data(), static_cast<int32_t>(base_text().size()));
    for (auto _ : state) {
        const int32_t at = text.find_wide(u"needle-in-haystack");
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base_text().size()));
}

// The reference: one pass that copies the text between hits and the replacement into a reserved string.
std::string replace_all_by_hand(
    const std::string& text, const std::string& find, const std::string& replacement)
{
    std::string out;
    // The comparison guards the unsigned subtraction: for "Z" in place of "Zebra", 1 - 5 would
    // wrap to a huge size. "Zebra crossing" adds 9 bytes a hit, so 900,000 are reserved on top.
    out.reserve(
        text.size() + (replacement.size() > find.size() ? HITS * (replacement.size() - find.size()) : 0));
    size_t read = 0;
    // The search goes on behind the hit in the source text, never in the output, so the "Zebra"
    // inside "Zebra crossing" is not replaced again. find must not be empty, or the position would
    // stop advancing.
    for (size_t p = text.find(find); p != std::string::npos; p = text.find(find, p + find.size())) {
        out.append(text, read, p - read);
        out += replacement;
        read = p + find.size();
    }
    // Copies what follows the last hit, or the whole text if there was none.
    out.append(text, read, std::string::npos);
    return out;
}

void reference_replace(benchmark::State& state, const char* replacement)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        std::string out = replace_all_by_hand(text, "Zebra", replacement);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * HITS);
}

// find_replace changes the String itself, so each round needs a fresh copy; otherwise the second
// round would work on text already replaced. The copy is made with the clock stopped.
void our_replace(benchmark::State& state, const char* replacement)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        state.PauseTiming();
        String s = make(text);
        state.ResumeTiming();
        const int32_t n = s.find_replace("Zebra", replacement);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * HITS);
}

void BM_HandReplaceGrow(benchmark::State& state)
{
    reference_replace(state, "Zebra crossing");
}

void BM_ReplaceAllGrow(benchmark::State& state)
{
    our_replace(state, "Zebra crossing");
}

void BM_HandReplaceShrink(benchmark::State& state)
{
    reference_replace(state, "Z");
}

void BM_ReplaceAllShrink(benchmark::State& state)
{
    our_replace(state, "Z");
}

// Both words have five bytes, so the text keeps its length and nothing behind a hit has to move.
void BM_ReplaceAllSameLength(benchmark::State& state)
{
    our_replace(state, "ZEBRA");
}

// Looks for the same hit words as the other replace benchmarks, but through a pattern, which shows
// what wildcard matching adds to the cost.
void BM_ReplaceAllWildcard(benchmark::State& state)
{
    const std::string& text = base_text();
    for (auto _ : state) {
        state.PauseTiming();
        String s = make(text);
        state.ResumeTiming();
        const int32_t n = s.find_replace("Zeb*a", "[*]", FIND_WILDCARD);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * HITS);
}

void BM_RemoveDuplicateLines(benchmark::State& state)
{
    // A playlist of state.range(0) lines, every tenth one a repeat.
    std::string playlist;
    for (int64_t i = 0; i < state.range(0); ++i)
        playlist += "C:\\Music\\Artist " + std::to_string(i % 10 == 9 ? i - 1 : i) + "\\Track.mp3\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        String s = make(playlist);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.remove_duplicate_lines());
    }
    // The number of lines, not of bytes, is the N against which the linear fit at the registration
    // is made.
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_MemmemFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNocase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemFindCommon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonNocase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemFindLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLettersExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLettersNocase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLettersWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandReplaceGrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllGrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandReplaceShrink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllShrink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllSameLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllWildcard)->Unit(benchmark::kMillisecond);
// Range steps by a factor of 8 unless told otherwise, giving 4,096, 32,768 and 262,144 lines. In a
// smoke run both ends are equal and only 4,096 is left.
BENCHMARK(BM_RemoveDuplicateLines)
    ->Range(1 << 12, bench_size(1 << 18, 1 << 12))
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
