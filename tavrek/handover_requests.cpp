/*
 * Turns the structure file left after the ORCA mode into the job's own PDB file, and prepares the
 * end of the display mode when another program is to take over. The conversion checks the line
 * count before it touches the job's file and deletes its source last. The hand-over only saves the
 * model and sets flags, which the shut-down later reads through requested_successor to start the
 * program.
 */
#include "tavrek/handover_requests.h"

#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek/main_program.h"
#include "tavrek/refresh.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

bool take_orca_result() {
  const std::string source = "orca1.pdb";
  if (!host::exists(source)) return false;
  std::ifstream in(host::resolve(source), std::ios::binary);
  const int count = std::clamp(workspace.xyz_atoms, 0, max_atoms);
  // Four header lines come before the atoms, so 12 atoms need 16 lines; lines after those are not
  // read.
  const size_t wanted = static_cast<size_t>(count) + 4;
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < wanted && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(256, ' ');  // one 256-character record per line, as the ORCA mode reads them
    lines.push_back(line);
  }
  if (lines.size() < wanted) {
    show_message({"orca1.pdb holds " + std::to_string(lines.size()) + " lines, " +
                      std::to_string(wanted) + " were expected for " + std::to_string(count) +
                      " atoms.",
                  "It is kept, and " + job_file("_orca.pdb") + " is not written."});
    return false;
  }
  in.close();
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  for (int i = 1; i <= count; ++i) {
    // An atom without neighbours still gets a CONECT record, holding only its own number.
    const int n = std::clamp(sdevic.CONN(i, conn_col::count), 0, max_neighbours);
    std::vector<textio::Value> v = {std::string_view("CONECT"), i};
    for (int s = 1; s <= n; ++s) v.emplace_back(neighbour(i, s));
    text += textio::Format("(A6,9I5)").write(v) + "\n";
  }
  host::remove(job_file("_orca.pdb"));
  std::string problem;
  if (!replace_file(job_file("_orca.pdb"), text, problem)) {
    show_message({job_file("_orca.pdb") + " could not be written:", problem});
    return false;
  }
  // Deleted only once the new file is written, so that a failed write leaves the source in place.
  host::remove(source);
  return true;
}

bool successor_installed(Successor successor) {
  // Only element 0, the program's path, is used; it depends on the successor and the drive, so the
  // other arguments are fillers.
  const std::string program = successor_argv(successor, rot.drive, job_name(), 1, false, 0, 0)[0];
  if (!host::find_program(program).empty()) return true;
  const std::string path = host::map_path(program);
  const size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  if (name.ends_with(".exe")) name.resize(name.size() - 4);  // the host's file has none
  show_message({"The program " + name + " was not found in " + path.substr(0, slash) + ".",
                "The job stays open."});
  return false;
}

bool request_successor(int command) {
  // The successor is looked for first: a hand-over that cannot start it would end the program.
  if (!successor_installed(command == 40 ? Successor::Tavrek9 : Successor::Vixo)) return false;
  rot.axis = copy_back;
  prepare_drawing();
  update();
  // main_program repeats the display mode while cont is above 0; with 0 it goes on to shut_down.
  srot.cont = 0;
  wfile();
  ccpr[command == 40 ? ccpr_word::to_tavrek9 : ccpr_word::to_vixo] = 1.0f;
  return true;
}
