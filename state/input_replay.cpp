/*
 * Records the input of a run as a stream of events numbered by frame, and plays such a stream
 * back. A recording opens with a whole machine state and the keys at frame 0. After that,
 * input_record_frame_ran takes a snapshot once the machine has run, and input_record_frame_end
 * compares with it and appends what changed, so the two must be called in that order in each
 * frame. Finishing packs the events behind a header. A replay unpacks and checks them, then
 * applies those due at each frame end and puts the recorded input over the host's.
 */
#include "state/input_replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "joystick/joystick_ports.h"
#include "machine/memory.h"
#include "media/media_file.h"
#include "media/output_file.h"
#include "shell/keyboard_matrix.h"
#include "state/machine_state.h"
#include "state/state_bytes.h"
#include "state/state_file.h"

namespace {

constexpr char REPLAY_MAGIC[8] = {'T', 'A', 'R', 'N', 'I', 'N', 'P', 'T'};
constexpr uint16_t REPLAY_VERSION = 1;
constexpr int32_t CHECK_EVERY_FRAMES = 50;
constexpr size_t MAX_REPLAY_FILE = 256u << 20;

// These values are the first byte of each event in the file, so renumbering them would make
// existing recordings unreadable.
enum EventKind : uint8_t {
    EVENT_KEYS = 1,  // the eight matrix rows
    EVENT_JOYSTICKS, // the two pads and the cursor keys' stick
    EVENT_STATE,     // a whole state file
    EVENT_CHECK,     // the machine's digest (64)
    EVENT_END,       // no payload: the frames the recording holds
};

// The machine in few bytes: its registers and its memory.
uint64_t machine_digest() {
    MachineRegisters *r = new MachineRegisters();
    std::unique_ptr<MachineRegisters> owner(r);
    machine_registers_capture(r);
    // Each call takes the hash so far, so both the ranges and their order count: a change to
    // either makes the checks in existing recordings fail.
    uint64_t hash = state_digest(reinterpret_cast<const uint8_t *>(&r->cpu), sizeof r->cpu);
    const int32_t clock[] = {r->scanline, r->line_cycles, r->current_bank, r->ext_gfx_register,
                             r->output_latch};
    hash = state_digest(reinterpret_cast<const uint8_t *>(clock), sizeof clock, hash);
    hash = state_digest(main_memory.bytes, sizeof main_memory.bytes, hash);
    return state_digest(ext_video_ram.bytes, sizeof ext_video_ram.bytes, hash);
}

// The events gather in memory until input_record_finish writes them. The keys and joysticks kept
// here are those last recorded, so that an event is added only when the live input differs.
struct Recorder {
    bool on;
    std::string path;
    StateWriter events;
    int64_t frame;
    uint8_t keys[8];
    JoystickInputs joysticks;
    // The machine right after the frame's run, to see what changed after it.
    std::unique_ptr<MachineRegisters> ran;
    std::vector<uint8_t> ran_memory;
};
Recorder recorder;

// Starts an event; the caller must then append exactly `length` bytes, because the reader finds
// the next event by stepping over that many.
void event_begin(StateWriter *w, EventKind kind, int64_t frame, uint32_t length) {
    state_put_u8(w, kind);
    state_put_u64(w, uint64_t(frame));
    state_put_u32(w, length);
}

void record_state(int64_t frame) {
    std::vector<uint8_t> file;
    // Encoded into its own buffer first, as the length has to go in front of the bytes.
    state_encode(&file);
    event_begin(&recorder.events, EVENT_STATE, frame, uint32_t(file.size()));
    state_put_bytes(&recorder.events, file.data(), file.size());
}

// `next` is the offset of the first event not yet applied, and `frames` is the length that the end
// event gave. `diverged` stays set once the replay has left its recording.
struct Replayer {
    bool on;
    bool diverged;
    std::vector<uint8_t> events; // unpacked
    size_t next;
    int64_t frame;
    int64_t frames;
    // The input as last recorded: put in again every frame, over the host's.
    uint8_t keys[8];
    JoystickInputs joysticks;
};
Replayer replayer;

} // namespace

