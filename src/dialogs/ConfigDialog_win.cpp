// The viewer configuration dialog: the rate list, the map choice with its
// preview strips, the background colour, and the help tips.
#include "dialogs/ConfigDialog_win.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/Handles_win.h"
#include "base/Settings.h"
#include "dialogs/ConfigDialog.h"
#include "dialogs/HelpTip_win.h"
#include "display/AppWindows_win.h"
#include "imaging/ColourMaps.h"

namespace {

// The palettes the strips paint, read from the program's "COLMAP"
// resources at every opening of the dialog.
uint8_t PreviewPalettes[2][kColourMapBytes];

// The colour the dialog would make the background, and the brush the
// read-out shows it with; both live from opening to OK or Cancel.
COLORREF PendingBackground = 0;
GdiBrush PendingBrush;

// The chooser's custom colours: black at start, kept for the run.
COLORREF CustomColours[16];

// CC_RGBINIT makes the chooser start on rgbResult, which later carries the answer back. On Cancel
// or failure `chosen` is left untouched.
bool SystemColourChooser(HWND owner, COLORREF initial, COLORREF& chosen) {
    CHOOSECOLORA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.rgbResult = initial;
    choice.lpCustColors = CustomColours;
    choice.Flags = CC_RGBINIT | CC_SOLIDCOLOR;
    if (!ChooseColorA(&choice)) return false;
    chosen = choice.rgbResult;
    return true;
}

// A resource that is missing or shorter than a whole palette leaves `palette` as it was, which is
// all zeros (a black strip) until a first load succeeds. The size is checked before the copy so
// that it can't read past the resource's end. Memory from LockResource belongs to the module and
// is not freed here.
void LoadPreviewPalette(HINSTANCE instance, int id, uint8_t (&palette)[kColourMapBytes]) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), "COLMAP");
    if (!found || SizeofResource(instance, found) < kColourMapBytes) return;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes) std::memcpy(palette, bytes, kColourMapBytes);
}

// A strip in dialog units (x, y, width, height) placed in pixels.
void CreateStrip(HWND dialog, int id, RECT units) {
    // MapDialogRect only scales each member, horizontal or vertical, so `right` and `bottom` can
    // carry a width and a height through it instead of edges.
    MapDialogRect(dialog, &units);
    const StripPlacement p = PlaceStrip(units.left, units.top, units.right, units.bottom);
    CreateWindowExA(0, kColourMapPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, p.x, p.y, p.width, p.height,
                    dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), nullptr);
}

// Fills the controls from ViewerSettings and sets up the pending colour. The settings themselves
// aren't written until Accept, which is why Cancel has nothing to undo.
void Open(HWND dialog) {
    for (size_t j = 0; j < std::size(RateChoices); ++j) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%10d", static_cast<int>(RateChoices[j]));
        // CB_INSERTSTRING puts the entry at position j without sorting, even in a sorted list.
        // Accept relies on this when it uses the selected position as an index into RateChoices.
        SendDlgItemMessageA(dialog, config::kRateList, CB_INSERTSTRING, j, reinterpret_cast<LPARAM>(entry));
    }
    SendDlgItemMessageA(dialog, config::kRateList, CB_SETCURSEL, RateChoiceIndex(ViewerSettings.Rate), 0);

    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    LoadPreviewPalette(instance, kEnergyColourMap, PreviewPalettes[0]);
    LoadPreviewPalette(instance, kDuvColourMap, PreviewPalettes[1]);
    CreateStrip(dialog, config::kEnergyStrip, {60, 54, 190, 12});
    CreateStrip(dialog, config::kDuvStrip, {60, 78, 190, 12});

    PendingBackground = static_cast<COLORREF>(ViewerSettings.Background);
    PendingBrush.reset(CreateSolidBrush(PendingBackground));
    CheckRadioButton(dialog, config::kEnergy, config::kDuv,
                     (ViewerSettings.ColMap & 2) ? config::kDuv : config::kEnergy);
    CreateHelpTip(dialog);
}

