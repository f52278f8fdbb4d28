/*
 * Holds the region and the line in image pixels and turns mouse input in client coordinates into
 * changes of them. Press decides what was gripped and records the starting state, Drag works out
 * the shape from that state and the present pixel, and the shapes stay inside the image
 * throughout. The free functions convert between image and client coordinates for both the hit
 * tests and the painting. ShowSize keeps a set of shapes for each image size and must come before
 * SetShapes, which clips to that size.
 */
#include "analysis/ImageShapes.h"

#include <algorithm>
#include <cmath>

#include "playback/MovieViewer.h"

// Both points belong to the region, in whatever order they come: (5,7) and (2,9) give x 2, y 7,
// width 4, height 3. Equal points give a single pixel.
PixelRect RegionBetween(ImagePoint a, ImagePoint b) {
    const int32_t left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    return {left, top, std::max(a.X, b.X) - left + 1, std::max(a.Y, b.Y) - top + 1};
}

std::optional<PixelRect> ClipToFrame(const PixelRect& region, int32_t width, int32_t height) {
    // Tested before the casts, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0) return std::nullopt;
    const FrameRect inside = ClipRegion(region, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (inside.Empty()) return std::nullopt;
    return PixelRect{static_cast<int32_t>(inside.x), static_cast<int32_t>(inside.y), static_cast<int32_t>(inside.width),
                     static_cast<int32_t>(inside.height)};
}

// Moves each end to the nearest pixel of the frame by itself, so the slope can change and a line
// wholly outside still yields one: 700,0 to 800,0 in a frame 640 wide becomes the single pixel
// 639,0.
std::optional<PixelLine> ClampLine(const PixelLine& line, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return PixelLine{std::clamp(line.x0, 0, width - 1), std::clamp(line.y0, 0, height - 1),
                     std::clamp(line.x1, 0, width - 1), std::clamp(line.y1, 0, height - 1)};
}

ClientRect RegionInClient(const MovieViewer& viewer, ViewZoom zoom, const PixelRect& region) {
    // Right and bottom are the edges of the first column and row after the region; the sums are
    // made in 64 bits so that they cannot overflow.
    return {ClientXOfColumn(viewer, region.x, zoom), ClientYOfRow(viewer, region.y, zoom),
            ClientXOfColumn(viewer, int64_t{region.x} + region.width, zoom),
            ClientYOfRow(viewer, int64_t{region.y} + region.height, zoom)};
}

ClientPoint PixelCentreInClient(const MovieViewer& viewer, ViewZoom zoom, ImagePoint pixel) {
    // The middle between a pixel's own edge and the next pixel's: edges at 30 and 34 give 32.
    return {(ClientXOfColumn(viewer, pixel.X, zoom) + ClientXOfColumn(viewer, int64_t{pixel.X} + 1, zoom)) / 2,
            (ClientYOfRow(viewer, pixel.Y, zoom) + ClientYOfRow(viewer, int64_t{pixel.Y} + 1, zoom)) / 2};
}

namespace {

// The reach is a square around the point, not a circle.
bool Near(ClientPoint p, int64_t x, int64_t y) {
    return std::llabs(p.X - x) <= kGripReach && std::llabs(p.Y - y) <= kGripReach;
}

double DistanceToSegment(ClientPoint a, ClientPoint b, double x, double y) {
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    // `t` is the place of the nearest point along the segment, held to 0 to 1 so that beyond an
    // end the distance is to that end. A line of one point has no direction and keeps t = 0.
    if (length2 > 0) t = std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / length2, 0.0, 1.0);
    return std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy));
}

// The corners of a region's outline in the client area, clockwise from the
// top left, and the pixel of the region at each.
void Corners(const ClientRect& r, const PixelRect& region, ClientPoint at[4], ImagePoint pixel[4]) {
    at[0] = {r.Left, r.Top};
    at[1] = {r.Right, r.Top};
    at[2] = {r.Right, r.Bottom};
    at[3] = {r.Left, r.Bottom};
    const int32_t right = region.x + region.width - 1, bottom = region.y + region.height - 1;
    pixel[0] = {region.x, region.y};
    pixel[1] = {right, region.y};
    pixel[2] = {right, bottom};
    pixel[3] = {region.x, bottom};
}

