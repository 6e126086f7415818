#include <gtest/gtest.h>

#include "RealtimeGuard.h"
#include "dsp/HandOver.h"
#include "dsp/ReturningHandOver.h"

#include <thread>

namespace
{
// Records the thread it was freed on.
struct Published : std::enable_shared_from_this<Published>
{
    explicit Published (int v, std::atomic<int>* freedOnAudio = nullptr, const std::thread::id* audio = nullptr)
        : value (v), freedOnAudioThread (freedOnAudio), audioThread (audio) {}
    ~Published()
    {
        if (freedOnAudioThread != nullptr && std::this_thread::get_id() == *audioThread)
            ++*freedOnAudioThread;
    }
    int value;
    std::uint64_t generation = 0;
    std::atomic<int>* freedOnAudioThread;
    const std::thread::id* audioThread;
};

struct Words
{
    SharedHandOver<Published> cell;
    std::atomic<std::uint64_t> counter { 0 }, reached { 0 };
    juce::CriticalSection lock;
    std::vector<HandOver<Published>::Retired> retired;
    HandOver<Published> handOver { cell, counter, reached, lock, retired };
};
} // namespace

TEST (HandOver, ReplacedObjectsWaitForTheAudioThread)
{
    Words w;
    auto& h = w.handOver;
    EXPECT_EQ (h.take(), nullptr);

    auto a = std::make_shared<Published> (1);
    std::weak_ptr<Published> weakA = a;
    h.install (std::move (a));
    EXPECT_EQ (h.take()->value, 1);
    EXPECT_EQ (h.load()->generation, 1u);
    h.reach (1);

    h.publish (std::make_shared<Published> (2));
    h.publish (nullptr); // ignored
    EXPECT_EQ (h.take()->value, 2);
    EXPECT_EQ (h.latest(), 2u);
    ASSERT_EQ (w.retired.size(), 1u);
    EXPECT_EQ (w.retired[0].generation, 2u);

    // Still the audio thread's until it reports the replacing generation.
    h.collect();
    EXPECT_FALSE (weakA.expired());
    h.reach (2);
    h.collect();
    EXPECT_TRUE (weakA.expired());
    EXPECT_TRUE (w.retired.empty());

    // Withdrawing retires under a generation of its own; nothing is published afterwards.
    std::weak_ptr<Published> weakB = h.load();
    h.withdraw();
    EXPECT_EQ (h.take(), nullptr);
    ASSERT_EQ (w.retired.size(), 1u);
    EXPECT_EQ (w.retired[0].generation, 3u);
    h.collect();
    EXPECT_FALSE (weakB.expired());
    h.reach (h.latest());
    h.collect();
    EXPECT_TRUE (weakB.expired());

    h.publish (std::make_shared<Published> (4));
    h.publish (std::make_shared<Published> (5));
    h.dropAll();
    EXPECT_EQ (h.take(), nullptr);
    EXPECT_TRUE (w.retired.empty());
}

TEST (HandOver, TheAudioThreadNeverFreesAnObject)
{
    Words w;
    auto& h = w.handOver;
    std::atomic<int> freedOnAudio { 0 };
    std::thread::id audioId;
    std::atomic<bool> done { false }, started { false };
    std::atomic<long> sum { 0 };

    std::thread audio ([&]
    {
        audioId = std::this_thread::get_id();
        started = true;
        std::shared_ptr<Published> held;
        while (! done.load())
        {
            const auto latest = h.latest();
            held = h.take();
            if (held != nullptr)
                sum += held->value;
            h.reach (held != nullptr ? held->generation : latest);
        }
        held.reset();
        h.reach (h.latest());
    });
    while (! started.load())
        std::this_thread::yield();

    for (int i = 0; i < 20000; ++i)
    {
        if (i % 7 == 6)
            h.withdraw();
        else
            h.publish (std::make_shared<Published> (i, &freedOnAudio, &audioId));
        h.collect();
    }
    done = true;
    audio.join();
    h.collect();
    EXPECT_TRUE (w.retired.empty());
    EXPECT_EQ (freedOnAudio.load(), 0);
    EXPECT_GT (sum.load(), 0);
}

namespace
{
// Counts the live objects and those freed on the audio thread; `plays` is written by the audio thread only.
struct Played
{
    Played (int v, std::atomic<int>& liveCount, std::atomic<int>& audioFrees, const std::thread::id& audio)
        : value (v), live (liveCount), freedOnAudioThread (audioFrees), audioThread (audio)
    {
        ++live;
    }
    ~Played()
    {
        --live;
        if (std::this_thread::get_id() == audioThread)
            ++freedOnAudioThread;
    }
    int value;
    std::uint64_t generation = 0;
    long plays = 0;
    std::atomic<int>& live;
    std::atomic<int>& freedOnAudioThread;
    const std::thread::id& audioThread;
};

struct Objects
{
    std::atomic<int> live { 0 }, freedOnAudio { 0 };
    std::thread::id audioThread;
    std::shared_ptr<Played> make (int value) { return std::make_shared<Played> (value, live, freedOnAudio, audioThread); }
};
} // namespace

