#include "parse_scan.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace parse_scan {

namespace {

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool digit(char c) { return c >= '0' && c <= '9'; }

// The start of the identifier or number that ends just before `at`.
size_t token_start(std::string_view s, size_t at) {
  while (at > 0 && ident_char(s[at - 1])) --at;
  return at;
}

// Whether the '"' at `q` opens a raw string: R, u8R, uR, UR or LR right before it.
bool raw_prefix(std::string_view s, size_t q) {
  if (q == 0 || s[q - 1] != 'R') return false;
  const std::string_view prefix = s.substr(token_start(s, q), q - token_start(s, q));
  return prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR";
}

int line_of(std::string_view text, size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// The offset of the parenthesis that closes the one at `open`, or npos.
size_t closing(std::string_view code, size_t open) {
  int depth = 0;
  for (size_t i = open; i < code.size(); ++i) {
    if (code[i] == '(') ++depth;
    if (code[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The arguments of a call between the parentheses at `open` and `close`, split at top-level
// commas, each with its offset.
std::vector<std::pair<size_t, std::string_view>> arguments(std::string_view code, size_t open,
                                                           size_t close) {
  std::vector<std::pair<size_t, std::string_view>> args;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      args.emplace_back(start, code.substr(start, i - start));
      start = i + 1;
    }
  }
  args.emplace_back(start, code.substr(start, close - start));
  return args;
}

// An operand as a name with member accesses and subscripts: the last name and whether it is
// reached through a member access or subscripted at its end.
struct Operand {
  std::string name;
  bool member = false, subscripted = false;
};
bool operand(std::string_view expr, Operand& out) {
  static const std::regex form(
      R"(^[\s*&(]*([A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)((?:\s*(?:\.|->)\s*[A-Za-z_]\w*|\s*\[[^\]]*\])*)[\s)]*$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(expr.begin(), expr.end(), m, form)) return false;
  const std::string head = m[1].str(), tail = m[2].str();
  static const std::regex member(R"((?:\.|->)\s*([A-Za-z_]\w*))");
  std::string last = head.substr(head.rfind(':') == std::string::npos ? 0 : head.rfind(':') + 1);
  out.member = false;
  for (std::sregex_iterator it(tail.begin(), tail.end(), member), end; it != end; ++it) {
    last = (*it)[1].str();
    out.member = true;
  }
  std::string trimmed = tail;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
  out.subscripted = !trimmed.empty() && trimmed.back() == ']';
  out.name = last;
  return true;
}

const std::string floating = R"((?:long\s+)?(?:float|double))";
const std::string integral =
    R"((?:std\s*::\s*)?(?:(?:unsigned|signed)\s+)?(?:long\s+long|int|long|short|char|size_t|ptrdiff_t|u?int(?:8|16|32|64)_t|uint64_t|unsigned))";

enum class Kind { Unknown, Floating, Integral };

// How `name` is declared in `code`: directly ("float a = 0, name", "double* name", "int name[3]")
// or, for a subscripted operand, as a container of such values ("std::array<float, 3> name").
// The declaration nearest before `use` counts (a name may be declared in several functions);
// without one, the first in the code.
// With `any_float`, Floating when any declaration of the name is one.
Kind declared(std::string_view code, const std::string& name, bool subscripted, size_t use,
              bool any_float = false) {
  const auto patterns = [&](const std::string& type) {
    return std::pair{
        std::regex(
            "\\b" + type +
            R"(\s*(?:[*&]\s*)?(?:const\s+)?(?:[A-Za-z_]\w*\s*(?:\[[^\]]*\])?\s*(?:=[^,;(){}]*|\{[^{}]*\})?\s*,\s*(?:[*&]\s*)?)*)" +
            name + "$"),
        std::regex("<\\s*" + type + R"(\s*(?:,[^<>;]*)?>\s*(?:[*&]\s*)?)" + name + "$")};
  };
  // Made at the first occurrence: most sources never name it.
  std::optional<std::pair<std::regex, std::regex>> float_patterns, int_patterns;
  Kind nearest = Kind::Unknown, first = Kind::Unknown;
  for (size_t at = code.find(name); at != std::string_view::npos; at = code.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at > 0 && ident_char(code[at - 1])) || (end < code.size() && ident_char(code[end])))
      continue;
    if (!float_patterns) float_patterns = patterns(floating), int_patterns = patterns(integral);
    const auto& [float_direct, float_container] = *float_patterns;
    const auto& [int_direct, int_container] = *int_patterns;
    // The declaration before the name reaches back to the start of its statement or list.
    size_t from = code.find_last_of(";{}", at);
    from = from == std::string_view::npos ? 0 : from + 1;
    from = std::max(from, at > 400 ? at - 400 : size_t{0});
    const std::string window(code.substr(from, end - from));
    Kind k = Kind::Unknown;
    if (std::regex_search(window, float_direct) ||
        (subscripted && std::regex_search(window, float_container)))
      k = Kind::Floating;
    else if (std::regex_search(window, int_direct) ||
             (subscripted && std::regex_search(window, int_container)))
      k = Kind::Integral;
    if (k == Kind::Unknown) continue;
    if (any_float && k == Kind::Floating) return k;
    if (first == Kind::Unknown) first = k;
    if (at < use) nearest = k;
  }
  return nearest != Kind::Unknown ? nearest : first;
}

// Whether a scanf format holds a floating conversion (%f, %lf, %e, %g, %a, with any flags).
bool floating_conversion(std::string_view format) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() &&
           (format[i] == '*' || digit(format[i]) || format[i] == '$' || format[i] == '.' ||
            std::string_view("hlLjztqm'").find(format[i]) != std::string_view::npos))
      ++i;
    if (i < format.size() && std::string_view("aAeEfFgG").find(format[i]) != std::string_view::npos)
      return true;
  }
  return false;
}

