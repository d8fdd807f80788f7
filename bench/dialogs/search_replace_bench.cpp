// Replace-all of 100,000 occurrences in a 10 MB text. Reference: pcre2_substitute with
// PCRE2_SUBSTITUTE_GLOBAL on the same text, into a buffer of the right size.

#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/dialogs/text/search_spec.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <string>

namespace {

// Compares SearchSpec's plain and regex replace-all with PCRE2's own substitution on one shared
// subject. Each of the 100,000 blocks is 94 dots plus "needle", 100 bytes, so the text is exactly
// 10,000,000 bytes. It is built on the first call and then only copied, and every benchmark checks
// its replacement count.
const std::string& subject()
{
    static const std::string text = [] {
        std::string s;
        s.reserve(10'000'000);
        const std::string filler(94, '.');
        for (int i = 0; i < 100'000; ++i) {
            s += filler;
            s += "needle";
        }
        return s;
    }();
    return text;
}

void replace_all_with_spec(benchmark::State& state, int32_t mode, const char* find)
{
    SearchSpec spec;
    spec.advanced_mode = mode;
    spec.case_sensitive = true;
    spec.replace = true;
    spec.replace_all = true;
    spec.search_text_set_cstr(find);
    spec.replacement_set_cstr("thread!");
    for (auto _ : state) {
        // A fresh copy for each pass, so that every pass starts with all 100,000 occurrences and
        // from position 0.
        String text;
        text.assign_bytes(subject().data(), int32_t(subject().size()));
        int32_t position = 0;
        spec.string_execute(text, &position, 1252, nullptr);
        benchmark::DoNotOptimize(text.data());
        if (spec.replaced_count != 100'000)
            state.SkipWithError("wrong count");
    }
}

void BM_SearchSpecPlainReplaceAll(benchmark::State& state)
{
    replace_all_with_spec(state, SEARCH_PLAIN, "needle");
}
void BM_SearchSpecRegexReplaceAll(benchmark::State& state)
{
    // e+ takes both letters e of "needle", so this finds the same places as the plain search.
    replace_all_with_spec(state, SEARCH_REGEX, "ne+dle");
}

void BM_Pcre2SubstituteGlobal(benchmark::State& state)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>("ne+dle"), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    // Each replacement adds one byte, so the result needs 10,100,000 bytes and a terminator; the
    // buffer has 10,625,000.
    std::string output(subject().size() + subject().size() / 16, '\0');
    for (auto _ : state) {
        // The same copy of the subject the engine makes.
        std::string text = subject();
        // Holds the capacity on entry and the result's length on return, so it must be set again
        // in each pass: a leftover 10,100,000 would leave no room for the terminator.
        PCRE2_SIZE length = output.size();
        const int count = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
            PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>("thread!"),
            PCRE2_ZERO_TERMINATED, reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
        benchmark::DoNotOptimize(output.data());
        // A negative count is a PCRE2 error, so this one test catches failures too.
        if (count != 100'000)
            state.SkipWithError("wrong count");
    }
    pcre2_code_free(code);
}

} // namespace

// In a full run this goes first and calls subject() before its loop, which keeps building the text
// out of the timed code.
BENCHMARK(BM_Pcre2SubstituteGlobal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSpecRegexReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSpecPlainReplaceAll)->Unit(benchmark::kMillisecond);
