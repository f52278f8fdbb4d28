// Speed of movies side by side in the real viewer window.
//
// Stepping: four 1024 x 1024 12-bit raw movies of different frame intervals
// (1, 2, 3 and 0.7 ms; the 3 ms one starts 5 ms late) open in four panes,
// the first one active; playback is stopped and the next-frame command is
// sent N times. Each step is timed from sending the command to the moment
// every pane's view has painted: the command returns once the active pane's
// frame and every follower's frame nearest in time are read and mapped, and
// UpdateWindow on each view then paints what changed. The same is measured
// with the first movie alone in one pane, in the same run. Every step is
// checked: the active pane moved on by one frame, each other pane shows the
// frame a search through all its frame times finds nearest to the active
// pane's time (the earlier one on a tie), and every view that changed was
// painted.
//
// Playback: a 512 x 512 8-bit JPEG-2000 movie whose frames are 10 us apart
// plays with Rate 0 (as fast as the playback thread's 10 ms sleep allows)
// for S seconds after a warm-up, alone in one pane and then beside a copy
// of itself, which follows it frame by frame; the frames the active pane
// shows per second of each, and their ratio. A third run plays the two
// panes with Step by time off (the copy keeps its frame), which tells the
// cost of following from the cost of a second pane.
//
// Times per step or per frame come from the frame profile: "read" (file
// read), "map" (intensity mapping), "bitmap" (handing the image over) and
// "paint" add up over every pane; for playback, "decode" and "setup" are the
// decoder's time (read-ahead workers for the active pane, the user-interface
// thread for the follower), "msgs" the playback thread's time in read-out
// messages, waiting for the user-interface thread, and "msgUI" the part of
// it that thread spends on them: there the follower reads, decodes and maps
// its frame.
//
//   qmvpanebench [--steps N] [--seconds S] [--warmup S] [--only step|play] [--fit] [--dir FOLDER] [--size WxH]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/FrameProfile.h"
#include "base/Paths.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "display/ImageView_win.h"
#include "playback/MovieViewer.h"
#include "qmvwriter/QmvWriter.h"
#include "../ViewerBench_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/Panes_win.h"
#include "shell/RegistryStore_win.h"

namespace {

// One movie of the step bench: `frames` frames of 1024 x 1024 12-bit raw
// samples, taken at startMs + i * intervalMs.
struct StepMovie {
    const char* name;
    double intervalMs;
    double startMs;
    uint32_t frames;
};

constexpr uint16_t kStepSide = 1024;
// The active pane's movie first. Each spans about the 48 ms of the first:
// stepping wraps round the first movie, and the others follow it back.
constexpr StepMovie kStepMovies[] = {
    {"step1ms", 1.0, 0.0, 48},
    {"step2ms", 2.0, 0.0, 24},
    {"step3ms", 3.0, 5.0, 15},
    {"step07ms", 0.7, 0.0, 68},
};

constexpr uint16_t kPlaySide = 512;
constexpr int kPlayFrames = 16;

struct Written {
    std::string path;
    std::vector<double> times;  // seconds, as written
};

void PrintLoaderMessage(const char* text) {
    std::fprintf(stderr, "qmvpanebench: %s\n", text);
}

// Handles the user-interface thread's messages for `seconds`; false when
// the quit message came meanwhile.
bool Pump(double seconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return false;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

bool WriteStepMovie(const StepMovie& kind, int index, const std::string& path, Written& written) {
    std::vector<qmvwriter::Frame> frames;
    std::vector<uint16_t> samples(size_t{kStepSide} * kStepSide);
    written.path = path;
    written.times.clear();
    for (uint32_t i = 0; i < kind.frames; ++i) {
        for (uint32_t y = 0; y < kStepSide; ++y)
            for (uint32_t x = 0; x < kStepSide; ++x)
                samples[size_t{y} * kStepSide + x] = static_cast<uint16_t>((x * 3 + y * 2 + i * 97 + index * 700) & 0xFFF);
        const double time = (kind.startMs + i * kind.intervalMs) * 1e-3;
        written.times.push_back(time);
        frames.push_back({time, qmvwriter::RawPayload(samples, 12)});
    }
    return qmvwriter::WriteFile(path,
                                qmvwriter::BuildMovie(qmvwriter::MakeHeader(kStepSide, kStepSide, 12), frames));
}

// A smooth structure drifting from frame to frame, as the playback bench
// plays.
bool WritePlayMovie(const std::string& path) {
    std::vector<qmvwriter::Frame> frames;
    std::vector<uint16_t> samples(size_t{kPlaySide} * kPlaySide);
    for (int i = 0; i < kPlayFrames; ++i) {
        for (uint32_t y = 0; y < kPlaySide; ++y)
            for (uint32_t x = 0; x < kPlaySide; ++x) {
                const double v = 120 + 90 * std::sin(x * 0.02 + i * 0.3) * std::cos(y * 0.017);
                samples[size_t{y} * kPlaySide + x] = static_cast<uint16_t>(std::clamp(v, 0.0, 255.0));
            }
        qmvwriter::Bytes payload =
            qmvwriter::EncodeJpeg2000(samples, kPlaySide, kPlaySide, 8, {.jp2File = false});
        if (payload.empty()) return false;
        frames.push_back({i * 1e-5, std::move(payload)});
    }
    return qmvwriter::WriteFile(path,
                                qmvwriter::BuildMovie(qmvwriter::MakeHeader(kPlaySide, kPlaySide, 8, "JPC"), frames));
}

// The frame of `times` nearest to `time`, the earlier one on a tie, found
// by looking at every one.
uint32_t NearestByHand(const std::vector<double>& times, double time) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < times.size(); ++i)
        if (std::fabs(times[i] - time) < std::fabs(times[best] - time)) best = i;
    return best;
}

