// Menu 1000 and accelerator table 1003 as the programs carry them: loaded
// through the resource functions, read back item by item and entry by entry,
// and compared with the tables written out below, in the viewer itself and
// in this test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "WinTestSupport.h"

namespace {

using wintest::ViewerPath;

// One item as the menu holds it; a separator has no command and no text.
struct Item {
    // Taken from wID for a text item and set to 0 for a separator, whatever ID the menu gives it.
    UINT command;
    // The raw text: the & that marks the mnemonic, a doubled && for a literal ampersand, and the
    // tab before the key name are all part of the comparison.
    std::string text;
    bool operator==(const Item&) const = default;
};

// One entry of the menu bar with its drop-down. Items are held in menu order, and ExpectTables
// compares them by position, so moving an item counts as a difference.
struct Popup {
    std::string text;
    bool rightJustified;
    std::vector<Item> items;
    bool operator==(const Popup&) const = default;
};

// ReadMenu puts this same value in place of each separator it meets, so separators compare equal
// by position alone.
const Item kSeparator = {0, ""};

// The key names after the tabs are only text. The keys that work come from the accelerator tables
// below, and nothing here checks one against the other, so a changed shortcut has to be edited in
// both.
const std::vector<Popup> kMenu = {
    {"&File",
     false,
     {{102, "&Open image file\tCtl_O"},
      {192, "Open &beside...\tCtl_Shift_O"},
      {193, "Close pa&ne\tCtl_F4"},
      kSeparator,
      {105, "File &info\tCtl_I"},
      kSeparator,
      {190, "Output directory..."},
      {103, "&Write BMP file\tCtl_W"},
      {128, "Write P&NG file\tCtl_N"},
      {129, "Write &raw file\tCtl_Shift_B"},
      {191, "&Export frames...\tCtl_Shift_E"},
      {104, "&Print\tCtl_P"},
      kSeparator,
      {200, "&Exit\tCtl_Q"}}},
    {"&Config",
     false,
     {{106, "&Viewer configuration\tCtl_C"},
      {304, "&Keep the set speed"},
      kSeparator,
      {300, "&Menu\tCtl_M"},
      {301, "&Toolbar\tCtl_T"},
      {302, "&Status bar\tCtl_S"},
      {303, "Time&line"},
      kSeparator,
      {360, "ColorMap\tCtl_Space"}}},
    {"&View",
     false,
     {{107, "Zoom In\tPlus"},
      {108, "Zoom &Out\tMinus"},
      {130, "&Fit to window\tCtl_0"},
      {131, "&Actual size 1:1\tCtl_1"},
      kSeparator,
      {109, "Inc brightness\tCtl_Up"},
      {110, "Dec brightness\tCtl_Down"},
      kSeparator,
      {111, "Inc contrast\tCtl_Right"},
      {112, "Dec contrast\tCtl_Left"},
      kSeparator,
      {361, "Brightness && Contrast...\tCtl_Shift_C"},
      {362, "Auto window\tCtl_Shift_A"},
      kSeparator,
      {115, "Play/Stop\tSpace"},
      {113, "Play backward\tBackspace"},
      kSeparator,
      {116, "Next image\tPgDn"},
      {126, "Next +10\tCtl_PgDn"},
      {117, "Prev image\tPgUp"},
      {127, "Prev -10\tCtl_PgUp"},
      kSeparator,
      {118, "Rewind\tCtl_Backspace"},
      {119, "Go to frame...\tCtl_G"},
      kSeparator,
      {380, "Step by &time\tCtl_L"},
      {381, "Time o&ffset..."},
      {382, "&Link views"}}},
    {"&Analysis",
     false,
     {{370, "&Pointer\tCtl_Shift_P"},
      {371, "&Rectangle region\tCtl_Shift_R"},
      {372, "&Line\tCtl_Shift_L"},
      kSeparator,
      {373, "&Copy region statistics\tCtl_Shift_S"},
      {374, "Clear region and line\tEsc"},
      kSeparator,
      {375, "&Time trace...\tCtl_Shift_T"},
      {376, "Line &profile...\tCtl_Shift_F"},
      kSeparator,
      {377, "Region to &all panes"}}},
        {"Help", true, {{800, "&Contents\tF1"}, {900, "About"}}},
};

// Every entry is a virtual key without menu highlighting.
constexpr BYTE kKey = FVIRTKEY | FNOINVERT;
// In numbers, kKey is 1 | 2 = 3 and kCtrl is 3 | 8 = 11; adding FSHIFT (4) gives 15 for
// Ctrl+Shift.
constexpr BYTE kCtrl = kKey | FCONTROL;

// The three fields of a Windows ACCEL, with the ordering and equality that sorting and searching
// need.
struct Accelerator {
    BYTE flags;
    WORD key;
    WORD command;
    // Orders by key first, then flags, then command. Ctrl+C (key 67, flags 11) comes before
    // Ctrl+Shift+C (key 67, flags 15), and both before Ctrl+G (key 71). All three fields take
    // part, so a binary search matches only an entry that is equal in each of them.
    bool operator<(const Accelerator& o) const {
        return std::tie(key, flags, command) < std::tie(o.key, o.flags, o.command);
    }
    bool operator==(const Accelerator&) const = default;
};

// The order written here is free, because ExpectTables sorts the joined lists. Letters are
// capitals since the virtual key code of a letter is its upper-case character code.
const std::vector<Accelerator> kAccelerators = {
    {kCtrl | FSHIFT, 'B', 129}, {kCtrl, 'C', 106},        {kCtrl, 'G', 119},      {kCtrl, 'I', 105},
    {kCtrl, 'M', 300},          {kCtrl, 'N', 128},        {kCtrl, 'O', 102},      {kCtrl, 'P', 104},
    {kCtrl, 'Q', 200},          {kCtrl, 'S', 302},        {kCtrl, 'T', 301},      {kCtrl, 'W', 103},
    {kKey, VK_ADD, 107},        {kKey, VK_SUBTRACT, 108}, {kKey, VK_F1, 800},     {kKey, VK_BACK, 113},
    {kCtrl, VK_BACK, 118},      {kKey, VK_SPACE, 115},    {kCtrl, VK_SPACE, 360}, {kKey, VK_NEXT, 116},
    {kCtrl, VK_NEXT, 126},      {kKey, VK_PRIOR, 117},    {kCtrl, VK_PRIOR, 127}, {kKey, VK_RIGHT, 400},
    {kCtrl, VK_RIGHT, 111},     {kKey, VK_LEFT, 402},     {kCtrl, VK_LEFT, 112},  {kKey, VK_DOWN, 401},
    {kCtrl, VK_DOWN, 110},      {kKey, VK_UP, 403},       {kCtrl, VK_UP, 109},
};

// Fitting and 1:1, the main keyboard's plus and minus, and Shift+arrows.
const std::vector<Accelerator> kViewAccelerators = {
    {kCtrl, '0', 130},
    {kCtrl, '1', 131},
    {kKey, VK_OEM_PLUS, 107},
    {kKey | FSHIFT, VK_OEM_PLUS, 107},
    {kKey, VK_OEM_MINUS, 108},
    {kKey | FSHIFT, VK_RIGHT, 404},
    {kKey | FSHIFT, VK_DOWN, 405},
    {kKey | FSHIFT, VK_LEFT, 406},
    {kKey | FSHIFT, VK_UP, 407},
};

// The keys of the brightness and contrast window and its automatic window.
const std::vector<Accelerator> kBrightnessAccelerators = {{kCtrl | FSHIFT, 'C', 361}, {kCtrl | FSHIFT, 'A', 362}};

// The analysis tools, the region statistics, clearing the region and the
// line, and the two plot windows.
const std::vector<Accelerator> kAnalysisAccelerators = {
    {kCtrl | FSHIFT, 'P', 370}, {kCtrl | FSHIFT, 'R', 371}, {kCtrl | FSHIFT, 'L', 372}, {kCtrl | FSHIFT, 'S', 373},
    {kKey, VK_ESCAPE, 374},     {kCtrl | FSHIFT, 'T', 375}, {kCtrl | FSHIFT, 'F', 376},
};

// Movies side by side: open beside, close the pane, step by time.
const std::vector<Accelerator> kPaneAccelerators = {
    {kCtrl | FSHIFT, 'O', 192}, {kCtrl, VK_F4, 193}, {kCtrl, 'L', 380}};

// Export frames... (a range of frames into a TIFF stack or files).
const std::vector<Accelerator> kExportAccelerators = {{kCtrl | FSHIFT, 'E', 191}};

// Prints the fields as numbers for failure messages: {kCtrl, 'C', 106} becomes "flags 11 key 67
// command 106".
std::string PrintAccelerator(const Accelerator& a) {
    return "flags " + std::to_string(a.flags) + " key " + std::to_string(a.key) + " command " +
           std::to_string(a.command);
}

// Item `position` of `menu`: its type, command, text, state and sub-menu.
MENUITEMINFOA ItemAt(HMENU menu, int position, std::string& text) {
    // The returned structure's dwTypeData points at this local buffer, so callers must take the
    // text from `text` and use only the other fields.
    char buffer[256] = {};
    MENUITEMINFOA info = {};
    // GetMenuItemInfoA needs the structure size set before the call.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_SUBMENU;
    info.dwTypeData = buffer;
    // On input this is the room in the buffer, counted in characters; a longer text would be cut
    // to fit.
    info.cch = sizeof buffer;
    // TRUE makes the number a position instead of a command ID, which is what lets separators and
    // popups be read too. A failed call is recorded and the function goes on with the zeroed
    // buffer.
    EXPECT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) << "item " << position;
    text = (info.fType & MFT_SEPARATOR) ? "" : buffer;
    return info;
}

