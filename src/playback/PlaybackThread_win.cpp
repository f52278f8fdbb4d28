// The playback thread of the Windows build: RunPlayback on a thread of its
// own, paced by the performance counter and Sleep.
#include "playback/PlaybackThread_win.h"

#include <windows.h>

#include "base/Handles_win.h"
#include "playback/Playback.h"

namespace {

class PerformanceClock : public PlaybackClock {
public:
    int64_t Now() override {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }
    int64_t Frequency() override {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }
    void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
};

// The handle of the playback thread that runs or has run since the last
// wait; owned here and closed once its end has been seen. Only the
// user-interface thread starts and waits for playback, so this needs no lock.
KernelHandle RunningThread;

DWORD WINAPI PlaybackThread(void* parameter) {
    PerformanceClock clock;
    RunPlayback(*static_cast<MovieViewer*>(parameter), clock);
    return 0;
}

}  // namespace

bool StartPlaybackThread(MovieViewer& viewer) {
    if (RunningThread.get()) {
        // A thread that has ended is forgotten. One that still runs would
        // take up the new direction and play on beside a second one: refuse.
        if (WaitForSingleObject(RunningThread.get(), 0) != WAIT_OBJECT_0) return false;
        RunningThread.reset();
    }
    HANDLE handle = CreateThread(nullptr, 0, PlaybackThread, &viewer, 0, nullptr);
    if (!handle) return false;
    RunningThread.reset(handle);
    return true;
}

void WaitForPlaybackThread() {
    // The handle is taken afresh every round: a message handled here may
    // itself have waited for the thread and closed it.
    while (HANDLE handle = RunningThread.get()) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 + 1) {
            // Handles the messages sent to this thread's windows (the
            // playback thread's read-outs wait for them) and leaves posted
            // ones queued.
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        // Ended; or the handle cannot be waited on, and then nothing can be
        // learnt from it any more.
        RunningThread.reset();
    }
}
