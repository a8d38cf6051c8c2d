#pragma once
// Emphasis in the viewer: "+E" (atoms picked one by one) and the emphasis actions of the Setup
// dialog: 1 "Overwrite emphasis file", 2 "Emphasise Molecules", 3 "Create/Edit Emphasis
// List", 4 "Emphasise Voids", 5 "Add Dashed Bonds", 6 "Molecule invisible", 7 "Clear All
// Emphasis", 8 "Emphasise 1 Residue".
namespace vixo {

// Menu command 23.
void emphasise_picked_atoms();

// Runs one emphasis action; true for the picking actions (2, 5 and 6), after which the Setup
// dialog opens again. Action 9 ("Inside Xtal only") cannot be chosen and does nothing.
bool emphasis_action(int action);

}  // namespace vixo
