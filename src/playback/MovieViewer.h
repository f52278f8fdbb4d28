// The viewer object: the two frame slots with their raw and display images,
// the frame on screen, the play state, and the navigation operations.
// The window system's part (bitmaps, repainting, read-outs, the playback
// thread) is behind ViewerHost, filled by the Windows build and by a
// recording fake in tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Settings.h"
#include "imaging/PixelMap.h"
#include "movie/MovieFormat.h"
#include "movie/QmvMovie.h"

class FramePrefetch;
struct FrameFault;

class ViewerHost {
public:
    virtual ~ViewerHost() = default;
    // Repaints the image view, erasing the background first when asked.
    virtual void InvalidateView(bool erase) = 0;
    // Lays the view out again for a new image size.
    virtual void LayoutView() = 0;
    virtual void UpdatePlayButtons(int play) = 0;
    // Frame read-outs; -1 shows nothing.
    virtual void UpdateTimeReadout(int frame) = 0;
    virtual void UpdateStatusFrame(int frame) = 0;
    virtual void ShowPixelValue() = 0;
    // Says why the frame on screen cannot be shown; empty when it is shown.
    virtual void ShowFrameFault(const std::string& /*text*/) {}
    // The read-outs of a frame change: time, status-bar frame and time, why
    // the frame cannot be shown (`fault`, empty when it is) and the value
    // under the mouse. A host may hand them to its user-interface thread in
    // one piece.
    virtual void ShowFrameReadouts(int frame, const std::string& fault) {
        UpdateTimeReadout(frame);
        UpdateStatusFrame(frame);
        ShowFrameFault(fault);
        ShowPixelValue();
    }
    // Works out afresh which image pixel the mouse stands over and shows its
    // position and value: after a new layout or another movie the same
    // mouse point may lie over another pixel, or over none. A host without
    // a mouse has nothing to show.
    virtual void RefreshCursorReadout() {}
    // Makes or refreshes the display bitmap of `slot` from its 8-bit image
    // (or its 24-bit image when `colour`); false when no bitmap exists.
    virtual bool UpdateBitmap(int slot, bool colour) = 0;
    virtual void DeleteBitmaps() = 0;
    // The slow-down playback reaches (MovieViewer::SlowDown) changed; the
    // read-outs that tell it follow. Either thread may call it.
    virtual void ShowPlaybackSpeed() {}
    // Starts the playback thread; false when it cannot be started.
    virtual bool StartPlayback() = 0;
    // Returns once no playback thread runs any more.
    virtual void WaitForPlaybackEnd() = 0;
};

class MovieViewer {
public:
    explicit MovieViewer(ViewerHost& host);
    virtual ~MovieViewer();
    MovieViewer(const MovieViewer&) = delete;
    MovieViewer& operator=(const MovieViewer&) = delete;

    // Display geometry of the image view.
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    int32_t ImageWidth = 0;  // frame size the slots are laid out for
    int32_t ImageHeight = 0;
    int32_t HScrolling = 0;
    int32_t VScrolling = 0;
    int32_t ImageLeft = 0;
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    int32_t VisibleWidth = 0;
    int32_t VisibleHeight = 0;
    int32_t MouseTracked = 0;
    int32_t CursorX = -1;
    int32_t CursorY = -1;

    // Shared with the playback thread, each read and written whole.
    std::atomic<int32_t> CurFrame{0};  // frame on screen; -1 until the first is shown
    std::atomic<int32_t> Play{0};      // 1 forward, -1 backward, 0 stopped
    std::atomic<int32_t> Shown{0};     // slot on screen; reads go into the other
    // CurFrame names a frame whose data cannot be read or decoded: the view
    // shows the background, not slot Shown, and FrameFaultText says why.
    std::atomic<bool> FrameUnreadable{false};
    // The slow-down playback reaches while it differs noticeably from Rate;
    // 0 when it does not, and whenever playback is stopped. Written by the
    // playback thread (SetSlowDown) and cleared by StopPlay.
    std::atomic<double> SlowDown{0};

    CodecKind Codec = CodecKind::Raw;
    int DecoderFormat = 0;   // OpenJPEG codec kind of a compressed movie
    int DecoderThreads = 0;  // threads each frame's decoding may use; 0 takes every core
    // When above 0, the decoding threads every movie set up afterwards uses
    // (qmvtool's --jobs), whatever its frame size; else the set-up picks them.
    int FixedDecoderThreads = 0;

    // The buffer block: one allocation, owned here, grown and never shrunk,
    // laid out afresh for every movie: Raw[0], Raw[1], Mapped[0], Mapped[1],
    // Rgb[0], Rgb[1].
    uint64_t BlockSize = 0;
    std::unique_ptr<uint8_t[]> Block;
    uint8_t* Raw[2] = {};
    uint8_t* Mapped[2] = {};
    uint8_t* Rgb[2] = {};

    // Compressed payloads are read here; owned here, grown to the largest
    // payload read so far and never shrunk.
    std::unique_ptr<uint8_t[]> Payload;
    uint32_t PayloadSize = 0;

    // The settings this viewer shows its movie with (zoom, intensity window,
    // palette): the process's record while its pane is the active one (or
    // the only one), else a copy its pane keeps. Set on the user-interface
    // thread while no playback runs.
    ViewerSettingsRecord* Settings = &ViewerSettings;

    // Display values of the current intensity window, rebuilt when the
    // window changes; used by whichever thread maps a frame.
    IntensityTable Intensity;

    // The window-system side this viewer was made with.
    ViewerHost& Host() { return host_; }

