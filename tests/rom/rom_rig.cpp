/*
 * Connects the processor core to a simulated machine and drives it for the tests. The bus, port
 * and hook functions reach their state through rom_rig, so boot has to point it at a rig before
 * the core runs. Keys are pressed by clearing bits in a matrix that the running ROM polls through
 * mem_read, and its output is read back as text from video memory. The hook turns the core's
 * falling cycle budget into a running clock, which times the recorded cassette edges and paces
 * playback.
 */
#include "tests/rom/rom_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "z80/bus.h"

RomRig *rom_rig = nullptr;

namespace {

constexpr int FRAME_CYCLES = 71136;
// Value of cycles_left at the previous hook call; the difference from the next one is the time an
// instruction took.
int32_t hook_last = 0;

// Host character -> matrix position of the machine's key legend.
struct KeyPos {
    char c;
    int row, bit;
    bool shift;
};
// Shifted characters reuse the position of their unshifted key: '%' is row 3, bit 0, the same as
// '5', with shift set.
constexpr KeyPos key_table[] = {
    {'T', 0, 0, 0},  {'W', 0, 1, 0},  {'E', 0, 3, 0}, {'Q', 0, 4, 0},  {'R', 0, 5, 0},
    {'G', 1, 0, 0},  {'S', 1, 1, 0},  {'D', 1, 3, 0}, {'A', 1, 4, 0},  {'F', 1, 5, 0},
    {'B', 2, 0, 0},  {'X', 2, 1, 0},  {'C', 2, 3, 0}, {'Z', 2, 4, 0},  {'V', 2, 5, 0},
    {'5', 3, 0, 0},  {'2', 3, 1, 0},  {'3', 3, 3, 0}, {'1', 3, 4, 0},  {'4', 3, 5, 0},
    {'N', 4, 0, 0},  {'.', 4, 1, 0},  {',', 4, 3, 0}, {' ', 4, 4, 0},  {'M', 4, 5, 0},
    {'6', 5, 0, 0},  {'9', 5, 1, 0},  {'-', 5, 2, 0}, {'8', 5, 3, 0},  {'0', 5, 4, 0},
    {'7', 5, 5, 0},  {'Y', 6, 0, 0},  {'O', 6, 1, 0}, {'\n', 6, 2, 0}, {'I', 6, 3, 0},
    {'P', 6, 4, 0},  {'U', 6, 5, 0},  {'H', 7, 0, 0}, {'L', 7, 1, 0},  {':', 7, 2, 0},
    {'K', 7, 3, 0},  {';', 7, 4, 0},  {'J', 7, 5, 0}, {'%', 3, 0, 1},  {'"', 3, 1, 1},
    {'#', 3, 3, 1},  {'!', 3, 4, 1},  {'$', 3, 5, 1}, {'>', 4, 1, 1},  {'<', 4, 3, 1},
    {'&', 5, 0, 1},  {')', 5, 1, 1},  {'=', 5, 2, 1}, {'(', 5, 3, 1},  {'@', 5, 4, 1},
    {'\'', 5, 5, 1}, {'?', 7, 1, 1},  {'*', 7, 2, 1}, {'/', 7, 3, 1},  {'+', 7, 4, 1},
    {'^', 4, 0, 1},  {'\\', 4, 5, 1},
};

// The recorder's wave shapes, by the cycles since the previous change.
const std::vector<uint8_t> low_long = {89, 72, 62, 60, 59, 59, 60, 61, 62, 63, 65, 66, 118};
const std::vector<uint8_t> high_long = {139, 170, 183, 188, 190, 190, 189,
                                        188, 187, 187, 184, 186, 141};
const std::vector<uint8_t> low_short = {112, 84, 73, 67, 67, 65, 109};
const std::vector<uint8_t> high_short = {157, 177, 188, 189, 193, 172};

// Must run before the latch takes its new value. The time since the previous edge picks long or
// short, and the new level picks the high or low shape.
void record_edge(RomRig &r, bool high) {
    int64_t interval = r.cycles - r.last_edge;
    r.last_edge = r.cycles;
    const std::vector<uint8_t> *shape = nullptr;
    if (interval > 1700) {
        // A longer gap is not stored at its true length; it becomes a fixed run of 39 mid-level
        // samples.
        r.tape.insert(r.tape.end(), 39, 128);
        return;
    }
    if (interval > 700 && interval < 1700)
        shape = high ? &high_long : &low_long;
    else if (interval < 700)
        shape = high ? &high_short : &low_short;
    if (shape) r.tape.insert(r.tape.end(), shape->begin(), shape->end());
}

} // namespace

uint8_t mem_read(uint16_t a) {
    RomRig &r = *rom_rig;
    if (a > r.memory_top) return 0x7F;
    if (a >= 0x6800 && a < 0x7000) {
        r.keyboard_reads++;
        // Rows are selected by low address bits, so the inverse marks the selected ones: 0x68FD
        // selects row 1 only, and 0x6800 selects all eight.
        r.keyboard_rows |= static_cast<uint8_t>(~a);
        uint8_t v = 0xFF;
        for (int n = 0; n < 8; n++)
            if (!(a & (1 << n))) v &= r.keys[n];
        // The tape input shares this byte as bit 6, active low. The low shapes peak at 118 and the
        // filler is 128, so only the crests of the high shapes pass 181.
        if (r.level > 181) v &= ~0x40;
        return v;
    }
    return r.mem[a];
}

