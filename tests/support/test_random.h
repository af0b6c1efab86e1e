// A fixed pseudo-random sequence, so that a failing run can be repeated.
#pragma once
#include <cstdint>

struct TestRandom {
    uint32_t seed;
    uint32_t operator()(uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    }
};
