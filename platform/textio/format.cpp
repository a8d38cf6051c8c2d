// Writing records with Fortran edit descriptors, digit for digit as gfortran writes them.
#include "platform/textio/format_impl.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace textio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Recursive-descent parser of a format text into a flat item list with group markers.
class Parser {
public:
  explicit Parser(std::string_view s) : s_(s) {}

  bool parse(std::vector<Item>& items, size_t& reversion) {
    skip_blanks();
    if (!eat('(')) return false;
    if (!list(items, 1, reversion)) return false;
    skip_blanks();
    return i_ == s_.size();
  }

private:
  std::string_view s_;
  size_t i_ = 0;

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  char peek() {
    skip_blanks();
    return i_ < s_.size() ? upper(s_[i_]) : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  // An unsigned number, or -1 when none stands here.
  int number() {
    skip_blanks();
    if (i_ >= s_.size() || !is_digit(s_[i_])) return -1;
    long v = 0;
    while (i_ < s_.size() && (is_digit(s_[i_]) || s_[i_] == ' ')) {
      if (s_[i_] != ' ') v = std::min(v * 10 + (s_[i_] - '0'), 100000L);
      ++i_;
    }
    return int(v);
  }

  // Items up to the closing parenthesis of the current group, which is consumed.
  bool list(std::vector<Item>& items, int depth, size_t& reversion) {
    if (depth > max_depth) return false;
    for (;;) {
      char c = peek();
      if (c == '\0') return false;
      if (c == ')') {
        ++i_;
        return true;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      int rep = number();
      if (rep == 0) return false;
      c = peek();
      if (c == '(') {
        ++i_;
        size_t open = items.size();
        if (depth == 1) reversion = open;
        Item g;
        g.kind = Kind::Open;
        g.rep = rep < 0 ? 1 : rep;
        items.push_back(g);
        if (!list(items, depth + 1, reversion)) return false;
        Item close;
        close.kind = Kind::Close;
        items.push_back(close);
        continue;
      }
      if (c == '/') {
        ++i_;
        Item it;
        it.kind = Kind::Slash;
        it.rep = rep < 0 ? 1 : rep;
        items.push_back(it);
        continue;
      }
      if (c == '\'' || c == '"') {
        if (rep >= 0) return false;
        Item it;
        it.kind = Kind::Lit;
        if (!literal(it.lit)) return false;
        items.push_back(it);
        continue;
      }
      Item it;
      if (!descriptor(it, rep)) return false;
      items.push_back(std::move(it));
    }
  }

  bool literal(std::string& out) {
    char q = s_[i_++];
    for (;;) {
      if (i_ >= s_.size()) return false;
      char c = s_[i_++];
      if (c == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          out += q;
          ++i_;
          continue;
        }
        return true;
      }
      out += c;
    }
  }

  bool descriptor(Item& it, int rep) {
    char c = peek();
    ++i_;
    it.rep = rep < 0 ? 1 : rep;
    switch (c) {
    case 'I': it.kind = Kind::I; break;
    case 'F': it.kind = Kind::F; break;
    case 'D': it.kind = Kind::D; break;
    case 'G': it.kind = Kind::G; break;
    case 'A': it.kind = Kind::A; break;
    case 'L': it.kind = Kind::L; break;
    case 'E':
      it.kind = Kind::E;
      if (peek() == 'S') {
        ++i_;
        it.kind = Kind::ES;
      }
      break;
    case 'X':
      it.kind = Kind::X;
      it.w = it.rep;
      it.rep = 1;
      return true;
    case 'T': {
      it.kind = Kind::T;
      if (peek() == 'L') {
        ++i_;
        it.kind = Kind::TL;
      } else if (peek() == 'R') {
        ++i_;
        it.kind = Kind::TR;
      }
      if (rep >= 0) return false;
      it.w = number();
      return it.w >= (it.kind == Kind::T ? 1 : 0);
    }
    default: return false;
    }
    it.w = number();
    switch (it.kind) {
    case Kind::A: return it.w != 0;
    case Kind::L:
      if (it.w < 0) it.w = 2;
      return it.w > 0;
    case Kind::I:
      if (it.w < 0) return false;
      if (eat('.')) {
        it.d = number();
        if (it.d < 0) return false;
      }
      return true;
    case Kind::G:
      if (it.w < 0) return false;
      if (eat('.')) {
        it.d = number();
        if (it.d < 0) return false;
        exponent_width(it);
      }
      return it.e != 0;
    default:  // F, E, ES, D
      if (it.w < 0 || !eat('.')) return false;
      it.d = number();
      if (it.d < 0) return false;
      if (it.kind != Kind::F && it.kind != Kind::D) exponent_width(it);
      if (it.kind != Kind::F && it.w == 0) return false;
      return it.e != 0;
    }
  }

  void exponent_width(Item& it) {
    size_t save = i_;
    if (peek() == 'E') {
      ++i_;
      int e = number();
      if (e >= 0) {
        it.e = e;
        return;
      }
    }
    i_ = save;
  }
};

// Copies and blank fills of a few bytes, the size of a field, as overlapping word stores: a
// library call costs more than the copy at these sizes.
void copy_small(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2 && n < 4) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

void blank(char* to, size_t n) {
  static constexpr char spaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n <= 16)
    copy_small(to, spaces, n);
  else
    std::memset(to, ' ', n);
}

