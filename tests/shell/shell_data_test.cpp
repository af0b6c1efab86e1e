#include "shell/keyboard_matrix.h"
#include "shell/sound_ring.h"
#include <gtest/gtest.h>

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
