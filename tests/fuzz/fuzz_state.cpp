// State files: any bytes are either refused, leaving the machine exactly as
// it was, or put in place as a machine that, written again, reads back the
// same.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "state/state_file.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FILE *const quiet = std::freopen("/dev/null", "w", stderr); // the tape's lines
    (void)quiet;
    std::memset(&config, 0, sizeof config);
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
    machine_reset();
    std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
    cpu.pc = 0x1234;
    std::vector<uint8_t> before;
    state_encode(&before);

    std::string reason, warnings;
    if (state_decode(data, size, &reason, &warnings) != 0) {
        fuzz_check(!reason.empty() && reason.find('\n') == std::string::npos, "one line");
        std::vector<uint8_t> after;
        state_encode(&after);
        fuzz_check(after == before, "refused: the machine is as it was");
        return 0;
    }
    std::vector<uint8_t> written;
    state_encode(&written);
    fuzz_check(state_decode(written.data(), written.size(), &reason, &warnings) == 0,
               "a loaded state, written again, loads");
    std::vector<uint8_t> again;
    state_encode(&again);
    fuzz_check(again == written, "and is the same machine");
    return 0;
}
