// The region and the line a user draws on the image, and their editing with
// the mouse: a drag draws a new one, a handle (a corner of the region, an
// end of the line) resizes it, a grip on it moves it. Positions are image
// pixels, found for client points with the image view's own rule
// (ViewGeometry), and always lie inside the frame. Each movie size keeps its
// own region and line while the viewer runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "analysis/LineProfile.h"
#include "analysis/RegionStats.h"
#include "display/ViewGeometry.h"

class MovieViewer;

enum class AnalysisTool : int32_t { Pointer = 0, Rectangle = 1, Line = 2 };

struct ImageShapes {
    std::optional<PixelRect> Region;
    std::optional<PixelLine> Line;
    bool operator==(const ImageShapes&) const = default;
};

// The smallest region holding both pixels, whichever corner each is.
PixelRect RegionBetween(ImagePoint a, ImagePoint b);

// The part of `region` inside a frame of `width` x `height` (ClipRegion);
// none when no pixel of it is inside.
std::optional<PixelRect> ClipToFrame(const PixelRect& region, int32_t width, int32_t height);

// `line` with both ends moved into a frame of `width` x `height` (each
// coordinate clamped); none for a frame without pixels.
std::optional<PixelLine> ClampLine(const PixelLine& line, int32_t width, int32_t height);

// Where a shape lies in the view's client area for the current layout.
struct ClientRect {
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom just past the region's last pixels
};
struct ClientPoint {
    int64_t X = 0, Y = 0;
};
ClientRect RegionInClient(const MovieViewer& viewer, ViewZoom zoom, const PixelRect& region);
// The middle of a pixel in the client area.
ClientPoint PixelCentreInClient(const MovieViewer& viewer, ViewZoom zoom, ImagePoint pixel);

// How far from a handle or a line, in client pixels, a press still takes it.
inline constexpr int32_t kGripReach = 4;

// What a drag with the left button does, decided when the button goes down.
enum class Grip {
    Pan,           // the image view's own drag: the picture moves
    NewRegion,     // draws a region from the pixel pressed
    NewLine,       // draws a line from the pixel pressed
    RegionCorner,  // one corner follows the mouse, the opposite one stays
    RegionMove,
    LineEnd,  // one end follows the mouse, the other stays
    LineMove,
};

// The modifier keys held when the button went down.
struct PressKeys {
    bool Shift = false;
    bool Control = false;
};

class ShapeEditor {
public:
    // The shapes of the movie size now shown.
    const ImageShapes& Shapes() const { return shapes_; }

    // The left button went down at client point (mx, my). Shift draws a
    // region and Ctrl+Shift a line whatever the tool; otherwise a handle
    // under the mouse resizes, a grip moves (inside the region with the
    // rectangle tool, on its border with the pointer; along the line with
    // the line tool or the pointer), and elsewhere the rectangle and line
    // tools draw anew while the pointer pans. A new shape starts as the one
    // pixel pressed. Pan leaves the shapes as they are.
    Grip Press(const MovieViewer& viewer, ViewZoom zoom, AnalysisTool tool, PressKeys keys, int32_t mx, int32_t my);

    // The mouse moved to (mx, my) during the drag; true when a shape changed.
    bool Drag(const MovieViewer& viewer, ViewZoom zoom, int32_t mx, int32_t my);

    // The drag ended (button up, capture lost): the shapes stay as dragged.
    void EndDrag() { dragging_ = false; }
    bool Dragging() const { return dragging_; }

    // Esc: the region and the line go; true when there was one.
    bool Clear();

    // A movie of `width` x `height` is shown: the shapes drawn for the size
    // shown so far are kept for it, and those kept for this size (clipped)
    // come back. Any drag ends.
    void ShowSize(int32_t width, int32_t height);

    // Sets the shapes directly (clipped to the size shown).
    void SetShapes(const ImageShapes& shapes);

private:
    ImageShapes shapes_;
    std::pair<int32_t, int32_t> size_{0, 0};
    std::map<std::pair<int32_t, int32_t>, ImageShapes> kept_;
    bool dragging_ = false;
    Grip grip_ = Grip::Pan;
    ImagePoint from_;        // pixel where the drag began
    ImagePoint anchor_;      // the corner or end that stays
    int lineEnd_ = 0;        // the end of the line that follows the mouse: 0 start, 1 end
    ImageShapes original_;   // the shapes when the drag began
};
