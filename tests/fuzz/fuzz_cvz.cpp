// Tape byte images and tape recordings: the recordings found lie inside the
// input, the signal made of them reads back as the same recordings, and a
// WAV file's header never leads a read past the file.
#include "media/cassette.h"
#include "media/tape_bytes.h"
#include "tests/fuzz/fuzz_support.h"

#include <string>
#include <vector>

namespace {

// Beyond this the signal takes long to make and adds nothing new.
constexpr size_t SIGNAL_INPUT_MAX = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<TapeProgram> programs = tape_bytes_parse(data, size);
    size_t last_end = 0;
    for (const TapeProgram &p : programs) {
        fuzz_check(p.offset >= last_end && p.offset + p.leader < p.name_end, "in order");
        fuzz_check(p.name_end <= size && p.end_offset <= size, "inside the input");
        fuzz_check(p.name.size() <= TAPE_NAME_MAX, "name length");
        if (p.complete) fuzz_check(p.data_offset + (p.end - p.start) + 2 == p.end_offset, "span");
        last_end = p.end_offset;
    }
    if (size <= SIGNAL_INPUT_MAX) {
        std::vector<uint8_t> samples;
        tape_bytes_to_wave(data, size, samples);
        std::vector<uint8_t> back = tape_bytes_from_wave(samples, TAPE_SAMPLE_RATE);
        std::vector<TapeProgram> again = tape_bytes_parse(back.data(), back.size());
        // every whole recording comes back with its name, addresses and sum
        size_t found = 0;
        for (const TapeProgram &p : programs) {
            if (!p.complete) continue;
            bool seen = false;
            for (const TapeProgram &q : again)
                seen = seen || (q.complete && q.name == p.name && q.type == p.type &&
                                q.start == p.start && q.end == p.end && q.sum_ok == p.sum_ok);
            found += seen ? 1 : 0;
            fuzz_check(seen, "a recording played reads back");
        }
        (void)found;
    }
    std::vector<uint8_t> samples;
    int rate = 0;
    std::string why;
    if (tape_wave_samples(data, size, samples, rate, why))
        fuzz_check(samples.size() <= size && rate >= 8000 && rate <= 192000, "WAV samples");

    // The deck plays a tape byte image by name to its end.
    const char *path = fuzz_write_file("tape.cvz", data, size);
    cassette_set_file(path);
    int result = cassette_play();
    fuzz_check(result == (programs.empty() ? -4 : 0), "tape byte image played");
    for (int i = 0; i < 200 && cassette_playing; i++) cassette_tick(145 * 64);
    cassette_stop();
    return 0;
}
