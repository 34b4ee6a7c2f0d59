// SPDX-License-Identifier: MIT
// Cost of writing the run's picture as PNG: the built-in run's 800 x 600 and
// 1920 x 1080 grey pictures, encoded and written to /dev/null (the bytes
// counter is the file's size). The encoder's deflate strategy is chosen by
// these figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "draw/raster.h"
#include "io/png_file.h"
#include "sim/run.h"

namespace {

using namespace vx;

void BM_WritePng(benchmark::State& state)
{
    SystemState s;
    set_defaults(s);
    Raster raster(static_cast<std::int32_t>(state.range(0)),
                  static_cast<std::int32_t>(state.range(1)));
    run_simulation(s, raster);
    const std::string sized =
        (std::filesystem::temp_directory_path() / "vexorbia-bench-png.png").string();
    {
        OutputFile file(sized, NewFileMode::readable);
        write_png(raster, file);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(sized));
    std::filesystem::remove(sized);
    for (auto _ : state) {
        OutputFile file("/dev/null", NewFileMode::readable);
        write_png(raster, file);
    }
}

BENCHMARK(BM_WritePng)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
