/*
 * Reads the emphasis list into memory in one pass and classifies its records; the tests compare
 * upper-case text, so they rely on the folding done while reading.
 */
#include "model/emphasis_list.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <fstream>

std::optional<std::vector<std::string>> emphasis_records(std::string_view path, size_t width) {
  std::ifstream in(host::resolve(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> records;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) line.resize(width);
    for (char& c : line)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    records.push_back(line);
  }
  return records;
}

bool emphasis_first_n(std::string_view record, int& n) {
  if (!record.starts_with("EMPHASISE THE FIRST")) return false;
  n = 0;
  // The phrase is 19 characters long, so "EMPHASISE THE FIRST 12" hands " 12" to the free-format
  // read and n becomes 12.
  if (textio::list_read(record.substr(19), {&n}) != textio::Rd::Ok) n = 0;
  return true;
}

bool emphasis_comment(std::string_view record) {
  return record.empty() || record[0] == ' ' || record.starts_with("REM");
}
