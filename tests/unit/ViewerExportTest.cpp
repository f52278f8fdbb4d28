// Exporting the frame on screen through the viewer: playback is stopped and
// its thread has ended before the shown slot is read, and playback resumes,
// forward, only after a file was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"
#include "output/BatchExport.h"
#include "output/FrameExport.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ViewerExport : public testsupport::ViewerTest {
protected:
    // Twelve frames of 4 x 3 8-bit samples, frame i all i, of shot 77; set
    // up as the open command does and stopped on frame 5.
    void OpenOnFrame5() {
        std::vector<qmvwriter::Frame> records;
        for (uint8_t i = 0; i < 12; ++i)
            records.push_back({i * 0.01, qmvwriter::RawPayload(std::vector<uint16_t>(12, i), 8)});
        QmvHeader header = qmvwriter::MakeHeader(4, 3, 8);
        header.Shot = 77;
        ASSERT_TRUE(Open(Write("m.qmv", qmvwriter::BuildMovie(header, records))));
        viewer_->StopPlay();
        viewer_->GoToFrame(5);
        ASSERT_EQ(viewer_->CurFrame, 5);
    }

    // The files in the scratch folder beside the movie.
    std::vector<std::string> Exported() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename() != "m.qmv") names.push_back(e.path().filename().string());
        return names;
    }

    Bytes Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(ViewerExport, PlaybackResumesForwardOnlyAfterAWrite) {
    struct Case {
        const char* what;
        ExportKind kind;
        int playing;          // direction before the export
        bool missingFolder;   // OutputDir names a folder that does not exist
        const char* written;  // the file made, or null
        int playAfter;
    } cases[] = {
        {"stopped", ExportKind::Bin, 0, false, "77_0005.bin", 0},
        {"playing forward", ExportKind::Bmp, 1, false, "77_0005.bmp", 1},
        {"playing backward", ExportKind::Png, -1, false, "77_0005.png", 1},
        {"forward, into a missing folder", ExportKind::Bin, 1, true, nullptr, 0},
        {"backward, into a missing folder", ExportKind::Bmp, -1, true, nullptr, 0},
        {"stopped, into a missing folder", ExportKind::Png, 0, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOnFrame5();
        if (c.playing > 0) viewer_->TogglePlay();
        if (c.playing < 0) viewer_->PlayBackward();
        ASSERT_EQ(viewer_->Play, c.playing);
        CopyText(ViewerSettings.OutputDir, (c.missingFolder ? dir_ / "missing" : dir_).c_str());
        const int starts = host_.playbackStarts;

        std::string note;
        EXPECT_EQ(ExportFrame(*viewer_, c.kind, &note), c.written != nullptr);
        // The user is told which file was written, or which could not be.
        const char* extension[] = {"bmp", "png", "bin"};
        const std::string tried = std::string(ViewerSettings.OutputDir) + "\\77_0005." +
                                  extension[static_cast<int>(c.kind)];
        EXPECT_EQ(note, (c.written ? "wrote " : "can't write ") + tried);
        EXPECT_EQ(viewer_->Play, c.playAfter);
        EXPECT_EQ(host_.playButtons.back(), c.playAfter);
        EXPECT_EQ(host_.playbackStarts, starts + (c.playAfter != 0 ? 1 : 0));
        EXPECT_EQ(viewer_->CurFrame, 5);
        const std::vector<std::string> files = Exported();
        if (c.written) {
            EXPECT_EQ(files, std::vector<std::string>{c.written});
            if (c.kind == ExportKind::Bin) {
                EXPECT_EQ(Read(c.written), Bytes(12, 5));
            }
        } else {
            EXPECT_TRUE(files.empty());
        }
        for (const std::string& name : files) std::filesystem::remove(dir_ / name);
    }
}

// A playback thread told to stop may still put up the frame it was reading
// before it ends: the export writes the frame on screen once it has ended,
// not the one that was there when playback was told to stop.
TEST_F(ViewerExport, WritesTheFrameOnScreenOnceThePlaybackThreadHasEnded) {
    OpenOnFrame5();
    viewer_->TogglePlay();
    host_.onWait = [&] { viewer_->ShowFrame(6); };
    CopyText(ViewerSettings.OutputDir, dir_.c_str());
    ASSERT_TRUE(WriteBinFile(*viewer_));
    EXPECT_EQ(Exported(), std::vector<std::string>{"77_0006.bin"});
    EXPECT_EQ(Read("77_0006.bin"), Bytes(12, 6));
    EXPECT_EQ(viewer_->Play, 1);
}

// Written in turn, as qmvtool does without workers, each frame is read and
// mapped once: the one frame a one-frame movie's set-up shows is not read
// again. The decoding threads asked for reach the set-up's read as well.
TEST_F(ViewerExport, FramesWrittenInTurnAreReadOnce) {
    host_.canStartPlayback = false;  // as in qmvtool: nothing plays
    CopyText(ViewerSettings.OutputDir, dir_.c_str());
    for (uint32_t frames : {1u, 3u}) {
        SCOPED_TRACE(frames);
        std::vector<qmvwriter::Frame> records;
        for (uint8_t i = 0; i < frames; ++i)
            records.push_back({i * 0.01, qmvwriter::EncodeJpeg2000(std::vector<uint16_t>(12, i), 4, 3, 8,
                                                                   {.jp2File = false})});
        const std::string movie = Write("m.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, 8, "JPC"), records));
        viewer_->FixedDecoderThreads = 3;
        const int mappings = host_.mappings;
        ASSERT_TRUE(Open(movie));
        EXPECT_EQ(viewer_->DecoderThreads, 3);
        std::vector<uint32_t> done;
        EXPECT_TRUE(ExportFramesInTurn(*viewer_, ExportKind::Bin, 0, frames - 1, 1,
                                       [&](uint32_t frame, FrameOutcome outcome, const std::string& reason) {
                                           EXPECT_EQ(outcome, FrameOutcome::Written) << reason;
                                           done.push_back(frame);
                                       }));
        EXPECT_EQ(done.size(), frames);
        EXPECT_EQ(host_.mappings - mappings, static_cast<int>(frames));
        for (uint8_t i = 0; i < frames; ++i) EXPECT_EQ(Read("0_000" + std::to_string(i) + ".bin"), Bytes(12, i));
        for (const std::string& name : Exported()) std::filesystem::remove(dir_ / name);
    }
    // Without threads asked for, the set-up picks them by the frame size.
    viewer_->FixedDecoderThreads = 0;
    ASSERT_TRUE(Open(dir_ / "m.qmv"));
    EXPECT_EQ(viewer_->DecoderThreads, 1);
}

// A frame on screen that cannot be shown is not exported: the export says
// why, in the words the status bar showed, and writes nothing.
TEST_F(ViewerExport, AnUnreadableFrameIsRefusedWithItsReason) {
    std::vector<qmvwriter::Frame> records;
    for (uint8_t i = 0; i < 3; ++i) records.push_back({i * 0.01, qmvwriter::RawPayload(std::vector<uint16_t>(12, i), 8)});
    records[1].payload.resize(5);
    ASSERT_TRUE(Open(Write("m.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(4, 3, 8), records))));
    viewer_->StopPlay();
    viewer_->GoToFrame(0);
    viewer_->StepForward();
    ASSERT_EQ(viewer_->CurFrame, 1);
    ASSERT_TRUE(viewer_->FrameUnreadable);
    CopyText(ViewerSettings.OutputDir, dir_.c_str());
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        std::string note;
        EXPECT_FALSE(ExportFrame(*viewer_, kind, &note));
        EXPECT_EQ(note, "frame 1 cannot be shown: its record holds 5 bytes, a frame needs 12");
    }
    EXPECT_TRUE(Exported().empty());
    // The next frame shows, and exports, again.
    viewer_->StepForward();
    EXPECT_TRUE(WriteBinFile(*viewer_));
    EXPECT_EQ(Exported(), std::vector<std::string>{"0_0002.bin"});
}

}  // namespace
