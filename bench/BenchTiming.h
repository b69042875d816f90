#pragma once

// Timing helpers that the benchmarks share for their comparisons with peer programs.

#include <algorithm>
#include <vector>

namespace Varnoth::Bench
{

// The median of `runs` calls of f, each returning the seconds it measured.
template <class F> double MedianSeconds(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(f());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace Varnoth::Bench
