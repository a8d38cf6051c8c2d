#pragma once
#include <span>
// Unique atom names (element symbol and a running number) and the element formula. The
// display command runs, in order: copy-back and update, unique_names, wfile and update,
// formula_order, report_formula, upper_symbols, then the formula-weight report.
#include "model/model.h"

#include <array>
#include <string>

constexpr int max_formula = 50;
struct FormulaTable {
  int n = 0;
  Arr1<std::array<char, 2>, max_formula> sym;
  Arr1<int, max_formula> count;
};

// Box points (BX...), centres (CEN...) and dummy atoms (Dum...) keep their labels and are no
// elements of the formula.
bool keeps_label(const Label& label);
// New labels in order: characters below ':' blanked (and what follows a blank), then C1, C2, ...
// for one-letter carbons, H1, ... for one-letter hydrogens (both to 999) and one shared counter
// for every other element (to 99), the number after a one-letter symbol or in columns 3-4.
// keep_special: labels that keeps_label names keep theirs and take no number.
void number_labels(std::span<Label> labels, bool keep_special);

// Gives every atom of srot the label symbol + number: carbons C1.., hydrogens and deuteriums
// H1.., D2.. on one counter, every other element on one shared counter (capped at 999, 999 and
// 99), and counts the atoms of each symbol into the table in order of first appearance.
void unique_names(FormulaTable& table);
// Carbon first, then hydrogen, then nitrogen, the rest in order of first appearance; without
// carbon only hydrogen comes first.
void formula_order(FormulaTable& table);
// Six characters per entry: symbol, count as "(I3)", a blank.
std::string formula_line(const FormulaTable& table);
// Shows the formula line in status part 9 and writes it, with a table of the counts, to the
// job log.
void report_formula(const FormulaTable& table);
// Upper-cases both characters of every symbol ("Cl" becomes "CL").
void upper_symbols(FormulaTable& table);
