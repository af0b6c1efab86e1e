// Eight pixels at a time: one 64-bit value holds the palette indices of the
// eight pixels a video byte becomes, leftmost pixel in the lowest byte, so a
// single store writes them into the Framebuffer. The tables are built by the
// compiler; the renderer only looks them up.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "pixel patterns put the leftmost pixel in the lowest byte");

constexpr uint64_t PIXELS_ALL = 0x0101010101010101ULL;

constexpr uint64_t pixels_of(uint8_t colour) {
    return PIXELS_ALL * colour;
}

inline void pixels_store(uint8_t *destination, uint64_t pixels) {
    std::memcpy(destination, &pixels, sizeof pixels);
}

// 0xFF for every set bit of the byte, bit 7 first.
constexpr std::array<uint64_t, 256> make_bit_masks() {
    std::array<uint64_t, 256> masks{};
    for (int value = 0; value < 256; ++value) {
        for (int x = 0; x < 8; ++x) {
            if (value & (0x80 >> x)) masks[value] |= uint64_t(0xFF) << (8 * x);
        }
    }
    return masks;
}

// Colours 0-3 of the four 2-bit dots, bits 7-6 first, each dot_width pixels
// wide; only the first eight pixels (the rest belong to the next byte).
constexpr std::array<uint64_t, 256> make_four_colour_dots(int dot_width) {
    std::array<uint64_t, 256> dots{};
    for (int value = 0; value < 256; ++value) {
        for (int x = 0; x < 8; ++x) {
            int dot = x / dot_width;
            if (dot > 3) break;
            uint64_t colour = (value >> (6 - 2 * dot)) & 3;
            dots[value] |= colour << (8 * x);
        }
    }
    return dots;
}

inline constexpr std::array<uint64_t, 256> video_bit_masks = make_bit_masks();
inline constexpr std::array<uint64_t, 256> video_dots_width_2 = make_four_colour_dots(2);
inline constexpr std::array<uint64_t, 256> video_dots_width_3 = make_four_colour_dots(3);
