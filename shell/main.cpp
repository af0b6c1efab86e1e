// TARN: a VZ200/VZ300 emulator.
#include "config/config.h"
#include "config/places.h"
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
#include "shell/where.h"
#include "state/input_replay.h"
#include "state/rewind.h"
#include "state/state_file.h"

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
    // The working folder's "vzrom.v20" keeps the settings and ROMs there;
    // without one TARN runs as an installed program.
    places_choose();
    if (launch_options.where) {
        where_print(stdout);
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
    const int rom_name_length = int(strnlen(config.rom_file, sizeof config.rom_file));
    if (system_rom_missing) {
        const int name_length = rom_name_length;
        if (places.mode == PLACES_WORKING_FOLDER)
            fprintf(stderr, "tarn: %s the system ROM \"%.*s\" (named in %s)%s\n",
                    system_rom_size == 0 ? "nothing in" : "cannot open", name_length,
                    config.rom_file, places.config_path,
                    launch_options.headless ? "" : "; the machine has nothing to run");
        else
            fprintf(stderr,
                    "tarn: no system ROM: \"%.*s\" is not in %s and no free ROM is installed "
                    "(tarn --where shows where TARN looks)%s\n",
                    name_length, config.rom_file,
                    places.user_data[0] ? places.user_data : "a user data folder",
                    launch_options.headless ? "" : "; the machine has nothing to run");
        // Without a ROM a headless run would only run a dead machine.
        if (launch_options.headless) return HEADLESS_STATUS_FAILED;
    } else if (system_rom_size >= 0 && system_rom_size < SYSTEM_ROM_BYTES) {
        // An 8 KB diagnostic ROM is a real thing: named, and run.
        fprintf(stderr,
                "tarn: the system ROM \"%.*s\" holds %ld bytes, less than %d; the rest reads as "
                "0xFF\n",
                rom_name_length, config.rom_file, system_rom_size, SYSTEM_ROM_BYTES);
    }
    // After the reset, so that a snapshot is not overwritten before it runs.
    command_line_scan(argc, argv, command_line_apply);
    // The second drive, chosen per run as -d chooses the first.
    if (launch_options.disk2_path) command_line_mount(1, launch_options.disk2_path);
    // A headless run would only run without the disk it was given.
    if (command_line_disk_failed && launch_options.headless) {
        host_shutdown();
        return HEADLESS_STATUS_FAILED;
    }
    // A state replaces the machine made so far; one refused ends the run
    // before it starts.
    if (launch_options.state_path != nullptr &&
        state_load_reported(launch_options.state_path) != 0) {
        host_shutdown();
        return HEADLESS_STATUS_FAILED;
    }
    if (launch_options.replay_path != nullptr) {
        if (launch_options.load_path || launch_options.type_text || launch_options.type_file ||
            launch_options.state_path || launch_options.record_input_path) {
            fprintf(stderr, "tarn: --replay takes no other input (--load, --type, --type-file, "
                            "--state, --record-input)\n");
            host_shutdown();
            return LAUNCH_STATUS_BAD_USAGE;
        }
        if (input_replay_start(launch_options.replay_path) != 0) {
            host_shutdown();
            return HEADLESS_STATUS_FAILED;
        }
        // Headless, the replay ends where the recording did.
        if (launch_options.headless && launch_options.frames < 0)
            launch_options.frames = input_replay_frames();
    }
    if (launch_options.rewind_seconds >= 0)
        rewind_configure(launch_options.rewind_seconds, REWIND_DEFAULT_BUDGET);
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
    if (launch_options.record_input_path != nullptr &&
        input_record_start(launch_options.record_input_path) != 0) {
        host_shutdown();
        return HEADLESS_STATUS_FAILED;
    }
    frame_loop();
    const int record_status =
        input_record_finish() != 0 ? HEADLESS_STATUS_FAILED : HEADLESS_STATUS_DONE;
    // Between two frames, as the machine will go on from it.
    const int state_status = launch_options.save_state_path != nullptr &&
                                     state_save_reported(launch_options.save_state_path) != 0
                                 ? HEADLESS_STATUS_FAILED
                                 : HEADLESS_STATUS_DONE;
    quit_finish();
    monitor_finish();
    int status = headless_finish();
    if (state_status != HEADLESS_STATUS_DONE) status = state_status;
    if (record_status != HEADLESS_STATUS_DONE) status = record_status;
    joystick_stop();
    host_shutdown();
    quit_signal_reraise();
    return status;
}
