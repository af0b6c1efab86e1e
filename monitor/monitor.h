// The monitor: stops the machine between two instructions, shows and changes
// its state, and runs it under control (breakpoints, watchpoints, stepping,
// history, trace). Commands come from standard input and from one TCP client.
#pragma once
#include <cstdint>
#include <string>

struct MonitorOptions {
    bool commands_from_stdin; // --monitor
    int port;                 // --monitor-port N; 0 when not given
    const char *break_at;     // --break ADDR
    const char *symbol_path;  // --sym FILE
    const char *secret_path;  // --monitor-secret-file FILE; null: the default
};

// What the monitor needs from the program around it; any may be null.
struct MonitorHost {
    void (*idle)();                     // while stopped: keep the window alive
    int (*load_file)(const char *path); // loadvz: as --load does; 0 when loaded
    void (*frame_keys)();               // once a frame: the F9 key
};

// Set while the monitor is in use: frames then run through
// monitor_run_frame, which checks breakpoints and keeps the history.
extern uint8_t monitor_on;

// Before the first frame: opens the sources, loads the labels, sets --break.
// Returns the number of options that could not be used (a port that cannot
// be listened on or whose secret cannot be written, a symbol file that
// cannot be read, a --break that names nothing), each reported on standard
// error.
int monitor_start(const MonitorOptions &options, const MonitorHost &host);

// One frame's run of the processor, as cpu_run_frame, with the monitor's
// checks between instructions; a stop is served inside it.
void monitor_run_frame();

// After every frame's run (with the monitor in use or not): counts the
// frame's T-states, and takes F9, Ctrl-C and the commands that arrive while
// the machine runs.
void monitor_frame_done();

// Asks for a stop before the next instruction, giving the reason shown
// ("F9", "Ctrl-C").
void monitor_request_stop(const char *reason);

// At the way out: ends the trace (its file then takes its name), closes the
// port and removes its secret's file.
void monitor_finish();

// Runs one command line as if a source had sent it; the answer goes to
// standard output. For tests.
void monitor_command_line(const std::string &line);
