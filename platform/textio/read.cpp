// Reading records: formatted (edit descriptors), list-directed, and fields by columns.
#include "platform/textio/format_impl.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <string>
#include <vector>

namespace textio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A field with its blanks removed: blanks inside a numeric field are ignored, and a blank
// field reads as zero.
struct Packed {
  char buf[128];
  size_t n = 0;
  bool overflow = false;
  explicit Packed(std::string_view s, bool drop_blanks) {
    for (char c : s) {
      if (drop_blanks && is_blank(c)) continue;
      if (n == sizeof buf) {
        overflow = true;
        return;
      }
      buf[n++] = c;
    }
  }
  std::string_view view() const { return {buf, n}; }
};

bool parse_integer(std::string_view s, long long& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') neg = s[i++] == '-';
  if (i == s.size()) return false;
  unsigned long long v = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (v > (unsigned long long)std::numeric_limits<long long>::max() + (neg ? 1 : 0)) return false;
  out = neg ? (long long)(0ULL - v) : (long long)v;
  return true;
}

// A number in its usual form: blanks, a sign, digits with or without a point, blanks.
struct Plain {
  bool neg = false;
  uint64_t m = 0;     // the digits as one integer
  int decimals = -1;  // digits after the point, -1 without a point
};

// False when the text is not of that form, or has no digit or more than 19.
bool scan_plain(std::string_view s, Plain& n) {
  const char* p = s.data();
  const char* const e = p + s.size();
  while (p < e && is_blank(*p)) ++p;
  if (p < e && (*p == '+' || *p == '-')) n.neg = *p++ == '-';
  // The digits gather in a local: stored through n, each one would wait for the one before.
  uint64_t m = n.m;
  const char* const first = p;
  while (p < e && is_digit(*p)) m = m * 10 + uint64_t(*p++ - '0');
  long digits = p - first;
  if (p < e && *p == '.') {
    const char* const point = p++;
    while (p < e && is_digit(*p)) m = m * 10 + uint64_t(*p++ - '0');
    n.decimals = int(std::min(p - point - 1, 1000L));
    digits += n.decimals;
  }
  n.m = m;
  while (p < e && is_blank(*p)) ++p;
  return p == e && digits > 0 && digits <= 19;  // 19 digits cannot overflow m
}

// Powers of ten that a double holds exactly.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a plain number when the integer of its digits and the power of ten to divide by
// are both exact in double: one division then gives the correctly rounded double. A float is
// rounded from that double, which is its correct rounding unless the double lies halfway
// between two floats. False otherwise; the general reader then takes the text.
template <class T>
bool plain_real(const Plain& n, int implied, T& out) {
  const int decimals = n.decimals >= 0 ? n.decimals : std::max(implied, 0);
  if (n.m > (1ULL << 53) || decimals > 22) return false;
  const double v = double(n.m) / exact_pow10[decimals];
  if constexpr (sizeof(T) < sizeof(double)) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits & ((1ULL << 29) - 1)) == (1ULL << 28)) return false;  // halfway between floats
  }
  out = n.neg ? -T(v) : T(v);
  return true;
}