    // The movie this viewer shows (or the one last tried, refused: its
    // header and shot, no frames); an empty movie (no frames, a zeroed
    // header) when none was opened. The playback thread reads it too: it
    // is replaced only once that thread has ended.
    const QmvMovie& Movie() const { return movie_ ? *movie_ : kNoMovie; }
    // The movie of a viewer that has none: no frames, a zeroed header.
    static inline const QmvMovie kNoMovie{};
    // The same, for work that goes on while the viewer moves on (an export,
    // a trace): it keeps the movie open however long it runs. Null when
    // none was opened.
    const SharedMovie& SharedMovieShown() const { return movie_; }
    // True from SetupMovie on until ClearMovie: a movie was taken up.
    bool MovieLoaded() const { return loaded_; }

    // Takes up `movie`, just loaded with its frames indexed:
    // stops playback and waits for its thread, drops the bitmaps and the
    // decoder's blocks, shows no frame, picks the codec, lays the view out
    // again for a new frame size, lays the buffer block out afresh (all
    // slots null when it cannot be allocated; nothing is shown then) and
    // loads the palette. Then shows frame 0 of a movie of one frame, or
    // starts playing forward from frame 0 of a longer one.
    void SetupMovie(SharedMovie movie);
    // No movie any more: stops playback and waits for its thread, drops the
    // bitmaps and the decoder's blocks, shows no frame (CurFrame -1) and
    // forgets the cursor's point. The buffers are kept for the next movie.
    // Keeps `tried`, a movie that was refused (its header and shot), as
    // Movie(); null leaves none.
    void ClearMovie(SharedMovie tried = nullptr);
    // Sets Play to 0 (the playback thread ends at its next step) and sets
    // the play buttons when it was playing; no slow-down is shown any more.
    // Returns the frame on screen, CurFrame; does not wait for the thread.
    int StopPlay();
    // The playback thread's measure of the slow-down it reaches (0: none to
    // show); kept only while playback runs, and the host told of a change.
    void SetSlowDown(double slowDown);
    // Stops playback when it runs, else starts playing forward from the
    // frame on screen; the play buttons show the state Play ends in.
    void TogglePlay();
    // Turns forward playback backward, or starts playing backward when
    // stopped; the play buttons show the state Play ends in.
    void PlayBackward();
    // While stopped: show the next frame, ten frames on, the previous frame
    // or ten frames back (wrapping round, StepTarget); while playing they do
    // nothing. A frame that cannot be read leaves the frame on screen.
    void StepForward();
    void JumpForward();
    void StepBackward();
    void JumpBackward();
    // Stops playback and shows frame 0.
    void Rewind();
    // Shows frame `index` as ShowFrame does: waits for the playback
    // thread's end first (callers stop playback before), and changes
    // nothing when the frame cannot be read.
    void GoToFrame(int index);
    // The frame on screen changed (CurFrame and Shown are set): repaints the
    // view and updates the frame read-outs. Either thread may call it.
    void ShowFrameChange();

    // Stops playback and returns once the playback thread has ended.
    void StopAndWait();

    // True when the frame on screen is a frame of the loaded movie, shown
    // from the shown slot.
    bool HasFrame() const { return Block && CurFrame >= 0 && !FrameUnreadable; }

    // "frame 2 cannot be shown: the JPEG-2000 data is damaged" while
    // FrameUnreadable, else empty. Written by whichever thread reads frames:
    // read it on the user-interface thread once playback has ended.
    const std::string& FrameFaultText() const { return faultText_; }
    // Why the last read that failed failed ("the JPEG-2000 data is
    // damaged"), whether or not its frame became the frame on screen; read
    // it as FrameFaultText.
    const std::string& LastReadFault() const { return lastFault_; }

    // Reads frame `index` into the hidden slot and shows it; false when it
    // cannot be read. A frame whose own data is at fault becomes the frame on
    // screen, shown as unreadable; when the movie's file is lost nothing
    // changes. Waits for the playback thread's end first, so never call it
    // on that thread.
    bool ShowFrame(int index);

    // The playback thread's step: reads frame `index` into the hidden slot
    // and shows it, without waiting for any thread; a frame whose own data is
    // at fault is shown as unreadable, and playback goes on. A frame read
    // after Play became 0 is not shown. False (and nothing changed) only when
    // the movie's file is lost. The frame is taken from `ahead` when that
    // has read it.
    bool AdvanceTo(int index, FramePrefetch* ahead = nullptr);

private:
    SharedMovie movie_;
    bool loaded_ = false;
    // Reads frame `index` into the hidden slot (taking it from `ahead` when
    // that has read it), which it returns; -1, with the reason in `fault`,
    // when it cannot.
    int ReadHidden(int index, FramePrefetch* ahead, FrameFault& fault);
    // Puts frame `index`, read into `slot`, on screen.
    void ShowSlot(int index, int slot);
    // Makes frame `index`, which cannot be read for `reason`, the frame on
    // screen: the background shows and the status bar says why.
    void ShowUnreadable(int index, const std::string& reason);
    // Clears the unreadable state.
    void ForgetFault();
    bool StartPlayback(int direction);
    // No frame on screen: the view erased, the frame read-outs blank.
    void ShowNoFrame();
    // Sets the play buttons to the state Play ends in.
    void ShowPlayState();

    ViewerHost& host_;
    std::string faultText_;
    std::string lastFault_;
};

// The one viewer of the process; null while no image view exists.
extern MovieViewer* TheViewer;

// The movie of the viewer on screen (TheViewer's); an empty movie while
// there is no viewer.
const QmvMovie& ShownMovie();

// Navigation targets: where a step of `delta` frames from `current` lands in
// a movie of `count` frames. Past the end going forward lands on frame 0,
// before the start going backward on the last frame.
int StepTarget(int current, int delta, int count);
