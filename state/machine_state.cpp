// The machine's state as chunks: taken between frames, checked in full
// before any of it is put back.
#include "state/machine_state.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/media_file.h"
#include "media/printer.h"
#include "shell/keyboard_matrix.h"
#include "shell/shell_state.h"
#include "sound/sound_output.h"
#include "state/rewind.h"

namespace {

// The two ROM sizes are what rom_field_digest hashes, whatever the length of the file, so changing
// one makes states taken before fail the ROM check.
constexpr int SYSTEM_ROM_SIZE = 0x4000;
constexpr int DOS_ROM_SIZE = 10240;
constexpr int BANK_SIZE = 0x4000;
// 256 slots of 16 KB make 4 MB. A full count of 256 does not fit a byte, which is why the BANK
// chunk holds its count in 16 bits.
constexpr int BANK_SLOTS = 256;
// This and the limits below are plausibility bounds for read_chunk: a stream with a number outside
// them is refused before anything is applied.
constexpr int MAX_HEAD_POSITION = 80;
constexpr int32_t MAX_TIMING = 1000;
constexpr int32_t MAX_CYCLES_PER_FRAME = 200000;
constexpr int32_t MAX_ACCUMULATOR = 10000000;

// A ROM image as the reset loads it: `size` bytes, 0xFF past the file's end.
uint64_t rom_field_digest(const char (&field)[CONFIG_FILE_NAME_SIZE], int size) {
    // The settings field may be filled to its last byte with no terminator, so the name is
    // measured with strnlen and copied into a buffer one byte longer.
    char name[CONFIG_FILE_NAME_SIZE + 1];
    const size_t length = strnlen(field, CONFIG_FILE_NAME_SIZE);
    std::memcpy(name, field, length);
    name[length] = '\0';
    if (length == 0) return 0;
    FILE *file = media_file_open(name, "rb");
    if (file == nullptr) return 0;
    // Starting from 0xFF makes a short file hash like its padded image: a 12 KB system ROM is
    // digested as its 12288 bytes followed by 4096 bytes of 0xFF. Bytes past `size` are not read.
    std::vector<uint8_t> image(size_t(size), 0xFF);
    const size_t got = std::fread(image.data(), 1, image.size(), file);
    (void)got;
    std::fclose(file);
    return state_digest(image.data(), image.size());
}

// The whole of an open disk image, read from its start; its place is kept.
uint64_t image_digest(FILE *image, uint64_t *size) {
    *size = 0;
    // With no image both digest and size are 0, and `size` is set in either case, so callers may
    // use it without a test.
    if (image == nullptr) return 0;
    const long place = std::ftell(image);
    // The digest of no bytes is the seed; each block's digest is then fed into the next, so the
    // image need not fit in memory.
    uint64_t hash = state_digest(nullptr, 0);
    if (std::fseek(image, 0, SEEK_SET) == 0) {
        uint8_t block[8192];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, image)) > 0) {
            hash = state_digest(block, got, hash);
            *size += got;
        }
    }
    // Reading to the end leaves the stream's end-of-file mark set. It is cleared and the old place
    // restored because the disk controller goes on using this same handle.
    std::clearerr(image);
    if (place >= 0) std::fseek(image, place, SEEK_SET);
    return hash;
}

// Both ends are included. The 64-bit parameters let the signed 32-bit fields and the 64-bit tape
// position share one test without narrowing.
bool in_range(int64_t value, int64_t low, int64_t high) {
    return value >= low && value <= high;
}

// What a chunk stream holds, read in full before any of it is used.
struct StagedState {
    MachineRegisters registers;
    uint64_t rom_digest, dos_digest;
    uint64_t disk_digest[2], disk_size[2];
    uint8_t main[0x10000];
    uint8_t ext_video[0x2000];
    // 1 for a slot the stream carries. A slot left at 0 is not skipped when the state is applied
    // but filled with zeros.
    uint8_t bank_present[BANK_SLOTS];
    std::vector<uint8_t> banks; // the present slots, in order
};

