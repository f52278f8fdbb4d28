/*
 * Supplies the parts of printing that need no printer: the caption text, the arithmetic that fits
 * an image on the page, and a scope guard that stops playback and restarts it.
 */
#include "output/Printing.h"

#include <algorithm>
#include <cstdio>

#include "playback/MovieViewer.h"

std::string PrintCaption(int32_t shot, int32_t frame, double time) {
    char text[96];
    int n;
    if (shot < 0) {
        // The magnitude taken unsigned, so that the most negative shot has one.
        n = std::snprintf(text, sizeof text, "Shot Z%u", 0u - static_cast<uint32_t>(shot));
    } else {
        n = std::snprintf(text, sizeof text, "Shot %d", shot);
    }
    // Each part is appended at n, the length so far. The longest possible numbers still fit in the
    // 96 bytes, so n stays inside the buffer.
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", frame %d", frame);
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", time %g", time);
    return text;
}

PagePlacement PlaceImageOnPage(const PageLayoutInput& page) {
    PagePlacement placed;
    // A caption that measured nothing (or less) leaves no margin.
    const int64_t c = page.CaptionLength > 0 ? std::max(0, page.CaptionWidth / page.CaptionLength) : 0;
    const int64_t th = std::max(0, page.CaptionHeight);
    const int64_t areaWidth = int64_t{page.PageWidth} - 2 * c;
    const int64_t areaHeight = int64_t{page.PageHeight} - 2 * th;
    const int64_t w = page.ImageWidth, h = page.ImageHeight;
    if (areaWidth <= 0 || areaHeight <= 0 || w <= 0 || h <= 0) return placed;

    // With an area of 980 by 760, an image of 300 by 200 gets k = min(3, 3) = 3 and prints as 900
    // by 600. One of 2000 by 1000 gets k = 0 and shrinks to 980 by 490 below.
    const int64_t k = std::min(areaWidth / w, areaHeight / h);
    int64_t dw, dh;
    if (k > 0) {
        dw = k * w;
        dh = k * h;
    } else if (w * areaHeight >= h * areaWidth) {
        // Wider than the area in proportion: the width fills it.
        dw = areaWidth;
        dh = std::max<int64_t>(1, h * areaWidth / w);
    } else {
        dh = areaHeight;
        dw = std::max<int64_t>(1, w * areaHeight / h);
    }
    placed.Scale = static_cast<int32_t>(k);
    placed.Width = static_cast<int32_t>(dw);
    placed.Height = static_cast<int32_t>(dh);
    placed.X = static_cast<int32_t>(c + (areaWidth - dw) / 2);
    placed.Y = static_cast<int32_t>(th + (areaHeight - dh) / 2);
    return placed;
}

// The direction is saved in the initialiser, before the body stops the viewer.
PlaybackHold::PlaybackHold(MovieViewer& viewer) : viewer_(viewer), direction_(viewer.Play) {
    viewer_.StopAndWait();
}

PlaybackHold::~PlaybackHold() {
    // A viewer that was not playing, with direction 0, stays stopped.
    if (direction_ > 0)
        viewer_.TogglePlay();
    else if (direction_ < 0)
        viewer_.PlayBackward();
}