// A real in any Fortran input form: 1, -2.5, .5, 1.5E3, 1.5e-3, 1.5D+03 (double-precision
// exponent), 1.5+003 (exponent without its letter). Without a decimal point the last `implied`
// digits are the fraction, as in an F10.5 field holding 12345. Locale-independent. Only finite
// values are read: Inf, NaN and a value beyond the type's largest are no value, so no reader of
// the suite takes one in, whether or not it checks.
template <class T>
bool parse_real(std::string_view s, int implied, T& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  if (Plain n; scan_plain(s, n) && plain_real(n, implied, out)) return true;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') neg = s[i++] == '-';
  char buf[160];
  size_t n = 0;
  size_t digits = 0;
  size_t int_digits = 0;  // significant digits before the point
  bool point = false;
  bool leading = true;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (is_digit(c)) {
      if (n + 1 >= 120) return false;
      buf[n++] = c;
      ++digits;
      if (c != '0') leading = false;
      if (!point && !leading) ++int_digits;
    } else if (c == '.' && !point) {
      point = true;
      buf[n++] = '.';
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  long exp = 0;
  if (i < s.size()) {
    char c = lower(s[i]);
    if (c == 'e' || c == 'd' || c == 'q')
      ++i;
    else if (c != '+' && c != '-')
      return false;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size()) return false;
    long e = 0;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return false;
      e = std::min(e * 10 + (s[i] - '0'), 100000L);
    }
    exp = eneg ? -e : e;
  }
  if (!point && implied > 0) exp -= implied;
  buf[n++] = 'e';
  n = size_t(std::to_chars(buf + n, buf + sizeof buf, exp).ptr - buf);
  T v = 0;
  auto r = std::from_chars(buf, buf + n, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Below the smallest value reads as zero; beyond the largest is no value.
    if (long(int_digits) + exp > 0) return false;
    v = 0;
  } else if (r.ec != std::errc() || r.ptr != buf + n) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

// A logical: optional blanks and point, then T or F; what follows is ignored.
bool parse_logical(std::string_view s, bool& out) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i < s.size() && s[i] == '.') ++i;
  if (i == s.size()) return false;
  char c = lower(s[i]);
  if (c != 't' && c != 'f') return false;
  out = c == 't';
  return true;
}

template <class I>
bool store_integer(long long v, I* p) {
  if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return false;
  *p = I(v);
  return true;
}

// A numeric field of a formatted read or a column field.
bool assign_number(std::string_view field, int implied, const Target& t, bool integer_field) {
  // Most fields hold a plain number, read in one pass.
  if (Plain n; scan_plain(field, n)) {
    if (integer_field) {
      if (n.decimals < 0 && n.m <= uint64_t(std::numeric_limits<long long>::max())) {
        const long long v = n.neg ? -(long long)n.m : (long long)n.m;
        if (auto q = std::get_if<int*>(&t)) return store_integer(v, *q);
        if (auto q = std::get_if<long long*>(&t)) return store_integer(v, *q);
        return false;
      }
    } else if (auto q = std::get_if<float*>(&t)) {
      if (plain_real(n, implied, **q)) return true;
    } else if (auto r = std::get_if<double*>(&t)) {
      if (plain_real(n, implied, **r)) return true;
    } else {
      return false;
    }
  }
  // Blanks inside the field are dropped; without any, the trimmed field is read in place.
  size_t first = 0, last = field.size();
  while (first < last && is_blank(field[first])) ++first;
  while (last > first && is_blank(field[last - 1])) --last;
  std::string_view text = field.substr(first, last - first);
  Packed p(std::string_view(), false);
  if (std::any_of(text.begin(), text.end(), is_blank)) {
    p = Packed(text, true);
    if (p.overflow) return false;
    text = p.view();
  } else if (text.size() > sizeof p.buf) {
    return false;
  }
  if (integer_field) {
    long long v = 0;
    if (!parse_integer(text, v)) return false;
    if (auto q = std::get_if<int*>(&t)) return store_integer(v, *q);
    if (auto q = std::get_if<long long*>(&t)) return store_integer(v, *q);
    return false;
  }
  if (auto q = std::get_if<float*>(&t)) return parse_real(text, implied, **q);
  if (auto q = std::get_if<double*>(&t)) return parse_real(text, implied, **q);
  return false;
}

bool is_int_target(const Target& t) {
  return std::holds_alternative<int*>(t) || std::holds_alternative<long long*>(t);
}

}  // namespace

Rd read_fmt(std::string_view record, std::string_view format,
            std::initializer_list<Target> targets) {
  return read_fmt(record, format, std::span<const Target>(targets.begin(), targets.size()));
}