// One bit for each chunk kind, so that a single mask can tell both a repeated chunk and a missing
// one. CHUNK_ALL is the eleven bits 0x7FF; a new kind must widen it, or its absence goes
// unnoticed.
enum ChunkBit : uint32_t {
    CHUNK_MACH = 1 << 0,
    CHUNK_CPU = 1 << 1,
    CHUNK_CLOCK = 1 << 2,
    CHUNK_KEYS = 1 << 3,
    CHUNK_TAPE = 1 << 4,
    CHUNK_DISK = 1 << 5,
    CHUNK_PRINTER = 1 << 6,
    CHUNK_FONT = 1 << 7,
    CHUNK_MEMORY = 1 << 8,
    CHUNK_EXT_VIDEO = 1 << 9,
    CHUNK_BANKS = 1 << 10,
    CHUNK_ALL = (1 << 11) - 1,
};

// The order and widths here are the format: read_cpu must take the same fields in the same order.
// Signed counts travel as their 32-bit pattern, so -5 is written as 0xFFFFFFFB and comes back as
// -5.
void write_cpu(StateWriter *w, const CpuState &c) {
    for (uint16_t pair :
         {c.af, c.bc, c.de, c.hl, c.ix, c.iy, c.pc, c.sp, c.af_alt, c.bc_alt, c.de_alt, c.hl_alt})
        state_put_u16(w, pair);
    state_put_u8(w, c.run_state);
    state_put_u8(w, c.i);
    state_put_u32(w, uint32_t(c.cycles_per_frame));
    state_put_u32(w, uint32_t(c.cycles_left));
}

// Nothing is checked here. A short chunk shows up as the reader's `failed` flag, which
// machine_state_read looks at after read_chunk returns.
void read_cpu(StateReader *r, CpuState *c) {
    for (uint16_t *pair : {&c->af, &c->bc, &c->de, &c->hl, &c->ix, &c->iy, &c->pc, &c->sp,
                           &c->af_alt, &c->bc_alt, &c->de_alt, &c->hl_alt})
        *pair = state_get_u16(r);
    c->run_state = state_get_u8(r);
    c->i = state_get_u8(r);
    c->cycles_per_frame = int32_t(state_get_u32(r));
    c->cycles_left = int32_t(state_get_u32(r));
}

// Gives the timing fields a number from 0 to 7, so that the reader and the writer share one order
// and cannot drift apart. The index is not checked.
int32_t *timing_fields(VideoTiming *t, int index) {
    int32_t *const fields[] = {&t->blank_lines,    &t->extra_lines,         &t->top_border_lines,
                               &t->active_lines,   &t->bottom_border_lines, &t->last_display_line,
                               &t->interrupt_line, &t->lines_per_frame};
    return fields[index];
}

