// The core's view of the machine: plain functions the core calls directly.
// The emulated machine defines them (machine/); a test or benchmark program
// may define its own set instead and link the core against it.
#pragma once
#include <cstdint>

struct CpuState;

uint8_t mem_read(uint16_t address);
void mem_write(uint16_t address, uint8_t value);
// The same accesses, shown to the monitor's watch: the processor's watched
// runs (cpu_*_watched) use these instead.
uint8_t mem_read_watched(uint16_t address);
void mem_write_watched(uint16_t address, uint8_t value);
uint8_t port_in(uint8_t port);
void port_out(uint8_t port, uint8_t value);
// After every instruction the step loops ask cpu_budget_quick, in line, with
// the budget counter as it stands; only when it answers false do they call
// cpu_budget_hook, which does the whole hook's work (the quick test too, so
// that callers outside the loops may call it alone). The quick test sees
// nothing but the counter: the PC is written back only for the hook itself.
// The hook sees the PC and the counter as they are and may accept an
// interrupt; A, F and HL in the state are brought up to date when the run
// returns. The trap hook sees every register and may change any.
bool cpu_budget_quick(int32_t cycles_left);
void cpu_budget_hook(CpuState *cpu);
void cpu_trap_hook(CpuState *cpu);
