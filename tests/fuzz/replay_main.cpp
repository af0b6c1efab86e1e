// Runs a fuzz target over the committed corpus files, without libFuzzer, so
// that every build replays the seeds and past finds as an ordinary test.
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool replay_file(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Gather absolute names first: a target may change the working folder.
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        char *root = realpath(argv[i], nullptr);
        struct stat info;
        if (root == nullptr || stat(root, &info) != 0) {
            std::fprintf(stderr, "missing corpus: %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(info.st_mode)) {
            paths.push_back(root);
        } else if (DIR *dir = opendir(root)) {
            while (dirent *entry = readdir(dir)) {
                std::string path = std::string(root) + "/" + entry->d_name;
                if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) paths.push_back(path);
            }
            closedir(dir);
        }
        std::free(root);
    }
    int replayed = 0;
    for (const std::string &path : paths) {
        if (!replay_file(path)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        replayed++;
    }
    std::printf("replayed %d inputs\n", replayed);
    // An empty corpus would make the test pass without running anything.
    return replayed > 0 ? 0 : 1;
}