void mem_write(uint16_t a, uint8_t v) {
    RomRig &r = *rom_rig;
    if (a < 0x6800 || a > r.memory_top) return;
    r.mem[a] = v;
    if (a >= 0x7000 && a < 0x7800)
        r.video_writes.push_back({a, v, static_cast<uint16_t>(r.mem[0x78B3] | r.mem[0x78B4] << 8)});
    if (a < 0x7000) {
        // Compares with the old latch value, so rewriting the same bits makes no edge.
        if (((r.latch ^ v) & 0x06) && r.recording) record_edge(r, (v & 0x06) != 0);
        if ((r.latch ^ v) & 0x20) r.speaker_changes++;
        r.latch = v;
    }
}

uint8_t port_in(uint8_t port) {
    if (port < 0x10) return rom_rig->printer_ready ? 0xFE : 0xFF;
    if (port < 0x20 && rom_rig->disk_in) return rom_rig->disk_in(port - 0x10);
    return 0xFF;
}

void port_out(uint8_t port, uint8_t value) {
    if (port == 0x0E || port == 0x00) rom_rig->printed.push_back(static_cast<char>(value));
    if (port == 0x10 && rom_rig->disk_out) rom_rig->disk_out(value);
}

bool cpu_budget_quick(int32_t) {
    return false; // the rig counts every instruction in the hook
}

void cpu_budget_hook(CpuState *cpu) {
    RomRig &r = *rom_rig;
    int32_t c = cpu->cycles_left;
    // The budget counts down, so a rise means a new frame's cycles were added. With 5 left before
    // and 71130 now, elapsed is 5 + 71136 - 71130 = 11.
    if (c > hook_last) hook_last += cpu->cycles_per_frame;
    int32_t elapsed = hook_last - c;
    hook_last = c;
    r.cycles += elapsed;
    r.instructions++;
    if (r.playing) {
        r.play_acc += elapsed;
        // One tape sample lasts 145 cycles and the remainder carries over: 300 accumulated cycles
        // consume two samples and leave 10.
        while (r.play_acc > 145) {
            if (r.play_pos < r.tape.size())
                r.level = r.tape[r.play_pos++];
            else {
                r.level = 0;
                r.playing = false;
            }
            r.play_acc -= 145;
        }
    }
}

void cpu_trap_hook(CpuState *) {}

bool RomRig::boot(const std::string &rom_path) {
    rom_rig = this;
    std::ifstream f(rom_path, std::ios::binary);
    if (!f) return false;
    f.read(reinterpret_cast<char *>(mem), 16384);
    if (f.gcount() != 16384) return false;
    std::memset(mem + 0x4000, 0x7F, 0x2000);
    std::memset(keys, 0xFF, sizeof keys);
    cpu.cycles_per_frame = FRAME_CYCLES;
    cpu_reset(&cpu);
    // Taken after the reset, so the first hook call measures from the fresh budget.
    hook_last = cpu.cycles_left;
    return true;
}

void RomRig::run_frames(int n) {
    rom_rig = this;
    for (int i = 0; i < n; i++) {
        cpu_run_frame(&cpu);
        cpu_interrupt(&cpu, 0);
    }
}

void RomRig::press(int r, int bit, bool shift, bool ctrl, int frames) {
    // Shift is bit 2 of row 2 and control is bit 2 of row 1. The release below lets go of every
    // key, including ones a test held down itself.
    keys[r] &= ~(1 << bit);
    if (shift) keys[2] &= ~4;
    if (ctrl) keys[1] &= ~4;
    run_frames(frames);
    std::memset(keys, 0xFF, sizeof keys);
    run_frames(2);
}

void RomRig::type(const std::string &text) {
    for (char ch : text) {
        char c = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
        const KeyPos *k = nullptr;
        for (const KeyPos &p : key_table)
            if (p.c == c) k = &p;
        // A failed assertion leaves only this function; the rest of the text is not typed and the
        // caller carries on.
        ASSERT_NE(k, nullptr) << "no key for '" << ch << "'";
        press(k->row, k->bit, k->shift, false);
        // a line takes the interpreter a few frames, as it would a typist
        if (c == '\n') run_frames(15);
    }
}

std::string RomRig::row(int r) const {
    std::string s;
    for (int c = 0; c < 32; c++) {
        // Bit 7 is dropped and both halves of the remaining codes fold together, so 0x01 and 0x41
        // both read as 'A' and 0x60 as a space.
        uint8_t v = mem[0x7000 + r * 32 + c] & 0x7F;
        if (v >= 0x40) v -= 0x40;
        s += v < 0x20 ? static_cast<char>(v + 0x40) : static_cast<char>(v);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string RomRig::screen() const {
    std::string s;
    for (int r = 0; r < 16; r++) s += row(r) + "\n";
    return s;
}

int RomRig::find_row(const std::string &text) const {
    for (int r = 0; r < 16; r++)
        if (row(r).find(text) != std::string::npos) return r;
    return -1;
}

// Text already on the screen counts at once, so clear old output before waiting for the same words
// again.
bool RomRig::wait_for(const std::string &text, int max_frames) {
    for (int i = 0; i < max_frames; i++) {
        if (find_row(text) >= 0) return true;
        run_frames(1);
    }
    return find_row(text) >= 0;
}

std::string RomRig::printed_by(const std::string &command) {
    type("CLS\n");
    run_frames(5);
    type(command + "\n");
    // READY, the command (perhaps over several rows), the output, READY
    int first = 2 + static_cast<int>(command.size()) / 32;
    for (int i = 0; i < 500; i++) {
        for (int r = first; r < 16; r++)
            if (row(r) == "READY") {
                std::string out;
                for (int k = first; k < r; k++) {
                    if (k > first) out += '|';
                    out += row(k);
                }
                return out;
            }
        run_frames(1);
    }
    return "no prompt: " + screen();
}
