// Where the monitor's commands come from and its answers go: standard input
// and output, and one TCP client on 127.0.0.1.
#pragma once
#include <cstdint>
#include <string>

constexpr int MONITOR_SOURCE_STDIN = 0;
constexpr int MONITOR_SOURCE_CLIENT = 1;
constexpr int MONITOR_SOURCES = 2;
constexpr int MONITOR_TO_ALL = -1;

// Longest command line; a longer one is dropped with a message, however long.
constexpr size_t MONITOR_LINE_MAX = 4096;

// Standard input becomes a source of commands (once; again does nothing).
void monitor_io_open_stdin();
// Listens on 127.0.0.1:port for one client. False with a reason.
bool monitor_io_listen(int port, std::string *error);
void monitor_io_close();

// Waits up to timeout_ms for input (0: only looks), reads what came, takes
// or refuses a connection.
void monitor_io_poll(int timeout_ms);

// The next command line from a source that is not waiting for a stop.
// *too_long: the line was dropped for its length (then *line holds nothing).
bool monitor_io_next(std::string *line, int *source, bool *too_long);

// Whether some source can still send commands: standard input before its
// end, a client, or a port that a client may connect to.
bool monitor_io_alive();

// A source said "go on": it is not read again until the next stop.
void monitor_io_wait_for_stop(int source);
// The machine stopped: every source is read again.
void monitor_io_stopped();
// Whether a source that is not waiting has sent nothing yet at its end.
bool monitor_io_stdin_ended();

// Text to one source, or to all (MONITOR_TO_ALL). Standard output gets its
// share once standard input was opened as a source.
void monitor_io_write(int source, const std::string &text);
// "(tarn) " on a terminal, when standard input is read and has nothing left.
void monitor_io_prompt();
