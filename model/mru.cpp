/*
 * Keeps the recent-jobs list in workspace.MRU, moves it to and from its settings file and passes
 * its texts to the menu. A job is recognised by comparing folder and job name separately, because
 * the two follow different case rules. Updating changes the list and the menu but not the file, so
 * write_mru must follow for the change to last.
 */
#include "model/mru.h"

#include "model/linep.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <fstream>

namespace {

MenuTextHook menu_text_hook;

std::string mrul_path() {
  return host::map_path(std::string(1, rot.drive) + ":\\vurnel\\paldir\\mrul.def");
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text_any_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal gets no end for b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// A drive path such as "c:\work" is compared without regard to case, as on its own platform.
bool drive_form(std::string_view folder) { return folder.size() >= 2 && folder[1] == ':'; }

// Folder part and job part of an entry, split at its last separator.
std::pair<std::string_view, std::string_view> split(std::string_view entry) {
  const size_t p = entry.find_last_of("/\\");
  if (p == std::string_view::npos) return {{}, entry};
  return {entry.substr(0, p), entry.substr(p + 1)};
}

bool same_job(std::string_view a, std::string_view b) {
  const std::string entry_a = trim_end(a), entry_b = trim_end(b);
  const auto [folder_a, job_a] = split(entry_a);
  const auto [folder_b, job_b] = split(entry_b);
  if (!same_text_any_case(job_a, job_b)) return false;
  // Case is ignored in folders only when both carry a drive; otherwise "/home/A" and "/home/a" are
  // different places.
  if (drive_form(folder_a) && drive_form(folder_b)) return same_text_any_case(folder_a, folder_b);
  return folder_a == folder_b;
}

}  // namespace

void set_menu_text_hook(MenuTextHook hook) { menu_text_hook = std::move(hook); }

void read_mru() {
  std::ifstream in(host::resolve(mrul_path()), std::ios::binary);
  if (!in) return;
  textio::Reader reader(in);
  std::string record;
  for (int k = 1; k <= max_recent_jobs && reader.line(record) == textio::Rd::Ok; ++k)
    workspace.MRU[k] = record;
}

void write_mru() {
  std::string text;
  for (int k = 1; k <= max_recent_jobs; ++k) {
    const std::string entry = trim_end(workspace.MRU[k]);
    // A blank entry still takes a line, so entry k is record k again at the next read.
    text += (entry.size() < 3 ? std::string(" ") : entry) + '\n';
  }
  host::replace_file(mrul_path(), text);  // a failed write keeps the old list
}

void update_mru_list(std::string_view job, int length) {
  const std::string_view folder = linep.line_text();
  std::string path(drive_form(folder) ? lower_case(folder) : std::string(folder));
  // The separator follows the folder's own style: "/work" gives "/work/job.xyz", "c:\work" gives
  // "c:\work\job.xyz".
  path += folder.starts_with('/') ? '/' : '\\';
  path += lower_case(job.substr(0, static_cast<size_t>(std::clamp<int>(length, 0, job.size()))));
  path += ".xyz";

  int r = 0;
  for (int k = 1; k <= max_recent_jobs; ++k)
    if (same_job(workspace.MRU[k], path)) r = k;
  if (r == 0) {
    // Copying runs from the bottom up, so an entry is moved before its slot is overwritten.
    for (int k = max_recent_jobs; k >= 2; --k) workspace.MRU[k] = workspace.MRU[k - 1];
    workspace.MRU[1] = path;
  } else if (r >= 2) {
    // The shift overwrites slot r, hence the copy. With r = 3, entry 2 goes to 3, 1 to 2 and the
    // copy to 1; with r = 1 the order stands.
    const std::string keep = workspace.MRU[r];
    for (int k = r; k >= 2; --k) workspace.MRU[k] = workspace.MRU[k - 1];
    workspace.MRU[1] = keep;
  }
  if (menu_text_hook)
    for (int k = 1; k <= max_recent_jobs; ++k)
      menu_text_hook(mru_first_item + k - 1, workspace.MRU[k]);
}
