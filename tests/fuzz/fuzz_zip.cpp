// Zip archives: whatever the bytes, taking a file from one either fails with
// a line or gives a file inside the private folder no larger than the limit.
#include "media/archive.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Files are extracted into the scratch folder too.
    static const int tmpdir_set = setenv("TMPDIR", fuzz_scratch_dir(), 1);
    (void)tmpdir_set;
    const char *path = fuzz_write_file("input.zip", data, size);
    std::vector<std::string> names;
    std::string why;
    if (archive_list(path, names, why)) {
        fuzz_check(names.size() <= ARCHIVE_ENTRIES_MAX, "entry count");
        for (const std::string &name : names)
            fuzz_check(name[0] != '/' && name.find("../") == std::string::npos,
                       "no climbing names");
    }
    std::string file, archive;
    if (archive_resolve(path, file, archive) && !archive.empty()) {
        struct stat info;
        fuzz_check(stat(file.c_str(), &info) == 0, "extracted file exists");
        fuzz_check(static_cast<size_t>(info.st_size) <= ARCHIVE_FILE_MAX, "size limit");
        fuzz_check(file.find("/tarn-zip-") != std::string::npos, "inside the private folder");
        std::remove(file.c_str());
    }
    return 0;
}
