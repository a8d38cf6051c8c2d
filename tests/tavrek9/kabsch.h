// The reference fit of tavrek9's superposition tests: Kabsch's rotation by singular value
// decomposition.
#pragma once

#include "tavrek9/view.h"

#include <Eigen/Dense>

#include <cmath>
#include <vector>

namespace kit9_test {

// The rotation laying B onto A (both centred) by SVD, a reflection turned into the best proper
// rotation, and the deviation after it.
inline void kabsch(const std::vector<Vec3>& A, const std::vector<Vec3>& B, Eigen::Matrix3d& R, double& e) {
  Eigen::Matrix3d H = Eigen::Matrix3d::Zero();
  for (size_t k = 0; k < A.size(); ++k)
    H += Eigen::Vector3d(B[k][0], B[k][1], B[k][2]) * Eigen::Vector3d(A[k][0], A[k][1], A[k][2]).transpose();
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(H, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d D = Eigen::Matrix3d::Identity();
  D(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1.0 : 1.0;
  R = svd.matrixV() * D * svd.matrixU().transpose();
  double sum = 0;
  for (size_t k = 0; k < A.size(); ++k)
    sum += (Eigen::Vector3d(A[k][0], A[k][1], A[k][2]) - R * Eigen::Vector3d(B[k][0], B[k][1], B[k][2])).squaredNorm();
  e = std::sqrt(sum / static_cast<double>(A.size()));
}

}  // namespace kit9_test
