#pragma once
// Numbers as the engines' files give them and the suite's own files write them: a list-directed
// read that tells a value that is no finite number (nan, inf, 1e309) from a record without
// numbers, the place and reason of a refused value, and a fixed field that widens for a value too
// wide for it.
#include "platform/textio/textio.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace numbers {

// Why a reader refused its input: the line (from 1) and the reason; line 0 when nothing was.
struct Refusal {
  size_t line = 0;
  std::string reason;
  explicit operator bool() const { return line != 0; }
  // "<file> line <n>: <reason>".
  std::string message(std::string_view file) const;
};
// The reason for an item that is no finite number: what + " \"" + item + "\" is not a finite number".
std::string not_finite(std::string_view what, std::string_view item);

enum class Got { Ok, Bad, NotFinite };
// textio::list_read of `targets`, with a third outcome: NotFinite when an item read has the form
// of a number but no finite value of its target's type (nan, inf, 1e309, and 1e39 for a float);
// `item` then holds it as written. Bad where list_read gives Err or End for any other reason.
Got read_finite(std::string_view record, std::span<const textio::Target> targets, std::string& item);
Got read_finite(std::string_view record, std::initializer_list<textio::Target> targets,
                std::string& item);

// The value as Fw.d, the field widened to the value's own width and one blank before it when w
// is too narrow, so a finite value is never written as asterisks.
std::string f_field(double value, int w, int d);

}  // namespace numbers