// Unpacks one chunk's body into the staged state, never into the machine, and returns false when a
// value is out of range. True alone does not accept the chunk: machine_state_read also requires
// that the reader neither ran short nor has bytes left.
bool read_chunk(uint32_t tag_bit, StateReader *r, StagedState *s) {
    MachineRegisters &g = s->registers;
    switch (tag_bit) {
    case CHUNK_MACH:
        for (int32_t *field :
             {&g.model, &g.tv_standard, &g.extended_gfx, &g.effects, &g.dos_rom_enabled,
              &g.ports_20_enabled, &g.write_to_rom, &g.write_to_cartridge, &g.memory_top})
            *field = int32_t(state_get_u32(r));
        g.cpu_mhz_bits = state_get_u32(r);
        g.joystick_mode = state_get_u8(r);
        s->rom_digest = state_get_u64(r);
        s->dos_digest = state_get_u64(r);
        g.cycles_done = state_get_u64(r);
        return in_range(g.extended_gfx, 0, 2) && in_range(g.memory_top, 0, 0xFFFF);
    case CHUNK_CPU:
        read_cpu(r, &g.cpu);
        // The first test guards the second: cycles_left is bounded by the stream's own
        // cycles_per_frame, which must be known to be sensible before it is negated. With 40000
        // cycles per frame, -40000 to 40000 pass.
        return in_range(g.cpu.cycles_per_frame, 1000, MAX_CYCLES_PER_FRAME) &&
               in_range(g.cpu.cycles_left, -g.cpu.cycles_per_frame, g.cpu.cycles_per_frame);
    case CHUNK_CLOCK: {
        bool ok = true;
        for (int i = 0; i < 8; i++) {
            *timing_fields(&g.timing, i) = int32_t(state_get_u32(r));
            // A bad value is remembered rather than returned at once; the fields after it are
            // still read and the verdict comes at the end.
            ok = ok && in_range(*timing_fields(&g.timing, i), 0, MAX_TIMING);
        }
        g.scanline = int32_t(state_get_u32(r));
        g.hook_last_countdown = int32_t(state_get_u32(r));
        g.line_cycles = int32_t(state_get_u32(r));
        g.sample_cycles = int32_t(state_get_u32(r));
        g.speaker_level = state_get_u8(r);
        g.output_latch = state_get_u8(r);
        g.border_latch = state_get_u8(r);
        g.ext_gfx_register = state_get_u8(r);
        g.current_bank = int32_t(state_get_u32(r));
        // The scanline is held to the stream's own frame length: with 312 lines per frame, 0 to
        // 311 pass. The bank number must be 1 to 255, so 0 is refused.
        return ok && g.timing.lines_per_frame > 0 &&
               in_range(g.scanline, 0, g.timing.lines_per_frame - 1) &&
               in_range(g.hook_last_countdown, -MAX_ACCUMULATOR, MAX_ACCUMULATOR) &&
               in_range(g.line_cycles, -MAX_ACCUMULATOR, MAX_ACCUMULATOR) &&
               in_range(g.sample_cycles, 0, MAX_CYCLES_PER_FRAME) &&
               in_range(g.current_bank, 1, BANK_SLOTS - 1);
    }
    case CHUNK_KEYS:
        state_get_bytes(r, g.key_rows, sizeof g.key_rows);
        g.keyboard_read_count = state_get_u32(r);
        return true;
    case CHUNK_TAPE:
        state_get_name(r, g.tape_name, sizeof g.tape_name);
        g.tape_level = state_get_u8(r);
        g.tape_playing = state_get_u8(r);
        g.tape_recording = state_get_u8(r);
        // The position is stored unsigned but tested signed: a stored value with its top bit set
        // turns negative and fails the range check below.
        g.tape_place.position = int64_t(state_get_u64(r));
        g.tape_place.accumulator = int32_t(state_get_u32(r));
        g.tape_place.last_edge_time = int32_t(state_get_u32(r));
        g.tape_place.at_end = state_get_u8(r);
        return g.tape_playing <= 1 && g.tape_recording <= 1 &&
               in_range(g.tape_place.position, 0, INT32_MAX) &&
               in_range(g.tape_place.accumulator, -MAX_ACCUMULATOR, MAX_ACCUMULATOR) &&
               in_range(g.tape_place.last_edge_time, -MAX_ACCUMULATOR, MAX_ACCUMULATOR);
    case CHUNK_DISK: {
        DiskController &d = g.disk;
        // The drives this state has; a later TARN may have more.
        if (state_get_u8(r) != 2) return false;
        d.selected_drive = int32_t(state_get_u32(r));
        d.bit_counter = int32_t(state_get_u32(r));
        d.status = state_get_u8(r);
        d.ring_position = int32_t(state_get_u32(r));
        d.written_count = int32_t(state_get_u32(r));
        d.write_start = int32_t(state_get_u32(r));
        d.half_cell = int32_t(state_get_u32(r));
        d.shift_register = state_get_u32(r);
        d.previous_latch = state_get_u8(r);
        state_get_bytes(r, d.track_buffer, sizeof d.track_buffer);
        // The limits on ring_position and write_start follow DISK_RING_BYTES, so they move with
        // the buffer's size. A selected_drive of -1 is accepted besides drives 0 and 1.
        bool ok = in_range(d.selected_drive, -1, 1) && in_range(d.bit_counter, -64, 64) &&
                  in_range(d.ring_position, 0, DISK_RING_BYTES - 1) &&
                  in_range(d.written_count, 0, INT32_MAX / 2) &&
                  in_range(d.write_start, 0, DISK_RING_BYTES - 1) && in_range(d.half_cell, 0, 1);
        for (int drive = 0; drive < 2; drive++) {
            d.write_protect[drive] = state_get_u8(r);
            d.head_position[drive] = state_get_u8(r);
            // A file handle means nothing in a stream. The drive is known here by name, digest and
            // size, and machine_registers_apply puts the host's own handles into the controller.
            d.image[drive] = nullptr;
            state_get_name(r, g.disk_names[drive], sizeof g.disk_names[drive]);
            s->disk_digest[drive] = state_get_u64(r);
            s->disk_size[drive] = state_get_u64(r);
            ok = ok && d.head_position[drive] <= MAX_HEAD_POSITION;
        }
        return ok;
    }
    case CHUNK_PRINTER: g.printer_ready = state_get_u8(r); return true;
    case CHUNK_FONT: state_get_bytes(r, g.font.bytes, sizeof g.font.bytes); return true;
    case CHUNK_MEMORY: state_get_bytes(r, s->main, sizeof s->main); return true;
    case CHUNK_EXT_VIDEO: state_get_bytes(r, s->ext_video, sizeof s->ext_video); return true;
    case CHUNK_BANKS: {
        const uint16_t count = state_get_u16(r);
        // The body's length must match the count exactly before any memory is set aside: 3 slots
        // need 3 * 16386 = 49158 bytes after the count. This also keeps the buffer to 4 MB at
        // most.
        if (count > BANK_SLOTS || r->left != size_t(count) * (BANK_SIZE + 2)) return false;
        s->banks.resize(size_t(count) * BANK_SIZE);
        // Starting at -1 lets slot 0 come first, since each slot must be greater than the one
        // before.
        int previous = -1;
        for (int i = 0; i < count; i++) {
            const int slot = state_get_u16(r);
            // In rising order, each once.
            if (slot <= previous || slot >= BANK_SLOTS) return false;
            previous = slot;
            s->bank_present[slot] = 1;
            // The data is packed by its place in the stream, not by slot number: if slots 2 and 5
            // are present, slot 5's bytes start at 16384.
            state_get_bytes(r, &s->banks[size_t(i) * BANK_SIZE], BANK_SIZE);
        }
        return true;
    }
    }
    return false;
}

