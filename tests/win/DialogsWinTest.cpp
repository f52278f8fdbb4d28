// The viewer configuration and go-to-frame dialogs, opened by their
// commands in the main window and driven by messages while they run.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DialogScript.h"
#include "WinTestSupport.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "display/ImageView_win.h"
#include "movie/MovieLoader.h"
#include "dialogs/ConfigDialog.h"
#include "dialogs/ConfigDialog_win.h"
#include "dialogs/GoToDialog.h"
#include "dialogs/GoToDialog_win.h"
#include "dialogs/HelpTip_win.h"
#include "playback/MovieViewer.h"
#include "display/Bars_win.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

using wintest::Click;
using wintest::DialogScript;
using wintest::ItemText;
using wintest::Text;

// The shared pump; these tests type into dialogs, so keys make their
// characters.
void Pump(DWORD milliseconds = 50) {
    wintest::Pump(milliseconds, true);
}

uint32_t Rgb(COLORREF c) {
    return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}

// Entry i of a "COLMAP" palette as a captured pixel.
uint32_t PaletteColour(int id, int i) {
    const uint8_t* e = PaletteBytes(id) + 4 * i;
    return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
}

HELPINFO HelpFor(HWND dialog, int control) {
    HELPINFO help = {};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = control;
    help.hItemHandle = GetDlgItem(dialog, control);
    GetCursorPos(&help.MousePos);
    return help;
}

// F1 on `control`: the tip shows `text` from the control's bottom-left.
void ExpectTipFor(HWND dialog, int control, const char* text) {
    SCOPED_TRACE(control);
    HELPINFO help = HelpFor(dialog, control);
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    ASSERT_NE(HelpTip.Window, nullptr);
    EXPECT_TRUE(HelpTip.TipShown);
    EXPECT_TRUE(IsWindowVisible(HelpTip.Window));
    EXPECT_EQ(Text(HelpTip.Window), text);  // as the tip asked the dialog for it
    RECT item;
    GetWindowRect(GetDlgItem(dialog, control), &item);
    POINT tip = {0, 0};  // the tip's text area; its border lies outside
    ClientToScreen(HelpTip.Window, &tip);
    EXPECT_EQ(tip.x, item.left);
    EXPECT_EQ(tip.y, item.bottom);
}

// A mouse move over the dialog to the screen point `p`.
void MoveMouse(HWND dialog, POINT p) {
    ScreenToClient(dialog, &p);
    SendMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

// The colour chooser of the background button, replaced: it remembers the
// colour it was opened on and picks the next colour of the list.
std::vector<COLORREF> g_chooserOpenedOn;
std::vector<COLORREF> g_picks;
bool PickColour(HWND, COLORREF initial, COLORREF& chosen) {
    g_chooserOpenedOn.push_back(initial);
    if (g_picks.empty()) return false;
    chosen = g_picks.front();
    g_picks.erase(g_picks.begin());
    return true;
}

class DialogsWin : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        AppInstance = GetModuleHandleA(nullptr);
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(RegisterWindowClasses(AppInstance));
        CommandLineFile[0] = '\0';
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        g_chooserOpenedOn.clear();
        g_picks.clear();
        previousChooser_ = std::exchange(ChooseBackgroundColour, PickColour);
    }
    void TearDown() override {
        ChooseBackgroundColour = previousChooser_;
        if (MainWindow) {
            DestroyWindow(MainWindow);
            Pump(200);
            MainWindow = nullptr;
        }
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    void Start(const std::string& movie = "") { wintest::StartMainWindow(movie, 800, 600); }

    // Runs `command`, whose dialog `steps` drive; every step must have run
    // by the time the dialog has ended.
    void Run(int command, std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        SendMessageA(MainWindow, WM_COMMAND, command, 0);
        EXPECT_TRUE(script.Finished()) << "the dialog ended before its last step";
        Pump();
    }

    // A movie of `frames` 8 x 6 frames, frame i at i * 0.0125 s.
    std::string Movie(uint32_t frames) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({i * 0.0125, qmvwriter::RawPayload(std::vector<uint16_t>(48, uint16_t(i)), 12)});
        return Write("movie.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(8, 6, 12), records));
    }

    uint32_t ViewCentre() {
        const wintest::ClientPicture view = wintest::CaptureClient(ImageView);
        return view.At(view.width / 2, view.height / 2);
    }

    bool (*previousChooser_)(HWND, COLORREF, COLORREF&) = nullptr;
};

