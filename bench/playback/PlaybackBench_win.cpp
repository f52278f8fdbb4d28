// Playback speed of the real viewer window: writes five movies whose frames
// are 10 us apart, opens each in the viewer's main window with Rate 0 (so
// the playback thread shows one frame per 10 ms sleep at most), lets it play
// and reports the frames shown per second, the ceiling the 10 ms sleep sets
// on this machine (measured in the same run) and where each frame's time
// goes. "msgs" is the playback thread's time in repainting requests and
// read-out messages, waiting for the user-interface thread included;
// "msgUI" the part of it the user-interface thread spends setting them.
// The frames of a compressed movie are read and decoded ahead by worker
// threads: for those, "read", "setup" and "decode" are the workers' time per
// frame, outside the playback thread's period, and "wait" is the playback
// thread waiting for a frame not yet decoded. "other" is the rest of the
// playback thread's period.
//
//   qmvplaybench [--seconds S] [--warmup S] [--only NAME] [--dir FOLDER] [--size WxH]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/FrameProfile.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "playback/MovieViewer.h"
#include "qmvwriter/QmvWriter.h"
#include "../ViewerBench_win.h"
#include "shell/MainWindow_win.h"
#include "shell/RegistryStore_win.h"

namespace {

struct MovieKind {
    const char* name;  // short key, for scripts
    const char* label;
    uint16_t width, height;
    bool jpeg2000;
    int frames;
};

constexpr MovieKind kMovies[] = {
    {"raw128", "128 x 64 8-bit raw", 128, 64, false, 16},
    {"raw1024", "1024 x 1024 8-bit raw", 1024, 1024, false, 16},
    {"raw2048", "2048 x 2048 8-bit raw", 2048, 2048, false, 8},
    {"j2k256", "256 x 192 8-bit JPEG-2000 code stream", 256, 192, true, 16},
    {"j2k1024", "1024 x 1024 8-bit JPEG-2000 code stream", 1024, 1024, true, 16},
};

// A smooth structure drifting from frame to frame. Without noise it decodes
// (natively, one thread) in about 1 ms at 256 x 192: as fast as the frames
// whose playback these figures are compared with.
std::vector<uint16_t> FrameSamples(const MovieKind& kind, int frame) {
    std::vector<uint16_t> samples(size_t{kind.width} * kind.height);
    for (uint32_t y = 0; y < kind.height; ++y)
        for (uint32_t x = 0; x < kind.width; ++x) {
            const double v = 120 + 90 * std::sin(x * 0.02 + frame * 0.3) * std::cos(y * 0.017);
            samples[size_t{y} * kind.width + x] = static_cast<uint16_t>(std::clamp(v, 0.0, 255.0));
        }
    return samples;
}

bool WriteMovie(const MovieKind& kind, const std::string& path) {
    std::vector<qmvwriter::Frame> frames;
    for (int i = 0; i < kind.frames; ++i) {
        const std::vector<uint16_t> samples = FrameSamples(kind, i);
        qmvwriter::Bytes payload =
            kind.jpeg2000 ? qmvwriter::EncodeJpeg2000(samples, kind.width, kind.height, 8, {.jp2File = false})
                          : qmvwriter::RawPayload(samples, 8);
        if (payload.empty()) return false;
        frames.push_back({i * 1e-5, std::move(payload)});
    }
    const QmvHeader header = qmvwriter::MakeHeader(kind.width, kind.height, 8, kind.jpeg2000 ? "JPC" : "");
    return qmvwriter::WriteFile(path, qmvwriter::BuildMovie(header, frames));
}

// Handles the user-interface thread's messages for `seconds`.
void Pump(double seconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

// The mean length of Sleep(10) on a thread of its own, in milliseconds: the
// schedule's ceiling is one frame per such sleep.
double MeasureSleep() {
    struct Result {
        double ms = 0;
    } result;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            constexpr int kSleeps = 100;
            const int64_t start = frameprofile::Now();
            for (int i = 0; i < kSleeps; ++i) Sleep(10);
            static_cast<Result*>(parameter)->ms = static_cast<double>(frameprofile::Now() - start) / 1e6 / kSleeps;
            return 0;
        },
        &result, 0, nullptr);
    if (!thread) return 10;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) Pump(0);
    CloseHandle(thread);
    return result.ms;
}

void PrintLoaderMessage(const char* text) {
    std::fprintf(stderr, "qmvplaybench: %s\n", text);
}

