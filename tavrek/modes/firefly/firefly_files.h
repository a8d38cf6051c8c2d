#pragma once
// Small helpers the Firefly mode's files share: a message box, a whole file read once, a file
// replaced whole with the reason told when it cannot be (under its exact name for an outside
// program), a file deleted under every spelling, and the model's atoms for a deck.
#include "engines/firefly/deck.h"
#include "platform/host/host.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace firefly_mode_files {

// An information box with the text.
void message(std::string_view text);
// The whole file, read once; nothing when it is missing or a folder.
std::optional<std::string> read_whole(const std::string& name);
// Replaces the file with the text; false, and the user told why, when it cannot be written.
bool replace(const std::string& name, std::string_view text);
// The same for a file of the current folder that an outside program opens by its exact name
// (the deck, MOPAC 6's INPUT): every other spelling of the name goes first, so the file lies on
// disk as `name`.
bool replace_exact(const std::string& name, std::string_view text);
// Deletes the file under every spelling of its name, so that none is read as the next run's.
void remove_every(const std::string& name);
// The record of the files the job's Firefly runs produced (the engine's, its helpers' and those
// derived from them), ".<job>.firefly.made" in the job folder: the queue runner keeps the same.
host::RunRecord run_record();
// A run of the engine or a helper of the command in a folder of its own inside the job folder
// (nothing it writes reaches a file outside through a link), its files added to `record`;
// IRCDATA, which the next run goes on from, is carried.
host::RunOptions run_options(host::RunRecord& record);
// The model's atoms (labels and coordinates) as the deck writer takes them.
std::vector<firefly::DeckAtom> model_atoms();

}  // namespace firefly_mode_files
