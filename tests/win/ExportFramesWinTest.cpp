// File > Export frames...: the dialog opened by its command and driven by
// messages, and the export it starts in the background, with the viewer
// playing and stepping meanwhile.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DialogScript.h"
#include "WinTestSupport.h"
#include "base/Settings.h"
#include "dialogs/ExportFramesDialog.h"
#include "dialogs/ExportFramesDialog_win.h"
#include "display/Bars_win.h"
#include "movie/MovieLoader.h"
#include "output/FrameExport.h"
#include "output/OutputFile.h"
#include "output/StackExport.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/Commands_win.h"
#include "shell/MainWindow_win.h"

namespace {

using wintest::Click;
using wintest::DialogScript;
using wintest::ItemText;

// Holds the export's thread after a frame until the test opens it; the
// frames before it are slowed down so that each one's progress reaches the
// window (the export tells it at most every 20 ms).
class ExportGate {
public:
    explicit ExportGate(uint32_t holdAt) : holdAt_(holdAt) {
        arrived_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        open_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ExportFrameHook = [this](uint32_t frame) {
            if (frame < holdAt_) Sleep(30);
            if (frame != holdAt_) return;
            SetEvent(arrived_);
            WaitForSingleObject(open_, 20000);
        };
    }
    ~ExportGate() {
        Open();
        ExportFrameHook = nullptr;
        CloseHandle(arrived_);
        CloseHandle(open_);
    }
    // Handles messages until the export is held.
    bool WaitForArrival() {
        return wintest::PumpUntil([&] { return WaitForSingleObject(arrived_, 0) == WAIT_OBJECT_0; }, 20000);
    }
    void Open() { SetEvent(open_); }

private:
    uint32_t holdAt_;
    HANDLE arrived_, open_;
};

std::string StatusMessage() {
    char text[512] = {};
    SendMessageA(StatusBar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    return text;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExportFramesWin : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        CommandLineFile[0] = '\0';
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        folder_ = dir_.substr(0, dir_.size() - 1);  // without the closing backslash
        CopyText(ViewerSettings.OutputDir, folder_.c_str());
    }
    void TearDown() override {
        if (MainWindow) wintest::CloseMainWindow();
        ExportFrameHook = nullptr;
        ViewerSettings.OutputDir[0] = '\0';
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    // The viewer on a movie of `frames` 16 x 12 frames, frame i all i.
    void Start(uint32_t frames, int32_t shot = 0) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({i * 0.01, qmvwriter::RawPayload(std::vector<uint16_t>(192, uint16_t(i)), 12)});
        QmvHeader header = qmvwriter::MakeHeader(16, 12, 12);
        header.Shot = shot;
        const std::string movie = Write("movie.qmv", qmvwriter::BuildMovie(header, records));
        wintest::StartMainWindow(movie, 800, 600);
        ASSERT_EQ(FileLoaded, 1);
    }

    // Runs the command, whose dialog `steps` drive.
    void Run(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        SendMessageA(MainWindow, WM_COMMAND, cmd::ExportFrames, 0);
        EXPECT_TRUE(script.Finished()) << "the dialog ended before its last step";
        wintest::Pump(50, true);
    }

    // The dialog's Export button on the fields as they open, with the last
    // frame set to `last`.
    void ExportUpTo(uint32_t last) {
        Run({[last](HWND d) {
            SetDlgItemInt(d, export_frames::kLast, last, FALSE);
            Click(d, IDOK);
        }});
    }

    bool WaitForEnd() {
        return wintest::PumpUntil([] { return !ExportRunning(); }, 30000);
    }

    std::string folder_;
};

TEST_F(ExportFramesWin, OpensOnTheWholeMovieAndKeepsBadFieldsOpenWithAMessage) {
    Start(250, 4711);
    Run({[this](HWND d) {
             EXPECT_EQ(wintest::Text(d), "Export frames");
             EXPECT_EQ(ItemText(d, export_frames::kFirst), "0");
             EXPECT_EQ(ItemText(d, export_frames::kLast), "249");
             EXPECT_EQ(ItemText(d, export_frames::kStep), "1");
             EXPECT_EQ(ItemText(d, export_frames::kFrames), "250 frames");
             EXPECT_EQ(ItemText(d, export_frames::kFolder), folder_);
             EXPECT_EQ(ItemText(d, export_frames::kName), "4711_0000-0249.tif");
             EXPECT_EQ(SendDlgItemMessageA(d, export_frames::kFormat, CB_GETCURSEL, 0, 0), 0);
             EXPECT_EQ(SendDlgItemMessageA(d, export_frames::kFormat, CB_GETCOUNT, 0, 0), 4);
             EXPECT_EQ(IsDlgButtonChecked(d, export_frames::kDisplayColours), BST_UNCHECKED);
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, export_frames::kDisplayColours)));
             SetDlgItemTextA(d, export_frames::kFirst, "200");
             SetDlgItemTextA(d, export_frames::kLast, "100");
             Click(d, IDOK);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem), "The first frame (200) comes after the last frame (100).");
             EXPECT_EQ(ItemText(d, export_frames::kFrames), "");
             SetDlgItemTextA(d, export_frames::kFirst, "0");
             SetDlgItemTextA(d, export_frames::kStep, "0");
             Click(d, IDOK);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem),
                       "Every n-th frame: n must be a whole number of at least 1.");
             SetDlgItemTextA(d, export_frames::kStep, "10");
             EXPECT_EQ(ItemText(d, export_frames::kFrames), "11 frames");
             SetDlgItemTextA(d, export_frames::kLast, "250");
             Click(d, IDOK);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem), "The last frame must be a whole number from 0 to 249.");
             SetDlgItemTextA(d, export_frames::kLast, "100");
             SetDlgItemTextA(d, export_frames::kName, "");
             Click(d, IDOK);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem), "Give the TIFF stack a file name.");
             // A file per frame is named as the single frames are: the
             // name field shows how, and the stack's option goes.
             SendDlgItemMessageA(d, export_frames::kFormat, CB_SETCURSEL, 2, 0);
             SendMessageA(d, WM_COMMAND, MAKEWPARAM(export_frames::kFormat, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(GetDlgItem(d, export_frames::kFormat)));
             EXPECT_EQ(ItemText(d, export_frames::kName), "4711_NNNN.png");
             EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, export_frames::kName)));
             EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, export_frames::kDisplayColours)));
             Click(d, IDCANCEL);
         }});
    EXPECT_FALSE(ExportRunning());
    EXPECT_EQ(ExportProgressWindow, nullptr);
    EXPECT_FALSE(Exists(dir_ + "4711_0000-0249.tif"));
    EXPECT_FALSE(Exists(dir_ + "4711_0000.png"));
}

