// TARN: a VZ200/VZ300 emulator.
#include "config/config.h"
#include "machine/reset.h"
#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "shell/host.h"
#include "shell/quit.h"

int main(int argc, char **argv) {
    host_audio_open();
    host_video_open();
    config_load();
    machine_reset();
    // After the reset, so that a snapshot is not overwritten before it runs.
    command_line_scan(argc, argv, command_line_apply);
    quit_signals_install();
    frame_loop();
    quit_finish();
    host_shutdown();
    quit_signal_reraise();
    return 0;
}
