// Cost of one Framebuffer row in each kind of row, and of a whole frame.
// The goal is at most 100 ns a row in every mode. The renderer leaves rows
// alone that have not changed since it last drew them, so these forget the
// rows first and measure drawing; the Unchanged cases measure leaving a
// still picture alone.
#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int FIRST_ROW_LINE = 38; // VZ200 PAL

void set_up(uint8_t latch, int32_t extended_gfx, uint8_t ext_register) {
    video_timing = VideoTiming{13, 25, 25, 192, 26, 255, 306, 312};
    output_latch = latch;
    memory_setting_set(&MachineConfig::extended_gfx, extended_gfx);
    ext_gfx_register = ext_register;
    // Varied bytes, so no branch or table entry is always the same one.
    uint32_t seed = 12345;
    for (int i = 0; i < 0x800; ++i) {
        seed = seed * 1103515245 + 12345;
        main_memory.bytes[0x7000 + i] = uint8_t(seed >> 16);
    }
    for (int i = 0; i < 0x2000; ++i) {
        seed = seed * 1103515245 + 12345;
        ext_video_ram.bytes[i] = uint8_t(seed >> 16);
    }
}

// Rows first_row .. first_row + count - 1 in turn, one row per iteration.
void render_rows(benchmark::State &state, int first_row, int count) {
    int row = 0;
    for (auto _ : state) {
        scanline = FIRST_ROW_LINE + first_row + row;
        video_row_forget(first_row + row);
        video_render_line();
        if (++row == count) row = 0;
        benchmark::ClobberMemory();
    }
    scanline = 0;
    state.counters["per_row"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BorderRow(benchmark::State &state) {
    set_up(0x00, 0, 8);
    render_rows(state, 0, 25);
}

void BM_TextRow(benchmark::State &state) {
    set_up(0x00, 0, 8);
    // Characters and inverse characters only.
    for (int i = 0; i < 0x200; ++i) main_memory.bytes[0x7000 + i] &= 0x7F;
    render_rows(state, 25, 192);
}

void BM_TextRowColourSet1(benchmark::State &state) {
    set_up(0x10, 0, 8);
    render_rows(state, 25, 192);
}

void BM_SemigraphicsRow(benchmark::State &state) {
    set_up(0x00, 0, 8);
    for (int i = 0; i < 0x200; ++i) main_memory.bytes[0x7000 + i] |= 0x80;
    render_rows(state, 25, 192);
}

void BM_StandardGraphicsRow(benchmark::State &state) {
    set_up(0x08, 0, 8);
    render_rows(state, 25, 192);
}

void BM_ExtendedGraphicsRow(benchmark::State &state) {
    set_up(0x18, 1, uint8_t(state.range(0) << 2));
    render_rows(state, 25, 192);
}

// A whole frame of scanlines: 243 drawn rows and the undrawn lines around them.
void render_frames(benchmark::State &state, bool unchanged = false) {
    for (auto _ : state) {
        if (!unchanged) video_rows_forget();
        for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) video_render_line();
        benchmark::ClobberMemory();
    }
    scanline = 0;
    state.counters["per_row"] =
        benchmark::Counter(FRAMEBUFFER_HEIGHT, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BM_FrameText(benchmark::State &state) {
    set_up(0x00, 0, 8);
    render_frames(state);
}

void BM_FrameTextUnchanged(benchmark::State &state) {
    set_up(0x00, 0, 8);
    render_frames(state, true);
}

void BM_FrameStandardGraphics(benchmark::State &state) {
    set_up(0x08, 0, 8);
    render_frames(state);
}

void BM_FrameExtendedGraphics(benchmark::State &state) {
    set_up(0x08, 1, uint8_t(state.range(0) << 2));
    render_frames(state);
}

void BM_FrameExtendedGraphicsUnchanged(benchmark::State &state) {
    set_up(0x08, 1, 7 << 2);
    render_frames(state, true);
}

void BM_SnowWrite(benchmark::State &state) {
    set_up(0x00, 0, 8);
    config.effects = 1;
    int line = 0;
    for (auto _ : state) {
        cpu.cycles_per_frame = 71590;
        cpu.cycles_left = 71590 - (63 + line) * 228 - 100;
        video_snow_on_write(0x20);
        if (++line == 192) line = 0;
        benchmark::ClobberMemory();
    }
    config.effects = 0;
}

} // namespace

BENCHMARK(BM_BorderRow);
BENCHMARK(BM_TextRow);
BENCHMARK(BM_TextRowColourSet1);
BENCHMARK(BM_SemigraphicsRow);
BENCHMARK(BM_StandardGraphicsRow);
BENCHMARK(BM_ExtendedGraphicsRow)->DenseRange(0, 7)->ArgName("mode");
BENCHMARK(BM_FrameText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTextUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStandardGraphics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameExtendedGraphics)
    ->DenseRange(0, 7)
    ->ArgName("mode")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameExtendedGraphicsUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowWrite);
BENCHMARK_MAIN();