// The stack's name follows the frame fields (the last frame the step
// reaches), also while another format is chosen, until the user edits it.
TEST_F(ExportFramesWin, TheNameFollowsTheFramesUntilEdited) {
    Start(250, 40123);
    const auto chooseFormat = [](HWND d, int index) {
        SendDlgItemMessageA(d, export_frames::kFormat, CB_SETCURSEL, index, 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(export_frames::kFormat, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, export_frames::kFormat)));
    };
    Run({[&](HWND d) {
        EXPECT_EQ(ItemText(d, export_frames::kName), "40123_0000-0249.tif");
        const struct {
            int field;
            const char* text;
            const char* name;
        } steps[] = {
            {export_frames::kFirst, "10", "40123_0010-0249.tif"}, {export_frames::kLast, "200", "40123_0010-0200.tif"},
            {export_frames::kStep, "5", "40123_0010-0200.tif"},   {export_frames::kLast, "203", "40123_0010-0200.tif"},
            {export_frames::kStep, "7", "40123_0010-0199.tif"},   {export_frames::kLast, "", "40123_0010-0199.tif"},
            {export_frames::kLast, "400", "40123_0010-0199.tif"},  // no frames: the name stays
            {export_frames::kLast, "100", "40123_0010-0094.tif"},
        };
        for (const auto& step : steps) {
            SetDlgItemTextA(d, step.field, step.text);
            EXPECT_EQ(ItemText(d, export_frames::kName), step.name) << step.text;
        }
        chooseFormat(d, 1);  // BMP: the name shows the files' pattern
        SetDlgItemTextA(d, export_frames::kFirst, "20");
        SetDlgItemTextA(d, export_frames::kStep, "1");
        EXPECT_EQ(ItemText(d, export_frames::kName), "40123_NNNN.bmp");
        chooseFormat(d, 0);
        EXPECT_EQ(ItemText(d, export_frames::kName), "40123_0020-0100.tif");
        // Edited by the user: the name stays what was typed.
        SetDlgItemTextA(d, export_frames::kName, "mine.tif");
        SetDlgItemTextA(d, export_frames::kLast, "150");
        EXPECT_EQ(ItemText(d, export_frames::kName), "mine.tif");
        chooseFormat(d, 2);
        SetDlgItemTextA(d, export_frames::kFirst, "30");
        chooseFormat(d, 0);
        EXPECT_EQ(ItemText(d, export_frames::kName), "mine.tif");
        Click(d, IDCANCEL);
    }});
    // Opened again, it follows again.
    Run({[](HWND d) {
        SetDlgItemTextA(d, export_frames::kLast, "9");
        EXPECT_EQ(ItemText(d, export_frames::kName), "40123_0000-0009.tif");
        Click(d, IDCANCEL);
    }});
    EXPECT_FALSE(ExportRunning());
}

