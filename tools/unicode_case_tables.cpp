// Writes framework/core/unicode_case_tables.h: the letter classes, simple case mappings and full case
// folding of every unit of the Basic Multilingual Plane, taken from the ICU installed on this machine, so
// that the framework answers them (char_class.cpp, c_string.cpp) without loading ICU and exactly as ICU
// did. Run by hand when ICU's
// Unicode version is to be followed, and commit the result:
//
//     g++ -std=c++20 -O2 tools/unicode_case_tables.cpp -licuuc -o /tmp/unicode_case_tables
//     /tmp/unicode_case_tables > framework/core/unicode_case_tables.h
//
// The values are those the UTF-16 hooks gave through ICU: u_islower, u_isupper and u_isalpha, and
// u_tolower and u_toupper, where a unit whose partner lies outside the plane keeps its value (a single
// unit cannot hold it), and the full case folding of u_strFoldCase (U_FOLD_CASE_DEFAULT) of each unit that
// is not a surrogate: most fold to one unit, a hundred or so to several, listed on their own. Each unit's
// values form a record; the distinct records are listed once, and the
// units' record numbers are stored in blocks, each distinct block once (a two-level table).

#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>
#include <vector>

namespace {

struct Record {
    int flags = 0;
    int lower_delta = 0;
    int upper_delta = 0;
    int fold_delta = 0;
    auto key() const { return std::tuple(flags, lower_delta, upper_delta, fold_delta); }
    bool operator<(const Record& other) const { return key() < other.key(); }
};

constexpr int IS_LOWER = 1;
constexpr int IS_UPPER = 2;
constexpr int IS_ALPHA = 4;
constexpr int FOLDS_TO_SEVERAL = 8;

int in_plane(int unit, int mapped)
{
    return mapped <= 0xFFFF ? mapped : unit;
}

struct Layout {
    int shift = 0;
    std::vector<int> block_of; // per block of units: the number of its distinct block
    std::vector<int> records; // the distinct blocks' record numbers, one after the other
};

Layout layout_make(const std::vector<int>& record_of, int shift)
{
    Layout layout;
    layout.shift = shift;
    const int size = 1 << shift;
    std::map<std::vector<int>, int> known;
    for (int start = 0; start < 0x10000; start += size) {
        std::vector<int> block(record_of.begin() + start, record_of.begin() + start + size);
        auto [found, added] = known.try_emplace(block, int(known.size()));
        if (added)
            layout.records.insert(layout.records.end(), block.begin(), block.end());
        layout.block_of.push_back(found->second);
    }
    return layout;
}

size_t layout_bytes(const Layout& layout)
{
    const size_t block_entry = layout.records.size() / (size_t(1) << layout.shift) > 256 ? 2 : 1;
    return layout.block_of.size() * block_entry + layout.records.size();
}

void numbers_print(const std::vector<int>& numbers)
{
    for (size_t i = 0; i < numbers.size(); ++i)
        std::printf("%s%d,%s", i % 24 == 0 ? "    " : "", numbers[i], i % 24 == 23 ? "\n" : " ");
    if (numbers.size() % 24)
        std::printf("\n");
}

} // namespace

