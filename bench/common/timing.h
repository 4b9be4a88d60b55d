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

// Median CPU time of the calling thread for a piece of work, in milliseconds:
// on a machine shared with other work it stays near what the work costs,
// where wall-clock time grows with the load.
#include <ctime>

template <class F>
double medianCpuMs(int runs, F&& f) {
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const double t = now();
        f();
        v.push_back(now() - t);
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