// A folder that is not there (or is a file) keeps the dialog open with a
// message, as a bad frame field does. The next time the dialog opens at
// the folder the last export went to.
TEST_F(ExportFramesWin, AMissingFolderKeepsTheDialogOpenAndTheLastFolderIsOfferedNext) {
    Start(20);
    TheViewer->StopAndWait();
    TheViewer->StopPlay();
    const std::string other = dir_ + "other";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    const std::string file = dir_ + "movie.qmv";
    Run({[this](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kFolder), folder_);
             SetDlgItemTextA(d, export_frames::kFolder, (dir_ + "missing").c_str());
             Click(d, IDOK);
         },
         [&](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem), kNoSuchFolderText);
             EXPECT_FALSE(ExportRunning());
             SetDlgItemTextA(d, export_frames::kFolder, file.c_str());
             Click(d, IDOK);
         },
         [&](HWND d) {
             EXPECT_EQ(ItemText(d, export_frames::kProblem), kNoSuchFolderText);
             SetDlgItemTextA(d, export_frames::kFolder, other.c_str());
             Click(d, IDOK);
         }});
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(Exists(other + "\\0_0000-0019.tif"));
    EXPECT_FALSE(Exists(dir_ + "missing"));
    Run({[&](HWND d) {
        EXPECT_EQ(ItemText(d, export_frames::kFolder), other);
        Click(d, IDCANCEL);
    }});
    DeleteFileA((other + "\\0_0000-0019.tif").c_str());
    RemoveDirectoryA(other.c_str());
}

// An export's message belongs to its movie: shown when the export ends
// even while a frame that cannot be shown is on screen (after its reason),
// kept while stepping, and gone once another movie is opened.
TEST_F(ExportFramesWin, ExportMessagesBelongToTheirMovie) {
    std::vector<qmvwriter::Frame> records;
    for (uint16_t i = 0; i < 5; ++i)
        records.push_back({i * 0.01, i == 2 ? qmvwriter::Bytes(300, 0x5A)
                                            : qmvwriter::EncodeJpeg2000(std::vector<uint16_t>(192, i), 16, 12, 12,
                                                                        {.jp2File = false})});
    const std::string damaged =
        Write("damaged.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(16, 12, 12, "JPC"), records));
    wintest::StartMainWindow(damaged, 800, 600);
    ASSERT_EQ(FileLoaded, 1);
    TheViewer->StopAndWait();
    TheViewer->StopPlay();
    wintest::RunCommand(cmd::Rewind);
    const std::string scale = StatusMessage();
    wintest::RunCommand(cmd::NextFrame);
    wintest::RunCommand(cmd::NextFrame);
    ASSERT_EQ(TheViewer->CurFrame, 2);
    const std::string reason = "frame 2 cannot be shown: the JPEG-2000 data is damaged";
    ASSERT_EQ(StatusMessage(), reason);

    ExportUpTo(1);
    ASSERT_TRUE(WaitForEnd());
    const std::string wrote = "wrote 2 frames into " + OutputFile::FullPath((folder_ + "\\0_0000-0001.tif").c_str());
    EXPECT_EQ(StatusMessage(), reason + "    " + wrote);
    wintest::RunCommand(cmd::NextFrame);
    EXPECT_EQ(StatusMessage(), wrote) << "the export's message stays while stepping";

    ExportUpTo(4);  // fails at frame 2
    ASSERT_TRUE(WaitForEnd());
    const std::string failed = StatusMessage();
    EXPECT_EQ(failed.rfind("export failed", 0), 0u) << failed;
    const std::string next = Write("next.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(16, 12, 12),
                                                                      {{0, qmvwriter::RawPayload(std::vector<uint16_t>(192, 1), 12)},
                                                                       {0.01, qmvwriter::RawPayload(std::vector<uint16_t>(192, 2), 12)}}));
    ASSERT_TRUE(OpenMoviePath(next.c_str()));
    TheViewer->StopAndWait();
    TheViewer->StopPlay();
    EXPECT_EQ(StatusMessage(), scale);
    wintest::RunCommand(cmd::NextFrame);
    EXPECT_EQ(StatusMessage(), scale);
}