Rd read_fmt(std::string_view record, std::string_view format, std::span<const Target> targets) {
  if (record.ends_with('\r')) record.remove_suffix(1);
  const Format::Impl& f = cached_format(format);
  if (!f.ok) return Rd::Err;
  const auto& items = f.items;
  size_t ti = 0;
  size_t pc = 0;
  size_t pos = 0;
  int record_no = 0;  // records after the first do not exist here
  struct Loop {
    size_t open;
    int left;
  };
  Loop stack[max_depth];
  int depth = 0;
  bool took = false;
  std::string padded;
  // The field of width w at the current column, blank padded past the record's end.
  auto take = [&](int w) {
    std::string_view s = pos < record.size() ? record.substr(pos, size_t(w)) : std::string_view();
    pos += size_t(w);
    if (int(s.size()) == w) return s;
    padded.assign(s);
    padded.resize(size_t(w), ' ');
    return std::string_view(padded);
  };
  while (ti < targets.size()) {
    if (pc == items.size()) {
      if (!f.has_data || !took) return Rd::Ok;
      ++record_no;
      pos = 0;
      pc = f.reversion;
      depth = 0;
      took = false;
      continue;
    }
    const Item& it = items[pc];
    switch (it.kind) {
    case Kind::Open:
      if (depth == max_depth) return Rd::Err;
      stack[depth++] = {pc, it.rep};
      ++pc;
      continue;
    case Kind::Close:
      if (--stack[depth - 1].left > 0) {
        pc = stack[depth - 1].open + 1;
      } else {
        --depth;
        ++pc;
      }
      continue;
    case Kind::Slash:
      record_no += it.rep;
      pos = 0;
      ++pc;
      continue;
    case Kind::Lit: return Rd::Err;
    case Kind::X:
    case Kind::TR: pos += size_t(it.w), ++pc; continue;
    case Kind::TL: pos = size_t(it.w) > pos ? 0 : pos - size_t(it.w), ++pc; continue;
    case Kind::T: pos = size_t(it.w - 1), ++pc; continue;
    default: break;
    }
    for (int r = 0; r < it.rep && ti < targets.size(); ++r) {
      if (record_no > 0) return Rd::End;
      const Target& t = targets[ti++];
      took = true;
      Kind k = it.kind;
      if (k == Kind::G) {
        if (is_int_target(t))
          k = Kind::I;
        else if (std::holds_alternative<std::string*>(t))
          k = Kind::A;
        else if (std::holds_alternative<bool*>(t))
          k = Kind::L;
      }
      if (k == Kind::A) {
        auto q = std::get_if<std::string*>(&t);
        if (!q) return Rd::Err;
        if (it.w < 0) {
          (*q)->assign(pos < record.size() ? record.substr(pos) : std::string_view());
          pos = std::max(pos, record.size());
        } else {
          (*q)->assign(take(it.w));
        }
        continue;
      }
      if (it.w <= 0) return Rd::Err;
      std::string_view field = take(it.w);
      if (k == Kind::L) {
        auto q = std::get_if<bool*>(&t);
        if (!q || !parse_logical(field, **q)) return Rd::Err;
        continue;
      }
      if (!assign_number(field, k == Kind::I ? -1 : it.d, t, k == Kind::I)) return Rd::Err;
    }
    ++pc;
  }
  return Rd::Ok;
}

namespace {

// List-directed scanning over records that a Source hands out one at a time.
template <class Source>
class ListScanner {
public:
  explicit ListScanner(Source src) : src_(src) {}

  Rd read(std::span<const Target> targets) {
    if (!src_.fetch(rec_)) return Rd::End;
    size_t ti = 0;
    while (ti < targets.size()) {
      Rd r = next();
      if (r != Rd::Ok) return r;
      if (slash_) return Rd::Ok;
      for (long k = 0; k < rep_ && ti < targets.size(); ++k, ++ti) {
        if (null_) continue;
        if (!assign(targets[ti])) return Rd::Err;
      }
    }
    return Rd::Ok;
  }

private:
  Source src_;
  std::string_view rec_;  // the record, held by the source until the next fetch
  size_t pos_ = 0;
  bool after_value_ = false;  // a value was read and its separator is not yet seen
  bool started_ = false;      // an item was asked for
  bool first_ = false;        // the item being read is the first of the read
  // The last item read:
  long rep_ = 1;
  bool null_ = false;
  bool slash_ = false;
  bool quoted_ = false;
  std::string text_;       // a quoted string, its doubled quotes made single
  std::string_view token_;  // the last item's text: in the record, or text_ when quoted