// Fills the columns [start, p) of a field with blanks.
void pad_blanks(char* start, char* p) { blank(start, size_t(p - start)); }

// Builds one or more records: characters land at the current column, overwriting what a
// tab moved back over; columns skipped by X or T count only once something is written past them.
// The string is kept longer than the records, with blanks, so that a field is written in place;
// finish() cuts it back to the records.
class Out {
public:
  explicit Out(std::string& s) : s_(s), start_(s.size()), end_(s.size()) {}
  ~Out() { finish(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  void finish() { s_.resize(end_); }
  // The next n columns to write into, blank until written; the column moves past them.
  char* field(size_t n) {
    const size_t at = start_ + pos_;
    if (at + n > s_.size()) s_.resize(at + n + room, ' ');
    end_ = std::max(end_, at + n);
    pos_ += n;
    return s_.data() + at;
  }
  // Even an empty text makes the columns skipped before it count.
  void put(std::string_view text) { copy_small(field(text.size()), text.data(), text.size()); }
  void fill(size_t n, char c) { std::memset(field(n), c, n); }
  void stars(int w) { fill(size_t(std::max(w, 1)), '*'); }
  void right(int w, std::string_view text) {
    if (w > 0 && int(text.size()) > w) return stars(w);
    if (w > int(text.size())) {
      char* p = field(size_t(w));
      const size_t pad = size_t(w) - text.size();
      blank(p, pad);
      copy_small(p + pad, text.data(), text.size());
      return;
    }
    put(text);
  }
  // The text [p, e) right-justified in w columns (w = 0: as long as the text), where the
  // scratch buffer holds blanks from `blanks` up to p, so that most fields are one copy.
  void right(int w, const char* blanks, const char* p, const char* e) {
    if (w > 0 && w <= e - blanks && e - p <= w) {
      copy_small(field(size_t(w)), e - w, size_t(w));
      return;
    }
    right(w, std::string_view(p, size_t(e - p)));
  }
  void skip(int n) { pos_ += size_t(n); }
  void back(int n) { pos_ = size_t(n) > pos_ ? 0 : pos_ - size_t(n); }
  void tab(int col) { pos_ = size_t(col - 1); }
  void next_record() {
    if (end_ < s_.size())
      s_[end_] = '\n';
    else
      s_ += '\n';
    start_ = ++end_;
    pos_ = 0;
  }

private:
  static constexpr size_t room = 120;  // blanks kept past the end
  std::string& s_;
  size_t start_;
  size_t end_;  // end of what is written; only blanks follow
  size_t pos_ = 0;
};

using Buf = fmt::basic_memory_buffer<char, 64>;

// Appends a non-negative value with printf's exact digits ("%.*f" or "%.*e").
void append_real(Buf& b, double a, std::chars_format form, int precision) {
  char tmp[400];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, a, form, precision);
  if (r.ec == std::errc()) return b.append(tmp, r.ptr);
  if (form == std::chars_format::fixed)
    fmt::format_to(std::back_inserter(b), "{:.{}f}", a, precision);
  else
    fmt::format_to(std::back_inserter(b), "{:.{}e}", a, precision);
}

// Appends an unsigned number with at least `digits` digits, zero filled.
void append_uint(Buf& b, unsigned long long a, int digits) {
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, a);
  for (long k = r.ptr - tmp; k < digits; ++k) b.push_back('0');
  b.append(tmp, r.ptr);
}

