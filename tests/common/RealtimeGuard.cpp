/*
 * Counts the allocations, frees and lock acquisitions a thread makes while a RealtimeScope is open
 * on it, and fails the running test when the report isn't clean. Replacements for the malloc and
 * pthread lock functions, or sanitizer hooks and linker wraps, report through note(), which writes
 * to a fixed thread-local record, then the call goes on to the real function. The scope's
 * constructor clears and arms that record; finish() disarms it and copies it out. Stack addresses
 * become names only afterwards, because that work allocates. Arming is per thread, so work handed
 * to another thread isn't counted.
 */
#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

// ASan and TSan own malloc and pthread: there the allocator's hooks are used, and locks are seen at
// link time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KORVEX_RT_SANITIZER_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KORVEX_RT_SANITIZER_HOOKS 1
 #endif
#endif
#ifndef KORVEX_RT_SANITIZER_HOOKS
 #define KORVEX_RT_SANITIZER_HOOKS 0
#endif

#if KORVEX_RT_SANITIZER_HOOKS
// From the sanitizer runtime (GCC ships the runtime without its interface headers).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t), void (*) (const volatile void*));
#endif

namespace
{
// Only the first 16 events keep a stack. The counters go on, so 40 allocations are reported as 40
// with 16 stacks listed.
constexpr int maxRecorded = 16;
// With 8-byte pointers the stacks take 16 * 48 * 8 = 6144 bytes of thread-local storage in every
// thread, so raise either limit with care.
constexpr int maxFrames = 48;

enum class Kind : char { allocation, release, lock };

// Plain data, zero-initialised: touching it from inside malloc never needs a TLS constructor.
struct ThreadState
{
    int active;
    // Set while note() runs, so an allocation or lock made by backtrace() itself is neither
    // counted nor able to recurse.
    int busy;
    int allocations, frees, locks;
    int recorded;
    Kind kinds[maxRecorded];
    // How many entries of the matching frames row backtrace() filled; what lies beyond may be left
    // from an earlier scope.
    int depths[maxRecorded];
    void* frames[maxRecorded][maxFrames];
};

// With initial-exec the variable sits at a fixed offset from the thread pointer. Other models may
// allocate the block on first access, which would re-enter malloc from note().
thread_local ThreadState threadState __attribute__ ((tls_model ("initial-exec")));

void note (Kind kind)
{
    auto& s = threadState;
    if (s.active == 0 || s.busy != 0)
        return;
    s.busy = 1;
    switch (kind)
    {
        case Kind::allocation: ++s.allocations; break;
        case Kind::release:    ++s.frees; break;
        case Kind::lock:       ++s.locks; break;
    }
    // Once the table is full the event is still counted above, but the cost of a backtrace is
    // skipped.
    if (s.recorded < maxRecorded)
    {
        s.kinds[s.recorded] = kind;
        s.depths[s.recorded] = backtrace (s.frames[s.recorded], maxFrames);
        ++s.recorded;
    }
    s.busy = 0;
}

// Turns "app(_Z3foov+0x12) [0x401234]" into "app(foo()+0x12) [0x401234]", and returns the text
// unchanged when there is no name or it doesn't demangle.
std::string demangledFrame (const char* symbol)
{
    // "object(mangled+0x12) [0xaddr]"
    std::string text (symbol);
    // The plus is searched from the parenthesis on, so one in a path such as libstdc++.so isn't
    // mistaken for the offset.
    const auto open = text.find ('('), plus = text.find ('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return text;
    const auto mangled = text.substr (open + 1, plus - open - 1);
    int status = 0;
    char* name = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || name == nullptr)
        return text;
    std::string result = text.substr (0, open + 1) + name + text.substr (plus);
    std::free (name);
    return result;
}

struct Frame
{
    std::string module, text;
    // Distance from the module's load base, less one: return address 0x5510 in a module at 0x5000
    // gives 0x50f.
    std::uintptr_t offset = 0;
};

// Names and lines through addr2line: most of the program is built with hidden symbols.
std::string symbolise (void* const* addresses, int depth)
{
    std::vector<Frame> frames;
    // One malloc'd block holds the array and its strings, so a single free releases both; it is
    // null on failure, and the frames then start as "?".
    char** symbols = backtrace_symbols (addresses, depth);
    // Frame 0 is note(), frame 1 the interposed call or the allocator hook.
    for (int f = 2; f < depth; ++f)
    {
        Frame frame;
        frame.text = symbols != nullptr ? demangledFrame (symbols[f]) : std::string ("?");
        Dl_info info {};
        if (dladdr (addresses[f], &info) != 0 && info.dli_fname != nullptr)
        {
            frame.module = info.dli_fname;
            // A return address: step back into the call.
            frame.offset = reinterpret_cast<std::uintptr_t> (addresses[f]) - reinterpret_cast<std::uintptr_t> (info.dli_fbase) - 1;
        }
        frames.push_back (frame);
    }
    std::free (symbols);

    // Grouping by module starts addr2line once for each, and the stored indices put the answers
    // back in stack order. A path with a single quote would end the quoted shell argument below,
    // so its frames keep their first text.
    std::map<std::string, std::vector<size_t>> byModule;
    for (size_t i = 0; i < frames.size(); ++i)
        if (! frames[i].module.empty() && frames[i].module.find ('\'') == std::string::npos)
            byModule[frames[i].module].push_back (i);

    for (const auto& [module, indices] : byModule)
    {
        // -f prints the function on a line before the file and line, so each address yields two
        // lines, in the order given.
        std::string command = "addr2line -f -C -e '" + module + "'";
        char hex[32];
        for (auto i : indices)
        {
            std::snprintf (hex, sizeof hex, " 0x%zx", static_cast<size_t> (frames[i].offset));
            command += hex;
        }
        // If addr2line isn't installed the shell still starts, the first read finds the end of the
        // stream, and the frames keep their earlier text.
        FILE* pipe = popen ((command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            continue;
        char function[4096], place[4096];
        for (auto i : indices)
        {
            if (std::fgets (function, sizeof function, pipe) == nullptr || std::fgets (place, sizeof place, pipe) == nullptr)
                break;
            std::string name (function), where (place);
            while (! name.empty() && name.back() == '\n') name.pop_back();
            while (! where.empty() && where.back() == '\n') where.pop_back();
            if (name != "??")
                frames[i].text = name + "  " + where;
        }
        pclose (pipe);
    }

    std::string out;
    for (const auto& frame : frames)
    {
        // rfind from position 0 matches only at the start, so a test function with a testing::
        // argument type doesn't end the listing.
        if (frame.text.rfind ("testing::", 0) == 0 || frame.text.rfind ("void testing::", 0) == 0)
            break; // the test framework from here on
        out += "   " + frame.text + "\n";
    }
    return out;
}

const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::allocation: return "allocation";
        case Kind::release:    return "free";
        case Kind::lock:       return "lock";
    }
    return "?";
}

// The function-local static makes the first scope in the process pay once, and concurrent first
// callers wait for it.
void warmUpBacktrace()
{
    // The first backtrace() loads the unwinder, which allocates: do it outside any guarded scope.
    static const bool warmed = []
    {
        void* frames[4];
        return backtrace (frames, 4) >= 0;
    }();
    (void) warmed;
}

#if KORVEX_RT_SANITIZER_HOOKS
void mallocHook (const volatile void*, size_t) { note (Kind::allocation); }
void freeHook (const volatile void* p)
{
    if (p != nullptr)
        note (Kind::release);
}
// A namespace-scope constant, so its initialiser installs the hooks before the tests run. They
// fire on all threads; note() does the filtering.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
#endif
} // namespace

