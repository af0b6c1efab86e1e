// Ctrl-C with the monitor on: the first one enters the monitor, one more
// (while it is asked for or while the monitor is stopped) ends TARN as usual.
// Set by the signal handler, so only sig_atomic_t.
#pragma once
#include <csignal>

constexpr std::sig_atomic_t MONITOR_INTERRUPT_NONE = 0;
constexpr std::sig_atomic_t MONITOR_INTERRUPT_ASKED = 1; // by the handler
constexpr std::sig_atomic_t MONITOR_INTERRUPT_TAKEN = 2; // a stop is on its way or served

// 1 with --monitor: SIGINT asks for the monitor while the state is NONE.
extern volatile std::sig_atomic_t monitor_interrupt_enters;
extern volatile std::sig_atomic_t monitor_interrupt_state;
