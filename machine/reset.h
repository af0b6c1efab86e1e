// Power-on state for the configured model and TV standard.
#pragma once
#include "z80/cpu.h"

// The one processor of the emulated machine.
extern CpuState cpu;

// T-states of the frame runs finished since the last reset; with the budget
// of the current run, the processor's time since the reset. The frame loop
// adds each run's budget.
extern uint64_t machine_cycles_done;

void machine_reset();
