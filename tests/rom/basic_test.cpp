#include <gtest/gtest.h>

#include "tests/rom/basic_host.h"

TEST(Basic, Smoke) {
    basic_host_reset();
    EXPECT_EQ(basic_host_run("PRINT 2+3*4"), " 14 \n");
}