// `value` moved by `delta` but kept so that `low + delta .. high + delta`
// stays within 0 .. limit - 1.
int32_t ShiftWithin(int32_t delta, int32_t low, int32_t high, int32_t limit) {
    // A span from 10 to 29 in a limit of 100 can move by -10 to 70. The span must already lie
    // within the limit, or the bounds of the clamp would be reversed.
    return std::clamp(delta, -low, limit - 1 - high);
}

}  // namespace

// Shift and Control together start a line and Shift alone a region, whatever lies under the mouse.
// Otherwise the first match wins: an end of the line, its body, a corner of the region, the region
// itself, then a new shape if the tool draws one. Grip::Pan means that nothing matched, and no
// drag starts.
Grip ShapeEditor::Press(const MovieViewer& viewer, ViewZoom zoom, AnalysisTool tool, PressKeys keys, int32_t mx,
                        int32_t my) {
    dragging_ = false;
    grip_ = Grip::Pan;
    if (viewer.ImageWidth <= 0 || viewer.ImageHeight <= 0) return grip_;
    const ImagePoint pixel = NearestPixelAt(viewer, mx, my, zoom);
    // Drag moves shapes from this copy and this pixel, not from the last mouse position.
    original_ = shapes_;
    from_ = pixel;
    lineEnd_ = 0;

    if (keys.Shift && keys.Control) {
        grip_ = Grip::NewLine;
    } else if (keys.Shift) {
        grip_ = Grip::NewRegion;
    } else {
        // Handles first: an end of the line, then a corner of the region.
        if (shapes_.Line) {
            const PixelLine& l = *shapes_.Line;
            const ClientPoint a = PixelCentreInClient(viewer, zoom, {l.x0, l.y0});
            const ClientPoint b = PixelCentreInClient(viewer, zoom, {l.x1, l.y1});
            if (Near(b, mx, my) || Near(a, mx, my)) {
                grip_ = Grip::LineEnd;
                // The second end is preferred when both are in reach. The end not gripped becomes
                // the anchor, which stays put.
                lineEnd_ = Near(b, mx, my) ? 1 : 0;
                anchor_ = lineEnd_ == 1 ? ImagePoint{l.x0, l.y0} : ImagePoint{l.x1, l.y1};
            } else if (tool != AnalysisTool::Rectangle && DistanceToSegment(a, b, mx, my) <= kGripReach) {
                grip_ = Grip::LineMove;
            }
        }
        if (grip_ == Grip::Pan && shapes_.Region) {
            const ClientRect r = RegionInClient(viewer, zoom, *shapes_.Region);
            ClientPoint at[4];
            ImagePoint corner[4];
            Corners(r, *shapes_.Region, at, corner);
            for (int i = 0; i < 4 && grip_ == Grip::Pan; ++i) {
                if (Near(at[i], mx, my)) {
                    grip_ = Grip::RegionCorner;
                    // The corner diagonally opposite stays fixed: gripping the top left (0)
                    // anchors the bottom right (2).
                    anchor_ = corner[(i + 2) % 4];
                }
            }
            if (grip_ == Grip::Pan && tool != AnalysisTool::Line) {
                const bool inside = mx >= r.Left && mx < r.Right && my >= r.Top && my < r.Bottom;
                const bool withinReach = mx >= r.Left - kGripReach && mx <= r.Right + kGripReach &&
                                         my >= r.Top - kGripReach && my <= r.Bottom + kGripReach;
                const bool deepInside = mx > r.Left + kGripReach && mx < r.Right - kGripReach &&
                                        my > r.Top + kGripReach && my < r.Bottom - kGripReach;
                // The rectangle tool moves the region from anywhere inside it. The pointer does so
                // just from a band around the outline, so that a press deeper inside still pans; a
                // region too small to have such an inside can be gripped all over.
                if (tool == AnalysisTool::Rectangle ? inside : withinReach && !deepInside) grip_ = Grip::RegionMove;
            }
        }
        if (grip_ == Grip::Pan && tool == AnalysisTool::Rectangle) grip_ = Grip::NewRegion;
        if (grip_ == Grip::Pan && tool == AnalysisTool::Line) grip_ = Grip::NewLine;
    }

    // A new shape starts as the one pixel pressed, replacing the former one even if no drag
    // follows.
    if (grip_ == Grip::NewRegion) shapes_.Region = PixelRect{pixel.X, pixel.Y, 1, 1};
    if (grip_ == Grip::NewLine) {
        shapes_.Line = PixelLine{pixel.X, pixel.Y, pixel.X, pixel.Y};
        anchor_ = pixel;
        lineEnd_ = 1;
    }
    if (grip_ == Grip::NewRegion) anchor_ = pixel;
    dragging_ = grip_ != Grip::Pan;
    return grip_;
}

