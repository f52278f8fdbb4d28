#include "playback/MovieViewer.h"

#include <cstring>
#include <new>

#include "base/FrameProfile.h"
#include "base/GrowBuffer.h"
#include "base/Session.h"
#include "base/Settings.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "movie/BlockCache.h"
#include "movie/FrameReader.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "playback/FrameMapping.h"
#include "playback/FramePrefetch.h"
#include "playback/SlotReader.h"

MovieViewer* TheViewer = nullptr;

const QmvMovie& ShownMovie() {
    return TheViewer ? TheViewer->Movie() : MovieViewer::kNoMovie;
}

int StepTarget(int current, int delta, int count) {
    const int64_t target = int64_t{current} + delta;
    if (target >= count) return 0;
    if (target < 0) return count - 1;
    return static_cast<int>(target);
}

namespace {
// Viewers alive: the first one sets the process's image descriptions up;
// a viewer made beside it (another pane) leaves them to the one on screen.
std::atomic<int> LiveViewers{0};
}  // namespace

MovieViewer::MovieViewer(ViewerHost& host) : host_(host) {
    if (LiveViewers++ == 0) {
        InitBitmapInfos();
        LoadColourMap(FileLoaded != 0, Movie().MovieHeader.Colour, ViewerSettings.ColMap);
    }
}

MovieViewer::~MovieViewer() {
    StopAndWait();
    host_.DeleteBitmaps();
    --LiveViewers;
}

void MovieViewer::StopAndWait() {
    StopPlay();
    host_.WaitForPlaybackEnd();
}

void MovieViewer::SetupMovie(SharedMovie movie) {
    StopAndWait();
    movie_ = std::move(movie);
    loaded_ = true;
    const QmvMovie& m = Movie();
    host_.DeleteBitmaps();
    // The blocks the previous movie's frames were decoded in need not fit
    // this one's.
    DecoderBlocks().Trim();
    // Nothing of the previous movie stays on screen: its picture, its frame
    // in the read-outs, or its pixel under the cursor. Before the layout, so
    // that the cursor read-out there finds no frame.
    ShowNoFrame();

    Codec = m.Codec;
    if (Codec != CodecKind::Raw) {
        DecoderFormat = DecoderFormatFor(Codec);
        DecoderThreads = FixedDecoderThreads > 0 ? FixedDecoderThreads
                                                 : ViewerDecoderThreads(m.MovieHeader.Width, m.MovieHeader.Height);
    }

    const uint32_t width = m.MovieHeader.Width, height = m.MovieHeader.Height;
    if (static_cast<int32_t>(width) != ImageWidth || static_cast<int32_t>(height) != ImageHeight) {
        ImageWidth = static_cast<int32_t>(width);
        ImageHeight = static_cast<int32_t>(height);
        SizeBitmapInfos(width, height);
        host_.LayoutView();
    }
    host_.RefreshCursorReadout();

    const uint64_t mapped = uint64_t{MappedStrideFor(width)} * height;
    const uint64_t rgb = uint64_t{RgbStrideFor(width)} * height;
    const uint32_t frameBytes = m.FrameBytes;
    const uint64_t need = 2 * uint64_t{frameBytes} + 2 * mapped + 2 * rgb;
    if (!GrowBuffer(Block, BlockSize, need)) {
        Raw[0] = Raw[1] = Mapped[0] = Mapped[1] = Rgb[0] = Rgb[1] = nullptr;
        return;
    }
    uint8_t* p = Block.get();
    for (uint8_t*& raw : Raw) raw = p, p += frameBytes;
    for (uint8_t*& image : Mapped) image = p, p += mapped;
    for (uint8_t*& image : Rgb) image = p, p += rgb;
    // The mapping leaves the padding at the end of each display row alone:
    // zeros, so that an exported picture carries nothing of an earlier frame
    // or movie there.
    std::memset(Mapped[0], 0, 2 * mapped + 2 * rgb);

    // Compressed payloads are mostly smaller than a raw frame: room for one
    // now spares growing the buffer during playback.
    if (Codec != CodecKind::Raw) ReservePayload(*this, frameBytes);

    LoadColourMap(FileLoaded != 0, m.MovieHeader.Colour, Settings->ColMap);

    if (m.FrameCount() < 2)
        ShowFrame(0);
    else
        StartPlayback(1);
    ShowPlayState();
}

void MovieViewer::ClearMovie(SharedMovie tried) {
    StopAndWait();
    movie_ = std::move(tried);
    loaded_ = false;
    host_.DeleteBitmaps();
    DecoderBlocks().Trim();
    ShowNoFrame();
    CursorX = CursorY = -1;
    host_.RefreshCursorReadout();
}

void MovieViewer::ShowNoFrame() {
    CurFrame = -1;
    ForgetFault();
    host_.InvalidateView(true);
    host_.UpdateTimeReadout(-1);
    host_.UpdateStatusFrame(-1);
    host_.ShowFrameFault(faultText_);
}

void MovieViewer::ForgetFault() {
    FrameUnreadable = false;
    faultText_.clear();
}

void MovieViewer::ShowPlayState() {
    // The playback thread may stop playback (a frame it cannot read) and set
    // the buttons itself between the reading of Play and the setting here:
    // the last setting must be of the value Play has now.
    int32_t play;
    do {
        play = Play;
        host_.UpdatePlayButtons(play);
    } while (Play != play);
}

