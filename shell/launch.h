// Getting programs in: the actions of --load, --type, --type-file and --run,
// which wait until the ROM has started; files dropped on the window; and the
// paste key (F4), which types the host clipboard.
#pragma once
#include "media/load_kind.h"
#include "media/media_file.h"

#include <cstdint>
#include <string>
#include <vector>

// The ROM counts as started once it has read the keyboard at least
// LAUNCH_READY_READS times in each of LAUNCH_READY_FRAMES frames in a row: it
// is then polling for a key (a start-up that reads the keyboard once or twice
// does not count). A ROM that never does is given LAUNCH_READY_LIMIT_FRAMES.
constexpr uint32_t LAUNCH_READY_READS = 16;
constexpr int32_t LAUNCH_READY_FRAMES = 3;
constexpr int32_t LAUNCH_READY_LIMIT_FRAMES = 5 * 50; // five emulated seconds

struct LaunchState {
    uint8_t pending;          // start-up actions still wait for the ROM
    int32_t frames;           // frames seen while pending
    int32_t polling_frames;   // frames in a row with enough keyboard reads
    uint32_t last_read_count; // keyboard_read_count at the end of the last frame
    uint8_t paste_key_held;   // F4 in the last frame
};

extern LaunchState launch_state;

// After the machine's reset and the -f/-d/-c options: arms the start-up
// actions when the long options ask for any.
void launch_begin();

// One frame of the start-up rule, after the processor's run: true on the
// frame in which the ROM counts as started (once only).
bool launch_ready_frame(uint32_t keyboard_reads);

// --load, then --type and --type-file, then RUN for --run.
void launch_startup_actions();

// A file to load, read once and checked.
struct LaunchLoad {
    std::string path;    // as given
    std::string file;    // the file read: the path, or the file extracted from an archive
    std::string archive; // the archive it came from, or empty
    std::string shown;   // how messages name it: the file, or ARCHIVE:NAME
    MediaFileData data;
    LoadKind kind = LOAD_KIND_UNKNOWN;
    std::vector<uint8_t> program; // a BASIC listing, tokenised
};

// Reads the file once, decides its kind from its bytes and name, and checks
// that it can be loaded (a snapshot's range, a listing's lines and size, a
// tape's format). 0, or 1 after one line on standard error.
int launch_load_read(const char *path, LaunchLoad &load);
// Gives a file read so to the machine: 0, or 1 after one line.
int launch_load_apply(const LaunchLoad &load, bool *basic_program);

// Before the first frame: reads and checks the --load file. 0, or 1 after one
// line (the run is then not started).
int launch_prepare();

// True once the start-up input is in: the --load file loaded and every key
// of --type, --type-file and --run typed, with the pause after the last.
// Until then the screen shows the typed text's own echo.
bool launch_input_entered();

// Gives a file to the machine by its kind: a snapshot is loaded (machine
// code starts), a BASIC listing tokenised and loaded, a cassette recording
// played (a tape chosen so is not recorded over), a disk image mounted in the
// first drive. Returns 0; 1 after one line on standard error (the machine is
// then as it was). *basic_program tells whether a BASIC program was loaded.
int launch_load_file(const char *path, bool *basic_program);

// A file dropped on the window: loaded as above, and a BASIC program is run.
void launch_drop_file(const char *path);

// Once a frame after the keyboard scan: the start-up rule, the paste key
// and the typist's key for this frame.
void launch_frame(uint8_t *key_matrix);

// The paste key, by its state this frame: on a press, types the clipboard,
// or stops the typing if keys are still left to type.
void launch_paste_key(bool held);
