/*
 * Lets one thread sleep until another posts, with an atomic word holding the truth and the
 * operating system used just to block and wake. A post sets the word to 1 and wakes the sleeper if
 * it was 0; a wait swaps in 0 and returns once it took a 1. Linux sleeps on the word itself, the
 * other platforms on a semaphore behind the untyped handle.
 */
#include "dsp/WakeSignal.h"

#if defined(__linux__)
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#elif defined(__APPLE__)
 #include <dispatch/dispatch.h>
#elif defined(_WIN32)
 #include <windows.h>
#else
 #include <semaphore.h>
#endif

#if defined(__linux__)
// The kernel compares the word as a plain int, so the atomic must match its size and carry no
// lock.
static_assert (sizeof (std::atomic<int>) == sizeof (int) && std::atomic<int>::is_always_lock_free);

namespace
{
int* address (std::atomic<int>& word) { return reinterpret_cast<int*> (&word); }
} // namespace

WakeSignal::WakeSignal() = default;
WakeSignal::~WakeSignal() = default;

KORVEX_AUDIO_THREAD void WakeSignal::post() noexcept
{
    // Release pairs with the acquire in wait: what the poster wrote before is visible to the woken
    // thread.
    if (posted.exchange (1, std::memory_order_release) == 0)
        syscall (SYS_futex, address (posted), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void WakeSignal::wait() noexcept
{
    // Sleeps only while the word still reads 0; a post in between makes the call return at once.
    while (posted.exchange (0, std::memory_order_acquire) == 0)
        syscall (SYS_futex, address (posted), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}
#else
// The word keeps repeated posts to one kernel signal; the semaphore only carries the wake-up.
 #if defined(__APPLE__)
WakeSignal::WakeSignal() : handle (dispatch_semaphore_create (0)) {}
WakeSignal::~WakeSignal() { dispatch_release (static_cast<dispatch_semaphore_t> (handle)); }
static void signalHandle (void* h) { dispatch_semaphore_signal (static_cast<dispatch_semaphore_t> (h)); }
static void waitHandle (void* h) { dispatch_semaphore_wait (static_cast<dispatch_semaphore_t> (h), DISPATCH_TIME_FOREVER); }
 #elif defined(_WIN32)
WakeSignal::WakeSignal() : handle (CreateSemaphoreW (nullptr, 0, 1, nullptr)) {}
WakeSignal::~WakeSignal() { CloseHandle (static_cast<HANDLE> (handle)); }
static void signalHandle (void* h) { ReleaseSemaphore (static_cast<HANDLE> (h), 1, nullptr); }
static void waitHandle (void* h) { WaitForSingleObject (static_cast<HANDLE> (h), INFINITE); }
 #else
WakeSignal::WakeSignal() : handle (new sem_t) { sem_init (static_cast<sem_t*> (handle), 0, 0); }
WakeSignal::~WakeSignal()
{
    sem_destroy (static_cast<sem_t*> (handle));
    delete static_cast<sem_t*> (handle);
}
static void signalHandle (void* h) { sem_post (static_cast<sem_t*> (h)); }
static void waitHandle (void* h)
{
    // A signal handler can interrupt sem_wait, which then fails without a post.
    while (sem_wait (static_cast<sem_t*> (h)) != 0) {}
}
 #endif

KORVEX_AUDIO_THREAD void WakeSignal::post() noexcept
{
    if (posted.exchange (1, std::memory_order_release) == 0)
        signalHandle (handle);
}

void WakeSignal::wait() noexcept
{
    // A wait that finds 1 at once leaves the semaphore's count behind, so a later waitHandle can
    // return early; the loop then reads 0 and sleeps again.
    while (posted.exchange (0, std::memory_order_acquire) == 0)
        waitHandle (handle);
}
#endif
