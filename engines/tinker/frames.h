#pragma once
// Trajectory frames: <job>.001 ... <job>.099 in the job folder, split from the archive
// <job>.arc that ANNEAL (and DYNAMIC) append to, and replayed in name order.
#include "platform/host/host.h"

#include <string>
#include <string_view>
#include <vector>

namespace tinker {

constexpr int max_frames = 99;

// <job>.001 .. <job>.099 for k = 1 .. 99.
std::string frame_name(std::string_view job, int k);
// True for <job>. followed by three digits (the job compared without regard to case).
bool is_frame(std::string_view name, std::string_view job);
// The frame files of the current folder in name order, at most 99; with `made`, only those the
// record holds (the frames of the job's last run).
std::vector<std::string> frame_files(std::string_view job, const host::RunRecord* made = nullptr);
// Deletes the frame files of the current folder (never <job>.1st or <job>.2nd); the count.
int remove_frames(std::string_view job);

// The archive's length in bytes, 0 when there is none: noted before a run, so that only the
// frames the run appends are split.
long long archive_mark(std::string_view job);
// Writes the frames of <job>.arc from byte `from` on (from the start when the archive is now
// shorter, as a new one is) into <job>.001, .002, ...: each the title line and `atoms` atom
// lines, trailing blanks dropped. Stops after frame 99; a frame the archive cuts short is not
// written. Each frame written is taken into `record` (when given). Returns the count of frames
// written.
int split_archive(std::string_view job, long long from, int atoms,
                  host::RunRecord* record = nullptr);

}  // namespace tinker
