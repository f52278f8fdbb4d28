// The file information dialog, the printed page and the print command,
// driven in-process through the real main window.
#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "dialogs/FileInfoDialog_win.h"
#include "imaging/BitmapInfo.h"
#include "imaging/PixelMap.h"
#include "playback/FrameMapping.h"
#include "movie/HeaderListing.h"
#include "movie/MovieLoader.h"
#include "output/Printing.h"
#include "output/Printing_win.h"
#include "playback/MovieViewer.h"
#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "base/Settings.h"
#include "shell/Startup.h"

namespace {

// The shared pump; these tests type into dialogs, so keys make their
// characters.
void Pump(DWORD milliseconds = 50) {
    wintest::Pump(milliseconds, true);
}

class PrintFileInfoTest : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(wintest::RegisterViewerClasses());
    }
    void TearDown() override {
        if (MainWindow) {
            DestroyWindow(MainWindow);
            Pump(200);
            MainWindow = nullptr;
        }
        wintest::UnregisterViewerClasses();
        ScratchTest::TearDown();
    }

    // The main window as the program starts it, with `movie` loaded.
    void Start(const std::string& movie) {
        RegistryStore store;
        LoadSettings(ViewerSettings, store);
        ViewerSettings.Rate = 5;  // frames 12.5 ms apart change every 62.5 ms
        CopyText(CommandLineFile, movie.c_str());
        ASSERT_NE(CreateMainWindow(), nullptr);
        ShowWindow(MainWindow, SW_SHOWNORMAL);
        UpdateWindow(MainWindow);
        Pump();
    }

    // A 12-bit raw movie of `frames` frames of width x height pixels in four
    // quadrants of different values, so that a mirrored or misplaced image
    // shows. The frames differ in their brightest quadrant only. A colour
    // movie (`colour` 1 or 2) has a mosaic whose sites differ, so that its
    // colour image is not grey.
    std::string QuadrantMovie(const char* name, uint16_t width, uint16_t height, uint32_t frames, int32_t shot,
                              uint16_t colour = 0) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i) {
            std::vector<uint16_t> samples(size_t{width} * height);
            for (uint16_t y = 0; y < height; ++y)
                for (uint16_t x = 0; x < width; ++x)
                    samples[size_t{y} * width + x] =
                        static_cast<uint16_t>(800 + (y < height / 2 ? 1600 : 0) + (x < width / 2 ? 800 : 0) + 10 * i +
                                              (colour ? (x % 2) * 300 + (y % 2) * 150 : 0));
            records.push_back({0.25 + i * 0.0125, qmvwriter::RawPayload(samples, 12)});
        }
        QmvHeader h = qmvwriter::MakeHeader(width, height, 12);
        h.Shot = shot;
        h.Colour = colour;
        return Write(name, qmvwriter::BuildMovie(h, records));
    }
};

