#include "shell/quit.h"

#include "media/cassette.h"
#include "monitor/monitor_interrupt.h"
#include "sound/sound_recording.h"

volatile std::sig_atomic_t quit_signal;
uint8_t quit_recording_failed;

namespace {

void quit_on_signal(int signal_number) {
    // With --monitor the first Ctrl-C enters the monitor instead.
    if (signal_number == SIGINT && monitor_interrupt_enters &&
        monitor_interrupt_state == MONITOR_INTERRUPT_NONE) {
        monitor_interrupt_state = MONITOR_INTERRUPT_ASKED;
        return;
    }
    quit_signal = signal_number;
    // The next one takes the default way, in case the way out itself hangs.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void quit_signals_install() {
    struct sigaction action = {};
    action.sa_handler = quit_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // the handler itself steps aside once the way out has begun
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal: the recording still gets its sizes and its tail.
    sigaction(SIGHUP, &action, nullptr);
}

void quit_finish() {
    if (cassette_recording) cassette_stop();
    if (sound_recording_on() && sound_recording_stop() != 0) quit_recording_failed = 1;
}

void quit_signal_reraise() {
    const int signal_number = quit_signal;
    if (signal_number == 0) return;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