  bool at_end() const { return pos_ >= rec_.size(); }
  // Records are mostly blanks between right-justified numbers: runs of spaces go eight at a time.
  void skip_blanks() {
    constexpr uint64_t spaces = 0x2020202020202020ULL;
    while (pos_ + 8 <= rec_.size()) {
      uint64_t word;
      std::memcpy(&word, rec_.data() + pos_, sizeof word);
      const uint64_t diff = word ^ spaces;
      if (diff != 0) {
        // The first byte that is not a space; memory order is the word's byte order.
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                    : std::countl_zero(diff);
        pos_ += size_t(bit / 8);
        break;
      }
      pos_ += 8;
    }
    while (!at_end() && is_blank(rec_[pos_])) ++pos_;
  }
  bool separator(char c) const { return is_blank(c) || c == ',' || c == '/'; }
  bool next_record() {
    if (!src_.fetch(rec_)) return false;
    pos_ = 0;
    return true;
  }

  Rd next() {
    first_ = !started_;
    started_ = true;
    rep_ = 1;
    null_ = slash_ = quoted_ = false;
    for (;;) {
      skip_blanks();
      if (at_end()) {
        if (!next_record()) return Rd::End;
        // A record end before the first value counts as a separator, so a comma after it
        // gives no null value.
        if (first_) after_value_ = true;
        continue;
      }
      char c = rec_[pos_];
      if (c == ',') {
        ++pos_;
        if (after_value_) {
          after_value_ = false;
          continue;
        }
        null_ = true;
        return Rd::Ok;
      }
      if (c == '/') {
        slash_ = true;
        return Rd::Ok;
      }
      break;
    }
    after_value_ = true;
    // r*c and r*: a repeat count before a star.
    size_t p = pos_;
    while (p < rec_.size() && is_digit(rec_[p])) ++p;
    if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
      long r = 0;
      std::from_chars(rec_.data() + pos_, rec_.data() + p, r);
      if (r <= 0) return Rd::Err;
      rep_ = r;
      pos_ = p + 1;
      if (at_end() || separator(rec_[pos_])) {
        null_ = true;
        return Rd::Ok;
      }
    }
    text_.clear();
    char q = rec_[pos_];
    if (q == '\'' || q == '"') {
      quoted_ = true;
      ++pos_;
      for (;;) {
        if (at_end()) {
          // A quoted string continues on the next record; the record end adds nothing.
          if (!next_record()) return Rd::End;
          continue;
        }
        char c = rec_[pos_++];
        if (c == q) {
          if (!at_end() && rec_[pos_] == q) {
            text_ += q;
            ++pos_;
            continue;
          }
          token_ = text_;
          return Rd::Ok;
        }
        text_ += c;
      }
    }
    size_t start = pos_;
    while (!at_end() && !separator(rec_[pos_])) ++pos_;
    token_ = rec_.substr(start, pos_ - start);
    return Rd::Ok;
  }

  bool assign(const Target& t) {
    if (auto q = std::get_if<std::string*>(&t)) {
      **q = token_;
      return true;
    }
    if (quoted_) return false;
    if (auto q = std::get_if<bool*>(&t)) return parse_logical(token_, **q);
    if (auto q = std::get_if<float*>(&t)) return parse_real(token_, -1, **q);
    if (auto q = std::get_if<double*>(&t)) return parse_real(token_, -1, **q);
    long long v = 0;
    if (!parse_integer(token_, v)) return false;
    if (auto q = std::get_if<int*>(&t)) return store_integer(v, *q);
    return store_integer(v, std::get<long long*>(t));
  }
};