// The menu as `module` carries it, in the shape of kMenu.
std::vector<Popup> ReadMenu(HMODULE module) {
    std::vector<Popup> popups;
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(1000));
    // EXPECT and a plain return, because the ASSERT macros work only in functions returning void.
    // The empty result then stops ExpectTables at its size check.
    EXPECT_NE(menu, nullptr);
    if (!menu) return popups;
    for (int p = 0; p < GetMenuItemCount(menu); ++p) {
        std::string text;
        const MENUITEMINFOA top = ItemAt(menu, p, text);
        Popup popup = {text, (top.fType & MFT_RIGHTJUSTIFY) != 0, {}};
        EXPECT_NE(top.hSubMenu, nullptr) << text;
        // An entry without a sub-menu has been reported just above; the null test here keeps it as
        // a popup with no items.
        for (int i = 0; top.hSubMenu && i < GetMenuItemCount(top.hSubMenu); ++i) {
            std::string itemText;
            const MENUITEMINFOA item = ItemAt(top.hSubMenu, i, itemText);
            const bool separator = (item.fType & MFT_SEPARATOR) != 0;
            // Plain text items, none greyed, checked or nested.
            EXPECT_EQ(item.fType & ~UINT{MFT_SEPARATOR}, UINT{MFT_STRING}) << itemText;
            // MFS_ENABLED is 0, so equality means that no state bit at all is set. The state of
            // separators is left out of the comparison.
            if (!separator) {
                EXPECT_EQ(item.fState, UINT{MFS_ENABLED}) << itemText;
            }
            EXPECT_EQ(item.hSubMenu, nullptr) << itemText;
            popup.items.push_back(separator ? kSeparator : Item{item.wID, itemText});
        }
        popups.push_back(popup);
    }
    // A menu that belongs to no window must be destroyed by whoever loaded it; this frees its
    // sub-menus as well.
    DestroyMenu(menu);
    return popups;
}

