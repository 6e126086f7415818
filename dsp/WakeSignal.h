#pragma once

#include "dsp/RealTime.h"

#include <atomic>

// A binary wake-up one thread sleeps on and any thread, the audio thread included, posts without a
// lock: posts before the wait are kept (once), spurious wake-ups never reach the caller.
// Linux: a futex; Apple: a dispatch semaphore; Windows: a kernel semaphore; elsewhere POSIX sem_t.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

    KORVEX_AUDIO_THREAD void post() noexcept;
    // Sleeps until a post (returns at once when one came since the last wait).
    void wait() noexcept;

private:
    std::atomic<int> posted { 0 };
#if ! defined(__linux__)
    void* handle = nullptr;
#endif
};
