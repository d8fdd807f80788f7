// The table's CSV export of 100,000 rows by 10 columns against writing the same bytes with one fwrite
// loop (the reference: nothing but the bytes reaching the file), and the CSV import of that file
// against our own export of it. The smoke run (bench/bench_smoke.h) takes 1,000 rows.

#include "bench/bench_smoke.h"
#include "framework/controls/table/table.h"
#include "framework/core/memory_stream.h"
#include "framework/platform/file_object.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const int32_t ROWS = bench_size(100'000, 1'000);
constexpr int32_t COLUMNS = 10;

void table_fill(TableControl& table)
{
    for (int32_t c = 0; c < COLUMNS; ++c)
        table.column_text_add(
            String(("Column " + std::to_string(c)).c_str()), table_column_flag::WIDE, 0, 1.0);
    table.rows_append(ROWS);
    for (int32_t r = 0; r < ROWS; ++r)
        for (int32_t c = 0; c < COLUMNS; ++c) {
            const std::string text
                = c == 3 ? "a, \"quoted\" " + std::to_string(r) : "cell " + std::to_string(r * 10 + c);
            String wide;
            wide.assign_widened_cstr(text.c_str());
            table.cell_text_set_wide(r, c, wide);
        }
}

TableControl& table()
{
    static TableControl* t = [] {
        auto* made = new TableControl;
        made->text_encoding_set(1);
        table_fill(*made);
        return made;
    }();
    return *t;
}

std::string path_make(const char* name)
{
    return std::filesystem::temp_directory_path().string() + "/tembrola-bench-" + std::to_string(getpid())
        + "-" + name + ".csv";
}

void BM_TableCsvExport(benchmark::State& state)
{
    const std::string path = path_make("export");
    for (auto _ : state) {
        if (!table().csv_export_file(String(path.c_str()), 0))
            state.SkipWithError("export failed");
    }
    unlink(path.c_str());
}

// The reference: the bytes the export writes, each line written with fwrite.
void BM_FwriteLoop(benchmark::State& state)
{
    MemoryStream bytes;
    table().csv_export_write(bytes, 1, 0);
    const std::string text(reinterpret_cast<const char*>(bytes.data()), size_t(bytes.size()));
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end + 2 - at));
        at = end + 2;
    }
    const std::string path = path_make("fwrite");
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        for (const std::string& line : lines)
            fwrite(line.data(), 1, line.size(), file);
        fclose(file);
    }
    unlink(path.c_str());
}

void BM_TableCsvImport(benchmark::State& state)
{
    MemoryStream bytes;
    table().csv_export_write(bytes, 1, 0);
    // The import alone: making the empty table and freeing the filled one are left out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<TableControl>();
        for (int32_t c = 0; c < COLUMNS; ++c)
            copy->column_text_add(
                String(("Column " + std::to_string(c)).c_str()), table_column_flag::WIDE, 0, 1.0);
        bytes.seek(0);
        state.ResumeTiming();
        if (copy->csv_import_read(bytes, 0, 1252, nullptr) != ROWS)
            state.SkipWithError("import lost rows");
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_FwriteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCsvExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCsvImport)->Unit(benchmark::kMillisecond);