// ---- Viewer configuration -------------------------------------------------

TEST_F(DialogsWin, ConfigurationOkWritesRateAndMapChoice) {
    const struct {
        int32_t rate, colMap;
        int listOpensOn;
        int pickEntry;  // -1: the list is left alone
        int mapButton;  // 0: the map choice is left alone
        int32_t rateAfter, colMapAfter;
        int paletteShown;
    } cases[] = {
        {100, 0, 4, 0, config::kDuv, 5, 2, kDuvColourMap},
        {7, 3, 1, -1, config::kEnergy, 10, 1, kEnergyColourMap},
        {5000, 1, 7, -1, 0, 1000, 1, kEnergyColourMap},
        {0, 2, 0, 6, config::kEnergy, 500, 0, kGreyColourMap},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ViewerSettings.Rate = c.rate;
        ViewerSettings.ColMap = c.colMap;
        const int32_t background = ViewerSettings.Background;
        Run(cmd::Configure, {
                                [&](HWND d) {
                                    EXPECT_EQ(Text(d), "Viewer configuration");
                                    EXPECT_EQ(SendDlgItemMessageA(d, config::kRateList, CB_GETCURSEL, 0, 0),
                                              c.listOpensOn);
                                    EXPECT_EQ(IsDlgButtonChecked(d, config::kDuv) == BST_CHECKED, (c.colMap & 2) != 0);
                                    if (c.pickEntry >= 0)
                                        SendDlgItemMessageA(d, config::kRateList, CB_SETCURSEL, c.pickEntry, 0);
                                    if (c.mapButton) Click(d, c.mapButton);
                                },
                                [](HWND d) { Click(d, IDOK); },
                            });
        EXPECT_EQ(ViewerSettings.Rate, c.rateAfter);
        EXPECT_EQ(ViewerSettings.ColMap, c.colMapAfter);
        EXPECT_EQ(ViewerSettings.Background, background);
        EXPECT_EQ(std::memcmp(MappedInfo.colours, PaletteBytes(c.paletteShown), kColourMapBytes), 0);
    }
}

// The background colour: the read-out shows the colour picked, the chooser
// always opens on the stored setting, and only OK stores and applies it.
TEST_F(DialogsWin, ConfigurationBackgroundAppliesOnOkOnly) {
    const COLORREF stored = RGB(200, 40, 90), first = RGB(10, 180, 30), second = RGB(250, 220, 5);
    Start();
    ViewerSettings.Background = static_cast<int32_t>(stored);
    ApplyBackground();
    UpdateWindow(ImageView);
    ASSERT_EQ(ViewCentre(), Rgb(stored));
    auto readout = [](HWND d) {
        const wintest::ClientPicture p = wintest::CaptureClient(GetDlgItem(d, config::kBackgroundReadout));
        return p.At(p.width / 2, p.height / 2);
    };

    // Picked, then Cancel: nothing changes, the rate and map choice neither.
    g_picks = {first};
    Run(cmd::Configure, {[&](HWND d) {
                             UpdateWindow(d);
                             EXPECT_EQ(readout(d), Rgb(stored));
                             Click(d, config::kBackgroundButton);
                             SendDlgItemMessageA(d, config::kRateList, CB_SETCURSEL, 0, 0);
                             Click(d, config::kDuv);
                         },
                         [&](HWND d) {
                             UpdateWindow(d);
                             EXPECT_EQ(readout(d), Rgb(first));
                             Click(d, IDCANCEL);
                         }});
    EXPECT_EQ(ViewerSettings.Background, static_cast<int32_t>(stored));
    EXPECT_EQ(ViewerSettings.Rate, 100);
    EXPECT_EQ(ViewerSettings.ColMap, 0);
    EXPECT_EQ(ViewCentre(), Rgb(stored));

    // Picked twice, then OK: the second pick is stored and painted.
    g_chooserOpenedOn.clear();
    g_picks = {first, second};
    Run(cmd::Configure,
        {[](HWND d) { Click(d, config::kBackgroundButton); }, [](HWND d) { Click(d, config::kBackgroundButton); },
         [&](HWND d) {
             UpdateWindow(d);
             EXPECT_EQ(readout(d), Rgb(second));
             Click(d, IDOK);
         }});
    EXPECT_EQ(g_chooserOpenedOn, (std::vector<COLORREF>{stored, stored}));
    EXPECT_EQ(ViewerSettings.Background, static_cast<int32_t>(second));
    UpdateWindow(ImageView);
    EXPECT_EQ(ViewCentre(), Rgb(second));
}

