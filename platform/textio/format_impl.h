#pragma once
// The parsed form of a format, shared by the writer and the formatted reader.
#include "platform/textio/textio.h"

#include <string>
#include <string_view>
#include <vector>

namespace textio {

enum class Kind { I, F, E, ES, D, G, A, L, X, T, TL, TR, Slash, Lit, Open, Close };

// One edit descriptor. w is the width (-1 when absent, as for a bare A), d the digits after
// the point (the minimum digits m for I), e the exponent digits; X, T, TL and TR keep their
// count in w. Open (with the group's repeat count) and Close mark a group.
struct Item {
  Kind kind = Kind::X;
  int rep = 1;
  int w = -1;
  int d = -1;
  int e = -1;
  std::string lit;
};

bool is_data(Kind k);

constexpr int max_depth = 32;  // nesting of groups, the outer parentheses included

struct Format::Impl {
  explicit Impl(std::string_view fmt);
  void append(std::string& s, std::span<const Value> values) const;

  std::vector<Item> items;  // inside the outer parentheses
  size_t reversion = 0;     // where control goes when values remain at the end
  bool ok = false;
  bool has_data = false;
};

// The parsed format for a text, parsed on first use.
const Format::Impl& cached_format(std::string_view text);

}  // namespace textio
