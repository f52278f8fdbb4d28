/*
 * Joins the viewer to the frame writers: it gathers image pointers and geometry into a ShownFrame,
 * without copying pixels, and exports the slot on screen. Because those pointers lead straight
 * into the viewer's buffers, ExportFrame stops playback and waits before it builds the ShownFrame.
 */
#include "output/FrameExport.h"

#include "base/Settings.h"
#include "imaging/BitmapInfo.h"
#include "playback/MovieViewer.h"

ShownFrame MovieFrame(const QmvHeader& header, uint32_t frameBytes, int32_t shot, const BitmapInfo* mappedInfo,
                      const BitmapInfo* rgbInfo, const uint8_t* raw, const uint8_t* mapped, const uint8_t* rgb,
                      int32_t index) {
    ShownFrame frame;
    frame.Raw = raw;
    frame.Mapped = mapped;
    frame.Rgb = rgb;
    frame.MappedInfo = mappedInfo;
    frame.RgbInfo = rgbInfo;
    frame.Width = header.Width;
    frame.Height = header.Height;
    frame.Depth = header.Depth;
    frame.Colour = header.Colour;
    frame.FrameBytes = frameBytes;
    frame.Shot = shot;
    frame.Frame = index;
    return frame;
}

ShownFrame ShownFrameOf(const MovieViewer& viewer) {
    const int slot = viewer.Shown;
    const QmvMovie& movie = viewer.Movie();
    // With no frame shown the index becomes -1, which CanExport refuses, so leftover slot contents
    // are not written.
    return MovieFrame(movie.MovieHeader, movie.FrameBytes, movie.ShotNumber, &MappedInfo, &RgbInfo, viewer.Raw[slot],
                      viewer.Mapped[slot], viewer.Rgb[slot],
                      viewer.HasFrame() ? static_cast<int32_t>(viewer.CurFrame) : -1);
}

bool ExportFrame(MovieViewer& viewer, ExportKind kind, std::string* note) {
    // Taken before the stop, since it decides whether playback resumes.
    const bool played = viewer.Play != 0;
    // The playback thread must have finished its last step before the shown
    // slot is read.
    viewer.StopAndWait();
    std::string path;
    const bool written = ExportShownFrame(kind, ShownFrameOf(viewer), ViewerSettings.OutputDir, &path);
    if (note) {
        // The frame's fault comes first: it tells the user more than a path could.
        if (viewer.FrameUnreadable)
            *note = viewer.FrameFaultText();
        else if (path.empty())
            note->clear();
        else
            *note = (written ? "wrote " : "can't write ") + path;
    }
    if (written && played) viewer.TogglePlay();
    return written;
}
