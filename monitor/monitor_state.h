// The monitor's state, shared by its files: breakpoints, watchpoints and I/O
// breakpoints, the way the machine is to run on, the labels, the history and
// the trace.
#pragma once
#include "media/output_file.h"
#include "monitor/symbols.h"
#include "z80/cpu.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class PointKind : uint8_t { breakpoint, watch, io };

// Access bits: MEMORY_ACCESS_READ/WRITE for watchpoints, PORT_ACCESS_IN/OUT
// for I/O breakpoints (both 1 and 2).
struct MonitorPoint {
    int number;
    PointKind kind;
    uint8_t access;
    uint16_t start, end; // inclusive
    bool enabled;
    std::string condition; // empty: always
    uint32_t hits;
};

// How the machine runs on after the monitor lets it go.
enum class RunMode : uint8_t {
    go,        // until a breakpoint, watchpoint or a request
    step,      // steps_left more instructions
    step_over, // until pc == target with sp at least sp_mark
    leave,     // until a return takes sp above sp_mark
    until,     // until pc == target
    frame,     // until the next frame run starts
};

// One executed instruction: where it was and the registers before it ran.
using HistoryEntry = CpuHistoryEntry;

constexpr int MONITOR_HISTORY_SIZE = 16384; // a power of two

// A hit seen during an instruction, reported after it.
struct PendingHit {
    int point; // index into points, -1 for none
    uint16_t address;
    uint8_t value;
    uint8_t access;
    uint16_t pc;
};

struct MonitorState {
    std::vector<MonitorPoint> points;
    int next_number = 1;
    // Per address and port: which enabled points may apply, so that the
    // common case is one table look-up. A breakpoint's address is nonzero in
    // break_map (which the processor's checked runs stop before); a watch's
    // access bits are in memory_watch_map (machine/memory.h), and an I/O
    // breakpoint's in port_map. hit_flag is raised by a watch or I/O hit, to
    // stop a checked run after the instruction.
    uint8_t break_map[0x10000];
    uint8_t port_map[0x100];
    uint8_t hit_flag;
    bool break_once_active; // --break: one stop at break_once_at
    uint16_t break_once_at;

    RunMode mode = RunMode::go;
    uint32_t steps_left;
    uint16_t target;
    uint16_t sp_mark;
    bool was_return; // the instruction just run was a RET, RETI, RETN or RET cc

    // The instruction loop looks at `slow` only; it is set whenever any of
    // the checks below can fire.
    bool slow;
    bool points_active; // some enabled point (or --break) is set
    bool skip_break;    // the first instruction after a stop runs past its breakpoint
    bool stop_pending;
    std::string stop_reason;
    PendingHit hit;
    uint16_t instruction_pc;

    bool history_on;
    HistoryEntry history[MONITOR_HISTORY_SIZE];
    uint32_t history_count; // entries written in all, wrapping the ring

    FILE *trace; // trace_output's file while a trace runs
    OutputFile trace_output;
    int trace_error; // errno of the trace's first failed write

    SymbolTable symbols;

    uint64_t cycles_mark; // T-state count at the last "cycles reset"
    uint16_t disasm_next;
    bool disasm_next_valid;
    uint16_t memory_next;
    bool stopped;
    bool hooks_held; // a command runs: its own accesses are not the program's
};

extern MonitorState monitor;
