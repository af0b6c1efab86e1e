// Placeholder: the memory map, latch, clock and reset are being written.
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"

// Stands in for the machine with a flat 64 KB array that every read and write reaches directly, so
// a write in the latch area never reaches output_latch. The keyboard area and ports read 0xFF, and
// the hooks do nothing.
MainMemory main_memory;
ExtVideoRam ext_video_ram;
BankStore bank_store;
uint8_t ext_gfx_register;
int current_bank = 1;
uint8_t output_latch;
VideoTiming video_timing;
int scanline;
uint8_t speaker_level;
int hook_last_countdown;
int line_cycles;
int sample_cycles;
CpuState cpu;

uint8_t mem_read(uint16_t address) { return main_memory.bytes[address]; }
void mem_write(uint16_t address, uint8_t value) { main_memory.bytes[address] = value; }
void memory_bank_select(uint8_t) {}
uint8_t keyboard_area_read(uint16_t) { return 0xFF; }
void latch_write(uint8_t value) { output_latch = value; }
uint8_t port_in(uint8_t) { return 0xFF; }
void port_out(uint8_t, uint8_t) {}
void cpu_budget_hook(CpuState *) {}
void cpu_trap_hook(CpuState *) {}
// The frame length comes first, since cpu_reset loads its budget from it.
void machine_reset() { cpu.cycles_per_frame = 71590; cpu_reset(&cpu); }
