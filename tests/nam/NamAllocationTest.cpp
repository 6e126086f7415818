/*
 * Replaces the C library's allocation functions with counting ones and uses them to show that
 * processing audio and copying state between models take no heap memory. Each hook adds to a
 * shared counter while a flag is up, then forwards to glibc's own allocator. The flag is raised
 * only around the measured calls, since loading, resetting and reporting may allocate. A second
 * test, which needs no hooks, runs a model that was not reset.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "NamTestUtil.h"
#include "nam/activations.h"

// Counts every heap allocation of this process while `counting` is set. Eigen allocates with
// malloc, the standard library through operator new (which calls malloc).
// Sanitizers bring their own allocator, so the hook is left out under them.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NAM_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NAM_UNDER_SANITIZER 1
#endif
#if ! defined(NAM_UNDER_SANITIZER) && defined(__GLIBC__)
// __GLIBC__ is set by the C library's own headers, so this check has to come after the includes.
#define NAM_COUNT_ALLOCATIONS 1
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}
namespace
{
// Plain variables without locking: an allocation by another thread during a counted stretch would
// be counted as well.
bool counting = false;
long allocations = 0;
} // namespace
extern "C"
{
void* malloc (size_t n)
{
    allocations += counting;
    return __libc_malloc (n);
}
void* calloc (size_t n, size_t s)
{
    allocations += counting;
    return __libc_calloc (n, s);
}
void* realloc (void* p, size_t n)
{
    allocations += counting;
    return __libc_realloc (p, n);
}
void* aligned_alloc (size_t a, size_t n)
{
    allocations += counting;
    return __libc_memalign (a, n);
}
void* memalign (size_t a, size_t n)
{
    allocations += counting;
    return __libc_memalign (a, n);
}
int posix_memalign (void** p, size_t a, size_t n)
{
    // Failure is reported through the return value, as POSIX has it for this function, not through
    // errno.
    allocations += counting;
    *p = __libc_memalign (a, n);
    return *p != nullptr ? 0 : ENOMEM;
}
}
#endif

namespace
{
#ifdef NAM_COUNT_ALLOCATIONS
TEST (Allocation, ProcessingAndStateCopyNeverAllocate)
{
    // Frame counts the rate adapter produces, the maximum, and more than the maximum.
    const std::vector<int> counts = { 1, 63, 64, 464, 465, 512, 700, 5000 };
    std::vector<float> buffer (5000, 0.1f);
    counting = true;
    // volatile keeps the compiler from dropping the otherwise unused malloc and free pair, which
    // would leave the count at 0.
    void* volatile probe = std::malloc (16);
    counting = false;
    std::free (probe);
    ASSERT_EQ (allocations, 1) << "the allocation counter does not see malloc";
    for (const char* name : { "a2-3ch.nam", "a2-8ch.nam", "wavenet-nano.nam", "lstm-tiny.nam", "lstm-1x16.nam", "a2-container.nam" })
        for (bool fast : { true, false })
            for (bool fastTanh : { false, true })
            {
                const auto j = namtest::readJson (namtest::conformancePath (name));
                nam::LoadOptions o;
                o.allowFastPath = fast;
                auto dsp = nam::get_dsp (j, o);
                auto twin = nam::get_dsp (j, o);
                dsp->SetPrewarmOnReset (false);
                dsp->Reset (48000.0, 512);
                // The twin is prepared for the same block size beforehand, so that the counted
                // copy finds its buffers already sized.
                twin->Reset (48000.0, 512);
                fastTanh ? nam::activations::enableFastTanh() : nam::activations::disableFastTanh();
                float* p = buffer.data();
                allocations = 0;
                counting = true;
                for (int n : counts)
                    dsp->process (&p, &p, n);
                twin->CopyStateFrom (*dsp);
                counting = false;
                EXPECT_EQ (allocations, 0) << name << (fast ? " fast" : " generic") << (fastTanh ? " fast tanh" : "");
            }
    // The tanh switch is global; left on, it would change the results of later tests.
    nam::activations::disableFastTanh();
}
#endif

TEST (Allocation, UnpreparedModelRunsOnTheLibraryDefaults)
{
    std::vector<float> buffer (9000, 0.1f);
    float* p = buffer.data();
    auto dsp = nam::get_dsp (namtest::readJson (namtest::conformancePath ("wavenet-nano.nam")));
    EXPECT_EQ (dsp->GetMaxBufferSize(), 4096);
    // With no Reset the limit is 4096, so this one call asks for two full buffers and 808 frames
    // more.
    dsp->process (&p, &p, 9000);
    for (float y : buffer)
        ASSERT_TRUE (std::isfinite (y));
}
} // namespace
