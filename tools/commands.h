// The pixtool commands. Each takes its own words (argv[0] is the command name) and returns
// the process exit status.
#pragma once

int listcommand(int argc, char** argv);
int catcommand(int argc, char** argv);
int pack10fbcommand(int argc, char** argv);
int pack30fbcommand(int argc, char** argv);
int pack46fbcommand(int argc, char** argv);
int pngcommand(int argc, char** argv);
int exportcommand(int argc, char** argv);
int playcommand(int argc, char** argv);
int samplescommand(int argc, char** argv);

// Prints "pixtool: " and the message as one line on standard error; returns 1.
int toolerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
