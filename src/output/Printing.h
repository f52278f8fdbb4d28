// Printing the frame on screen: the caption above the image, where the
// image goes on the page, and holding playback while the shown slot is
// printed. The device side is in Printing_win.cpp.
#pragma once

#include <cstdint>
#include <string>

class MovieViewer;

// "Shot 123, frame 17, time 0.0125"; a negative shot shows its magnitude
// after a capital Z ("Shot Z77").
std::string PrintCaption(int32_t shot, int32_t frame, double time);

// The image's rectangle on the page, in device pixels; Width and Height 0
// when no image is placed.
struct PagePlacement {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Scale = 0;  // whole enlargement; 0 when the image had to shrink
};

// What the page holds: its printable size, the caption's measured size and
// character count, and the image size in pixels.
struct PageLayoutInput {
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t CaptionWidth = 0;
    int32_t CaptionHeight = 0;
    int32_t CaptionLength = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
};

// Places the image in the area left free by a margin of one average
// character width left and right and one caption height above and below:
// enlarged by the largest whole factor that fits, centred. An image larger
// than that area is shrunk to fit it, keeping its proportions, instead.
// Nothing is placed when the area or the image is empty.
PagePlacement PlaceImageOnPage(const PageLayoutInput& page);

// Stops playback and waits for the playback thread's end for the lifetime
// of the hold, so that the shown slot, the frame number and the frame stay
// together; then playback resumes in the direction it had.
class PlaybackHold {
public:
    explicit PlaybackHold(MovieViewer& viewer);
    ~PlaybackHold();
    PlaybackHold(const PlaybackHold&) = delete;
    PlaybackHold& operator=(const PlaybackHold&) = delete;

private:
    MovieViewer& viewer_;
    int32_t direction_;  // Play when the hold began
};
