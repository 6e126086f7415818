#pragma once

#include <atomic>
#include <cstddef>

// Counts global operator new calls made while a ScopedAllocationCount is alive.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    size_t count() const;
};
