// Applying a skin, without repainting, against the reference of 20 ms: loading the file and reading its
// 88 colours (the stock textured skin included), and the whole switch by name, which also saves the
// colours and the skin settings into settings.ini and remembers the skin in globals.ini.
#include "framework/persistence/framework_folders.h"
#include "framework/persistence/settings_store.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_host.h"
#include "framework/skins/skin_textures.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace {

class SkinSet {
public:
    SkinSet()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/cv-skin-bench-XXXXXX";
        m_root = mkdtemp(pattern.data());
        std::filesystem::copy(
            TEMBROLA_SKIN_SET_DIR, m_root + "/shared", std::filesystem::copy_options::recursive);
        // The framework's files in a home of its own: settings.ini and globals.ini go there.
        setenv("HOME", m_root.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        settings_startup();
        global_ini_check();
        settings_register_all();
        shared_data_directory_set(String((m_root + "/shared").c_str()));
        skin_host_install(nullptr);
        skin_colors_install();
        stock_textures_load();
    }
    ~SkinSet() { std::filesystem::remove_all(m_root); }
    String skin(const char* name) const { return String((m_root + "/shared/" + name).c_str()); }

private:
    std::string m_root;
};

const char* const SKINS[] = { "Hyperborean.skin", "Nocturne.skin", "Linen.skin" };

void BM_SkinLoadWithoutCommit(benchmark::State& state)
{
    SkinSet set;
    int i = 0;
    for (auto _ : state) {
        bool loaded
            = skin_load_narrow(set.skin(SKINS[i++ % 3]), SKIN_LOAD_FULL_SKIN | SKIN_LOAD_RESET_SKIN_SETTINGS);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_SkinLoadWithoutCommit)->Unit(benchmark::kMillisecond);

void BM_SkinSwitchByName(benchmark::State& state)
{
    SkinSet set;
    int i = 0;
    for (auto _ : state) {
        bool applied = skin_apply_by_name(SKINS[i++ % 3]);
        benchmark::DoNotOptimize(applied);
    }
}
BENCHMARK(BM_SkinSwitchByName)->Unit(benchmark::kMillisecond);

} // namespace