// Inf and NaN in a field of width w, as gfortran spells them.
void write_nonfinite(Out& out, int w, double v) {
  bool neg = std::signbit(v);
  std::string_view s;
  if (std::isnan(v)) {
    s = "NaN";
  } else if (w == 0 || w >= 8 + (neg ? 1 : 0)) {
    s = neg ? "-Infinity" : "Infinity";
  } else {
    s = neg ? "-Inf" : "Inf";
  }
  out.right(w, s);
}

// A buffer for text built from its last character back, blank before the text.
struct Scratch {
  char buf[64];
  Scratch() { std::memset(buf, ' ', sizeof buf); }
  const char* begin() const { return buf; }
  char* end() { return buf + sizeof buf; }
};

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits of v (below 100) before p; returns the new start.
char* put_two(char* p, unsigned v) {
  p -= 2;
  std::memcpy(p, digit_pairs + 2 * v, 2);
  return p;
}

// The digits of v (at least one) before p; returns the new start.
char* put_digits(char* p, uint64_t v) {
  while (v >= 100) {
    p = put_two(p, unsigned(v % 100));
    v /= 100;
  }
  if (v >= 10) return put_two(p, unsigned(v));
  *--p = char('0' + v);
  return p;
}

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t pow10_u64[] = {1ULL,
                                  10ULL,
                                  100ULL,
                                  1000ULL,
                                  10000ULL,
                                  100000ULL,
                                  1000000ULL,
                                  10000000ULL,
                                  100000000ULL,
                                  1000000000ULL,
                                  10000000000ULL,
                                  100000000000ULL,
                                  1000000000000ULL,
                                  10000000000000ULL,
                                  100000000000000ULL,
                                  1000000000000000ULL,
                                  10000000000000000ULL,
                                  100000000000000000ULL,
                                  1000000000000000000ULL,
                                  10000000000000000000ULL};
constexpr int max_scaled_d = 17;

// Whether v has at most n digits.
bool fits_digits(uint64_t v, int n) { return n >= 20 || (n > 0 && v < pow10_u64[n]); }

// |v| below 10**(18-d) keeps |v| * 10**d within 64 bits.
constexpr double scaled_limit[] = {1e18, 1e17, 1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10,
                                   1e9,  1e8,  1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1};

// a * 10**d (a >= 0, finite) rounded to an integer, ties to even, from the exact binary value:
// the digits printf gives for "%.*f". False when the result may not fit 64 bits.
bool scaled_integer(double a, int d, uint64_t& q) {
  if (d > max_scaled_d || !(a < scaled_limit[d])) return false;
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  // A value with few significant bits, as every single-precision value has, times 10**d is
  // exact in double (5**d takes digits_of_5[d] bits); adding and taking away 2**52 then rounds
  // it to an integer, ties to even.
  static_assert(FLT_EVAL_METHOD == 0, "double arithmetic without excess precision");
  static constexpr int digits_of_5[] = {0,  3,  5,  7,  10, 12, 14, 17, 19,
                                        21, 24, 26, 28, 31, 33, 35, 38, 40};
  constexpr double two52 = 4503599627370496.0;
  if ((bits & ((1ULL << digits_of_5[d]) - 1)) == 0 && (bits >> 52) != 0) {
    const double y = a * double(pow10_u64[d]);
    if (y < two52) {
      q = uint64_t((y + two52) - two52);
      return true;
    }
  }
  int biased = int(bits >> 52);
  uint64_t m = bits & ((1ULL << 52) - 1);
  if (biased == 0)
    biased = 1;  // subnormal
  else
    m |= 1ULL << 52;
  const int e = biased - 1075;  // a = m * 2**e exactly
  const u128 p = u128(m) * pow10_u64[d];
  if (e >= 0) {
    q = uint64_t(p << e);
    return true;
  }
  const int s = -e;
  if (s > 127) {  // p < 2**110, below half of 2**s: rounds to zero
    q = 0;
    return true;
  }
  u128 r = p >> s;
  const u128 rest = p - (r << s);
  const u128 half = u128(1) << (s - 1);
  if (rest > half || (rest == half && (r & 1) != 0)) ++r;
  q = uint64_t(r);
  return true;
}

