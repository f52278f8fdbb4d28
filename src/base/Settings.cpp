/*
 * Moves the settings record and the window state between memory and a SettingsStore, checking
 * ranges where a setting has one. Loading starts from the defaults, so a missing or refused value
 * leaves its default standing. Both loading and a change of depth end in ApplyLimitInvariant,
 * which brings the intensity limits into agreement with PixelMax. Each pass opens the store, does
 * its work and closes it, and gives up quietly when the store does not open.
 */
#include "base/Settings.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8Text.h"

ViewerSettingsRecord ViewerSettings;
uint32_t ViewMode = kViewModeDefault;

namespace {

// The three steps of the invariant, computed wide so that no step overflows.
void ApplyLimitInvariant(int64_t pixelMax, int64_t imageMax, int64_t imageMin, ViewerSettingsRecord& settings) {
    // The floor comes after the cap and so wins: at depth 1 pixelMax is 1, yet imageMax ends at 7.
    // With pixelMax 255, limits of 4095 and 252 become 255 and 248.
    if (imageMax > pixelMax) imageMax = pixelMax;
    if (imageMax < kNarrowestWindow) imageMax = kNarrowestWindow;
    if (imageMax - imageMin < kNarrowestWindow) imageMin = imageMax - kNarrowestWindow;
    // imageMax is now 7..INT32_MAX; imageMin is at most imageMax - 7.
    imageMin = std::max<int64_t>(imageMin, INT32_MIN);
    settings.ImageMax = static_cast<int32_t>(imageMax);
    settings.ImageMin = static_cast<int32_t>(imageMin);
}

// Reads a 4-byte number; values of any other size are ignored.
bool QueryNumber(SettingsStore& store, const char* name, int32_t& value) {
    int32_t buffer = 0;
    if (store.Query(name, &buffer, sizeof buffer) != sizeof buffer) return false;
    value = buffer;
    return true;
}

void QueryText(SettingsStore& store, const char* name, char (&field)[kTextBytes]) {
    // The spare byte leaves room for a terminator when a stored text fills all 256 bytes without
    // one.
    char buffer[kTextBytes + 1] = {};
    const int got = store.Query(name, buffer, kTextBytes);
    if (got < 0) return;
    buffer[std::min(got, kTextBytes)] = '\0';
    CopyText(field, buffer);  // cut to 255 bytes between two characters
}

void SetNumber(SettingsStore& store, const char* name, int32_t value) {
    store.Set(name, SettingsStore::Type::Binary, &value, sizeof value);
}

}  // namespace

void CopyText(char (&field)[kTextBytes], const char* text) {
    const size_t n = text ? Utf8PrefixLength(text, kTextBytes - 1) : 0;
    std::memcpy(field, text, n);
    std::memset(field + n, 0, kTextBytes - n);
}

void LoadSettings(ViewerSettingsRecord& s, SettingsStore& store) {
    // The defaults are the record's own initial values.
    const ViewerSettingsRecord defaults;
    // The atomic members make the record non-assignable, so the defaults are copied one member at
    // a time; a new setting needs its line here too.
    s.Rate = defaults.Rate.load();
    s.Background = defaults.Background;
    s.Zoom = defaults.Zoom;
    s.PixelMax = defaults.PixelMax;
    s.ImageMax = defaults.ImageMax.load();
    s.ImageMin = defaults.ImageMin.load();
    s.ColMap = defaults.ColMap;
    s.Shrink = defaults.Shrink;
    s.FitWindow = defaults.FitWindow;
    s.KeepSpeed = defaults.KeepSpeed.load();
    std::memcpy(s.ImageFile, defaults.ImageFile, sizeof s.ImageFile);
    std::memcpy(s.OutputDir, defaults.OutputDir, sizeof s.OutputDir);

    if (store.OpenRead()) {
        int32_t v = 0;
        if (QueryNumber(store, "Rate", v) && v >= 0) s.Rate = v;
        if (QueryNumber(store, "Background", v)) s.Background = v;
        // Zoom must be read before Shrink, which is accepted only while s.Zoom is 0.
        if (QueryNumber(store, "Zoom", v) && v >= 0 && v <= kMaxZoom) s.Zoom = v;
        if (QueryNumber(store, "PixelMax", v) && v >= kNarrowestWindow) s.PixelMax = v;
        if (QueryNumber(store, "ImageMax", v) && v >= kNarrowestWindow) s.ImageMax = v;
        if (QueryNumber(store, "ImageMin", v) && v >= 0) s.ImageMin = v;
        if (QueryNumber(store, "ColMap", v) && v >= 0 && v <= 3) s.ColMap = v;
        QueryText(store, "ImageFile", s.ImageFile);
        QueryText(store, "OutputDir", s.OutputDir);
        // A shrunk scale is saved with Zoom 0; a Zoom of another step was
        // set since, by a build that knows only the sixteen steps.
        if (QueryNumber(store, "Shrink", v) && v >= 1 && v <= kMaxShrink && s.Zoom == 0) s.Shrink = v;
        if (QueryNumber(store, "FitWindow", v) && (v == 0 || v == 1)) s.FitWindow = v;
        if (QueryNumber(store, "KeepSpeed", v) && (v == 0 || v == 1)) s.KeepSpeed = v;
        store.Close();
    }
    // Runs even when the store did not open; numbers that are valid one by one can still clash
    // together.
    ApplyLimitInvariant(s.PixelMax, s.ImageMax, s.ImageMin, s);
}

