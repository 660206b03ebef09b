// The pixtool commands. Each takes its own words (argv[0] is the command name) and returns
// the process exit status: 0 success, 1 failure, 2 a usage error.
#pragma once
#include <vector>

#include "tools/options.h"

int listcommand(int argc, char** argv);
int catcommand(int argc, char** argv);
int pack10fbcommand(int argc, char** argv);
int pack30fbcommand(int argc, char** argv);
int pack46fbcommand(int argc, char** argv);
int pngcommand(int argc, char** argv);
int exportcommand(int argc, char** argv);
int playcommand(int argc, char** argv);
int samplescommand(int argc, char** argv);
int sheetcommand(int argc, char** argv);
int thumbnailcommand(int argc, char** argv);

int infocommand(int argc, char** argv);
int unpackcommand(int argc, char** argv);
int packcommand(int argc, char** argv);
int replacecommand(int argc, char** argv);
int mountcommand(int argc, char** argv);

// When standard output is a terminal: says "refusing to write binary data to a terminal" and
// returns 1. Otherwise 0.
int refuseterminal();

// Prints "pixtool: " and the message as one line on standard error; returns 1.
int toolerror(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "pixtool: " and the message, then the command's usage line, on standard error;
// returns 2.
int usageerror(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Parses a command's words with parseoptions. 1: the command goes on with args. 0: it
// returns *status at once (0 after printing its help for -h or --help, 2 after a usage error).
int16_t commandoptions(int argc, char** argv, const std::vector<Option>& options, Arguments& args,
                       int* status, int lastoption = -1);