// The digits of q / 10**d with d decimals, a point and the sign before p; returns the new start.
char* put_fixed(char* p, uint64_t q, int d, bool neg) {
  if (d <= 9) {
    // The decimals fit 32 bits, which divide faster.
    const uint64_t ip = q / pow10_u64[d];
    uint32_t fp = uint32_t(q - ip * pow10_u64[d]);
    for (int k = 0; k + 1 < d; k += 2, fp /= 100) p = put_two(p, fp % 100);
    if (d % 2 != 0) *--p = char('0' + fp);
    q = ip;
  } else {
    for (int k = 0; k + 1 < d; k += 2, q /= 100) p = put_two(p, unsigned(q % 100));
    if (d % 2 != 0) {
      *--p = char('0' + q % 10);
      q /= 10;
    }
  }
  *--p = '.';
  p = put_digits(p, q);
  if (neg) *--p = '-';
  return p;
}

// Fw.d: the digits of the exact binary value, rounded to nearest (ties to even) as printf does.
// The leading zero of a value below 1 is dropped when the field has no room for it, and a
// negative value that rounds to zero keeps its sign.
void write_f(Out& out, int w, int d, double v) {
  if (!std::isfinite(v)) return write_nonfinite(out, w, v);
  const bool neg = std::signbit(v);
  uint64_t q = 0;
  if (scaled_integer(std::fabs(v), d, q)) {
    const int sign = neg ? 1 : 0;
    if (w > 0 && d + 2 + sign <= w && fits_digits(q, w - 1 - sign)) {
      // The usual case: the value fits with its leading digit; the digits go straight into
      // the field from the last one back.
      char* const start = out.field(size_t(w));
      return pad_blanks(start, put_fixed(start + w, q, d, neg));
    }
    // The digits from the last one back: d decimals, the point, the integer part.
    Scratch b;
    char* p = b.end();
    for (int k = 0; k + 1 < d; k += 2, q /= 100) p = put_two(p, unsigned(q % 100));
    if (d % 2 != 0) {
      *--p = char('0' + q % 10);
      q /= 10;
    }
    *--p = '.';
    const bool below_one = q == 0;
    p = put_digits(p, q);
    if (neg) *--p = '-';
    // The zero before the point goes when the field has no room for it.
    if (d > 0 && below_one && (w == 0 || b.end() - p > w)) {
      *p++ = ' ';
      if (neg) *p = '-';  // the sign takes the zero's place
    }
    return out.right(w, b.begin(), p, b.end());
  }
  Buf b;
  if (neg) b.push_back('-');
  append_real(b, std::fabs(v), std::chars_format::fixed, d);
  if (d == 0) b.push_back('.');
  std::string_view s(b.data(), b.size());
  size_t z = neg ? 1 : 0;
  bool optional_zero = d > 0 && s[z] == '0' && s[z + 1] == '.';
  if (optional_zero && (w == 0 || int(s.size()) > w)) {
    if (neg) {
      b[1] = '-';
      s = std::string_view(b.data() + 1, b.size() - 1);
    } else {
      s.remove_prefix(1);
    }
  }
  out.right(w, s);
}

// Decimal significand digits (n of them, n >= 1) and the exponent of 0.d1d2...dn x 10**exp.
int sig_digits(double a, int n, char* digits) {
  if (a == 0) {
    std::fill(digits, digits + n, '0');
    return 0;
  }
  Buf b;
  append_real(b, a, std::chars_format::scientific, n - 1);
  size_t k = 0;
  size_t i = 0;
  for (; i < b.size() && b[i] != 'e'; ++i)
    if (is_digit(b[i])) digits[k++] = b[i];
  int x = 0;
  std::from_chars(b.data() + i + 1 + (b[i + 1] == '+' ? 1 : 0), b.data() + b.size(), x);
  return x + 1;
}

// The exponent part: E+dd up to 99, then +ddd without the letter; with Ee, the letter and e
// digits. False when the exponent does not fit.
bool exponent(Buf& b, char letter, int e, int x) {
  int ax = std::abs(x);
  char sign = x < 0 ? '-' : '+';
  if (e > 0) {
    int limit = 1;
    for (int k = 0; k < e && limit <= 100000; ++k) limit *= 10;
    if (ax >= limit) return false;
    b.push_back(letter);
    b.push_back(sign);
    append_uint(b, unsigned(ax), e);
    return true;
  }
  if (ax <= 99) {
    b.push_back(letter);
    b.push_back(sign);
    append_uint(b, unsigned(ax), 2);
    return true;
  }
  if (ax <= 999) {
    b.push_back(sign);
    append_uint(b, unsigned(ax), 3);
    return true;
  }
  return false;
}