// Four letters and the terminator of the literal; only the four are compared, so shorter names are
// padded with a space, as in "CPU ".
struct ChunkTag {
    char tag[5];
    uint32_t bit;
};
constexpr ChunkTag chunk_tags[] = {
    {"MACH", CHUNK_MACH},      {"CPU ", CHUNK_CPU},   {"CLOK", CHUNK_CLOCK},
    {"KEYS", CHUNK_KEYS},      {"TAPE", CHUNK_TAPE},  {"DISK", CHUNK_DISK},
    {"PRNT", CHUNK_PRINTER},   {"FONT", CHUNK_FONT},  {"MEM ", CHUNK_MEMORY},
    {"XVID", CHUNK_EXT_VIDEO}, {"BANK", CHUNK_BANKS},
};

// The stream's drives put in their drives: an image already mounted by the
// same name and with the same contents stays; another is mounted by its name,
// and a warning names it when it has changed since. Nothing is written to it.
void disks_mount(const StagedState &s, std::string *warnings) {
    for (int drive = 0; drive < 2; drive++) {
        const char *name = s.registers.disk_names[drive];
        // An empty name is how machine_state_write marks a drive with no image, so whatever is
        // mounted there now is taken out.
        if (name[0] == '\0') {
            disk_unmount(drive);
            continue;
        }
        uint64_t size;
        // The order of these tests matters: the handle is known to be open before it is digested,
        // and `size` is filled by image_digest just before it is compared.
        const bool same =
            disk_controller.image[drive] != nullptr &&
            std::strcmp(disk_image_name[drive], name) == 0 &&
            image_digest(disk_controller.image[drive], &size) == s.disk_digest[drive] &&
            size == s.disk_size[drive];
        if (same) continue;
        // Only a plain file: a state never opens a device or a pipe, nor
        // creates a file.
        struct stat info;
        // The probe only finds out whether the file can be opened for reading; it is closed again
        // before disk_mount is given the name.
        FILE *probe =
            stat(name, &info) == 0 && S_ISREG(info.st_mode) ? media_file_open(name, "rb") : nullptr;
        if (probe == nullptr) {
            disk_unmount(drive);
            *warnings += "tarn: the disk image \"" + std::string(name) +
                         "\" of the state cannot be opened; drive " + std::to_string(drive + 1) +
                         " is empty\n";
            continue;
        }
        std::fclose(probe);
        if (disk_mount(drive, name) != 0) {
            *warnings += "tarn: the disk image \"" + std::string(name) +
                         "\" of the state cannot be mounted; drive " + std::to_string(drive + 1) +
                         " is empty\n";
            continue;
        }
        // The image just mounted is digested afresh. A difference brings only a warning: the
        // changed disk stays in the drive and the state is still applied.
        const uint64_t digest = image_digest(disk_controller.image[drive], &size);
        if (digest != s.disk_digest[drive] || size != s.disk_size[drive])
            *warnings += "tarn: the disk image \"" + std::string(name) +
                         "\" has changed since the state was taken\n";
    }
}

} // namespace

