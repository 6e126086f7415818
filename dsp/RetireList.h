#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Where every object handed to the audio thread is freed (HandOver, ReturningHandOver): each waits here,
// stamped with a generation, until the audio thread reports it has reached it; then the collecting
// thread frees it, never the audio thread. Works on the word, lock and list its owner hands in.
template <typename T>
struct RetireList
{
    struct Entry
    {
        std::uint64_t generation;
        std::shared_ptr<T> object;
    };

    std::atomic<std::uint64_t>& reached; // written by the audio thread
    juce::CriticalSection& lock;         // guards `entries`; never taken by the audio thread
    std::vector<Entry>& entries;

    // A null object is ignored.
    void add (std::uint64_t generation, std::shared_ptr<T> object)
    {
        if (object == nullptr)
            return;
        const juce::ScopedLock sl (lock);
        entries.push_back ({ generation, std::move (object) });
    }

    // `object` may go at the next collect whatever the audio thread reports (it never reached the audio thread).
    void release (const T* object)
    {
        const juce::ScopedLock sl (lock);
        for (auto& entry : entries)
            if (entry.object.get() == object)
                entry.generation = 0;
    }

    // Frees what the audio thread has moved past (outside the lock); returns the generation it had reached.
    std::uint64_t collect()
    {
        const auto audio = reached.load();
        std::vector<Entry> freed;
        {
            const juce::ScopedLock sl (lock);
            auto keep = entries.begin();
            for (auto& entry : entries)
            {
                if (entry.generation <= audio)
                    freed.push_back (std::move (entry));
                else
                    *keep++ = std::move (entry);
            }
            entries.erase (keep, entries.end());
        }
        return audio;
    }

    bool isEmpty() const
    {
        const juce::ScopedLock sl (lock);
        return entries.empty();
    }

    // Audio stopped: everything goes.
    void clear()
    {
        const juce::ScopedLock sl (lock);
        entries.clear();
    }
};