// A white page of the size the device context reports, drawn on in memory.
class MemoryPage {
public:
    MemoryPage() : dc_(CreateCompatibleDC(nullptr)) {
        width = GetDeviceCaps(dc_, HORZRES);
        height = GetDeviceCaps(dc_, VERTRES);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint32_t*>(bits);
        previous_ = SelectObject(dc_, section_);
        if (pixels_) std::fill(pixels_, pixels_ + size_t(width) * height, 0xFFFFFFu);
    }
    ~MemoryPage() {
        SelectObject(dc_, previous_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    bool ok() const { return pixels_ != nullptr && width > 0 && height > 0; }
    // 0x00RRGGBB
    uint32_t At(int x, int y) const {
        GdiFlush();
        return pixels_[size_t(y) * width + x] & 0xFFFFFFu;
    }
    bool Blank() const {
        GdiFlush();
        for (size_t i = 0; i < size_t(width) * height; ++i)
            if ((pixels_[i] & 0xFFFFFFu) != 0xFFFFFFu) return false;
        return true;
    }

    int width = 0, height = 0;

private:
    HDC dc_;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// The colour the display image gives image pixel (x, y), top row first: the
// colour image of a colour movie, else the 8-bit image through the palette.
uint32_t DisplayColour(int x, int y) {
    const QmvHeader& header = TheViewer->Movie().MovieHeader;
    const uint32_t width = header.Width, height = header.Height;
    if (ShowsColourImage(header.Colour)) {
        const uint8_t* p = TheViewer->Rgb[TheViewer->Shown] + (height - 1 - y) * RgbStrideFor(width) + 3 * x;
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    const uint8_t index = TheViewer->Mapped[TheViewer->Shown][(height - 1 - y) * MappedStrideFor(width) + x];
    const uint8_t* entry = MappedInfo.colours + 4 * index;  // blue, green, red, 0
    return uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
}

// ---------------------------------------------------------------- file info

struct FileInfoSeen {
    bool found = false;
    HWND owner = nullptr;
    std::string text;
    LRESULT textBrush = 0, buttonBrush = 0;
    COLORREF background = 0;
} g_seen;

void CALLBACK ReadFileInfo(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA("#32770", "QMV file info");
    if (!box) return;
    KillTimer(nullptr, timer);
    g_seen.found = true;
    g_seen.owner = GetWindow(box, GW_OWNER);
    std::vector<char> text(4096);
    GetDlgItemTextA(box, kFileInfoTextId, text.data(), static_cast<int>(text.size()));
    g_seen.text = text.data();
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkColor(dc, RGB(1, 2, 3));
    g_seen.textBrush = SendMessageA(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(GetDlgItem(box, kFileInfoTextId)));
    g_seen.background = GetBkColor(dc);
    g_seen.buttonBrush = SendMessageA(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(GetDlgItem(box, 1)));
    DeleteDC(dc);
    SendMessageA(box, WM_COMMAND, IDCANCEL, 0);  // Esc
}

TEST_F(PrintFileInfoTest, FileInfoListsTheHeaderOnWhite) {
    Start(QuadrantMovie("info.qmv", 64, 48, 3, 42));
    ASSERT_EQ(FileLoaded, 1);
    g_seen = {};
    SetTimer(nullptr, 0, 50, ReadFileInfo);
    SendMessageA(MainWindow, WM_COMMAND, cmd::FileInfo, 0);  // returns once the dialog is closed
    ASSERT_TRUE(g_seen.found);
    EXPECT_EQ(g_seen.owner, MainWindow);
    EXPECT_EQ(g_seen.text, FormatHeaderListing(TheViewer->Movie().MovieHeader, TheViewer->Movie().MinInterval,
                                               TheViewer->Movie().FrameIndex.Times.data(), "\r\n"));
    EXPECT_NE(g_seen.text.find("\r\nFrame size\t64 x 48\r\nLeft, right pixels\t"), std::string::npos) << g_seen.text;
    EXPECT_NE(g_seen.text.find("\r\nMax frame rate\t80 Hz\r\n"), std::string::npos) << g_seen.text;
    EXPECT_EQ(g_seen.textBrush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(g_seen.background, RGB(255, 255, 255));
    // Other controls keep the dialog's own colours.
    EXPECT_NE(g_seen.buttonBrush, g_seen.textBrush);
    EXPECT_EQ(FindWindowA("#32770", "QMV file info"), nullptr);
}

// Reads an extended dialog template as the resource holds it.
class TemplateReader {
public:
    explicit TemplateReader(const uint8_t* start) : start_(start), p_(start) {}
    template <typename T>
    T Get() {
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    // A name or number field: 0 none, 0xFFFF and a number, or a text.
    std::string NameOrNumber() {
        const uint16_t first = Get<uint16_t>();
        if (first == 0xFFFF) return "#" + std::to_string(Get<uint16_t>());
        std::string text;
        for (uint16_t c = first; c != 0; c = Get<uint16_t>()) text += static_cast<char>(c);
        return text;
    }
    void AlignTo4() { p_ = start_ + ((p_ - start_ + 3) & ~3); }
    void Skip(size_t n) { p_ += n; }

private:
    const uint8_t* start_;
    const uint8_t* p_;
};

TEST_F(PrintFileInfoTest, FileInfoTemplate) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kFileInfoDialogId), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    TemplateReader t(static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))));
    EXPECT_EQ(t.Get<uint16_t>(), 1);  // extended template
    EXPECT_EQ(t.Get<uint16_t>(), 0xFFFF);
    t.Get<uint32_t>();  // help id
    EXPECT_EQ(t.Get<uint32_t>(), 0x400u);
    EXPECT_EQ(t.Get<uint32_t>(), 0x90c820c4u);
    ASSERT_EQ(t.Get<uint16_t>(), 2);
    const int16_t rect[4] = {t.Get<int16_t>(), t.Get<int16_t>(), t.Get<int16_t>(), t.Get<int16_t>()};
    EXPECT_EQ(std::vector<int16_t>(rect, rect + 4), (std::vector<int16_t>{40, 0, 180, 210}));
    EXPECT_EQ(t.NameOrNumber(), "");  // menu
    EXPECT_EQ(t.NameOrNumber(), "");  // class
    EXPECT_EQ(t.NameOrNumber(), "QMV file info");
    EXPECT_EQ(t.Get<uint16_t>(), 10);  // points
    t.Skip(4);                         // weight, italic, character set
    EXPECT_EQ(t.NameOrNumber(), "MS Sans Serif");

    struct Item {
        uint32_t style;
        int16_t x, y, cx, cy;
        uint32_t id;
        const char* kind;
        const char* text;
    } const items[] = {
        {0x508008c4u, 6, 6, 168, 180, 100, "#129", ""},      // an edit control
        {0x50010000u, 66, 192, 36, 12, 1, "#128", "Close"},  // a button
    };
    for (const Item& item : items) {
        t.AlignTo4();
        t.Get<uint32_t>();  // help id
        EXPECT_EQ(t.Get<uint32_t>(), 0u) << item.id;
        EXPECT_EQ(t.Get<uint32_t>(), item.style) << item.id;
        const int16_t r[4] = {t.Get<int16_t>(), t.Get<int16_t>(), t.Get<int16_t>(), t.Get<int16_t>()};
        EXPECT_EQ(std::vector<int16_t>(r, r + 4), (std::vector<int16_t>{item.x, item.y, item.cx, item.cy}));
        EXPECT_EQ(t.Get<uint32_t>(), item.id);
        EXPECT_EQ(t.NameOrNumber(), item.kind) << item.id;
        EXPECT_EQ(t.NameOrNumber(), item.text) << item.id;
        t.Skip(t.Get<uint16_t>());
    }
}

// ---------------------------------------------------------------- the page

// Caption centred at the top; the image enlarged, upright and centred in
// the area below; white around it. A frame wider than the page is shrunk.
TEST_F(PrintFileInfoTest, PageCarriesCaptionAndImage) {
    struct Case {
        uint16_t width, height;
        bool enlarged;
        uint16_t colour;
    } const cases[] = {{64, 48, true, 0}, {3000, 40, false, 0}, {64, 48, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " colour " << c.colour);
        Start(QuadrantMovie("page.qmv", c.width, c.height, 1, -77, c.colour));
        ASSERT_EQ(FileLoaded, 1);
        MemoryPage page;
        ASSERT_TRUE(page.ok());
        DrawFramePage(*TheViewer, page.dc());

        const std::string caption = PrintCaption(-77, 0, 0.25);
        ASSERT_EQ(caption, "Shot Z77, frame 0, time 0.25");
        SIZE extent = {};
        GetTextExtentPoint32A(page.dc(), caption.c_str(), static_cast<int>(caption.size()), &extent);
        PageLayoutInput layout;
        layout.PageWidth = page.width;
        layout.PageHeight = page.height;
        layout.CaptionWidth = extent.cx;
        layout.CaptionHeight = extent.cy;
        layout.CaptionLength = static_cast<int32_t>(caption.size());
        layout.ImageWidth = c.width;
        layout.ImageHeight = c.height;
        const PagePlacement at = PlaceImageOnPage(layout);
        ASSERT_EQ(at.Scale > 1, c.enlarged);
        ASSERT_GT(at.Width, 0);

        // The caption: ink only within its centred extent, in its rows.
        int left = page.width, right = -1;
        for (int y = 0; y < extent.cy; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.At(x, y) != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, 0) << "no caption";
        EXPECT_GE(left, page.width / 2 - extent.cx / 2 - 1);
        EXPECT_LE(right, page.width / 2 + extent.cx / 2 + 1);
        EXPECT_GT(right - left, extent.cx / 2);

        // The image: each quadrant's centre in its display colour.
        const int qx[2] = {c.width / 4, 3 * c.width / 4}, qy[2] = {c.height / 4, 3 * c.height / 4};
        for (int y : qy)
            for (int x : qx) {
                const int px = at.X + static_cast<int>(int64_t{x} * at.Width / c.width);
                const int py = at.Y + static_cast<int>(int64_t{y} * at.Height / c.height);
                EXPECT_EQ(page.At(px, py), DisplayColour(x, y)) << x << "," << y;
            }
        EXPECT_NE(DisplayColour(qx[0], qy[0]), DisplayColour(qx[1], qy[0]));
        EXPECT_NE(DisplayColour(qx[0], qy[0]), DisplayColour(qx[0], qy[1]));
        if (c.colour) {
            // A colour, not a grey the 8-bit image could give as well.
            const uint32_t colour = DisplayColour(qx[0], qy[0]);
            EXPECT_TRUE((colour >> 16) != (colour & 0xFF) || ((colour >> 8) & 0xFF) != (colour & 0xFF)) << colour;
        }
        // White just outside the image on every side.
        const int midX = at.X + at.Width / 2, midY = at.Y + at.Height / 2;
        EXPECT_EQ(page.At(at.X - 1, midY), 0xFFFFFFu);
        EXPECT_EQ(page.At(at.X + at.Width, midY), 0xFFFFFFu);
        EXPECT_EQ(page.At(midX, at.Y - 1), 0xFFFFFFu);
        EXPECT_EQ(page.At(midX, at.Y + at.Height), 0xFFFFFFu);
        EXPECT_NE(page.At(at.X, at.Y), 0xFFFFFFu);
        EXPECT_NE(page.At(at.X + at.Width - 1, at.Y + at.Height - 1), 0xFFFFFFu);

        DestroyWindow(MainWindow);
        Pump(100);
        MainWindow = nullptr;
    }
}

TEST_F(PrintFileInfoTest, NoFrameLeavesThePageBlank) {
    Start("");
    ASSERT_EQ(FileLoaded, 0);
    MemoryPage page;
    ASSERT_TRUE(page.ok());
    DrawFramePage(*TheViewer, page.dc());
    EXPECT_TRUE(page.Blank());
}

// A device context that takes no document gets nothing drawn, and a movie
// that was playing goes on playing.
TEST_F(PrintFileInfoTest, RefusedDocumentPrintsNothingAndPlaybackGoesOn) {
    Start(QuadrantMovie("play.qmv", 64, 48, 5, 42));
    ASSERT_EQ(TheViewer->Play, 1);
    Pump(100);
    MemoryPage page;
    ASSERT_TRUE(page.ok());
    DOCINFOA probe = {sizeof probe, "probe", nullptr, nullptr, 0};
    ASSERT_LE(StartDocA(page.dc(), &probe), 0) << "a memory device context that takes documents";
    PrintFrame(*TheViewer, page.dc(), nullptr);
    EXPECT_TRUE(page.Blank());
    EXPECT_EQ(TheViewer->Play, 1);
}

// ---------------------------------------------------------------- command

// Whatever dialog the printer set-up shows (without any printer the
// system may still show one) is cancelled, as a user would.
int g_dialogsCancelled = 0;
BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
    char kind[16] = {};
    GetClassNameA(window, kind, sizeof kind);
    if (std::strcmp(kind, "#32770") == 0 && IsWindowVisible(window)) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        ++g_dialogsCancelled;
    }
    return TRUE;
}
void CALLBACK CancelDialogs(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

TEST_F(PrintFileInfoTest, PrintCommandWithoutPrinterReturns) {
    Start(QuadrantMovie("print.qmv", 64, 48, 5, 42));
    ASSERT_EQ(TheViewer->Play, 1);
    g_dialogsCancelled = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelDialogs);
    for (int i = 0; i < 2; ++i) {  // the second starts from what the first kept
        const DWORD start = GetTickCount();
        SendMessageA(MainWindow, WM_COMMAND, cmd::Print, 0);
        EXPECT_LT(GetTickCount() - start, 30000u);
    }
    KillTimer(nullptr, timer);
    EXPECT_TRUE(IsWindow(MainWindow));
    EXPECT_EQ(TheViewer->Play, 1);
    // Frames change every 62.5 ms; a busy machine gets a few seconds.
    const int frame = TheViewer->CurFrame;
    for (int i = 0; i < 100 && TheViewer->CurFrame == frame; ++i) Pump(50);
    EXPECT_NE(TheViewer->CurFrame, frame) << "playback stopped";
}

