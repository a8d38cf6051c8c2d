#pragma once
// The least-squares superposition of two centred point sets by the quaternion method (correlation
// sums, the 4 x 4 key matrix, its eigenvector of largest eigenvalue by cyclic Jacobi sweeps, the
// rotation of that quaternion), all in double precision; and the fit file fit_<nn>.XYZ.
#include "tavrek9/view.h"

#include <array>
#include <span>
#include <string>

using DVec3 = std::array<double, 3>;
// 3 x 3 and 4 x 4 matrices of doubles indexed from 1: m[row][column], row and column 0 unused.
using DMat3 = std::array<std::array<double, 4>, 4>;
using DMat4 = std::array<std::array<double, 5>, 5>;
using Quat = std::array<double, 4>;  // q0 (scalar part), q1, q2, q3

// R := the rotation that best lays B onto A (minimises the sum of |A(k) - R B(k)|^2) and e := the
// root-mean-square deviation after it. A and B hold n points each, both centred on their own
// centroids. The job log gets " Quaterfit".
void fitest(int n, std::span<const Vec3> A, std::span<const Vec3> B, Mat3& R, float& e);

// The steps of fitest. X is the moving set, Y the fixed one, W the weights.
void qtrfit(int n, std::span<const DVec3> X, std::span<const DVec3> Y, std::span<const double> W,
            Quat& q, DMat3& U, int& nr);
// Eigenvalues d (from 1) and eigenvectors (columns of V) of the symmetric K given by its diagonal
// and upper triangle, sorted by ascending eigenvalue; K's upper triangle is destroyed. nrot: in,
// the most sweeps; out, the sweeps used (limit + 1 when the matrix never became diagonal).
void jacobi(DMat4& K, std::array<double, 5>& d, DMat4& V, int& nrot);
void q2mat(const Quat& q, DMat3& U);
void rotmol(int n, std::span<const DVec3> X, std::span<DVec3> Z, const DMat3& U);
void analyz(int n, std::span<const DVec3> Z, std::span<const DVec3> Y, std::span<const double> W,
            float& e);
void identm(DMat3& U);

// The fit file's name for fit number nn: "fit_" + two digits (more when nn reaches 100) + ".XYZ".
std::string fit_file_name(int nn);
// Writes fit_<nn>.XYZ (nn from ccpr word 79) in the job folder by the job structure file's
// writer: atoms m1 + 1 to NATOMS (m1 from word 78) numbered from 1, each with its type and every
// neighbour within them, numbers less m1; with word 32 the coordinates of the current view.
// False when a field does not fit or the file could not be written.
bool wfilef();
