#include "sound/band_limited_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Kaiser window of about 70 dB: its transition band ends at half the
// sample rate, so that nothing above it folds back louder than that.
constexpr double KAISER_BETA = 6.8;
constexpr double TRANSITION = 0.135; // of the sample rate
constexpr double CUTOFF = 0.5 - TRANSITION / 2;
constexpr int HALF = STEP_TAPS / 2;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The impulse: a sinc cut off at CUTOFF, windowed over [-HALF, HALF].
double impulse(double x) {
    if (x <= -HALF || x >= HALF) return 0;
    const double r = x / HALF;
    const double window = bessel_i0(KAISER_BETA * std::sqrt(1 - r * r)) / bessel_i0(KAISER_BETA);
    const double a = 2 * M_PI * CUTOFF * x;
    const double sinc = x == 0 ? 2 * CUTOFF : std::sin(a) / (M_PI * x);
    return sinc * window;
}

struct StepTable {
    int32_t rows[STEP_PHASES][STEP_TAPS];
};

// The step (the impulse's integral) at every multiple of 1 / STEP_PHASES,
// then the differences each phase adds, rounded so that a row adds up to one
// unit exactly.
StepTable step_table_make() {
    StepTable table{};
    constexpr int POINTS = 2 * HALF * STEP_PHASES + 1;
    constexpr int SUBSTEPS = 16; // Simpson's rule within each grid step
    static double step[POINTS];
    double total = 0;
    step[0] = 0;
    for (int i = 1; i < POINTS; i++) {
        const double a = -HALF + double(i - 1) / STEP_PHASES;
        const double h = 1.0 / STEP_PHASES / SUBSTEPS;
        double s = impulse(a) + impulse(a + h * SUBSTEPS);
        for (int k = 1; k < SUBSTEPS; k++) s += (k % 2 ? 4 : 2) * impulse(a + k * h);
        total += s * h / 3;
        step[i] = total;
    }
    // The step at x, for x a multiple of 1 / STEP_PHASES, 0 before and 1
    // after the window.
    auto step_at = [&](int x_in_phases) {
        const int i = x_in_phases + HALF * STEP_PHASES;
        if (i <= 0) return 0.0;
        if (i >= POINTS - 1) return 1.0;
        return step[i] / total;
    };
    int64_t first_moment = 0;
    for (int p = 0; p < STEP_PHASES; p++) {
        int32_t sum = 0, largest = 0;
        for (int j = 0; j < STEP_TAPS; j++) {
            // Output sample j sees the step at j - HALF + 1 - p/PHASES.
            const int x = (j - HALF + 1) * STEP_PHASES - p;
            const double d = step_at(x) - step_at(x - STEP_PHASES);
            table.rows[p][j] = int32_t(std::lround(d * STEP_UNIT));
            sum += table.rows[p][j];
            if (table.rows[p][j] > table.rows[p][largest]) largest = j;
        }
        table.rows[p][largest] += STEP_UNIT - sum;
        // The step's centre, too, moves by exactly 1 / STEP_PHASES of a sample
        // from phase to phase, so that the area of a pulse is exactly its
        // width: the rounding's error moved between the two middle taps.
        int64_t moment = 0;
        for (int j = 0; j < STEP_TAPS; j++) moment += int64_t(j) * table.rows[p][j];
        if (p == 0) first_moment = moment;
        const int64_t error = first_moment + int64_t(p) * (STEP_UNIT / STEP_PHASES) - moment;
        table.rows[p][HALF] += int32_t(error);
        table.rows[p][HALF - 1] -= int32_t(error);
    }
    return table;
}

const StepTable table_instance = step_table_make();

} // namespace

const int32_t (&step_table)[STEP_PHASES][STEP_TAPS] = table_instance.rows;

void steps_clear(BandLimitedSteps *steps, int32_t level) {
    std::memset(steps->differences, 0, sizeof steps->differences);
    steps->sum = level * STEP_UNIT;
    steps->level = level;
    steps->used = 0;
}

void steps_set_level(BandLimitedSteps *steps, int32_t sample, int32_t phase, int32_t level) {
    const int32_t delta = level - steps->level;
    if (delta == 0) return;
    steps->level = level;
    sample = std::clamp(sample, 0, STEP_BUFFER_SIZE - 1);
    const int32_t *row = table_instance.rows[phase & (STEP_PHASES - 1)];
    int32_t *at = steps->differences + sample;
    for (int j = 0; j < STEP_TAPS; j++) at[j] += delta * row[j];
    steps->used = std::max(steps->used, sample + STEP_TAPS);
}

void steps_read(BandLimitedSteps *steps, int32_t *out, int32_t count) {
    count = std::clamp(count, 0, STEP_BUFFER_SIZE);
    int32_t sum = steps->sum;
    const int32_t live = std::min(count, steps->used);
    for (int32_t i = 0; i < live; i++) {
        sum += steps->differences[i];
        out[i] = sum;
    }
    std::fill(out + live, out + count, sum);
    steps->sum = sum;
    // Only the differences in use move up, and those left behind are cleared.
    const int32_t kept = std::max(0, steps->used - count);
    std::memmove(steps->differences, steps->differences + count, size_t(kept) * sizeof(int32_t));
    std::memset(steps->differences + kept, 0, size_t(steps->used - kept) * sizeof(int32_t));
    steps->used = kept;
}
