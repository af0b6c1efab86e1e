// Cassette files: the header check never reads past the file, playback hands
// every byte after the header to the input level in order and ends by itself;
// the rest of the input drives the recorder, whose file must stay consistent.
#include "machine/reset.h"
#include "media/cassette.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>

namespace {

uint32_t get_u32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz_write_file("tape.wav", data, size);
    cassette_set_file(path);
    int result = cassette_play();
    bool valid = size >= 44 && get_u32(data + 24) == 22050 && data[34] == 8 && data[35] == 0 &&
                 data[22] == 1 && data[23] == 0;
    fuzz_check(result == (valid ? 0 : -3), "header check");
    fuzz_check(cassette_playing == (valid ? 1 : 0), "playing flag");
    if (valid) {
        // The first call fills the accumulator so that each later call of
        // 145 cycles consumes exactly one sample.
        cassette_tick(146);
        for (size_t i = 44; i < size; i++) {
            fuzz_check(cassette_playing && cassette_level == data[i], "sample order");
            cassette_tick(145);
        }
        cassette_tick(145);
        fuzz_check(!cassette_playing && cassette_level == 0, "end of file stops playback");
    }

    // Record: each input byte is a latch change after (byte * 8) cycles.
    cassette_record();
    fuzz_check(cassette_recording == 1, "recording starts");
    cpu.cycles_per_frame = 71590;
    cpu.cycles_left = 71590;
    long expected = 44;
    for (size_t i = 0; i < size && i < 512; i++) {
        int32_t interval = data[i] * 8;
        cpu.cycles_left -= interval;
        if (cpu.cycles_left < 0) cpu.cycles_left += cpu.cycles_per_frame;
        uint8_t level = (data[i] & 1) ? 0xFF : 0x00;
        cassette_record_edge(level);
        if (i == 0) continue; // the first interval depends on the previous run
        if (interval > 1700)
            expected += 39;
        else if (interval > 700 && interval < 1700)
            expected += 13;
        else if (interval < 700)
            expected += level ? 6 : 7;
    }
    long before_first = 0;
    cassette_stop();
    FILE *file = std::fopen(path, "rb");
    fuzz_check(file != nullptr, "recording exists");
    uint8_t header[44] = {};
    fuzz_check(std::fread(header, 1, 44, file) == 44, "header written");
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fclose(file);
    uint32_t data_size = get_u32(header + 40);
    fuzz_check(length == 44 + static_cast<long>(data_size), "data size matches the file");
    fuzz_check(get_u32(header + 4) == data_size + 36, "RIFF size");
    before_first = length - expected;
    fuzz_check(size == 0 ? before_first == 0
                         : (before_first == 0 || before_first == 39 || before_first == 13 ||
                            before_first == 7 || before_first == 6),
               "one shape per latch change");
    return 0;
}
