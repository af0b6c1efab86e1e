// The processor's registers by name, and the register line that the monitor
// prints on every stop.
#pragma once
#include <cstdint>
#include <string>

struct CpuState;

// Looks a register up by name, case-insensitively: a f b c d e h l i r,
// af bc de hl ix iy sp pc, af' bc' de' hl', ixh ixl iyh iyl, im, iff1, iff2.
// *bits is 8 or 16 (1 for iff1/iff2, 2 for im).
bool monitor_register_get(const CpuState *cpu, const std::string &name, uint32_t *value, int *bits);

// Sets one; false with a reason (unknown name, value too large, R).
bool monitor_register_set(CpuState *cpu, const std::string &name, uint32_t value,
                          std::string *error);

// R as LD A,R reads it: the core keeps no refresh counter and derives it from
// the cycle budget.
uint8_t monitor_register_r(const CpuState *cpu);

// Flags as eight characters "SZ-H-PNC": upper case when set, lower case when
// clear, "-" for the two unused bits.
std::string monitor_flags_text(uint8_t f);

// PC=7B12 SP=7FF0 AF=... IM=1 IFF1=1 IFF2=1 FLAGS=sz-h-pnc T=1234567
std::string monitor_register_line(const CpuState *cpu, uint64_t t_states);