#if ! KORVEX_RT_SANITIZER_HOOKS
// Defined in the program, these take the place of glibc's entry points, so operator new is counted
// too where it calls malloc.
extern "C"
{
// glibc's own names for the allocator. Finding the real functions with dlsym instead could
// allocate and come straight back here.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    note (Kind::allocation);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note (Kind::allocation);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // Counted as one allocation, even if the block moves and the old one is released inside glibc.
    note (Kind::allocation);
    return __libc_realloc (p, size);
}

void free (void* p)
{
    if (p != nullptr)
        note (Kind::release);
    __libc_free (p);
}

void* memalign (size_t alignment, size_t size)
{
    note (Kind::allocation);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (Kind::allocation);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 24 & 23 is
    // 16 and gives EINVAL. Rejected calls allocate nothing and aren't counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note (Kind::allocation);
    void* p = __libc_memalign (alignment, size);
    // Errors come back as the return value, with *out left untouched.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc (size_t size)
{
    note (Kind::allocation);
    return __libc_valloc (size);
}

void* pvalloc (size_t size)
{
    note (Kind::allocation);
    return __libc_pvalloc (size);
}
}

namespace
{
// RTLD_NEXT looks past this object to the library's definition; the default search could return
// the replacement itself and recurse forever. Two threads may both do the first lookup, but they
// store the same pointer.
template <typename Fn>
Fn nextSymbol (std::atomic<Fn>& cache, const char* name)
{
    auto fn = cache.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cache.store (fn, std::memory_order_release);
    }
    return fn;
}

