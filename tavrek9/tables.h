#pragma once
// tavrek9's element table (92 elements, H to U, without deuterium; its own covalent radii, van
// der Waals radii and MM3 types), the start-up cell with its metric matrices, and the 3 x 3
// solver.
#include "model/model.h"
#include "tavrek9/view.h"

#include <array>
#include <span>

constexpr int elements9 = 92;
struct Atmrad9 {
  std::array<std::array<char, 2>, elements9 + 1> sym{};  // from 1
  std::array<float, elements9 + 1> cov{}, vdw{};
  std::array<int, elements9 + 1> mm3{};
};
extern Atmrad9 atmrad9;

// Symbols and radii; the cell, G, G*, the reciprocal constants, R and Q, and their saved copies.
void srelim();
// The MM3 types of the table.
void mdata();
// Solves A X = B (B and X 3 x m, column by column) by Gauss elimination with partial pivoting;
// a zero pivot is replaced by a tiny one, so a singular A gives large finite values.
void axeqb(const Mat3& A, std::span<float> X, std::span<const float> B, int m);

// The radius of a label's element on tavrek9's table: mode 0 covalent, a negative mode van der
// Waals; mode -6 normalises the symbol in the label and gives its position in the table.
// Labels beginning "CEN" give 0.0, "Q" 0.77, an unknown element 0.74.
float arad9(Label& label, int mode);
