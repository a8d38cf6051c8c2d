#pragma once
// The energy profile of a dihedral scan, shared by the Firefly and MOPAC modes: a line plot of
// the relative energies against the dihedral in the main window, then "Note the Min. and Max."
// with the offer to print it on the system printer, as often as the user asks.
#include "engines/common/scan_table.h"

#include <string>
#include <vector>

// `labels` are the four atom labels (16 characters); nothing is drawn for fewer than two rows.
void show_scan_profile(const std::string& labels, const std::vector<scan::ScanRow>& rows);