// A PostScript printer of Wine's own driver on the port FILE:, whose
// documents go to the file that StartDoc names; removed again at the end.
class FilePrinter {
public:
    static constexpr const char* kName = "QMV file printer";

    explicit FilePrinter(const std::string& dir) {
        // The driver's description of the printer: one page size, colour.
        const std::string ppd = dir + "qmvfile.ppd";
        std::ofstream(ppd, std::ios::binary) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
                                                "*LanguageVersion: English\n*ModelName: \"QMV file printer\"\n"
                                                "*NickName: \"QMV file printer\"\n*ColorDevice: True\n"
                                                "*DefaultColorSpace: RGB\n*DefaultResolution: 300dpi\n"
                                                "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                                                "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                                                "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n"
                                                "*ImageableArea A4/A4: \"18 36 577 806\"\n"
                                                "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
        DRIVER_INFO_3A driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<char*>(kName);
        driver.pDriverPath = const_cast<char*>("wineps.drv");
        driver.pConfigFile = const_cast<char*>("wineps.drv");
        driver.pDataFile = const_cast<char*>(ppd.c_str());
        driver.pDefaultDataType = const_cast<char*>("RAW");
        if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                                 APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
            return;
        PRINTER_INFO_2A printer = {};
        printer.pPrinterName = const_cast<char*>(kName);
        printer.pDriverName = const_cast<char*>(kName);
        printer.pPortName = const_cast<char*>("FILE:");
        printer.pPrintProcessor = const_cast<char*>("winprint");
        printer.pDatatype = const_cast<char*>("RAW");
        printer.pParameters = printer.pShareName = printer.pSepFile = const_cast<char*>("");
        printer_ = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    }
    ~FilePrinter() {
        if (printer_) {
            DeletePrinter(printer_);
            ClosePrinter(printer_);
        }
        DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(kName));
    }
    bool ok() const { return printer_ != nullptr; }

