#include "tools/korvup/fast_grid.h"

#include <Eigen/Core>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// The density product has a kernel of its own for processors with AVX2 and FMA, chosen at run
// time; elsewhere the Eigen product serves.
#if defined(__x86_64__) && defined(__GNUC__)
#define KORVUP_AVX2 1
#include <immintrin.h>
#else
#define KORVUP_AVX2 0
#endif

namespace korvup {

namespace {

constexpr int row_pad = 8;  // block rows are padded to a multiple of this

// Largest value of c r^m exp(-zeta r) for r >= dmin: the radial part of a function, which
// bounds the function itself since every angular factor is at most 1 in size.
double radial_bound(double c, int m, double zeta, double dmin) {
  if (!(zeta > 0)) return std::numeric_limits<double>::infinity();
  const double r = std::max(dmin, m / zeta);
  return std::abs(c) * ipow(r, m) * std::exp(-zeta * r);
}

// Bounds of an atom's functions on the box [lo, hi]; into b[0..count).
void function_bounds(const AtomBasis& a, const double lo[3], const double hi[3], double* b) {
  const double at[3] = {a.x, a.y, a.z};
  double d2 = 0;
  for (int c = 0; c < 3; ++c) {
    const double d = at[c] < lo[c] ? lo[c] - at[c] : at[c] > hi[c] ? at[c] - hi[c] : 0.0;
    d2 += d * d;
  }
  const double dmin = std::sqrt(d2);
  b[0] = radial_bound(a.Ns, a.n - 1, a.zs, dmin);
  if (a.count == 1) return;
  const double bp = radial_bound(a.Np, a.n - 1, a.zp, dmin);
  const double bd = a.count > 4 ? radial_bound(a.Nd, a.nd - 1, a.zd, dmin) : 0.0;
  for (int f = 1; f < a.count; ++f) b[f] = f < 4 ? bp : bd;
}

#if KORVUP_AVX2
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return yes;
}

// The density at 4 R points: rows 0 .. 4 R of phi (column c of the basis values at phi + c ld),
// P the lower triangle of the block's density matrix (m x m, column-major, diagonal included):
// rho = 2 sum over c of phi(c) (0.5 P(c, c) phi(c) + sum over r > c of P(r, c) phi(r)), each
// pair once. The R accumulators hide the latency of the fused multiply-adds.
template <int R>
__attribute__((target("avx2,fma"))) void density_rows(const double* phi, long ld, int m,
                                                      const double* P, double* rho) {
  __m256d sum[R];
#pragma GCC unroll 8
  for (int k = 0; k < R; ++k) sum[k] = _mm256_setzero_pd();
  for (int c = 0; c < m; ++c) {
    const double* pc = P + static_cast<long>(c) * m;
    const double* fc = phi + static_cast<long>(c) * ld;
    __m256d acc[R];
    const __m256d half = _mm256_set1_pd(0.5 * pc[c]);
#pragma GCC unroll 8
    for (int k = 0; k < R; ++k) acc[k] = _mm256_mul_pd(half, _mm256_loadu_pd(fc + 4 * k));
    const double* fr = fc + ld;
    for (int r = c + 1; r < m; ++r, fr += ld) {
      const __m256d w = _mm256_set1_pd(pc[r]);
#pragma GCC unroll 8
      for (int k = 0; k < R; ++k) acc[k] = _mm256_fmadd_pd(w, _mm256_loadu_pd(fr + 4 * k), acc[k]);
    }
#pragma GCC unroll 8
    for (int k = 0; k < R; ++k)
      sum[k] = _mm256_fmadd_pd(acc[k], _mm256_loadu_pd(fc + 4 * k), sum[k]);
  }
#pragma GCC unroll 8
  for (int k = 0; k < R; ++k) _mm256_storeu_pd(rho + 4 * k, _mm256_add_pd(sum[k], sum[k]));
}

// The density at the B rows of phi (B a multiple of row_pad), 32 rows at a time while they last.
// Each group of rows is first copied to `pack`, function after function, so that the kernel
// reads it in one sweep.
__attribute__((target("avx2,fma"))) void density_avx2(const double* phi, int B, int m,
                                                      const double* P, double* rho,
                                                      std::vector<double>& pack) {
  pack.resize(static_cast<size_t>(m) * 32);
  auto packed = [&](int q, int rows) {
    for (int c = 0; c < m; ++c)
      for (int k = 0; k < rows; ++k)
        pack[static_cast<size_t>(c) * rows + k] = phi[static_cast<long>(c) * B + q + k];
    return pack.data();
  };
  int q = 0;
  for (; q + 32 <= B; q += 32) density_rows<8>(packed(q, 32), 32, m, P, rho + q);
  for (; q < B; q += 8) density_rows<2>(packed(q, 8), 8, m, P, rho + q);
}
#endif

struct Block {
  int j0, j1, i0, i1, k0, k1;  // half-open index ranges, 1-based starts
};

class Worker {
public:
  long long kept = 0, offered = 0;  // functions kept and offered, over the blocks run

