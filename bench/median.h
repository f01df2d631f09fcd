#pragma once

#include <algorithm>
#include <vector>

// The middle of the timings (the upper one of an even count): one slow run on a shared machine
// does not move it.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