private:
    HANDLE printer_ = nullptr;
};

// Stands in for the printer set-up dialog: the user picks the file
// printer, ticks "Print to file" and names `output`.
struct PrinterChoice {
    std::string output;
    int shown = 0;
    DWORD flagsAsked = 0;
} g_choice;

BOOL WINAPI ChoosePrinter(PRINTDLGA* request) {
    ++g_choice.shown;
    g_choice.flagsAsked = request->Flags;
    // As the dialog does: the blocks it was given are replaced by others.
    if (request->hDevNames) GlobalFree(request->hDevNames);
    const std::string names[] = {"wineps.drv", FilePrinter::kName, g_choice.output};
    size_t size = sizeof(DEVNAMES);
    for (const std::string& name : names) size += name.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* devNames = static_cast<DEVNAMES*>(GlobalLock(block));
    WORD* offsets[] = {&devNames->wDriverOffset, &devNames->wDeviceOffset, &devNames->wOutputOffset};
    size_t at = sizeof(DEVNAMES);
    for (int i = 0; i < 3; ++i) {
        *offsets[i] = static_cast<WORD>(at);
        std::memcpy(reinterpret_cast<char*>(devNames) + at, names[i].c_str(), names[i].size() + 1);
        at += names[i].size() + 1;
    }
    GlobalUnlock(block);
    request->hDevNames = block;
    request->Flags |= PD_PRINTTOFILE;
    request->hDC = CreateDCA(nullptr, FilePrinter::kName, nullptr, nullptr);
    return request->hDC != nullptr;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "Print to file" with a file named in the dialog writes the document
// there.
TEST_F(PrintFileInfoTest, PrintToFileWritesTheChosenFile) {
    FilePrinter printer(dir_);
    ASSERT_TRUE(printer.ok()) << "no printer of Wine's PostScript driver: " << GetLastError();
    Start(QuadrantMovie("tofile.qmv", 64, 48, 1, 42));
    ASSERT_EQ(FileLoaded, 1);
    const auto previous = PrinterSetupDialog;
    PrinterSetupDialog = ChoosePrinter;
    g_choice = {};
    g_choice.output = dir_ + "shot 42 page.ps";
    // Were the file's name lost, the document would go to the port FILE:,
    // for which the system may ask for a file (that question is cancelled)
    // or write one of that name into the current folder (here the scratch
    // folder).
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    SetCurrentDirectoryA(dir_.c_str());
    g_dialogsCancelled = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelDialogs);
    SendMessageA(MainWindow, WM_COMMAND, cmd::Print, 0);
    KillTimer(nullptr, timer);
    SetCurrentDirectoryA(folder);
    PrinterSetupDialog = previous;

    EXPECT_EQ(g_choice.shown, 1);
    EXPECT_EQ(g_choice.flagsAsked,
              DWORD{PD_PRINTSETUP | PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE});
    EXPECT_EQ(g_dialogsCancelled, 0);
    const std::string page = Slurp(g_choice.output);
    EXPECT_EQ(page.rfind("%!PS-Adobe", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("%%Title: DAZuzer"), std::string::npos);
    EXPECT_NE(page.find("%%Pages: 1"), std::string::npos);
    EXPECT_NE(page.find("image"), std::string::npos) << "no picture on the page";
}

TEST(HelpPageFile, LiesBesideTheProgram) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string page(path);
    page.erase(page.rfind('\\') + 1);
    page += "man\\dazuzer.html";
    EXPECT_NE(GetFileAttributesA(page.c_str()), INVALID_FILE_ATTRIBUTES) << page;
}

}  // namespace
