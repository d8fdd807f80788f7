#include "framework/core/startup.h"

#include "framework/core/fatal_error.h"

#include <cstdlib>

namespace {

constexpr int ROWS_MAX = 64;
constexpr int STEPS_RUN_MAX = 512;

struct Row {
    StartupModule module;
    int position;
    const StartupStep* steps;
    int count;
};

// Fixed tables: nothing here may depend on the heap or on another global being built.
constinit Row g_rows[ROWS_MAX] = {};
constinit int g_row_count = 0;
constinit bool g_has_run = false;
constinit const StartupStep* g_steps_run[STEPS_RUN_MAX] = {};
constinit int g_steps_run_count = 0;
// Steps whose exit step has not run yet, oldest first.
constinit const StartupStep* g_exit_stack[STEPS_RUN_MAX] = {};
constinit int g_exit_count = 0;

// Registered with atexit once per step, so each call runs the exit step of the most recent step left.
void exit_step_run()
{
    if (g_exit_count == 0)
        return;
    const StartupStep* step = g_exit_stack[--g_exit_count];
    if (step->stop)
        step->stop();
}

void step_run(const StartupStep* step)
{
    if (g_steps_run_count >= STEPS_RUN_MAX)
        internal_fatal_error_raise("cv_core", __LINE__);
    if (step->start)
        step->start();
    g_steps_run[g_steps_run_count++] = step;
    g_exit_stack[g_exit_count++] = step;
    std::atexit(exit_step_run);
}

void row_run(const Row& row)
{
    for (int i = 0; i < row.count; ++i)
        step_run(&row.steps[i]);
}

bool row_before(const Row& a, const Row& b)
{
    if (a.module != b.module)
        return static_cast<int>(a.module) < static_cast<int>(b.module);
    return a.position < b.position;
}

void table_run()
{
    // Insertion sort keeps rows of equal rank in registration order.
    for (int i = 1; i < g_row_count; ++i) {
        Row row = g_rows[i];
        int j = i;
        while (j > 0 && row_before(row, g_rows[j - 1])) {
            g_rows[j] = g_rows[j - 1];
            --j;
        }
        g_rows[j] = row;
    }
    g_has_run = true;
    for (int i = 0; i < g_row_count; ++i)
        row_run(g_rows[i]);
}

struct TableRunner {
    TableRunner() { table_run(); }
};

TableRunner s_table_runner __attribute__((init_priority(STARTUP_RUN_PRIORITY)));

} // namespace

StartupRow::StartupRow(StartupModule module, int position, const StartupStep* steps, int count)
{
    if (g_row_count >= ROWS_MAX)
        internal_fatal_error_raise("cv_core", __LINE__);
    Row row { module, position, steps, count };
    g_rows[g_row_count++] = row;
    if (g_has_run)
        row_run(row);
}

bool startup_table_has_run()
{
    return g_has_run;
}

int startup_steps_run_count()
{
    return g_steps_run_count;
}

const char* startup_step_run_name(int index)
{
    if (index < 0 || index >= g_steps_run_count)
        return nullptr;
    return g_steps_run[index]->name;
}
