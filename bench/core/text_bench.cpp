// Text conversion and comparison against their references:
//   64 MB of mixed UTF-8 text to UTF-16 and back, ours against glibc's iconv (target: at least as fast);
//   1e6 case-insensitive comparisons of UTF-16 pairs, ours against a loop of ICU's u_strcasecmp;
//   the letter test and both simple case mappings of single units (char_class.h, from the program's own
//   tables) against the same answers from ICU's u_isalpha, u_tolower and u_toupper: argument 0 every unit
//   of the Basic Multilingual Plane, argument 1 the units of the song-library text.

#include "bench/bench_smoke.h"
#include "framework/core/c_string.h"
#include "framework/core/char_class.h"
#include "framework/core/code_page.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <random>
#include <string>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <vector>

namespace {

const size_t MIXED_TEXT_BYTES = bench_size<size_t>(64u << 20, 1u << 20);

// Song-library text: mostly ASCII, with Western European accents, Cyrillic, CJK and the odd emoji.
const std::string& mixed_utf8()
{
    static const std::string text = [] {
        const char* words[] = {
            "The ",
            "Beatles ",
            "Abbey ",
            "Road ",
            "- ",
            "01 ",
            "Come ",
            "Together.mp3\r\n",
            "Beyonc\xC3\xA9 ",
            "Sigur R\xC3\xB3s ",
            "M\xC3\xB6tley ",
            "Cr\xC3\xBC"
            "e ",
            "Caf\xC3\xA9 ",
            "del ",
            "Mar ",
            "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE ",
            "\xE4\xB9\x85\xE7\x9F\xB3\xE8\xAE\xA9 ",
            "\xF0\x9F\x8E\xB5 ",
            "Live ",
            "at ",
            "Wembley ",
            "(Remastered) ",
            "Disc ",
            "2/",
            "track ",
            "07.flac\r\n",
        };
        std::mt19937 random(7);
        std::string out;
        out.reserve(MIXED_TEXT_BYTES + 64);
        while (out.size() < MIXED_TEXT_BYTES)
            out += words[random() % (sizeof words / sizeof words[0])];
        out.resize(MIXED_TEXT_BYTES - 8); // cut at a word boundary below
        while ((static_cast<unsigned char>(out.back()) & 0xC0) == 0x80
            || static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
        return out;
    }();
    return text;
}

const String& mixed_utf16()
{
    static const String text = [] {
        String wide;
        multibyte_to_wide(mixed_utf8().data(), static_cast<int>(mixed_utf8().size()), wide, CODE_PAGE_UTF8);
        return wide;
    }();
    return text;
}

// Converts through iconv into `out`, grown to out_room bytes; returns the bytes written.
size_t iconv_convert(
    const char* to, const char* from, const char* in, size_t in_size, std::string& out, size_t out_room)
{
    iconv_t cd = iconv_open(to, from);
    out.resize(out_room);
    char* in_pointer = const_cast<char*>(in);
    char* out_pointer = out.data();
    size_t in_left = in_size;
    size_t out_left = out_room;
    iconv(cd, &in_pointer, &in_left, &out_pointer, &out_left);
    iconv_close(cd);
    benchmark::DoNotOptimize(out.data());
    return out_room - out_left;
}

// Argument 0: the output buffer is kept from one conversion to the next (the converters' own speed);
// argument 1: every conversion gets a fresh buffer (page faults of the new memory included).
void BM_Utf8ToUtf16_Ours(benchmark::State& state)
{
    const std::string& text = mixed_utf8();
    String kept;
    multibyte_to_wide(text.data(), static_cast<int>(text.size()), kept, CODE_PAGE_UTF8); // memory made once
    for (auto _ : state) {
        String fresh;
        String& wide = state.range(0) ? fresh : kept;
        multibyte_to_wide(text.data(), static_cast<int>(text.size()), wide, CODE_PAGE_UTF8);
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Utf8ToUtf16_Iconv(benchmark::State& state)
{
    const std::string& text = mixed_utf8();
    std::string kept;
    iconv_convert("UTF-16LE", "UTF-8", text.data(), text.size(), kept, text.size() * 2);
    for (auto _ : state) {
        std::string fresh;
        std::string& wide = state.range(0) ? fresh : kept;
        benchmark::DoNotOptimize(
            iconv_convert("UTF-16LE", "UTF-8", text.data(), text.size(), wide, text.size() * 2));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Utf16ToUtf8_Ours(benchmark::State& state)
{
    const String& wide = mixed_utf16();
    String kept;
    string_wide_to_multibyte(wide, kept, CODE_PAGE_UTF8, nullptr, 0);
    for (auto _ : state) {
        String fresh;
        String& utf8 = state.range(0) ? fresh : kept;
        string_wide_to_multibyte(wide, utf8, CODE_PAGE_UTF8, nullptr, 0);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mixed_utf8().size()));
}

void BM_Utf16ToUtf8_Iconv(benchmark::State& state)
{
    const String& wide = mixed_utf16();
    std::string kept;
    iconv_convert("UTF-8", "UTF-16LE", wide.data(), static_cast<size_t>(wide.length()), kept,
        static_cast<size_t>(wide.length_wide()) * 3);
    for (auto _ : state) {
        std::string fresh;
        std::string& utf8 = state.range(0) ? fresh : kept;
        benchmark::DoNotOptimize(iconv_convert("UTF-8", "UTF-16LE", wide.data(),
            static_cast<size_t>(wide.length()), utf8, static_cast<size_t>(wide.length_wide()) * 3));
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mixed_utf8().size()));
}

// 1e6 pairs of titles: the second differs in letter case, and every tenth also in one character.
struct Pairs {
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
};

const Pairs& title_pairs()
{
    static const Pairs pairs = [] {
        const char16_t* words[] = { u"love ", u"night ", u"caf\u00E9 ", u"stra\u00DFe ", u"\u00E9t\u00E9 ",
            u"dream ", u"\u041A\u0438\u043D\u043E ", u"road ", u"song ", u"\u00C5ngstr\u00F6m ", u"blue " };
        std::mt19937 random(11);
        Pairs out;
        out.first.reserve(1000000);
        out.second.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) {
            std::u16string a;
            int count = 2 + static_cast<int>(random() % 3);
            for (int w = 0; w < count; ++w)
                a += words[random() % (sizeof words / sizeof words[0])];
            std::u16string b = a;
            for (char16_t& unit : b) {
                if (random() % 2)
                    unit = static_cast<char16_t>(u_toupper(unit));
            }
            if (i % 10 == 0)
                b.back() = u'x';
            out.first.push_back(std::move(a));
            out.second.push_back(std::move(b));
        }
        return out;
    }();
    return pairs;
}

void BM_CompareNocase_Ours(benchmark::State& state)
{
    const Pairs& pairs = title_pairs();
    for (auto _ : state) {
        int sum = 0;
        for (size_t i = 0; i < pairs.first.size(); ++i)
            sum += wcstr_compare_nocase_full(pairs.first[i].c_str(), pairs.second[i].c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}

void BM_CompareNocase_IcuStrcasecmp(benchmark::State& state)
{
    const Pairs& pairs = title_pairs();
    for (auto _ : state) {
        int sum = 0;
        for (size_t i = 0; i < pairs.first.size(); ++i) {
            int result = u_strcasecmp(reinterpret_cast<const UChar*>(pairs.first[i].c_str()),
                reinterpret_cast<const UChar*>(pairs.second[i].c_str()), U_FOLD_CASE_DEFAULT);
            sum += (result > 0) - (result < 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}

// The units the case benchmarks go over: the whole plane in order, or the first 1e6 units of the mixed
// song-library text.
const std::vector<char16_t>& case_units(int64_t which)
{
    static const std::vector<char16_t> plane = [] {
        std::vector<char16_t> units(0x10000);
        for (int unit = 0; unit < 0x10000; ++unit)
            units[size_t(unit)] = char16_t(unit);
        return units;
    }();
    static const std::vector<char16_t> song = [] {
        const String& text = mixed_utf16();
        const size_t count = std::min<size_t>(size_t(text.length_wide()), bench_size<size_t>(1000000, 65536));
        return std::vector<char16_t>(text.data_wide(), text.data_wide() + count);
    }();
    return which ? song : plane;
}

// The hooks as they were bound before the tables: ASCII directly, the rest through ICU, a partner outside
// the plane leaving the unit as it is.
bool icu_is_lower(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'a' && unit <= 'z';
    return unit >= 0 && unit <= 0xFFFF && u_islower(unit);
}

bool icu_is_upper(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'A' && unit <= 'Z';
    return unit >= 0 && unit <= 0xFFFF && u_isupper(unit);
}

bool icu_is_alpha(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
    return unit >= 0 && unit <= 0xFFFF && u_isalpha(unit);
}

int icu_to_lower(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit;
    if (unit < 0 || unit > 0xFFFF)
        return unit;
    const int mapped = u_tolower(unit);
    return mapped <= 0xFFFF ? mapped : unit;
}

int icu_to_upper(int unit)
{
    if (unit >= 0 && unit < 0x80)
        return unit >= 'a' && unit <= 'z' ? unit - 32 : unit;
    if (unit < 0 || unit > 0xFFFF)
        return unit;
    const int mapped = u_toupper(unit);
    return mapped <= 0xFFFF ? mapped : unit;
}

const WideCharHooks ICU_HOOKS { icu_is_lower, icu_is_upper, icu_is_alpha, icu_to_lower, icu_to_upper };

int64_t case_sum(const std::vector<char16_t>& units)
{
    int64_t sum = 0;
    for (char16_t unit : units)
        sum += wchar_to_lower(unit) + wchar_to_upper(unit) + (wchar_is_letter(unit) ? 1 : 0);
    return sum;
}

// The same calls through the hooks given, as the program makes them.
void case_run(benchmark::State& state, const WideCharHooks& hooks)
{
    const std::vector<char16_t>& units = case_units(state.range(0));
    const WideCharHooks bound = wchar_hooks_get();
    wchar_hooks_set(ICU_HOOKS);
    const int64_t reference = case_sum(units);
    wchar_hooks_set(bound);
    if (case_sum(units) != reference)
        state.SkipWithError("the tables and ICU disagree");
    wchar_hooks_set(hooks);
    for (auto _ : state)
        benchmark::DoNotOptimize(case_sum(units));
    wchar_hooks_set(bound);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(units.size()));
}

void BM_UnitCase_Ours(benchmark::State& state)
{
    case_run(state, wchar_hooks_unicode());
}

void BM_UnitCase_Icu(benchmark::State& state)
{
    case_run(state, ICU_HOOKS);
}

} // namespace

BENCHMARK(BM_Utf8ToUtf16_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8_Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareNocase_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareNocase_IcuStrcasecmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitCase_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitCase_Icu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
