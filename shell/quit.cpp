#include "shell/quit.h"

#include "media/cassette.h"
#include "monitor/monitor_interrupt.h"
#include "shell/typist.h"
#include "sound/sound_recording.h"

#include <sys/resource.h>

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
    // The next one takes the default way, in case the way out itself hangs;
    // but a reader that went away would end the way out at its next write,
    // so further SIGPIPEs are ignored (the writes fail with EPIPE instead).
    struct sigaction action = {};
    action.sa_handler = signal_number == SIGPIPE ? SIG_IGN : SIG_DFL;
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
    // Ctrl-\ and a closed pipe (... | head -1) end the run as SIGTERM does.
    sigaction(SIGQUIT, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
    // Past a file size limit a write fails with EFBIG and is reported like
    // any failed write, instead of ending the program with its work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
}

void quit_finish() {
    typist_report_untyped();
    if (cassette_recording) cassette_stop();
    if (sound_recording_on() && sound_recording_stop() != 0) quit_recording_failed = 1;
}

void quit_signal_reraise() {
    const int signal_number = quit_signal;
    if (signal_number == 0) return;
    // The run ended in order: SIGQUIT's core dump would hold nothing of use.
    if (signal_number == SIGQUIT) {
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