void SaveSettings(const ViewerSettingsRecord& s, SettingsStore& store) {
    if (!store.OpenWrite()) return;
    SetNumber(store, "Rate", s.Rate);
    SetNumber(store, "Background", s.Background);
    SetNumber(store, "Zoom", s.Zoom);
    SetNumber(store, "PixelMax", s.PixelMax);
    SetNumber(store, "ImageMax", s.ImageMax);
    SetNumber(store, "ImageMin", s.ImageMin);
    SetNumber(store, "ColMap", s.ColMap);
    // Whole fields are written, zero padding included, which matches the 256 bytes QueryText can
    // take.
    store.Set("ImageFile", SettingsStore::Type::String, s.ImageFile, kTextBytes);
    store.Set("OutputDir", SettingsStore::Type::String, s.OutputDir, kTextBytes);
    SetNumber(store, "Shrink", s.Shrink);
    SetNumber(store, "FitWindow", s.FitWindow);
    SetNumber(store, "KeepSpeed", s.KeepSpeed);
    store.Close();
}

void LoadWindowState(WindowRect& rect, uint32_t& viewMode, SettingsStore& store) {
    rect = WindowRect{};
    viewMode = kViewModeDefault;
    if (!store.OpenRead()) return;
    int32_t r[4];
    // Taken only as a full 16 bytes; otherwise the rectangle stays all zero.
    if (store.Query("Window", r, sizeof r) == sizeof r) rect = WindowRect{r[0], r[1], r[2], r[3]};
    int32_t mode = 0;
    if (QueryNumber(store, "ViewMode", mode)) viewMode = static_cast<uint32_t>(mode);
    store.Close();
}

void SaveWindowState(const WindowRect& rect, uint32_t viewMode, SettingsStore& store) {
    if (!store.OpenWrite()) return;
    // While maximised the stored rectangle is left alone, so the last one from a normal window
    // survives.
    if (!(viewMode & kViewMaximised)) {
        const int32_t r[4] = {rect.Left, rect.Top, rect.Width, rect.Height};
        store.Set("Window", SettingsStore::Type::Binary, r, sizeof r);
    }
    SetNumber(store, "ViewMode", static_cast<int32_t>(viewMode));
    store.Close();
}

uint32_t ViewModeForExit(uint32_t viewMode, bool maximised) {
    // With maximised false, 0x10F becomes 0x0F, so a stale maximised bit is not saved.
    return maximised ? (viewMode | kViewMaximised) : (viewMode & 0xFF);
}

void RescaleIntensityLimits(unsigned depth, ViewerSettingsRecord& s) {
    // The loader refuses depths outside 1..16; anything else that reaches
    // here is brought into that range rather than shifting out of range.
    depth = std::clamp(depth, 1u, 16u);
    const int64_t newMax = (int64_t{1} << depth) - 1;
    int64_t imageMax = s.ImageMax;
    int64_t imageMin = s.ImageMin;
    // An old PixelMax that is not positive gives no scale; the limits are then
    // only clamped to the new range.
    if (s.PixelMax > 0) {
        // The old PixelMax is the divisor, so this must precede its overwrite below. From depth 8
        // to 12, limits of 200 and 50 become 200 * 4095 / 255 = 3211 and 802, fractions dropped;
        // the 64-bit products cannot overflow.
        imageMax = imageMax * newMax / s.PixelMax;
        imageMin = imageMin * newMax / s.PixelMax;
    }
    s.PixelMax = static_cast<int32_t>(newMax);
    ApplyLimitInvariant(newMax, imageMax, imageMin, s);
}

// The limits are copied without ApplyLimitInvariant and so are only as consistent as those in
// from. The two records must be distinct, since memcpy forbids overlap.
void CopyPaneSettings(const ViewerSettingsRecord& from, ViewerSettingsRecord& to) {
    to.Zoom = from.Zoom;
    to.Shrink = from.Shrink;
    to.FitWindow = from.FitWindow;
    to.PixelMax = from.PixelMax;
    to.ImageMax = from.ImageMax.load();
    to.ImageMin = from.ImageMin.load();
    to.ColMap = from.ColMap;
    std::memcpy(to.ImageFile, from.ImageFile, sizeof to.ImageFile);
}
