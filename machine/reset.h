// Power-on state for the configured model and TV standard.
#pragma once
#include "z80/cpu.h"

// The one processor of the emulated machine.
extern CpuState cpu;

void machine_reset();
