/*
 * Renumbers atom labels and builds the element formula from them. unique_names rewrites the labels
 * of srot and counts the symbols into a FormulaTable, which formula_order then sorts and
 * report_formula shows and logs. number_labels does a similar renumbering on a plain span of
 * labels, without a table and with slightly different rules. Numbers stop at a cap that fits the
 * four-character label, so beyond the cap labels repeat.
 */
#include "model/names.h"

#include "model/elements.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Adds one atom of the symbol to the table. A new symbol when all 50 entries are in use
// replaces entry 50; returns false then.
bool count_symbol(FormulaTable& t, const std::array<char, 2>& sym) {
  // A symbol is added only after this search fails, so it has one entry at most and the loop needs
  // no early exit.
  bool found = false;
  for (int k = 1; k <= t.n; ++k)
    if (t.sym[k] == sym) {
      ++t.count[k];
      found = true;
    }
  if (found) return true;
  const bool room = t.n < max_formula;
  if (room) ++t.n;
  t.sym[t.n] = sym;
  t.count[t.n] = 1;
  return room;
}

}  // namespace

// BX and CEN must be in capitals, while DUM matches in any case.
bool keeps_label(const Label& l) {
  if (l[0] == 'B' && l[1] == 'X') return true;
  if (l[0] == 'C' && l[1] == 'E' && l[2] == 'N') return true;
  return upper(l[0]) == 'D' && upper(l[1]) == 'U' && upper(l[2]) == 'M';
}

void unique_names(FormulaTable& table) {
  table.n = 0;
  int carbons = 0, hydrogens = 0, others = 0;
  bool overflow = false;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    // Skipped atoms take no number and do not enter the formula.
    if (keeps_label(srot.LABEL[i])) continue;
    Label t = srot.LABEL[i];
    for (char& c : t)
      if (c < ':') c = ' ';
    // The symbol is the first letter, or the first two when the second is a letter.
    const std::array<char, 2> sym = {t[0], t[1]};
    // Columns 3 and 4 are cleared before olid gets the label, so it sees the symbol alone, without
    // remains of the old name.
    t[2] = t[3] = ' ';
    if (!count_symbol(table, sym)) overflow = true;

    int one_letter = 0;
    olid(one_letter, t);
    int number = 0;
    if (one_letter == 1 && sym[0] == 'C')
      number = carbons = std::min(carbons + 1, 999);
    else if (one_letter == 1 && (sym[0] == 'H' || sym[0] == 'D'))
      number = hydrogens = std::min(hydrogens + 1, 999);
    else
      number = others = std::min(others + 1, 99);
    std::string field = std::to_string(number);
    // Padding to three characters makes the copies below valid for short numbers and blanks the
    // unused columns: 7 becomes "7  " and the label "C7  ". After a two-letter symbol two columns
    // are left, which is why that counter stops at 99.
    field.resize(3, ' ');
    if (one_letter == 1) {
      t[1] = field[0];
      t[2] = field[1];
      t[3] = field[2];
    } else {
      t[2] = field[0];
      t[3] = field[1];
    }
    srot.LABEL[i] = t;
  }
  if (overflow)
    show_message("The model has more than " + std::to_string(max_formula) +
                 " element symbols; the formula shows the first " +
                 std::to_string(max_formula - 1) + " and the last");
}

void formula_order(FormulaTable& table) {
  // Hill's order as far as the composition report needs it: carbon, hydrogen and nitrogen in
  // front, the rest in order of first appearance; without carbon only hydrogen leads.
  const auto is = [](const std::array<char, 2>& s, char a) { return s[0] == a && s[1] == ' '; };
  bool carbon = false;
  for (int k = 1; k <= table.n; ++k) carbon = carbon || is(table.sym[k], 'C');
  const char lead[3] = {'C', 'H', 'N'};
  const int leads = carbon ? 3 : 1;
  // The sorted table is built apart, since the source is scanned several times. O, N, H, C becomes
  // C, H, N, O; without carbon, O, N, H becomes H, O, N.
  FormulaTable out;
  for (int l = 0; l < leads; ++l) {
    const char a = carbon ? lead[l] : 'H';
    for (int k = 1; k <= table.n; ++k)
      if (is(table.sym[k], a)) {
        ++out.n;
        out.sym[out.n] = table.sym[k];
        out.count[out.n] = table.count[k];
      }
  }
  for (int k = 1; k <= table.n; ++k) {
    // Entries already placed by the first pass are passed over, so an entry is copied once and the
    // total stays the same.
    bool led = false;
    for (int l = 0; l < leads; ++l) led = led || is(table.sym[k], carbon ? lead[l] : 'H');
    if (led) continue;
    ++out.n;
    out.sym[out.n] = table.sym[k];
    out.count[out.n] = table.count[k];
  }
  table = out;
}

std::string formula_line(const FormulaTable& table) {
  std::string line;
  for (int k = 1; k <= table.n; ++k) {
    line += table.sym[k][0];
    line += table.sym[k][1];
    line += textio::fmt("(I3)", {table.count[k]});
    line += ' ';
  }
  return line;
}

void report_formula(const FormulaTable& table) {
  const std::string line = formula_line(table);
  show_status(9, line);
  // The blank that ends the last entry is cut off for the log; the status part gets the line with
  // it.
  job_log().write(" " + line.substr(0, static_cast<size_t>(textio::trimmed_length(line))));
  for (int k = 1; k <= table.n; ++k)
    job_log().write(textio::fmt("(A2,A4,I5)",
                                {"  ", std::string_view(table.sym[k].data(), 2), table.count[k]}));
}

// Only the table changes; the labels in srot keep their case.
void upper_symbols(FormulaTable& table) {
  for (int k = 1; k <= table.n; ++k)
    for (char& c : table.sym[k]) c = upper(c);
}

void number_labels(std::span<Label> labels, bool keep_special) {
  int nc = 0, nh = 0, nx = 0;
  for (Label& l : labels) {
    if (keep_special && keeps_label(l)) continue;
    for (char& c : l)
      if (c < ':') c = ' ';
    // Whatever follows the first blank is dropped, so "C1A" is cut to "C" and "CA1B" to "CA"
    // before the number goes in.
    if (l[1] == ' ') l[2] = l[3] = ' ';
    if (l[2] == ' ') l[3] = ' ';
    int n = 0;
    const bool one_letter = l[1] == ' ';
    if (one_letter && l[0] == 'C') {
      n = nc = std::min(nc + 1, 999);
    } else if (one_letter && l[0] == 'H') {
      // Unlike in unique_names, a deuterium "D" does not share this counter; it falls to the one
      // for other elements.
      n = nh = std::min(nh + 1, 999);
    } else {
      n = nx = std::min(nx + 1, 99);
    }
    const std::string digits = std::to_string(n);
    if (one_letter)
      std::copy(digits.begin(), digits.end(), l.begin() + 1);
    else
      std::copy(digits.begin(), digits.begin() + std::min<size_t>(2, digits.size()), l.begin() + 2);
  }
}