// The audio thread takes the newest offer, keeps the one it replaces until it says so, and an offer it
// never took goes at once; what it gives back goes at the next collect.
TEST (ReturningHandOver, TakesTheNewestAndGivesTheOldOneBack)
{
    Objects o;
    ReturningHandOver<Played> h;
    EXPECT_TRUE (h.isSettled());
    EXPECT_EQ (h.take(), nullptr);

    Played* current = h.install (o.make (1));
    EXPECT_EQ (current->value, 1);
    EXPECT_TRUE (h.isSettled());
    EXPECT_FALSE (h.keepOnly (*current)); // nothing to give back
    EXPECT_EQ (h.take(), nullptr);

    // Two offers before the audio thread looks: the first never reaches it and is freed by the second.
    h.offer (o.make (2));
    h.offer (nullptr); // ignored
    EXPECT_TRUE (h.hasOffer());
    EXPECT_FALSE (h.isSettled());
    EXPECT_EQ (o.live.load(), 2);
    h.offer (o.make (3));
    EXPECT_EQ (o.live.load(), 2);
    Played* previous = current;
    current = h.take();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->value, 3);
    EXPECT_EQ (h.take(), nullptr); // once
    EXPECT_FALSE (h.hasOffer());

    // The replaced one plays on (a fade) until the audio thread keeps only the new one.
    h.collect();
    EXPECT_EQ (o.live.load(), 2);
    EXPECT_EQ (previous->value, 1);
    EXPECT_FALSE (h.isSettled());
    EXPECT_TRUE (h.keepOnly (*current));
    EXPECT_FALSE (h.keepOnly (*current));
    EXPECT_EQ (o.live.load(), 2); // the audio thread frees nothing
    EXPECT_FALSE (h.isSettled());
    h.collect();
    EXPECT_EQ (o.live.load(), 1);
    EXPECT_TRUE (h.isSettled());

    // An offer during a fade waits for the audio thread; older ones go as it moves on.
    h.offer (o.make (4));
    previous = current;
    current = h.take();
    h.offer (o.make (5));
    EXPECT_EQ (o.live.load(), 3);
    EXPECT_TRUE (h.keepOnly (*current));
    h.collect();
    EXPECT_EQ (o.live.load(), 2);
    EXPECT_FALSE (h.isSettled()); // 5 waits
    current = h.take();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->value, 5);
    h.keepOnly (*current);
    h.collect();
    EXPECT_EQ (o.live.load(), 1);
    EXPECT_TRUE (h.isSettled());

    // Installing again (audio stopped) frees everything before; clearing frees the rest.
    h.offer (o.make (6));
    current = h.install (o.make (7));
    EXPECT_EQ (o.live.load(), 1);
    EXPECT_EQ (h.take(), nullptr);
    EXPECT_TRUE (h.isSettled());
    h.clear();
    EXPECT_EQ (o.live.load(), 0);
}

// An audio thread that fades from each object it takes over a few rounds while offers pour in: it never
// allocates, frees, locks or touches a freed object (the thread-sanitised build checks), every object but
// the one it plays is freed by the end, and that one is the last offer.
TEST (ReturningHandOver, TheAudioThreadNeverFreesAndEndsOnTheLastOffer)
{
    Objects o;
    ReturningHandOver<Played> h;
    std::atomic<bool> started { false }, offering { true };
    constexpr int offers = 20000;
    Played* first = h.install (o.make (0));

    std::atomic<int> finalValue { -1 }, takes { 0 };
    korvex::test::RealtimeReport report;
    std::thread audio ([&]
    {
        o.audioThread = std::this_thread::get_id();
        started = true;
        korvex::test::RealtimeScope scope ("returning hand-over audio thread");
        Played* current = first;
        Played* previous = nullptr;
        int fadeLeft = 0;
        for (;;)
        {
            if (previous == nullptr)
                if (auto* fresh = h.take())
                {
                    previous = current;
                    current = fresh;
                    fadeLeft = 3;
                    ++takes;
                }
            ++current->plays;
            if (previous != nullptr)
            {
                ++previous->plays;
                if (--fadeLeft == 0)
                {
                    previous = nullptr;
                    h.keepOnly (*current);
                }
            }
            else if (! offering.load() && h.isSettled())
                break;
        }
        finalValue = current->value;
        report = scope.finish();
    });
    while (! started.load())
        std::this_thread::yield();

    for (int i = 1; i <= offers; ++i)
    {
        h.offer (o.make (i));
        if (i % 5 == 0)
            std::this_thread::yield();
        // Every thousand offers, wait for the audio thread to take one, so the objects it fades from
        // are many even when it barely gets scheduled.
        if (i % 1000 == 0)
            while (takes.load() < i / 1000)
                std::this_thread::yield();
    }
    offering = false;
    // The audio thread ends once it plays the last offer alone and the rest is freed.
    while (! h.isSettled())
    {
        h.collect();
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_TRUE (report.clean()) << report.summary() << "\n" << report.details();
    EXPECT_GT (takes.load(), 1);
    EXPECT_EQ (finalValue.load(), offers);
    EXPECT_EQ (o.live.load(), 1);
    EXPECT_EQ (o.freedOnAudio.load(), 0);
    h.clear();
    EXPECT_EQ (o.live.load(), 0);
}
