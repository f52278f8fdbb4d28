// Hostile movies cost a refusal: every file of the hostile corpus goes
// through the load, the header listing, the read of every frame and every
// writer, each file in a child process bounded to 1 GiB of memory and each
// read to 2 seconds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "BoundedRun.h"
#include "HostileCorpus.h"
#include "ViewerTestSupport.h"
#include "movie/HeaderListing.h"
#include "movie/MovieLoader.h"
#include "output/FrameExport.h"

namespace {

using testsupport::Messages;
using testsupport::RunBounded;
using testsupport::SecondsSince;

constexpr double kReadSeconds = 2.0;
constexpr uint64_t kMemoryBound = 1024 * testsupport::kMiB;

std::string WithPath(std::string text, const std::string& path) {
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

class HostileMovies : public testsupport::ViewerTest {
protected:
    // Opens the movie as the open command does, then lists its header, reads
    // every frame and writes the shown frame in every format. Returns what
    // differed from `entry`'s expectations.
    std::string Exercise(const corpus::Entry& entry, const std::string& path) {
        std::string problems;
        auto problem = [&](const std::string& what) { problems += entry.name + ": " + what + "\n"; };
        Messages().clear();
        auto start = std::chrono::steady_clock::now();
        const bool loaded = Open(path);
        if (SecondsSince(start) > kReadSeconds) problem("opening took " + std::to_string(SecondsSince(start)) + " s");
        const std::string expected = WithPath(entry.loadMessage, path);
        if (loaded != expected.empty()) problem(loaded ? "loaded" : "was refused");
        if (Messages().size() != (expected.empty() ? 0u : 1u) || (!expected.empty() && Messages()[0] != expected))
            problem("messages: " + (Messages().empty() ? std::string("none") : Messages()[0]));
        if (!loaded) {
            viewer_->ClearMovie();
        } else {
            viewer_->StopPlay();
            const std::string listing = FormatHeaderListing(viewer_->Movie().MovieHeader, viewer_->Movie().MinInterval, viewer_->Movie().FrameIndex.Times.data(), "\n");
            const std::string frames = "Num frames\t" + std::to_string(entry.readable.size()) + "\n";
            if (listing.find(frames) == std::string::npos) problem("listing: " + listing);
            for (uint32_t i = 0; i < viewer_->Movie().MovieHeader.NumFrames; ++i) {
                start = std::chrono::steady_clock::now();
                const bool read = viewer_->ShowFrame(static_cast<int>(i));
                const double took = SecondsSince(start);
                if (took > kReadSeconds) problem("frame " + std::to_string(i) + " took " + std::to_string(took) + " s");
                if (i >= entry.readable.size() || read != entry.readable[i])
                    problem("frame " + std::to_string(i) + (read ? " read" : " was refused"));
            }
        }
        // The writers write the shown frame, or refuse while none is shown.
        const bool shown = viewer_->CurFrame >= 0;
        for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
            MemoryOutput out;
            const bool written = WriteExport(kind, ShownFrameOf(*viewer_), out);
            if (written != shown || written == out.bytes.empty())
                problem("writer " + std::to_string(static_cast<int>(kind)) + (written ? " wrote" : " refused"));
        }
        return problems;
    }
};

TEST_F(HostileMovies, CostARefusalNeverGigabytesOrMinutes) {
    for (const corpus::Entry& entry : corpus::HostileMovies()) {
        SCOPED_TRACE(entry.name + ": " + entry.fault);
        const std::string path = Path(entry.name);
        ASSERT_TRUE(corpus::MakeEntry(entry, path));
        // Generous for the whole file; each read has its own bound.
        EXPECT_EQ(RunBounded([&] { return Exercise(entry, path); }, 30.0, kMemoryBound), "");
    }
}

// Opening a named pipe waits for a writer unless the reader refuses it at
// once: at load, and when the movie's file is replaced by one afterwards.
// Each refusal must come within a second; a reader that waits is killed.
TEST_F(HostileMovies, NamedPipeIsRefusedWithinASecond) {
    const std::string fifo = Path("pipe.qmv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string movie = RawMovie("good.qmv", 1);
    const std::string report = RunBounded(
        [&] {
            std::string problems;
            Messages().clear();
            auto start = std::chrono::steady_clock::now();
            if (FramesOf(LoadMovie(fifo.c_str())) != 0) problems += "the pipe loaded\n";
            if (SecondsSince(start) > 1.0) problems += "the load took " + std::to_string(SecondsSince(start)) + " s\n";
            if (Messages() != std::vector<std::string>{"Can't open file (" + fifo + ")"})
                problems += "wrong or no message\n";
            if (!Open(movie) || viewer_->CurFrame != 0) return problems + "the good movie did not open\n";
            // The movie's file replaced by a pipe of the same name.
            std::filesystem::remove(movie);
            if (::mkfifo(movie.c_str(), 0600) != 0) return problems + "no pipe could be made\n";
            start = std::chrono::steady_clock::now();
            if (viewer_->ShowFrame(0)) problems += "a frame was read from the pipe\n";
            if (SecondsSince(start) > 1.0) problems += "the read took " + std::to_string(SecondsSince(start)) + " s\n";
            return problems;
        },
        5.0, kMemoryBound);
    EXPECT_EQ(report, "");
}

// The frame size limit: 8192 x 8192 pixels, whatever their shape and depth.
TEST_F(HostileMovies, FramesOfMoreThan8192By8192PixelsAreRefusedAtLoad) {
    struct Case {
        uint16_t width, height, depth;
        bool loads;
    } cases[] = {
        {8192, 8192, 16, true},  {8193, 8192, 8, false},   {8192, 8193, 1, false},
        {65535, 1024, 12, true}, {65535, 1025, 12, false}, {1, 1, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The loader reads no payload: one short record is enough.
        const std::string path =
            Write("limit.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(c.width, c.height, c.depth), {{0.0, {1}}}));
        Messages().clear();
        EXPECT_EQ(FramesOf(LoadMovie(path.c_str())), c.loads ? 1u : 0u);
        if (c.loads) {
            EXPECT_TRUE(Messages().empty());
        } else {
            EXPECT_EQ(Messages(),
                      std::vector<std::string>{"Can't read '" + path + "': frames of " + std::to_string(c.width) +
                                               " x " + std::to_string(c.height) + " pixels cannot be shown"});
        }
    }
}

}  // namespace