// Enter in another control than OK moves the focus on; F1 explains the
// controls that have a help text, and the tip goes when the mouse leaves.
TEST_F(DialogsWin, ConfigurationEnterRuleAndHelpTips) {
    Start();
    Run(cmd::Configure, {[](HWND d) {
                             EXPECT_EQ(GetFocus(), GetDlgItem(d, config::kRateList));
                             SendMessageA(d, WM_COMMAND, IDOK, 0);
                         },
                         [](HWND d) {
                             EXPECT_EQ(GetFocus(), GetDlgItem(d, config::kEnergy));
                             ExpectTipFor(d, config::kDuv, "Viraz Ozovovu default colourmap");
                             RECT duv;
                             GetWindowRect(GetDlgItem(d, config::kDuv), &duv);
                             MoveMouse(d, {duv.right, duv.bottom});  // the edge still counts
                             EXPECT_TRUE(HelpTip.TipShown);
                             MoveMouse(d, {duv.right + 3, duv.bottom});
                             EXPECT_FALSE(HelpTip.TipShown);
                             EXPECT_FALSE(IsWindowVisible(HelpTip.Window));
                             ExpectTipFor(d, IDCANCEL, "Close dialog and discard changes");
                             MoveMouse(d, {duv.left, duv.top});
                             EXPECT_FALSE(HelpTip.TipShown);
                             // The rate list has no help text.
                             HELPINFO help = HelpFor(d, config::kRateList);
                             SendMessageA(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                             EXPECT_FALSE(HelpTip.TipShown);
                         },
                         [](HWND d) { Click(d, IDOK); }});
    EXPECT_EQ(HelpTip.Window, nullptr);
    EXPECT_EQ(ViewerSettings.Rate, 100);
}

// The rate list's entries; each preview strip paints its palette a column
// per entry, inside a border, and is no wider than that.
TEST_F(DialogsWin, ConfigurationRateListAndPreviewStrips) {
    Start();
    std::vector<std::string> entries;
    Run(cmd::Configure, {[&](HWND d) {
            HWND list = GetDlgItem(d, config::kRateList);
            for (int i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
                char text[32] = {};
                SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                entries.push_back(text);
            }
            UpdateWindow(d);
            for (const auto& [strip, palette] :
                 {std::pair{config::kEnergyStrip, kEnergyColourMap}, std::pair{config::kDuvStrip, kDuvColourMap}}) {
                SCOPED_TRACE(strip);
                // Controls 1 and 2 are still the buttons.
                EXPECT_EQ(ItemText(d, strip), strip == 1 ? "OK" : "Cancel");
                HWND window = FindWindowExA(d, nullptr, kColourMapPreviewClass, nullptr);
                while (window && GetWindowLongA(window, GWL_ID) != strip)
                    window = FindWindowExA(d, window, kColourMapPreviewClass, nullptr);
                ASSERT_NE(window, nullptr);
                RECT outer;
                GetWindowRect(window, &outer);
                EXPECT_LE(outer.right - outer.left, 258);
                const wintest::ClientPicture p = wintest::CaptureClient(window);
                ASSERT_GT(p.width, 100);
                for (int i = 0; i < p.width && i < 256; ++i)
                    for (int y : {0, p.height - 1}) ASSERT_EQ(p.At(i, y), PaletteColour(palette, i)) << "column " << i;
            }
            Click(d, IDCANCEL);
        }});
    const std::vector<std::string> expected = {"         5", "        10", "        20", "        50",
                                               "       100", "       200", "       500", "      1000"};
    EXPECT_EQ(entries, expected);
}

// ---- Go to frame -----------------------------------------------------------

class GoToWin : public DialogsWin {
protected:
    // Starts on a stopped 250-frame movie showing frame 17.
    void StartAt17() {
        Start(Movie(250));
        ASSERT_EQ(FileLoaded, 1);
        TheViewer->StopAndWait();
        TheViewer->GoToFrame(17);
        ASSERT_EQ(TheViewer->CurFrame, 17);
    }

    static void MoveSlider(HWND d, int position) {
        HWND slider = GetDlgItem(d, go_to::kSlider);
        SendMessageA(slider, TBM_SETPOS, TRUE, position);
        SendMessageA(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
    }
};

TEST_F(GoToWin, OpensOnTheFrameShownAndFollowsTheSlider) {
    StartAt17();
    Run(cmd::GoToFrame, {[](HWND d) {
                             EXPECT_EQ(Text(d), "Go to frame...");
                             const std::vector<std::pair<int, std::string>> fields = {
                                 {go_to::kFirstFrame, "0"}, {go_to::kFrame, "17"},    {go_to::kLastFrame, "249"},
                                 {go_to::kFirstTime, "0"},  {go_to::kTime, "0.2125"}, {go_to::kLastTime, "3.1125"}};
                             for (const auto& [control, text] : fields)
                                 EXPECT_EQ(ItemText(d, control), text) << control;
                             HWND slider = GetDlgItem(d, go_to::kSlider);
                             EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 17);
                             EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
                             EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 249);
                             EXPECT_EQ(SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 1);
                             EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 2);
                             EXPECT_EQ(GetFocus(), slider);
                             ExpectTipFor(d, go_to::kSlider, "Current frame order in the sequence");
                             MoveSlider(d, 120);
                             EXPECT_EQ(ItemText(d, go_to::kFrame), "120");
                             EXPECT_EQ(ItemText(d, go_to::kTime), "1.5");
                             EXPECT_EQ(ItemText(d, go_to::kFirstTime), "0");
                             EXPECT_EQ(ItemText(d, go_to::kLastFrame), "249");
                             // Enter on the slider moves the focus to OK ...
                             SendMessageA(d, WM_COMMAND, IDOK, 0);
                         },
                         [](HWND d) {
                             EXPECT_EQ(GetFocus(), GetDlgItem(d, IDOK));
                             // ... and a second Enter accepts.
                             SendMessageA(d, WM_COMMAND, IDOK, 0);
                         }});
    EXPECT_EQ(TheViewer->CurFrame, 120);
    EXPECT_EQ(TheViewer->Play, 0);
    EXPECT_EQ(HelpTip.Window, nullptr);
}

