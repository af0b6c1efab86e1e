/*
 * Puts a small known program into the global machine and turns the machine's state into bytes that
 * tests can compare. A test calls state_fixture_start first, then state_fixture_run to advance by
 * whole frames. state_fixture_stream encodes the machine and unpacks the result, so that chunk
 * bytes are compared and not compressed ones. state_fixture_pack goes the other way, giving even
 * an altered stream a header whose lengths and CRC fit it.
 */
#include "tests/state/state_fixture.h"

#include <cstring>
#include <zlib.h>

#include "state/rewind.h"
#include "state/state_bytes.h"
#include "state/state_file.h"
#include "tests/machine/machine_state.h"

namespace {

// 0x0000: DI; LD SP,0x9000; IM 1; EI
//         loop: LD A,(0x8800); LD HL,0x7000; LD (HL),A; INC L; LD (HL),A
//               XOR 0x21; LD (0x6800),A; JR loop
// 0x0038: PUSH AF; LD A,(0x8800); INC A; LD (0x8800),A; POP AF; EI; RETI
const uint8_t program[] = {0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0xFB, 0x3A, 0x00, 0x88, 0x21, 0x00,
                           0x70, 0x77, 0x2C, 0x77, 0xEE, 0x21, 0x32, 0x00, 0x68, 0x18, 0xF0};
const uint8_t handler[] = {0xF5, 0x3A, 0x00, 0x88, 0x3C, 0x32, 0x00, 0x88, 0xF1, 0xFB, 0xED, 0x4D};

} // namespace

void state_fixture_start(int32_t memory_top) {
    machine_state_clear();
    config.rom_file[0] = '\0';
    machine_reset();
    memory_setting_set(&MachineConfig::memory_top, memory_top);
    // The program's stack starts at 0x9000 and its counter is at 0x8800, so it needs a memory_top
    // of at least 0x8FFF.
    std::memcpy(main_memory.bytes, program, sizeof program);
    std::memcpy(main_memory.bytes + 0x38, handler, sizeof handler);
    hook_last_countdown = cpu.cycles_left;
    line_cycles = 0;
    sample_cycles = 0;
    clock_resync();
}

void state_fixture_run(int frames, bool rewind) {
    for (int f = 0; f < frames; f++) {
        cpu_run_frame(&cpu);
        // Counted before rewind_frame_end, so that the rewind sees the frame's cycles as done.
        machine_cycles_done += uint64_t(cpu.cycles_per_frame);
        if (rewind) rewind_frame_end();
    }
}

std::vector<uint8_t> state_fixture_stream() {
    std::vector<uint8_t> file;
    state_encode(&file);
    return state_fixture_unpack(file);
}

std::vector<uint8_t> state_fixture_pack(const std::vector<uint8_t> &stream, uint16_t version) {
    uLongf packed = compressBound(uLong(stream.size()));
    std::vector<uint8_t> body(packed);
    compress2(body.data(), &packed, stream.data(), uLong(stream.size()), 6);
    // compressBound gave the worst case; packed now holds the real length.
    body.resize(packed);
    StateWriter w;
    state_put_bytes(&w, "TARNSTAT", 8);
    state_put_u16(&w, version);
    state_put_u16(&w, 0);
    state_put_u32(&w, uint32_t(stream.size()));
    state_put_u32(&w, uint32_t(crc32(0, stream.data(), uInt(stream.size()))));
    state_put_u32(&w, uint32_t(body.size()));
    state_put_bytes(&w, body.data(), body.size());
    return w.bytes;
}

std::vector<uint8_t> state_fixture_unpack(const std::vector<uint8_t> &file) {
    // An empty result stands for a file shorter than its header or a body that does not unpack.
    if (file.size() < STATE_HEADER_SIZE) return {};
    StateReader r = state_reader(file.data() + 12, 4);
    std::vector<uint8_t> stream(state_get_u32(&r));
    uLongf got = stream.size();
    if (uncompress(stream.data(), &got, file.data() + STATE_HEADER_SIZE,
                   uLong(file.size() - STATE_HEADER_SIZE)) != Z_OK)
        return {};
    return stream;
}
