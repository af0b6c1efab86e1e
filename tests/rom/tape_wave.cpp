/*
 * Turns recordings into sampled square waves and turns such samples back into recordings. The
 * encoder sends every byte through one Writer, whose running clock sets how many samples exist.
 * The decoder works in stages: rises become cycle lengths, lengths become bits, and a bitwise
 * search for the sync byte gives the alignment for reading the fields. Both sides must agree on
 * bit order, field order and checksum range.
 */
#include "tests/rom/tape_wave.h"

#include <cmath>

namespace {

constexpr double RATE = 22050.0;
constexpr double SHORT_S = 1.0 / 1840; // one short cycle
constexpr double LONG_S = 1.0 / 880;   // one long cycle

struct Writer {
    std::vector<uint8_t> out;
    // Kept as a fraction so that rounding never builds up: half a short cycle is about 5.99
    // samples, half a long one about 12.53.
    double at = 0; // in samples
    double speed = 1.0;

    void level(uint8_t v, double seconds) {
        at += seconds * RATE;
        while (out.size() < static_cast<size_t>(std::lround(at))) out.push_back(v);
    }
    void cycle(double seconds) {
        // The high half comes first, so each cycle opens with the rise the decoder times from.
        // Speed scales cycles only, not the pauses written through level().
        level(0xF0, seconds / 2 / speed);
        level(0x10, seconds / 2 / speed);
    }
    void byte(uint8_t b) {
        for (int i = 7; i >= 0; i--) {
            cycle(SHORT_S);
            if (b >> i & 1) {
                cycle(SHORT_S);
                cycle(SHORT_S);
            } else {
                cycle(LONG_S);
            }
        }
    }
};

} // namespace

std::vector<uint8_t> tape_wave_encode(const std::vector<TapeRecording> &recordings,
                                      const TapeWaveOptions &options) {
    Writer w;
    w.speed = options.speed;
    w.level(0x80, 0.1);
    for (const TapeRecording &r : recordings) {
        for (int i = 0; i < options.leader; i++) w.byte(0x80);
        for (int i = 0; i < 5; i++) w.byte(0xFE);
        w.byte(r.type);
        for (char c : r.name) w.byte(static_cast<uint8_t>(c));
        w.byte(0);
        // The pause stretches the name terminator's last cycle. That cycle is the long one of a 0
        // bit, so it still decodes as long.
        w.level(0x80, 0.004);
        // One past the last byte, wrapping at 16 bits.
        const uint16_t end = static_cast<uint16_t>(r.start + r.bytes.size());
        std::vector<uint8_t> block = {static_cast<uint8_t>(r.start),
                                      static_cast<uint8_t>(r.start >> 8), static_cast<uint8_t>(end),
                                      static_cast<uint8_t>(end >> 8)};
        block.insert(block.end(), r.bytes.begin(), r.bytes.end());
        uint16_t sum = 0;
        for (uint8_t b : block) sum = static_cast<uint16_t>(sum + b);
        // Flipping one bit guarantees a mismatch with the sum of the block.
        if (options.bad_sum) sum ^= 1;
        block.push_back(static_cast<uint8_t>(sum));
        block.push_back(static_cast<uint8_t>(sum >> 8));
        for (uint8_t b : block) w.byte(b);
        // A cycle is measured only when another rise follows it, so these bytes let the checksum's
        // last bit be timed.
        for (int i = 0; i < 20; i++) w.byte(0);
        w.level(0x80, 0.5);
    }
    return w.out;
}

std::vector<TapeDecoded> tape_wave_decode(const std::vector<uint8_t> &samples, TapeCycles *cycles) {
    // cycle lengths in samples, from one rise through the midpoint to the next
    std::vector<double> len;
    long last = -1;
    for (size_t i = 1; i < samples.size(); i++)
        if (samples[i - 1] <= 128 && samples[i] > 128) {
            if (last >= 0) len.push_back((static_cast<double>(i) - last) / RATE);
            last = static_cast<long>(i);
        }
    // About 0.84 ms, midway between 0.54 and 1.14.
    const double split = (SHORT_S + LONG_S) / 2;
    auto note = [&](double s) {
        if (!cycles || s > 2e-3) return; // a pause, not a bit's cycle
        double ms = s * 1000;
        if (s < split) {
            cycles->short_min = std::fmin(cycles->short_min, ms);
            cycles->short_max = std::fmax(cycles->short_max, ms);
        } else {
            cycles->long_min = std::fmin(cycles->long_min, ms);
            cycles->long_max = std::fmax(cycles->long_max, ms);
        }
    };
    std::vector<int> bits;
    for (size_t i = 0; i + 1 < len.size();) {
        if (len[i] >= split) {
            i++; // not the short cycle a bit starts with
        } else if (len[i + 1] >= split) {
            note(len[i]);
            note(len[i + 1]);
            bits.push_back(0);
            i += 2;
        } else if (i + 2 < len.size() && len[i + 2] < split) {
            for (int k = 0; k < 3; k++) note(len[i + k]);
            bits.push_back(1);
            i += 3;
        } else {
            // Two short cycles without a third: drop one, so that the second can pair with a long
            // cycle that follows.
            i++;
        }
    }
    auto byte_at = [&](size_t at) {
        int v = 0;
        for (size_t k = 0; k < 8; k++) v = v << 1 | bits[at + k];
        return static_cast<uint8_t>(v);
    };
    std::vector<TapeDecoded> found;
    size_t p = 0;
    // Byte alignment is unknown until a sync byte matches, so the search moves one bit at a time.
    while (p + 8 <= bits.size()) {
        if (byte_at(p) != 0xFE) {
            p++;
            continue;
        }
        TapeDecoded d;
        // Counts backwards in whole bytes from the first sync byte and stops at anything other
        // than 0x80.
        for (size_t q = p; q >= 8 && byte_at(q - 8) == 0x80; q -= 8) d.leader++;
        auto next = [&]() -> int {
            // A failed read leaves p where it is, so later reads fail too. Checking the last value
            // of a run therefore covers the whole run.
            if (p + 8 > bits.size()) return -1;
            uint8_t b = byte_at(p);
            p += 8;
            return b;
        };
        int b;
        // Skips the remaining sync bytes and leaves the type in b.
        while ((b = next()) == 0xFE) {
        }
        if (b < 0) break;
        d.recording.type = static_cast<uint8_t>(b);
        while ((b = next()) > 0) d.recording.name += static_cast<char>(b);
        int a[4];
        for (int &v : a) v = next();
        if (b < 0 || a[3] < 0) break;
        uint16_t start = static_cast<uint16_t>(a[0] | a[1] << 8);
        uint16_t end = static_cast<uint16_t>(a[2] | a[3] << 8);
        // The checksum covers the four address bytes as well as the data.
        uint16_t sum = static_cast<uint16_t>(a[0] + a[1] + a[2] + a[3]);
        d.recording.start = start;
        // The 16-bit counter wraps just as the encoder's end address does; equal start and end
        // mean no data.
        for (uint16_t n = start; n != end && (b = next()) >= 0; n++) {
            d.recording.bytes.push_back(static_cast<uint8_t>(b));
            sum = static_cast<uint16_t>(sum + b);
        }
        int lo = next(), hi = next();
        if (hi < 0) break;
        d.sum_ok = (lo | hi << 8) == sum;
        found.push_back(d);
    }
    return found;
}
