// Runs a piece of work in a forked child, bounded in time and memory, so
// that a hang or a runaway allocation costs a failed test and not the
// machine or the test run.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QMV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QMV_TEST_ASAN 1
#endif
#endif

namespace testsupport {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;

// A "Vm...:" line of /proc/self/status, in bytes; 0 when it cannot be read.
inline uint64_t ProcStatusBytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kb = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            std::sscanf(line + keyLength + 1, "%llu", &kb);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

// Seconds since `start`.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a child process and returns what went wrong: the text
// `work` returned (empty when all went well), a note when the child used
// more than `memoryBound` bytes of memory beyond what it started with
// (its peak resident size), and a note when it did not end normally within
// `seconds` (it is killed then). Empty when all went well.
//
// The child's address space is also capped half as much again above the
// bound, so that a runaway allocation fails instead of taking the
// machine's memory; not under AddressSanitizer, whose shadow memory needs
// far more address space than it uses (the peak is still checked there).
inline std::string RunBounded(const std::function<std::string()>& work, double seconds, uint64_t memoryBound) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        ::close(fds[0]);
        // Start the peak resident size afresh from what the child inherited.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const uint64_t startPeak = ProcStatusBytes("VmHWM");
#ifndef QMV_TEST_ASAN
        const rlim_t cap = ProcStatusBytes("VmSize") + memoryBound + memoryBound / 2;
        const rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::string report = work();
        const uint64_t peak = ProcStatusBytes("VmHWM");
        if (peak > startPeak + memoryBound)
            report += "used " + std::to_string((peak - startPeak) / kMiB) + " MiB of memory\n";
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto start = std::chrono::steady_clock::now();
    std::string report;
    bool late = false;
    for (;;) {
        const double left = seconds - SecondsSince(start);
        pollfd p{fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left * 1000) + 1) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            late = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (late) return report + "did not finish within " + std::to_string(seconds) + " s\n";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return report + "ended abnormally (status " + std::to_string(status) + ")\n";
    return report;
}

// Wakes a test that waits for background work whenever the work says it
// changed (the `changed` of a BackgroundJob), so that the test waits on
// the work's own word, not for a while.
class Changes {
public:
    std::function<void()> Callback() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Waits until `done()` holds, looked at after each change; false when
    // it does not within a minute.
    bool WaitUntil(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), done);
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Runs a test's checks (gtest assertions in `checks`) in a child as
// RunBounded does, so that a trace or an export that never ends fails the
// test within `seconds` instead of holding up the whole run. The child
// prints its failures as they come; the test here fails when it did, ran
// too long or used too much memory.
inline void ChecksWithin(double seconds, const std::function<void()>& checks, uint64_t memoryBound = 1024 * kMiB) {
    const std::string report = RunBounded(
        [&] {
            checks();
            std::fflush(nullptr);
            return ::testing::Test::HasFailure() ? std::string("checks failed in the child (see above)\n")
                                                 : std::string();
        },
        seconds, memoryBound);
    EXPECT_EQ(report, "");
}

}  // namespace testsupport