// The contents of the string literals (concatenated) of the original text between offsets.
bool literal_in(std::string_view text, std::string_view code, size_t from, size_t to,
                std::string& contents) {
  bool found = false;
  for (size_t i = from; i < to; ++i) {
    if (code[i] != '"') continue;
    const size_t close = code.find('"', i + 1);
    if (close == std::string_view::npos || close > to) break;
    contents += text.substr(i + 1, close - i - 1);
    found = true;
    i = close;
  }
  return found;
}

// Whether the ">>" at `at` closes two template argument lists ("std::vector<std::vector<int>> v"):
// its statement holds two more single '<' than single '>' before it ("<<", ">>" and "->" are
// operators).
bool closes_templates(std::string_view code, size_t at) {
  size_t from = code.find_last_of(";{}", at);
  from = from == std::string_view::npos ? 0 : from + 1;
  int open = 0;
  for (size_t i = from; i < at; ++i) {
    const char c = code[i];
    if (c != '<' && c != '>') continue;
    const bool doubled = (i + 1 < at && code[i + 1] == c) || (i > from && code[i - 1] == c);
    if (doubled || (c == '>' && i > from && code[i - 1] == '-')) continue;
    open += c == '<' ? 1 : -1;
  }
  return open >= 2;
}

}  // namespace

