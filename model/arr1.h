#pragma once
// Fixed-capacity arrays indexed from 1, as the records of the suite number their slots.
// An index out of range stops a checked (non-NDEBUG) build.
#include <array>
#include <cassert>

template <class T, int N>
struct Arr1 {
  std::array<T, N> v{};
  static constexpr int idx(int i) { return assert(i >= 1 && i <= N), i - 1; }
  constexpr T& operator[](int i) { return v[idx(i)]; }
  constexpr const T& operator[](int i) const { return v[idx(i)]; }
  static constexpr int size() { return N; }
};

// Rows and columns, both counted from 1; a(row, col).
template <class T, int R, int C>
struct Arr2 {
  std::array<T, R * C> v{};
  static constexpr int idx(int r, int c) {
    return assert(r >= 1 && r <= R && c >= 1 && c <= C), (r - 1) * C + (c - 1);
  }
  constexpr T& operator()(int r, int c) { return v[idx(r, c)]; }
  constexpr const T& operator()(int r, int c) const { return v[idx(r, c)]; }
  static constexpr int rows() { return R; }
  static constexpr int cols() { return C; }
};

inline bool is_on(float word) { return word > 0.5f; }  // flags are stored as 0.0 or 1.0
