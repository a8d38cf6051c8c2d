/*
 * Wraps the host's file and run calls for the Firefly mode, so that a failed write is reported in
 * one place and a run's files are recorded. The two replace functions hand their result and the
 * host's reason to written(), which shows the warning and passes the result on.
 */
#include "tavrek/modes/firefly/firefly_files.h"

#include "engines/firefly/text_lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"


namespace firefly_mode_files {

void message(std::string_view text) {
  kit::the().message(kit::Icon::Info, kit::Buttons::Ok, text, " ");
}

std::optional<std::string> read_whole(const std::string& name) {
  if (!host::exists(name) || host::is_folder(name)) return std::nullopt;
  return firefly::read_text(host::resolve(name));
}

namespace {

// False, and the user told why, when the file was not written.
bool written(const std::string& name, bool ok, const std::string& problem) {
  if (!ok)
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, name + " cannot be written: " + problem);
  return ok;
}

}  // namespace

bool replace(const std::string& name, std::string_view text) {
  std::string problem;
  // written() takes `problem` by reference, so it sees the reason the host puts there while the
  // arguments are evaluated.
  return written(name, host::replace_file(name, text, problem), problem);
}

void remove_every(const std::string& name) {
  while (host::remove(name)) {
  }
}

bool replace_exact(const std::string& name, std::string_view text) {
  std::string problem;
  return written(name, host::replace_file_exact(name, text, problem), problem);
}

host::RunRecord run_record() { return host::RunRecord("", job_name() + ".firefly"); }

host::RunOptions run_options(host::RunRecord& record) {
  host::RunOptions o;
  o.wait = true;
  o.own_folder = true;
  // The options hold just the address: the record must outlive the run.
  o.record = &record;
  o.carried = {"IRCDATA"};
  return o;
}

std::vector<firefly::DeckAtom> model_atoms() {
  std::vector<firefly::DeckAtom> atoms;
  // The model counts atoms from 1, the returned vector from 0: atom 1 becomes atoms[0].
  for (int i = 1; i <= srot.NATOMS; ++i)
    atoms.push_back(
        {srot.LABEL[i], srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  return atoms;
}

}  // namespace firefly_mode_files