uint64_t state_system_rom_digest() {
    return rom_field_digest(config.rom_file, SYSTEM_ROM_SIZE);
}

// Depends on the setting as it is now, so it gives 0 while the DOS ROM is off, even if a file is
// named.
uint64_t state_dos_rom_digest() {
    return config.dos_rom_enabled == 1 ? rom_field_digest(config.dos_rom_file, DOS_ROM_SIZE) : 0;
}

void machine_registers_capture(MachineRegisters *r) {
    r->model = config.model;
    r->tv_standard = config.tv_standard;
    r->extended_gfx = config.extended_gfx;
    r->effects = config.effects;
    r->dos_rom_enabled = config.dos_rom_enabled;
    r->ports_20_enabled = config.ports_20_enabled;
    r->write_to_rom = config.write_to_rom;
    r->write_to_cartridge = config.write_to_cartridge;
    r->memory_top = config.memory_top;
    // The clock rate is kept as the float's bit pattern, so it comes back exactly, with no
    // rounding through text or integers.
    r->cpu_mhz_bits = std::bit_cast<uint32_t>(config.cpu_mhz);
    r->joystick_mode = config.joystick_mode;
    r->cycles_done = machine_cycles_done;
    r->cpu = cpu;
    r->timing = video_timing;
    r->scanline = scanline;
    r->hook_last_countdown = hook_last_countdown;
    r->line_cycles = line_cycles;
    r->sample_cycles = sample_cycles;
    r->speaker_level = speaker_level;
    r->output_latch = output_latch;
    r->border_latch = video_border_latch;
    r->ext_gfx_register = ext_gfx_register;
    r->current_bank = current_bank;
    std::memcpy(r->key_rows, key_matrix.rows, sizeof r->key_rows);
    r->keyboard_read_count = keyboard_read_count;
    std::memcpy(r->tape_name, cassette_file_name, sizeof r->tape_name);
    r->tape_level = cassette_level;
    r->tape_playing = cassette_playing;
    r->tape_recording = cassette_recording;
    cassette_place_get(&r->tape_place);
    // This copies the image handles along with the controller. They serve machine_state_write
    // straight after the capture; in a kept record they may be out of date, and
    // machine_registers_apply does not use them.
    r->disk = disk_controller;
    std::memcpy(r->disk_names, disk_image_name, sizeof r->disk_names);
    r->printer_ready = printer_port_in(0);
    r->font = glyph_table;
}

