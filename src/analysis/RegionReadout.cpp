/*
 * Turns measured numbers into the words shown for them. StatsOfRegion clips the asked region to
 * the frame and measures what is left, and the text functions format statistics, progress and
 * failed frames without reading samples. SourcesNoteText builds on UnreadableFramesText, so a
 * failure reads the same for one movie as for several.
 */
#include "analysis/RegionReadout.h"

#include <algorithm>

#include "analysis/AnalysisText.h"

RegionStats StatsOfRegion(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth, const PixelRect& region) {
    if (!raw) return {};
    const FrameRect inside = ClipRegion(region, width, height);
    // A region wholly off the frame ends here with a count of 0, which RegionShortText turns into
    // "no pixels" instead of a row of zeros.
    if (inside.Empty()) return {};
    return ComputeRegionStats(CropView(FrameView(raw, width, height, depth), inside));
}

std::string RegionStatusText(const PixelRect& region, const RegionStats& stats) {
    return std::to_string(region.width) + " x " + std::to_string(region.height) + " at " + std::to_string(region.x) +
           ", " + std::to_string(region.y) + ":  " + RegionShortText(stats);
}

std::string RegionShortText(const RegionStats& stats) {
    if (stats.pixels == 0) return "no pixels";
    return "mean " + FixedText(stats.mean, 2) + "  sd " + FixedText(stats.std, 2) + "  min " +
           std::to_string(stats.min) + "  max " + std::to_string(stats.max);
}

std::string TraceProgressText(uint32_t done, uint32_t total, bool cancelled) {
    return std::to_string(done) + " of " + std::to_string(total) + (total == 1 ? " frame" : " frames") +
           (cancelled ? ", cancelled" : "");
}

// The wording has three forms: nothing for no failures, a sentence with the reason for one, and a
// list for more.
std::string UnreadableFramesText(const std::vector<TraceFailure>& failures) {
    if (failures.empty()) return "";
    if (failures.size() == 1)
        return "frame " + std::to_string(failures[0].frame) + " could not be read: " + failures[0].reason;
    std::string text = std::to_string(failures.size()) + " frames could not be read: ";
    const size_t named = std::min(failures.size(), kNamedUnreadable);
    // With frames 3, 7 and 9 named and the first two sharing a reason, 3 is written bare, 7 and 9
    // each carry theirs. Testing for the last named frame first forces its reason out and keeps
    // the look at i + 1 inside the list.
    for (size_t i = 0; i < named; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(failures[i].frame);
        // The reason once, after the last of the frames in a row that share it.
        if (i + 1 == named || failures[i + 1].reason != failures[i].reason) text += " (" + failures[i].reason + ")";
    }
    if (failures.size() > named) text += " and " + std::to_string(failures.size() - named) + " more";
    return text;
}

std::string SourcesNoteText(std::span<const TracedSource> sources) {
    std::string text;
    for (const TracedSource& source : sources) {
        std::string part;
        // A movie that was not traced gives that reason alone, even if failures are listed too.
        if (!source.notTraced.empty())
            part = "not traced: " + std::string(source.notTraced);
        else if (!source.failures.empty())
            part = UnreadableFramesText(std::vector<TraceFailure>(source.failures.begin(), source.failures.end()));
        if (part.empty()) continue;
        // The separator depends on the text so far, not on the position, so skipped movies leave
        // no stray "; ".
        if (!text.empty()) text += "; ";
        text += std::string(source.label) + ": " + part;
    }
    return text;
}
