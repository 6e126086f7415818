#pragma once

#include <string>
#include <vector>

namespace korvex::test
{
// What a guarded scope saw on its thread.
struct RealtimeReport
{
    int allocations = 0;
    int frees = 0;
    int locks = 0;

    struct Violation
    {
        const char* kind;
        std::vector<void*> stack;
    };
    std::vector<Violation> first; // the first few, with their call stacks

    bool clean() const { return allocations == 0 && frees == 0 && locks == 0; }
    std::string summary() const;
    std::string details() const; // the call stacks, named and placed
};

// While a scope is alive, every heap allocation or free (malloc family, and so operator new/delete)
// and every mutex or rwlock taken on the thread that made it is counted, the first few with their
// call stacks. The destructor fails the running test unless finish() collected the report first.
// One scope per thread at a time.
class RealtimeScope
{
public:
    // `what` names the scope in failures; it must outlive the scope (a literal, or a string made before).
    explicit RealtimeScope (const char* what = nullptr);
    ~RealtimeScope();

    RealtimeScope (const RealtimeScope&) = delete;
    RealtimeScope& operator= (const RealtimeScope&) = delete;

    // Ends the scope and hands its report over; the destructor then stays silent.
    RealtimeReport finish();

    // Locks are seen through pthread interposition, which ASan and TSan builds leave to the sanitizer.
    static bool detectsLocks();

private:
    const char* label;
    bool finished = false;
};

// Runs f under a scope and returns what it saw.
template <typename Fn>
RealtimeReport runRealtime (Fn&& fn)
{
    RealtimeScope scope;
    fn();
    return scope.finish();
}
} // namespace korvex::test

// Fails the test with the call stacks when the statement allocates, frees or locks.
#define EXPECT_REALTIME_SAFE(statement)                                                     \
    do                                                                                      \
    {                                                                                       \
        const auto korvexRtReport_ = ::korvex::test::runRealtime ([&] { statement; });      \
        EXPECT_TRUE (korvexRtReport_.clean()) << #statement << ": " << korvexRtReport_.summary() \
                                              << "\n" << korvexRtReport_.details();           \
    } while (false)
