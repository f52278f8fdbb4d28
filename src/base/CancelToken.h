// Asks running work to stop; the work looks at it between its steps. Set
// from any thread.
#pragma once

#include <atomic>

class CancelToken {
public:
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }
    void Reset() { cancelled_.store(false); }
    const std::atomic<bool>& Flag() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};