double Ms(int64_t nanoseconds, int64_t count) {
    return count > 0 ? static_cast<double>(nanoseconds) / 1e6 / static_cast<double>(count) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 4, warmup = 1;
    std::string only, dir;
    int width = 1280, height = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seconds" && more)
            seconds = std::max(0.5, std::atof(argv[++i]));
        else if (a == "--warmup" && more)
            warmup = std::max(0.0, std::atof(argv[++i]));
        else if (a == "--only" && more)
            only = argv[++i];
        else if (a == "--dir" && more)
            dir = argv[++i];
        else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
        } else {
            std::fprintf(stderr,
                         "usage: qmvplaybench [--seconds S] [--warmup S] [--only NAME] [--dir FOLDER] [--size WxH]\n");
            return 2;
        }
    }
    dir = viewerbench::MovieFolder(dir, "qmvplaybench");
    if (!viewerbench::StartViewerProcess(PrintLoaderMessage)) return 1;
    ViewerSettings.Rate = 0;
    ViewerSettings.Zoom = 0;
    if (!CreateMainWindow()) return 1;
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    MoveWindow(MainWindow, 0, 0, width, height, TRUE);
    UpdateWindow(MainWindow);
    Pump(0.2);

    const double sleepMs = MeasureSleep();
    const double ceiling = 1000.0 / sleepMs;
    std::printf("Sleep(10) takes %.2f ms here: the schedule's ceiling is %.1f frames per second\n", sleepMs, ceiling);
    std::printf("window %d x %d, zoom 0, Rate 0; times in ms per frame shown (paint: per frame painted)\n", width,
                height);
    std::printf("%-8s %6s %7s %6s %6s | %5s %6s %6s %5s %5s %6s %6s %6s %5s | %5s %5s\n", "movie", "shown/s", "painted",
                "ratio", "period", "read", "setup", "decode", "wait", "map", "bitmap", "msgs", "sleep", "other",
                "paint", "msgUI");

    frameprofile::Enabled = true;
    int status = 0;
    for (const MovieKind& kind : kMovies) {
        if (!only.empty() && only != kind.name) continue;
        const std::string path = dir + "\\" + kind.name + ".qmv";
        if (!WriteMovie(kind, path)) {
            std::fprintf(stderr, "qmvplaybench: can't write %s\n", path.c_str());
            status = 1;
            continue;
        }
        if (!OpenMoviePath(path.c_str()) || !TheViewer || TheViewer->Play == 0) {
            std::fprintf(stderr, "qmvplaybench: %s does not play\n", path.c_str());
            status = 1;
            continue;
        }
        Pump(warmup);
        frameprofile::Reset();
        const int64_t start = frameprofile::Now();
        Pump(seconds);
        const frameprofile::Totals t = frameprofile::Read();
        const double elapsed = static_cast<double>(frameprofile::Now() - start) / 1e9;
        TheViewer->StopAndWait();

        const int64_t n = t.framesShown;
        auto phase = [&](FramePhase p) { return Ms(t.nanoseconds[static_cast<int>(p)], n); };
        const double period = n > 0 ? elapsed * 1000 / static_cast<double>(n) : 0;
        double threadSum = 0;
        for (FramePhase p : {FramePhase::FrameWait, FramePhase::Map, FramePhase::BitmapUpdate, FramePhase::Readouts,
                             FramePhase::Sleep})
            threadSum += phase(p);
        if (!kind.jpeg2000) threadSum += phase(FramePhase::FileRead);
        const double shownPerSecond = static_cast<double>(n) / elapsed;
        std::printf(
            "%-8s %7.1f %7.1f %6.2f %6.2f | %5.2f %6.2f %6.2f %5.2f %5.2f %6.2f %6.2f %6.2f %5.2f | %5.2f %5.2f\n",
            kind.name, shownPerSecond, static_cast<double>(t.framesPainted) / elapsed, shownPerSecond / ceiling, period,
            phase(FramePhase::FileRead), phase(FramePhase::DecoderSetup), phase(FramePhase::Decode),
            phase(FramePhase::FrameWait), phase(FramePhase::Map), phase(FramePhase::BitmapUpdate),
            phase(FramePhase::Readouts), phase(FramePhase::Sleep), period - threadSum,
            Ms(t.nanoseconds[static_cast<int>(FramePhase::Paint)], t.framesPainted), phase(FramePhase::ReadoutsUi));
        std::fflush(stdout);
        DeleteFileA(path.c_str());
    }
    DestroyWindow(MainWindow);
    Pump(0.1);
    return status;
}
