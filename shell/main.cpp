// TARN: a VZ200/VZ300 emulator.
#include "config/config.h"
#include "joystick/joystick_host.h"
#include "machine/reset.h"
#include "media/disk_archive.h"
#include "media/images.h"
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
#include <cstring>

int main(int argc, char **argv) {
    // A mistyped option or a bad value would otherwise run a different run
    // than asked for, and a headless one might never end.
    if (launch_options_parse(argc, argv, stderr) != 0) return LAUNCH_STATUS_BAD_USAGE;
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
    launch_options_apply_machine(); // the run's machine, over the settings
    joystick_start();               // after the settings, so that --joystick wins over them
    machine_reset();
    if (system_rom_missing) {
        fprintf(stderr, "tarn: cannot open the system ROM \"%.*s\" (named in %s)%s\n",
                int(strnlen(config.rom_file, sizeof config.rom_file)), config.rom_file, CONFIG_FILE,
                launch_options.headless ? "" : "; the machine has nothing to run");
        // Without a ROM a headless run would only run a dead machine.
        if (launch_options.headless) return HEADLESS_STATUS_FAILED;
    }
    // After the reset, so that a snapshot is not overwritten before it runs.
    command_line_scan(argc, argv, command_line_apply);
    // The second drive, chosen per run as -d chooses the first.
    if (launch_options.disk2_path && disk_mount_any(1, launch_options.disk2_path) != 0)
        fprintf(stderr, "tarn: cannot mount %s in the second drive\n", launch_options.disk2_path);
    if (launch_prepare() != 0) {
        host_shutdown();
        return LAUNCH_STATUS_BAD_USAGE;
    }
    quit_signals_install();
    launch_begin();
    // A --sym, --break or --monitor-port that cannot be used ends the run
    // before it starts, as any bad option value does.
    if (monitor_link_start() != 0) {
        host_shutdown();
        return LAUNCH_STATUS_BAD_USAGE;
    }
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
