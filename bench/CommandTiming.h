// Timing shell commands for the benchmarks that run programs: wall time and
// the CPU time of the child processes, and the median of a few rounds.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchtiming {

struct Timing {
    double wall = 0;  // seconds
    double cpu = 0;   // user and system seconds of the child processes
    bool ok = false;
};

inline double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `command` with its output discarded.
inline Timing Time(const std::string& command) {
    const double cpu = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = ChildCpuSeconds() - cpu;
    t.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return t;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace benchtiming
