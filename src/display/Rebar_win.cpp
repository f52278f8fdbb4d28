// The rebar along the top of the main window with its three bands: the tool
// bar with the command buttons, the shot read-out and the time read-out.
// The rebar passes the tool bar's WM_COMMAND and WM_NOTIFY on to the main
// window, which answers the tool-tip requests with SupplyToolTipText.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "base/ResourceIds.h"
#include "display/AppWindows_win.h"
#include "display/Bars_win.h"
#include "display/StatusText.h"

HWND Rebar = nullptr;
HWND ToolBar = nullptr;

namespace {

constexpr int kToolBarBitmap = IDB_TOOL_BAR;  // 24 pictures of 24 x 24 pixels side by side
constexpr int kToolBarImages = 24;
constexpr int kButtonSide = 24;         // buttons and their pictures, in pixels
constexpr int kSeparatorWidth = 10;     // pixels, in a separator's image field
constexpr int kBandHeight = 36;         // child height of every band
constexpr int kToolBarBandWidth = 576;  // minimum child widths of the bands
constexpr int kReadoutBandWidth = 120;

constexpr int kPlayCommand = IDM_PLAY_STOP;
constexpr int kNextCommand = IDM_NEXT_FRAME;
constexpr int kPreviousCommand = IDM_PREV_FRAME;

constexpr TBBUTTON Button(int image, int command) {
    return {image, command, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
}
// One of a group of which one stays pressed: the analysis tools, of which
// the first, the pointer, is the tool at start.
constexpr TBBUTTON ToolButton(int image, int command, bool pressed = false) {
    return {image, command, static_cast<BYTE>(TBSTATE_ENABLED | (pressed ? TBSTATE_CHECKED : 0)), BTNS_CHECKGROUP, {},
            0,     0};
}
constexpr TBBUTTON Separator() {
    return {kSeparatorWidth, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0};
}

// The buttons from left to right: picture in the tool-bar bitmap and command.
constexpr TBBUTTON kButtons[] = {
    Button(2, IDM_OPEN),  // open: opening folder with an arrow
    Separator(),
    Button(0, IDM_FILE_INFO),  // file information: blue italic i
    Separator(),
    Button(3, IDM_WRITE_BMP),  // write BMP: floppy disk
    Button(4, IDM_PRINT),      // print: printer
    Separator(),
    Button(12, IDM_CONFIGURE),  // viewer configuration: book in a green frame
    Separator(),
    Button(5, IDM_ZOOM_IN),   // zoom in: magnifier with plus
    Button(6, IDM_ZOOM_OUT),  // zoom out: magnifier with minus
    Separator(),
    Button(7, IDM_INC_BRIGHTNESS),  // increase brightness: sun
    Button(8, IDM_DEC_BRIGHTNESS),  // decrease brightness: rain cloud
    Button(9, IDM_INC_CONTRAST),    // increase contrast: white and black circle
    Button(10, IDM_DEC_CONTRAST),   // decrease contrast: light and mid grey circle
    Separator(),
    Button(13, IDM_PLAY_BACKWARD),     // play backward: triangle pointing left
    Button(kPlayImage, kPlayCommand),  // play or stop: triangle, square while playing
    Button(17, kPreviousCommand),      // previous frame: bar, triangle pointing left
    Button(16, kNextCommand),          // next frame: triangle pointing right, bar
    Button(18, IDM_REWIND),            // rewind: two bars, triangle pointing left
    Separator(),
    Button(19, IDM_GO_TO_FRAME),  // go to frame: arrow down onto a line
    Separator(),
    ToolButton(20, IDM_TOOL_POINTER, true),  // pointer tool: arrow
    ToolButton(21, IDM_TOOL_RECTANGLE),      // rectangle tool: rectangle with handles
    ToolButton(22, IDM_TOOL_LINE),           // line tool: line with its ends
};
static_assert(std::size(kButtons) == 28);

// Play state the buttons show. Read and written whole by the main and the
// playback thread.
std::atomic<int32_t> g_lastPlay{0};

// Appends a band holding `child`; nothing when the child was not created.
void InsertBand(HWND child, int minWidth) {
    if (!child) return;
    REBARBANDINFOA band = {};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE;
    band.fStyle = RBBS_NOGRIPPER | RBBS_VARIABLEHEIGHT;
    band.hwndChild = child;
    band.cxMinChild = minWidth;
    band.cyMinChild = kBandHeight;
    band.cyChild = kBandHeight;
    band.cyMaxChild = kBandHeight;
    band.cyIntegral = 1;
    SendMessageA(Rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
}

void SetButton(int command, DWORD mask, int image, BYTE state) {
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    info.dwMask = mask;
    info.iImage = image;
    info.fsState = state;
    SendMessageA(ToolBar, TB_SETBUTTONINFOA, command, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

HWND CreateRebar(HWND mainWindow) {
    Rebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | CCS_NODIVIDER, 0, 0,
                            0, 0, mainWindow, nullptr, AppInstance, nullptr);
    if (!Rebar) return nullptr;

    // A new tool bar shows the stopped state. It keeps the size its band
    // gives it (CCS_NORESIZE): sized to the whole rebar, it would cover the
    // read-outs beside it.
    g_lastPlay = 0;
    ToolBar = CreateToolbarEx(
        Rebar, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN | CCS_NORESIZE, kToolBarId,
        kToolBarImages, AppInstance, kToolBarBitmap, kButtons, static_cast<int>(std::size(kButtons)), kButtonSide,
        kButtonSide, kButtonSide, kButtonSide, sizeof(TBBUTTON));
    // The band is never narrower than the buttons: the analysis tools at the
    // end would otherwise hide under the shot read-out in a window of the
    // default size.
    SIZE buttons = {};
    if (ToolBar) SendMessageA(ToolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons));
    InsertBand(ToolBar, std::max<int>(kToolBarBandWidth, buttons.cx));

    ShotReadout = CreateWindowExA(WS_EX_CLIENTEDGE, kShotReadoutClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 120, 24,
                                  Rebar, nullptr, AppInstance, nullptr);
    InsertBand(ShotReadout, kReadoutBandWidth);
    TimeReadout = CreateWindowExA(WS_EX_CLIENTEDGE, kTimeReadoutClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 96, 24,
                                  Rebar, nullptr, AppInstance, nullptr);
    InsertBand(TimeReadout, kReadoutBandWidth);  // wider than the window itself
    return Rebar;
}

void UpdatePlayButtons(int play) {
    if (g_lastPlay.exchange(play) == play) return;
    const PlayButtonStates states = PlayButtonsFor(play);
    SetButton(kPlayCommand, TBIF_IMAGE | TBIF_STATE, states.PlayImage, TBSTATE_ENABLED);
    const BYTE steps = states.StepsIndeterminate ? TBSTATE_INDETERMINATE : TBSTATE_ENABLED;
    SetButton(kNextCommand, TBIF_STATE, 0, steps);
    SetButton(kPreviousCommand, TBIF_STATE, 0, steps);
    // A null window would invalidate every window on the desktop.
    if (ToolBar) InvalidateRect(ToolBar, nullptr, TRUE);
}

void SupplyToolTipText(NMHDR* notification) {
    if (notification->code != TTN_NEEDTEXTA) return;
    // The tool id of a button is its command, and so is its string's number.
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(notification);
    info->hinst = AppInstance;
    info->lpszText = MAKEINTRESOURCEA(LOWORD(notification->idFrom));
    info->uFlags = TTF_DI_SETITEM;
}
