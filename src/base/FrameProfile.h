// Where the time of each frame goes: the playback steps add up the time
// they take here while profiling is switched on, for the playback benchmark
// to read. Switched off (the viewer never switches it on), each timing point
// costs one test of a flag and reads no clock.
#pragma once

#include <atomic>
#include <cstdint>

enum class FramePhase {
    FileRead,      // opening the movie file and reading the payload
    FrameWait,     // the playback thread waiting for a frame being read ahead
    DecoderSetup,  // making, setting up and destroying the decoder, reading the code stream's header
    Decode,        // decoding the code stream and copying the samples out
    Map,           // intensity mapping and demosaicing
    BitmapUpdate,  // handing the display image to the window system
    Readouts,      // repainting requests and read-out messages (waiting for the user-interface thread)
    Sleep,         // the playback thread's sleeps
    Paint,         // painting the view (user-interface thread)
    ReadoutsUi,    // setting the read-outs on the user-interface thread (part of Readouts)
    Count
};

namespace frameprofile {

// Off unless a benchmark switches it on before playback starts.
extern std::atomic<bool> Enabled;

struct Totals {
    int64_t nanoseconds[static_cast<int>(FramePhase::Count)] = {};
    int64_t calls[static_cast<int>(FramePhase::Count)] = {};
    int64_t framesShown = 0;    // frames the playback thread put on screen
    int64_t framesPainted = 0;  // paints that showed another frame than the paint before
};

int64_t Now();  // nanoseconds of a steady clock
void Add(FramePhase phase, int64_t nanoseconds);
void NoteFrameShown();
void NotePainted(int frame);
Totals Read();
void Reset();

}  // namespace frameprofile

// Adds the time from its making to its end to `phase` while profiling is on.
class PhaseTimer {
public:
    explicit PhaseTimer(FramePhase phase)
        : phase_(phase), start_(frameprofile::Enabled.load(std::memory_order_relaxed) ? frameprofile::Now() : -1) {}
    ~PhaseTimer() { Stop(); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

    // Ends the timing before the end of the scope; later calls do nothing.
    void Stop() {
        if (start_ < 0) return;
        frameprofile::Add(phase_, frameprofile::Now() - start_);
        start_ = -1;
    }

private:
    FramePhase phase_;
    int64_t start_;
};
