/*
 * Registers the menu, the toolbar and the three dialogs of the build mode with the kit, working
 * from tables of fixed texts and numbers. One call of register_build_resources does it all; it
 * asks build_radio for the button of each build choice, so the dialog and other users of that
 * function agree on which button stands for which choice. The controls of the Build Options dialog
 * are gathered in a list, boxes before the buttons that name them, and handed over whole. The
 * tables for choices 1..12 and 13..23 are read by position, so their rows must stay in the order
 * of the choice numbers.
 */
#include "tavrek/build/build_resources.h"

#include "gui/icons.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/build/build_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Menu entries and toolbar buttons share this offset: command 56 becomes 40056. Inside
// register_build_resources the plain name item means kit::item, so this function has to be called
// as ::item there.
constexpr int item(int command) { return 40000 + command; }

// Radio buttons of choices 1..23, in the order of the choices.
constexpr std::array<int, 23> radios = {1051, 1052, 1053, 1054, 1055, 1048, 1049, 1050,
                                        1056, 1057, 1058, 1059, 1077, 1035, 1075, 1025,
                                        1043, 1087, 1088, 1089, 1090, 1091, 1093};

// Group boxes of dialog 102 (ids of our own, outside the dialog's other controls).
constexpr int box_atoms = 1201, box_molecules = 1202, box_substituents = 1203, box_special = 1204,
              box_charge = 1205;

}  // namespace

// The button numbers follow no formula, hence the table: choice 6 gives 1048 and choice 13 gives
// 1077. Choices such as 0 or 24 give 0 and do not touch the table.
int build_radio(int choice) {
  return choice >= 1 && choice <= 23 ? radios[static_cast<size_t>(choice - 1)] : 0;
}

void register_build_resources() {
  using kit::item;
  using kit::popup;
  using kit::separator;
  // clang-format off
  kit::add_menu(build_menu, {
      item(::item(15), "&Purge"),
      popup("&Bonds", {separator(), item(::item(40), "Mk.Bond"),
                       separator(), item(::item(42), "Del.Bond"),
                       separator(), item(::item(24), "Mk.Conn")}),
      popup("&Molecules", {separator(), item(::item(44), "Del.Mol"),
                           separator(), item(::item(22), "Add.Mol")}),
      popup("&Remove", {separator(), item(::item(25), "Rm.CONN"),
                        separator(), item(::item(5), "Rm.H"),
                        separator(), item(::item(8), "Rm.CENT")}),
      item(::item(77), "&D2H"),
      item(::item(6), "&Help"),
      item(::item(26), "Mar&kBond"),
  });

  // Plain text buttons in their groups; the tooltips come from the string table.
  static const TipButton buttons[] = {
      {::item(56), "End",      "End Build Mode"},
      {0, "", ""},
      {::item(7),  "Delete",   "Start Non-H atom Delete"},
      {::item(63), "Stop Del", "Stop Delete"},
      {0, "", ""},
      {::item(49), "Geom",     "Start Geom.x,y,z distance angles and dihedrals"},
      {::item(17), "Stop Geom", "Stop Geom."},
      {0, "", ""},
      {::item(41), "Rotate",   "Start Bond Rotate"},
      {::item(43), "Stop Rot", "Stop Bond Rot."},
      {0, "", ""},
      {::item(82), "Charge",   "Total Charge"},
  };
  // clang-format on
  add_tip_toolbar(build_toolbar, buttons);

  // Dialog 102: the twelve geometry choices with their pictures in two columns of their box
  // (so that the dialog fits a screen 768 pixels high), the library groups, special cases, the
  // charge and the two ways out in the dialog's second column.
  static const char* const geometry[12] = {
      "single bond, no hydrogens",
      "linear",
      "bent",
      "trigonal planar",
      "pyramidal",
      "tetrahedral",
      "square planar",
      "trigonal bipyramid, equatorial",
      "trigonal bipyramid, axial",
      "square pyramid, at the apex",
      "square pyramid, in the base",
      "octahedral",
  };
  std::vector<kit::Control> c;
  c.push_back(kit::text_field(build_ctl::element, "Atom Type", 4));
  c.push_back(kit::group_box(box_atoms, "Start Atom or add Atom"));
  c.push_back(kit::in_column(kit::group_box(box_molecules, "Start Molecule or Substituent"), 1));
  c.push_back(kit::in_column(kit::group_box(box_substituents, "Substituents"), 1));
  c.push_back(kit::in_column(kit::group_box(box_special, "Special Cases"), 1));
  c.push_back(kit::in_column(kit::group_box(box_charge, "Charge"), 1));
  for (int choice = 1; choice <= 12; ++choice) {
    kit::Control r = kit::radio(build_radio(choice), geometry[choice - 1], 1, box_atoms);
    // The column here counts inside the box: choices 1..6 stand on the left, 7..12 on the right.
    r = kit::in_column(kit::with_icon(r, build_icon_name(choice)), choice <= 6 ? 0 : 1);
    // The tetrahedral geometry is preset; no other button of the group gets a value here.
    if (choice == 6) r = kit::with_value(r, "1");
    c.push_back(r);
  }
  // The rest of the group, in the order of the choices 13..23.
  struct Named {
    int box;
    const char* text;
  };
  // clang-format off
  static const Named named[11] = {
      {box_special, "eta-5-Cp ring"},   {box_special, "Add isolated atom"},
      {box_molecules, "Phenyl"},        {box_molecules, "Cyclohexyl"},
      {box_molecules, "t-Butyl"},       {box_substituents, "OMe"},
      {box_molecules, "Cyclopentyl"},   {box_substituents, "-COOH"},
      {box_substituents, "-NO2"},       {box_substituents, "-COCH3"},
      {box_molecules, "-neopentyl"},
  };
  // clang-format on
  for (int choice = 13; choice <= 23; ++choice) {
    // Row choice - 13 belongs to the choice, whatever its box: choice 20 takes row 7, "-COOH",
    // with button 1089 in the substituents box. Sorting the rows by box would put texts on the
    // wrong buttons.
    const Named& n = named[choice - 13];
    c.push_back(kit::radio(build_radio(choice), n.text, 1, n.box));
  }
  c.push_back(kit::spin(build_ctl::charge, "Charge", -99, 99, box_charge));
  c.push_back(
      kit::in_column(kit::check_box(build_ctl::library, "Load a Molecule from Library"), 1));
  c.push_back(kit::in_column(kit::check_box(build_ctl::to_display, "Return to Display Mode"), 1));
  c.push_back(kit::in_column(kit::button(1, "OK", true), 1));
  c.push_back(kit::in_column(kit::button(2, "Cancel"), 1));
  // The list is moved into the dialog, so controls have to be added before this call.
  kit::add_dialog(build_options_dialog, {"Build Options", std::move(c)});

  kit::add_dialog(
      total_charge_dialog,
      {"Total Charge", {kit::spin(1101, "Total Charge", -99, 99), kit::button(1, "OK", true)}});
  // Numbers 1051..1053 also belong to choices 1..3 of the Build Options dialog, so a number has a
  // meaning only together with its dialog. The buttons stand in the order of the choices that
  // mark_bond takes, where 2 is the dihedral and 3 clears.
  kit::add_dialog(mark_bond_dialog, {"Mark Bond / Dihedral",
                                     {kit::with_value(kit::radio(1051, "Bond", 1), "1"),
                                      kit::radio(1052, "Dihedral", 1), kit::radio(1053, "Clear", 1),
                                      kit::button(1, "OK", true)}});
}
