#include "vixo/records.h"

namespace vixo {

Vstart vstart;
Vview vview;
Vmodel vmodel;
Vcell vcell;
Vlegend vlegend;
Vfile vfile;
Vlabels vlabels;
Vpalette vpalette;

void vview_start_values() {
  const float specular = vview.light0_specular, diffuse = vview.light1_diffuse;
  vview = Vview();
  // The lights belong to the file that was read.
  vview.light0_specular = specular;
  vview.light1_diffuse = diffuse;
}

}  // namespace vixo
