// Z80 processor core: register file, run loop and interrupt acceptance.
//
// The core reaches the rest of the system only through the plain functions
// declared in z80/bus.h. It keeps no R register and no interrupt delay.
#pragma once
#include <array>
#include <cstdint>

// run_state bits
constexpr uint8_t CPU_IFF1 = 0x01;
constexpr uint8_t CPU_IM1 = 0x02;
constexpr uint8_t CPU_IM2 = 0x04;
constexpr uint8_t CPU_IFF2 = 0x40;
constexpr uint8_t CPU_HALTED = 0x80;

// Flag bits of F
constexpr uint8_t FLAG_S = 0x80;
constexpr uint8_t FLAG_Z = 0x40;
constexpr uint8_t FLAG_5 = 0x20;
constexpr uint8_t FLAG_H = 0x10;
constexpr uint8_t FLAG_3 = 0x08;
constexpr uint8_t FLAG_PV = 0x04;
constexpr uint8_t FLAG_N = 0x02;
constexpr uint8_t FLAG_C = 0x01;

// The vector value that stands for a non-maskable interrupt.
constexpr uint16_t CPU_NMI_VECTOR = 0x66;

// A register pair and its two halves share storage (little-endian host:
// the low byte comes first in memory).
#define TARN_REGISTER_PAIR(pair, high, low)                                                        \
    union {                                                                                        \
        uint16_t pair;                                                                             \
        struct {                                                                                   \
            uint8_t low, high;                                                                     \
        };                                                                                         \
    }

struct CpuState {
    TARN_REGISTER_PAIR(af, a, f);
    TARN_REGISTER_PAIR(bc, b, c);
    TARN_REGISTER_PAIR(de, d, e);
    TARN_REGISTER_PAIR(hl, h, l);
    TARN_REGISTER_PAIR(ix, ixh, ixl);
    TARN_REGISTER_PAIR(iy, iyh, iyl);
    uint16_t pc;
    uint16_t sp;
    uint16_t af_alt;
    uint16_t bc_alt;
    uint16_t de_alt;
    uint16_t hl_alt;
    uint8_t run_state;
    uint8_t i;
    int32_t cycles_per_frame;
    int32_t cycles_left;
};

#undef TARN_REGISTER_PAIR

static_assert(sizeof(uint16_t) == 2 && alignof(CpuState) == 4, "CpuState layout");

void cpu_reset(CpuState *cpu);
uint16_t cpu_run_frame(CpuState *cpu);
uint16_t cpu_execute(CpuState *cpu);

// The registers before one instruction ran.
struct CpuHistoryEntry {
    uint16_t pc, sp, af, bc, de, hl, ix, iy;
};
// The registers are read one by one: a load that spans fields the last
// instruction has just stored piecemeal waits for those stores to retire,
// which costs more than the instruction itself. A and F are read as bytes,
// since nearly every instruction stores them so; the pairs are mostly stored
// whole. Every instruction the history keeps pays for this, so it is kept to
// as few loads as that allows (the PC comes from the fetch).
inline void cpu_history_record_registers(const CpuState *cpu, CpuHistoryEntry *e) {
    const volatile CpuState *regs = cpu;
    e->sp = regs->sp;
    e->af = uint16_t(regs->a << 8 | regs->f);
    e->bc = regs->bc;
    e->de = regs->de;
    e->hl = regs->hl;
    // IX and IY are seldom stored: one load and one store for both.
    uint32_t index_pair;
    __builtin_memcpy(&index_pair, const_cast<const uint16_t *>(&regs->ix), 4);
    __builtin_memcpy(&e->ix, &index_pair, 4);
}
inline void cpu_history_record(const CpuState *cpu, CpuHistoryEntry *e) {
    e->pc = cpu->pc;
    cpu_history_record_registers(cpu, e);
}
// cpu_run_frame that also keeps each instruction's entry in a ring of
// ring_mask + 1 entries, at *count (which counts on and wraps): the history
// at nearly the plain loop's speed, without a call per instruction.
uint16_t cpu_run_frame_recorded(CpuState *cpu, CpuHistoryEntry *ring, uint32_t ring_mask,
                                uint32_t *count);
void cpu_interrupt(CpuState *cpu, uint16_t vector);

// Where the monitor's checked runs stop early: before an instruction at an
// address whose flag in `before` (64 KB) is nonzero, or after one that left
// *after nonzero (a watchpoint's report).
struct CpuStops {
    const uint8_t *before;
    const uint8_t *after;
};
// The history as cpu_run_frame_recorded keeps it, up to the end of the frame
// run or an early stop. cycles_left is left as it is: below zero, the frame
// run is over, and the caller reloads it.
void cpu_run_frame_checked(CpuState *cpu, const CpuStops *stops, CpuHistoryEntry *ring,
                           uint32_t ring_mask, uint32_t *count);

// The watched build (z80/cpu_watched.cpp): the same as cpu_execute,
// cpu_run_frame_checked and cpu_interrupt, with every memory access made
// through mem_read_watched and mem_write_watched.
uint16_t cpu_execute_watched(CpuState *cpu);
void cpu_run_frame_checked_watched(CpuState *cpu, const CpuStops *stops, CpuHistoryEntry *ring,
                                   uint32_t ring_mask, uint32_t *count);
void cpu_interrupt_watched(CpuState *cpu, uint16_t vector);

// Which index register a DD (IX) or FD (IY) prefix selects.
enum class CpuIndexRegister : uint8_t { ix, iy };

// The prefixed executors. Each is entered with pc just past its prefix byte
// (for the indexed CB form: past DD CB / FD CB) and charges its own table.
void cpu_exec_cb(CpuState *cpu);
void cpu_exec_ed(CpuState *cpu);
void cpu_exec_index(CpuState *cpu, CpuIndexRegister index);
void cpu_exec_index_cb(CpuState *cpu, CpuIndexRegister index);

// T-states per opcode, one table per prefix level. Conditional branches hold
// their not-taken cost; opcodes that cost nothing hold 0.
extern const std::array<uint8_t, 256> cycles_base;
extern const std::array<uint8_t, 256> cycles_cb;
extern const std::array<uint8_t, 256> cycles_ed;
extern const std::array<uint8_t, 256> cycles_index;
extern const std::array<uint8_t, 256> cycles_index_cb;

// S, Z and even parity of a byte; S and Z alone.
extern const std::array<uint8_t, 256> flags_szp;
extern const std::array<uint8_t, 256> flags_sz;

// DAA result as A * 256 + F, indexed by A + 256 * C + 512 * H + 1024 * N.
extern const std::array<uint16_t, 2048> daa_results;
