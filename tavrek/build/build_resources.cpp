#include "tavrek/build/build_resources.h"

#include "platform/host/host.h"
#include "tavrek/build/build_ops.h"
#include "tavrek/icons.h"
#include "platform/kit/kit.h"
#include "tavrek/build/build_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int item(int command) { return 40000 + command; }

// Radio buttons of choices 1..23, in the order of the choices.
constexpr std::array<int, 23> radios = {1051, 1052, 1053, 1054, 1055, 1048, 1049, 1050,
                                        1056, 1057, 1058, 1059, 1077, 1035, 1075, 1025,
                                        1043, 1087, 1088, 1089, 1090, 1091, 1093};

// Group boxes of dialog 102 (ids of our own, outside the dialog's other controls).
constexpr int box_atoms = 1201, box_molecules = 1202, box_substituents = 1203, box_special = 1204,
              box_charge = 1205;

constexpr int icon_size = 48;

// One geometry picture: the template in an oblique view, the bond to the parent in grey, the
// new atom dark and its hydrogens light.
void draw_geometry(kit::Kit& out, int choice) {
  Placement rec;
  rec.points = template_points(choice);
  rec.start = template_start(choice);
  rec.flag = place_centroid;  // the template as it stands, without rescaling
  std::array<float, max_template_points> u{}, v{};
  int n = 2;
  if (rec.points > 0) {
    TemplateBuffer buf;
    pload(rec, buf, 0.0f, 0.0f);
    n = rec.points;
    // A view with the bond to the parent pointing down and the first outer point in the plane
    // of the picture; depth shows as a slight oblique shift.
    using V = std::array<float, 3>;
    const auto point = [&](int k) { return V{buf.p(k, 1), buf.p(k, 2), buf.p(k, 3)}; };
    const auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto unit = [&](V a) {
      const float l = std::sqrt(dot(a, a));
      return l > 1e-6f ? V{a[0] / l, a[1] / l, a[2] / l} : V{0, 0, 0};
    };
    const V up = unit(sub(point(1), point(2)));
    V side{0, 0, 0};
    for (int k = 3; k <= n && dot(side, side) == 0.0f; ++k) {
      const V w = sub(point(k), point(1));
      const float along = dot(w, up);
      side = unit(V{w[0] - along * up[0], w[1] - along * up[1], w[2] - along * up[2]});
    }
    if (dot(side, side) == 0.0f) side = unit(std::fabs(up[0]) < 0.9f ? V{1, 0, 0} : V{0, 1, 0});
    {
      const float along = dot(side, up);
      side = unit(V{side[0] - along * up[0], side[1] - along * up[1], side[2] - along * up[2]});
    }
    const V depth{up[1] * side[2] - up[2] * side[1], up[2] * side[0] - up[0] * side[2],
                  up[0] * side[1] - up[1] * side[0]};
    for (int k = 1; k <= n; ++k) {
      const auto i = static_cast<size_t>(k - 1);
      const V w = sub(point(k), point(1));
      u[i] = dot(w, side) + 0.35f * dot(w, depth);
      v[i] = dot(w, up) + 0.25f * dot(w, depth);
    }
  } else {  // a single bond: the new atom above its parent
    v = {0.0f, -1.0f};
  }
  float lo_u = u[0], hi_u = u[0], lo_v = v[0], hi_v = v[0];
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    lo_u = std::min(lo_u, u[i]), hi_u = std::max(hi_u, u[i]);
    lo_v = std::min(lo_v, v[i]), hi_v = std::max(hi_v, v[i]);
  }
  const float span = std::max({hi_u - lo_u, hi_v - lo_v, 0.5f});
  const auto x = [&](size_t i) { return 0.15f + 0.7f * (u[i] - (lo_u + hi_u - span) / 2) / span; };
  const auto y = [&](size_t i) { return 0.15f + 0.7f * (v[i] - (lo_v + hi_v - span) / 2) / span; };

  out.line_width(2.0f);
  for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
    out.colour(i == 1 ? kit::Rgb{150, 150, 150} : kit::Rgb{60, 60, 60});
    out.move_to(x(0), y(0));
    out.line_to(x(i), y(i));
  }
  for (size_t i = 2; i < static_cast<size_t>(n); ++i) {
    out.colour({200, 200, 200});
    out.circle(x(i), y(i), 0.06f, true);
    out.colour({60, 60, 60});
    out.circle(x(i), y(i), 0.06f, false);
  }
  out.colour({150, 150, 150});
  out.circle(x(1), y(1), 0.05f, true);
  out.colour({40, 40, 40});
  out.circle(x(0), y(0), 0.10f, true);
}

}  // namespace

std::string build_icon_name(int choice) {
  char name[16];
  std::snprintf(name, sizeof name, "build_%02d.png", choice);
  return name;
}

void make_build_icons() {
  for (int choice = 1; choice <= 12; ++choice)
    if (!make_icon(build_icon_name(choice), icon_size,
                   [choice](kit::Kit& k) { draw_geometry(k, choice); }))
      return;
}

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
  struct Button {
    int command;  // 0: a separator between groups
    const char* label;
    const char* tip;
  };
  static const Button buttons[] = {
      {56, "End",      "End Build Mode"},
      {0, "", ""},
      {7,  "Delete",   "Start Non-H atom Delete"},
      {63, "Stop Del", "Stop Delete"},
      {0, "", ""},
      {49, "Geom",     "Start Geom.x,y,z distance angles and dihedrals"},
      {17, "Stop Geom", "Stop Geom."},
      {0, "", ""},
      {41, "Rotate",   "Start Bond Rotate"},
      {43, "Stop Rot", "Stop Bond Rot."},
      {0, "", ""},
      {82, "Charge",   "Total Charge"},
  };
  // clang-format on
  std::vector<kit::ToolItem> tools;
  for (const Button& b : buttons) {
    if (b.command == 0) {
      tools.push_back(kit::tool(0, ""));
      continue;
    }
    kit::add_string(::item(b.command), b.tip);
    tools.push_back(kit::tool(::item(b.command), b.label, kit::string(::item(b.command))));
  }
  kit::add_toolbar(build_toolbar, std::move(tools));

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
    r = kit::in_column(kit::with_icon(r, build_icon_name(choice)), choice <= 6 ? 0 : 1);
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
    const Named& n = named[choice - 13];
    c.push_back(kit::radio(build_radio(choice), n.text, 1, n.box));
  }
  c.push_back(kit::spin(build_ctl::charge, "Charge", -99, 99, box_charge));
  c.push_back(
      kit::in_column(kit::check_box(build_ctl::library, "Load a Molecule from Library"), 1));
  c.push_back(kit::in_column(kit::check_box(build_ctl::to_display, "Return to Display Mode"), 1));
  c.push_back(kit::in_column(kit::button(1, "OK", true), 1));
  c.push_back(kit::in_column(kit::button(2, "Cancel"), 1));
  kit::add_dialog(build_options_dialog, {"Build Options", std::move(c)});

  kit::add_dialog(
      total_charge_dialog,
      {"Total Charge", {kit::spin(1101, "Total Charge", -99, 99), kit::button(1, "OK", true)}});
  kit::add_dialog(mark_bond_dialog, {"Mark Bond / Dihedral",
                                     {kit::with_value(kit::radio(1051, "Bond", 1), "1"),
                                      kit::radio(1052, "Dihedral", 1), kit::radio(1053, "Clear", 1),
                                      kit::button(1, "OK", true)}});
}