int MovieViewer::StopPlay() {
    if (Play.exchange(0) != 0) host_.UpdatePlayButtons(0);
    if (SlowDown.exchange(0) != 0) host_.ShowPlaybackSpeed();
    return CurFrame;
}

void MovieViewer::SetSlowDown(double slowDown) {
    if (Play == 0) slowDown = 0;
    const double before = SlowDown.exchange(slowDown);
    // A stop between the look at Play and the exchange has the last word.
    if (slowDown != 0 && Play == 0) {
        slowDown = 0;
        SlowDown = 0;
    }
    if (before != slowDown) host_.ShowPlaybackSpeed();
}

// Starts forward playback after any earlier playback thread has ended, so
// that a thread that was told to stop never sees a new direction and goes on.
bool MovieViewer::StartPlayback(int direction) {
    host_.WaitForPlaybackEnd();
    Play = direction;
    if (host_.StartPlayback()) return true;
    Play = 0;
    return false;
}

void MovieViewer::TogglePlay() {
    if (Play != 0)
        StopPlay();
    else
        StartPlayback(1);
    ShowPlayState();
}

void MovieViewer::PlayBackward() {
    // Turning must not store -1 after the playback thread has ended on its
    // own (a frame it cannot read): that would leave playback marked as
    // running with no thread. So -1 replaces only a direction that is still
    // there, and a 0 found meanwhile starts a new thread.
    int32_t play = Play;
    while (play != 0 && !Play.compare_exchange_weak(play, -1)) {
    }
    if (play == 0) StartPlayback(-1);
    ShowPlayState();
}

int MovieViewer::ReadHidden(int index, FramePrefetch* ahead, FrameFault& fault) {
    if (!Raw[0] || index < 0 || static_cast<uint32_t>(index) >= Movie().FrameCount()) {
        fault = FrameFaultKind::NoSuchFrame;
        return -1;
    }
    const int slot = 1 - Shown;
    if (ahead && ahead->Take(index, Raw[slot]) == FramePrefetch::Taken::Copied) {
        // A frame read ahead counts only while its movie is still there, as
        // a frame read now would.
        if (!FileIsReadable(Movie().Path.c_str())) {
            fault = FrameFaultKind::FileUnreadable;
            return -1;
        }
        if (!MapFrame(*this, slot)) {
            fault = FrameFaultKind::NoDisplayImage;
            return -1;
        }
        return slot;
    }
    // Not read ahead, or failed there: read now.
    return ReadFrame(*this, static_cast<uint32_t>(index), slot, &fault) ? slot : -1;
}

void MovieViewer::ShowSlot(int index, int slot) {
    CurFrame = index;
    Shown = slot;
    ForgetFault();
    ShowFrameChange();
}

void MovieViewer::ShowUnreadable(int index, const std::string& reason) {
    faultText_ = "frame " + std::to_string(index) + " cannot be shown: " + reason;
    FrameUnreadable = true;
    CurFrame = index;
    ShowFrameChange();
}

bool MovieViewer::ShowFrame(int index) {
    host_.WaitForPlaybackEnd();
    FrameFault fault;
    const int slot = ReadHidden(index, nullptr, fault);
    if (slot >= 0) {
        ShowSlot(index, slot);
        return true;
    }
    lastFault_ = fault.Reason();
    if (!fault.WholeMovie()) ShowUnreadable(index, lastFault_);
    return false;
}

bool MovieViewer::AdvanceTo(int index, FramePrefetch* ahead) {
    FrameFault fault;
    const int slot = ReadHidden(index, ahead, fault);
    if (slot < 0) lastFault_ = fault.Reason();
    if (slot < 0 && fault.WholeMovie()) return false;
    if (Play != 0) {
        if (slot >= 0)
            ShowSlot(index, slot);
        else
            ShowUnreadable(index, fault.Reason());
        frameprofile::NoteFrameShown();
    }
    return true;
}

void MovieViewer::StepForward() {
    if (Play == 0) ShowFrame(StepTarget(CurFrame, 1, static_cast<int>(Movie().FrameCount())));
}

void MovieViewer::JumpForward() {
    if (Play == 0) ShowFrame(StepTarget(CurFrame, 10, static_cast<int>(Movie().FrameCount())));
}

void MovieViewer::StepBackward() {
    if (Play == 0) ShowFrame(StepTarget(CurFrame, -1, static_cast<int>(Movie().FrameCount())));
}

void MovieViewer::JumpBackward() {
    if (Play == 0) ShowFrame(StepTarget(CurFrame, -10, static_cast<int>(Movie().FrameCount())));
}

void MovieViewer::Rewind() {
    StopPlay();
    ShowFrame(0);
}

void MovieViewer::GoToFrame(int index) {
    ShowFrame(index);
}

void MovieViewer::ShowFrameChange() {
    PhaseTimer readouts(FramePhase::Readouts);
    // An unreadable frame shows the background alone: nothing of the frame
    // before it stays.
    host_.InvalidateView(FrameUnreadable);
    host_.ShowFrameReadouts(CurFrame, faultText_);
}
