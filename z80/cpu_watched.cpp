// The processor built a second time for the monitor's watchpoints: the same
// source, in a namespace of its own where mem_read and mem_write stand for
// the watched accesses. The plain build's accesses stay free of any check.
#include "z80/bus.h"
#include "z80/cpu.h"

namespace cpu_watched {

inline uint8_t mem_read(uint16_t address) {
    return ::mem_read_watched(address);
}

inline void mem_write(uint16_t address, uint8_t value) {
    ::mem_write_watched(address, value);
}

// The whole processor beneath calls the two above.
#include "z80/cpu_run.h"

} // namespace cpu_watched

uint16_t cpu_execute_watched(CpuState *state) {
    cpu_watched::CpuRun cpu = cpu_watched::cpu_run_begin(state);
    cpu_watched::cpu_step(cpu);
    cpu_watched::cpu_step_hook(cpu);
    cpu_watched::cpu_run_store(cpu);
    return cpu.pc;
}

void cpu_run_frame_checked_watched(CpuState *cpu, const CpuStops *stops, CpuHistoryEntry *ring,
                                   uint32_t ring_mask, uint32_t *count) {
    cpu_watched::cpu_run_checked(cpu, stops, ring, ring_mask, count);
}

void cpu_interrupt_watched(CpuState *cpu, uint16_t vector) {
    cpu_watched::cpu_accept_interrupt(cpu, vector);
}
