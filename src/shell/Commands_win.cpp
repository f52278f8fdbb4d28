// What each command does: the handler table, which DispatchCommand runs
// once the command's guard (the portable table of Commands.cpp) allows it.
#include "shell/Commands_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "analysis/AnalysisCommands_win.h"
#include "base/Settings.h"
#include "base/UserMessage.h"
#include "dialogs/BrightnessWindow_win.h"
#include "dialogs/ConfigDialog.h"
#include "dialogs/ConfigDialog_win.h"
#include "dialogs/ExportFramesDialog_win.h"
#include "dialogs/FileInfoDialog_win.h"
#include "dialogs/GoToDialog.h"
#include "dialogs/GoToDialog_win.h"
#include "dialogs/HelpText.h"
#include "dialogs/SmallDialogs_win.h"
#include "dialogs/TimeOffsetDialog_win.h"
#include "display/Bars_win.h"
#include "display/ColourBar_win.h"
#include "display/ImageView_win.h"
#include "display/Timeline.h"
#include "display/Timeline_win.h"
#include "imaging/IntensityWindow.h"
#include "movie/MovieLoader.h"
#include "output/FrameExport.h"
#include "output/Printing_win.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/Panes_win.h"
#include "shell/RecentMenu_win.h"
#include "shell/RecentMovies.h"
#include "shell/Startup.h"

