#pragma once
// Comment in the engine modes: a line typed in a dialog, written to the job log.

// Shows dialog `dialog`; its text field `field` becomes the line buffer and, after an empty
// line, a line of the job log. Nothing happens when the dialog cannot be loaded.
void engine_comment(int dialog, int field);