// The export runs while the viewer plays and steps; the progress window
// shows frames done of total; at the end the status bar names the file,
// which holds what the portable export writes.
TEST_F(ExportFramesWin, RunsInTheBackgroundWhileTheViewerPlays) {
    ViewerSettings.Rate = 5;  // a frame every 50 ms
    Start(250);
    ExportGate gate(10);
    ExportUpTo(249);
    ASSERT_TRUE(ExportRunning());
    ASSERT_TRUE(gate.WaitForArrival());
    ASSERT_TRUE(wintest::PumpUntil(
        [] { return ItemText(ExportProgressWindow, export_frames::kProgressDone) == "11 of 250 frames done"; }));
    EXPECT_TRUE(IsWindowVisible(ExportProgressWindow));
    EXPECT_EQ(SendDlgItemMessageA(ExportProgressWindow, export_frames::kProgressBar, PBM_GETPOS, 0, 0), 11);
    EXPECT_EQ(SendDlgItemMessageA(ExportProgressWindow, export_frames::kProgressBar, PBM_GETRANGE, FALSE, 0), 250);
    EXPECT_EQ(ItemText(ExportProgressWindow, export_frames::kProgressLeft).rfind("about ", 0), 0u);

    // Playback goes on, and so does stepping.
    ASSERT_NE(TheViewer->Play, 0);
    const int before = TheViewer->CurFrame;
    EXPECT_TRUE(wintest::PumpUntil([&] { return TheViewer->CurFrame != before; }, 5000));
    TheViewer->StopAndWait();
    TheViewer->StopPlay();
    const int stopped = TheViewer->CurFrame;
    wintest::RunCommand(cmd::NextFrame);
    EXPECT_EQ(TheViewer->CurFrame, stopped + 1);
    EXPECT_TRUE(ExportRunning());

    // One export at a time: the command brings the running one's window
    // forward and opens no dialog (one that opened would be ended here).
    const UINT_PTR watch = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND other = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM found) -> BOOL {
                char name[16] = {};
                GetClassNameA(w, name, sizeof name);
                if (w == ExportProgressWindow || std::strcmp(name, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
                *reinterpret_cast<HWND*>(found) = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&other));
        if (!other) return;
        ADD_FAILURE() << "a second export dialog opened";
        EndDialog(other, IDCANCEL);
    });
    HWND running = ExportProgressWindow;
    wintest::RunCommand(cmd::ExportFrames);
    KillTimer(nullptr, watch);
    EXPECT_EQ(ExportProgressWindow, running);

    gate.Open();
    ASSERT_TRUE(WaitForEnd());
    const std::string path = folder_ + "\\0_0000-0249.tif";
    EXPECT_EQ(StatusMessage(), "wrote 250 frames into " + OutputFile::FullPath(path.c_str()));
    EXPECT_FALSE(Exists(path + ".part"));

    StackExport direct;
    direct.Movie = TheViewer->SharedMovieShown();
    const std::string directPath = dir_ + "direct.tif";
    direct.Path = directPath.c_str();
    direct.Last = 249;
    direct.Jobs = 1;
    ASSERT_EQ(ExportStack(direct).Outcome, StackOutcome::Written);
    const std::string written = ReadFileBytes(path);
    EXPECT_GT(written.size(), 250u * 192 * 2);
    EXPECT_TRUE(written == ReadFileBytes(directPath)) << "the stack differs from the portable export's";
}

