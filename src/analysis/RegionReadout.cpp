#include "analysis/RegionReadout.h"

#include "analysis/AnalysisText.h"

RegionStats StatsOfRegion(const uint8_t* raw, uint32_t width, uint32_t height, uint16_t depth, const PixelRect& region) {
    if (!raw) return {};
    const FrameRect inside = ClipRegion(region, width, height);
    if (inside.Empty()) return {};
    return ComputeRegionStats(CropView(FrameView(raw, width, height, depth), inside));
}

std::string RegionStatusText(const PixelRect& region, const RegionStats& stats) {
    std::string text = std::to_string(region.width) + " x " + std::to_string(region.height) + " at " +
                       std::to_string(region.x) + ", " + std::to_string(region.y) + ":";
    if (stats.pixels == 0) return text + "  no pixels";
    return text + "  mean " + FixedText(stats.mean, 2) + "  sd " + FixedText(stats.std, 2) + "  min " +
           std::to_string(stats.min) + "  max " + std::to_string(stats.max);
}
