// Bus functions for the core's tests: 64 KB of RAM, a log of every bus
// access with the budget counter at that moment, a port input value and a
// hook that each test can set.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "z80/cpu.h"

enum class BusKind { read, write, in, out };

struct BusAccess {
    BusKind kind;
    uint16_t address; // memory address or port
    uint8_t value;
    int32_t cycles_left = 0; // the counter as the core had it at the access
};

struct TestBus {
    uint8_t memory[0x10000];
    std::vector<BusAccess> log;
    uint8_t port_value = 0xFF;            // what port_in returns
    std::function<void(CpuState *)> hook; // called by cpu_budget_hook
    std::function<void(CpuState *)> trap; // called by cpu_trap_hook
    int hook_calls = 0;
    int trap_calls = 0;
    CpuState *cpu = nullptr; // for time-stamping accesses
};

extern TestBus test_bus;

// Clears memory, log and hooks, and resets cpu with the given frame budget.
void test_bus_reset(CpuState *cpu, int32_t cycles_per_frame);
// Copies bytes into memory without logging.
void test_bus_load(uint16_t address, const std::vector<uint8_t> &bytes);
