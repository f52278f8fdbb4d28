/*
 * Plots the samples along the drawn line and gives them out as CSV. g_samples and g_frame are the
 * state everything shares: TakeProfile fills them, and the text, the plot, the buttons and the
 * exported functions read them. A new frame or line is sampled at once, but the plot is only
 * marked invalid and drawn from the stored samples at the next WM_PAINT. While the window is
 * closed nothing is sampled, so WM_CREATE takes the first profile itself.
 */
#include "analysis/ProfileWindow_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/AnalysisText.h"
#include "analysis/AnalysisTools_win.h"
#include "analysis/PlotDraw_win.h"
#include "playback/MovieViewer.h"
#include "display/AppWindows_win.h"
#include "base/Session.h"

// Set in WM_CREATE and cleared in WM_DESTROY, not from the result of OpenToolWindow.
HWND ProfileWindow = nullptr;

namespace {

constexpr int kBarHeight = 32;  // the buttons and the text above the plot
constexpr COLORREF kLineColour = RGB(0, 64, 192);

std::vector<ProfileSample> g_samples;
int g_frame = -1;

void TakeProfile(const MovieViewer& viewer) {
    // Emptied first, so that each early return leaves no profile instead of the one from an
    // earlier frame or line.
    g_samples.clear();
    g_frame = -1;
    const std::optional<PixelLine>& line = DrawnShapes().Line;
    if (!line || !FileLoaded || !viewer.HasFrame()) return;
    const RawView frame = FrameView(viewer.Raw[viewer.Shown], static_cast<uint32_t>(viewer.ImageWidth),
                                    static_cast<uint32_t>(viewer.ImageHeight), viewer.Movie().MovieHeader.Depth);
    g_samples = SampleLine(frame, *line);
    g_frame = viewer.CurFrame;
}

void ShowInfo() {
    std::string text = "Draw a line on the image (Ctrl+Shift+drag, or the line tool).";
    // A line alone is not enough, as it may be drawn with no frame to sample; g_frame is then -1
    // and the hint stays. A line that misses the frame does have a frame number and reads "0
    // points", with both buttons disabled.
    if (const std::optional<PixelLine>& line = DrawnShapes().Line; line && g_frame >= 0) {
        text = "Frame " + std::to_string(g_frame) + ", line (" + std::to_string(line->x0) + ", " +
               std::to_string(line->y0) + ") to (" + std::to_string(line->x1) + ", " + std::to_string(line->y1) +
               "), " + std::to_string(g_samples.size()) + " points";
    }
    SetDlgItemTextA(ProfileWindow, IDC_PROFILE_INFO, text.c_str());
    // Without a profile there is nothing to save or copy: the text says why.
    EnableWindow(GetDlgItem(ProfileWindow, IDC_PROFILE_SAVE), !g_samples.empty());
    EnableWindow(GetDlgItem(ProfileWindow, IDC_PROFILE_COPY), !g_samples.empty());
}

RECT PlotBounds(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    // In a window lower than the button bar the top stops at the bottom, which leaves a height of
    // 0, and DrawBuffered draws nothing.
    client.top = std::min(client.bottom, client.top + kBarHeight);
    return client;
}

void Paint(HWND window, HDC dc) {
    const RECT bounds = PlotBounds(window);
    DrawBuffered(dc, bounds, [&](HDC target) {
        const PlotLayout layout = LayOutPlot(bounds);
        double low = INFINITY, high = -INFINITY;
        for (const ProfileSample& s : g_samples) {
            low = std::min(low, double(s.value));
            high = std::max(high, double(s.value));
        }
        // Without samples the two limits are still infinite, and PaddedRange answers 0 to 1, so
        // empty axes are drawn.
        const AxisRange y = PaddedRange(low, high);
        // A line of one point ends at position 0; the least length of 1 keeps the horizontal range
        // from having no span, which RoundTicks and PixelOf need.
        const double length = g_samples.empty() ? 1 : std::max(g_samples.back().position, 1.0);
        const AxisRange x = {0, length};
        DrawAxes(target, bounds, layout, x, 1, "position along the line (pixels)", y, "");
        std::vector<POINT> points;
        points.reserve(g_samples.size());
        for (const ProfileSample& s : g_samples)
            points.push_back({PlotX(layout, x, s.position), PlotY(layout, y, s.value)});
        DrawSeries(target, layout, points, kLineColour);
    });
}

void Refresh() {
    if (!ProfileWindow) return;
    ShowInfo();
    const RECT bounds = PlotBounds(ProfileWindow);
    // Only the plot is marked, as ShowInfo has already updated the controls above it. The
    // background isn't erased first, because DrawAxes fills the bounds itself and erasing would
    // flicker during playback.
    InvalidateRect(ProfileWindow, &bounds, FALSE);
}

LRESULT CALLBACK ProfileProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // ShowInfo finds the controls through ProfileWindow, and CreateWindowExA has not
            // returned yet, so the handle must be stored here, before the calls below.
            ProfileWindow = window;
            AddControl(window, "BUTTON", "Save as CSV...", WS_TABSTOP | BS_PUSHBUTTON, 6, 5, 96, IDC_PROFILE_SAVE);
            AddControl(window, "BUTTON", "Copy", WS_TABSTOP | BS_PUSHBUTTON, 108, 5, 60, IDC_PROFILE_COPY);
            AddControl(window, "STATIC", "", SS_LEFT | SS_CENTERIMAGE, 176, 5, 460, IDC_PROFILE_INFO);
            if (TheViewer) TakeProfile(*TheViewer);
            // Comes after the controls are made and the profile is taken, since it writes to the
            // first from the second.
            ShowInfo();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_PROFILE_SAVE:
                    if (std::string path; !g_samples.empty() && ChooseCsvPath(window, "profile.csv", path))
                        SaveProfileCsv(path.c_str());
                    return 0;
                case IDC_PROFILE_COPY:
                    if (!g_samples.empty()) CopyTextToClipboard(window, ProfileCsv(g_samples));
                    return 0;
                // No button here has this id; it comes from Esc, which IsDialogMessageA turns into
                // a command.
                case IDCANCEL:
                    DestroyWindow(window);
                    return 0;
                default:
                    return 0;
            }
        case WM_SIZE:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_PAINT:
            PaintWindow(window, [window](HDC dc) { Paint(window, dc); });
            return 0;
        case WM_DESTROY:
            // From here on new frames are ignored, and the next ShowProfileWindow makes a new
            // window.
            ProfileWindow = nullptr;
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void ShowProfileWindow() {
    OpenToolWindow(ProfileWindow, kProfileWindowClass, ProfileProc, CS_HREDRAW | CS_VREDRAW, "Line profile", 640, 340);
}

void ProfileFrameShown(const MovieViewer& viewer) {
    if (!ProfileWindow) return;
    TakeProfile(viewer);
    Refresh();
}

void ProfileShapesChanged(const MovieViewer& viewer) {
    // The samples depend on the frame and the line together, so either change takes both afresh.
    ProfileFrameShown(viewer);
}

bool SaveProfileCsv(const char* path) {
    // The window is tested too, because g_samples keeps the last profile after it is closed.
    return ProfileWindow && !g_samples.empty() && WriteCsvFile(ProfileWindow, path, ProfileCsv(g_samples));
}

const std::vector<ProfileSample>& ShownProfile() {
    return g_samples;
}

int ShownProfileFrame() {
    return g_frame;
}

bool ProfileWindowMessage(MSG* message) {
    return ToolWindowKeys(ProfileWindow, message);
}
