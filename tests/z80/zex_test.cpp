// Runs the documented-flags instruction exerciser through the core.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cpm_machine.h"

namespace {

struct ZexSummary {
    int ok = 0;
    int error = 0;
};

ZexSummary zex_summary(const std::string &output) {
    ZexSummary s;
    std::string line;
    std::istringstream in(output);
    while (std::getline(in, line, '\n')) {
        if (line.find("OK") != std::string::npos) ++s.ok;
        if (line.find("ERROR") != std::string::npos) ++s.error;
    }
    return s;
}

TEST(Zex, ZexdocAllGroupsPass) {
    const std::string path = TARN_TESTDATA_DIR "/zex/zexdoc.com";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "zexdoc.com not found at " << path;
    // 47 billion T-states: a large budget per frame and a generous frame limit.
    CpmRun run = cpm_run(path, 1'000'000'000, 200);
    ASSERT_TRUE(run.loaded);
    EXPECT_TRUE(run.finished) << "the exerciser did not return to CP/M";
    ZexSummary s = zex_summary(run.output);
    EXPECT_EQ(s.error, 0) << run.output;
    EXPECT_EQ(s.ok, 67) << run.output;
}

} // namespace