int input_record_start(const char *path) {
    recorder = Recorder{};
    recorder.path = path;
    recorder.on = true;
    recorder.ran = std::make_unique<MachineRegisters>();
    std::memcpy(recorder.keys, key_matrix.rows, sizeof recorder.keys);
    recorder.joysticks = joystick_inputs;
    record_state(0);
    event_begin(&recorder.events, EVENT_KEYS, 0, 8);
    state_put_bytes(&recorder.events, recorder.keys, 8);
    // Checked at once that it can be written, so that a run is not lost.
    FILE *probe = media_file_open(path, "ab");
    // Append mode leaves the contents of a file already at this path alone.
    if (probe == nullptr) {
        std::fprintf(stderr, "tarn: cannot write the input recording \"%s\": %s\n", path,
                     std::strerror(errno));
        recorder.on = false;
        return 1;
    }
    std::fclose(probe);
    return 0;
}

void input_record_frame_ran() {
    if (!recorder.on) return;
    *recorder.ran = MachineRegisters();
    // The snapshot starts from a fresh structure, as the one in input_record_frame_end does: the
    // two are compared byte by byte, and a value left from an earlier frame could pass for a
    // change from outside.
    machine_registers_capture(recorder.ran.get());
    recorder.ran_memory.assign(main_memory.bytes, main_memory.bytes + sizeof main_memory.bytes);
}

void input_record_frame_end() {
    if (!recorder.on) return;
    // Counted up first, so the first frame run is 1; frame 0 belongs to the starting state.
    const int64_t frame = ++recorder.frame;
    MachineRegisters *now = new MachineRegisters();
    std::unique_ptr<MachineRegisters> owner(now);
    machine_registers_capture(now);
    // The keys are the frame's input; anything else that moved since the run
    // came from outside.
    std::memcpy(now->key_rows, recorder.ran->key_rows, sizeof now->key_rows);
    const bool outside =
        std::memcmp(now, recorder.ran.get(), sizeof *now) != 0 ||
        std::memcmp(recorder.ran_memory.data(), main_memory.bytes, sizeof main_memory.bytes) != 0;
    // The order within a frame matters, because the replay applies events as it reads them: the
    // state first, then the input, and the check last, when both are in.
    if (outside) record_state(frame);
    if (std::memcmp(recorder.keys, key_matrix.rows, 8) != 0) {
        std::memcpy(recorder.keys, key_matrix.rows, 8);
        event_begin(&recorder.events, EVENT_KEYS, frame, 8);
        state_put_bytes(&recorder.events, recorder.keys, 8);
    }
    const JoystickInputs &j = joystick_inputs;
    if (std::memcmp(&recorder.joysticks, &j, sizeof j) != 0) {
        recorder.joysticks = j;
        // The three values are written one by one, so the file does not depend on the layout of
        // the structure.
        event_begin(&recorder.events, EVENT_JOYSTICKS, frame, 3);
        state_put_u8(&recorder.events, j.pads[0]);
        state_put_u8(&recorder.events, j.pads[1]);
        state_put_u8(&recorder.events, j.keys);
    }
    // Falls on frames 50, 100, 150 and so on, which narrows a difference down to the 50 frames
    // before the check that finds it.
    if (frame % CHECK_EVERY_FRAMES == 0) {
        event_begin(&recorder.events, EVENT_CHECK, frame, 8);
        state_put_u64(&recorder.events, machine_digest());
    }
}

