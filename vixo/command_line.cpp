/*
 * Turns the argument vector into the state in vstart, with a few effects on vview, and later
 * builds from that state the argument vector of the program to run next. The job name is checked
 * before it, the instance and the mode flags are stored. hand_back_argv depends on an earlier
 * read_command_line, because the drive, digit, mode flags and job all come from there.
 */
#include "vixo/command_line.h"

#include "model/lines.h"
#include "platform/textio/textio.h"
#include "vixo/records.h"

#include <algorithm>
#include <cctype>

namespace vixo {

namespace {

// An integer read free-format; 0 when the text holds none.
int free_int(const std::string& text) {
  int v = 0;
  if (textio::list_read(text, {&v}) != textio::Rd::Ok) return 0;
  return v;
}

}  // namespace

std::optional<std::string> read_command_line(const std::vector<std::string>& args) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  Vstart& s = vstart;
  const std::string self = arg(0);
  s.drive = self.empty() ? 'c' : self[0];
  if (!std::isalpha(static_cast<unsigned char>(s.drive))) s.drive = 'c';

  const std::string job = lower_case(trim_blanks(arg(1)));
  if (job.size() > max_job_name)
    return "The job name \"" + job + "\" is longer than 50 characters.";
  if (std::any_of(job.begin(), job.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' || c == 127 || c == '/' || c == '\\';
      }))
    return "The job name \"" + job + "\" holds a path separator or a control character.";
  s.job = job;
  s.handback_job = job;

  const std::string n = arg(2);
  s.instance = trim_blanks(n).empty() ? 0 : free_int(n);
  // A blank second argument gives instance 0 but a blank digit, which words() drops from the
  // hand-back.
  s.digit = trim_blanks(n).empty() ? ' ' : textio::fmt("(I1)", {s.instance})[0];

  const std::string w3 = arg(3), w5 = arg(5);
  s.arg3_3 = w3.substr(0, 3);
  s.arg3_4 = w3.substr(0, 4);
  s.arg5_3 = w5.substr(0, 3);
  if (w3.starts_with("RIT")) {
    s.morphology = 1;
    vview.xtl = 1;
    // The factor works on the value already there, so a second call would shrink the bonds again.
    vview.bond_radius *= 0.1f;
    vview.reader_scale = 1.0f;
  }
  if (w3.starts_with("FIREFL")) s.firefly = 1;
  if (w3.starts_with("MOPA")) {
    s.mopac = 1;
    // The fifth character picks the variant: "MOPAS" gives 1, "MOPAD" 2, "MOPAC" 0. hand_back_argv
    // turns the number back into the word.
    s.variant = w3.size() > 4 && w3[4] == 'S' ? 1 : w3.size() > 4 && w3[4] == 'D' ? 2 : 0;
    s.handback_job = job;
    // From here on the viewer works on "pppdens"; the job as given survives in handback_job.
    s.job = "pppdens";
    s.orbital = free_int(arg(4));
  }
  s.special = s.firefly == 1 || s.mopac == 1 ? 1 : 0;
  // The orbital in the modeller's own two digits (5 as "05"), handed back as it came.
  s.orbital_text = textio::fmt("(I2.2)", {std::clamp(s.orbital, 0, 99)});
  return std::nullopt;
}

std::vector<std::string> hand_back_argv() {
  const Vstart& s = vstart;
  const std::string d(1, s.drive);
  // The words of the command, as a command interpreter splits it: a blank digit or the blank
  // of the orbital text " 7" is no part of an argument.
  auto words = [](std::vector<std::string> v) {
    std::vector<std::string> out;
    for (size_t i = 0; i < v.size(); ++i) {
      // Index 1 is the job name, trimmed when it was read, so it is taken as it stands.
      std::string w = i == 1 ? v[i] : trim_blanks(v[i]);
      if (!w.empty()) out.push_back(w);
    }
    return out;
  };
  const std::string digit(1, s.digit);
  if (s.firefly == 1) return {};
  if (s.mopac == 1) {
    const char* word = s.variant == 1 ? "MOPAS" : s.variant == 2 ? "MOPAD" : "MOPAC";
    std::vector<std::string> v = {d + ":\\vurnel\\bin\\tavrek.exe", s.handback_job, digit, word,
                                  s.orbital_text};
    if (s.arg5_3 == "ITX") v.push_back("ITX");
    return words(v);
  }
  if (s.arg3_4 == "ITVX")
    return words({d + ":\\vurnel\\bin\\tavrek.exe", s.job, digit + ":", "ITVX"});
  if (s.morphology == 0) return words({d + ":\\vurnel\\bin\\vurnel.exe", s.job, digit});
  return {};
}

}  // namespace vixo