// Ew.d and Dw.d (0.ddddE+xx), ESw.d (d.ddddE+xx).
void write_e(Out& out, Kind kind, int w, int d, int e, double v) {
  if (!std::isfinite(v)) return write_nonfinite(out, w, v);
  bool scientific = kind == Kind::ES;
  int n = scientific ? d + 1 : d;
  if (n < 1) return out.stars(w);
  char digits[512];
  n = std::min(n, 500);
  int x = sig_digits(std::fabs(v), n, digits);
  Buf b;
  if (std::signbit(v)) b.push_back('-');
  size_t zero_at = b.size();
  if (scientific) {
    b.push_back(digits[0]);
    b.push_back('.');
    b.append(digits + 1, digits + n);
    if (v != 0) --x;
  } else {
    b.push_back('0');
    b.push_back('.');
    b.append(digits, digits + n);
  }
  if (!exponent(b, kind == Kind::D ? 'D' : 'E', e, x)) return out.stars(w);
  std::string_view s(b.data(), b.size());
  if (!scientific && int(s.size()) > w) {
    // The leading zero is optional: drop it to make room.
    b.data()[zero_at] = b.data()[0];
    s = std::string_view(b.data() + 1, b.size() - 1);
  }
  out.right(w, s);
}

// 10**n by repeated multiplication in the value's own precision.
template <class T>
T power10(int n) {
  T r = 1;
  if (n < 0)
    for (int i = 0; i < -n; ++i) r *= T(0.1);
  else
    for (int i = 0; i < n; ++i) r *= T(10);
  return r;
}

// Gw.d of a real: the F form followed by blanks while 0.1 <= |v| < 10**d after rounding to d
// digits, else the E form. The bounds are computed in the value's own precision (float for a
// single-precision value), so a value on a bound takes the form gfortran gives it.
template <class T>
void write_g(Out& out, int w, int d, int e, T v, bool one_digit_e = false) {
  if (!std::isfinite(v)) return write_nonfinite(out, w, double(v));
  if (d < 0) return out.stars(w);
  T m = std::fabs(v);
  const T r = T(0.5);
  const T exp_d = power10<T>(d);
  const T r_sc = 1 - r / exp_d;
  volatile T low = T(0.1 * r_sc);
  if (d == 0 || (m > 0 && (m < low || r >= exp_d - m)))
    return one_digit_e ? write_e(out, Kind::ES, w, d - 1, e, double(v))
                       : write_e(out, Kind::E, w, d, e, double(v));
  // The number of digits before the point, plus one: the first bound above m.
  int mid = 1;
  if (m > 0) {
    while (mid <= d) {
      volatile T bound = power10<T>(mid - 1) * r_sc;
      if (m < bound) break;
      ++mid;
    }
  }
  int pad = e > 0 ? e + 2 : 4;
  if (pad >= w) pad = w - 1;
  int decimals = m == 0 ? d - 1 : d + 1 - mid;
  std::string tmp;
  Out f(tmp);
  write_f(f, w - pad, decimals, double(v));
  f.finish();
  if (tmp[0] == '*') return out.stars(w);
  out.put(tmp);
  out.fill(size_t(pad), ' ');
}

void write_i(Out& out, int w, int m, long long v) {
  const bool neg = v < 0;
  unsigned long long a = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  if (w > 0 && (m < 0 || m == 1 || (m == 0 && a != 0)) && fits_digits(a, w - (neg ? 1 : 0))) {
    // The usual case: the digits go straight into the field from the last one back.
    char* const start = out.field(size_t(w));
    char* p = put_digits(start + w, a);
    if (neg) *--p = '-';
    return pad_blanks(start, p);
  }
  if (m <= 40) {
    Scratch b;
    char* p = b.end();
    if (!(m == 0 && a == 0)) {
      p = put_digits(p, a);
      while (b.end() - p < m) *--p = '0';
    }
    if (neg) *--p = '-';
    if (w == 0 && p == b.end()) *--p = '0';
    return out.right(w, b.begin(), p, b.end());
  }
  Buf b;
  if (neg) b.push_back('-');
  append_uint(b, a, m);
  out.right(w, std::string_view(b.data(), b.size()));
}

