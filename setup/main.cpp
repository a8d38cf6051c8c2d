// Tavrek Setup: prepares the older folder layout of the suite tree it is started from: the
// engine folder tovb/, the queue folders tavrek/firefly/ and tavrek/orca/, exe/PALDIR/ with the
// setup definition files, tavrek/gamess/ when a GAMESS-type engine lies in exe/, and library
// folders without Tinker key files; then opens the start page exe/starting.htm. It takes no arguments and asks nothing.
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* library_folders[] = {
    "alchols",          "aldehydes",     "alkanes",
    "alkenes",          "alkynes",       "aromatics",
    "bio_molecules\\carbohydrates",      "bio_molecules\\dna",
    "bio_molecules\\fats",               "bio_molecules\\proteins",
    "carboxylic_acids", "chloroalkanes", "drugs",
    "esters",           "keytones",      "inorganics",
};

// An engine in exe/ under its name, with or without ".exe".
bool engine_in_exe(std::string_view name) {
  const std::string base = "c:\\exe\\" + std::string(name);
  for (const std::string& p : {base + ".exe", base})
    if (host::exists(p) && !host::is_folder(p)) return true;
  return false;
}

// One record "(A17)": shorter texts are padded, longer ones written whole.
void write_def(std::string_view name, std::string_view text) {
  std::string rec(text);
  if (rec.size() < 17) rec.resize(17, ' ');
  if (!host::replace_file("c:\\exe\\PALDIR\\" + std::string(name), rec + "\n")) {
    kit::the().message(kit::Icon::Error, kit::Buttons::Ok,
                       "Cannot write " + host::map_path("c:\\exe\\PALDIR\\" + std::string(name)));
    std::exit(1);
  }
}

// Programs in tovb/: files ending ".exe" or executable.
int tovb_programs() {
  int n = 0;
  for (const host::Entry& e : host::list_folder("c:\\tovb")) {
    if (e.folder) continue;
    const bool exe = e.name.size() > 4 && lower_case(e.name).ends_with(".exe");
    if (exe || host::is_program("c:\\tovb\\" + e.name)) ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  host::set_root_from_argv0(argv[0]);
  kit::init(argc, argv);
  kit::Kit& k = kit::the();

  host::make_folders("c:\\tovb");
  // The queue folders the modes add decks to and the runners read (empty ones harm nothing).
  host::make_folders("c:\\tavrek\\firefly");
  host::make_folders("c:\\tavrek\\orca");
  // The definition files go into exe/PALDIR/, made first, never into the current folder.
  host::make_folders("c:\\exe\\PALDIR");
  if (engine_in_exe("firefly")) {
    write_def("gamess.def", "c:\\exe\\firefly.exe");
    host::make_folders("c:\\tavrek\\gamess");
  }
  if (tovb_programs() > 10) {
    k.open_window(780, 180, "Tavrek Setup", true);
    k.message(kit::Icon::Warning, kit::Buttons::Ok, "Using installed TINKER files", " ");
  }
  write_def("dir.def", "c:\\tavrek\\scratch");
  if (!host::replace_file("c:\\exe\\PALDIR\\jname.def", "ptest\n")) return 1;
  write_def("mopac.def", "c:\\exe\\mopac6.exe");
  write_def("iconc.def", "c:\\exe\\iconc.exe");
  if (engine_in_exe("gamess")) {
    write_def("gamess.def", "c:\\exe\\gamess.exe");
    host::make_folders("c:\\tavrek\\gamess");
  }
  for (const char* f : library_folders)
    host::remove_matching("c:\\tavrek\\library\\" + std::string(f), "", ".key");
  const std::string def = "c:\\tavrek\\library\nc:\\tavrek\\scratch\n" + textio::list_write({2.0f}) + "\n";
  if (!host::replace_file("c:\\exe\\PALDIR\\TAVREK.DEF", def)) return 1;
  if (host::exists("c:\\exe\\starting.htm")) {
    const std::vector<std::string> viewer =
        host::host_program("html_viewer", host::resolve("c:\\exe\\starting.htm"));
    if (!viewer.empty()) {
      host::RunOptions o;
      o.wait = false;
      k.run(viewer, o);
    }
  }
  return 0;
}
