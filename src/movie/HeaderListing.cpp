/*
 * Turns a movie header into text, one labelled value per line. Line formats each entry and appends
 * it with the caller's line end; Take moves the gathered text out, so it comes last. Some entries
 * appear only when their value passes a test, and the frame rate and a missing exposure are worked
 * out from frame times.
 */
#include "movie/HeaderListing.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

class Listing {
public:
    explicit Listing(const char* eol) : eol_(eol) {}

    // Output beyond 511 characters is cut off. The attribute counts the hidden `this` as argument
    // 1, hence 2 and 3.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text_ += line;
        text_ += eol_;
    }

    std::string Take() { return std::move(text_); }

private:
    // Only the pointer is kept, so the string must outlive the listing.
    const char* eol_;
    std::string text_;
};

// A double truncated to an int; values outside the int range (a frame step
// of a nanosecond, a damaged time) saturate instead of overflowing, and a
// value that is not a number shows as 0.
int TruncateToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

std::string FormatHeaderListing(const QmvHeader& h, double minInterval, const double* times, const char* eol) {
    Listing out(eol);
    // The precision bounds the read, since a full text field has no terminating zero.
    out.Line("Date\t\t%.*s", FieldLength(h.Date), h.Date);
    out.Line("Trigger\t\t%g s", static_cast<double>(h.Trigger));
    out.Line("Num frames\t%u", h.NumFrames);
    if (!CodecIsRaw(h.Codec)) out.Line("File compression\t%.*s", FieldLength(h.Codec), h.Codec);
    out.Line("Lens\t\t%.*s", FieldLength(h.Lens), h.Lens);
    out.Line("Filter\t\t%.*s", FieldLength(h.Filter), h.Filter);
    out.Line("View\t\t%.*s", FieldLength(h.View), h.View);
    out.Line("Camera\t\t%.*s", FieldLength(h.Camera), h.Camera);
    out.Line("Num taps\t\t%hu", h.NumTaps);
    out.Line("Pixel depth\t%hu", h.Depth);
    out.Line("Frame size\t%hu x %hu", h.Width, h.Height);
    if (h.HBin > 1) out.Line("Horz binning\t%hu", h.HBin);
    out.Line("Left, right pixels\t%hu, %hu (leftmost=1)", h.Left, h.Right);
    if (h.VBin > 1) out.Line("Vert binning\t%hu", h.VBin);
    out.Line("Top, bottom pixels\t%hu, %hu (topmost=1)", h.Top, h.Bottom);
    if (h.TapGain[1] != 0)
        out.Line("Gain\t\t%g, %g", static_cast<double>(h.TapGain[0]), static_cast<double>(h.TapGain[1]));
    else
        out.Line("Gain\t\t%g", static_cast<double>(h.TapGain[0]));
    if (h.TapOffset[1] != 0)
        out.Line("Offset\t\t%hu, %hu", h.TapOffset[0], h.TapOffset[1]);
    else
        out.Line("Offset\t\t%hu", h.TapOffset[0]);
    // Adding 0.5 before truncation rounds to the nearest: an interval of 0.0015 s gives 667.17,
    // shown as 667 Hz.
    if (h.NumFrames > 1 && minInterval > 0) out.Line("Max frame rate\t%d Hz", TruncateToInt(1 / minInterval + 0.5));
    if (h.PreExposure != 0 && h.PreExposure != h.Exposure) out.Line("Pre exposure\t%u us", h.PreExposure);
    // Without a stored exposure, the gap between the first two frames stands in, in microseconds:
    // 0.25 s shows as 250000. `times` is read only here.
    if (h.Exposure != 0)
        out.Line("Exposure\t\t%u us", h.Exposure);
    else if (h.NumFrames > 1)
        out.Line("Exposure\t\t%d us", TruncateToInt((times[1] - times[0]) * 1000000));
    if (h.StrobePos != 0) out.Line("Strobe pos\t%u us", h.StrobePos);
    if (h.BoardTemp > 0) out.Line("Board temperature\t%.0f  C", static_cast<double>(h.BoardTemp));
    if (static_cast<double>(h.CcdTemp) > 0.1) out.Line("CCD temperature\t%.0f  K", static_cast<double>(h.CcdTemp));
    return out.Take();
}
