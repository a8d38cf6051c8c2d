#pragma once
// What the start benchmarks share: the system clock in nanoseconds, which a started program
// compares with the start time it is given, and the median of several starts.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// -1 for no starts.
inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
