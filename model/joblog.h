#pragma once
// The job log <job>.GEO, the bond list file <job>.BGL for the viewer and the atom-type list
// <job>_aty.lst, all in the job's folder.
#include <string>
#include <string_view>

// Opens the job log on unit 56. An ordinary start replaces it and writes " Tavrek <job>"; a
// return start (append) keeps its records and adds after the last one, and creates the log
// like an ordinary start when there is none. False when the file cannot be opened: an older
// log is then left whole (a full disk never leaves it empty).
bool open_job_log(bool append);
void close_job_log();

// One list-directed record: a blank, then the text.
void job_log_line(std::string_view text);
std::string log_record(std::string_view text);

// <job>.BGL: one record " a b" per bond of the bond list, in its order.
void write_bgl();
// <job>_aty.lst: "Atom type list", then each atom's label and MM3 type as "(A4,I10)".
void write_aty();
