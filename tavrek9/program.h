#pragma once
// tavrek9's main program: start-up from the command line or the file dialog, the display loop,
// the shut-down with the job's files and the hand-back.
int main_program9(int argc, char** argv);
