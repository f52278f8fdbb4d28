// qmvcorpus DIR: writes the hostile movies into DIR (created when missing),
// for a look at them or as seeds for fuzzing.
#include <cstdio>
#include <filesystem>

#include "HostileCorpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qmvcorpus DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    int status = 0;
    for (const corpus::Entry& entry : corpus::HostileMovies()) {
        const std::string path = (dir / entry.name).string();
        if (!corpus::MakeEntry(entry, path)) {
            std::fprintf(stderr, "qmvcorpus: can't make '%s'\n", path.c_str());
            status = 1;
            continue;
        }
        std::printf("%-24s %s\n", entry.name.c_str(), entry.fault.c_str());
    }
    return status;
}
