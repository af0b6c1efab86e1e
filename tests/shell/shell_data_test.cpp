#include "shell/keyboard_matrix.h"
#include "shell/sound_ring.h"
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(KeyboardRead, RowsSelectedByLowAddressBits) {
    for (auto &row : key_matrix.rows) row = 0xFF;
    key_matrix.rows[1] = 0xEF; // A held
    EXPECT_EQ(keyboard_read(0x68FD), 0xEF);
    EXPECT_EQ(keyboard_read(0x68FE), 0xFF);
    EXPECT_EQ(keyboard_read(0x6800), 0xEF);
    EXPECT_EQ(keyboard_read(0x68FF), 0xFF);
    key_matrix.rows[1] = 0xFF;
}

TEST(SoundRing, TakesInOrderAcrossTheWrapAndDropsWhatDoesNotFit) {
    sound_ring_drop_waiting();
    std::vector<int16_t> made(SOUND_RING_SIZE + 500);
    for (size_t i = 0; i < made.size(); i++) made[i] = int16_t(i * 3 + 1);
    // Start near the end of the ring, so that the samples wrap round it.
    std::vector<int16_t> scratch(SOUND_RING_SIZE - 100);
    sound_ring_append(scratch.data(), int32_t(scratch.size()));
    EXPECT_EQ(sound_ring_take(scratch.data(), int32_t(scratch.size())), int32_t(scratch.size()));
    EXPECT_EQ(sound_ring_waiting(), 0);

    sound_ring_append(made.data(), 300);
    EXPECT_EQ(sound_ring_waiting(), 300);
    std::vector<int16_t> out(400, 0);
    EXPECT_EQ(sound_ring_take(out.data(), 400), 300); // only what waits
    for (int i = 0; i < 300; i++) ASSERT_EQ(out[size_t(i)], made[size_t(i)]) << i;

    // More than the ring holds: the rest is dropped, what fits stays in order.
    sound_ring_append(made.data(), int32_t(made.size()));
    EXPECT_EQ(sound_ring_waiting(), SOUND_RING_SIZE);
    std::vector<int16_t> all(SOUND_RING_SIZE);
    EXPECT_EQ(sound_ring_take(all.data(), SOUND_RING_SIZE), SOUND_RING_SIZE);
    for (int i = 0; i < SOUND_RING_SIZE; i++) ASSERT_EQ(all[size_t(i)], made[size_t(i)]) << i;
    EXPECT_EQ(sound_ring_take(all.data(), 5), 0);
    sound_ring_append(made.data(), -3);
    EXPECT_EQ(sound_ring_waiting(), 0);
}
