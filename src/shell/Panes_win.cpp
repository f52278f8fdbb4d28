// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include "shell/Panes_win.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisTools_win.h"
#include "analysis/TraceWindow_win.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "base/TimeOffsets.h"
#include "dialogs/SmallDialogs_win.h"
#include "dialogs/TimeOffsetDialog_win.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"
#include "display/ColourBar_win.h"
#include "display/ImageView_win.h"
#include "display/PaneLayout.h"
#include "display/StatusText.h"
#include "display/ViewerHost_win.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "playback/MovieViewer.h"
#include "playback/TimeStep.h"
#include "shell/Commands.h"
#include "shell/Commands_win.h"
#include "shell/MainWindow_win.h"
#include "shell/RecentMenu_win.h"
#include "shell/Startup.h"

namespace {

constexpr int kLabelHeight = 18;  // a pane's label, in client pixels
constexpr int kPaneBorder = 2;    // the frame round each pane of several

// One movie of the view area: its image view (which owns the viewer), its
// label, and what it keeps of its own while another pane is on screen.
struct Pane {
    HWND view = nullptr;
    HWND label = nullptr;
    // Its settings (scale, intensity window, colour map, path) and whether
    // its movie is loaded, while it is not on screen; on screen they are
    // the process's ViewerSettings and FileLoaded.
    ViewerSettingsRecord own;
    int loaded = 0;
    // Its region and line while it is not on screen (on screen they are the
    // analysis tools' own).
    ShapeEditor shapes;
    // Its movie's times, worked out once per movie, for following by time.
    SharedMovie timedMovie;
    std::unique_ptr<TimeSteps> steps;
    // Where the time it follows lies against its frames.
    TimeMatch::Where where = TimeMatch::Inside;
    std::string labelText;

