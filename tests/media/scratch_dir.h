// Tests of the media devices run inside a fresh temporary folder, entered as
// the working directory, so relative names land there and vanish afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ScratchDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string dir;

  private:
    std::string previous_dir;
};

void file_write(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> file_read(const std::string &path);
bool file_exists(const std::string &path);
// A sparse file of the given size holding `head` at its start.
void file_make_sparse(const std::string &path, const std::vector<uint8_t> &head, long long size);
