// Spell checking a 100,000-word English text through the spelling module (the engine calls the
// editbox's spell check makes, misspelling after misspelling to the end) with the en_US dictionary.
// The reference is `hunspell -l -d en_US` on the same text, timed as a whole process: the benchmark
// "LoadAndCheck" does what it does (load the dictionary, list every misspelling), "Check" only the walk.
// With TEMBROLA_SPELL_TEXT set, the text is also written to that file for the reference command.

#include "bench/bench_smoke.h"
#include "framework/controls/vorlex_library.h"
#include "framework/persistence/ini_profile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Times how fast the spelling module walks a generated English text from one misspelling to the
// next. The text and the Setup object are each made once, on first use, and both benchmarks share
// them. Setup writes an ini file naming the dictionary into a temporary folder, points the library
// at that folder, loads module and dictionary, and keeps the outcome in ok. Each benchmark has to
// look at ok before its loop, because the walk needs a loaded dictionary. One benchmark repeats
// only the walk, the other reloads the dictionary before each walk.
const int WORDS = bench_size(100'000, 1'000);

constexpr const char* VOCABULARY[] = {
    "the",
    "music",
    "library",
    "holds",
    "every",
    "song",
    "with",
    "its",
    "rating",
    "and",
    "a",
    "list",
    "of",
    "albums",
    "that",
    "people",
    "play",
    "at",
    "home",
    "or",
    "in",
    "party",
    "where",
    "they",
    "choose",
    "random",
    "playlists",
    "favour",
    "higher",
    "rated",
    "fresher",
    "songs",
    "while",
    "keeping",
    "artists",
    "from",
    "coming",
    "back",
    "too",
    "soon",
    "announcements",
    "are",
    "mixed",
    "chosen",
    "rate",
    "player",
    "window",
    "receives",
    "keystrokes",
    "through",
    "custom",
    "buttons",
    "copies",
    "network",
    "work",
    "as",
    "client",
    "server",
    "listening",
    "port",
    "commands",
    "volume",
    "report",
    "free",
    "disk",
    "space",
    "shut",
    "down",
    "reboot",
    "suspend",
    "hibernate",
    "after",
    "waking",
    "machine",
    "when",
    "asked",
    "statistics",
    "by",
    "artist",
    "album",
    "selecting",
    "deleting",
    "copying",
    "renaming",
    "moving",
    "multiplying",
    "ratings",
    "normalising",
    "file",
    "names",
    "printing",
    "importing",
    "stored",
    "inside",
    "project",
    "fresh",
    "audio",
    "tools",
    "rip",
    "compact",
    "discs",
    "convert",
    "edit",
    "tags",
    "analyse",
    "frame",
    "structure",
    "quiet",
    "evening",
    "friends",
    "dance",
    "until",
    "morning",
    "light",
    "shines",
    "through",
    "window",
    "again",
};
constexpr const char* MISSPELT[] = { "recieve", "occured", "seperate", "definately", "untill", "wierd",
    "acheive", "goverment", "tommorow", "neccessary" };

// A linear congruential generator with a fixed start value picks the words, so every run with the
// same WORDS checks the same text. The arithmetic is unsigned and wraps at 32 bits by definition.
std::string text_build()
{
    std::string text;
    uint32_t state = 12345;
    for (int i = 0; i < WORDS; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainders are taken.
        const uint32_t r = state >> 8;
        const char* word = r % 40 == 0 ? MISSPELT[r % 10] : VOCABULARY[r % std::size(VOCABULARY)];
        text += word;
        // The sentence end is tested first and wins where both rules apply: word 4 gets a comma,
        // word 11 a full stop and a line break, and word 59 (59 % 12 is 11, 59 % 5 is 4) the full
        // stop.
        text += (i % 12 == 11) ? ".\n" : (i % 5 == 4 ? ", " : " ");
    }
    return text;
}

const std::string& text()
{
    static const std::string t = text_build();
    return t;
}

struct Setup {
    Setup()
    {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char folder_template[] = "/tmp/tembrola-spell-bench.XXXXXX";
        folder = mkdtemp(folder_template);
        const String ini = String((folder + "/vorlex.ini").c_str());
        ini_write_int("Languages", "NumLanguages", 1, ini);
        ini_write_string("Languages", "Language0",
            "English (US):/usr/share/hunspell/en_US.aff;/usr/share/hunspell/en_US.dic", ini);
        // The ini file is complete before the library learns of its folder and before load() runs,
        // so the language entry is there when language_load(0) asks for it.
        vorlex_folder_set(String(folder.c_str()));
        vorlex_library_folder_set(String(VORLEX_MODULE_FOLDER));
        // The language is tried only if the module loaded, and a result of 0 counts as success. If
        // either step fails, ok is false and the benchmarks skip themselves with an error.
        ok = vorlex_library().load() && vorlex_library().language_load(0) == 0;
        if (const char* out = std::getenv("TEMBROLA_SPELL_TEXT")) {
            if (FILE* f = std::fopen(out, "wb")) {
                std::fwrite(text().data(), 1, text().size(), f);
                std::fclose(f);
            }
        }
    }
    ~Setup()
    {
        // The module is unloaded before the folder with its ini file goes. The error_code overload
        // keeps a failed removal from throwing out of the destructor.
        vorlex_library().unload();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    bool ok = false;
};

// The first call does all the loading. Both benchmarks make that call before their timed loop, so
// its cost stays out of the figures.
Setup& setup()
{
    static Setup s;
    return s;
}

int32_t misspellings_list()
{
    VorlexLibrary& library = vorlex_library();
    const std::string& t = text();
    int32_t position = 0;
    int32_t found = 0;
    for (;;) {
        // A length of zero or less ends the walk. Otherwise the position moves on by the length
        // found, so the next search starts further along and the same word is not counted twice.
        const int32_t length = library.misspelling_find(t.data(), int32_t(t.size()), position);
        if (length <= 0)
            break;
        ++found;
        position += length;
    }
    return found;
}

void Check(benchmark::State& state)
{
    if (!setup().ok) {
        state.SkipWithError("no spelling module or en_US dictionary");
        return;
    }
    int32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = misspellings_list());
    state.counters["misspellings"] = found;
}
BENCHMARK(Check)->Unit(benchmark::kMillisecond);

// The module stays loaded from Setup and only the dictionary is loaded again each round, so the
// gap between this figure and that of Check is the cost of language_load.
void LoadAndCheck(benchmark::State& state)
{
    if (!setup().ok) {
        state.SkipWithError("no spelling module or en_US dictionary");
        return;
    }
    int32_t found = 0;
    for (auto _ : state) {
        vorlex_library().language_load(0);
        benchmark::DoNotOptimize(found = misspellings_list());
    }
    state.counters["misspellings"] = found;
}
BENCHMARK(LoadAndCheck)->Unit(benchmark::kMillisecond);

} // namespace
