/*
 * Lets the user pick a file, then merges it once the earlier folder is restored.
 */
#include "gui/ofile2.h"

#include "model/ccpr.h"
#include "model/linep.h"
#include "model/merge.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

bool ofile2() {
  const std::string remembered = host::current_folder();
  std::string start = host::map_path(linep.library_text());
  if (is_on(ccpr[ccpr_word::merge_flag])) {
    ccpr[ccpr_word::merge_flag] = 0.0f;
    start = host::map_path(filename);
  }
  const std::optional<std::string> chosen =
      kit::the().open_file("Tavrek file .XYZ|*.XYZ|", "Select File ", start, true);
  // Must be read before the folder is changed back, or it would hold the remembered one.
  if (chosen) filename = host::current_folder();
  host::change_folder(remembered);
  return chosen && merge_job(*chosen);
}
