#pragma once
// Points the model's notify hooks at the kit: messages in message boxes, status texts in the
// status bar of the program's window.

void notify_through_kit();
