// Runs a fuzz target's entry point over every file of the folders (or the files) it is given, as
// libFuzzer would run its seeds, so a build without libFuzzer still compiles the target and checks
// its seeds. A crash or a sanitizer report ends the run; so does a folder with no seeds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> seeds;
    for (int index = 1; index < argc; ++index) {
        const std::filesystem::path given(argv[index]);
        if (!std::filesystem::is_directory(given)) {
            seeds.push_back(given);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(given)) {
            if (entry.is_regular_file()) {
                seeds.push_back(entry.path());
            }
        }
    }
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files\n");
        return 1;
    }
    for (const auto& seed : seeds) {
        std::ifstream file(seed, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", seed.c_str());
            return 1;
        }
        // A buffer of exactly the seed's size, so reading past its end is caught as libFuzzer's would be.
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> bytes(content.begin(), content.end());
        std::fprintf(stderr, "%s\n", seed.filename().c_str());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu seeds passed\n", seeds.size());
    return 0;
}
