// Running the qmvtool program as a user would, for the tests of its
// commands.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct ToolRun {
    int status;
    std::string out, err;
};

// A command line qmvtool must refuse: its exit status and how the first
// line on standard error begins. Nothing may reach standard output.
struct ToolRefusal {
    std::string args;
    int status;
    std::string message;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs qmvtool with `args` (a shell command line's words), its standard
// output and error caught in files in `dir`. A run that hangs fails with
// status 124 instead of stalling the tests.
inline ToolRun RunQmvtool(const std::string& args, const std::string& dir) {
    const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
    const std::string command = "timeout 120 " + std::string(QMVTOOL_PATH) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Runs each refusal in `dir` and checks how qmvtool refuses it.
template <typename Refusals>
void ExpectRefusals(const Refusals& refusals, const std::string& dir) {
    for (const ToolRefusal& r : refusals) {
        SCOPED_TRACE(r.args);
        const ToolRun run = RunQmvtool(r.args, dir);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')).rfind(r.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Runs qmvtool with stderr on a terminal of its own (raw mode, so that the
// bytes arrive as written); returns what reached the terminal.
inline std::string StderrOnTerminal(const std::string& args, const std::string& outFile, int& status) {
    status = -1;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
    const std::string name = ptsname(master);
    // Held open here, so that what the tool wrote stays readable after it ends.
    const int slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    const std::string command = "timeout 120 " + std::string(QMVTOOL_PATH) + " " + args + " >" + outFile + " 2>" + name;
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string text;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    close(slave);
    close(master);
    return text;
}

}  // namespace testsupport
