/*
 * Builds upper-cased deck records and adds them to text queues without duplicates.
 * queue_add_firefly and queue_add_orca differ only in queue path and suffix; both hand a record
 * from queue_entry to queue_add. That reads an existing queue whole, compares its records one by
 * one, and writes the full text back with the new record last. Nothing is remembered between
 * calls: the file alone says what is queued.
 */
#include "engines/common/queue_file.h"

#include "model/lines.h"
#include "platform/host/host.h"

#include <algorithm>

namespace engines_common {

namespace {

constexpr size_t upper_width = 160;

// The record with its first 160 characters upper-cased.
std::string upper160(std::string s) {
  upper_line160(s);
  return s;
}

}  // namespace

std::vector<std::string> queue_records(std::string_view text) {
  std::vector<std::string> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view record = text.substr(start, end - start);
    while (!record.empty() && (record.back() == ' ' || record.back() == '\t'))
      record.remove_suffix(1);
    records.emplace_back(record);
    // CR LF counts as one line end: in "A\r\nB" the end is at 1 and the next record starts at 3,
    // so no empty record appears between them.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return records;
}

std::string queue_entry(std::string_view folder, std::string_view job, std::string_view suffix) {
  std::string f(folder);
  while (!f.empty() && (f.back() == ' ' || f.back() == '/')) f.pop_back();
  return upper160(f + "/" + std::string(job) + std::string(suffix));
}

Queued queue_add(std::string_view queue, const std::string& entry) {
  if (entry.size() > upper_width) return Queued::TooLong;
  const std::string path = host::map_path(queue);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !host::is_folder(path.substr(0, slash)))
    return Queued::NoFolder;
  std::string text;
  if (host::exists(path)) {
    // An existing queue that cannot be read is left as it is rather than replaced by one record.
    if (!host::read_file(path, text)) return Queued::NotWritten;
    // Only the stored record is upper-cased here, so the match relies on an entry that is
    // upper-cased already, as queue_entry makes it.
    for (const std::string& record : queue_records(text))
      if (upper160(record) == entry) return Queued::AlreadyThere;
    // A last record without a line end gets one first, or the new record would run on in the same
    // line.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += '\n';
  }
  std::string e = entry;
  while (!e.empty() && e.back() == ' ') e.pop_back();
  text += e + "\n";
  return host::replace_file(path, text) ? Queued::Added : Queued::NotWritten;
}

std::string firefly_queue_file(char drive) {
  return std::string(1, drive) + ":\\tavrek\\firefly\\lumbrik.txt";
}

std::string orca_queue_file(char drive) {
  return std::string(1, drive) + ":\\tavrek\\orca\\varno.txt";
}

Queued queue_add_firefly(char drive, std::string_view folder, std::string_view job) {
  return queue_add(firefly_queue_file(drive), queue_entry(folder, job, ".INP"));
}

Queued queue_add_orca(char drive, std::string_view folder, std::string_view job) {
  return queue_add(orca_queue_file(drive), queue_entry(folder, job, ".INO"));
}

}  // namespace engines_common