int main()
{
    std::map<Record, int> known;
    std::vector<Record> records;
    std::vector<int> record_of(0x10000);
    std::vector<std::vector<int>> expansions; // a unit that folds to several, then its folded units
    for (int unit = 0; unit < 0x10000; ++unit) {
        Record record;
        record.flags = (u_islower(unit) ? IS_LOWER : 0) | (u_isupper(unit) ? IS_UPPER : 0)
            | (u_isalpha(unit) ? IS_ALPHA : 0);
        record.lower_delta = in_plane(unit, u_tolower(unit)) - unit;
        record.upper_delta = in_plane(unit, u_toupper(unit)) - unit;
        if (unit < 0xD800 || unit > 0xDFFF) {
            const UChar source = UChar(unit);
            UChar folded[8];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = u_strFoldCase(folded, 8, &source, 1, U_FOLD_CASE_DEFAULT, &status);
            if (U_FAILURE(status) || length < 1 || length > 3) {
                std::fprintf(stderr, "unicode_case_tables: U+%04X folds to %d units\n", unit, length);
                return 1;
            }
            for (int32_t i = 0; i < length; ++i) {
                if (folded[i] >= 0xD800 && folded[i] <= 0xDFFF) {
                    std::fprintf(stderr, "unicode_case_tables: U+%04X folds beyond the plane\n", unit);
                    return 1;
                }
            }
            if (length == 1) {
                record.fold_delta = folded[0] - unit;
            } else {
                record.flags |= FOLDS_TO_SEVERAL;
                expansions.push_back({ unit });
                expansions.back().insert(expansions.back().end(), folded, folded + length);
            }
        }
        auto [found, added] = known.try_emplace(record, int(records.size()));
        if (added)
            records.push_back(record);
        record_of[unit] = found->second;
    }
    if (records.size() > 256) {
        std::fprintf(stderr, "unicode_case_tables: %zu records do not fit a byte\n", records.size());
        return 1;
    }
    Layout best;
    for (int shift = 3; shift <= 9; ++shift) {
        Layout layout = layout_make(record_of, shift);
        std::fprintf(stderr, "blocks of %d units: %zu bytes\n", 1 << shift, layout_bytes(layout));
        if (best.block_of.empty() || layout_bytes(layout) < layout_bytes(best))
            best = std::move(layout);
    }
    const size_t blocks = best.records.size() >> best.shift;
    UVersionInfo version;
    u_getUnicodeVersion(version);
    char unicode[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, unicode);

    std::printf(
        "#pragma once\n"
        "// The letter classes, simple case mappings and full case folding of the Basic Multilingual\n"
        "// Plane, as ICU %s (Unicode %s) answers them. Written by tools/unicode_case_tables.cpp (its\n"
        "// comment says how it is run); not edited by hand.\n\n"
        "#include <cstdint>\n\n"
        "namespace unicode_case {\n\n",
        U_ICU_VERSION, unicode);
    std::printf("struct Record {\n"
                "    uint8_t flags;\n"
                "    int32_t lower_delta; // the simple lower-case partner less the unit\n"
                "    int32_t upper_delta;\n"
                "    int32_t fold_delta; // the full case folding less the unit, when it is one unit\n"
                "};\n\n"
                "inline constexpr uint8_t IS_LOWER = %d;\n"
                "inline constexpr uint8_t IS_UPPER = %d;\n"
                "inline constexpr uint8_t IS_ALPHA = %d;\n"
                "// The unit's full case folding is several units: its entry in EXPANSIONS.\n"
                "inline constexpr uint8_t FOLDS_TO_SEVERAL = %d;\n\n"
                "struct Expansion {\n"
                "    char16_t unit;\n"
                "    char16_t folded[3]; // unused places hold 0\n"
                "};\n\n",
        IS_LOWER, IS_UPPER, IS_ALPHA, FOLDS_TO_SEVERAL);
    std::printf("// A unit's block is unit >> BLOCK_SHIFT; BLOCKS gives where its record numbers start in\n"
                "// RECORD_OF, in blocks.\n"
                "inline constexpr int BLOCK_SHIFT = %d;\n\n",
        best.shift);
    std::printf("// clang-format off\n");
    std::printf("inline constexpr Record RECORDS[%zu] = {\n", records.size());
    for (const Record& record : records)
        std::printf("    { %d, %d, %d, %d },\n", record.flags, record.lower_delta, record.upper_delta,
            record.fold_delta);
    std::printf("};\n\n");
    std::printf("// In the order of their units.\n");
    std::printf("inline constexpr Expansion EXPANSIONS[%zu] = {\n", expansions.size());
    for (const std::vector<int>& expansion : expansions)
        std::printf("    { 0x%04X, { 0x%04X, 0x%04X, 0x%04X } },\n", expansion[0], expansion[1], expansion[2],
            expansion.size() > 3 ? expansion[3] : 0);
    std::printf("};\n\n");
    std::printf(
        "inline constexpr %s BLOCKS[%zu] = {\n", blocks > 256 ? "uint16_t" : "uint8_t", best.block_of.size());
    numbers_print(best.block_of);
    std::printf("};\n\n");
    std::printf("inline constexpr uint8_t RECORD_OF[%zu] = {\n", best.records.size());
    numbers_print(best.records);
    std::printf("};\n");
    std::printf("// clang-format on\n\n");
    std::printf(
        "inline const Record& record_of(char16_t unit)\n"
        "{\n"
        "    const unsigned block = BLOCKS[unit >> BLOCK_SHIFT];\n"
        "    return RECORDS[RECORD_OF[(block << BLOCK_SHIFT) | (unit & ((1u << BLOCK_SHIFT) - 1))]];\n"
        "}\n\n"
        "} // namespace unicode_case\n");
    std::fprintf(stderr, "%zu units fold to several\n", expansions.size());
    std::fprintf(stderr, "%zu records, blocks of %d units, %zu distinct blocks\n", records.size(),
        1 << best.shift, blocks);
    return 0;
}
