/*
 * Runs each registered fuzz target as its own test: first the seeds from disk, then mutations of
 * them until the count or the time runs out. The test publishes the current input through a global
 * pointer before each run. The signal handler, the sanitizer callback and the watchdog thread all
 * save that input to the crash file when the process is about to die. The target list must be
 * complete before the tests are instantiated, and the crash path must be set before the first
 * input runs.
 */
#include <gtest/gtest.h>

#include "FuzzTarget.h"

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>

// Every fuzz target in the normal build: its committed corpus first (crashes found before are
// kept there as fixtures), then a fixed-seed run of mutations. KORVEX_FUZZ_RUNS sets the number
// of mutated inputs per target, KORVEX_FUZZ_SECONDS caps the time per target. A crashing input is
// saved as <build>/fuzz-crash-<target>.bin; KORVEX_FUZZ_INPUT=<file> runs just that file.
using korvex::fuzz::registeredTargets;
using korvex::fuzz::TargetInfo;
using Bytes = std::vector<std::uint8_t>;

// The weak symbol is null when no sanitizer runtime is linked, so watchFor tests it before the
// call.
extern "C" void __sanitizer_set_death_callback (void (*) (void)) __attribute__ ((weak));

namespace
{
// What is being run, for the crash handler to save.
const Bytes* currentInput = nullptr;
// A fixed buffer filled in advance, so the handler needs no allocation while the process is
// crashing. An empty path means there is nowhere to save.
char crashPath[1024] {};

// Uses plain system calls instead of streams, since it may run inside a signal handler with the
// heap or stdio in a broken state.
void saveCurrentInput()
{
    if (currentInput == nullptr || crashPath[0] == 0)
        return;
    // Truncating matters when a longer file from an earlier crash is still there, as its end would
    // otherwise stay behind the new input.
    const int fd = ::open (crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const auto written = ::write (fd, currentInput->data(), currentInput->size());
    ::close (fd);
}

// Saves first, then restores the default action and raises the signal again, so the process still
// ends with the original signal. With the handler left in place the raise would only lead back
// here.
void onSignal (int sig)
{
    saveCurrentInput();
    std::signal (sig, SIG_DFL);
    std::raise (sig);
}

void watchFor (const std::string& name)
{
    // The path is written before the handlers are installed, so a signal cannot find it half
    // filled.
    const auto path = std::string (KORVEX_BINARY_DIR) + "/fuzz-crash-" + name + ".bin";
    std::snprintf (crashPath, sizeof crashPath, "%s", path.c_str());
    for (const int sig : { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL })
        std::signal (sig, onSignal);
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback (saveCurrentInput);
}

// An input that takes this long is a hang: save it and stop, as a crash would.
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      while (! done)
                      {
                          // A limit that passes without a beat means one input ran all that time.
                          // A hang is noticed after one to two limits: with 10 s, a beat at 1 s
                          // makes the check at 10 s pass, and the input that began then is stopped
                          // at 20 s.
                          const auto seen = beats.load();
                          if (wake.wait_for (lock, limit, [this] { return done; }))
                              break;
                          if (beats.load() == seen)
                          {
                              std::fprintf (stderr, "fuzz input hangs (over %lld s)\n", static_cast<long long> (limit.count()));
                              saveCurrentInput();
                              // The abort raises SIGABRT, so once watchFor has run, the handler
                              // writes the same input again before the process ends.
                              std::abort();
                          }
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            // Setting the flag under the lock keeps the wake-up from falling between the thread's
            // test of done and its sleep, which could delay the join by a whole limit.
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

    // To be called after each finished input, otherwise the thread takes normal progress for a
    // hang.
    void beat() { ++beats; }

private:
    std::atomic<long> beats { 0 };
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    // Declared last because members are built in this order: the thread starts at once and uses
    // the mutex, the condition and both flags above.
    std::thread thread;
};

// Negative values and text that is not a number become 0. With KORVEX_FUZZ_RUNS=0 only the seeds
// run.
long envNumber (const char* name, long fallback)
{
    const char* s = std::getenv (name);
    return s != nullptr ? std::max (0L, std::atol (s)) : fallback;
}

// Reads the target's own corpus folder and the extra folders, without their subfolders. Files over
// 1 MiB, dot files and Markdown notes are left out.
std::vector<Bytes> loadSeeds (const TargetInfo& info)
{
    std::vector<Bytes> seeds;
    std::vector<juce::File> dirs { juce::File (KORVEX_SOURCE_DIR "/tests/fuzz/corpus").getChildFile (info.name) };
    for (const auto& extra : info.extraSeedDirs)
        dirs.emplace_back (extra);
    for (const auto& dir : dirs)
        for (const auto& file : dir.findChildFiles (juce::File::findFiles, false))
        {
            if (file.getSize() > (1 << 20) || file.getFileName().startsWithChar ('.') || file.hasFileExtension ("md"))
                continue;
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            const auto* p = static_cast<const std::uint8_t*> (block.getData());
            seeds.emplace_back (p, p + block.getSize());
        }
    return seeds;
}

// libFuzzer-style byte mutations, deterministic for a given seed.
class Mutator
{
public:
    // The dictionary is held by reference and must outlive the mutator. The driver passes the
    // tokens of a registered target, which stay in the static list.
    Mutator (std::uint32_t seed, const std::vector<std::string>& dictionary) : random (seed), tokens (dictionary) {}

    // Starts from a random seed each time, never from an earlier mutation, and applies one to four
    // steps. The seed list must not be empty, since pick(0) returns 0 and would index past its
    // end. The size is cut to 65536 bytes only after the last step.
    Bytes mutate (const std::vector<Bytes>& seeds)
    {
        Bytes data = seeds[pick (seeds.size())];
        const int count = 1 + static_cast<int> (pick (4));
        for (int i = 0; i < count; ++i)
            step (data, seeds);
        if (data.size() > maxSize)
            data.resize (maxSize);
        return data;
    }

private:
    static constexpr size_t maxSize = 1 << 16;

    size_t pick (size_t n) { return n == 0 ? 0 : static_cast<size_t> (random() % n); }

    void step (Bytes& d, const std::vector<Bytes>& seeds)
    {
        static const std::uint8_t interesting[] { 0, 1, 0x7F, 0x80, 0xFF, '<', '>', '"', '&', '/', '0', '9', '-', '.', 'e' };
        static const std::uint32_t interestingWords[] { 0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u, 8, 44, 4096 };
        // One more than the size, so an insertion can also land behind the last byte.
        const auto at = pick (d.size() + 1);
        switch (pick (10))
        {
            case 0: if (! d.empty()) d[pick (d.size())] ^= static_cast<std::uint8_t> (1u << pick (8)); break;
            case 1: if (! d.empty()) d[pick (d.size())] = static_cast<std::uint8_t> (random()); break;
            case 2: if (! d.empty()) d[pick (d.size())] = interesting[pick (sizeof interesting)]; break;
            case 3:
                if (! d.empty())
                {
                    const auto from = pick (d.size());
                    // Removes 1 to 64 bytes, stopping at the end: with 100 bytes and from = 90, at
                    // most 10 go.
                    d.erase (d.begin() + static_cast<long> (from), d.begin() + static_cast<long> (std::min (d.size(), from + 1 + pick (64))));
                }
                break;
            case 4:
            {
                Bytes junk (1 + pick (16));
                for (auto& b : junk) b = static_cast<std::uint8_t> (random());
                d.insert (d.begin() + static_cast<long> (at), junk.begin(), junk.end());
                break;
            }
            case 5:
                if (! d.empty())
                {
                    const auto from = pick (d.size());
                    // Copied out first, because a vector may not insert a range of its own
                    // elements.
                    const Bytes piece (d.begin() + static_cast<long> (from), d.begin() + static_cast<long> (std::min (d.size(), from + 1 + pick (256))));
                    d.insert (d.begin() + static_cast<long> (pick (d.size() + 1)), piece.begin(), piece.end());
                }
                break;
            // Two of the ten numbers lead here, so tokens come up twice as often as any other step
            // when there are some.
            case 6:
            case 7:
                if (! tokens.empty())
                {
                    const auto& t = tokens[pick (tokens.size())];
                    // Inserts the token half of the time and also when the data is too short to
                    // hold it. Otherwise it overwrites bytes and keeps the size.
                    if (pick (2) == 0 || d.size() < t.size())
                        d.insert (d.begin() + static_cast<long> (at), t.begin(), t.end());
                    else
                        std::copy (t.begin(), t.end(), d.begin() + static_cast<long> (pick (d.size() - t.size() + 1)));
                }
                break;
            case 8:
                if (d.size() >= 4)
                {
                    const auto w = interestingWords[pick (sizeof interestingWords / sizeof interestingWords[0])];
                    // Subtracting 3 leaves room for all four bytes: with 4 bytes the only position
                    // is 0.
                    const auto where = pick (d.size() - 3);
                    // Lowest byte first, so 0x10000 is written as 00 00 01 00.
                    for (int b = 0; b < 4; ++b)
                        d[where + static_cast<size_t> (b)] = static_cast<std::uint8_t> (w >> (8 * b));
                }
                break;
            default:
            {
                const auto& other = seeds[pick (seeds.size())];
                if (! other.empty())
                {
                    const auto from = pick (other.size());
                    // Joins the head of this input to the tail of another seed. With at = 4 and a
                    // 20 byte seed taken from 15, the result has 4 + 5 = 9 bytes.
                    d.resize (std::min (d.size(), at));
                    d.insert (d.end(), other.begin() + static_cast<long> (from), other.end());
                }
                break;
            }
        }
    }

    std::mt19937 random;
    const std::vector<std::string>& tokens;
};

class FuzzCorpus : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P (FuzzCorpus, SeedsThenFixedSeedMutations)
{
    const auto& info = registeredTargets()[GetParam()];
    // Replays one file without the crash handlers or the watchdog, so the saved file is not
    // overwritten and a debugger can stop for as long as needed.
    if (const char* single = std::getenv ("KORVEX_FUZZ_INPUT"))
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (juce::File (single).loadFileAsData (block)) << single;
        auto target = info.make();
        target->run (static_cast<const std::uint8_t*> (block.getData()), block.getSize());
        return;
    }
    const auto seeds = loadSeeds (info);
    ASSERT_FALSE (seeds.empty()) << "no seed corpus for " << info.name;
    // One target object takes all the inputs, so whatever state it keeps passes from one input to
    // the next.
    auto target = info.make();
    watchFor (info.name);
    Watchdog watchdog (std::chrono::seconds (10));

    for (const auto& seed : seeds)
    {
        currentInput = &seed;
        target->run (seed.data(), seed.size());
        watchdog.beat();
    }

    const long runs = envNumber ("KORVEX_FUZZ_RUNS", 1000000);
    // Whichever limit comes first ends the loop. The time is checked only between inputs, so the
    // last one can run past it.
    const auto cap = std::chrono::seconds (envNumber ("KORVEX_FUZZ_SECONDS", 8));
    const auto started = std::chrono::steady_clock::now();
    // Seeding from the name gives each target its own sequence, which is the same in every run of
    // the same build.
    Mutator mutator (static_cast<std::uint32_t> (std::hash<std::string> {} (info.name)), info.tokens);
    long done = 0;
    for (; done < runs && std::chrono::steady_clock::now() - started < cap; ++done)
    {
        const auto input = mutator.mutate (seeds);
        currentInput = &input;
        target->run (input.data(), input.size());
        watchdog.beat();
    }
    // The last input died with the loop, so a later crash must not try to save it.
    currentInput = nullptr;
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ FUZZ     ] " << info.name << ": " << seeds.size() << " seeds, " << done << " mutated inputs in " << seconds << " s\n";
    RecordProperty ("executions", static_cast<int> (done + static_cast<long> (seeds.size())));
}

// GoogleTest evaluates the range when it is initialised, after the static registrars have filled
// the list. The target's name becomes the end of the test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Targets, FuzzCorpus, ::testing::Range<size_t> (0, registeredTargets().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) { return registeredTargets()[info.param].name; });
