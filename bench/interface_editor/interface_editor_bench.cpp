// Opening windows on the X server of DISPLAY, from the request to the first turn of the window's modal
// loop (built, shown and painted):
//   - InterfaceEditorOpens: the Interface Editor with its live preview, as the Interface menu opens it;
//   - OneButtonDialogOpens, the reference: a dialog of one button opened the same way. The report's
//     ratio counter is the editor's time over this one.
// Each window is closed as soon as its loop starts (outside the timing). The editor's opening used to
// ask the server several hundred questions (each a round trip: a wait of the link's latency); run with
// DISPLAY on a relay that delays the connection to see what that costs on a slow link.

#include "bench/bench_smoke.h"
#include "bench/os/x11_bench_display.h"
#include "framework/controls/balloon_help.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_editor_install.h"
#include "framework/window/framework_gui.h"
#include "framework/window/window_layer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::chrono::steady_clock::time_point g_asked;
double g_opened_ms = 0;

void opened(WindowBase& window, void*)
{
    g_opened_ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_asked).count();
    window.close(CLOSE_FORCED | CLOSE_NO_FADE);
}

// The framework started on a home folder of its own, with an owner window on the screen.
class Session {
public:
    Session()
    {
        home = std::filesystem::temp_directory_path() / ("tb-editor-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            unsetenv(name);
        FrameworkGuiHooks hooks = framework_gui_hooks_standard();
        window_layer_hooks_fill(hooks);
        balloon_help_hooks_fill(hooks);
        framework_gui_hooks_set(hooks);
        framework_gui_init();
        dialogs_install();
        interface_editor_install();
        WindowCreateOptions options;
        options.title_wide = u"Owner";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 0, 0 };
        options.size = { 800, 600 };
        valid = owner.create(options);
        WindowBase::modal_start_hook_set(opened, nullptr);
    }
    ~Session()
    {
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        if (owner.has_handle())
            (void)owner.close(CLOSE_FORCED | CLOSE_NO_FADE);
        framework_gui_shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    std::filesystem::path home;
    Window owner;
    bool valid = false;
};

double g_reference_ms = 0;

void OneButtonDialogOpens(benchmark::State& state)
{
    if (!bench_x11::display_held(state))
        return;
    Session session;
    if (!session.valid) {
        state.SkipWithError("no owner window");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        DialogWindow dialog;
        dialog.builder_get().ok_button_add(ROW_NEW);
        g_asked = std::chrono::steady_clock::now();
        (void)dialog.run_modal(&session.owner, String("One Button"));
        total += g_opened_ms;
        state.SetIterationTime(g_opened_ms / 1000.0);
    }
    g_reference_ms = total / double(state.iterations());
}
BENCHMARK(OneButtonDialogOpens)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size(10, 1));

void InterfaceEditorOpens(benchmark::State& state)
{
    if (!bench_x11::display_held(state))
        return;
    Session session;
    if (!session.valid) {
        state.SkipWithError("no owner window");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        g_asked = std::chrono::steady_clock::now();
        g_opened_ms = 0;
        if (!::interface_editor_run(&session.owner, String(), -1) || g_opened_ms == 0) {
            state.SkipWithError("the editor did not open");
            break;
        }
        total += g_opened_ms;
        state.SetIterationTime(g_opened_ms / 1000.0);
    }
    if (g_reference_ms > 0 && state.iterations() > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_reference_ms;
}
BENCHMARK(InterfaceEditorOpens)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_size(10, 1));

} // namespace