int input_record_finish() {
    if (!recorder.on) return 0;
    // Cleared first, so a second call returns 0 and writes nothing.
    recorder.on = false;
    event_begin(&recorder.events, EVENT_END, recorder.frame, 0);
    const std::vector<uint8_t> &stream = recorder.events.bytes;
    // The worst case for the packed size; compress2 sets it to the real one, and the buffer is
    // then cut to fit.
    uLongf packed = compressBound(uLong(stream.size()));
    StateWriter out;
    state_put_bytes(&out, REPLAY_MAGIC, sizeof REPLAY_MAGIC);
    state_put_u16(&out, REPLAY_VERSION);
    state_put_u16(&out, 0);
    state_put_u32(&out, uint32_t(stream.size()));
    state_put_u32(&out, uint32_t(crc32(0, stream.data(), uInt(stream.size()))));
    // Holds the place of the packed size, which is known only after compressing. It sits at byte
    // 20, after 8 of magic, 2 + 2 of version and zero, and 4 + 4 of length and checksum.
    state_put_u32(&out, 0);
    out.bytes.resize(STATE_HEADER_SIZE + packed);
    compress2(out.bytes.data() + STATE_HEADER_SIZE, &packed, stream.data(), uLong(stream.size()),
              Z_BEST_SPEED);
    out.bytes.resize(STATE_HEADER_SIZE + packed);
    // Low byte first: a packed size of 1000 (0x3E8) is stored as E8 03 00 00.
    for (int i = 0; i < 4; i++) out.bytes[20 + i] = uint8_t(packed >> (8 * i));
    OutputFile file;
    bool written = output_file_open(file, recorder.path.c_str()) != nullptr;
    if (written)
        written = std::fwrite(out.bytes.data(), 1, out.bytes.size(), file.file) == out.bytes.size();
    // A file that did open is closed even after a short write, with `written` telling
    // output_file_close that it is incomplete.
    if (file.file == nullptr || output_file_close(file, written) != 0) {
        std::fprintf(stderr, "tarn: cannot write the input recording \"%s\"\n",
                     recorder.path.c_str());
        return 1;
    }
    return 0;
}

int input_replay_start(const char *path) {
    replayer = Replayer{};
    std::vector<uint8_t> bytes;
    const MediaFileRead read = media_file_read_all(path, MAX_REPLAY_FILE, bytes);
    const char *why = nullptr;
    if (read != MEDIA_FILE_READ_OK) {
        why = "it cannot be read";
    } else if (bytes.size() < STATE_HEADER_SIZE ||
               std::memcmp(bytes.data(), REPLAY_MAGIC, sizeof REPLAY_MAGIC) != 0) {
        why = "it is not a TARN input recording";
    }
    StateReader header = state_reader(bytes.data() + 8, bytes.size() >= 24 ? 16 : 0);
    const uint16_t version = state_get_u16(&header);
    state_get_u16(&header);
    const uint32_t length = state_get_u32(&header);
    const uint32_t crc = state_get_u32(&header);
    const uint32_t packed = state_get_u32(&header);
    // Each test from here on runs only while no reason is set, so the first one found is the one
    // printed.
    if (why == nullptr && version > REPLAY_VERSION) why = "it is of a newer format";
    // The length is held to 256 MB before it sizes the buffer, so a damaged header cannot ask for
    // more.
    if (why == nullptr && (length > MAX_REPLAY_FILE || packed != bytes.size() - STATE_HEADER_SIZE))
        why = "it is damaged";
    if (why == nullptr) {
        replayer.events.resize(length);
        uLongf got = length;
        // uncompress also succeeds on data that ends early, hence the comparison of `got`; the
        // checksum then covers the unpacked bytes.
        if (uncompress(replayer.events.data(), &got, bytes.data() + STATE_HEADER_SIZE, packed) !=
                Z_OK ||
            got != length || uint32_t(crc32(0, replayer.events.data(), uInt(length))) != crc)
            why = "it is damaged";
    }
    if (why != nullptr) {
        std::fprintf(stderr, "tarn: the input recording \"%s\" cannot be replayed: %s\n", path,
                     why);
        return 1;
    }
    // The end tells how long it is.
    StateReader r = state_reader(replayer.events.data(), replayer.events.size());
    replayer.frames = 0;
    // Steps from header to header past the payloads. A broken event merely ends this walk;
    // input_replay_frame_end reports it when the replay gets there.
    while (r.left > 0 && !r.failed) {
        const uint8_t kind = state_get_u8(&r);
        const uint64_t frame = state_get_u64(&r);
        const uint32_t size = state_get_u32(&r);
        if (r.failed || size > r.left) break;
        r.at += size;
        r.left -= size;
        if (kind == EVENT_END) replayer.frames = int64_t(frame);
    }
    replayer.on = true;
    replayer.next = 0;
    std::memset(replayer.keys, 0xFF, sizeof replayer.keys);
    replayer.joysticks = joystick_inputs;
    // input_replay_frame_end counts up before it reads, so the call below works on frame 0.
    replayer.frame = -1;
    // The start: the events of frame 0.
    input_replay_frame_end();
    if (!replayer.on) return 1; // it has said why
    return 0;
}

