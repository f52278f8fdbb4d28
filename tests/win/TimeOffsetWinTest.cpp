// View > Time offset...: the dialog opened by its command on the movie on
// screen and driven by messages, and the offsets it keeps going through the
// registry between runs.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DialogScript.h"
#include "WinTestSupport.h"
#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "dialogs/TimeOffsetDialog.h"
#include "dialogs/TimeOffsetDialog_win.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/RegistryStore_win.h"

namespace {

using wintest::Click;
using wintest::DialogScript;
using wintest::ItemText;

int g_changes = 0;  // calls of TimeOffsetChangedHook
void CountChange() {
    ++g_changes;
}

HWND Field(HWND dialog) {
    return GetDlgItem(dialog, time_offset::kValue);
}

// The field has the focus and its whole text is selected.
void ExpectFieldSelected(HWND dialog) {
    EXPECT_EQ(GetFocus(), Field(dialog));
    DWORD start = 99, end = 99;
    SendMessageA(Field(dialog), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, ItemText(dialog, time_offset::kValue).size());
}

// Types `text` into the field as keys do, over what is selected there.
void Type(HWND dialog, const char* text) {
    for (const char* c = text; *c; ++c) SendMessageA(Field(dialog), WM_CHAR, static_cast<unsigned char>(*c), 1);
}

class TimeOffsetWin : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
        CommandLineFile[0] = '\0';
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        g_changes = 0;
        TimeOffsetChangedHook = CountChange;
    }
    void TearDown() override {
        if (MainWindow) wintest::CloseMainWindow();
        TimeOffsetChangedHook = nullptr;
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    // The viewer on a movie of `frames` frames, frame i at i * 0.0125 s.
    void Start(uint32_t frames = 250) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({i * 0.0125, qmvwriter::RawPayload(std::vector<uint16_t>(48, uint16_t(i)), 12)});
        movie_ = Write("movie.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 6, 12), records));
        wintest::StartMainWindow(movie_, 800, 600);
        // The main window hooks its panes in; the count takes their place.
        TimeOffsetChangedHook = CountChange;
        ASSERT_EQ(FileLoaded, 1);
        path_ = TheViewer->Movie().Path;
    }

    // Runs the command, whose dialog `steps` drive; every step must have run
    // by the time the dialog has ended.
    void Run(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        SendMessageA(MainWindow, WM_COMMAND, cmd::TimeOffset, 0);
        EXPECT_TRUE(script.Finished()) << "the dialog ended before its last step";
        wintest::Pump(50, true);
    }

    std::string movie_;  // as written
    std::string path_;   // as the viewer holds it
};