TEST_F(GoToWin, CancelLeavesTheFrame) {
    StartAt17();
    Run(cmd::GoToFrame, {[](HWND d) {
            MoveSlider(d, 200);
            Click(d, IDCANCEL);
        }});
    EXPECT_EQ(TheViewer->CurFrame, 17);
    EXPECT_EQ(TheViewer->Play, 0);
}

// The viewer holds -1 when it could show no frame: the dialog opens on
// frame 0 and never hands back a frame outside the movie.
TEST_F(GoToWin, StartOutsideTheMovieOpensOnFrame0) {
    StartAt17();
    for (int32_t start : {-1, 250}) {
        GoToFrameRequest request{&TheViewer->Movie(), start};
        DialogScript script({[](HWND d) {
            EXPECT_EQ(ItemText(d, go_to::kFrame), "0");
            EXPECT_EQ(ItemText(d, go_to::kTime), "0");
            EXPECT_EQ(SendDlgItemMessageA(d, go_to::kSlider, TBM_GETPOS, 0, 0), 0);
            Click(d, IDOK);
        }});
        EXPECT_EQ(DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(go_to::kDialogId), MainWindow, GoToDialogProc,
                                  reinterpret_cast<LPARAM>(&request)),
                  IDOK);
        EXPECT_EQ(request.Frame, 0) << start;
    }
}

// Go to frame while the movie plays: playback stops before the dialog
// opens, on the frame on screen, and the chosen frame stays on screen.
TEST_F(GoToWin, DuringPlaybackStopsAndShowsTheChosenFrame) {
    ViewerSettings.Rate = 5;  // a frame every 62.5 ms
    Start(Movie(250));
    ASSERT_NE(TheViewer->Play, 0);
    Pump(300);
    Run(cmd::GoToFrame, {[](HWND d) {
            EXPECT_EQ(TheViewer->Play, 0);
            EXPECT_EQ(ItemText(d, go_to::kFrame), std::to_string(TheViewer->CurFrame.load()));
            MoveSlider(d, 200);
            Click(d, IDOK);
        }});
    EXPECT_EQ(TheViewer->Play, 0);
    EXPECT_EQ(TheViewer->CurFrame, 200);
    Pump(300);
    EXPECT_EQ(TheViewer->CurFrame, 200);
    char text[64] = {};
    SendMessageA(StatusBar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::string(text), " 0200");
}

}  // namespace
