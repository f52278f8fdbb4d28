#include "output/FrameExport.h"

#include "display/BitmapInfo.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "shell/Settings.h"

ShownFrame ShownFrameOf(const MovieViewer& viewer) {
    const int slot = viewer.Shown;
    ShownFrame frame;
    frame.Raw = viewer.Raw[slot];
    frame.Mapped = viewer.Mapped[slot];
    frame.Rgb = viewer.Rgb[slot];
    frame.MappedInfo = &MappedInfo;
    frame.RgbInfo = &RgbInfo;
    frame.Width = MovieHeader.Width;
    frame.Height = MovieHeader.Height;
    frame.Depth = MovieHeader.Depth;
    frame.Colour = MovieHeader.Colour;
    frame.FrameBytes = FrameBytes;
    frame.Shot = ShotNumber;
    frame.Frame = viewer.HasFrame() ? static_cast<int32_t>(viewer.CurFrame) : -1;
    return frame;
}

bool ExportFrame(MovieViewer& viewer, ExportKind kind) {
    const bool played = viewer.Play != 0;
    // The playback thread must have finished its last step before the shown
    // slot is read.
    viewer.StopAndWait();
    const bool written = ExportShownFrame(kind, ShownFrameOf(viewer), ViewerSettings.OutputDir);
    if (written && played) viewer.TogglePlay();
    return written;
}