void machine_registers_apply(const MachineRegisters &r) {
    config.model = r.model;
    config.tv_standard = r.tv_standard;
    memory_setting_set(&MachineConfig::extended_gfx, r.extended_gfx);
    config.effects = r.effects;
    config.dos_rom_enabled = r.dos_rom_enabled;
    config.ports_20_enabled = r.ports_20_enabled;
    memory_setting_set(&MachineConfig::write_to_rom, r.write_to_rom);
    memory_setting_set(&MachineConfig::write_to_cartridge, r.write_to_cartridge);
    memory_setting_set(&MachineConfig::memory_top, r.memory_top);
    config.cpu_mhz = std::bit_cast<float>(r.cpu_mhz_bits);
    config.joystick_mode = r.joystick_mode;
    machine_cycles_done = r.cycles_done;
    cpu = r.cpu;
    video_timing = r.timing;
    scanline = r.scanline;
    hook_last_countdown = r.hook_last_countdown;
    line_cycles = r.line_cycles;
    sample_cycles = r.sample_cycles;
    speaker_level = r.speaker_level;
    output_latch = r.output_latch;
    video_border_latch = r.border_latch;
    ext_gfx_register = r.ext_gfx_register;
    current_bank = r.current_bank;
    std::memcpy(key_matrix.rows, r.key_rows, sizeof key_matrix.rows);
    keyboard_read_count = r.keyboard_read_count;

    // The deck goes on from the state's place; a recording is not taken up
    // again (it would write over the user's file).
    cassette_stop();
    std::memcpy(cassette_file_name, r.tape_name, sizeof cassette_file_name);
    cassette_file_name[sizeof cassette_file_name - 1] = '\0';
    struct stat info;
    const bool tape_plain = stat(r.tape_name, &info) == 0 && S_ISREG(info.st_mode);
    // cassette_place_resume is handed the place but no name, so the name is set above first.
    // Failure gives a message and no more; the rest of the state is still put back.
    if (r.tape_playing && (!tape_plain || cassette_place_resume(&r.tape_place) != 0))
        std::fprintf(stderr, "tarn: the tape \"%s\" cannot be played on from the state's place\n",
                     r.tape_name);
    if (r.tape_recording)
        std::fprintf(stderr, "tarn: the recording into \"%s\" was not taken up again\n",
                     r.tape_name);
    // Set after the stop and the resume, so that the state's level stands whatever those calls
    // leave behind.
    cassette_level = r.tape_level;

    // The controller as it was, with the host's image handles as they are.
    FILE *images[2] = {disk_controller.image[0], disk_controller.image[1]};
    const uint8_t protect[2] = {disk_controller.write_protect[0], disk_controller.write_protect[1]};
    disk_controller = r.disk;
    for (int drive = 0; drive < 2; drive++) {
        disk_controller.image[drive] = images[drive];
        // A drive whose file is read-only now stays protected.
        disk_controller.write_protect[drive] |= protect[drive] & 0x80;
    }

    glyph_table = r.font;
    video_text_glyphs_check();
    clock_resync();
    // Takes the speaker level restored above, so it must come after that assignment.
    sound_clear(speaker_level);
    redraw_countdown = 2;
}

// Needs the state's timing and video memory in place already, so callers copy memory before
// calling it.
void machine_state_redraw() {
    // video_render_line takes no argument and works from the global scanline, so the loop steps
    // that variable through a whole frame. It and the border latch are put back afterwards, or the
    // machine would go on from the wrong line.
    const int saved = scanline;
    const uint8_t border = video_border_latch;
    video_rows_forget();
    for (int line = 0; line < video_timing.lines_per_frame; line++) {
        scanline = line;
        video_render_line();
    }
    scanline = saved;
    video_border_latch = border;
    clock_resync();
}

