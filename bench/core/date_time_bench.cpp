// The calendar round trip over every supported day (4713 BC to AD 10000): day number to date and back.
// Target: the whole range in under one second.
#include "framework/core/date_time.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RoundTripAllDays(benchmark::State& state)
{
    const int32_t last = julian_day_from_ymd(10000, 12, 31);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t n = 1; n <= last; ++n) {
            Date date;
            date.set_day_number(n);
            sum += julian_day_from_ymd(date.year, date.month, date.day);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * last);
}

void BM_ZoneBiasForDate(benchmark::State& state)
{
    DateTime moment;
    moment.date.set_ymd(2021, 7, 1);
    moment.time.set(12, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(moment.zone_bias());
        moment.date.add_days(1);
    }
}

BENCHMARK(BM_RoundTripAllDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneBiasForDate);

} // namespace