TEST_F(TimeOffsetWin, RefusesWhatIsNoOffsetAndKeepsTheOneTyped) {
    Start();
    Run({[](HWND d) {
             EXPECT_EQ(wintest::Text(d), "Time offset");
             EXPECT_EQ(ItemText(d, time_offset::kMovie), "movie.qmv");
             EXPECT_EQ(ItemText(d, time_offset::kValue), "0");
             EXPECT_EQ(ItemText(d, time_offset::kProblem), "");
             ExpectFieldSelected(d);
             Type(d, "12abc");
             Click(d, IDOK);
         },
         [this](HWND d) {
             // Still open, saying why, with the text selected to be typed over.
             EXPECT_EQ(ItemText(d, time_offset::kProblem), kOffsetNotANumberText);
             EXPECT_EQ(ItemText(d, time_offset::kValue), "12abc");
             ExpectFieldSelected(d);
             EXPECT_EQ(TimeOffsets.Get(path_), 0);
             Type(d, "1000000001");
             Click(d, IDOK);
         },
         [](HWND d) {
             EXPECT_EQ(ItemText(d, time_offset::kProblem), kOffsetOutOfRangeText);
             ExpectFieldSelected(d);
             EXPECT_EQ(g_changes, 0);
             Type(d, " -1500.5 ");
             Click(d, IDOK);
         }});
    EXPECT_EQ(TimeOffsets.Get(path_), -1500.5);
    EXPECT_EQ(TimeOffsets.Get(movie_), -1500.5);
    EXPECT_EQ(g_changes, 1);

    // It opens on the movie's offset; OK without a change tells no one,
    // Cancel keeps the offset, and 0 forgets it.
    Run({[](HWND d) {
        EXPECT_EQ(ItemText(d, time_offset::kValue), "-1500.5");
        ExpectFieldSelected(d);
        Click(d, IDOK);
    }});
    EXPECT_EQ(g_changes, 1);
    Run({[](HWND d) {
        Type(d, "250");
        Click(d, IDCANCEL);
    }});
    EXPECT_EQ(TimeOffsets.Get(path_), -1500.5);
    EXPECT_EQ(g_changes, 1);
    Run({[](HWND d) {
        Type(d, "-1.5005e3");  // the same number in other words
        Click(d, IDOK);
    }});
    EXPECT_EQ(g_changes, 1);
    Run({[](HWND d) {
        Type(d, "0");
        Click(d, IDOK);
    }});
    EXPECT_EQ(TimeOffsets.Get(path_), 0);
    EXPECT_EQ(TimeOffsets.Count(), 0u);
    EXPECT_EQ(g_changes, 2);
}

// The offset is kept in the registry when the viewer closes and is there
// again when it starts.
TEST_F(TimeOffsetWin, TheOffsetSurvivesTheNextStart) {
    Start();
    Run({[](HWND d) {
        Type(d, "2e3");
        Click(d, IDOK);
    }});
    ASSERT_EQ(TimeOffsets.Get(path_), 2000);
    wintest::CloseMainWindow();
    EXPECT_EQ(wintest::ReadText(HKEY_CURRENT_USER, "TimeOffsets"), "2000\t" + path_ + "\n");

    testsupport::NoSettings none;
    TimeOffsets.Load(none);
    ASSERT_EQ(TimeOffsets.Get(path_), 0);
    Start();
    EXPECT_EQ(TimeOffsets.Get(path_), 2000);
    Run({[](HWND d) {
        EXPECT_EQ(ItemText(d, time_offset::kValue), "2000");
        Click(d, IDCANCEL);
    }});
}

// A full list of the longest paths and of offsets of every size goes
// through the registry as it was, bit for bit.
TEST_F(TimeOffsetWin, AFullListGoesThroughTheRegistryExactly) {
    std::mt19937_64 random(77);
    std::vector<std::pair<std::string, double>> kept;
    TimeOffsetList list;
    for (int i = 0; i < kMostTimeOffsets; ++i) {
        std::string path = "C:\\" + std::to_string(i) + "\\";
        path += std::string(255 - path.size() - 4, 'm') + ".qmv";
        double v;
        do {
            const uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v) || std::fabs(v) > 1e9 || v == 0);
        ASSERT_TRUE(list.Set(path, v));
        kept.emplace_back(path, v);
    }
    RegistryStore store;
    list.Save(store);
    TimeOffsetList loaded;
    loaded.Load(store);
    ASSERT_EQ(loaded.Count(), kept.size());
    for (const auto& [path, v] : kept) {
        const double back = loaded.Get(path);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << OffsetText(v) << " read back as " << OffsetText(back);
    }
}

// Time offset while the movie plays: playback stops before the dialog
// opens.
TEST_F(TimeOffsetWin, StopsPlayback) {
    ViewerSettings.Rate = 5;  // a frame every 62.5 ms
    Start();
    ASSERT_NE(TheViewer->Play, 0);
    Run({[](HWND d) {
        EXPECT_EQ(TheViewer->Play, 0);
        Click(d, IDCANCEL);
    }});
    EXPECT_EQ(TheViewer->Play, 0);
}

}  // namespace