struct StreamSource {
  Reader* reader;
  std::string* buffer;
  bool fetch(std::string_view& rec) {
    if (reader->line(*buffer) != Rd::Ok) return false;
    rec = *buffer;
    return true;
  }
};

struct OneRecord {
  std::string_view record;
  bool given = false;
  bool fetch(std::string_view& rec) {
    if (given) return false;
    given = true;
    rec = record;
    if (rec.ends_with('\r')) rec.remove_suffix(1);
    return true;
  }
};

}  // namespace

Reader::Reader(std::istream& in) : in_(in) {}

Rd Reader::line(std::string& record) {
  if (!std::getline(in_, record)) return Rd::End;
  chop_cr(record);
  ++line_no_;
  return Rd::Ok;
}

Rd Reader::list(std::span<const Target> targets) {
  return ListScanner<StreamSource>(StreamSource{this, &record_}).read(targets);
}

Rd Reader::list(std::initializer_list<Target> targets) {
  return list(std::span<const Target>(targets.begin(), targets.size()));
}

int Reader::line_number() const { return line_no_; }

std::string_view Reader::record() const { return record_; }

Rd list_read(std::string_view record, std::span<const Target> targets) {
  return ListScanner<OneRecord>(OneRecord{record}).read(targets);
}

Rd list_read(std::string_view record, std::initializer_list<Target> targets) {
  return list_read(record, std::span<const Target>(targets.begin(), targets.size()));
}

namespace {

// The first out.size() numbers of a record of plain blank-separated finite reals; false for
// anything the list-directed read must sort out itself (commas, repeats, slashes, D exponents,
// signs "+", values that are not finite).
bool plain_reals(std::string_view record, std::span<float> out) {
  const char* p = record.data();
  const char* const end = p + record.size();
  for (float& v : out) {
    while (p < end && *p == ' ') ++p;
    if (p == end) return false;
    const char* q = p;
    while (q < end && *q != ' ') ++q;
    const auto r = std::from_chars(p, q, v);
    if (r.ec != std::errc() || r.ptr != q || !std::isfinite(v)) return false;
    p = q;
  }
  return true;
}

}  // namespace

Rd list_read_reals(std::string_view record, std::span<float> out) {
  if (plain_reals(record, out)) return Rd::Ok;
  std::vector<Target> targets(out.size());
  for (size_t k = 0; k < out.size(); ++k) targets[k] = &out[k];
  return list_read(record, targets);
}

std::string_view field(std::string_view record, int first, int width) {
  if (record.ends_with('\r')) record.remove_suffix(1);
  if (first < 1 || width <= 0 || size_t(first - 1) >= record.size()) return {};
  return record.substr(size_t(first - 1), size_t(width));
}

Rd field_int(std::string_view record, int first, int width, int& out) {
  return assign_number(field(record, first, width), -1, &out, true) ? Rd::Ok : Rd::Err;
}

Rd field_real(std::string_view record, int first, int width, double& out) {
  return assign_number(field(record, first, width), -1, &out, false) ? Rd::Ok : Rd::Err;
}

Rd field_real(std::string_view record, int first, int width, float& out) {
  return assign_number(field(record, first, width), -1, &out, false) ? Rd::Ok : Rd::Err;
}

Rd field_real(std::string_view record, int first, int width, int decimals, float& out) {
  const std::string_view f = field(record, first, width);
  // A plain number, as most fields hold, without the general reader.
  if (Plain n; !f.empty() && scan_plain(f, n) && plain_real(n, decimals, out)) return Rd::Ok;
  return assign_number(f, decimals, &out, false) ? Rd::Ok : Rd::Err;
}

void chop_cr(std::string& record) {
  if (!record.empty() && record.back() == '\r') record.pop_back();
}

int trimmed_length(std::string_view s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? 0 : int(n + 1);
}

std::string trailer_format(int n) {
  // "(A" + n written with I3 + ")"; I3 fills with asterisks past 999.
  return fmt("(\"(A\",I3,\")\")", {n});
}

}  // namespace textio
