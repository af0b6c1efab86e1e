// Shared pieces of the file-reader fuzz targets: each target writes its input
// to a scratch file and hands the real loader that file's name.
#pragma once
#include <cstddef>
#include <cstdint>

// The private scratch folder of this process (created on first use).
const char *fuzz_scratch_dir();

// Writes the bytes to a file named `name` in the scratch folder and returns
// its full path (valid until the next call).
const char *fuzz_write_file(const char *name, const uint8_t *data, size_t size);

// Stops the run with a message when a property of the loader does not hold,
// so that both libFuzzer and the corpus replay report it as a crash.
void fuzz_check(bool condition, const char *what);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
