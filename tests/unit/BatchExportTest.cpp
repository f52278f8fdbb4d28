// The batch export's pool of workers: the frames in flight stay within its
// slots however long the movie, and the files come in frame order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <tuple>

#include "BoundedRun.h"
#include "ViewerTestSupport.h"
#include "output/BatchExport.h"
#include "output/StackExport.h"

namespace {

using testsupport::ViewerTest;

// Each test writes a raw movie into dir_, loads it through the inherited viewer and exports into
// the same directory, so expected bytes can be worked out from the frame number alone.
class BatchExportTest : public ViewerTest {
protected:
    // A raw movie, loaded and set up as qmvtool does; frame i holds the
    // sample i & 0xFF throughout.
    void Open(uint32_t frames) {
        host_.canStartPlayback = false;
        ASSERT_TRUE(ViewerTest::Open(RawMovie("long.qmv", frames)));
        CopyText(ViewerSettings.OutputDir, dir_.string().c_str());
    }
    // Clears what Open put into ViewerSettings, so that the next test does not start with this
    // one's directory.
    void TearDown() override {
        ViewerSettings.OutputDir[0] = '\0';
        ViewerTest::TearDown();
    }

    // Open must have run first, since the movie and the output directory come from it. Last is
    // inclusive, and frames must be at least 1, as 0 would wrap to the largest uint32_t. The count
    // is not checked against the movie, which lets a test ask for a frame past its end.
    BatchExport Batch(uint32_t frames, unsigned jobs) const {
        BatchExport batch;
        batch.Movie = viewer_->SharedMovieShown();
        batch.Kind = ExportKind::Bin;
        batch.First = 0;
        batch.Last = frames - 1;
        batch.Jobs = jobs;
        batch.OutputDir = ViewerSettings.OutputDir;
        batch.ImageMin = 0;
        batch.ImageMax = 255;
        return batch;
    }

    // Frame 7 is read from 0_0007.bin. A file that is not there gives empty bytes, which never
    // equal a frame's, so a missing export fails the comparison.
    qmvwriter::Bytes File(uint32_t frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "0_%04u.bin", frame);
        std::ifstream in(Path(name), std::ios::binary);
        return qmvwriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(BatchExportTest, FramesInFlightStayWithinTheSlots) {
    // More than 256 frames, so that the sample value wraps within the movie: frame 255 holds 0xFF
    // and frame 256 holds 0 again.
    constexpr uint32_t kFrames = 300;
    constexpr unsigned kJobs = 3;
    Open(kFrames);
    // In a child, so that a run that never ends fails the test.
    const std::string report = testsupport::RunBounded(
        [&] {
            BatchExport batch = Batch(kFrames, kJobs);
            std::atomic<unsigned> most{0};
            batch.TakenUp = [&](unsigned inFlight) {
                unsigned seen = most;
                // Raises the maximum without a lock. A failed exchange reloads seen, so the loop
                // ends once another thread has stored a count at least as large, and a smaller
                // count never replaces a larger one.
                while (inFlight > seen && !most.compare_exchange_weak(seen, inFlight)) {
                }
            };
            // The first file is held back until the workers have filled
            // every slot (or could not, which shows below): they must stop
            // there and wait.
            uint32_t next = 0;
            // Collected as text because a gtest failure recorded in the child would not reach the
            // parent; only the returned report does.
            std::string problems;
            batch.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string&) {
                if (next == 0) {
                    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    // The bound expected is kJobs + 2 = 5. The wait gives up after 20 s, well
                    // inside the 60 s the child is allowed, so a pool that fills fewer slots shows
                    // up in the report and not as a timeout.
                    while (most < kJobs + 2 && std::chrono::steady_clock::now() < give_up)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    // A little longer: workers that passed the bound would
                    // take up more frames meanwhile.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // The export starts at frame 0, so the number of calls so far is also the frame
                // due next.
                if (frame != next || outcome != FrameOutcome::Written)
                    problems += "frame " + std::to_string(frame) + " came as number " + std::to_string(next) + "\n";
                ++next;
            };
            const BatchResult r = ExportFrames(batch);
            return problems + "ran " + std::to_string(r.Ran) + ", workers " + std::to_string(r.Workers) + ", slots " +
                   std::to_string(r.Slots) + ", most in flight " + std::to_string(most) + ", written " +
                   std::to_string(r.Written) + ", unreadable " + std::to_string(r.Unreadable) + ", stopped " +
                   std::to_string(r.Stopped) + ", told " + std::to_string(next);
        },
        60.0, 256 * testsupport::kMiB);
    // Compared whole, so a frame out of order, or a note from RunBounded about time or memory,
    // fails here too.
    EXPECT_EQ(report, "ran 1, workers 3, slots 5, most in flight 5, written 300, unreadable 0, stopped 0, told 300");
    // The child's files outlive it and are read here in the parent. 255 and 256 lie on either side
    // of the wrap.
    for (uint32_t i : {0u, 1u, 5u, 255u, 256u, kFrames - 1})
        EXPECT_EQ(File(i), qmvwriter::Bytes(viewer_->Movie().FrameBytes, static_cast<uint8_t>(i))) << i;
}

TEST_F(BatchExportTest, NoMoreWorkersThanFramesAndNothingForBadRanges) {
    Open(2);
    // Eight jobs for two frames must come down to two workers.
    const BatchResult two = ExportFrames(Batch(2, 8));
    EXPECT_TRUE(two.Ran);
    EXPECT_EQ(two.Workers, 2u);
    EXPECT_EQ(two.Written, 2u);

    // Last becomes 2 here, one past the movie's last frame, 1.
    BatchExport pastTheEnd = Batch(3, 2);
    BatchExport backwards = Batch(2, 2);
    // Both ends lie within the movie, so only their order is wrong.
    backwards.First = 1;
    backwards.Last = 0;
    BatchExport noJobs = Batch(2, 0);
    for (const BatchExport* batch : {&pastTheEnd, &backwards, &noJobs}) {
        // The good run above left this file behind. Without removing it the check below could not
        // tell an old file from a new one.
        std::filesystem::remove_all(dir_ / "0_0000.bin");
        const BatchResult r = ExportFrames(*batch);
        EXPECT_FALSE(r.Ran);
        EXPECT_EQ(r.Written, 0u);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "0_0000.bin"));
    }
}

