/*
 * Reads and writes the small settings files: the library and scratch folders with the user level,
 * the numbered working folders, and the last folder used. Values read from tavrek.def go into
 * linep and ccpr, where other code finds them. Files are written as whole sets of lines through
 * host::replace_file, so changing one value means collecting the others first. The job check at
 * the end uses the same scratch folder to recognise the scratch job.
 */
#include "model/settings.h"

#include "model/ccpr.h"
#include "model/linep.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

constexpr std::string_view default_library = "c:\\tavrek\\library";
constexpr std::string_view default_scratch = "c:\\tavrek\\scratch";

// A folder record is written "(A)" from a 256-character field: blank padded to 256.
std::string folder_record(std::string_view folder) {
  // A shorter folder is padded, a longer one is passed on uncut.
  std::string r(folder);
  if (r.size() < linep_len) r.resize(linep_len, ' ');
  return r;
}

// Replaced whole: a write that fails (a full disk) leaves the old file as it was.
bool write_records(const std::string& path, const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + '\n';
  return host::replace_file(path, text);
}

// The first record of a one-folder file, without its trailing blanks.
bool read_folder_file(const std::string& path, std::string& folder) {
  std::ifstream in(host::resolve(path), std::ios::binary);
  if (!in) return false;
  textio::Reader reader(in);
  std::string record;
  if (reader.line(record) != textio::Rd::Ok) return false;
  folder = trim_end(record);
  // A blank first record counts as a failure, like a missing file, but the caller's string has
  // been emptied by then.
  return !folder.empty();
}

std::string digit_file(std::string_view stem, int n, std::string_view ext) {
  return settings_file(std::string(stem) + std::to_string(n) + std::string(ext));
}

// A folder record of tavrek.def; a folder longer than the 256-character field is refused
// rather than cut short.
bool read_folder_record(textio::Reader& reader, std::string& folder, int record_no) {
  std::string record;
  if (reader.line(record) != textio::Rd::Ok) return false;
  std::string f = trim_end(record);
  if (f.size() > linep_len) {
    show_message("tavrek.def line " + std::to_string(record_no) + ": a folder of " +
                 std::to_string(f.size()) + " characters, at most 256 can be kept");
    return false;
  }
  // The caller's string is set only on success. A blank record is accepted here, unlike in
  // read_folder_file.
  folder = std::move(f);
  return true;
}

}  // namespace

std::string settings_file(std::string_view name) {
  return host::map_path("c:\\vurnel\\PALDIR\\" + std::string(name));
}

void read_settings() {
  const std::string path = settings_file("tavrek.def");
  std::ifstream in(host::resolve(path), std::ios::binary);
  // On a first run the defaults take effect at once and are written out, so the next start finds a
  // file.
  if (!in) {
    linep.set_library(default_library);
    linep.set_scratch(default_scratch);
    ccpr[ccpr_word::user_level] = 1.0f;
    write_records(path, {std::string(default_library), std::string(default_scratch),
                         textio::fmt("(I4)", {1})});
    return;
  }
  linep.set_library("");
  linep.set_scratch("");
  ccpr[ccpr_word::user_level] = 1.0f;
  textio::Reader reader(in);
  std::string library, scratch;
  float level = 1.0f;
  const bool ok_library = read_folder_record(reader, library, 1);
  // The records are read in sequence, so a failure ends the reading: without a library folder
  // neither the scratch folder nor the level is read, and both fall back to their defaults.
  const bool ok_scratch = ok_library && read_folder_record(reader, scratch, 2);
  std::string item;
  const numbers::Got got =
      ok_scratch ? numbers::list_finite(reader, {&level}, item) : numbers::Got::Bad;
  const bool ok_level = got == numbers::Got::Ok;
  // Only a value that is not finite is reported here; a missing or unreadable level is put back to
  // 1 without a message.
  if (got == numbers::Got::NotFinite)
    show_message("tavrek.def line " + std::to_string(reader.line_number()) + ": " +
                 numbers::not_finite("the user level", item) + "; it starts again at 1.");
  // The file is closed before write_records may replace it below.
  in.close();
  linep.set_library(ok_library ? std::string_view(library) : default_library);
  linep.set_scratch(ok_scratch ? std::string_view(scratch) : default_scratch);
  if (ok_level) {
    // All three values were good, so the file is left untouched.
    ccpr[ccpr_word::user_level] = level;
    return;
  }
  // Rewritten whole: the folders that were read are kept, the user level starts again at 1.
  write_records(path, {std::string(linep.library_text()), std::string(linep.scratch_text()),
                       textio::fmt("(I4)", {1})});
}