std::string code_only(std::string_view text) {
  std::string out(text);
  size_t i = 0;
  const auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = std::min(text.find('\n', i), text.size());
      blank(i, end);
      i = end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t end = close == std::string_view::npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == '"' && raw_prefix(text, i)) {
      const size_t paren = text.find('(', i);
      const std::string delim =
          ")" +
          std::string(text.substr(i + 1, paren == std::string_view::npos ? 0 : paren - i - 1)) +
          "\"";
      const size_t close =
          paren == std::string_view::npos ? std::string_view::npos : text.find(delim, paren);
      const size_t end = close == std::string_view::npos ? text.size() : close + delim.size();
      blank(i + 1, end - 1);
      i = end;
    } else if (c == '"' || c == '\'') {
      // A quote after a number's digits is a digit separator (1'000).
      if (c == '\'' && i > 0 && ident_char(text[i - 1]) && digit(text[token_start(text, i)])) {
        ++i;
        continue;
      }
      size_t k = i + 1;
      while (k < text.size() && text[k] != c && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i + 1, std::min(k, text.size()));
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<Finding> scan_source(const std::string& file, std::string_view text,
                                 const std::vector<std::string>& all_code) {
  std::vector<Finding> found;
  const std::string code = code_only(text);
  const auto add = [&](size_t at, std::string what) {
    found.push_back({file, line_of(text, at), std::move(what)});
  };
  using It = std::string::const_iterator;

  // Each pattern runs only on a source that holds its word: std::regex is slow.
  const auto holds = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return code.find(w) != std::string::npos; });
  };
  static const std::regex c_reader(
      R"(\b((?:std\s*::\s*)?(?:strto(?:d|f|ld)|wcsto(?:d|f|ld)|atof|sto(?:d|f|ld)))\s*\()");
  if (holds({"sto", "strto", "wcsto", "atof"}))
    for (std::regex_iterator<It> it(code.begin(), code.end(), c_reader), end; it != end; ++it)
      add(static_cast<size_t>(it->position(0)), it->str(1));

  static const std::regex scanf_call(R"(\b(v?(?:s|f|sw|fw|w)?scanf(?:_s)?)\s*\()");
  for (std::regex_iterator<It>
           it(holds({"scanf"}) ? code.begin() : code.end(), code.end(), scanf_call),
       end;
       it != end; ++it) {
    const size_t at = static_cast<size_t>(it->position(0));
    const size_t open = at + static_cast<size_t>(it->length(0)) - 1;
    const size_t close = closing(code, open);
    std::string format;
    if (close == std::string::npos || !literal_in(text, code, open, close, format))
      add(at, it->str(1) + " with a format that is no literal");
    else if (floating_conversion(format))
      add(at, it->str(1) + " with a floating conversion");
  }

  static const std::regex from_chars_call(R"(\bfrom_chars\s*\()");
  for (std::regex_iterator<It>
           it(holds({"from_chars"}) ? code.begin() : code.end(), code.end(), from_chars_call),
       end;
       it != end; ++it) {
    const size_t at = static_cast<size_t>(it->position(0));
    const size_t open = at + static_cast<size_t>(it->length(0)) - 1;
    const size_t close = closing(code, open);
    if (close == std::string::npos) continue;
    const auto args = arguments(code, open, close);
    if (args.size() < 3) continue;
    Operand o;
    if (!operand(args[2].second, o) || declared(code, o.name, o.subscripted, at) != Kind::Integral)
      add(at, "from_chars into a value not declared as a whole number");
  }

  // A shift by a float is ill-formed, so ">>" before a float or double is a stream read.
  static const std::regex extraction(
      R"(^>>(?!=)\s*([A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*|\s*\[[^\]]*\])*))");
  for (size_t at = code.find(">>"); at != std::string::npos; at = code.find(">>", at + 2)) {
    if (at >= 8 && code.compare(at - 8, 8, "operator") == 0) continue;
    if (closes_templates(code, at)) continue;
    const std::string window = code.substr(at, 200);
    std::smatch m;
    if (!std::regex_search(window, m, extraction)) continue;
    Operand o;
    if (!operand(m.str(1), o)) continue;
    bool is_float = !o.member && declared(code, o.name, o.subscripted, at) == Kind::Floating;
    // A member may be declared in any source; one declared float or double anywhere counts.
    if (o.member)
      is_float = std::any_of(all_code.begin(), all_code.end(),
                             [&](const std::string& other) {
                               return declared(other, o.name, false, 0, true) == Kind::Floating;
                             }) ||
                 declared(code, o.name, false, 0, true) == Kind::Floating;
    if (is_float) add(at, "a stream read into the float or double " + o.name);
  }
  std::sort(found.begin(), found.end(),
            [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return found;
}

std::vector<Finding> scan_tree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      if ((it.depth() == 0 && (name == "tests" || name == "bench" || name.starts_with("build"))) ||
          name.starts_with(".") || rel == "platform/textio")
        it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sources.emplace_back(rel, text.str());
  }
  std::sort(sources.begin(), sources.end());
  std::vector<std::string> all_code;
  for (const auto& s : sources) all_code.push_back(code_only(s.second));
  std::vector<Finding> found;
  for (const auto& [file, text] : sources) {
    std::vector<Finding> f = scan_source(file, text, all_code);
    found.insert(found.end(), f.begin(), f.end());
  }
  return found;
}

}  // namespace parse_scan
