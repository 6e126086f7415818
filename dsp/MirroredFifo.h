/*
 * A ring buffer whose second half repeats the first, trading double memory for reads that never
 * have to wrap. Writers fill both copies, and readers take readPointer, use up to count samples
 * and then call consume. readPos stays below capacity and count never exceeds it.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Single-thread FIFO that stores every sample twice, so any run of up to capacity samples from
// readPos is contiguous and interpolators can read straight from it.
struct MirroredFifo
{
    std::vector<float> storage;
    size_t capacity = 0;
    size_t readPos = 0;
    size_t count = 0;

    void allocate (size_t newCapacity)
    {
        capacity = newCapacity;
        storage.assign (2 * newCapacity, 0.0f);
        clear();
    }

    // Old samples stay in storage; only the position and count decide what is readable.
    void clear() { readPos = 0; count = 0; }

    const float* readPointer() const { return storage.data() + readPos; }

    // Takes all n samples or none; on false the FIFO is unchanged.
    bool push (const float* src, size_t n)
    {
        if (capacity - count < n)
            return false;
        // With capacity 8, readPos 5 and count 2, pushing 4 gives w = 7 and first = 1: one sample
        // goes to 7 and 15, the other three to 0-2 and 8-10. Reading from 5 then runs straight
        // through to 10.
        const size_t w = (readPos + count) % capacity;
        const size_t first = std::min (capacity - w, n);
        std::copy (src, src + first, storage.begin() + static_cast<long> (w));
        std::copy (src, src + first, storage.begin() + static_cast<long> (w + capacity));
        std::copy (src + first, src + n, storage.begin());
        std::copy (src + first, src + n, storage.begin() + static_cast<long> (capacity));
        count += n;
        return true;
    }

    bool pushZeros (size_t n)
    {
        if (capacity - count < n)
            return false;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t w = (readPos + count + i) % capacity;
            storage[w] = storage[w + capacity] = 0.0f;
        }
        count += n;
        return true;
    }

    void consume (size_t n)
    {
        n = std::min (n, count);
        count -= n;
        // The test avoids a modulo by zero before allocate has set a capacity.
        readPos = capacity > 0 ? (readPos + n) % capacity : 0;
    }

    // Equal sizes are required, so the copy never has to resize storage.
    bool copyFrom (const MirroredFifo& other)
    {
        if (capacity != other.capacity || storage.size() != other.storage.size())
            return false;
        std::copy (other.storage.begin(), other.storage.end(), storage.begin());
        readPos = other.readPos;
        count = other.count;
        return true;
    }
};