namespace {

void OpenMovie() {
    TheViewer->StopPlay();
    char path[kTextBytes];
    std::memcpy(path, ViewerSettings.ImageFile, sizeof path);
    if (!ChooseMovieFile(MainWindow, path)) return;
    OpenMoviePath(path);
}

// A movie of the File menu's list; one that cannot be opened any more leaves
// the list once the loader has said why.
void OpenRecentMovie(int command) {
    const size_t index = static_cast<size_t>(command - cmd::Recent1);
    if (index >= RecentList.Paths().size()) return;
    const std::string path = RecentList.Paths()[index];
    if (!OpenMoviePath(path.c_str())) ForgetRecentMovie(path);
}

// After the intensity window moved: show the shown frame with it and let
// the colour bar redraw.
void LimitsChanged(bool changed) {
    if (changed) IntensityLimitsChanged();
}

void ToggleBar(int command) {
    const uint32_t bit = BarBit(command);
    ViewMode ^= bit;
    const bool shown = (ViewMode & bit) != 0;
    CheckMenuItem(MainMenu, static_cast<UINT>(command), MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    if (command == cmd::MenuBar)
        SetMenu(MainWindow, shown ? MainMenu : nullptr);
    else
        ShowWindow(command == cmd::ToolBar ? Rebar : StatusBar, shown ? SW_SHOW : SW_HIDE);
    LayoutChildren(MainWindow);
}

// The timeline command: flips ViewMode's timeline bit and the menu item's
// check mark, shows or hides the band and lays the main window out again.
void ToggleTimeline() {
    ViewMode ^= kViewTimeline;
    const bool shown = TimelineShown(ViewMode);
    CheckMenuItem(MainMenu, cmd::Timeline, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    ShowTimelineBand(shown);
    LayoutChildren(MainWindow);
}

// Keeping the set speed on or off; a running playback follows at its next
// step.
void ToggleKeepSpeed() {
    ViewerSettings.KeepSpeed = ViewerSettings.KeepSpeed != 0 ? 0 : 1;
    CheckMenuItem(MainMenu, cmd::KeepSpeed, MF_BYCOMMAND | (ViewerSettings.KeepSpeed != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleColourMap() {
    ViewerSettings.ColMap ^= 1;
    CheckMenuItem(MainMenu, cmd::ColourMap, MF_BYCOMMAND | ((ViewerSettings.ColMap & 1) ? MF_CHECKED : MF_UNCHECKED));
    ColourMapChanged();
}

// Rate, map choice and background from the configuration dialog; on OK what changed
// is applied.
void Configure() {
    const int32_t background = ViewerSettings.Background;
    const int32_t colMap = ViewerSettings.ColMap;
    if (DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(config::kDialogId), MainWindow, ConfigDialogProc, 0) != IDOK)
        return;
    const ConfigFollowUp follow =
        FollowUpAfterOk(background, colMap, ViewerSettings.Rate, ViewerSettings.Background, ViewerSettings.ColMap);
    ViewerSettings.Rate = follow.rate;
    if (follow.background) ApplyBackground();
    if (follow.colourMap) ColourMapChanged();
}

// The go-to-frame dialog with playback stopped; on OK the chosen frame is shown. The
// playback thread is waited for before the frame on screen is taken: one
// told to stop may still put up the frame it was reading.
void GoToChosenFrame() {
    TheViewer->StopAndWait();
    GoToFrameRequest request{&TheViewer->Movie(), TheViewer->StopPlay()};
    if (DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(go_to::kDialogId), MainWindow, GoToDialogProc,
                        reinterpret_cast<LPARAM>(&request)) == IDOK)
        TheViewer->GoToFrame(request.Frame);
}

// The help page in the system's browser; when that fails the user is told
// why and where the page is.
void OpenHelp() {
    const std::string page = std::string(ProgramDir) + "man\\dazuzer.html";
    if (const int failure = OpenDocument(page.c_str()); failure != 0)
        ReportMessage("%s", HelpPageFailureText(page, failure).c_str());
}

// The frame on screen into the output folder; the status bar tells where it
// went, or why it was not written.
void ExportShown(ExportKind kind) {
    std::string note;
    ExportFrame(*TheViewer, kind, &note);
    if (!note.empty()) ShowStatusMessage(note);
}

void ShowAbout() {
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(kAboutDialogId), MainWindow, AboutProc, 0);
}

struct Handler {
    int command;
    void (*run)(int command);
};

const Handler kHandlers[] = {
    {cmd::Open, [](int) { OpenMovie(); }},
    {cmd::WriteBmp, [](int) { ExportShown(ExportKind::Bmp); }},
    {cmd::Print, [](int) { PrintCommand(MainWindow, *TheViewer); }},
    {cmd::FileInfo, [](int) { ShowFileInfo(AppInstance, MainWindow, TheViewer->Movie()); }},
    {cmd::WritePng, [](int) { ExportShown(ExportKind::Png); }},
    {cmd::WriteBin, [](int) { ExportShown(ExportKind::Bin); }},
    {cmd::ExportFrames, [](int) { ExportFramesCommand(); }},
    {cmd::Configure, [](int) { Configure(); }},
    {cmd::ZoomIn, [](int) { ZoomIn(); }},
    {cmd::ZoomOut, [](int) { ZoomOut(); }},
    {cmd::IncBrightness, [](int) { LimitsChanged(IncreaseBrightness(ViewerSettings)); }},
    {cmd::DecBrightness, [](int) { LimitsChanged(DecreaseBrightness(ViewerSettings)); }},
    {cmd::IncContrast, [](int) { LimitsChanged(IncreaseContrast(ViewerSettings)); }},
    {cmd::DecContrast, [](int) { LimitsChanged(DecreaseContrast(ViewerSettings)); }},
    {cmd::PlayBackward, [](int) { TheViewer->PlayBackward(); }},
    {cmd::PlayStop, [](int) { TheViewer->TogglePlay(); }},
    {cmd::NextFrame, [](int) { TheViewer->StepForward(); }},
    {cmd::PrevFrame, [](int) { TheViewer->StepBackward(); }},
    {cmd::Forward10, [](int) { TheViewer->JumpForward(); }},
    {cmd::Back10, [](int) { TheViewer->JumpBackward(); }},
    {cmd::Rewind, [](int) { TheViewer->Rewind(); }},
    {cmd::GoToFrame, [](int) { GoToChosenFrame(); }},
    {cmd::OutputFolder, [](int) { ChooseOutputFolder(MainWindow, ViewerSettings.OutputDir); }},
    {cmd::Exit, [](int) { DestroyWindow(MainWindow); }},
    {cmd::MenuBar, ToggleBar},
    {cmd::ToolBar, ToggleBar},
    {cmd::StatusBar, ToggleBar},
    {cmd::Timeline, [](int) { ToggleTimeline(); }},
    {cmd::KeepSpeed, [](int) { ToggleKeepSpeed(); }},
    {cmd::ColourMap, [](int) { ToggleColourMap(); }},
    {cmd::BrightnessContrast, [](int) { ShowBrightnessWindow(); }},
    {cmd::AutoIntensity, [](int) { ApplyAutoWindow(); }},
    {cmd::ToolPointer, [](int) { SelectToolCommand(0); }},
    {cmd::ToolRectangle, [](int) { SelectToolCommand(1); }},
    {cmd::ToolLine, [](int) { SelectToolCommand(2); }},
    {cmd::CopyRegionStats, [](int) { CopyRegionStatistics(); }},
    {cmd::ClearShapes, [](int) { ClearDrawnShapes(); }},
    {cmd::TimeTrace, [](int) { ShowTraceWindow(); }},
    {cmd::LineProfile, [](int) { ShowProfileWindow(); }},
    {cmd::ScrollRight, [](int) { ScrollRight(); }},
    {cmd::ScrollDown, [](int) { ScrollDown(); }},
    {cmd::ScrollLeft, [](int) { ScrollLeft(); }},
    {cmd::ScrollUp, [](int) { ScrollUp(); }},
    {cmd::FitWindow, [](int) { FitToWindow(); }},
    {cmd::ActualSize, [](int) { ActualSize(); }},
    {cmd::PageRight, [](int) { ScrollPageRight(); }},
    {cmd::PageDown, [](int) { ScrollPageDown(); }},
    {cmd::PageLeft, [](int) { ScrollPageLeft(); }},
    {cmd::PageUp, [](int) { ScrollPageUp(); }},
    {cmd::OpenBeside, [](int) { OpenBesideCommand(); }},
    {cmd::ClosePane, [](int) { ClosePaneCommand(); }},
    {cmd::StepByTime, [](int) { ToggleStepByTime(); }},
    {cmd::TimeOffset, [](int) { TimeOffsetCommand(); }},
    {cmd::LinkViews, [](int) { ToggleLinkViews(); }},
    {cmd::RegionToPanes, [](int) { RegionToAllPanes(); }},
    {cmd::Help, [](int) { OpenHelp(); }},
    {cmd::About, [](int) { ShowAbout(); }},
};

}  // namespace

bool OpenMoviePath(const char* path) {
    TheViewer->StopPlay();
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // A load replaces what the playback thread reads: it must have ended.
    TheViewer->StopAndWait();
    SharedMovie movie;
    const bool opened = OpenChosenMovie(path, ViewerSettings, movie) != 0;
    ShowOpenedMovie(std::move(movie));
    SetCursor(previous);
    if (opened) NoteOpenedMovie(path);
    return opened;
}

std::vector<int> HandledCommands() {
    std::vector<int> commands;
    for (const Handler& h : kHandlers) commands.push_back(h.command);
    return commands;
}

void DispatchCommand(int command) {
    Guard guard;
    if (!TheViewer || !CommandGuard(command, guard)) return;
    const QmvHeader& header = TheViewer->Movie().MovieHeader;
    const GuardState state{FileLoaded != 0,         header.NumFrames,        header.Colour,
                           ViewerSettings.ImageMin, ViewerSettings.ImageMax, ViewerSettings.PixelMax};
    if (!GuardAllows(guard, state)) return;
    if (command >= cmd::Recent1 && command <= cmd::RecentLast) {
        OpenRecentMovie(command);
        return;
    }
    for (const Handler& h : kHandlers) {
        if (h.command == command) {
            h.run(command);
            return;
        }
    }
}