// True when the shape differs from before this call, which tells the caller whether anything has
// to be redrawn.
bool ShapeEditor::Drag(const MovieViewer& viewer, ViewZoom zoom, int32_t mx, int32_t my) {
    if (!dragging_ || viewer.ImageWidth <= 0 || viewer.ImageHeight <= 0) return false;
    const ImagePoint pixel = NearestPixelAt(viewer, mx, my, zoom);
    const ImageShapes before = shapes_;
    switch (grip_) {
        case Grip::NewRegion:
        case Grip::RegionCorner:
            // The corner may be dragged past the anchor; RegionBetween puts the sides in order
            // again.
            shapes_.Region = RegionBetween(anchor_, pixel);
            break;
        case Grip::NewLine:
        case Grip::LineEnd:
            // The anchor keeps its place as start or end, so dragging either end does not reverse
            // the line's direction.
            shapes_.Line = lineEnd_ == 1 ? PixelLine{anchor_.X, anchor_.Y, pixel.X, pixel.Y}
                                         : PixelLine{pixel.X, pixel.Y, anchor_.X, anchor_.Y};
            break;
        case Grip::RegionMove: {
            if (!original_.Region) break;
            PixelRect r = *original_.Region;
            // The whole shift is limited, not the edges one by one, so the region keeps its size
            // at the border. Starting from the original each time lets it come back under the
            // mouse after the mouse has been outside.
            r.x += ShiftWithin(pixel.X - from_.X, r.x, r.x + r.width - 1, viewer.ImageWidth);
            r.y += ShiftWithin(pixel.Y - from_.Y, r.y, r.y + r.height - 1, viewer.ImageHeight);
            shapes_.Region = r;
            break;
        }
        case Grip::LineMove: {
            if (!original_.Line) break;
            PixelLine l = *original_.Line;
            // One shift for both ends, limited by the outermost of them, keeps the line's length
            // and slope.
            const int32_t dx =
                ShiftWithin(pixel.X - from_.X, std::min(l.x0, l.x1), std::max(l.x0, l.x1), viewer.ImageWidth);
            const int32_t dy =
                ShiftWithin(pixel.Y - from_.Y, std::min(l.y0, l.y1), std::max(l.y0, l.y1), viewer.ImageHeight);
            shapes_.Line = PixelLine{l.x0 + dx, l.y0 + dy, l.x1 + dx, l.y1 + dy};
            break;
        }
        case Grip::Pan:
            break;
    }
    return !(shapes_ == before);
}

bool ShapeEditor::Clear() {
    dragging_ = false;
    if (!shapes_.Region && !shapes_.Line) return false;
    shapes_ = {};
    return true;
}

void ShapeEditor::ShowSize(int32_t width, int32_t height) {
    dragging_ = false;
    const std::pair<int32_t, int32_t> size{width, height};
    if (size == size_) return;
    // The shapes are stored under the size being left. With none drawn the entry is erased, so
    // that cleared shapes do not return with that size.
    if (shapes_.Region || shapes_.Line)
        kept_[size_] = shapes_;
    else
        kept_.erase(size_);
    size_ = size;
    shapes_ = {};
    // Follows the change of size_, because SetShapes clips to it.
    if (const auto found = kept_.find(size); found != kept_.end()) SetShapes(found->second);
}

// A region wholly outside the image is dropped, while a line is always moved inside. `shapes` must
// not refer to shapes_ itself, which is emptied first.
void ShapeEditor::SetShapes(const ImageShapes& shapes) {
    shapes_ = {};
    if (shapes.Region) shapes_.Region = ClipToFrame(*shapes.Region, size_.first, size_.second);
    if (shapes.Line) shapes_.Line = ClampLine(*shapes.Line, size_.first, size_.second);
}
