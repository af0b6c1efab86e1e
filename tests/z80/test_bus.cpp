/*
 * Serves the core's memory, port and hook calls from the one global test_bus. Each memory or port
 * access is appended to the log, stamped with the attached cpu's cycle counter. test_bus_reset has
 * to come before a program is loaded or a hook is set, because it clears both.
 */
#include "test_bus.h"

#include "z80/bus.h"

TestBus test_bus;

namespace {
// With no cpu attached the stamp is 0, so an access before the first reset does not dereference
// null.
int32_t now() {
    return test_bus.cpu ? test_bus.cpu->cycles_left : 0;
}
} // namespace

uint8_t mem_read(uint16_t address) {
    uint8_t v = test_bus.memory[address];
    test_bus.log.push_back({BusKind::read, address, v, now()});
    return v;
}

void mem_write(uint16_t address, uint8_t value) {
    test_bus.memory[address] = value;
    test_bus.log.push_back({BusKind::write, address, value, now()});
}

uint8_t port_in(uint8_t port) {
    test_bus.log.push_back({BusKind::in, port, test_bus.port_value, now()});
    return test_bus.port_value;
}

void port_out(uint8_t port, uint8_t value) {
    test_bus.log.push_back({BusKind::out, port, value, now()});
}

// The whole hook after every instruction, so that each call is seen.
bool cpu_budget_quick(int32_t) {
    return false;
}

void cpu_budget_hook(CpuState *cpu) {
    ++test_bus.hook_calls;
    if (test_bus.hook) test_bus.hook(cpu);
}

void cpu_trap_hook(CpuState *cpu) {
    ++test_bus.trap_calls;
    if (test_bus.trap) test_bus.trap(cpu);
}

void test_bus_reset(CpuState *cpu, int32_t cycles_per_frame) {
    for (auto &byte : test_bus.memory) byte = 0;
    test_bus.log.clear();
    test_bus.port_value = 0xFF;
    test_bus.hook = nullptr;
    test_bus.trap = nullptr;
    test_bus.hook_calls = 0;
    test_bus.trap_calls = 0;
    test_bus.cpu = cpu;
    cpu->cycles_per_frame = cycles_per_frame;
    // Runs last, with memory cleared and the new frame budget already stored in cpu.
    cpu_reset(cpu);
}

void test_bus_load(uint16_t address, const std::vector<uint8_t> &bytes) {
    // The 16-bit address wraps, so a byte after 0xFFFF lands at 0x0000.
    for (uint8_t b : bytes) test_bus.memory[address++] = b;
}