using MutexFn = int (*) (pthread_mutex_t*);
using RwFn = int (*) (pthread_rwlock_t*);
using SpinFn = int (*) (pthread_spinlock_t*);
// Constant-initialised, so a lock taken by another file's static constructor already finds a valid
// null here.
std::atomic<MutexFn> realMutexLock { nullptr };
std::atomic<RwFn> realReadLock { nullptr };
std::atomic<RwFn> realWriteLock { nullptr };
std::atomic<SpinFn> realSpinLock { nullptr };
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Noted before the attempt, so an uncontended lock counts the same as one that waits.
    note (Kind::lock);
    return nextSymbol (realMutexLock, "pthread_mutex_lock") (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (Kind::lock);
    return nextSymbol (realReadLock, "pthread_rwlock_rdlock") (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (Kind::lock);
    return nextSymbol (realWriteLock, "pthread_rwlock_wrlock") (l);
}

int pthread_spin_lock (pthread_spinlock_t* l)
{
    note (Kind::lock);
    return nextSymbol (realSpinLock, "pthread_spin_lock") (l);
}
}
#else
// The sanitizers interpose pthread themselves: the linker sends the program's calls here instead
// (--wrap, set up with the guard's link options), and these pass them on to the sanitizer.
extern "C"
{
// --wrap binds the __real_ names to the original symbols. It redirects only references in the
// objects being linked, so locks taken inside shared libraries aren't counted in this build.
int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_spin_lock (pthread_spinlock_t*);

int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
{
    note (Kind::lock);
    return __real_pthread_mutex_lock (m);
}

int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (Kind::lock);
    return __real_pthread_rwlock_rdlock (l);
}

int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (Kind::lock);
    return __real_pthread_rwlock_wrlock (l);
}

int __wrap_pthread_spin_lock (pthread_spinlock_t* l)
{
    note (Kind::lock);
    return __real_pthread_spin_lock (l);
}
}
#endif

// juce::SpinLock::enter() spins in user space and never reaches pthread: the linker sends calls to
// it here (--wrap). Weak, for programs without JUCE, which never call it.
extern "C"
{
void __real__ZNK4juce8SpinLock5enterEv (const void*) __attribute__ ((weak));

// The name is the mangled juce::SpinLock::enter() const. `this` is passed like an ordinary first
// argument, so a C function taking one pointer can stand in for it.
void __wrap__ZNK4juce8SpinLock5enterEv (const void* self)
{
    note (Kind::lock);
    __real__ZNK4juce8SpinLock5enterEv (self);
}
}

namespace korvex::test
{
// Slow, as each recorded stack starts addr2line once per module, so the destructor asks for it
// only after a failed check.
std::string RealtimeReport::details() const
{
    std::string out;
    for (const auto& v : first)
        out += std::string ("-- ") + v.kind + " at:\n" + symbolise (v.stack.data(), static_cast<int> (v.stack.size()));
    return out;
}

std::string RealtimeReport::summary() const
{
    return std::to_string (allocations) + " allocation(s), " + std::to_string (frees) + " free(s), "
           + std::to_string (locks) + " lock(s) on the audio thread";
}

RealtimeScope::RealtimeScope (const char* what) : label (what)
{
    warmUpBacktrace();
    auto& s = threadState;
    if (s.active != 0)
    {
        ADD_FAILURE() << "nested realtime scope " << (label != nullptr ? label : "");
        // Keeps this scope's destructor from calling finish(), which would disarm the outer scope
        // still counting on this thread.
        finished = true;
        return;
    }
    s.allocations = s.frees = s.locks = s.recorded = 0;
    s.busy = 0;
    // Armed last, so the warm-up and the reset aren't counted.
    s.active = 1;
}

RealtimeScope::~RealtimeScope()
{
    // A caller that took the report through finish() judges it itself; no failure is added here.
    if (finished)
        return;
    const auto report = finish();
    if (! report.clean())
        ADD_FAILURE() << (label != nullptr ? std::string (label) + ": " : std::string()) << report.summary() << "\n" << report.details();
}

RealtimeReport RealtimeScope::finish()
{
    auto& s = threadState;
    // Disarmed first: building the report allocates, and counting that would change the record
    // while it is being copied. Call this on the thread that opened the scope, since the record is
    // thread-local.
    s.active = 0;
    finished = true;

    RealtimeReport report;
    report.allocations = s.allocations;
    report.frees = s.frees;
    report.locks = s.locks;
    for (int i = 0; i < s.recorded; ++i)
        report.first.push_back ({ kindName (s.kinds[i]), std::vector<void*> (s.frames[i], s.frames[i] + s.depths[i]) });
    return report;
}

// Both builds above intercept the lock functions, so the answer doesn't depend on the sanitizer
// setting.
bool RealtimeScope::detectsLocks() { return true; }
} // namespace korvex::test
