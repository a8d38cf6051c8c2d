/*
 * Gives wfile_companions an empty body, so wfile's last step does nothing.
 */
#include "core/jobfiles.h"

void wfile_companions() {}
