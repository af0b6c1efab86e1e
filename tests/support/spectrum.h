// The spectrum of a recorded tone, for the sound tests: a Blackman-windowed
// FFT, and how far below the tone everything that is not one of its
// harmonics lies.
#pragma once
#include <cstdint>
#include <vector>

struct ToneSpectrum {
    double frequency;        // the tone, refined from the spectrum's peak
    double largest_other_db; // the strongest bin that is not a harmonic, against the tone's
    double others_total_db;  // all bins that are not harmonics together, against the tone's
    double largest_other_hz; // where that strongest bin lies
};

// Looks at the first power of two of samples (at least 2^17, 3 s at 44.1
// kHz, when there are that many) for a tone near expected_hz. Bins within a
// few bins of a harmonic (and of 0 Hz) are the tone's; all the rest are not.
ToneSpectrum spectrum_of_tone(const std::vector<int16_t> &samples, double rate, double expected_hz);