void write_a(Out& out, int w, std::string_view s) {
  if (w < 0) return out.put(s);
  if (int(s.size()) >= w) return out.put(s.substr(0, size_t(w)));
  out.right(w, s);
}

void write_l(Out& out, int w, bool v) { out.right(w, v ? "T" : "F"); }

bool is_real(const Value& v) {
  return std::holds_alternative<float>(v) || std::holds_alternative<double>(v);
}
bool is_integer(const Value& v) {
  return std::holds_alternative<int>(v) || std::holds_alternative<long long>(v);
}
double as_double(const Value& v) {
  if (auto p = std::get_if<float>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<int>(&v)) return *p;
  return double(std::get<long long>(v));
}
long long as_integer(const Value& v) {
  if (auto p = std::get_if<int>(&v)) return *p;
  return std::get<long long>(v);
}

// One value under one data descriptor. An integer is accepted where a real is due; any other
// mismatch of type fills the field with asterisks, so a wrong call shows in the record.
void write_value(Out& out, const Item& it, const Value& v) {
  int w = it.w;
  switch (it.kind) {
  case Kind::I:
    if (!is_integer(v)) return out.stars(w);
    return write_i(out, w, it.d, as_integer(v));
  case Kind::F:
    if (!is_real(v) && !is_integer(v)) return out.stars(w);
    return write_f(out, w, it.d, as_double(v));
  case Kind::E:
  case Kind::ES:
  case Kind::D:
    if (!is_real(v) && !is_integer(v)) return out.stars(w);
    return write_e(out, it.kind, w, it.d, it.e, as_double(v));
  case Kind::G:
    if (is_integer(v)) return write_i(out, w, -1, as_integer(v));
    if (auto s = std::get_if<std::string_view>(&v)) return write_a(out, w, *s);
    if (auto b = std::get_if<bool>(&v)) return write_l(out, w, *b);
    if (auto f = std::get_if<float>(&v)) return write_g(out, w, it.d, it.e, *f);
    return write_g(out, w, it.d, it.e, as_double(v));
  case Kind::A:
    if (auto s = std::get_if<std::string_view>(&v)) return write_a(out, w, *s);
    return out.stars(w < 0 ? 1 : w);
  case Kind::L:
    if (auto b = std::get_if<bool>(&v)) return write_l(out, w, *b);
    return out.stars(w);
  default: return;
  }
}

}  // namespace

bool is_data(Kind k) {
  switch (k) {
  case Kind::I:
  case Kind::F:
  case Kind::E:
  case Kind::ES:
  case Kind::D:
  case Kind::G:
  case Kind::A:
  case Kind::L: return true;
  default: return false;
  }
}

Format::Impl::Impl(std::string_view fmt) {
  Parser p(fmt);
  ok = p.parse(items, reversion);
  if (!ok) {
    items.clear();
    reversion = 0;
  }
  for (const auto& it : items) has_data = has_data || is_data(it.kind);
}

void Format::Impl::append(std::string& s, std::span<const Value> values) const {
  if (!ok) return;
  Out out(s);
  size_t vi = 0;
  size_t pc = 0;
  struct Loop {
    size_t open;
    int left;
  };
  Loop stack[max_depth];
  int depth = 0;
  bool took_value = false;  // a value was written since the last reversion
  for (;;) {
    if (pc == items.size()) {
      if (vi >= values.size() || !has_data || !took_value) return;
      out.next_record();
      pc = reversion;
      depth = 0;
      took_value = false;
      continue;
    }
    const Item& it = items[pc];
    switch (it.kind) {
    case Kind::Open:
      if (depth == max_depth) return;
      stack[depth++] = {pc, it.rep};
      ++pc;
      break;
    case Kind::Close:
      if (--stack[depth - 1].left > 0) {
        pc = stack[depth - 1].open + 1;
      } else {
        --depth;
        ++pc;
      }
      break;
    case Kind::Slash:
      for (int r = 0; r < it.rep; ++r) out.next_record();
      ++pc;
      break;
    case Kind::Lit: out.put(it.lit), ++pc; break;
    case Kind::X:
    case Kind::TR: out.skip(it.w), ++pc; break;
    case Kind::TL: out.back(it.w), ++pc; break;
    case Kind::T: out.tab(it.w), ++pc; break;
    default:
      for (int r = 0; r < it.rep; ++r) {
        if (vi >= values.size()) return;
        write_value(out, it, values[vi++]);
        took_value = true;
      }
      ++pc;
      break;
    }
  }
}

