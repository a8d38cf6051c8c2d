#pragma once
// Inputs for an outside electron-localisation (ELF) run of DGRID: a grid box around the atoms of
// the ELF coordinate file <job>.TXT, the answer files of grid09, bas09 and pop09 and the script
// run_<job> that runs them in order.
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace pranik {

// Per axis x, y, z: the atoms' range widened by 5 on each side, and ten points per unit length.
struct Box {
  std::array<double, 3> lo{}, hi{}, extent{};
  std::array<int, 3> points{};
};

// Reads the atom count and then one x, y, z per atom, each starting on a new line, and returns
// the box around them. False with a one-line message (naming `file` and the line) when the
// count or a coordinate is missing, not a number or not finite, or the file holds no atoms.
bool read_box(std::istream& in, const std::string& file, Box& box, std::string& error);

// The files of the set, name and content (lines end with '\n'), in the order written:
// <job>_1.inp, <job>_2.inp, <job>_2r.inp, <job>_3.inp, run_<job>. False with a message when the
// box does not fit the fixed fields DGRID reads.
struct OutFile {
  std::string name, text;
};
bool input_set(const std::string& job, const Box& box, std::vector<OutFile>& files,
               std::string& error);

// The program; args are the command-line arguments after the program name, the first being
// the job name. 0 when every file is written; 1 with a one-line message on err, the answer
// files then left as they were.
int pranik_main(const std::vector<std::string>& args, std::ostream& err);

}  // namespace pranik
