/*
 * Marks atoms by setting their entry in vmodel.emphasis to 1, chosen by picks, group number, label
 * prefix or an edited list file. Marks add up from one action to the next, and action 7 sets them
 * all back to 0. The picking functions first call begin_pick_mode with a prompt, then take atoms
 * through each_picked_atom or a single pick_mode_event. emphasis_action selects the job by number.
 */
#include "vixo/emphasis_actions.h"

#include "gui/editor.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "vixo/emphasis.h"
#include "vixo/picking.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <string>

namespace vixo {

namespace {

void emphasise_molecules() {
  kit::Kit& k = kit::the();
  begin_pick_mode(" Pick an Atom in Mol.Rt.Click to end");
  each_picked_atom([&](int n) {
    vview.emphasis_in_use = 1;
    const Label picked = vmodel.label[n];
    for (int i = 1; i <= vmodel.N; ++i) {
      // With all_equivalent at 1, each atom whose label equals the picked one is a starting point:
      // if three atoms share the label, mark_molecule runs from all three. Otherwise it runs from
      // the picked atom alone.
      const bool seed = vview.all_equivalent == 1 ? vmodel.label[i] == picked : i == n;
      if (!seed) continue;
      vmodel.emphasis[i] = 1.0f;
      mark_molecule(i, vview.invisible);
    }
    k.status(1, label_text(picked));
    k.status(3, "Molecule Selected");
    draw_scene();
  });
  k.status(1, vstart.job);
  k.status(3, " ");
}

void create_or_edit_list() {
  if (!editor_available()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No text editor was found: the emphasis list is left as it is.\r"
                       "Name one in vurnel/PALDIR/hostprogs.def.");
    return;
  }
  const std::string list = vstart.job + ".FSA";
  // A list that exists is opened as it stands. The template is written only when there is none,
  // and if that fails the model and its emphasis stay untouched.
  if (!host::exists(list) && !write_emphasis_template()) return;
  open_in_editor(list);
  vview.emphasis_in_use = 0;
  read_structure(vview.reader_scale);
  read_edited_emphasis_list();
}

void emphasise_residue() {
  // A first atom with group 0 is taken as a model without residues, so no pick is asked for.
  if (vmodel.N < 1 || vmodel.group[1] == 0) return;
  begin_pick_mode(" Pick an Atom in Residue");
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  if (!pick_mode_event(key, kind, x, y, command)) return;
  const int n = atom_at(x, y);
  if (n == 0) return;
  for (int i = 1; i <= vmodel.N; ++i)
    if (vmodel.group[i] == vmodel.group[n]) vmodel.emphasis[i] = 1.0f;
  vview.emphasis_in_use = 1;
}

}  // namespace

void emphasise_picked_atoms() {
  kit::Kit& k = kit::the();
  begin_pick_mode(" Pick Atom(s) Rt.Click to end");
  each_picked_atom([&](int n) {
    vmodel.emphasis[n] = 1.0f;
    vview.emphasis_in_use = 1;
    vview.list_emphasis = 1;
    k.status(1, label_text(vmodel.label[n]));
  });
  k.status(1, vstart.job);
}

bool emphasis_action(int action) {
  switch (action) {
  case 1: write_emphasis_numbers(); return false;
  case 2: emphasise_molecules(); return true;
  case 3: create_or_edit_list(); return false;
  case 4:
    for (int i = 1; i <= vmodel.N; ++i)
      if (label_text(vmodel.label[i]).starts_with("VX")) vmodel.emphasis[i] = 1.0f;
    vview.emphasis_in_use = 1;
    draw_scene();
    return false;
  case 5: add_dashed_bonds(); return true;
  case 6:
    vview.invisible = 1;
    emphasise_molecules();
    return true;
  case 7:
    vview.axis = 0;
    vview.list_emphasis = 0;
    vview.atom_size = 0.2f;
    vview.map_point_factor = 1.0f;
    // With the list gone, a later action 3 starts from a new template.
    host::remove(vstart.job + ".FSA");
    for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = vmodel.hidden[i] = 0.0f;
    vview.emphasis_in_use = 0;
    draw_scene();
    return false;
  case 8: emphasise_residue(); return false;
  default: return false;
  }
}

}  // namespace vixo
