#pragma once
// The job queue files of the queue runners (lumbrik.txt for Firefly decks, varno.txt for ORCA
// decks): one record per queued deck, its full path upper-cased, in the order added, never
// twice.
#include <string>
#include <string_view>
#include <vector>

namespace engines_common {

// The records of a queue file's text: lines ended by LF, CR LF or a lone CR alike, each without
// its trailing blanks and tabs; a last line without an end counts.
std::vector<std::string> queue_records(std::string_view text);

// The record of a deck: folder + "/" + job + suffix (".INP", ".INO"), its first 160
// characters upper-cased.
std::string queue_entry(std::string_view folder, std::string_view job, std::string_view suffix);

enum class Queued {
  Added,
  AlreadyThere,  // a record equal to the entry without regard to case
  NoFolder,      // the queue file's folder does not exist: nothing written
  NotWritten,    // the queue file could not be written
  TooLong,       // the entry is longer than a record's 160 characters: nothing written
};
// Appends `entry` as the last record of the queue file `queue` (a drive or host path) unless a
// record equal to it is there already.
Queued queue_add(std::string_view queue, const std::string& entry);

// The queue files the runners read, under the suite root of drive `drive`.
std::string firefly_queue_file(char drive);  // <d>:\tavrek\firefly\lumbrik.txt
std::string orca_queue_file(char drive);     // <d>:\tavrek\orca\varno.txt
// Queues the deck <folder>/<job>.INP (Firefly) or .INO (ORCA).
Queued queue_add_firefly(char drive, std::string_view folder, std::string_view job);
Queued queue_add_orca(char drive, std::string_view folder, std::string_view job);

}  // namespace engines_common
