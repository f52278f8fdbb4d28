// qmvseeds DIR: writes the fuzzing seeds (valid movies of every kind) into
// DIR, created when missing.
#include <cstdio>
#include <filesystem>

#include "FuzzSeeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qmvseeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    int status = 0;
    for (const seeds::Seed& seed : seeds::FuzzSeeds()) {
        const std::string path = (dir / seed.name).string();
        if (!qmvwriter::WriteFile(path, seed.bytes)) {
            std::fprintf(stderr, "qmvseeds: can't write '%s'\n", path.c_str());
            status = 1;
            continue;
        }
        std::printf("%-30s %6zu bytes  %s\n", seed.name.c_str(), seed.bytes.size(), seed.what.c_str());
    }
    return status;
}