  Worker(const GridSpec& g, const Field& f, const std::vector<AtomBasis>& atoms,
         const FastOptions& opt, std::vector<float>& out)
      : g_(g), f_(f), atoms_(atoms), opt_(opt), out_(out), M_(basis_count(atoms)) {
    bound_.resize(M_);
    weight_.resize(M_);
    keep_.reserve(M_);
  }

  void run(const Block& bk) {
    const int nx = bk.j1 - bk.j0, ny = bk.i1 - bk.i0, nz = bk.k1 - bk.k0;
    // The block's points, padded to a whole number of vector rows with copies of the last
    // point; the copies are computed and not stored.
    const int points = nx * ny * nz;
    const int B = (points + row_pad - 1) / row_pad * row_pad;
    px_.resize(B);
    py_.resize(B);
    pz_.resize(B);
    for (int jj = 0, p = 0; jj < nx; ++jj)
      for (int ii = 0; ii < ny; ++ii)
        for (int kk = 0; kk < nz; ++kk, ++p) {
          px_[p] = g_.x(bk.j0 + jj);
          py_[p] = g_.y(bk.i0 + ii);
          pz_[p] = g_.z(bk.k0 + kk);
        }
    for (int p = points; p < B; ++p) {
      px_[p] = px_[points - 1];
      py_[p] = py_[points - 1];
      pz_[p] = pz_[points - 1];
    }
    select(bk);
    const int m = static_cast<int>(keep_.size());
    kept += m;
    offered += M_;
    phi_.resize(B, m);
    int col = 0;
    for (int a : kept_atoms_) {
      fill(atoms_[a], B, col);
      col += atoms_[a].count;
    }
    vals_.resize(B);
    if (m == 0) {
      vals_.setZero();
    } else if (opt_.basis_only) {
      vals_ = phi_.col(0);
    } else if (f_.IPSI > 0) {
      vs_.resize(m);
      for (int c = 0; c < m; ++c) vs_[c] = f_.V[keep_[c]];
      vals_.noalias() = phi_ * vs_;
    } else {
      // Each pair once: rho = 2 phi' L phi + phi' D phi, with L the strict lower triangle of
      // the block's density matrix and D its diagonal.
      pss_.resize(m, m);
      diag_.resize(m);
      for (int c = 0; c < m; ++c) {
        diag_[c] = f_.P(keep_[c], keep_[c]);
        for (int r = c; r < m; ++r) pss_(r, c) = f_.P(keep_[r], keep_[c]);
      }
#if KORVUP_AVX2
      if (!opt_.portable && has_avx2()) {
        density_avx2(phi_.data(), B, m, pss_.data(), vals_.data(), pack_);
      } else
#endif
      {
        x_.noalias() = phi_ * pss_.triangularView<Eigen::StrictlyLower>();
        vals_ = 2 * (x_.array() * phi_.array()).rowwise().sum() +
                (phi_.array().square().matrix() * diag_).array();
      }
    }
    for (int jj = 0, p = 0; jj < nx; ++jj)
      for (int ii = 0; ii < ny; ++ii) {
        float* dst = &out_[g_.index(bk.i0 + ii, bk.j0 + jj, bk.k0)];
        for (int kk = 0; kk < nz; ++kk, ++p) dst[kk] = static_cast<float>(vals_[p]);
      }
  }

private:
  // Chooses the atoms whose functions can matter anywhere on the block. Each function i gets a
  // bound b(i) on its size there and a weight w(i) on what one unit of it adds to a value:
  // |V(i)| for an orbital, the sum over j of |P(i, j)| b(j) for the density. An atom is left
  // out when its functions' b w add up to less than tau / NATOMS, so all left out together
  // change a value by less than tau (2 tau for the density, where each pair counts twice).
  void select(const Block& bk) {
    const double lo[3] = {g_.x(bk.j0), g_.y(bk.i0), g_.z(bk.k0)};
    const double hi[3] = {g_.x(bk.j1 - 1), g_.y(bk.i1 - 1), g_.z(bk.k1 - 1)};
    for (const AtomBasis& a : atoms_) function_bounds(a, lo, hi, &bound_[a.offset]);
    if (f_.IPSI > 0) {
      for (int i = 0; i < M_; ++i) weight_[i] = std::abs(f_.V[i]);
    } else {
      for (int i = 0; i < M_; ++i) {
        double w = 0;
        for (int j = 0; j < M_; ++j) w += std::abs(f_.P(j, i)) * bound_[j];
        weight_[i] = w;
      }
    }
    const double limit = opt_.tau / static_cast<double>(atoms_.size());
    keep_.clear();
    kept_atoms_.clear();
    for (int a = 0; a < static_cast<int>(atoms_.size()); ++a) {
      const AtomBasis& at = atoms_[a];
      double e = 0;
      for (int i = at.offset; i < at.offset + at.count; ++i) e += bound_[i] * weight_[i];
      if (!(e < limit)) {
        kept_atoms_.push_back(a);
        for (int i = at.offset; i < at.offset + at.count; ++i) keep_.push_back(i);
      }
    }
  }

