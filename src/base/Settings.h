// The viewer's persistent settings: the one settings record, the window
// state kept beside it, their defaults and validity rules, and the rule that
// rescales the intensity window when a movie of another depth is loaded.
// Storage is behind SettingsStore so that the rules run without a registry.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int kTextBytes = 256;  // paths and texts hold at most 255 characters

struct ViewerSettingsRecord {
    // Rate, ImageMax and ImageMin are also read by the playback thread.
    std::atomic<int32_t> Rate{100};      // playback slow-down factor
    int32_t Background = 0x808000;       // 0x00BBGGRR colour of the image view
    int32_t Zoom = 0;                    // zoom step 0..15
    int32_t PixelMax = 255;              // 2^Depth - 1 of the current (or last) movie
    std::atomic<int32_t> ImageMax{255};  // raw value at the top of the display range
    std::atomic<int32_t> ImageMin{0};    // raw value at the bottom of the display range
    int32_t ColMap = 0;                  // bit 0: colour map on; bit 1: DUV instead of Energy
    char ImageFile[kTextBytes] = {};     // movie currently or last loaded
    char OutputDir[kTextBytes] = {};     // export folder
    // Kept beside the nine above, in values of their own that a build
    // without them never reads: Zoom stays one of its sixteen steps.
    int32_t Shrink = 1;     // 2..64: the view shows 1:Shrink (Zoom is then 0); 1: Zoom applies
    int32_t FitWindow = 0;  // 1: the scale follows the view's size so that the frame shows whole
    // 1: playback steps over frames it cannot show in time, to keep Rate
    // (read by the playback thread at every step); 0: it shows every frame.
    std::atomic<int32_t> KeepSpeed{0};
};

// The largest zoom step and the smallest scale, 1:kMaxShrink, that Zoom
// and Shrink may hold.
inline constexpr int32_t kMaxZoom = 15;
inline constexpr int32_t kMaxShrink = 64;

// The narrowest intensity window, ImageMax - ImageMin, in raw units.
inline constexpr int32_t kNarrowestWindow = 7;

// The one settings record of the process.
extern ViewerSettingsRecord ViewerSettings;

// ViewMode bits.
inline constexpr uint32_t kViewMenu = 0x1;
inline constexpr uint32_t kViewToolbar = 0x2;
inline constexpr uint32_t kViewStatus = 0x4;
// Set while the timeline band is shown (with the tool bar). Clear in the
// default and in every ViewMode stored before the timeline existed, which
// therefore start with the same bars and the same view as they always did;
// the other bits keep their meaning.
inline constexpr uint32_t kViewTimeline = 0x8;
inline constexpr uint32_t kViewMaximised = 0x100;
inline constexpr uint32_t kViewModeDefault = 7;

extern uint32_t ViewMode;

// Outer rectangle of the main window: left, top, width, height.
struct WindowRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Where the settings live between runs: the registry in the program, memory
// in tests and in the command-line tool. A reading pass is OpenRead, Query...,
// Close; a writing pass OpenWrite, Set..., Close.
class SettingsStore {
public:
    enum class Type { Binary, String };
    virtual ~SettingsStore() = default;
    virtual bool OpenRead() = 0;
    // Copies the value's data into buffer when they fit `capacity` bytes;
    // returns the number of bytes stored, or -1 when the value is missing or
    // larger than the buffer.
    virtual int Query(const char* name, void* buffer, int capacity) = 0;
    virtual bool OpenWrite() = 0;
    virtual void Set(const char* name, Type type, const void* data, int size) = 0;
    virtual void Close() = 0;
};

// Resets the record to its defaults, reads what the store holds and applies
// the invariant of the intensity limits.
void LoadSettings(ViewerSettingsRecord& settings, SettingsStore& store);
void SaveSettings(const ViewerSettingsRecord& settings, SettingsStore& store);

void LoadWindowState(WindowRect& rect, uint32_t& viewMode, SettingsStore& store);
void SaveWindowState(const WindowRect& rect, uint32_t viewMode, SettingsStore& store);

// ViewMode as it is saved at exit: with bit 0x100 when the window is
// maximised, otherwise only its low 8 bits.
uint32_t ViewModeForExit(uint32_t viewMode, bool maximised);

// Copies what each of several movies side by side keeps of its own (the
// scale, the intensity limits, the colour map and the movie's path) from
// one record to another; the rest (rate, background, folder, speed rule)
// is the process's.
void CopyPaneSettings(const ViewerSettingsRecord& from, ViewerSettingsRecord& to);

// Rescales PixelMax, ImageMax and ImageMin to a movie of `depth` bits.
void RescaleIntensityLimits(unsigned depth, ViewerSettingsRecord& settings);

// Copies at most 255 bytes of `text` into a 256-byte field, always
// NUL-terminated, cutting a longer text between two UTF-8 characters; the
// rest of the field is cleared.
void CopyText(char (&field)[kTextBytes], const char* text);