// The accelerator table as `module` carries it, in key order.
std::vector<Accelerator> ReadAccelerators(HMODULE module) {
    std::vector<Accelerator> entries;
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(1003));
    EXPECT_NE(table, nullptr);
    if (!table) return entries;
    // Called with a null buffer, the function returns the number of entries, which sizes the
    // vector for the second call that fills it.
    std::vector<ACCEL> raw(static_cast<size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, raw.data(), static_cast<int>(raw.size()));
    for (const ACCEL& a : raw) entries.push_back({a.fVirt, a.key, a.cmd});
    // ExpectTables searches this list with binary_search, which needs it in the order of
    // operator<.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Compares the menu first, then the keys. A wrong number of popups or items ends the function at
// once, and the keys are then not compared.
void ExpectTables(HMODULE module) {
    const std::vector<Popup> menu = ReadMenu(module);
    // The loop indexes both lists by the same position, so their sizes must agree before it
    // starts.
    ASSERT_EQ(menu.size(), kMenu.size());
    for (size_t p = 0; p < kMenu.size(); ++p) {
        SCOPED_TRACE(kMenu[p].text);
        EXPECT_EQ(menu[p].text, kMenu[p].text);
        EXPECT_EQ(menu[p].rightJustified, kMenu[p].rightJustified);
        ASSERT_EQ(menu[p].items.size(), kMenu[p].items.size());
        for (size_t i = 0; i < kMenu[p].items.size(); ++i) {
            EXPECT_EQ(menu[p].items[i].command, kMenu[p].items[i].command) << "item " << i;
            EXPECT_EQ(menu[p].items[i].text, kMenu[p].items[i].text) << "item " << i;
        }
    }

    // The six lists are joined into one table of 31 + 9 + 2 + 7 + 1 + 3 = 53 entries; a new list
    // must be added here to be expected.
    std::vector<Accelerator> expected = kAccelerators;
    expected.insert(expected.end(), kViewAccelerators.begin(), kViewAccelerators.end());
    expected.insert(expected.end(), kBrightnessAccelerators.begin(), kBrightnessAccelerators.end());
    expected.insert(expected.end(), kAnalysisAccelerators.begin(), kAnalysisAccelerators.end());
    expected.insert(expected.end(), kExportAccelerators.begin(), kExportAccelerators.end());
    expected.insert(expected.end(), kPaneAccelerators.begin(), kPaneAccelerators.end());
    std::sort(expected.begin(), expected.end());
    const std::vector<Accelerator> got = ReadAccelerators(module);
    // Differences are collected in both directions. An entry whose command changed shows up twice:
    // the expected one as missing and the one found as extra.
    std::vector<std::string> missing, extra;
    for (const Accelerator& a : expected)
        if (!std::binary_search(got.begin(), got.end(), a)) missing.push_back(PrintAccelerator(a));
    for (const Accelerator& a : got)
        if (!std::binary_search(expected.begin(), expected.end(), a)) extra.push_back(PrintAccelerator(a));
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << testing::PrintToString(extra);
    // The searches only test membership, so an entry carried twice would pass both; the count
    // catches it.
    EXPECT_EQ(got.size(), expected.size());
}

TEST(MenuResource, ViewerCarriesTheMenuAndTheKeys) {
    // Mapping the program as a data file gives the resource functions what they need without
    // running any of its code.
    HMODULE viewer = LoadLibraryExA(ViewerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(viewer, nullptr) << ViewerPath();
    ExpectTables(viewer);
    // Reached even when an ASSERT fails inside ExpectTables, since that returns only from
    // ExpectTables.
    FreeLibrary(viewer);
}

// The in-process tests drive the main window with these copies.
TEST(MenuResource, TestProgramCarriesTheMenuAndTheKeys) {
    // A null name gives the handle of the running program without adding a reference, so there is
    // nothing to free.
    ExpectTables(GetModuleHandleA(nullptr));
}

}  // namespace
