// libFuzzer harness: the input is a movie file. It goes the way a movie
// the user opens goes: load, header listing, set-up, every frame read and
// every writer on the frame shown. Built with -DQMV_FUZZ=ON by clang (see
// tools/fuzz.sh); a crash, a sanitizer report, a slow input or a large
// allocation is a finding. qmvreplay (ReplayMain.cpp) runs the same function
// over files in any build.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/MovieProfile.h"
#include "analysis/Trace.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "movie/HeaderListing.h"
#include "movie/MovieLoader.h"
#include "output/FrameExport.h"
#include "playback/MovieViewer.h"
#include "qmvtool/HeadlessHost.h"
#include "shell/Startup.h"

namespace {

void Silent(const char*) {}

// Frames read per input: enough for any structure, few enough to stay fast.
constexpr uint32_t kMaxFrames = 16;

std::string MoviePath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qmvfuzz-" + std::to_string(::getpid()) + ".qmv";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = MoviePath();
    static HeadlessHost host;
    static MovieViewer* viewer = [] {
        SetMessageSink(Silent);
        return new MovieViewer(host);
    }();

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    FileLoaded = 0;
    SharedMovie movie;
    if (!OpenChosenMovie(path.c_str(), ViewerSettings, movie)) {
        viewer->ClearMovie(movie);
        return 0;
    }
    (void)FormatHeaderListing(movie->MovieHeader, movie->MinInterval, movie->FrameIndex.Times.data(), "\n");
    viewer->SetupMovie(movie);
    viewer->StopPlay();
    for (uint32_t i = 0; i < movie->FrameCount() && i < kMaxFrames; ++i) viewer->ShowFrame(static_cast<int>(i));
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        MemoryOutput out;
        WriteExport(kind, ShownFrameOf(*viewer), out);
    }
    // Only a region of each frame read and decoded: the middle third, across
    // the tiles and code blocks there, and the diagonal's pixels.
    const int32_t w = movie->MovieHeader.Width, h = movie->MovieHeader.Height;
    TraceRequest request;
    request.region = {w / 3, h / 3, w / 3 + 1, h / 3 + 1};
    request.last = kMaxFrames - 1;
    request.jobs = 1;
    RunTrace(*movie, request, CancelToken{}, TraceSink{});
    std::vector<ProfileSample> samples;
    ProfileMovieFrame(*movie, 0, {0, 0, w - 1, h - 1}, samples);
    return 0;
}
