#pragma once
// The job queue files of the queue runners (lumbrik.txt for Firefly decks, varno.txt for ORCA
// decks): one record per queued deck, its full path upper-cased, in the order added, never
// twice.
#include <string>
#include <string_view>

namespace engines_common {

// The record of a deck: folder + "/" + job + suffix (".INP", ".INO"), its first 160
// characters upper-cased.
std::string queue_entry(std::string_view folder, std::string_view job, std::string_view suffix);

enum class Queued {
  Added,
  AlreadyThere,  // a record equal to the entry without regard to case
  NoFolder,      // the queue file's folder does not exist: nothing written
  NotWritten,    // the queue file could not be written
};
// Appends `entry` as the last record of the queue file `queue` (a drive or host path) unless a
// record equal to it is there already.
Queued queue_add(std::string_view queue, const std::string& entry);

}  // namespace engines_common
