// qmvreplay [--seconds S] PATH...: sends every file named, and every file in
// every folder named, through the fuzzing harness's one-input function,
// the way the fuzzer would, without libFuzzer: with any compiler and
// sanitizer. Each input runs in a child process bounded to S seconds
// (default 10; 0 runs it in this process, unbounded) and 2 GiB of
// memory, as the fuzzer bounds it. Named pipes and other special files
// are skipped. Exits non-zero when an input failed or none was found.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BoundedRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr uint64_t kMemoryBound = 2048 * testsupport::kMiB;

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
            continue;
        }
        const std::filesystem::path path = argv[i];
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
                if (entry.is_regular_file(error)) inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else if (!std::filesystem::exists(path, error)) {
            std::fprintf(stderr, "qmvreplay: no such file or folder '%s'\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fputs("usage: qmvreplay [--seconds S] FILE-OR-FOLDER...\n(no input file found)\n", stderr);
        return 2;
    }

    int failed = 0;
    for (const auto& input : inputs) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(input, bytes)) {
            std::fprintf(stderr, "qmvreplay: can't read '%s'\n", input.c_str());
            ++failed;
            continue;
        }
        std::string report;
        if (seconds > 0) {
            report = testsupport::RunBounded(
                [&] {
                    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                    return std::string();
                },
                seconds, kMemoryBound);
        } else {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        if (!report.empty()) {
            std::fprintf(stderr, "qmvreplay: %s: %s", input.c_str(), report.c_str());
            ++failed;
        }
    }
    std::printf("qmvreplay: %zu inputs, %d failed\n", inputs.size(), failed);
    return failed ? 1 : 0;
}
