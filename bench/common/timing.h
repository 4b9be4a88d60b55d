#pragma once
// Median wall-clock time of a piece of work, in milliseconds.
#include <algorithm>
#include <chrono>
#include <vector>

template <class F>
double medianMs(int runs, F&& f) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