// Both OK and Cancel end here. EndDialog only marks the dialog for closing, so messages can still
// arrive after the brush is gone; WM_CTLCOLORSTATIC therefore tests PendingBrush before using it.
void Close(HWND dialog, int result) {
    DestroyHelpTip();
    PendingBrush.reset();
    EndDialog(dialog, result);
}

void Accept(HWND dialog) {
    // When this returns true, the OK command goes no further: nothing is stored and the dialog
    // stays open.
    if (MoveFocusUnlessOnOk(dialog)) return;
    const LRESULT choice = SendDlgItemMessageA(dialog, config::kRateList, CB_GETCURSEL, 0, 0);
    // Without a selection CB_GETCURSEL gives -1 and Rate stays. Otherwise the factor shown is
    // stored even if the list was not touched: a Rate of 30 opens on 50 and is 50 after OK.
    if (choice >= 0 && choice < static_cast<LRESULT>(std::size(RateChoices))) ViewerSettings.Rate = RateChoices[choice];
    ViewerSettings.ColMap =
        WithMapChoice(ViewerSettings.ColMap, IsDlgButtonChecked(dialog, config::kDuv) == BST_CHECKED);
    ViewerSettings.Background = static_cast<int32_t>(PendingBackground);
    Close(dialog, IDOK);
}

// The chooser always starts from the stored setting, not from a colour
// picked earlier in this opening of the dialog.
void ChangeBackground(HWND dialog) {
    COLORREF chosen = 0;
    if (!ChooseBackgroundColour(dialog, static_cast<COLORREF>(ViewerSettings.Background), chosen)) return;
    // The brush is made before anything is replaced, so a failure keeps the earlier colour
    // together with its matching brush.
    GdiBrush brush(CreateSolidBrush(chosen));
    if (!brush) return;
    PendingBackground = chosen;
    PendingBrush = std::move(brush);
    // The repaint makes the read-out send WM_CTLCOLORSTATIC again, and that is where it gets the
    // new brush.
    InvalidateRect(GetDlgItem(dialog, config::kBackgroundReadout), nullptr, TRUE);
}

}  // namespace

bool (*ChooseBackgroundColour)(HWND owner, COLORREF initial, COLORREF& chosen) = SystemColourChooser;

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    // The help tip sees each message first; one it handles never reaches the switch, and its
    // `result` is returned instead.
    if (HandleHelpTipMessage(dialog, message, lParam, kConfigHelp, result)) return result;
    switch (message) {
        case WM_INITDIALOG:
            Open(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    Accept(dialog);
                    break;
                case IDCANCEL:
                    Close(dialog, IDCANCEL);
                    break;
                case config::kBackgroundButton:
                    ChangeBackground(dialog);
                    break;
            }
            return TRUE;
        case WM_CTLCOLORSTATIC:
            // For this message the dialog procedure returns the brush handle directly, not through
            // DWLP_MSGRESULT. PendingBrush keeps ownership, so the brush has to outlive the
            // painting.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == config::kBackgroundReadout && PendingBrush)
                return reinterpret_cast<INT_PTR>(PendingBrush.get());
            return FALSE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK ColourMapPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    RECT client;
    GetClientRect(window, &client);
    // Any id below kDuvStrip counts as the first strip, so the Energy strip's id must stay the
    // smaller of the two.
    const uint8_t* palette = PreviewPalettes[GetWindowLongA(window, GWL_ID) < config::kDuvStrip ? 0 : 1];
    PaintScope paint(window);
    // Columns are not scaled to the window: a client area narrower than 256 pixels shows only the
    // first entries, while kStripMaxWidth less its two border pixels fits them all.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette + 4 * i;
        // An entry is four bytes with blue first, then green and red; the fourth is not used. The
        // pen is declared before `selected` so that it is destroyed after it, since GDI does not
        // delete a pen still selected into a device context.
        GdiPen pen(CreatePen(PS_SOLID, 1, RGB(entry[2], entry[1], entry[0])));
        Selection selected(paint.get(), pen.get());
        MoveToEx(paint.get(), client.left + i, client.top, nullptr);
        // LineTo leaves out its end point, so drawing to client.bottom fills the column down to
        // the last row inside.
        LineTo(paint.get(), client.left + i, client.bottom);
    }
    return 0;
}
