/*
 * Keeps the job files, the model and the screen in step. ofile9 reads the job and hands over to
 * take_read9, which derives radii, colours and view settings from the model and redraws; update9
 * writes the files first and then reads them back. bake_view9 and mdefault act through the shared
 * ccpr words.
 */
#include "tavrek9/session.h"

#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <cmath>

int ofile9() {
  const int got = ofile();
  take_read9();
  return got;
}

void take_read9() {
  const int n = srot.NATOMS;
  view.points = n;
  // The logarithm of 0 is minus infinity, so an empty model gets 0 instead.
  ccpr[t9w::log_atoms] = n > 0 ? std::log(static_cast<float>(n)) : 0.0f;
  for (int i = 1; i <= n; ++i) {
    Label l = srot.LABEL[i];
    srot.REC(i, rec_col::radius) = arad9(l, 0);
    // acol leaves letters it does not list untouched, so those atoms end up with colour 0.
    int colour = 0;
    acol(srot.LABEL[i], colour);
    sdevic.CONN(i, conn_col::status) = colour;
  }
  set_axis_points();
  // A requested reset works once: the saved matrices and word 14 go before the redraw below, then
  // the request is cleared.
  if (is_on(ccpr[t9w::reset_view])) {
    host::remove(job_file(".MAT"));
    ccpr[t9w::keep_orientation] = 0.0f;
    ccpr[t9w::reset_view] = 0.0f;
  }
  ccpr[t9w::set_up_view] = 1.0f;
  redraw();
}

void update9() {
  wfile9();
  ofile9();
}

void bake_view9() {
  view_turn(1, 90.0f);
  // Up for this one write only; left at 1, later calls of wfile9 would pass the coordinates
  // through the view again.
  ccpr[t9w::view_coordinates] = 1.0f;
  update9();
  ccpr[t9w::view_coordinates] = 0.0f;
}

void mdefault(std::string& qualifier) {
  auto dlg = kit::the().load_dialog(setup_dialog9);
  if (!dlg) return;
  kit::Dialog& d = *dlg;
  const std::pair<int, int> reals[] = {{1078, 11}, {1067, 2}, {1076, 3}, {1073, 4}, {1074, 5},
                                       {1079, 6},  {1019, 7}, {1069, 8}, {1070, 9}};
  for (const auto& [id, w] : reals) d.put_real(id, ccpr[w]);
  d.put_int(1101, ccpr_int(ccpr[t9w::anneal_auto]));
  d.put_int(1102, ccpr_int(ccpr[t9w::movie_delay]));
  // The trackbars take whole steps: 0.75 is shown as 75 and comes back as 0.01 * 75.
  d.put_int(1014, static_cast<int>(std::lround(100.0f * ccpr[t9w::atom_size])));
  d.put_int(1013, static_cast<int>(std::lround(10.0f * ccpr[t9w::bond_width])));
  d.put_check(1037, ccpr_int(ccpr[t9w::optimize]) == 1);
  d.put_check(1027, is_on(ccpr[t9w::multifit]));
  // Every control shows what is set, so that OK without a change keeps it.
  const std::pair<int, int> checks[] = {
      {1012, t9w::draw_axes}, {1022, t9w::delete_dyn}, {1036, t9w::type_labels}, {1023, t9w::only_active}};
  for (const auto& [id, w] : checks) d.put_check(id, is_on(ccpr[w]));
  d.put_text(1011, curve_letter());
  d.put_text(1021, qualifier.empty() ? "E" : qualifier);
  // With any other answer the ccpr words and the qualifier stay as they were.
  if (d.show() != 1) return;
  for (const auto& [id, w] : reals) ccpr[w] = static_cast<float>(d.get_real(id));
  ccpr[t9w::anneal_auto] = static_cast<float>(d.get_int(1101));
  ccpr[t9w::movie_delay] = static_cast<float>(d.get_int(1102));
  ccpr[t9w::atom_size] = 0.01f * static_cast<float>(d.get_int(1014));
  ccpr[t9w::bond_width] = 0.1f * static_cast<float>(d.get_int(1013));
  ccpr[t9w::optimize] = d.get_check(1037) ? 1.0f : 0.0f;
  ccpr[t9w::multifit] = d.get_check(1027) ? 1.0f : 0.0f;
  for (const auto& [id, w] : checks) ccpr[w] = d.get_check(id) ? 1.0f : 0.0f;
  curve_from_text(d.get_text(1011));
  qualifier = d.get_text(1021);
}
