#pragma once
// The structure reader: fills vmodel, vcell, vlegend and vfile from <job>.BGL and <job>.AGL of
// the viewer's job (pppdens.AGL and pppdens.BGL for a density map), writes pppele.dat when the
// map carries an electron count and files a waiting pptest.fou away as mo_NNN.fou.
#include "vixo/records.h"

#include <functional>

namespace vixo {

// Reads the job's files anew. Every call starts from an empty model; the settings of vview
// and the values vfile keeps persist, and records read again keep their emphasis and hidden
// marks. Records whose numbers cannot be read or are not finite are skipped, and one message
// after the read names the file and the first such line; capacities exceeded are reported in
// the same message, with the counts.
void read_structure(float& scale);

// The crystal code: called after the colours when "+XTL" is on (with the reader scale and the
// centre; false ends the read there), and at the end for a crystal structure. Empty until the
// crystal files are installed.
struct CrystalHooks {
  std::function<bool(float scale, const Point& centre)> add_crystal;
  std::function<void()> faces;
};
extern CrystalHooks crystal_hooks;

}  // namespace vixo