Format::Format(std::string_view fmt) : impl_(std::make_unique<Impl>(fmt)) {}
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

bool Format::valid() const { return impl_ && impl_->ok; }

std::string Format::write(std::span<const Value> values) const {
  std::string s;
  if (impl_) impl_->append(s, values);
  return s;
}

std::string Format::write(std::initializer_list<Value> values) const {
  return write(std::span<const Value>(values.begin(), values.size()));
}

void Format::append(std::string& record, std::span<const Value> values) const {
  if (impl_) impl_->append(record, values);
}

void Format::append(std::string& record, std::initializer_list<Value> values) const {
  append(record, std::span<const Value>(values.begin(), values.size()));
}

namespace {
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

const Format::Impl& cached_format(std::string_view text) {
  // Programs are single-threaded, but tests and tools may not be: one cache per thread. Callers
  // mostly repeat the last format, which is found without hashing; entries are never removed,
  // so the pointer to the last one stays valid.
  using Cache = std::unordered_map<std::string, Format::Impl, TextHash, std::equal_to<>>;
  thread_local Cache cache;
  thread_local const Cache::value_type* last = nullptr;
  if (last && last->first == text) return last->second;
  auto found = cache.find(text);
  if (found == cache.end()) found = cache.try_emplace(std::string(text), text).first;
  last = &*found;
  return found->second;
}

bool put_i(char* field, int w, long long v) {
  const bool neg = v < 0;
  const unsigned long long a = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  if (w > 0 && fits_digits(a, w - (neg ? 1 : 0))) {
    // Blanks over the whole field first: its width is the same from call to call, where the
    // length of the digits is not, so this branches alike every time.
    blank(field, size_t(w));
    char* p = put_digits(field + w, a);
    if (neg) *--p = '-';
    return true;
  }
  std::memset(field, '*', size_t(std::max(w, 0)));
  return false;
}

bool put_f(char* field, int w, int d, double v) {
  if (w <= 0 || d < 0) return false;
  const bool neg = std::signbit(v);
  uint64_t q = 0;
  if (std::isfinite(v) && scaled_integer(std::fabs(v), d, q) && d + 2 + (neg ? 1 : 0) <= w &&
      fits_digits(q, w - 1 - (neg ? 1 : 0))) {
    blank(field, size_t(w));
    put_fixed(field + w, q, d, neg);
    return true;
  }
  // Every other case as the format writes it.
  std::string s;
  {
    Out out(s);
    write_f(out, w, d, v);
  }
  s.resize(size_t(w), ' ');
  std::memcpy(field, s.data(), size_t(w));
  return s.find('*') == std::string::npos;
}

std::string fmt(std::string_view format, std::initializer_list<Value> values) {
  std::string s;
  cached_format(format).append(s, std::span<const Value>(values.begin(), values.size()));
  return s;
}

// List-directed output: a blank begins the record and separates the values, except between
// two strings; integers as I11 (I20 for long long), reals as 1PG16.9E2 in single and
// 1PG25.17E3 in double precision, logicals as T or F, strings without delimiters.
std::string list_write(std::span<const Value> values) {
  std::string s;
  Out out(s);
  out.put(" ");
  bool after_string = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    auto text = std::get_if<std::string_view>(&v);
    if (i > 0 && !(text && after_string)) out.put(" ");
    after_string = text != nullptr;
    if (text)
      out.put(*text);
    else if (auto p = std::get_if<int>(&v))
      write_i(out, 11, -1, *p);
    else if (auto q = std::get_if<long long>(&v))
      write_i(out, 20, -1, *q);
    else if (auto f = std::get_if<float>(&v))
      write_g(out, 16, 9, 2, *f, true);
    else if (auto d = std::get_if<double>(&v))
      write_g(out, 25, 17, 3, *d, true);
    else
      out.put(std::get<bool>(v) ? "T" : "F");
  }
  out.finish();
  return s;
}

std::string list_write(std::initializer_list<Value> values) {
  return list_write(std::span<const Value>(values.begin(), values.size()));
}

}  // namespace textio
