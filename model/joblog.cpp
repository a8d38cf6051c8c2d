#include "model/joblog.h"

#include "model/jobfile.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <fstream>
#include <string>

bool open_job_log(bool append) {
  const std::string path = job_file(".GEO");
  if (append && host::exists(path)) {
    // A last record without its line end is ended first, so the next record starts a line.
    std::string last;
    if (std::ifstream in(host::resolve(path), std::ios::binary | std::ios::ate); in) {
      const std::streamoff size = in.tellg();
      if (size > 0) {
        in.seekg(size - 1);
        last.push_back(static_cast<char>(in.get()));
      }
    }
    if (!job_log().open_append(path)) return false;
    if (!last.empty() && last != "\n") job_log().write("");
    return true;
  }
  if (!job_log().open_replace(path)) return false;
  job_log_line("Tavrek " + job_name());
  return true;
}

void close_job_log() { job_log().close(); }

void job_log_line(std::string_view text) { job_log().write(textio::list_write({text})); }

void write_bgl() {
  std::ofstream out(host::target(job_file(".BGL")), std::ios::binary | std::ios::trunc);
  for (int n = 1; n <= srot.NBONDS; ++n)
    out << textio::list_write({bonds.IB1[n], bonds.IB2[n]}) << '\n';
  if (out.flush()) note_written(job_file(".BGL"));
}

void write_aty() {
  std::ofstream out(host::target(job_file("_aty.lst")), std::ios::binary | std::ios::trunc);
  out << "Atom type list\n";
  for (int i = 1; i <= srot.NATOMS; ++i)
    out << textio::fmt("(A4,I10)", {label_text(srot.LABEL[i]), sdevic.CONN(i, conn_col::type)})
        << '\n';
}
