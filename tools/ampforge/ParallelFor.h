#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace ampforge
{
// Runs fn (0 … count − 1) on a small pool of threads, each taking the next index.
inline void parallelFor (size_t count, int threads, const std::function<void (size_t)>& fn)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max (1, threads); ++t)
        pool.emplace_back ([&] {
            for (size_t i; (i = next++) < count;)
                fn (i);
        });
    for (auto& th : pool)
        th.join();
}
} // namespace ampforge
