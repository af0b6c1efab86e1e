// The ways out of the program that are not the frame loop's own: SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE end the loop as a closed window does, so that the work of
// the way out (quit_finish) runs for them too.
#pragma once
#include <csignal>
#include <cstdint>

// The signal that asked the program to end, or 0. Only the handler sets it;
// the frame loop and the menus look at it and end.
extern volatile std::sig_atomic_t quit_signal;

// Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE once: a second one ends the program at once,
// in case the way out itself hangs.
void quit_signals_install();

// Work for every way out that can run code (window close, QUIT, a signal):
// a recording that still runs is stopped, so that its WAV header holds the
// true sizes. The sound recording too: set quit_recording_failed when it
// could not be written in full.
void quit_finish();
extern uint8_t quit_recording_failed;

// After the host is shut down: when a signal asked for the end, ends the
// process by that signal, so that the caller sees the usual status.
void quit_signal_reraise();
