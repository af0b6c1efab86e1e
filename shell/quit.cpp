#include "shell/quit.h"

#include "media/cassette.h"

volatile std::sig_atomic_t quit_signal;

namespace {

void quit_on_signal(int signal_number) {
    quit_signal = signal_number;
}

} // namespace

void quit_signals_install() {
    struct sigaction action = {};
    action.sa_handler = quit_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the second one takes the default way
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal: the recording still gets its sizes and its tail.
    sigaction(SIGHUP, &action, nullptr);
}

void quit_finish() {
    if (cassette_recording) cassette_stop();
}

void quit_signal_reraise() {
    const int signal_number = quit_signal;
    if (signal_number == 0) return;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
