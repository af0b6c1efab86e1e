// Tape byte images: finding recordings, and the tape signal both ways.
#include "media/tape_bytes.h"

#include <cstring>

namespace {

constexpr uint8_t LEADER = 0x80;
constexpr uint8_t SYNC = 0xFE;
// parse_at takes the type from the byte after these five, and both searches, in bytes and in bits,
// compare exactly this many.
constexpr int SYNC_BYTES = 5;
constexpr uint8_t HIGH = 0xF0, LOW = 0x10, SILENT = 0x80;
// At 22,050 samples a second a short cycle lasts about 12 samples and a long one about 25.
constexpr double SHORT_CYCLE_S = 1.0 / 1840;
constexpr double LONG_CYCLE_S = 1.0 / 880;
constexpr double NAME_PAUSE_S = 0.004;
constexpr double GAP_S = 0.5;

uint16_t u16(const uint8_t *at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Parses one recording whose first sync byte is at `sync`; false when what
// follows is no header (a name too long or without its 0x00).
bool parse_at(const uint8_t *b, size_t n, size_t sync, TapeProgram &p) {
    // The caller guarantees that the sync bytes themselves lie inside the buffer. The type byte
    // may already be missing, which counts as no header.
    size_t at = sync + SYNC_BYTES;
    if (at >= n) return false;
    p.type = b[at++];
    p.name.clear();
    while (at < n && b[at] != 0 && p.name.size() <= TAPE_NAME_MAX)
        p.name.push_back(static_cast<char>(b[at++]));
    if (at >= n || b[at] != 0) return false;
    p.name_end = ++at;
    // These values describe a recording cut short. The two early returns below leave them
    // standing, so a cut recording reaches to the end of the buffer and the search ends with it.
    p.complete = false;
    p.sum_ok = false;
    p.start = p.end = 0;
    p.data_offset = n;
    p.end_offset = n;
    if (n - at < 4) return true;
    p.start = u16(b + at);
    p.end = u16(b + at + 2);
    p.data_offset = at + 4;
    // An end below the start would give a huge unsigned length. It is taken as no program bytes,
    // and sum_ok then stays false.
    size_t length = p.end >= p.start ? p.end - p.start : 0;
    // data_offset is at most n here, since four address bytes were present, so the subtraction
    // cannot wrap.
    if (n - p.data_offset < length + 2) return true;
    uint16_t sum = 0;
    // The sum starts at the addresses, not at the type or name, and wraps at 16 bits as
    // tape_bytes_record's does.
    for (size_t i = at; i < p.data_offset + length; i++) sum = static_cast<uint16_t>(sum + b[i]);
    p.complete = true;
    p.sum_ok = p.end >= p.start && sum == u16(b + p.data_offset + length);
    // The trailer's zeros are left outside, so the next search passes over them and
    // tape_bytes_to_wave plays them as bytes between recordings.
    p.end_offset = p.data_offset + length + 2;
    return true;
}

// Appends levels to a sample vector that must start empty, because the position counts from 0.
struct WaveWriter {
    std::vector<uint8_t> &out;
    double at = 0; // in samples, kept fractional so cycles keep their mean length

    // Extends the output to the rounded end position instead of adding a rounded length. Two long
    // half cycles of 12.53 samples end at 13 and 25, so they take 13 and 12 samples and the error
    // does not build up.
    void level(uint8_t value, double seconds) {
        at += seconds * TAPE_SAMPLE_RATE;
        size_t to = static_cast<size_t>(at + 0.5);
        if (to > out.size()) out.resize(to, value);
    }
    void cycle(double seconds) {
        level(HIGH, seconds / 2);
        level(LOW, seconds / 2);
    }
    // Sends the highest bit first. A 1 is three short cycles (about 36 samples), a 0 a short and a
    // long one (about 37), so both take nearly the same time.
    void byte(uint8_t value) {
        for (int bit = 7; bit >= 0; bit--) {
            cycle(SHORT_CYCLE_S);
            if (value >> bit & 1) {
                cycle(SHORT_CYCLE_S);
                cycle(SHORT_CYCLE_S);
            } else {
                cycle(LONG_CYCLE_S);
            }
        }
    }
    void bytes(const uint8_t *b, size_t from, size_t to) {
        for (size_t i = from; i < to; i++) byte(b[i]);
    }
};

} // namespace

// Alternates between searching for leader and sync bytes and letting parse_at read the header. A
// cut recording ends the loop because its end_offset is n.
std::vector<TapeProgram> tape_bytes_parse(const uint8_t *b, size_t n) {
    std::vector<TapeProgram> found;
    size_t at = 0;
    while (at + SYNC_BYTES < n) {
        // the next run of five sync bytes after at least one leader byte
        size_t sync = at + 1;
        // Starting one past `at` keeps b[sync - 1] inside the buffer and outside the previous
        // recording.
        for (; sync + SYNC_BYTES <= n; sync++) {
            if (b[sync - 1] != LEADER) continue;
            bool all = true;
            for (int i = 0; i < SYNC_BYTES && all; i++) all = b[sync + i] == SYNC;
            if (all) break;
        }
        if (sync + SYNC_BYTES > n) break;
        TapeProgram p{};
        // The count backwards stops at `at`, so a previous recording whose sum ends in 0x80 does
        // not lend that byte to this leader.
        size_t first = sync;
        while (first > at && b[first - 1] == LEADER) first--;
        p.offset = first;
        p.leader = sync - first;
        if (!parse_at(b, n, sync, p)) {
            // Moving past this sync position guarantees progress when the header was no good.
            at = sync + 1;
            continue;
        }
        found.push_back(p);
        at = p.end_offset;
    }
    return found;
}

// Builds what parse_at reads back. The name goes in as given, without a length check or padding.
std::vector<uint8_t> tape_bytes_record(uint8_t type, const std::string &name, uint16_t start,
                                       const uint8_t *program, size_t size) {
    std::vector<uint8_t> r(TAPE_LEADER_BYTES, LEADER);
    // Byte by byte: GCC 12 takes inserts after the leader for overreads.
    for (int i = 0; i < SYNC_BYTES; i++) r.push_back(SYNC);
    r.push_back(type);
    for (char c : name) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    // The end is exclusive: 3 bytes from 0x7AE9 give 0x7AEC.
    uint16_t end = static_cast<uint16_t>(start + size);
    const uint8_t addresses[4] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                                  static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8)};
    uint16_t sum = 0;
    for (uint8_t x : addresses) sum = static_cast<uint16_t>(sum + x);
    for (size_t i = 0; i < size; i++) sum = static_cast<uint16_t>(sum + program[i]);
    r.insert(r.end(), addresses, addresses + 4);
    r.insert(r.end(), program, program + size);
    r.push_back(static_cast<uint8_t>(sum));
    r.push_back(static_cast<uint8_t>(sum >> 8));
    r.insert(r.end(), TAPE_TRAILER_BYTES, 0);
    return r;
}

