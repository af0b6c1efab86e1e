// The keyboard/latch area 0x6800-0x6FFF and the processor's I/O port map.
#pragma once
#include <cstdint>

// Bits of the output latch.
constexpr uint8_t LATCH_SPEAKER_A = 0x01;
constexpr uint8_t LATCH_CASSETTE_OUT = 0x06;
constexpr uint8_t LATCH_GRAPHICS = 0x08;
constexpr uint8_t LATCH_CSS = 0x10;
constexpr uint8_t LATCH_SPEAKER_B = 0x20;

// The last byte written anywhere in 0x6800-0x6FFF.
extern uint8_t output_latch;

uint8_t keyboard_area_read(uint16_t address);
// What keyboard_area_read gives, without counting a keyboard read.
uint8_t keyboard_area_peek(uint16_t address);
void latch_write(uint8_t value);
uint8_t port_in(uint8_t port);
void port_out(uint8_t port, uint8_t value);

// The monitor's watch on the I/O ports: called for every port_in (with the
// value read) and port_out while set; null when no port is watched.
enum PortAccess : uint8_t { PORT_ACCESS_IN = 1, PORT_ACCESS_OUT = 2 };
using PortWatchFn = void (*)(uint8_t port, uint8_t value, PortAccess access);
extern PortWatchFn port_watch;