  // The atom's functions at every point of the block into columns col.. of phi: the formulas
  // of atom_functions over whole arrays of points, so that square roots and exponentials run
  // on vector registers, and the radial factors are shared by the atom's functions.
  void fill(const AtomBasis& a, int B, int col) {
    using Eigen::ArrayXd;
    const Eigen::Map<const ArrayXd> X(px_.data(), B), Y(py_.data(), B), Z(pz_.data(), B);
    dx_ = X - a.x;
    dy_ = Y - a.y;
    dz_ = Z - a.z;
    r_ = (dx_.square() + dy_.square() + dz_.square()).sqrt();
    es_ = (-a.zs * r_).exp();
    radial_power(a.n - 1, B);
    phi_.col(col).array() = a.Ns * pw_ * es_;
    if (a.count > 1) {
      radial_power(a.n - 2, B);
      if (a.zp == a.zs)
        rad_ = a.Np * pw_ * es_;
      else
        rad_ = a.Np * pw_ * (-a.zp * r_).exp();
      const ArrayXd* axis[3] = {&dx_, &dy_, &dz_};
      for (int f = 1; f < std::min(a.count, 4); ++f)
        phi_.col(col + f).array() = *axis[f - 1] * rad_;
    }
    if (a.count > 4) {
      radial_power(a.nd - 3, B);
      rad_ = a.Nd * pw_ * (-a.zd * r_).exp();
      for (int f = 4; f < a.count; ++f) {
        auto out = phi_.col(col + f).array();
        switch (f) {
        case 4: out = (dx_.square() - dy_.square()) * 0.5 * rad_; break;
        case 5: out = (2 * dz_.square() - dx_.square() - dy_.square()) * 0.2886751346 * rad_; break;
        case 6: out = dx_ * dy_ * rad_; break;
        case 7: out = dx_ * dz_ * rad_; break;
        default: out = dy_ * dz_ * rad_; break;
        }
      }
    }
    // At the nucleus s is finite and the p and d functions are 0, whatever the powers of r.
    for (int p = 0; p < B; ++p)
      if (r_[p] == 0) {
        phi_(p, col) = a.n == 1 ? a.Ns : 0.0;
        for (int f = 1; f < a.count; ++f) phi_(p, col + f) = 0;
      }
  }

  // pw_ = r_ to the integer power k.
  void radial_power(int k, int B) {
    pw_.setOnes(B);
    for (int e = k < 0 ? -k : k; e > 0; --e) pw_ *= r_;
    if (k < 0) pw_ = pw_.inverse();
  }

  const GridSpec& g_;
  const Field& f_;
  const std::vector<AtomBasis>& atoms_;
  const FastOptions& opt_;
  std::vector<float>& out_;
  const int M_;
  std::vector<double> bound_, weight_, px_, py_, pz_, pack_;
  std::vector<int> keep_, kept_atoms_;
  Eigen::MatrixXd phi_, pss_, x_;
  Eigen::VectorXd vs_, vals_, diag_;
  Eigen::ArrayXd dx_, dy_, dz_, r_, es_, pw_, rad_;
};

}  // namespace

std::vector<float> evaluate_fast(const GridSpec& g, const Field& f,
                                 const std::vector<AtomBasis>& atoms, const FastOptions& opt) {
  std::vector<float> out(g.points(), 0.0f);
  const int N = g.N, bs = std::max(1, opt.block);
  std::vector<Block> blocks;
  for (int j = 1; j <= N; j += bs)
    for (int i = 1; i <= N; i += bs)
      for (int k = 1; k <= N; k += bs)
        blocks.push_back(
            {j, std::min(j + bs, N + 1), i, std::min(i + bs, N + 1), k, std::min(k + bs, N + 1)});

  int nthreads =
      opt.threads > 0 ? opt.threads : static_cast<int>(std::thread::hardware_concurrency());
  nthreads = std::clamp(nthreads, 1, static_cast<int>(blocks.size()));
  std::atomic<size_t> next{0};
  std::atomic<long long> kept{0}, offered{0};
  auto work = [&] {
    Worker w(g, f, atoms, opt, out);
    for (size_t b; (b = next.fetch_add(1)) < blocks.size();) w.run(blocks[b]);
    kept += w.kept;
    offered += w.offered;
  };
  if (nthreads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < nthreads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
  }
  if (opt.stats) {
    opt.stats->kept += kept;
    opt.stats->offered += offered;
  }
  return out;
}

}  // namespace korvup
