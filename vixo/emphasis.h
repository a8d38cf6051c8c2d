#pragma once
// The emphasis list <job>.FSA as the viewer reads and writes it. At start-up only
// "EMPHASISE THE FIRST n" records count (comments "REM" are skipped; any other record ends the
// read); the Create/Edit read also takes atom numbers, one a record.
namespace vixo {

// Applies the list of the viewer's job when it exists in the current folder.
void read_emphasis_list();

// The Create/Edit read: comments, records beginning with a blank and records shorter than two
// characters are skipped; an atom number 1..N emphasises that atom (other numbers and
// records that hold no number are skipped); "EMPHASISE THE FIRST n" emphasises 1..n and ends
// the read. All marks are cleared first.
void read_edited_emphasis_list();

// "Overwrite emphasis file": the numbers of the emphasised atoms, one a record, left-adjusted
// with at least two digits, so that the Create/Edit read takes them back. False when the file
// cannot be written (the message says why).
bool write_emphasis_numbers();

// The three comment records written when Create/Edit finds no list.
bool write_emphasis_template();

}  // namespace vixo
