#pragma once
// Fixed-column text records as the suite writes and reads them: Fortran edit descriptors for
// writing, list-directed and column reading, the run-time "(A<n>)" format of a trimmed line.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

// Fortran's ERR= and END= as a status.
enum class Rd { Ok, Err, End };

// A value to write. float and double are kept apart: a value the suite keeps in single
// precision is printed from its single-precision value, so its digits match.
using Value = std::variant<int, long long, float, double, std::string_view, bool>;

// A compiled format such as "(I6,2X,A4,F11.6,2F12.6,9I6)": I, F, E, ES, D, G, A, L, X, T, TL, TR,
// "/" and quoted literals, repeat counts, nested groups, format reversion when values remain.
// Records are separated by '\n' in the result; no newline follows the last record. Output stops
// at the first data descriptor with no value left. Digits, rounding, overflow asterisks and
// negative zero are gfortran's. An integer is accepted where a real is due; any other value
// of the wrong type fills its field with asterisks.
class Format {
public:
  explicit Format(std::string_view fmt);  // an invalid format writes nothing and valid() is false
  ~Format();
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;
  bool valid() const;
  std::string write(std::span<const Value> values) const;
  std::string write(std::initializer_list<Value> values) const;
  // Appends the records to `record`, for writers that reuse one buffer.
  void append(std::string& record, std::span<const Value> values) const;
  void append(std::string& record, std::initializer_list<Value> values) const;
  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// One value right-justified into the w columns at `field` (w >= 1), the same characters as the
// descriptor Iw or Fw.d of a Format, for writers that place fixed columns themselves. False
// when the value does not fit and the field holds asterisks.
bool put_i(char* field, int w, long long v);
bool put_f(char* field, int w, int d, double v);

// One-off write; the parsed format is cached by its text.
std::string fmt(std::string_view format, std::initializer_list<Value> values);

// WRITE(u,*): one list-directed record as gfortran writes it. A blank begins the record and
// separates the values (none between two strings); int as I11, long long as I20, float as
// 1PG16.9E2, double as 1PG25.17E3, logicals as T or F, strings without quotes.
// list_write({2.0f}) gives "   2.00000000    ".
std::string list_write(std::initializer_list<Value> values);
std::string list_write(std::span<const Value> values);

// Trimmed length: position of the last non-blank character, 0 when all blank.
int trimmed_length(std::string_view s);
// The run-time format "(A" + n in I3 + ")", e.g. "(A 45)".
std::string trailer_format(int n);

// Destinations of a read.
using Target = std::variant<int*, long long*, float*, double*, std::string*, bool*>;

// Formatted read of one record with a format of I, F, E, ES, D, G, A, L, X, T, TL, TR
// descriptors: blank fields read as zero and blanks inside a number are ignored; a short record
// reads as if blank padded; a real without a decimal point takes the last d digits as its
// fraction (F10.5 reads "12345" as 0.12345); A without a width takes the rest of the record.
// Err on a bad value (a real that is not finite too), a wrong target type or a literal; End when
// the format needs a further record. A trailing '\r' is no part of the record.
Rd read_fmt(std::string_view record, std::string_view format,
            std::initializer_list<Target> targets);
Rd read_fmt(std::string_view record, std::string_view format, std::span<const Target> targets);

// Sequential records from a stream, as a Fortran unit reads them; CR LF line ends accepted.
class Reader {
public:
  explicit Reader(std::istream& in);
  // READ(u,'(A)'): the next record without its line end.
  Rd line(std::string& record);
  // READ(u,*) list: starts on a new record and takes values across records as needed; blanks or
  // commas separate, r*c repeats, r* null values leave targets unchanged, "/" ends the read,
  // quoted strings ('...' or "...") for character targets. End when the file ends first.
  // Err, as every read of a real here, on a value that is no finite number of its type (nan,
  // inf, 1e309, 1e39 for a float): numbers::read_finite tells that apart from text that is
  // no number.
  Rd list(std::initializer_list<Target> targets);
  Rd list(std::span<const Target> targets);
  int line_number() const;  // records consumed so far
  std::string_view record() const;  // the record the last list read ended in

private:
  std::istream& in_;
  int line_no_ = 0;
  std::string record_;  // the record a list read scans, kept to reuse its storage
};

// List-directed read from one record only (a record that ends early gives End).
Rd list_read(std::string_view record, std::initializer_list<Target> targets);
Rd list_read(std::string_view record, std::span<const Target> targets);

// list_read of out.size() floats, each number of a record of plain blank-separated reals read
// where it stands.
Rd list_read_reals(std::string_view record, std::span<float> out);

// Fields by columns, first column 1; a record shorter than the field reads as blank padded, so
// field() gives only the part that is present. A trailing '\r' is no part of the record.
std::string_view field(std::string_view record, int first, int width);
// Numeric fields: blank reads as 0, blanks inside are ignored, reals in any Fortran form
// (1.5, -2, 1.5E3, 1.5D+03, 1.5+003); Err when the field holds no number or one that is not
// finite in its type (numbers::field_finite tells the two apart).
Rd field_int(std::string_view record, int first, int width, int& out);
Rd field_real(std::string_view record, int first, int width, double& out);
Rd field_real(std::string_view record, int first, int width, float& out);
// The field as the descriptor Fw.d reads it: a number without a decimal point takes its last
// d digits as the fraction (F11.6 reads "1" as 0.000001).
Rd field_real(std::string_view record, int first, int width, int decimals, float& out);

// Removes a trailing '\r' (CR LF files).
void chop_cr(std::string& record);

}  // namespace textio
