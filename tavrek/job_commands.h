#pragma once
// The display mode's job commands: Open existing Job (5), Save Current Job As (7), the scratch
// job (12) and the recent-job picks (67..76). Each makes the new job's folder current, records
// it in dir<N>.def and DIR.DEF (so that a hand-back to this instance finds the job), puts the
// job at the top of the recent-jobs list and starts the new job's log.
// A refused or failed choice leaves the current job, its folder and the drive as they were.
#include <string>
#include <string_view>

// Open existing Job. The chosen job is read before it replaces the current one; an unreadable
// job is refused with a message. Library folders are refused below the expert level, and a job
// with <job>.INS but no <job>.XYZ is refused; both lead back to the file dialog. drive and
// folder (the working-folder buffer) take the new job's. True when a job was opened.
bool open_job(char& drive, std::string& folder, char instance);

// Save Current Job As: writes the job files, copies <job>.key, .xyz, .lst and .ino into the
// chosen folder (made as needed) under the new name and goes on under that name; the model is
// not read again. Saving onto the job itself (same folder, name equal in any case) deletes and
// replaces nothing and keeps its log. True when the job was saved.
bool save_job_as(std::string& folder, char instance);

// ptest in scratch dir: the job files written, the scratch job "ptest" opened in the scratch
// folder. Nothing happens when the job is ptest already.
void scratch_job(std::string& folder, char instance);

// Recent-job pick k (1..10). A blank entry does nothing; an entry whose folder is gone or whose
// job cannot be read is refused with a message. True when the job was opened.
bool recent_job(int k, std::string& folder, char instance);

// The job name of a Save As choice: the text after the last folder separator, without ".xyz"
// (any case), letters A-Z lower-cased; a name longer than 50 characters is cut to 20.
std::string save_as_name(std::string_view path);

// Folder (with its trailing separator) and job of a recent-jobs entry "<folder>/<job>.xyz";
// false for an entry shorter than 3 characters, without a folder or without the extension.
bool recent_entry(std::string_view entry, std::string& folder, std::string& job);

