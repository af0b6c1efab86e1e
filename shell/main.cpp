// TARN: a VZ200/VZ300 emulator.
#include "config/config.h"
#include "joystick/joystick_host.h"
#include "machine/reset.h"
#include "monitor/monitor.h"
#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "shell/headless.h"
#include "shell/host.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/monitor_link.h"
#include "shell/quit.h"

#include <cstdio>

int main(int argc, char **argv) {
    launch_options_parse(argc, argv, stderr);
    if (launch_options.help) {
        launch_options_print_help(stdout);
        return 0;
    }
    if (launch_options.version) {
        launch_options_print_version(stdout);
        return 0;
    }
    if (!launch_options.headless) {
        host_audio_open();
        host_video_open();
    }
    config_load();
    joystick_start(); // after the settings, so that --joystick wins over them
    machine_reset();
    // After the reset, so that a snapshot is not overwritten before it runs.
    command_line_scan(argc, argv, command_line_apply);
    quit_signals_install();
    launch_begin();
    monitor_link_start();
    headless_start();
    frame_loop();
    quit_finish();
    monitor_finish();
    int status = headless_finish();
    joystick_stop();
    host_shutdown();
    quit_signal_reraise();
    return status;
}