// Call once per frame, as each call counts one. It applies the events numbered up to that frame,
// then puts the recorded input in again even if none was due. A keys event of frame 120 ends the
// loop in call 119, since 120 > 119, and is applied in the next.
void input_replay_frame_end() {
    if (!replayer.on) return;
    const int64_t frame = ++replayer.frame;
    // A check looks at the machine with this frame's input in.
    const auto input_in = [] {
        std::memcpy(key_matrix.rows, replayer.keys, 8);
        // joystick_inputs_changed is called only when the values really differ, not at every
        // frame.
        if (std::memcmp(&joystick_inputs, &replayer.joysticks, sizeof joystick_inputs) != 0) {
            joystick_inputs = replayer.joysticks;
            joystick_inputs_changed();
        }
    };
    StateReader r = state_reader(replayer.events.data() + replayer.next,
                                 replayer.events.size() - replayer.next);
    while (r.left > 0) {
        // The header is read from a copy, so an event that is not due yet stays unread for a later
        // call.
        StateReader peek = r;
        const uint8_t kind = state_get_u8(&peek);
        const int64_t at = int64_t(state_get_u64(&peek));
        const uint32_t size = state_get_u32(&peek);
        if (peek.failed || size > peek.left) {
            replayer.on = false;
            std::fputs("tarn: the input recording is damaged; the replay stops here\n", stderr);
            return;
        }
        if (at > frame) break;
        r = peek;
        const uint8_t *payload = r.at;
        r.at += size;
        r.left -= size;
        // Moved on before the event is handled, so that the early return below does not meet the
        // same event again.
        replayer.next = size_t(r.at - replayer.events.data());
        switch (kind) {
        case EVENT_KEYS:
            // A payload of another size is passed over and the keys stay as they were.
            if (size == 8) std::memcpy(replayer.keys, payload, 8);
            break;
        case EVENT_JOYSTICKS:
            if (size == 3) {
                replayer.joysticks.pads[0] = payload[0];
                replayer.joysticks.pads[1] = payload[1];
                replayer.joysticks.keys = payload[2];
            }
            break;
        case EVENT_STATE: {
            std::string reason, warnings;
            if (state_decode(payload, size, &reason, &warnings) != 0) {
                std::fprintf(stderr,
                             "tarn: the replay differs from its recording at frame %lld: "
                             "its state was not loaded: %s\n",
                             static_cast<long long>(frame), reason.c_str());
                // Without its starting state a replay cannot run, so frame 0 ends it; later it
                // goes on, marked as diverged. Events of this frame still unread are taken by the
                // next call, their number then being below its frame.
                replayer.diverged = true;
                if (frame == 0) replayer.on = false;
                return;
            }
            std::fputs(warnings.c_str(), stderr);
            break;
        }
        case EVENT_CHECK: {
            input_in();
            StateReader value = state_reader(payload, size);
            const uint64_t digest = state_get_u64(&value);
            // Only the first difference is reported; after it the digest is no longer worked out,
            // though the replay continues.
            if (!replayer.diverged && digest != machine_digest()) {
                replayer.diverged = true;
                std::fprintf(stderr,
                             "tarn: the replay differs from its recording at frame %lld (or in "
                             "the second before it)\n",
                             static_cast<long long>(frame));
            }
            break;
        }
        // The end event lands here too, as does a kind not known; its size has already carried the
        // reader past it.
        default: break;
        }
    }
    input_in();
}

// 0 before a recording is loaded, and for one without an end event.
int64_t input_replay_frames() {
    return replayer.frames;
}

// Stays true after the last event, with the last input still put in at each frame;
// input_replay_frames gives the length to stop at.
bool input_replay_active() {
    return replayer.on;
}

// Set by a failed check or a state that would not load, and kept until the next
// input_replay_start. A replay that stops at a damaged event does not set it.
bool input_replay_diverged() {
    return replayer.diverged;
}