// The stack of display colours and the files per frame hold what the
// portable writers make of the same frames.
TEST_F(ExportFramesWin, DisplayColoursAndFilesPerFrameAsThePortableWritersMakeThem) {
    Start(60);
    TheViewer->StopAndWait();
    TheViewer->StopPlay();
    Run({[](HWND d) {
        CheckDlgButton(d, export_frames::kDisplayColours, BST_CHECKED);
        SetDlgItemTextA(d, export_frames::kName, "shown.tif");
        Click(d, IDOK);
    }});
    ASSERT_TRUE(WaitForEnd());
    const std::string path = folder_ + "\\shown.tif";
    EXPECT_EQ(StatusMessage(), "wrote 60 frames into " + OutputFile::FullPath(path.c_str()));
    StackExport direct;
    direct.Movie = TheViewer->SharedMovieShown();
    const std::string directPath = dir_ + "direct.tif";
    direct.Path = directPath.c_str();
    direct.Last = 59;
    direct.Jobs = 1;
    direct.Pages = TiffPages::Display;
    direct.ImageMin = ViewerSettings.ImageMin;
    direct.ImageMax = ViewerSettings.ImageMax;
    ASSERT_EQ(ExportStack(direct).Outcome, StackOutcome::Written);
    EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(directPath)) << "the stack differs from the portable export's";

    Run({[](HWND d) {
        SendDlgItemMessageA(d, export_frames::kFormat, CB_SETCURSEL, 2, 0);  // PNG
        SetDlgItemTextA(d, export_frames::kFirst, "5");
        SetDlgItemTextA(d, export_frames::kStep, "10");
        Click(d, IDOK);
    }});
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(StatusMessage(), "wrote 6 files into " + OutputFile::FullPath(folder_.c_str()));
    const std::string other = dir_ + "single";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    for (int frame = 5; frame < 60; frame += 10) {
        SCOPED_TRACE(frame);
        TheViewer->GoToFrame(frame);
        ASSERT_TRUE(ExportShownFrame(ExportKind::Png, ShownFrameOf(*TheViewer), other.c_str()));
        char name[32];
        std::snprintf(name, sizeof name, "\\0_%04d.png", frame);
        const std::string single = ReadFileBytes(other + name);
        EXPECT_FALSE(single.empty());
        EXPECT_TRUE(ReadFileBytes(folder_ + name) == single);
        DeleteFileA((other + name).c_str());
    }
    RemoveDirectoryA(other.c_str());
    EXPECT_FALSE(Exists(dir_ + "0_0004.png"));
    EXPECT_FALSE(Exists(dir_ + "0_0006.png"));
}

TEST_F(ExportFramesWin, CancelLeavesNoFileAndSaysSo) {
    Start(60);
    TheViewer->StopAndWait();
    ExportGate gate(3);
    ExportUpTo(59);
    ASSERT_TRUE(gate.WaitForArrival());
    Click(ExportProgressWindow, IDCANCEL);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(ExportProgressWindow, IDCANCEL)));
    gate.Open();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(StatusMessage(), "export cancelled: no file written");
    EXPECT_FALSE(Exists(dir_ + "0_0000-0059.tif"));
    EXPECT_FALSE(Exists(dir_ + "0_0000-0059.tif.part"));
}

// Closing the main window while the export runs: it is cancelled, waited
// for, and leaves no file.
TEST_F(ExportFramesWin, ClosingTheViewerCancelsTheExport) {
    Start(60);
    ExportGate gate(3);
    ExportUpTo(59);
    ASSERT_TRUE(gate.WaitForArrival());
    ASSERT_TRUE(Exists(dir_ + "0_0000-0059.tif.part"));
    // The held frame goes on a moment after the close has begun to wait.
    std::thread opener([&] {
        Sleep(200);
        gate.Open();
    });
    wintest::CloseMainWindow();
    opener.join();
    EXPECT_FALSE(ExportRunning());
    EXPECT_FALSE(Exists(dir_ + "0_0000-0059.tif"));
    EXPECT_FALSE(Exists(dir_ + "0_0000-0059.tif.part"));
}

}  // namespace
