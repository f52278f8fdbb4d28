// Exports in the background: the job model (progress, cancel, time left),
// and the export itself, which reads a copy of the movie taken at its start
// and leaves no partial file when it is cancelled or fails. The tests that
// run a job are bounded in time: one that never ends fails within a minute.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <tiffio.h>

#include "BoundedRun.h"
#include "ViewerTestSupport.h"
#include "base/BackgroundJob.h"
#include "output/BackgroundExport.h"
#include "output/OutputFile.h"
#include "output/StackExport.h"

namespace {

using testsupport::Changes;
using testsupport::ChecksWithin;
using testsupport::ViewerTest;

constexpr double kBound = 60;  // seconds a test may take

// Waits, woken by the job's changes, until the job has finished (at most a
// minute), and gives its status.
template <class Job>
BackgroundJob::Status WaitForEnd(Changes& changes, const Job& job) {
    changes.WaitUntil([&] { return job.GetStatus().finished; });
    return job.GetStatus();
}

// Holds a thread at a point until the test lets it go on.
class Gate {
public:
    // On the held thread: says it arrived and waits.
    void Arrive() {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool WaitForArrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false, open_ = false;
};

TEST(BackgroundJob, TellsProgressAndEndsWithTheWorksNote) {
    ChecksWithin(kBound, [] {
        Changes changes;
        BackgroundJob job;
        Gate gate;
        ASSERT_TRUE(job.Start(
            [&](BackgroundJob& j) {
                for (uint64_t i = 1; i <= 10; ++i) {
                    j.Progress(i, 10);
                    if (i == 4) gate.Arrive();
                }
                return std::string("ten steps");
            },
            changes.Callback()));
        ASSERT_TRUE(gate.WaitForArrival());
        BackgroundJob::Status status = job.GetStatus();
        EXPECT_TRUE(status.running);
        EXPECT_FALSE(status.finished);
        EXPECT_EQ(status.done, 4u);
        EXPECT_EQ(status.total, 10u);
        EXPECT_GE(changes.Count(), 1) << "the first step is told at once";
        gate.Open();
        status = WaitForEnd(changes, job);
        EXPECT_TRUE(status.finished);
        EXPECT_FALSE(status.running);
        EXPECT_FALSE(status.cancelled);
        EXPECT_EQ(status.done, 10u);
        EXPECT_EQ(status.note, "ten steps");
        job.Stop();
        EXPECT_GE(changes.Count(), 2) << "and the end";
    });
}

TEST(BackgroundJob, CancelStopsTheWorkAndTheDestructorWaitsForIt) {
    ChecksWithin(kBound, [] {
        std::atomic<bool> ended{false};
        Changes changes;
        {
            BackgroundJob job;
            ASSERT_TRUE(job.Start(
                [&](BackgroundJob& j) {
                    uint64_t steps = 0;
                    while (!j.Cancelled()) j.Progress(++steps, 0);
                    ended = true;
                    return std::string("stopped");
                },
                changes.Callback()));
            job.Cancel();
            const BackgroundJob::Status status = WaitForEnd(changes, job);
            EXPECT_TRUE(status.finished);
            EXPECT_TRUE(status.cancelled);
            EXPECT_EQ(status.note, "stopped");

            // A second job, left running: the destructor cancels it and waits.
            ended = false;
            ASSERT_TRUE(job.Start([&](BackgroundJob& j) {
                while (!j.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended = true;
                return std::string();
            }));
            EXPECT_FALSE(job.GetStatus().cancelled);
        }
        EXPECT_TRUE(ended);
    });
}

// Work that throws ends its job as failed, with a note that says why; the
// program goes on (an exception left to end the thread would end it).
TEST(BackgroundJob, WorkThatThrowsEndsTheJobAsFailed) {
    struct Case {
        const char* name;
        std::function<std::string()> end;  // after three steps
        bool failed;
        std::string note;
    } cases[] = {
        {"out of memory", []() -> std::string { throw std::bad_alloc(); }, true, "failed: out of memory"},
        {"another error", []() -> std::string { throw std::runtime_error("the disk went away"); }, true,
         "failed: the disk went away"},
        {"something else", []() -> std::string { throw 42; }, true, "failed: an unknown error"},
        {"no error", [] { return std::string("three steps"); }, false, "three steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChecksWithin(kBound, [&] {
            Changes changes;
            BackgroundJob job;
            ASSERT_TRUE(job.Start(
                [&](BackgroundJob& j) {
                    for (uint64_t i = 1; i <= 3; ++i) j.Progress(i, 10);
                    return c.end();
                },
                changes.Callback()));
            const BackgroundJob::Status status = WaitForEnd(changes, job);
            EXPECT_TRUE(status.finished);
            EXPECT_FALSE(status.running);
            EXPECT_FALSE(status.cancelled);
            EXPECT_EQ(status.failed, c.failed);
            EXPECT_EQ(status.note, c.note);
            EXPECT_EQ(status.done, 3u);

            // The job can be started again after it.
            ASSERT_TRUE(job.Start([](BackgroundJob&) { return std::string("again"); }, changes.Callback()));
            const BackgroundJob::Status again = WaitForEnd(changes, job);
            EXPECT_FALSE(again.failed);
            EXPECT_EQ(again.note, "again");
        });
    }
}

TEST(BackgroundJob, TimeLeftAtThePaceSoFar) {
    struct Case {
        uint64_t done, total;
        double seconds, left;
        const char* text;
    };
    const Case cases[] = {
        {0, 700, 3.0, -1, "estimating the time left..."},
        {100, 700, 10.0, 60, "about 1 min 00 s left"},
        {350, 700, 6.0, 6, "about 6 s left"},
        {699, 700, 69.9, 0.1, "less than a second left"},
        {700, 700, 70.0, 0, "less than a second left"},
        {1, 1000, 13.0, 12987, "about 3 h 36 min left"},
        {10, 20, 125.0, 125, "about 2 min 05 s left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        const double left = SecondsLeft(c.done, c.total, c.seconds);
        EXPECT_NEAR(left, c.left, 1e-9);
        EXPECT_EQ(TimeLeftText(left), c.text);
    }
    EXPECT_EQ(FramesDoneText(37, 700), "37 of 700 frames done");
}

// The words of the endings no run below comes to.
TEST(FramesOutcome, WordsEveryEnding) {
    const auto outcome = [](FramesOutcome::Ending kind, bool stack) {
        FramesOutcome o;
        o.Kind = kind;
        o.Stack = stack;
        o.Written = 700;
        o.Where = "C:\\out\\a.tif";
        return o;
    };
    FramesOutcome big = outcome(FramesOutcome::Ending::Written, true);
    big.BigTiff = true;
    FramesOutcome one = outcome(FramesOutcome::Ending::Written, false);
    one.Written = 1;
    one.Unreadable = 1;
    const struct {
        FramesOutcome o;
        std::string text;
    } cases[] = {
        {big, "wrote 700 frames into C:\\out\\a.tif (BigTIFF)"},
        {one, "wrote 1 file into C:\\out\\a.tif; 1 frame could not be read"},
        {outcome(FramesOutcome::Ending::PathTooLong, true),
         "export failed: the folder and file name are longer than 255 characters; no file written"},
        {outcome(FramesOutcome::Ending::BadRange, true), "export failed: the frames are not in the movie; no file written"},
        {outcome(FramesOutcome::Ending::NoMemory, false), "export failed: not enough memory to start it; no file written"},
    };
    for (const auto& c : cases) EXPECT_EQ(FramesOutcomeText(c.o), c.text);
}

class BackgroundExportTest : public ViewerTest {
protected:
    void OpenMovie(uint32_t frames, uint16_t base = 0, const char* name = "movie.qmv") {
        host_.canStartPlayback = false;
        ASSERT_TRUE(Open(RawMovie(name, frames, 6, 4, 12, base)));
    }

    FramesExport Request(FramesFormat format, uint32_t first, uint32_t last, uint32_t step) const {
        FramesExport r;
        r.Movie = viewer_->SharedMovieShown();
        r.Format = format;
        r.First = first;
        r.Last = last;
        r.Step = step;
        r.Folder = dir_.string();
        r.Name = "stack.tif";
        r.ImageMax = 4095;
        r.Jobs = 2;
        return r;
    }

    // The export of `request` from the loaded movie, done directly: what a
    // background export must write.
    qmvwriter::Bytes DirectStack(const FramesExport& request, TiffPages pages = TiffPages::Raw) {
        const std::string path = Path("direct.tif");
        StackExport s;
        s.Movie = request.Movie;
        s.Path = path.c_str();
        s.First = request.First;
        s.Last = request.Last;
        s.Step = request.Step;
        s.Jobs = 1;
        s.Pages = pages;
        s.ImageMin = request.ImageMin;
        s.ImageMax = request.ImageMax;
        EXPECT_EQ(ExportStack(s).Outcome, StackOutcome::Written);
        qmvwriter::Bytes bytes = Read("direct.tif");
        std::filesystem::remove(path);
        return bytes;
    }

    qmvwriter::Bytes Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return qmvwriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names of the files in the test's folder, but the movies.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().extension() != ".qmv") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The stack written in the background is the one the direct export writes,
// even when another movie is loaded while it runs.
TEST_F(BackgroundExportTest, StackFromTheMovieItWasGiven) {
    ChecksWithin(kBound, [&] {
        OpenMovie(40);
        const FramesExport request = Request(FramesFormat::TiffStack, 2, 30, 4);
        const qmvwriter::Bytes expected = DirectStack(request);

        Changes changes;
        BackgroundExport exporter;
        Gate gate;
        exporter.AfterFrame = [&](uint32_t frame) {
            if (frame == 6) gate.Arrive();
        };
        ASSERT_TRUE(exporter.Start(request, changes.Callback()));
        ASSERT_TRUE(gate.WaitForArrival());
        BackgroundJob::Status status = exporter.GetStatus();
        EXPECT_TRUE(status.running);
        EXPECT_EQ(status.done, 2u);
        EXPECT_EQ(status.total, 8u);
        OpenMovie(5, 900, "other.qmv");  // smaller, other samples: the export must not see it
        gate.Open();
        status = WaitForEnd(changes, exporter);
        EXPECT_EQ(status.done, 8u);
        EXPECT_EQ(status.note, "wrote 8 frames into " + OutputFile::FullPath((dir_.string() + "\\stack.tif").c_str()));
        EXPECT_EQ(Read("stack.tif"), expected);
        EXPECT_EQ(Files(), std::vector<std::string>{"stack.tif"});
    });
}

// Cancel: a stack leaves nothing; of a file per frame the whole files
// written before stay, and the note says which.
TEST_F(BackgroundExportTest, CancelLeavesNoPartialFile) {
    ChecksWithin(kBound, [&] {
        OpenMovie(30);
        for (FramesFormat format : {FramesFormat::TiffStack, FramesFormat::Bin}) {
            SCOPED_TRACE(static_cast<int>(format));
            Changes changes;
            BackgroundExport exporter;
            Gate gate;
            exporter.AfterFrame = [&](uint32_t frame) {
                if (frame == 2) gate.Arrive();
            };
            ASSERT_TRUE(exporter.Start(Request(format, 0, 29, 1), changes.Callback()));
            ASSERT_TRUE(gate.WaitForArrival());
            exporter.Cancel();
            gate.Open();
            const BackgroundJob::Status status = WaitForEnd(changes, exporter);
            EXPECT_TRUE(status.cancelled);
            if (format == FramesFormat::TiffStack) {
                EXPECT_EQ(status.note, "export cancelled: no file written");
                EXPECT_EQ(Files(), std::vector<std::string>{});
            } else {
                EXPECT_EQ(status.note, "export cancelled: the 3 files written before stay in " +
                                           OutputFile::FullPath(dir_.string().c_str()));
                EXPECT_EQ(Files(), (std::vector<std::string>{"0_0000.bin", "0_0001.bin", "0_0002.bin"}));
                EXPECT_EQ(Read("0_0002.bin").size(), viewer_->Movie().FrameBytes);
            }
        }
    });
}

TEST_F(BackgroundExportTest, AFolderThatCannotBeWrittenLeavesNothingAndSaysSo) {
    ChecksWithin(kBound, [&] {
        OpenMovie(4);
        FramesExport stack = Request(FramesFormat::TiffStack, 0, 3, 1);
        stack.Folder = Path("missing");
        const std::string full = OutputFile::FullPath((Path("missing") + "\\stack.tif").c_str());
        const FramesOutcome notCreated = RunFramesExport(stack, nullptr);
        EXPECT_EQ(notCreated.Kind, FramesOutcome::Ending::NotCreated);
        EXPECT_EQ(notCreated.Where, full);
        EXPECT_EQ(FramesOutcomeText(notCreated).rfind("export failed: can't create " + full, 0), 0u);
        FramesExport files = Request(FramesFormat::Png, 0, 3, 1);
        files.Folder = Path("missing");
        const FramesOutcome notWritten = RunFramesExport(files, nullptr);
        EXPECT_EQ(notWritten.Kind, FramesOutcome::Ending::NotWritten);
        EXPECT_EQ(notWritten.Frame, 0u);
        EXPECT_EQ(notWritten.Written, 0u);
        EXPECT_EQ(FramesOutcomeText(notWritten), "export failed: can't write frame 0 into " +
                                                     OutputFile::FullPath(Path("missing").c_str()) +
                                                     "; the 0 files written before stay");
        EXPECT_EQ(Files(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(Path("missing")));

        FramesExport ok = Request(FramesFormat::Png, 1, 3, 2);
        const FramesOutcome written = RunFramesExport(ok, nullptr);
        EXPECT_EQ(written.Kind, FramesOutcome::Ending::Written);
        EXPECT_EQ(written.Written, 2u);
        EXPECT_EQ(FramesOutcomeText(written), "wrote 2 files into " + OutputFile::FullPath(dir_.string().c_str()));
        EXPECT_EQ(Files(), (std::vector<std::string>{"0_0001.png", "0_0003.png"}));
    });
}

// Runs the export to its end in a child bounded in time, so that a run
// that never ends fails in seconds; returns its note and, on a line of its
// own, the frames it told of.
std::string RunToTheEnd(const FramesExport& request) {
    return testsupport::RunBounded(
        [&] {
            std::string told;
            const std::string note = FramesOutcomeText(RunFramesExport(request, nullptr, [&](uint32_t frame) {
                told += (told.empty() ? "" : " ") + std::to_string(frame);
            }));
            return note + "\ntold " + told;
        },
        30.0, 256 * testsupport::kMiB);
}

// A frame that cannot be read ends a stack there, named with its reason (a
// stack with a gap would misplace every later frame in time); a file per
// frame goes on past it and the note counts it.
TEST_F(BackgroundExportTest, UnreadableFrameEndsAStackAndIsCountedOfFilesPerFrame) {
    host_.canStartPlayback = false;
    std::vector<qmvwriter::Frame> records;
    for (uint16_t i = 0; i < 9; ++i)
        records.push_back(
            {i * 0.01, i == 4 ? qmvwriter::Bytes(5) : qmvwriter::RawPayload(std::vector<uint16_t>(24, i), 12)});
    ASSERT_TRUE(Open(Write("damaged.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(6, 4, 12), records))));
    const std::string stackFailed =
        "export failed: frame 4 cannot be read: its record holds 5 bytes, a frame needs 48; no file written";
    const std::string folder = OutputFile::FullPath(dir_.string().c_str());
    struct Case {
        FramesFormat format;
        uint32_t first, last, step;
        std::string note, told;
        std::vector<std::string> files;
    } cases[] = {
        {FramesFormat::TiffStack, 0, 8, 1, stackFailed, "0 1 2 3 4", {}},
        {FramesFormat::TiffStack, 1, 7, 3, stackFailed, "1 4", {}},
        {FramesFormat::Bin,
         0,
         8,
         1,
         "wrote 8 files into " + folder + "; 1 frame could not be read",
         "0 1 2 3 4 5 6 7 8",
         {"0_0000.bin", "0_0001.bin", "0_0002.bin", "0_0003.bin", "0_0005.bin", "0_0006.bin", "0_0007.bin",
          "0_0008.bin"}},
        {FramesFormat::Png,
         2,
         6,
         2,
         "wrote 2 files into " + folder + "; 1 frame could not be read",
         "2 4 6",
         {"0_0002.png", "0_0006.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note + " " + c.told);
        for (const std::string& name : Files()) std::filesystem::remove(Path(name));
        const FramesExport request = Request(c.format, c.first, c.last, c.step);
        EXPECT_EQ(RunToTheEnd(request), c.note + "\ntold " + c.told);
        EXPECT_EQ(Files(), c.files);
    }
}

// A file that cannot be written ends a file-per-frame export at its frame;
// the files before it stay.
TEST_F(BackgroundExportTest, FileThatCannotBeWrittenIsNamedByItsFrame) {
    OpenMovie(6);
    std::filesystem::create_directories(Path("0_0003.bin"));  // a folder of its name: no file can be created
    EXPECT_EQ(RunToTheEnd(Request(FramesFormat::Bin, 1, 5, 1)),
              "export failed: can't write frame 3 into " + OutputFile::FullPath(dir_.string().c_str()) +
                  "; the 2 files written before stay\ntold 1 2 3");
    EXPECT_EQ(Files(), (std::vector<std::string>{"0_0001.bin", "0_0002.bin", "0_0003.bin"}));
    EXPECT_TRUE(std::filesystem::is_directory(Path("0_0003.bin")));
}

// Mapped display colours: the stack holds the display images as 8-bit RGB,
// as the direct export of display pages writes them.
TEST_F(BackgroundExportTest, DisplayColoursMakeAStackOfTheDisplayImages) {
    OpenMovie(5);
    for (bool display : {false, true}) {
        SCOPED_TRACE(display ? "display colours" : "raw samples");
        FramesExport request = Request(FramesFormat::TiffStack, 0, 4, 2);
        request.DisplayColours = display;
        request.ImageMin = 1;
        request.ImageMax = 3;
        const qmvwriter::Bytes expected = DirectStack(request, display ? TiffPages::Display : TiffPages::Raw);
        EXPECT_EQ(RunToTheEnd(request).rfind("wrote 3 frames into ", 0), 0u);
        EXPECT_EQ(Read("stack.tif"), expected);
        TIFF* tif = TIFFOpen(Path("stack.tif").c_str(), "r");
        ASSERT_TRUE(tif);
        uint16_t samples = 0, bits = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFClose(tif);
        EXPECT_EQ(samples, display ? 3 : 1);
        EXPECT_EQ(bits, display ? 8 : 16);
    }
}

TEST(BackgroundExportNames, StackAndFrameFileNamesFollowTheSingleFrameExports) {
    EXPECT_EQ(StackFileName(4711, 200, 900), "4711_0200-0900.tif");
    EXPECT_EQ(StackFileName(-77, 0, 12345), "z77_0000-12345.tif");
    EXPECT_EQ(FrameFilesPattern(FramesFormat::Png, 4711), "4711_NNNN.png");
    EXPECT_EQ(FrameFilesPattern(FramesFormat::Bin, -3), "z3_NNNN.bin");
    EXPECT_EQ(FrameFilesPattern(FramesFormat::Bmp, 0), "0_NNNN.bmp");
}

}  // namespace