    MovieViewer* Viewer() const { return ViewerOfView(view); }
};

struct PaneState {
    std::vector<std::unique_ptr<Pane>> panes;
    size_t active = 0;
    bool stepByTime = true;  // the other panes follow the active one by time
    bool linked = false;     // zoom and scroll follow the active pane's
    bool following = false;  // the panes are being moved to the active pane's time
    bool followPosted = false;  // kFollowPanesMessage is on its way
    // Where the view area lies in the main window, and the panes in it.
    POINT origin = {};
    std::vector<PaneRects> layout;
};

PaneState g_state;

Pane* ActivePane() {
    return g_state.active < g_state.panes.size() ? g_state.panes[g_state.active].get() : nullptr;
}

Pane* PaneOfViewer(const MovieViewer& viewer) {
    for (auto& pane : g_state.panes)
        if (pane->Viewer() == &viewer) return pane.get();
    return nullptr;
}

int IndexOfView(HWND view) {
    for (size_t i = 0; i < g_state.panes.size(); ++i)
        if (g_state.panes[i]->view == view) return static_cast<int>(i);
    return -1;
}

bool PaneLoaded(const Pane& pane) {
    return &pane == ActivePane() ? FileLoaded != 0 : pane.loaded != 0;
}

double OffsetSecondsOf(const Pane& pane) {
    const MovieViewer* viewer = pane.Viewer();
    return viewer ? OffsetSeconds(TimeOffsets.Get(viewer->Movie().Path)) : 0.0;
}

const TimeSteps& StepsOf(Pane& pane, const MovieViewer& viewer) {
    if (!pane.steps || pane.timedMovie != viewer.SharedMovieShown()) {
        pane.timedMovie = viewer.SharedMovieShown();
        pane.steps = std::make_unique<TimeSteps>(viewer.Movie());
    }
    return *pane.steps;
}

void ShowLabel(Pane& pane) {
    const MovieViewer* viewer = pane.Viewer();
    if (!viewer || !pane.label) return;
    const QmvMovie& movie = viewer->Movie();
    std::string text;
    if (PaneLoaded(pane) || viewer->SharedMovieShown()) {
        const int frame = PaneLoaded(pane) ? static_cast<int>(viewer->CurFrame) : -1;
        text = PaneLabelText(movie.ShotNumber, movie.MovieHeader.Camera, frame, FrameTimeOf(movie, frame),
                             &pane == ActivePane() ? TimeMatch::Inside : pane.where, viewer->FrameFaultText());
    }
    if (text == pane.labelText) return;
    pane.labelText = text;
    SetWindowTextA(pane.label, text.c_str());
}

// The panes other than the active one show their frames nearest in time to
// the active pane's frame on screen.
void FollowActive() {
    Pane* active = ActivePane();
    if (!active || g_state.panes.size() < 2 || g_state.following || !FileLoaded) return;
    MovieViewer* leader = active->Viewer();
    if (!leader || leader->CurFrame < 0 || static_cast<uint32_t>(leader->CurFrame) >= leader->Movie().FrameCount())
        return;
    g_state.following = true;
    const uint32_t frame = static_cast<uint32_t>(leader->CurFrame);
    const double leaderOffset = OffsetSecondsOf(*active);
    for (auto& pane : g_state.panes) {
        if (pane.get() == active) continue;
        MovieViewer* viewer = pane->Viewer();
        if (!viewer || !pane->loaded || viewer->Movie().FrameCount() == 0) continue;
        if (!g_state.stepByTime) {
            pane->where = TimeMatch::Inside;
            ShowLabel(*pane);
            continue;
        }
        const TimeMatch match =
            FollowMatch(leader->Movie(), frame, leaderOffset, StepsOf(*pane, *viewer), OffsetSecondsOf(*pane));
        pane->where = match.where;
        if (viewer->CurFrame != static_cast<int32_t>(match.frame))
            viewer->ShowFrame(static_cast<int>(match.frame));  // its label follows the frame
        ShowLabel(*pane);
    }
    g_state.following = false;
}

// Every frame a viewer shows: its label, and the panes that follow the one
// on screen. A frame the playback thread shows (its read-outs sent to the
// view, the thread waiting) is followed once the thread goes on: the others
// are read while it sleeps and reads its next frame, and a follow still
// pending takes the newest frame.
void OnFrameShown(MovieViewer& viewer, int) {
    Pane* pane = PaneOfViewer(viewer);
    if (!pane) return;
    ShowLabel(*pane);
    if (pane != ActivePane() || g_state.panes.size() < 2) return;
    if (!InSendMessage()) {
        FollowActive();
        return;
    }
    if (!g_state.followPosted && MainWindow)
        g_state.followPosted = PostMessageA(MainWindow, kFollowPanesMessage, 0, 0) != 0;
}

// The active pane's scale and scroll, for the panes of its frame size while
// the views are linked.
void LinkOthers(MovieViewer& leader) {
    if (!g_state.linked || &leader != TheViewer) return;
    for (auto& pane : g_state.panes) {
        MovieViewer* viewer = pane->Viewer();
        if (!viewer || viewer == &leader || !pane->loaded || viewer->ImageWidth != leader.ImageWidth ||
            viewer->ImageHeight != leader.ImageHeight)
            continue;
        SetViewScale(*viewer, ViewZoomOf(leader), leader.Settings->FitWindow != 0, leader.ScrollX, leader.ScrollY);
    }
}

const ImageShapes* ShapesOfPane(const MovieViewer& viewer) {
    const Pane* pane = PaneOfViewer(viewer);
    return pane ? &pane->shapes.Shapes() : nullptr;
}

void RepaintFrames() {
    if (MainWindow) InvalidateRect(MainWindow, nullptr, FALSE);
}

// What the bars, the title and the menu show, for the pane now on screen.
void ShowActiveReadouts() {
    MovieViewer* viewer = TheViewer;
    if (!viewer) return;
    ShowMainTitle();
    EnableMenuItem(MainMenu, cmd::ColourMap,
                   MF_BYCOMMAND | (FileLoaded && viewer->Movie().MovieHeader.Colour != 0 ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(MainMenu, cmd::ColourMap, MF_BYCOMMAND | ((ViewerSettings.ColMap & 1) ? MF_CHECKED : MF_UNCHECKED));
    UpdateShotReadout(viewer->Movie().ShotNumber);
    UpdateStatusShot(viewer->Movie().ShotNumber);
    UpdatePlayButtons(viewer->Play);
    UpdateStatusZoom(ZoomText(ViewZoomOf(*viewer), ViewerSettings.FitWindow != 0).c_str());
    const int frame = FileLoaded ? static_cast<int>(viewer->CurFrame) : -1;
    viewer->Host().ShowFrameReadouts(frame, viewer->FrameFaultText());
    RefreshCursorReadout(*viewer);
    PostMessageA(ColourBar, WM_USER, 0, 0);
}

// Puts pane `index` on screen: the pane that leaves keeps its settings,
// region and line; the one that comes brings its own back.
void Activate(size_t index) {
    if (index >= g_state.panes.size() || index == g_state.active) return;
    Pane& leaving = *g_state.panes[g_state.active];
    Pane& coming = *g_state.panes[index];
    MovieViewer* leavingViewer = leaving.Viewer();
    MovieViewer* comingViewer = coming.Viewer();
    if (!leavingViewer || !comingViewer) return;
    // Only the pane on screen plays.
    leavingViewer->StopAndWait();
    CopyPaneSettings(ViewerSettings, leaving.own);
    leaving.loaded = FileLoaded;
    leavingViewer->Settings = &leaving.own;

    CopyPaneSettings(coming.own, ViewerSettings);
    FileLoaded = coming.loaded;
    comingViewer->Settings = &ViewerSettings;
    PutOnScreen(coming.view);
    g_state.active = index;
    // The process's image descriptions (exports, printing, the colour bar)
    // describe the movie on screen.
    SizeBitmapInfos(static_cast<uint32_t>(comingViewer->ImageWidth), static_cast<uint32_t>(comingViewer->ImageHeight));
    LoadColourMap(FileLoaded != 0, comingViewer->Movie().MovieHeader.Colour, ViewerSettings.ColMap);
    // The region and line: the coming pane's to the tools, the leaving
    // pane's kept with it.
    ShapeEditor shapes = std::move(coming.shapes);
    ExchangeShapeEditor(shapes);
    leaving.shapes = std::move(shapes);
    coming.shapes = ShapeEditor();
    coming.where = TimeMatch::Inside;
    // The leaving view paints the shapes it keeps from now on.
    InvalidateRect(leaving.view, nullptr, FALSE);
    ShowLabel(leaving);
    ShowLabel(coming);
    ShowActiveReadouts();
    RepaintFrames();
}

void LayOutAgain() {
    if (MainWindow) LayoutChildren(MainWindow);
    RepaintFrames();
}

HWND CreateLabel() {
    HWND label = CreateWindowA("STATIC", "", WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE, 0, 0, 0, 0,
                               MainWindow, nullptr, AppInstance, nullptr);
    if (label) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return label;
}

// A new pane, not on screen, with the settings of the pane on screen; null
// when its windows cannot be made.
Pane* AddPane() {
    auto pane = std::make_unique<Pane>();
    CopyPaneSettings(ViewerSettings, pane->own);
    pane->view = CreateWindowA(kImageViewClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0,
                               MainWindow, nullptr, AppInstance, nullptr);
    MovieViewer* viewer = pane->view ? ViewerOfView(pane->view) : nullptr;
    if (!viewer) {
        if (pane->view) DestroyWindow(pane->view);
        return nullptr;
    }
    viewer->Settings = &pane->own;
    pane->label = CreateLabel();
    g_state.panes.push_back(std::move(pane));
    return g_state.panes.back().get();
}

void RemovePane(size_t index) {
    std::unique_ptr<Pane> pane = std::move(g_state.panes[index]);
    g_state.panes.erase(g_state.panes.begin() + static_cast<std::ptrdiff_t>(index));
    if (g_state.active > index) --g_state.active;
    DestroyWindow(pane->view);  // stops and waits for nothing: it is not on screen
    if (pane->label) DestroyWindow(pane->label);
}

// The first pane of several just opened is the active one, and plays as a
// single movie starts.
void PlayFrom(size_t index) {
    Activate(index);
    if (TheViewer && FileLoaded && TheViewer->Movie().FrameCount() >= 2 && TheViewer->Play == 0)
        TheViewer->TogglePlay();
    FollowActive();
}

std::vector<TraceSource> PaneTraceSources();

}  // namespace

std::vector<std::string> CommandLineBeside;

void InstallPanes() {
    g_state = PaneState{};
    if (!ImageView) return;
    auto first = std::make_unique<Pane>();
    first->view = ImageView;
    first->label = CreateLabel();
    g_state.panes.push_back(std::move(first));
    PaneFrameShownHook = OnFrameShown;
    ViewPressedHook = [](HWND view) {
        if (const int index = IndexOfView(view); index >= 0) Activate(static_cast<size_t>(index));
    };
    ViewScrolledHook = LinkOthers;
    PaneShapesHook = ShapesOfPane;
    TraceSourcesHook = PaneTraceSources;
    TimeOffsetChangedHook = [] {
        for (auto& pane : g_state.panes) pane->where = TimeMatch::Inside;
        FollowActive();
    };
    CheckMenuItem(MainMenu, cmd::StepByTime, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(MainMenu, cmd::LinkViews, MF_BYCOMMAND | MF_UNCHECKED);
}

void UninstallPanes() {
    // The views go after this: none may keep a record that goes now.
    for (auto& pane : g_state.panes)
        if (MovieViewer* viewer = pane->Viewer()) viewer->Settings = &ViewerSettings;
    g_state = PaneState{};
    PaneFrameShownHook = nullptr;
    ViewPressedHook = nullptr;
    ViewScrolledHook = nullptr;
    PaneShapesHook = nullptr;
    TraceSourcesHook = nullptr;
    TimeOffsetChangedHook = nullptr;
}

void FollowPanesNow() {
    g_state.followPosted = false;
    FollowActive();
}

void LayOutPaneWindows(int left, int top, int width, int height) {
    const int count = static_cast<int>(g_state.panes.size());
    if (count == 0) {
        if (ImageView) MoveWindow(ImageView, left, top, width, height, TRUE);
        return;
    }
    g_state.origin = {left, top};
    g_state.layout = LayOutPanes(count, width, height, kLabelHeight, kPaneBorder);
    for (int i = 0; i < count; ++i) {
        Pane& pane = *g_state.panes[static_cast<size_t>(i)];
        const PaneRects& r = g_state.layout[static_cast<size_t>(i)];
        MoveWindow(pane.view, left + r.View.Left, top + r.View.Top, r.View.Right - r.View.Left,
                   r.View.Bottom - r.View.Top, TRUE);
        if (!pane.label) continue;
        if (count == 1) {
            ShowWindow(pane.label, SW_HIDE);
        } else {
            MoveWindow(pane.label, left + r.Label.Left, top + r.Label.Top, r.Label.Right - r.Label.Left,
                       r.Label.Bottom - r.Label.Top, TRUE);
            ShowWindow(pane.label, SW_SHOWNA);
        }
    }
}

void PaintPaneFrames(HDC dc) {
    if (g_state.panes.size() < 2 || g_state.active >= g_state.layout.size()) return;
    for (size_t i = 0; i < g_state.layout.size(); ++i) {
        const PaneBox& cell = g_state.layout[i].Cell;
        RECT r = {g_state.origin.x + cell.Left, g_state.origin.y + cell.Top, g_state.origin.x + cell.Right,
                  g_state.origin.y + cell.Bottom};
        const int colour = i == g_state.active ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
        for (int edge = 0; edge < kPaneBorder; ++edge) {
            FrameRect(dc, &r, GetSysColorBrush(colour));
            InflateRect(&r, -1, -1);
        }
    }
}

int PaneCount() {
    return static_cast<int>(g_state.panes.size());
}

int ActivePaneIndex() {
    return static_cast<int>(g_state.active);
}

HWND PaneView(int index) {
    return index >= 0 && index < PaneCount() ? g_state.panes[static_cast<size_t>(index)]->view : nullptr;
}

HWND PaneLabel(int index) {
    return index >= 0 && index < PaneCount() ? g_state.panes[static_cast<size_t>(index)]->label : nullptr;
}

bool StepByTimeOn() {
    return g_state.stepByTime;
}

void ActivatePane(int index) {
    if (index >= 0) Activate(static_cast<size_t>(index));
}

int PaneAtPoint(POINT client) {
    return PaneAt(g_state.layout, client.x - g_state.origin.x, client.y - g_state.origin.y);
}

bool OpenBeside(const char* path) {
    if (!TheViewer || !MainWindow) return false;
    // An empty single view takes the movie itself.
    if (g_state.panes.size() == 1 && !FileLoaded) return OpenMoviePath(path);
    if (g_state.panes.size() >= static_cast<size_t>(kMostPanes)) {
        ShowStatusMessage(std::string("Four movies are shown already: close a pane to open ") + path);
        return false;
    }
    TheViewer->StopAndWait();
    // Loaded with a copy of the settings on screen: a movie that fails to
    // open leaves every pane as it was, with the loader's message.
    auto settings = std::make_unique<ViewerSettingsRecord>();
    CopyPaneSettings(ViewerSettings, *settings);
    const int loadedBefore = FileLoaded;
    SharedMovie movie;
    const bool opened = OpenChosenMovie(path, *settings, movie) != 0;
    FileLoaded = loadedBefore;
    if (!opened) return false;
    Pane* pane = AddPane();
    if (!pane) return false;
    CopyPaneSettings(*settings, pane->own);
    pane->loaded = 1;
    LayOutAgain();
    Activate(g_state.panes.size() - 1);
    ShowOpenedMovie(std::move(movie));
    NoteOpenedMovie(path);
    return true;
}

void OpenCommandLineBeside(std::vector<std::string> paths) {
    if (paths.empty()) return;
    for (const std::string& path : paths) OpenBeside(path.c_str());
    PlayFrom(0);
}

void OpenDroppedMovies(const std::vector<std::string>& paths, POINT client) {
    if (paths.empty()) return;
    if (const int index = PaneAtPoint(client); index >= 0) Activate(static_cast<size_t>(index));
    const size_t first = g_state.active;
    OpenMoviePath(paths[0].c_str());
    if (paths.size() < 2) return;
    for (size_t i = 1; i < paths.size(); ++i) OpenBeside(paths[i].c_str());
    PlayFrom(first);
}

void OpenBesideCommand() {
    if (!TheViewer) return;
    TheViewer->StopPlay();
    char path[kTextBytes];
    std::memcpy(path, ViewerSettings.ImageFile, sizeof path);
    if (!ChooseMovieFile(MainWindow, path)) return;
    OpenBeside(path);
}

void ClosePaneCommand() {
    if (g_state.panes.size() < 2) return;
    const size_t closing = g_state.active;
    Activate(closing == 0 ? 1 : closing - 1);
    RemovePane(closing);
    LayOutAgain();
    ShowLabel(*ActivePane());
}

void ToggleStepByTime() {
    g_state.stepByTime = !g_state.stepByTime;
    CheckMenuItem(MainMenu, cmd::StepByTime, MF_BYCOMMAND | (g_state.stepByTime ? MF_CHECKED : MF_UNCHECKED));
    FollowActive();
}

void ToggleLinkViews() {
    g_state.linked = !g_state.linked;
    CheckMenuItem(MainMenu, cmd::LinkViews, MF_BYCOMMAND | (g_state.linked ? MF_CHECKED : MF_UNCHECKED));
    if (TheViewer) LinkOthers(*TheViewer);
}

void RegionToAllPanes() {
    const std::optional<PixelRect>& region = DrawnShapes().Region;
    if (!region) return;
    for (auto& pane : g_state.panes) {
        MovieViewer* viewer = pane->Viewer();
        if (pane.get() == ActivePane() || !viewer || !pane->loaded) continue;
        ImageShapes shapes = pane->shapes.Shapes();
        shapes.Region = region;
        pane->shapes.ShowSize(viewer->ImageWidth, viewer->ImageHeight);
        pane->shapes.SetShapes(shapes);
        InvalidateRect(pane->view, nullptr, FALSE);
    }
}

namespace {

// What the time trace traces: the active pane and each other pane with a
// region, the active pane first, each with its movie, region, a label
// naming shot and camera, and its time offset. Nothing while the active
// pane has no region: the window then says so, as for a single movie.
std::vector<TraceSource> PaneTraceSources() {
    std::vector<TraceSource> sources;
    Pane* active = ActivePane();
    if (!active) return sources;
    std::vector<Pane*> order{active};
    for (auto& pane : g_state.panes)
        if (pane.get() != active) order.push_back(pane.get());
    for (Pane* pane : order) {
        MovieViewer* viewer = pane->Viewer();
        const ImageShapes& shapes = pane == active ? DrawnShapes() : pane->shapes.Shapes();
        if (!viewer || !PaneLoaded(*pane) || !viewer->SharedMovieShown() || !shapes.Region) {
            if (pane == active) return sources;
            continue;
        }
        TraceSource source;
        source.movie = viewer->SharedMovieShown();
        source.region = *shapes.Region;
        source.offsetSeconds = OffsetSecondsOf(*pane);
        const QmvMovie& movie = *source.movie;
        source.label = PaneLabelText(movie.ShotNumber, movie.MovieHeader.Camera, -1, std::nullopt, TimeMatch::Inside, "");
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace
