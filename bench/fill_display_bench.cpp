// Time of the fill per popped position and of the display per pixel.
// Both write to standard output, which goes to /dev/null here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "image.h"
#include "img_stck.h"
#include "scratch_folder.h"

namespace {

// Pops of the two fills that overflow the stack, as the fill's trace
// tests count them; those without overflow pop 1 + 4 * pixels.
constexpr long FILL_100_FROM_TOP_LEFT_POPS = 18486;
constexpr long FILL_100_FROM_BOTTOM_RIGHT_POPS = 33244;

void load_uniform(int size)
{
    const std::string path = scratch::file("uniform" + std::to_string(size) + ".txt");
    {
        std::ofstream file(path, std::ios::trunc);
        file << size << ' ' << size << '\n';
        for (int row = 0; row < size; ++row) {
            file << std::string(static_cast<std::size_t>(size), '0') << '\n';
        }
    }
    if (init_image(path.c_str()) != 0) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
    }
    std::remove(path.c_str());
}

// pops: how many positions one fill takes off its stack.
void fill_uniform(benchmark::State &state, int size, int x, int y, long pops)
{
    load_uniform(size);
    for (auto _ : state) {
        state.PauseTiming();
        for (int row = 0; row < size; ++row) {
            for (int col = 0; col < size; ++col) {
                write_pixel(row, col, 0);
            }
        }
        state.ResumeTiming();
        fill(x, y, 0, 5);
    }
    state.counters["per_pop"] = benchmark::Counter(
        static_cast<double>(pops), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Fill63FromCorner(benchmark::State &state)
{
    fill_uniform(state, 63, 0, 0, 1 + 4L * 63 * 63);
}

// The two overflowing fills print their warnings, which go to /dev/null.
void BM_Fill100FromTopLeft(benchmark::State &state)
{
    fill_uniform(state, 100, 0, 0, FILL_100_FROM_TOP_LEFT_POPS);
}

void BM_Fill100FromBottomRight(benchmark::State &state)
{
    fill_uniform(state, 100, 99, 99, FILL_100_FROM_BOTTOM_RIGHT_POPS);
}

void per_pixel(benchmark::State &state)
{
    state.counters["per_pixel"] =
        benchmark::Counter(100.0 * 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The image unchanged since the last display, as after a request outside it.
void BM_Display100Unchanged(benchmark::State &state)
{
    load_uniform(100);
    for (auto _ : state) {
        display_image();
    }
    per_pixel(state);
}

// Every row changed since the last display, as after a fill of the whole image.
void BM_Display100Changed(benchmark::State &state)
{
    load_uniform(100);
    for (auto _ : state) {
        for (int row = 0; row < 100; ++row) {
            write_pixel(row, 0, 0);
        }
        display_image();
    }
    per_pixel(state);
}

}  // namespace

BENCHMARK(BM_Fill63FromCorner);
BENCHMARK(BM_Fill100FromTopLeft);
BENCHMARK(BM_Fill100FromBottomRight);
BENCHMARK(BM_Display100Unchanged);
BENCHMARK(BM_Display100Changed);

int main(int argc, char **argv)
{
    // The fills' warnings and the displays would flood the report, which
    // goes to the standard error stream instead.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter report(benchmark::ConsoleReporter::OO_Tabular);
    report.SetOutputStream(&std::cerr);
    report.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