TEST_F(BatchExportTest, StackGivenUpOrCutShortLeavesNoFile) {
    constexpr uint32_t kFrames = 40;
    Open(kFrames);
    const std::string path = Path("stack.tif");
    std::atomic<bool> cancel{false};
    StackExport request;
    request.Movie = viewer_->SharedMovieShown();
    request.Path = path.c_str();
    request.Last = kFrames - 1;
    request.Step = 3;
    request.Jobs = 3;
    request.Cancel = &cancel;
    std::vector<uint32_t> told;
    request.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string&) {
        // Only written pages count towards the cancel, which comes with the fourth: frames 0, 3, 6
        // and 9. With three jobs others may already be under way, yet none of them may be told as
        // written afterwards.
        if (outcome == FrameOutcome::Written) told.push_back(frame);
        if (told.size() == 4) cancel = true;  // as the viewer's Cancel button does, from any thread
    };
    const StackResult given_up = ExportStack(request);
    EXPECT_EQ(given_up.Outcome, StackOutcome::Cancelled);
    EXPECT_EQ(told, (std::vector<uint32_t>{0, 3, 6, 9}));
    // Counting the directory's entries catches a leftover under any name, the finished one or a
    // partial one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "only the movie is left";

    // The request still points at this flag, so it has to be lowered before the same request can
    // run to its end.
    cancel = false;
    told.clear();
    request.Done = [&](uint32_t frame, FrameOutcome, const std::string&) { told.push_back(frame); };
    const StackResult whole = ExportStack(request);
    EXPECT_EQ(whole.Outcome, StackOutcome::Written);
    EXPECT_EQ(whole.Pages, 14u);  // 0, 3, ... 39
    EXPECT_EQ(told.size(), 14u);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const std::vector<double>& times = viewer_->Movie().FrameIndex.Times;
    ASSERT_EQ(times.size(), kFrames);
    // Pages are three frames apart, so 0.03 a page corresponds to 0.01 from one frame to the next.
    EXPECT_DOUBLE_EQ(MeanFrameInterval(times, 0, kFrames - 1, 3), 0.03);

    // Ranges that hold no frame of the movie write nothing.
    for (auto [first, last, step] : {std::tuple{0u, kFrames, 1u}, {5u, 4u, 1u}, {0u, 3u, 0u}}) {
        // In turn: a last frame of 40 where the movie ends at 39, a first frame after the last,
        // and a step of 0 that would never advance.
        request.First = first, request.Last = last, request.Step = step;
        EXPECT_EQ(ExportStack(request).Outcome, StackOutcome::BadRange);
    }
}

}  // namespace
