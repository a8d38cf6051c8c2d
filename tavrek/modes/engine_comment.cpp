/*
 * Passes one line of typed text from a dialog to both the line buffer and the job log.
 */
#include "tavrek/modes/engine_comment.h"

#include "model/joblog.h"
#include "model/linep.h"
#include "platform/kit/kit.h"

#include <string>

void engine_comment(int dialog, int field) {
  auto d = kit::the().load_dialog(dialog);
  if (!d) return;
  d->show();
  const std::string text = d->get_text(field);
  linep.set_line(text);
  // The text is already copied out, so the dialog can go before the log is written.
  d.reset();
  job_log_line("");
  job_log_line(text);
}
