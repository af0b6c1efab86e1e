// The long command-line options: ways to get programs in and results out
// (loading, typing, headless runs, pictures). They are read in a scan of
// their own; the -f/-d/-c scan still sees every argument except their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct LaunchOptions {
    const char *load_path = nullptr;        // --load FILE: .vz, BASIC listing, .wav or .dsk
    const char *type_text = nullptr;        // --type TEXT ("\n" in it is RETURN)
    const char *type_file = nullptr;        // --type-file FILE
    uint8_t run = 0;                        // --run: type RUN after a BASIC program is loaded
    uint8_t headless = 0;                   // --headless: no window, no sound device
    uint8_t realtime = 0;                   // --realtime: pace headless frames at 50 a second
    uint8_t tape_warp = 1;                  // 0 after --no-tape-warp
    int64_t frames = -1;                    // --frames N: quit after N frames; -1 when not given
    const char *until_text = nullptr;       // --until-text TEXT: quit once the text screen shows it
    const char *screenshot_path = nullptr;  // --screenshot FILE.png, written at the exit
    const char *screen_text_path = nullptr; // --screen-text FILE, written at the exit
    const char *printer_path = nullptr;     // --printer FILE: printer capture from the start
    const char *audio_path = nullptr;       // --audio FILE.wav: the sound, from the start
    int32_t scale = 0;   // --scale N: window of N x 320 by N x 240; 0 when not given
    uint8_t help = 0;    // -h / --help
    uint8_t version = 0; // --version
    uint8_t where = 0;   // --where: the settings file and ROMs this run would use
    // --rom-check: name jumps and calls from programs into the free ROM
    // that miss its fixed entry points.
    uint8_t rom_check = 0;
    // --joystick off|pad|keys: the settings' joystick byte (0, 1, 2) for the
    // run; -1 when not given.
    int8_t joystick = -1;
    // The machine for this run, as the settings file's keywords name it
    // (nullptr when not given): --model VZ200|VZ300, --video PAL|NTSC,
    // --memory 8K|18K|24K|34K, --extended-graphics NONE|AUSTRALIAN|GERMAN.
    const char *model = nullptr;
    const char *video = nullptr;
    const char *memory = nullptr;
    const char *extended_graphics = nullptr;
    const char *disk2_path = nullptr; // --disk2 FILE: the second drive's image for this run

    // The monitor.
    uint8_t monitor = 0;               // --monitor: monitor commands on standard input
    const char *break_at = nullptr;    // --break ADDR: enter the monitor there
    const char *symbol_path = nullptr; // --sym FILE: labels for the monitor
    int32_t monitor_port = 0;          // --monitor-port N; 0 when not given
    // --monitor-secret-file FILE: where the port's secret goes.
    const char *monitor_secret_path = nullptr;

    // Machine states and rewind.
    const char *state_path = nullptr;        // --state FILE: start from this state
    const char *save_state_path = nullptr;   // --save-state FILE: written at the end
    int32_t rewind_seconds = -1;             // --rewind SECONDS; -1 when not given
    const char *record_input_path = nullptr; // --record-input FILE
    const char *replay_path = nullptr;       // --replay FILE
};

extern LaunchOptions launch_options;

constexpr int64_t LAUNCH_MAX_FRAMES = 1000000000000LL;
constexpr int32_t LAUNCH_MAX_SCALE = 16;
constexpr int32_t LAUNCH_MAX_PORT = 65535;
constexpr int32_t LAUNCH_MAX_REWIND_SECONDS = 600;
constexpr size_t LAUNCH_MAX_UNTIL_TEXT = 32 * 16; // the whole text screen

// The exit status of a run refused before it starts: an unknown "--" option
// or a bad value.
constexpr int LAUNCH_STATUS_BAD_USAGE = 2;

// Fills launch_options from the arguments. The -f/-d/-c options and their
// operands and words without "--" are left alone. An unknown "--" option
// (with the nearest known one suggested), a missing operand or a bad value
// each give one line on standard error; the result counts those lines, and
// any makes the run end with LAUNCH_STATUS_BAD_USAGE before it starts.
int launch_options_parse(int argc, char **argv, FILE *errors);

// True when the argument is a long option whose value is the next argument
// (the -f/-d/-c scan skips that value).
bool launch_option_takes_value(const char *argument);

// The known long option nearest to a mistyped one, or nullptr.
const char *launch_option_nearest(const char *argument);

// Puts the machine options given into the settings record for this run
// (after the settings file is read, before the machine's reset); the file
// is not written.
void launch_options_apply_machine();

// The usage text: every option and key.
void launch_options_print_help(FILE *out);
void launch_options_print_version(FILE *out);
