#include "shell/keyboard_matrix.h"
#include "shell/sound_ring.h"
#include <gtest/gtest.h>

#include <cstring>

TEST(KeyboardRead, RowsSelectedByLowAddressBits) {
    for (auto &row : key_matrix.rows) row = 0xFF;
    key_matrix.rows[1] = 0xEF; // A held
    EXPECT_EQ(keyboard_read(0x68FD), 0xEF);
    EXPECT_EQ(keyboard_read(0x68FE), 0xFF);
    EXPECT_EQ(keyboard_read(0x6800), 0xEF);
    EXPECT_EQ(keyboard_read(0x68FF), 0xFF);
    key_matrix.rows[1] = 0xFF;
}

TEST(SoundRing, AppendWrapsAtTheEnd) {
    sound_ring.write_position = SOUND_RING_SIZE - 1;
    sound_ring_append(7);
    EXPECT_EQ(sound_ring.samples[SOUND_RING_SIZE - 1], 7);
    EXPECT_EQ(sound_ring.write_position.load(), 0);
    sound_ring_append(9);
    EXPECT_EQ(sound_ring.samples[0], 9);
    EXPECT_EQ(sound_ring.write_position.load(), 1);
}

TEST(SoundRing, RepeatedAppendIsTheSameAsAppendingOneByOne) {
    const int32_t starts[] = {0, 100, SOUND_RING_SIZE - 3, SOUND_RING_SIZE - 1};
    const int32_t counts[] = {
        -5, 0, 1, 3, SOUND_RING_SIZE, SOUND_RING_SIZE + 7, 3 * SOUND_RING_SIZE + 2};
    for (int32_t start : starts) {
        for (int32_t count : counts) {
            for (int i = 0; i < SOUND_RING_SIZE; ++i) sound_ring.samples[i] = uint8_t(i);
            sound_ring.write_position = start;
            for (int32_t n = 0; n < count; ++n) sound_ring_append(0xAB);
            uint8_t expected[SOUND_RING_SIZE];
            std::memcpy(expected, sound_ring.samples, sizeof expected);
            const int32_t expected_position = sound_ring.write_position.load();

            for (int i = 0; i < SOUND_RING_SIZE; ++i) sound_ring.samples[i] = uint8_t(i);
            sound_ring.write_position = start;
            sound_ring_append_repeated(0xAB, count);
            EXPECT_EQ(sound_ring.write_position.load(), expected_position)
                << "start " << start << ", count " << count;
            EXPECT_EQ(std::memcmp(sound_ring.samples, expected, sizeof expected), 0)
                << "start " << start << ", count " << count;
        }
    }
    sound_ring.write_position = 0;
}