void machine_state_write(StateWriter *w) {
    // The record holds a track buffer and a font besides the registers, so it lives on the heap;
    // the owner on the next line frees it.
    MachineRegisters *rp = new MachineRegisters;
    std::unique_ptr<MachineRegisters> owner(rp);
    const MachineRegisters &g = *rp;
    machine_registers_capture(rp);

    // A chunk's length precedes its body but is known only after it, so `at` is kept for
    // state_chunk_end. Field order within each chunk must match read_chunk exactly.
    size_t at = state_chunk_begin(w, "MACH");
    for (int32_t field : {g.model, g.tv_standard, g.extended_gfx, g.effects, g.dos_rom_enabled,
                          g.ports_20_enabled, g.write_to_rom, g.write_to_cartridge, g.memory_top})
        state_put_u32(w, uint32_t(field));
    state_put_u32(w, g.cpu_mhz_bits);
    state_put_u8(w, g.joystick_mode);
    // The digests are worked out here from the ROM files rather than kept in MachineRegisters, so
    // a plain register capture does not read those files.
    state_put_u64(w, state_system_rom_digest());
    state_put_u64(w, state_dos_rom_digest());
    state_put_u64(w, g.cycles_done);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "CPU ");
    write_cpu(w, g.cpu);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "CLOK");
    // A copy, because timing_fields hands out writable pointers and the captured record is const
    // here.
    VideoTiming timing = g.timing;
    for (int i = 0; i < 8; i++) state_put_u32(w, uint32_t(*timing_fields(&timing, i)));
    for (int32_t field : {g.scanline, g.hook_last_countdown, g.line_cycles, g.sample_cycles})
        state_put_u32(w, uint32_t(field));
    state_put_u8(w, g.speaker_level);
    state_put_u8(w, g.output_latch);
    state_put_u8(w, g.border_latch);
    state_put_u8(w, g.ext_gfx_register);
    state_put_u32(w, uint32_t(g.current_bank));
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "KEYS");
    state_put_bytes(w, g.key_rows, sizeof g.key_rows);
    state_put_u32(w, g.keyboard_read_count);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "TAPE");
    state_put_name(w, g.tape_name);
    state_put_u8(w, g.tape_level);
    state_put_u8(w, g.tape_playing);
    state_put_u8(w, g.tape_recording);
    state_put_u64(w, uint64_t(g.tape_place.position));
    state_put_u32(w, uint32_t(g.tape_place.accumulator));
    state_put_u32(w, uint32_t(g.tape_place.last_edge_time));
    state_put_u8(w, g.tape_place.at_end);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "DISK");
    const DiskController &d = g.disk;
    // The number of drives that follow; read_chunk accepts no value but 2.
    state_put_u8(w, 2);
    state_put_u32(w, uint32_t(d.selected_drive));
    state_put_u32(w, uint32_t(d.bit_counter));
    state_put_u8(w, d.status);
    for (int field : {d.ring_position, d.written_count, d.write_start, d.half_cell})
        state_put_u32(w, uint32_t(field));
    state_put_u32(w, d.shift_register);
    state_put_u8(w, d.previous_latch);
    state_put_bytes(w, d.track_buffer, sizeof d.track_buffer);
    for (int drive = 0; drive < 2; drive++) {
        state_put_u8(w, d.write_protect[drive]);
        state_put_u8(w, d.head_position[drive]);
        // The name is written only for a mounted image, so a name left over in an empty drive
        // cannot make a later load mount it.
        state_put_name(w, d.image[drive] != nullptr ? g.disk_names[drive] : "");
        uint64_t size;
        // The digest must be taken before the size is written, since image_digest fills `size`.
        // Both images are read in full each time a state is written.
        state_put_u64(w, image_digest(d.image[drive], &size));
        state_put_u64(w, size);
    }
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "PRNT");
    state_put_u8(w, g.printer_ready);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "FONT");
    state_put_bytes(w, g.font.bytes, sizeof g.font.bytes);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "MEM ");
    state_put_bytes(w, main_memory.bytes, sizeof main_memory.bytes);
    state_chunk_end(w, at);

    at = state_chunk_begin(w, "XVID");
    state_put_bytes(w, ext_video_ram.bytes, sizeof ext_video_ram.bytes);
    state_chunk_end(w, at);

    // Only the slots that hold anything.
    at = state_chunk_begin(w, "BANK");
    // An offset rather than a pointer, because the byte vector may move as the slots are appended.
    const size_t count_at = w->bytes.size();
    state_put_u16(w, 0);
    uint16_t count = 0;
    static const uint8_t zeros[BANK_SIZE] = {};
    for (int slot = 0; slot < BANK_SLOTS; slot++) {
        // An all-zero slot is left out; machine_state_read clears the slots it does not find.
        // Walking upwards gives the rising order that read_chunk insists on.
        if (std::memcmp(bank_store.slots[slot], zeros, BANK_SIZE) == 0) continue;
        state_put_u16(w, uint16_t(slot));
        state_put_bytes(w, bank_store.slots[slot], BANK_SIZE);
        count++;
    }
    // The placeholder is filled in low byte first: a full 256 slots become 0x00, 0x01.
    w->bytes[count_at] = uint8_t(count);
    w->bytes[count_at + 1] = uint8_t(count >> 8);
    state_chunk_end(w, at);
}

