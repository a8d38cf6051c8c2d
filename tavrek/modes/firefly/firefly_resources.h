#pragma once
// Resources of the Firefly mode: menu 30002, the set-up dialog 116, and the shared dialogs 110
// (orbital), 117 (vibration) and 119 (scale factor).
#include "tavrek/modes/plot_dialogs.h"

constexpr int firefly_menu = 30002, firefly_dialog = 116;

// Controls of dialog 116.
namespace ff_ctl {
constexpr int scf = 1051;  // radio group RHF, UHF, GVB
constexpr int charge = 1102, multiplicity = 1027;
constexpr int zmat = 1037, lpun = 1012, gq2 = 1094, memory = 1034, time = 1036;
constexpr int charges = 1031, chelpg = 1016, profile = 1039;
constexpr int method = 1050;  // radio group MINI, MIDI, MNDO, AM1, PM3, 3-21G, 6-31G
constexpr int np = 1082, nd = 1084;
constexpr int run_type = 1054;  // radio group Ener, Opt, Hessian, Raman
constexpr int raman = 1049;
constexpr int plot = 1022;
constexpr int plot_kind = 1075;  // radio group Density, Orbital
constexpr int opttol = 1071, dft = 1072, dispersion = 1097, maxit = 1101, nstep = 1029;
constexpr int cores = 1095, nbo = 1098, wfn = 1099;
constexpr int save = 1;
// The kit reports the close box and Esc as button 2, so "Run Firefly" has a number of its own.
constexpr int run = 3;
}  // namespace ff_ctl

void register_firefly_resources();