bool read_settings_folders() {
  std::ifstream in(host::resolve(settings_file("tavrek.def")), std::ios::binary);
  if (!in) return false;
  textio::Reader reader(in);
  std::string library, scratch;
  // Both folders are read before either is set, so a failure leaves linep as it was. The user
  // level is not touched.
  if (!read_folder_record(reader, library, 1) || !read_folder_record(reader, scratch, 2))
    return false;
  linep.set_library(library);
  linep.set_scratch(scratch);
  return true;
}

bool write_user_level(float level) {
  const std::string path = settings_file("tavrek.def");
  std::vector<std::string> records;
  // The stream lives only inside this if, so it is closed before the file is replaced. The first
  // two records are carried over as read, untrimmed.
  if (std::ifstream in(host::resolve(path), std::ios::binary); in) {
    textio::Reader reader(in);
    std::string record;
    while (records.size() < 2 && reader.line(record) == textio::Rd::Ok) records.push_back(record);
  }
  // Missing folder records are filled from linep, which keeps the level in third place, where
  // read_settings expects it. The level in ccpr is not changed here.
  if (records.size() < 1) records.emplace_back(linep.library_text());
  if (records.size() < 2) records.emplace_back(linep.scratch_text());
  records.push_back(textio::list_write({level}));
  return write_records(path, records);
}

void ensure_dir_def(int n) {
  // For n = 2 the file is dir2.def. An existing one is left alone, so a folder chosen earlier
  // survives.
  const std::string path = digit_file("dir", n, ".def");
  if (!host::exists(path))
    write_records(path, {folder_record(std::string(1, rot.drive) + ":\\tavrek\\scratch")});
}

bool read_dir_def(int n, std::string& folder) {
  return read_folder_file(digit_file("dir", n, ".def"), folder);
}

void write_dir_def(int n, std::string_view folder) {
  write_records(digit_file("dir", n, ".def"), {folder_record(folder)});
}

bool enter_working_folder(int n, std::string& folder) {
  // The order matters: the file is created if absent, so that the read has something to find. The
  // folder is handed back as recorded, even when changing into it fails.
  ensure_dir_def(n);
  if (!read_dir_def(n, folder)) return false;
  return host::change_folder(host::map_path(folder));
}

bool read_last_folder(std::string& folder) {
  return read_folder_file(settings_file("DIR.DEF"), folder);
}

void write_last_folder(std::string_view folder) {
  write_records(settings_file("DIR.DEF"), {folder_record(folder)});
}

void record_job_folder(int n, std::string_view folder) {
  write_dir_def(n, folder);
  write_last_folder(folder);
}

// A file of one byte or less counts as not running.
bool launcher_running(int n) { return host::size(digit_file("vrn_run", n, ".dat")) > 1; }

int library_count(std::string_view folder) {
  // Every occurrence counts, however long the folder name is. The suite root stands for a
  // drive, so below it only the part after the root is a folder name.
  const std::string& root = host::root();
  const bool below_root = !root.empty() && folder.size() > root.size() &&
                          folder.starts_with(root) && folder[root.size()] == '/';
  const std::string named = upper_case(below_root ? folder.substr(root.size()) : folder);
  int n = 0;
  for (size_t p = named.find("LIBRARY"); p != std::string::npos; p = named.find("LIBRARY", p + 1))
    n += 10;
  return n;
}

// Codes the state of a job into result: 1 for no .INS file, 2 for no .XYZ, 10 for each "LIBRARY"
// in the folder. The caller must pass result as 0, since it is set only when the .INS file is
// missing and otherwise added to.
void ckfile(std::array<char, 50>& job, int length, int& result) {
  const size_t len = static_cast<size_t>(std::clamp(length, 0, static_cast<int>(job.size())));
  const std::string name(job.data(), len);
  if (!host::exists(name + ".INS")) result = 1;
  if (!host::exists(name + ".XYZ")) result += 2;

  const std::string folder = host::current_folder();
  // This overwrites the line buffer with the folder in capitals. update_mru_list takes its folder
  // from the same buffer, so it must be set again before that call.
  linep.set_line(upper_case(folder));
  result += library_count(folder);

  if (len != 5) return;
  // The scratch path is resolved and loses its trailing slashes, so that it can be compared with
  // the current folder as plain text; a lone "/" is kept.
  std::string scratch = host::resolve(host::map_path(linep.scratch_text()));
  while (scratch.size() > 1 && scratch.back() == '/') scratch.pop_back();
  if (folder != scratch) return;
  // In the scratch folder the job name counts in lower case, so "PTEST" is the scratch job.
  for (size_t k = 0; k < 5; ++k)
    if (job[k] >= 'A' && job[k] <= 'Z') job[k] = static_cast<char>(job[k] - 'A' + 'a');
  // The code -5 replaces the sum, so missing files do not count for the scratch job. The lower
  // case stays in the caller's array for other five-letter names too: "ABCDE" comes back as
  // "abcde".
  if (std::string_view(job.data(), 5) == "ptest") result = -5;
}