int machine_state_read(const uint8_t *bytes, size_t count, uint16_t version, std::string *reason,
                       std::string *warnings) {
    if (version == 0 || version > STATE_FORMAT_VERSION) {
        *reason = "it is of a newer format (" + std::to_string(version) + ") than this TARN reads";
        return 1;
    }
    // The parentheses matter: they zero the whole record, so bank_present starts with no slot
    // marked.
    std::unique_ptr<StagedState> staged(new StagedState());
    StagedState &s = *staged;
    StateReader r = state_reader(bytes, count);
    uint32_t seen = 0;
    while (r.left > 0) {
        char tag[4];
        state_get_bytes(&r, tag, 4);
        const uint32_t length = state_get_u32(&r);
        // Checked before the length is used, so the chunk's reader and the step past it stay
        // within the stream.
        if (r.failed || length > r.left) {
            *reason = "it is damaged (a chunk runs past the end)";
            return 1;
        }
        uint32_t bit = 0;
        for (const ChunkTag &t : chunk_tags)
            if (std::memcmp(t.tag, tag, 4) == 0) bit = t.bit;
        // Chunks may come in any order, but each just once. An unknown tag is refused rather than
        // skipped, so adding a chunk kind calls for a higher format version.
        if (bit == 0 || (seen & bit)) {
            *reason = "it is damaged (an unknown or repeated chunk)";
            return 1;
        }
        // Each chunk gets a reader of its own, limited to its stated length, so a malformed one
        // cannot eat into its neighbour. The outer reader does not move with it and is stepped on
        // below.
        StateReader chunk = state_reader(r.at, length);
        if (!read_chunk(bit, &chunk, &s) || chunk.failed || chunk.left != 0) {
            *reason = "it is damaged (the chunk \"" + std::string(tag, 4) + "\" is not right)";
            return 1;
        }
        seen |= bit;
        r.at += length;
        r.left -= length;
    }
    if (seen != CHUNK_ALL) {
        *reason = "it is damaged (a chunk is missing)";
        return 1;
    }
    if (s.rom_digest != state_system_rom_digest()) {
        *reason = "it was taken with another system ROM than the one in use";
        return 1;
    }
    // The digest is taken directly rather than through state_dos_rom_digest, which would give 0 if
    // the DOS ROM is off now although the state turns it on.
    if (s.registers.dos_rom_enabled == 1 &&
        s.dos_digest != rom_field_digest(config.dos_rom_file, DOS_ROM_SIZE)) {
        *reason = "it was taken with another DOS ROM than the one in use";
        return 1;
    }

    // Everything checked: from here on the state is put in place (rewind's
    // newest keyframe first takes the expansion it was taken with).
    rewind_keyframe_finish();
    // Must come before the registers: machine_registers_apply keeps the handles and write
    // protection it finds in the drives, so the state's images have to be mounted by then.
    disks_mount(s, warnings);
    machine_registers_apply(s.registers);
    std::memcpy(main_memory.bytes, s.main, sizeof s.main);
    std::memcpy(ext_video_ram.bytes, s.ext_video, sizeof s.ext_video);
    size_t next = 0;
    // Marks each slot as changed, since the expansion no longer matches rewind's newest keyframe;
    // without this the next keyframe would reuse old pages.
    std::memset(bank_slots_written, 1, sizeof bank_slots_written);
    for (int slot = 0; slot < BANK_SLOTS; slot++) {
        // `next` moves on only for slots the stream carried, keeping it in step with the packed
        // data.
        if (s.bank_present[slot]) {
            std::memcpy(bank_store.slots[slot], &s.banks[next], BANK_SIZE);
            next += BANK_SIZE;
        } else {
            std::memset(bank_store.slots[slot], 0, BANK_SIZE);
        }
    }
    // Last, because it draws from the memory and timing just put in place.
    machine_state_redraw();
    return 0;
}
