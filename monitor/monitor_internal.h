// What the monitor's files share beyond its state.
#pragma once
#include <cstdint>
#include <string>

struct MonitorHost;
extern MonitorHost monitor_host;

// The processor's time since the last reset, in T-states.
uint64_t monitor_t_states();

// After any change of the points, the run mode or the trace: rebuilds the
// look-up tables, sets or clears the machine's watch hooks and `slow`.
void monitor_refresh();

// Ends the trace: its file takes its name, unless a write failed (then the
// name keeps what it held). The line to show ("trace to FILE ended", or an
// error); "" when no trace ran.
std::string monitor_trace_end();

// "0010  3E 05        LD A,$05"; with a "label:" line before it when one
// is at the address. *length: the instruction's length.
std::string monitor_instruction_lines(uint16_t address, int *length);

// The register line and the instruction at PC, as on every stop.
std::string monitor_state_report();

// A label as " (name)" after an address, or nothing.
std::string monitor_label_suffix(uint16_t address);

// Runs one command line from a source. True when the machine is to go on
// (g, x, s, n, ret, until, frame, quit).
bool monitor_command(const std::string &line, int source);

// Output of the command being run, to the source that sent it.
void monitor_print(const std::string &text);
void monitor_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
