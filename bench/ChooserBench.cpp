// The file chooser over a "Saves" folder of 1,000 saved battles: the dialog made (its first list,
// the scenarios), then the list of saved battles filled by name or by date with the first one's
// preview. Target: under 100 ms for the fill and first preview.

#include "common/platform/ControlId.h"
#include "zrk/FileM.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int SavedBattles = 1000;

void BenchChooserFill(benchmark::State &state)
{
    const int kind = state.range(0) == 0 ? FileSelDialog::ByNameId : FileSelDialog::ByDateId;
    for (auto _ : state) {
        FileSelDialog dialog(nullptr);
        // The "New" list is what the dialog starts with; this fill is the one measured.
        SetControlCheck(&dialog, kind, true);
        benchmark::DoNotOptimize(dialog.SelectedName());
    }
    state.SetItemsProcessed(state.iterations() * SavedBattles);
}
BENCHMARK(BenchChooserFill)->ArgName("by_date")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string pattern = (fs::temp_directory_path() / "chooser-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path home = pattern;
    fs::create_directories(home / "Scenarios");
    fs::create_directories(home / "Saves");
    fs::copy_file(fs::path(XC_SOURCE_DIR) / "game/Scenarios/main.scn", home / "Scenarios/main.scn");
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < SavedBattles; ++i) {
        // Names in mixed case, written in an order unlike either sort.
        const int n = (i * 379) % SavedBattles;
        const std::string name = (n % 2 == 0 ? "Battle " : "battle ") + std::to_string(n) + ".btl";
        std::ofstream(home / "Saves" / name)
            << "19\nHarrow Creek " << n << "\n1863 5 14 7 0 0 0 1 12\n";
        fs::last_write_time(home / "Saves" / name, now - std::chrono::seconds(i));
    }
    const fs::path previous = fs::current_path();
    fs::current_path(home);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(previous);
    fs::remove_all(home);
    return 0;
}
