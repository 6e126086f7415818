/*
 * Runs small probe bodies through runRealtime and checks the counts of allocations, frees and
 * locks in the report it returns. Two of the probes are ordinary functions outside the anonymous
 * namespace, so that their names can be looked up in the text of the report. The last two tests
 * open a RealtimeScope by hand, one to control which work falls inside it and one to leave it
 * unfinished.
 */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "RealtimeGuard.h"

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using korvex::test::RealtimeScope;
using korvex::test::runRealtime;

// Exported (not static) so the guard's call stack can name it.
__attribute__ ((noinline)) int* korvexGuardProbeAllocation()
{
    return new int (7);
}

__attribute__ ((noinline)) void korvexGuardProbeLock (juce::CriticalSection& lock)
{
    lock.enter();
    // Emits no instruction, but stops the compiler from moving memory accesses across this point
    // between taking and releasing the lock.
    asm volatile ("" : : : "memory");
    lock.exit();
}

namespace
{
// Keeps the compiler from folding an allocation and its free away.
template <typename T>
T* keep (T* p)
{
    // As an input of the asm the pointer counts as used, and the memory clobber makes the compiler
    // assume that the bytes behind it are touched too.
    asm volatile ("" : : "g"(p) : "memory");
    return p;
}
} // namespace

TEST (RealtimeGuard, SeesEveryKindOfAllocation)
{
    struct Case
    {
        const char* what;
        std::function<void()> body;
        // Lower bounds, except that a pair of zeros demands a clean report.
        int allocations, frees;
    };
    // Built outside the scopes: std::function itself may allocate.
    std::vector<Case> cases;
    cases.push_back ({ "new/delete", [] { delete korvexGuardProbeAllocation(); }, 1, 1 });
    cases.push_back ({ "malloc/free", [] { std::free (keep (std::malloc (64))); }, 1, 1 });
    cases.push_back ({ "vector growth", [] { std::vector<float> v; v.resize (1000); keep (v.data()); }, 1, 1 });
    cases.push_back ({ "juce::HeapBlock", [] { juce::HeapBlock<float> b (256); keep (b.get()); }, 1, 1 });
    // The append may reallocate, so the counts can exceed 1; the comparisons below allow that.
    cases.push_back ({ "juce::String", [] { juce::String s ("a long enough text to need the heap"); s += "!"; }, 1, 1 });
    cases.push_back ({ "shared_ptr", [] { auto p = std::make_shared<double> (1.0); }, 1, 1 });
    cases.push_back ({ "stack only", [] { float b[512] {}; b[3] = 1.0f; juce::ignoreUnused (b); }, 0, 0 });

    for (auto& c : cases)
    {
        const auto report = runRealtime (c.body);
        EXPECT_GE (report.allocations, c.allocations) << c.what;
        EXPECT_GE (report.frees, c.frees) << c.what;
        EXPECT_EQ (report.clean(), c.allocations == 0 && c.frees == 0) << c.what;
        EXPECT_EQ (report.locks, 0) << c.what;
    }
}

TEST (RealtimeGuard, ReportsTheCallStack)
{
    int* p = nullptr;
    const auto report = runRealtime ([&] { p = korvexGuardProbeAllocation(); });
    // Deleted after the guarded run, so this free is not part of the report.
    delete p;
    EXPECT_EQ (report.allocations, 1);
    EXPECT_NE (report.details().find ("korvexGuardProbeAllocation"), std::string::npos) << report.details();
}

TEST (RealtimeGuard, SeesLocks)
{
    // Every build sees them: by interposition, or through the linker under the sanitizers.
    EXPECT_TRUE (RealtimeScope::detectsLocks());

    std::mutex stdMutex;
    juce::CriticalSection criticalSection;
    juce::SpinLock spinLock;
    juce::ReadWriteLock readWriteLock;
    pthread_spinlock_t pthreadSpin;
    pthread_spin_init (&pthreadSpin, PTHREAD_PROCESS_PRIVATE);

    auto report = runRealtime ([&] { const std::lock_guard<std::mutex> g (stdMutex); });
    // Taking and releasing the mutex together count as one lock.
    EXPECT_EQ (report.locks, 1);
    report = runRealtime ([&] { const juce::ScopedLock sl (criticalSection); });
    EXPECT_EQ (report.locks, 1);
    EXPECT_EQ (report.allocations, 0);
    report = runRealtime ([&] { const juce::SpinLock::ScopedLockType sl (spinLock); });
    EXPECT_EQ (report.locks, 1) << "juce::SpinLock";
    report = runRealtime ([&] { const juce::ScopedReadLock rl (readWriteLock); });
    // A read lock may take more than one lock inside, so at least one is asked for.
    EXPECT_GE (report.locks, 1) << "juce::ReadWriteLock";
    report = runRealtime ([&] { pthread_spin_lock (&pthreadSpin); pthread_spin_unlock (&pthreadSpin); });
    EXPECT_EQ (report.locks, 1) << "pthread spin lock";
    // Nobody else holds the lock, so the try succeeds, and its release at the end of the body must
    // not be counted either.
    report = runRealtime ([&] { const juce::ScopedTryLock stl (criticalSection); juce::ignoreUnused (stl); });
    EXPECT_TRUE (report.clean()) << "a try-lock never blocks";
    report = runRealtime ([&] { const juce::SpinLock::ScopedTryLockType stl (spinLock); juce::ignoreUnused (stl); });
    EXPECT_TRUE (report.clean()) << "a try-lock never blocks";
    pthread_spin_destroy (&pthreadSpin);
}

TEST (RealtimeGuard, NamesWhereTheLocksWereTaken)
{
    juce::CriticalSection lock;
    const auto report = runRealtime ([&] { korvexGuardProbeLock (lock); });
    EXPECT_EQ (report.locks, 1);
    EXPECT_NE (report.details().find ("korvexGuardProbeLock"), std::string::npos) << report.details();
}

TEST (RealtimeGuard, WatchesOnlyItsOwnThread)
{
    // Orders the two threads: 1 means the scope is open, 2 means the other thread has made its
    // vector. The allocation therefore falls inside the scope's lifetime.
    std::atomic<int> step { 0 };
    std::thread other ([&]
    {
        while (step.load() != 1) std::this_thread::yield();
        std::vector<int> v (100);
        keep (v.data());
        // The vector is freed when the lambda returns, which can be before or after finish(); the
        // report must be clean either way.
        step = 2;
    });
    // Opened after the thread is created, because starting a std::thread allocates on this thread
    // and would be counted.
    RealtimeScope scope ("own thread");
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    const auto report = scope.finish();
    other.join();
    EXPECT_TRUE (report.clean()) << report.details();
}

TEST (RealtimeGuard, UnfinishedScopeFailsTheTest)
{
    // The scope ends without finish(), which must raise a nonfatal failure containing this text.
    // The macro catches that failure, so the test passes when it is raised and fails when it is
    // not.
    EXPECT_NONFATAL_FAILURE (
        {
            RealtimeScope scope ("probe");
            std::free (keep (std::malloc (8)));
        },
        "probe: 1 allocation(s), 1 free(s)");
}
