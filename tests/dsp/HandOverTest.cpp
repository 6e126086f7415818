#include <gtest/gtest.h>

#include "dsp/HandOver.h"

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
