/*
 * Turns a pane count and an area into pixel boxes, finds the pane under a point, and composes a
 * pane's label text. Cells come from evenly split spans, then are shrunk by the border and cut
 * into label and view. Hit testing works on the boxes that layout returned, and nothing is kept
 * between calls.
 */
#include "display/PaneLayout.h"

#include <algorithm>

#include "display/StatusText.h"

namespace {

// Splits [from, from + length) into `parts` spans, the first ones a pixel
// longer while odd pixels are left.
int32_t SpanStart(int32_t from, int32_t length, int parts, int index) {
    // 7 pixels in 2 parts start at 0 and 4; index 2 gives 7, the far end, so neighbouring cells
    // meet without gap or overlap.
    const int32_t each = length / parts, odd = length % parts;
    return from + each * index + std::min<int32_t>(index, odd);
}

PaneBox Shrunk(PaneBox box, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Left and top are clamped first, since right and bottom are then held against them: a 3-pixel
    // width with borders of 2 collapses to an empty box at 2.
    box.Left = std::min(box.Left + left, box.Right);
    box.Top = std::min(box.Top + top, box.Bottom);
    box.Right = std::max(box.Right - right, box.Left);
    box.Bottom = std::max(box.Bottom - bottom, box.Top);
    return box;
}

}  // namespace

std::vector<PaneRects> LayOutPanes(int count, int32_t width, int32_t height, int32_t labelHeight, int32_t border) {
    count = std::clamp(count, 1, kMostPanes);
    width = std::max(width, 0);
    height = std::max(height, 0);
    labelHeight = std::max(labelHeight, 0);
    border = std::max(border, 0);
    std::vector<PaneRects> panes(static_cast<size_t>(count));
    if (count == 1) {
        const PaneBox all{0, 0, width, height};
        panes[0] = {all, {0, 0, width, 0}, all};
        return panes;
    }
    const int columns = 2, rows = count == 2 ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns, row = i / columns;
        PaneBox cell{SpanStart(0, width, columns, column), SpanStart(0, height, rows, row),
                     SpanStart(0, width, columns, column + 1), SpanStart(0, height, rows, row + 1)};
        const PaneBox inside = Shrunk(cell, border, border, border, border);
        PaneBox label = inside;
        // In a low cell the label takes what height there is and the view is left empty.
        label.Bottom = std::min(inside.Top + labelHeight, inside.Bottom);
        PaneBox view = inside;
        view.Top = label.Bottom;
        panes[static_cast<size_t>(i)] = {cell, label, view};
    }
    return panes;
}

int PaneAt(const std::vector<PaneRects>& panes, int32_t x, int32_t y) {
    for (size_t i = 0; i < panes.size(); ++i)
        if (panes[i].Cell.Contains(x, y)) return static_cast<int>(i);
    return -1;
}

std::string PaneLabelText(int32_t shot, const char (&camera)[64], int32_t frame, std::optional<double> time,
                          TimeMatch::Where where, const std::string& fault) {
    // Drops the leading space that StatusShotText puts before "Shot".
    std::string text = StatusShotText(shot).substr(1);
    std::string name;
    for (char c : camera) {
        if (c == '\0') break;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and turn
        // into spaces.
        name += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    const size_t first = name.find_first_not_of(' ');
    if (first != std::string::npos) {
        name = name.substr(first, name.find_last_not_of(' ') - first + 1);
        text += " | " + name;
    }
    if (frame >= 0) {
        // StatusFrameText and StatusTimeText bring their own leading space.
        text += " | frame" + StatusFrameText(frame);
        if (time) text += " |" + StatusTimeText(time) + " s";
    }
    if (const char* outside = TimeMatchText(where); *outside) text += std::string(" | ") + outside;
    if (!fault.empty()) text += " | " + fault;
    return text;
}
