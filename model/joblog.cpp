#include "model/joblog.h"

#include "model/jobfile.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <string>

bool open_job_log(bool append) {
  const std::string path = job_file(".GEO");
  // A log that cannot be written is left as it was (the failed save of the job is what the
  // user is told); its lines are then dropped.
  if (append && host::exists(path)) return job_log().open_append(path);
  return job_log().open_replace(path, log_record("Tavrek " + job_name()));
}

void close_job_log() { job_log().close(); }

std::string log_record(std::string_view text) { return textio::list_write({text}); }

void job_log_line(std::string_view text) { job_log().write(log_record(text)); }

void write_bgl() {
  std::string text;
  for (int n = 1; n <= srot.NBONDS; ++n)
    text += textio::list_write({bonds.IB1[n], bonds.IB2[n]}) + '\n';
  if (replace_file(job_file(".BGL"), text)) note_written(job_file(".BGL"));
}

void write_aty() {
  std::string text = "Atom type list\n";
  for (int i = 1; i <= srot.NATOMS; ++i)
    text += textio::fmt("(A4,I10)", {label_text(srot.LABEL[i]), sdevic.CONN(i, conn_col::type)}) +
            '\n';
  replace_file(job_file("_aty.lst"), text);
}