// Cuts the bytes at the offsets tape_bytes_parse found, so that the pauses fall in the right
// places. Bytes in no recording are still played.
void tape_bytes_to_wave(const uint8_t *b, size_t n, std::vector<uint8_t> &samples) {
    samples.clear();
    WaveWriter w{samples};
    w.level(SILENT, GAP_S);
    size_t at = 0;
    for (const TapeProgram &p : tape_bytes_parse(b, n)) {
        // what lies between recordings is played too: the trailer's zeros
        w.bytes(b, at, p.offset);
        // The first recording usually starts at the front, where the opening silence has just been
        // written, so the gap is added from the second one on.
        if (at != 0) w.level(SILENT, GAP_S);
        w.bytes(b, p.offset, p.name_end);
        w.level(SILENT, NAME_PAUSE_S);
        w.bytes(b, p.name_end, p.end_offset);
        at = p.end_offset;
    }
    w.bytes(b, at, n);
    w.level(SILENT, GAP_S);
}

// Walks the RIFF chunks until the sound data. The format chunk must come first, since without it
// channels is 0 and the data is refused.
bool tape_wave_samples(const uint8_t *f, size_t n, std::vector<uint8_t> &samples, int &rate,
                       std::string &why) {
    samples.clear();
    if (n < 12 || std::memcmp(f, "RIFF", 4) != 0 || std::memcmp(f + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0;
    rate = 0;
    size_t at = 12;
    while (at + 8 <= n) {
        uint32_t size =
            f[at + 4] | f[at + 5] << 8 | f[at + 6] << 16 | static_cast<uint32_t>(f[at + 7]) << 24;
        size_t body = at + 8;
        // A chunk that claims more than the file holds is clipped, so a recording whose data was
        // cut off still plays.
        size_t have = n - body < size ? n - body : size;
        if (std::memcmp(f + at, "fmt ", 4) == 0 && have >= 16) {
            if (u16(f + body) != 1) {
                why = "not PCM";
                return false;
            }
            channels = u16(f + body + 2);
            rate = static_cast<int>(f[body + 4] | f[body + 5] << 8 | f[body + 6] << 16);
            bits = u16(f + body + 14);
        } else if (std::memcmp(f + at, "data", 4) == 0) {
            if (channels < 1 || rate < 8000 || rate > 192000 || (bits != 8 && bits != 16)) {
                why = "not 8 or 16-bit PCM at 8,000-192,000 Hz";
                return false;
            }
            size_t frame = static_cast<size_t>(channels) * (bits / 8);
            samples.reserve(have / frame);
            // Takes the first channel of each whole frame. For 16-bit samples the high byte is
            // enough; flipping its top bit turns signed into unsigned, so 0x00 becomes the middle
            // value 0x80.
            for (size_t i = body; i + frame <= body + have; i += frame)
                samples.push_back(bits == 8 ? f[i] : static_cast<uint8_t>(f[i + 1] ^ 0x80));
            return true;
        }
        // Tested before the step, so that `at` cannot move past the end of the file.
        if (size > n - body) break;
        // RIFF chunks of odd size are followed by one padding byte.
        at = body + size + (size & 1);
    }
    why = "no sound data";
    return false;
}

// Works in three passes: samples to cycles, cycles to bits, bits to recordings. The pause after a
// name only stretches the last long cycle of its 0x00, which still reads as long, so the bits stay
// in step.
std::vector<uint8_t> tape_bytes_from_wave(const std::vector<uint8_t> &samples, int rate) {
    // Cycles as 'S'hort or 'L'ong, timed between rises through the middle
    // with a little hysteresis against noise.
    const double split = (SHORT_CYCLE_S + LONG_CYCLE_S) / 2 * rate;
    std::vector<char> cycles;
    bool high = false;
    // The first rise has no earlier one to be measured from and gives no cycle.
    long last_rise = -1;
    for (size_t i = 0; i < samples.size(); i++) {
        if (!high && samples[i] > 0x90) {
            high = true;
            if (last_rise >= 0)
                cycles.push_back(
                    static_cast<double>(static_cast<long>(i) - last_rise) < split ? 'S' : 'L');
            last_rise = static_cast<long>(i);
        } else if (high && samples[i] < 0x70) {
            high = false;
        }
    }
    // Bits: a short cycle, then a long one for 0 or two short ones for 1.
    std::vector<uint8_t> bits;
    for (size_t i = 0; i + 1 < cycles.size();) {
        // A long cycle cannot begin a bit. Dropping one cycle at a time lets the reading fall back
        // into step after a disturbance.
        if (cycles[i] != 'S') {
            i++;
        } else if (cycles[i + 1] == 'L') {
            bits.push_back(0);
            i += 2;
        } else if (i + 2 < cycles.size() && cycles[i + 2] == 'S') {
            bits.push_back(1);
            i += 3;
        } else {
            i++;
        }
    }
    // Eight bits, highest first. The caller checks that they exist.
    auto byte_at = [&](size_t at) {
        uint8_t v = 0;
        for (int k = 0; k < 8; k++) v = static_cast<uint8_t>(v << 1 | bits[at + k]);
        return v;
    };
    // Each recording from its sync bytes, read byte by byte in step with them.
    std::vector<uint8_t> out;
    // Starts at 8 because one leader byte must lie before the sync bytes.
    size_t at = 8;
    while (at + 8 * (SYNC_BYTES + 1) <= bits.size()) {
        bool sync = byte_at(at - 8) == LEADER;
        for (int k = 0; k < SYNC_BYTES && sync; k++) sync = byte_at(at + 8 * k) == SYNC;
        if (!sync) {
            // Moves by one bit, as nothing yet tells where bytes begin.
            at++;
            continue;
        }
        size_t leader_start = at - 8;
        while (leader_start >= 8 && byte_at(leader_start - 8) == LEADER) leader_start -= 8;
        std::vector<uint8_t> record((at - leader_start) / 8, LEADER);
        size_t p = at;
        // Stops quietly when the bits run out, so a cut recording is kept as far as it goes.
        auto take = [&](size_t count) {
            for (size_t k = 0; k < count && p + 8 <= bits.size(); k++, p += 8)
                record.push_back(byte_at(p));
        };
        take(SYNC_BYTES + 1); // sync bytes and type
        for (int k = 0; k <= TAPE_NAME_MAX && p + 8 <= bits.size(); k++) {
            take(1);
            if (record.back() == 0) break;
        }
        // Without the name's 0x00 the place of the addresses is unknown, and the record ends here.
        if (record.back() == 0) {
            take(4);
            size_t n = record.size();
            if (n >= 4) {
                uint16_t start = u16(record.data() + n - 4), end = u16(record.data() + n - 2);
                // The program bytes and the two bytes of the sum.
                take((end >= start ? end - start : 0) + 2);
            }
        }
        out.insert(out.end(), record.begin(), record.end());
        // The trailer on the tape is not read; a fresh one of fixed length is written.
        out.insert(out.end(), TAPE_TRAILER_BYTES, 0);
        // The next test looks for a leader byte at at - 8, which is the first bit not yet used.
        at = p + 8;
    }
    return out;
}
