// Keyboard reads and latch writes in 0x6800-0x6FFF, and the I/O port map.
#include "machine/latch_ports.h"

#include "config/config.h"
#include "joystick/joystick_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/printer.h"
#include "shell/keyboard_matrix.h"
#include "shell/shell_state.h"
#include "video/renderer.h"

uint8_t output_latch;
PortWatchFn port_watch;

namespace {

// Indexed by bit 5 * 2 + bit 0 of the latch: only bit 5 moves the cone.
constexpr uint8_t speaker_level_table[4] = {255, 255, 0, 0};

constexpr uint8_t FIELD_SYNC_BIT = 0x80;
constexpr uint8_t CASSETTE_IN_BIT = 0x40;
constexpr uint8_t CASSETTE_IN_THRESHOLD = 0xB5;

// The port read as usual, then shown to the watch (which is off meanwhile, so
// that the plain read below does not report itself).
uint8_t port_in_watched(uint8_t port) {
    const PortWatchFn watch = port_watch;
    port_watch = nullptr;
    const uint8_t value = port_in(port);
    port_watch = watch;
    watch(port, value, PORT_ACCESS_IN);
    return value;
}

} // namespace

uint8_t keyboard_area_peek(uint16_t address) {
    uint8_t value = 0xFF;
    for (int row = 0; row < 8; row++)
        if (!(address & (1u << row))) value &= key_matrix.rows[row];
    if (clock_scanline_now() > video_timing.last_display_line) value &= ~FIELD_SYNC_BIT;
    if (cassette_level > CASSETTE_IN_THRESHOLD) value &= ~CASSETTE_IN_BIT;
    return value;
}

uint8_t keyboard_area_read(uint16_t address) {
    uint8_t value = keyboard_read(address);
    if (clock_scanline_now() > video_timing.last_display_line) value &= ~FIELD_SYNC_BIT;
    if (cassette_level > CASSETTE_IN_THRESHOLD) value &= ~CASSETTE_IN_BIT;
    return value;
}

void latch_write(uint8_t value) {
    uint8_t changed = output_latch ^ value;
    if (changed & (LATCH_GRAPHICS | LATCH_CSS)) clock_lines_catch_up();
    if (changed & (LATCH_SPEAKER_A | LATCH_SPEAKER_B)) {
        clock_speaker_set(speaker_level_table[((value >> 4) & 2) | (value & 1)]);
    }
    // The recorder writes a high shape while either cassette output bit is
    // set and a low one when both are clear, so the shapes follow the signal
    // the program drives rather than the playback input.
    if ((changed & LATCH_CASSETTE_OUT) && cassette_recording)
        cassette_record_edge((value & LATCH_CASSETTE_OUT) ? 0xFF : 0x00);
    if (changed & LATCH_GRAPHICS) {
        redraw_countdown = 2;
        // Whole lines into this frame run; a mode change in the border also
        // recolours the border with the old latch.
        int lines = (cpu.cycles_per_frame - cpu.cycles_left) / CYCLES_PER_SCANLINE;
        if (lines >= video_timing.interrupt_line ||
            lines < video_timing.blank_lines + video_timing.top_border_lines)
            video_border_latch = output_latch;
    }
    output_latch = value;
}

uint8_t port_in(uint8_t port) {
    if (port_watch) return port_in_watched(port);
    if (port < 0x10) return printer_port_in(port);
    if (port < 0x20) return disk_port_in(port - 0x10);
    if (port < 0x30) {
        if (joystick_mode() != JOYSTICK_MODE_DISABLED) return joystick_port_read(port);
        return config.ports_20_enabled == 1 ? 0x80 : 0xFF;
    }
    return 0xFF;
}

void port_out(uint8_t port, uint8_t value) {
    if (port_watch) port_watch(port, value, PORT_ACCESS_OUT);
    if (port == 0x20 && config.extended_gfx == 1) {
        clock_lines_catch_up();
        ext_gfx_register = value;
    } else if (port == 0xDE && config.extended_gfx == 2) {
        clock_lines_catch_up();
        ext_gfx_register = (ext_gfx_register & 0xFC) | (value & 0x03);
    } else if (port < 0x10) {
        printer_port_out(port, value);
    } else if (port == 0x10) {
        disk_port_out(value);
    } else if (port >= 0x70 && port < 0x80) {
        memory_bank_select(value);
    }
}
