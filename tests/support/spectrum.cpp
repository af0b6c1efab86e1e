/*
 * Measures how clean a recorded tone is. The samples are windowed and transformed, the peak near
 * the expected frequency is refined to a fraction of a bin, and the bins around its multiples and
 * 0 Hz are set aside. What remains is reported in decibels relative to the tone.
 */
#include "tests/support/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;

// Transforms in place; the length has to be a power of two, which the caller sees to.
void fft(std::vector<Complex> &a) {
    const size_t n = a.size();
    // j counts in step with i but with its bits reversed: for n = 8 it runs 0, 4, 2, 6, 1, 5, 3,
    // 7. Swapping just when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const Complex w_step = std::polar(1.0, -2 * M_PI / double(length));
        for (size_t i = 0; i < n; i += length) {
            Complex w = 1;
            for (size_t k = 0; k < length / 2; k++) {
                const Complex u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= w_step;
            }
        }
    }
}

// The Blackman window's main lobe reaches 3 bins; a little more covers the
// tone's own spread.
constexpr int LOBE_BINS = 5;

} // namespace

ToneSpectrum spectrum_of_tone(const std::vector<int16_t> &samples, double rate,
                              double expected_hz) {
    // Ends as the largest power of two that fits, up to 131072: 100000 samples give 65536.
    size_t n = 1;
    while (n * 2 <= samples.size() && n < (size_t(1) << 17)) n *= 2;
    std::vector<Complex> a(n);
    for (size_t i = 0; i < n; i++) {
        const double x = double(i) / double(n - 1);
        const double window = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
        a[i] = double(samples[i]) * window;
    }
    fft(a);
    const size_t bins = n / 2;
    std::vector<double> power(bins);
    for (size_t k = 0; k < bins; k++) power[k] = std::norm(a[k]);
    const double bin_hz = rate / double(n);
    // The tone: the peak near the expected frequency, refined between bins.
    size_t peak = size_t(expected_hz / bin_hz);
    // Two percent to either side, plus two bins for low tones. For 1000 Hz at 44100 Hz and 131072
    // samples that is 59 + 2 = 61 bins around bin 2972.
    const size_t search = size_t(expected_hz * 0.02 / bin_hz) + 2;
    size_t best = peak;
    for (size_t k = peak > search ? peak - search : 1; k < std::min(bins - 1, peak + search); k++)
        if (power[k] > power[best]) best = k;
    const double l = std::log(power[best - 1]), c = std::log(power[best]),
                 r = std::log(power[best + 1]);
    // The top of a parabola through the three log powers: equal neighbours give 0, and 0, 2, 1
    // gives about 0.17 of a bin upwards.
    const double offset = 0.5 * (l - r) / (l - 2 * c + r);
    ToneSpectrum result{};
    result.frequency = (double(best) + offset) * bin_hz;
    // Which bins belong to the tone: its harmonics and 0 Hz.
    std::vector<bool> harmonic(bins, false);
    // Goes one harmonic past half the rate, because the lower edge of its lobe may still reach
    // into the bins.
    for (double f = 0; f < rate / 2 + result.frequency; f += result.frequency) {
        const long centre = std::lround(f / bin_hz);
        for (long k = centre - LOBE_BINS; k <= centre + LOBE_BINS; k++)
            if (k >= 0 && size_t(k) < bins) harmonic[size_t(k)] = true;
    }
    double tone = 0, others = 0, largest = 0;
    size_t largest_bin = 0;
    const long fundamental = std::lround(result.frequency / bin_hz);
    for (long k = fundamental - LOBE_BINS; k <= fundamental + LOBE_BINS; k++)
        tone += power[size_t(k)];
    for (size_t k = 0; k < bins; k++) {
        if (harmonic[k]) continue;
        others += power[k];
        if (power[k] > largest) {
            largest = power[k];
            largest_bin = k;
        }
    }
    // Keeps the logarithm finite when no power lies outside the harmonics.
    const double tiny = 1e-30;
    result.largest_other_db = 10 * std::log10((largest + tiny) / power[best]);
    result.others_total_db = 10 * std::log10((others + tiny) / tone);
    result.largest_other_hz = double(largest_bin) * bin_hz;
    return result;
}