struct WindowSetup {
    int width = 1280, height = 1000;
    bool fit = false;
};

// Starts the main window as the program does when the command line names
// `paths`: the first in the active pane, the others beside it; it then
// plays. False when the window or a pane is missing.
bool StartWindow(const WindowSetup& setup, const std::vector<std::string>& paths) {
    ViewerSettings.Rate = 0;
    ViewerSettings.Zoom = 0;
    ViewerSettings.Shrink = 1;
    ViewerSettings.FitWindow = setup.fit ? 1 : 0;
    CopyText(CommandLineFile, paths.front().c_str());
    CommandLineBeside.assign(paths.begin() + 1, paths.end());
    if (!CreateMainWindow()) return false;
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    MoveWindow(MainWindow, 0, 0, setup.width, setup.height, TRUE);
    UpdateWindow(MainWindow);
    Pump(0.2);
    if (!TheViewer || !FileLoaded || PaneCount() != static_cast<int>(paths.size()) || ActivePaneIndex() != 0 ||
        ViewerOfView(PaneView(0)) != TheViewer) {
        std::fprintf(stderr, "qmvpanebench: the window shows %d panes, not the %zu movies\n", PaneCount(),
                     paths.size());
        return false;
    }
    return true;
}

// Destroys the main window and handles what follows, up to the quit
// message its end posts (at most five seconds).
void CloseWindow() {
    if (!MainWindow) return;
    DestroyWindow(MainWindow);
    for (int i = 0; i < 50 && Pump(0.1); ++i) {
    }
    MainWindow = nullptr;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double PerCall(const frameprofile::Totals& t, FramePhase phase, int64_t count) {
    return count > 0 ? static_cast<double>(t.nanoseconds[static_cast<int>(phase)]) / 1e6 / static_cast<double>(count)
                     : 0;
}

struct StepFigures {
    bool ran = false;
    std::vector<double> stepMs;     // command sent to every view painted
    std::vector<double> commandMs;  // the command alone
    int followerSteps = 0;          // follower checks made
    int mismatches = 0;             // a follower off its nearest frame
    int leaderMisses = 0;           // the active pane not one frame on
    int unpainted = 0;              // a view changed but not painted
    frameprofile::Totals totals;
};

// Steps the panes showing `movies` `steps` times.
StepFigures RunSteps(const WindowSetup& setup, const std::vector<Written>& movies, int steps) {
    StepFigures f;
    std::vector<std::string> paths;
    for (const Written& w : movies) paths.push_back(w.path);
    if (!StartWindow(setup, paths)) {
        CloseWindow();
        return f;
    }
    TheViewer->StopAndWait();
    Pump(0.2);
    const int panes = PaneCount();
    std::vector<HWND> views;
    std::vector<MovieViewer*> viewers;
    for (int i = 0; i < panes; ++i) {
        views.push_back(PaneView(i));
        viewers.push_back(ViewerOfView(views.back()));
        UpdateWindow(views.back());
    }
    const int leaderFrames = static_cast<int>(movies[0].times.size());
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const auto ms = [&](const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
        return static_cast<double>(b.QuadPart - a.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    };
    std::vector<int32_t> before(static_cast<size_t>(panes));
    frameprofile::Reset();
    for (int step = 0; step < steps; ++step) {
        for (int i = 0; i < panes; ++i) before[static_cast<size_t>(i)] = viewers[static_cast<size_t>(i)]->CurFrame;
        const int64_t paintsBefore = frameprofile::Read().calls[static_cast<int>(FramePhase::Paint)];

        LARGE_INTEGER start, commanded, painted;
        QueryPerformanceCounter(&start);
        SendMessageA(MainWindow, WM_COMMAND, cmd::NextFrame, 0);
        QueryPerformanceCounter(&commanded);
        for (HWND view : views) UpdateWindow(view);
        QueryPerformanceCounter(&painted);
        f.stepMs.push_back(ms(start, painted));
        f.commandMs.push_back(ms(start, commanded));

        const int32_t leader = viewers[0]->CurFrame;
        if (leader != (before[0] + 1) % leaderFrames) ++f.leaderMisses;
        int changed = 0;
        for (int i = 0; i < panes; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (viewers[k]->CurFrame != before[k]) ++changed;
            if (GetUpdateRect(views[k], nullptr, FALSE)) ++f.unpainted;
            if (i == 0 || leader < 0 || leader >= leaderFrames) continue;
            ++f.followerSteps;
            const uint32_t expected = NearestByHand(movies[k].times, movies[0].times[static_cast<size_t>(leader)]);
            if (viewers[k]->CurFrame != static_cast<int32_t>(expected)) ++f.mismatches;
        }
        if (frameprofile::Read().calls[static_cast<int>(FramePhase::Paint)] - paintsBefore < changed) ++f.unpainted;
        // The read-outs the step posted (colour bar, status bar), untimed.
        Pump(0);
    }
    f.totals = frameprofile::Read();
    f.ran = true;
    CloseWindow();
    return f;
}

void PrintSteps(const char* what, const StepFigures& f) {
    const int64_t n = static_cast<int64_t>(f.stepMs.size());
    const double mean = n > 0 ? [&] {
        double sum = 0;
        for (double v : f.stepMs) sum += v;
        return sum / static_cast<double>(n);
    }() : 0;
    const auto phase = [&](FramePhase p) { return PerCall(f.totals, p, n); };
    const double accounted =
        phase(FramePhase::FileRead) + phase(FramePhase::Map) + phase(FramePhase::BitmapUpdate) + phase(FramePhase::Paint);
    std::printf("%-8s %6.2f %6.2f %6.2f | %6.2f %6.2f | %5.2f %5.2f %6.2f %5.2f %5.2f %6.2f | %5.2f\n", what,
                Median(f.stepMs), n > 0 ? *std::max_element(f.stepMs.begin(), f.stepMs.end()) : 0, mean,
                Median(f.commandMs), n > 0 ? *std::max_element(f.commandMs.begin(), f.commandMs.end()) : 0,
                phase(FramePhase::FileRead), phase(FramePhase::Map), phase(FramePhase::BitmapUpdate),
                phase(FramePhase::Paint), mean - accounted, phase(FramePhase::Readouts),
                static_cast<double>(f.totals.calls[static_cast<int>(FramePhase::Paint)]) / static_cast<double>(std::max<int64_t>(n, 1)));
    std::fflush(stdout);
}

struct PlayFigures {
    bool ran = false;
    double shownPerSecond = 0;
    double followerPerSecond = 0;
    double elapsed = 0;
    bool followed = true;  // the follower ended on the active pane's frame
    frameprofile::Totals totals;
};

// Plays the first of `paths` with the others beside it; with `follow`
// false, Step by time is switched off first, so that the other panes keep
// their frame.
PlayFigures RunPlayback(const WindowSetup& setup, const std::vector<std::string>& paths, double warmup,
                        double seconds, bool follow = true) {
    PlayFigures f;
    if (!StartWindow(setup, paths)) {
        CloseWindow();
        return f;
    }
    if (!follow) SendMessageA(MainWindow, WM_COMMAND, cmd::StepByTime, 0);
    if (TheViewer->Play == 0 || StepByTimeOn() != follow) {
        std::fprintf(stderr, "qmvpanebench: %s does not play as asked\n", paths.front().c_str());
        CloseWindow();
        return f;
    }
    Pump(warmup);
    frameprofile::Reset();
    const int64_t start = frameprofile::Now();
    Pump(seconds);
    f.totals = frameprofile::Read();
    f.elapsed = static_cast<double>(frameprofile::Now() - start) / 1e9;
    TheViewer->StopAndWait();
    Pump(0.1);
    const int64_t shown = f.totals.framesShown;
    f.shownPerSecond = static_cast<double>(shown) / f.elapsed;
    if (paths.size() > 1 && follow) {
        // Every frame is mapped once where it is shown: the active pane's
        // on the playback thread, the follower's on this one.
        const int64_t mapped = f.totals.calls[static_cast<int>(FramePhase::Map)];
        f.followerPerSecond = static_cast<double>(std::max<int64_t>(0, mapped - shown)) / f.elapsed;
        f.followed = ViewerOfView(PaneView(1))->CurFrame == TheViewer->CurFrame;
    }
    f.ran = true;
    CloseWindow();
    return f;
}

void PrintPlayback(const char* what, const PlayFigures& f) {
    const frameprofile::Totals& t = f.totals;
    const int64_t n = t.framesShown;
    const auto phase = [&](FramePhase p) { return PerCall(t, p, n); };
    std::printf("%-8s %7.1f %8.1f %6.2f | %5.2f %6.2f %6.2f %5.2f %5.2f %6.2f %6.2f %6.2f %6.2f | %5.2f\n", what,
                f.shownPerSecond, f.followerPerSecond, n > 0 ? f.elapsed * 1000 / static_cast<double>(n) : 0,
                phase(FramePhase::FileRead), phase(FramePhase::DecoderSetup), phase(FramePhase::Decode),
                phase(FramePhase::FrameWait), phase(FramePhase::Map), phase(FramePhase::BitmapUpdate),
                phase(FramePhase::Readouts), phase(FramePhase::ReadoutsUi), phase(FramePhase::Sleep),
                PerCall(t, FramePhase::Paint, t.calls[static_cast<int>(FramePhase::Paint)]));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 200;
    double seconds = 4, warmup = 1;
    std::string only, dir;
    WindowSetup setup;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--steps" && more)
            steps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && more)
            seconds = std::max(0.5, std::atof(argv[++i]));
        else if (a == "--warmup" && more)
            warmup = std::max(0.0, std::atof(argv[++i]));
        else if (a == "--only" && more && (std::string(argv[i + 1]) == "step" || std::string(argv[i + 1]) == "play"))
            only = argv[++i];
        else if (a == "--fit")
            setup.fit = true;
        else if (a == "--dir" && more)
            dir = argv[++i];
        else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &setup.width, &setup.height) == 2) {
        } else {
            std::fprintf(stderr,
                         "usage: qmvpanebench [--steps N] [--seconds S] [--warmup S] [--only step|play] [--fit] "
                         "[--dir FOLDER] [--size WxH]\n");
            return 2;
        }
    }
    dir = viewerbench::MovieFolder(dir, "qmvpanebench");
    if (!viewerbench::StartViewerProcess(PrintLoaderMessage)) return 1;
    frameprofile::Enabled = true;
    std::printf("window %d x %d, %s\n", setup.width, setup.height,
                setup.fit ? "each view fits its frame" : "zoom 1:1 (each view shows part of its frame)");

    int status = 0;
    if (only.empty() || only == "step") {
        std::vector<Written> movies(std::size(kStepMovies));
        bool written = true;
        for (size_t i = 0; i < movies.size(); ++i)
            written = written && WriteStepMovie(kStepMovies[i], static_cast<int>(i),
                                                dir + "\\" + kStepMovies[i].name + ".qmv", movies[i]);
        if (!written) {
            std::fprintf(stderr, "qmvpanebench: can't write the step movies in %s\n", dir.c_str());
            status = 1;
        } else {
            std::printf("\nStepping 1024 x 1024 12-bit raw, %d steps (frame intervals 1, 2, 3, 0.7 ms; the first "
                        "movie in the active pane); ms per step:\n",
                        steps);
            std::printf("%-8s %6s %6s %6s | %6s %6s | %5s %5s %6s %5s %5s %6s | %5s\n", "panes", "median", "worst",
                        "mean", "cmdMed", "cmdMax", "read", "map", "bitmap", "paint", "other", "rdouts", "paints");
            const StepFigures one = RunSteps(setup, {movies[0]}, steps);
            if (one.ran) PrintSteps("1 pane", one);
            const StepFigures four = RunSteps(setup, movies, steps);
            if (four.ran) PrintSteps("4 panes", four);
            if (!one.ran || !four.ran) status = 1;
            if (one.ran && four.ran) {
                const int misses = one.leaderMisses + four.leaderMisses;
                const int unpainted = one.unpainted + four.unpainted;
                std::printf("step, 4 panes: median %.1f ms, worst %.1f ms; 1 pane: median %.1f ms, worst %.1f ms "
                            "(target: each step within 50 ms)\n",
                            Median(four.stepMs), *std::max_element(four.stepMs.begin(), four.stepMs.end()),
                            Median(one.stepMs), *std::max_element(one.stepMs.begin(), one.stepMs.end()));
                std::printf("followers off their nearest frame in time: %d of %d; active pane not one frame on: %d; "
                            "views changed but not painted: %d\n",
                            four.mismatches, four.followerSteps, misses, unpainted);
                if (four.mismatches != 0 || four.followerSteps == 0 || misses != 0 || unpainted != 0) status = 1;
            }
        }
        for (const Written& w : movies)
            if (!w.path.empty()) DeleteFileA(w.path.c_str());
    }

    if (only.empty() || only == "play") {
        const std::string a = dir + "\\play512a.qmv", b = dir + "\\play512b.qmv";
        if (!WritePlayMovie(a) || !CopyFileA(a.c_str(), b.c_str(), FALSE)) {
            std::fprintf(stderr, "qmvpanebench: can't write the playback movies in %s\n", dir.c_str());
            status = 1;
        } else {
            std::printf("\nPlaying 512 x 512 8-bit JPEG-2000 code streams (frames 10 us apart, Rate 0) for %.1f s "
                        "after %.1f s; ms per frame the active pane shows:\n",
                        seconds, warmup);
            std::printf("%-8s %7s %8s %6s | %5s %6s %6s %5s %5s %6s %6s %6s %6s | %5s\n", "panes", "shown/s",
                        "follow/s", "period", "read", "setup", "decode", "wait", "map", "bitmap", "msgs", "msgUI",
                        "sleep", "paint");
            const PlayFigures one = RunPlayback(setup, {a}, warmup, seconds);
            if (one.ran) PrintPlayback("1 pane", one);
            const PlayFigures two = RunPlayback(setup, {a, b}, warmup, seconds);
            if (two.ran) PrintPlayback("2 panes", two);
            // Where the difference goes: the same two panes with the second
            // keeping its frame.
            const PlayFigures still = RunPlayback(setup, {a, b}, warmup, seconds, false);
            if (still.ran) PrintPlayback("2, still", still);
            if (!one.ran || !two.ran || !still.ran) status = 1;
            if (one.ran && two.ran) {
                std::printf("playback: 1 pane %.1f frames/s, 2 panes %.1f frames/s: ratio %.2f (target: at least "
                            "0.8)\n",
                            one.shownPerSecond, two.shownPerSecond,
                            one.shownPerSecond > 0 ? two.shownPerSecond / one.shownPerSecond : 0.0);
                if (still.ran && one.shownPerSecond > 0)
                    std::printf("with the second pane keeping its frame (Step by time off): %.1f frames/s, ratio "
                                "%.2f\n",
                                still.shownPerSecond, still.shownPerSecond / one.shownPerSecond);
                if (!two.followed) {
                    std::printf("the second pane did not end on the active pane's frame\n");
                    status = 1;
                }
            }
        }
        DeleteFileA(a.c_str());
        DeleteFileA(b.c_str());
    }
    RemoveDirectoryA(dir.c_str());
    return status;
}
