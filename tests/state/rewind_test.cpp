// Rewind: going back gives the machine exactly as it was then, the run goes
// on from there as it did the first time, and the history keeps to its
// length and its memory budget.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/memory.h"
#include "state/rewind.h"
#include "tests/machine/machine_state.h"
#include "tests/state/state_fixture.h"

namespace {

class Rewind : public ::testing::Test {
  protected:
    void SetUp() override {
        state_fixture_start(0xFFFF);
        rewind_clear();
        rewind_configure(REWIND_DEFAULT_SECONDS, REWIND_DEFAULT_BUDGET);
    }
    void TearDown() override { rewind_clear(); }
};

TEST_F(Rewind, TenSecondsBackIsTheMachineOfThen) {
    // 20 s, a look at the machine, 10 s more, then back 10 s.
    state_fixture_run(50 * 20, true);
    const std::vector<uint8_t> then = state_fixture_stream();
    state_fixture_run(50 * 10, true);
    const std::vector<uint8_t> later = state_fixture_stream();
    ASSERT_FALSE(then == later) << "the program moves";

    ASSERT_TRUE(rewind_back_seconds(10));
    EXPECT_EQ(rewind_figures().frame_now, 50 * 20);
    EXPECT_TRUE(state_fixture_stream() == then);
    // The run from there is the run that was.
    state_fixture_run(50 * 10, true);
    EXPECT_TRUE(state_fixture_stream() == later);
}

TEST_F(Rewind, StepsGoBackASecondAtATime) {
    std::vector<std::vector<uint8_t>> seconds;
    for (int s = 1; s <= 5; s++) {
        state_fixture_run(50, true);
        seconds.push_back(state_fixture_stream());
    }
    state_fixture_run(20, true); // 5.4 s
    ASSERT_TRUE(rewind_step_back());
    EXPECT_TRUE(state_fixture_stream() == seconds[4]);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_TRUE(state_fixture_stream() == seconds[3]);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_TRUE(state_fixture_stream() == seconds[2]);
    EXPECT_EQ(rewind_figures().newest_frame, 150) << "the later keyframes are gone";
}

TEST_F(Rewind, SlotsPagedOutWhileTheKeyframeTakesThemKeepItsBytes) {
    // A keyframe takes the expansion's slots over the frames after it: slots
    // changed by paging before it reaches them are still the keyframe's.
    const int slots[] = {2, 100, 255};
    uint8_t *window = &main_memory.bytes[0xC000];
    for (int slot : slots) {
        memory_bank_select(uint8_t(slot));
        std::memset(window, slot, 0x4000);
    }
    memory_bank_select(1);
    state_fixture_run(50, true); // the keyframe at one second
    const std::vector<uint8_t> then = state_fixture_stream();
    for (int slot : slots) {
        memory_bank_select(uint8_t(slot));
        std::memset(window, 0xEE, 0x4000);
        memory_bank_select(1);
        state_fixture_run(1, true);
    }
    state_fixture_run(40, true);
    ASSERT_EQ(bank_store.slots[255][0], 0xEE);

    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(rewind_figures().frame_now, 50);
    for (int slot : slots) EXPECT_EQ(bank_store.slots[slot][0x1234], slot) << "slot " << slot;
    EXPECT_TRUE(state_fixture_stream() == then);
}

TEST_F(Rewind, KeepsToItsLengthAndItsBudget) {
    rewind_configure(20, 3u << 20);
    // Each second the program's memory changes a little, and 24 slots of the
    // expansion all through: about 400 KB a second, so that the budget and
    // not the length decides.
    for (int s = 0; s < 40; s++) {
        for (int slot = 10; slot < 34; slot++) {
            std::memset(bank_store.slots[slot], s + slot, sizeof bank_store.slots[slot]);
            bank_slots_written[slot] = 1; // as paging it out does
        }
        for (int f = 0; f < 50; f++) {
            state_fixture_run(1, true);
            const RewindFigures figures = rewind_figures();
            ASSERT_LE(figures.bytes, figures.budget) << "second " << s;
        }
    }
    const RewindFigures budgeted = rewind_figures();
    EXPECT_LT(budgeted.keyframes, 20);
    EXPECT_GE(budgeted.keyframes, 4);

    // Little changes: the length decides.
    rewind_configure(20, REWIND_DEFAULT_BUDGET);
    state_fixture_run(50 * 40, true);
    const RewindFigures f = rewind_figures();
    EXPECT_EQ(f.newest_frame - f.oldest_frame, 50 * 20);
    EXPECT_LT(f.bytes, size_t(2) << 20) << "unchanged pages are shared";

    rewind_configure(0, REWIND_DEFAULT_BUDGET);
    EXPECT_EQ(rewind_figures().keyframes, 0);
    state_fixture_run(100, true);
    EXPECT_FALSE(rewind_back_seconds(1));
}

} // namespace
