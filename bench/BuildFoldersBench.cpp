// The start-up look for other builds of the game (FindNewerBuild): a usual
// project, and bin folders far larger than any build makes, where the entry
// bound keeps the cost that of a usual one.
#include "project/BuildFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace Vantorel;
namespace fs = std::filesystem;

namespace {

// A project folder below the temporary folder with configurations x frameworks
// build folders (each holding Game.dll) and loose files more entries in bin/.
class BenchProject {
  public:
    BenchProject(int configurations, int frameworks, int looseFiles)
    {
        std::random_device seed;
        root = fs::temp_directory_path() / ("vantorel-bench-" + std::to_string(std::mt19937_64(seed())()));
        for (int c = 0; c < configurations; ++c)
            for (int f = 0; f < frameworks; ++f) {
                const fs::path folder =
                    root / "bin" / ("Config" + std::to_string(c)) / ("net" + std::to_string(f) + ".0");
                fs::create_directories(folder);
                std::ofstream(folder / "Game.dll") << "build";
            }
        for (int i = 0; i < looseFiles; ++i)
            std::ofstream(root / "bin" / ("loose" + std::to_string(i) + ".txt")) << "x";
        assembly = root / "bin" / "Config0" / "net0.0" / "Game.dll";
    }
    ~BenchProject()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    BenchProject(const BenchProject&) = delete;
    BenchProject& operator=(const BenchProject&) = delete;

    fs::path root;
    fs::path assembly;
};

void BM_FindNewerBuild(benchmark::State& state)
{
    const BenchProject project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                               static_cast<int>(state.range(2)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindNewerBuild(project.root, project.assembly));
}
// Debug and Release of one framework; both of two; 200 x 200 folders; 20,000 files in bin/.
BENCHMARK(BM_FindNewerBuild)
    ->ArgNames({"configurations", "frameworks", "loose"})
    ->Args({2, 1, 0})
    ->Args({2, 2, 0})
    ->Args({200, 200, 0})
    ->Args({2, 1, 20000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
