// Program entry: command-line parsing, start-up, the top browse level and shutdown.
//
// Public names: StartOptions, parsecommandline, parsewords, choosescale, drawlayout,
// browseplace, printusage, pixscopemain, pixscopewords.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/startplace.h"

constexpr int32_t maxcommandwords = 31;
constexpr int32_t maxcommandbytes = 100; // all words with their terminators

struct StartOptions {
    int16_t fullscreen; // the "fullscreen" switch was given
    int16_t exportpng;  // 0 when the "pcx" switch was given
    int16_t fit;        // the "fit" switch was given: start in fit mode
    int32_t scale;      // the "scale" switch's value; 0: none, -1: not a whole number from 1
    char startpath[128];
    char badscale[16];     // the word a "scale" switch could not take, cut
    int16_t pathtoolong;   // the start path given does not fit startpath (argument words only)
    const char* givenpath; // the start path word as given (argument words only), else null
    int16_t help;          // --help, -h, -help, /help or /? (any case)
    int16_t version;       // --version, -version or /version (any case)
};

// Runs the top browse level from place (sets curpath and curabsolute), showing the place's list
// first, which it takes; returns as browse does.
int16_t browseplace(StartPlace& place);
// The viewer's usage, one word or switch a line.
void printusage();

// Splits the command line (the words after the program name) and reads the switches and the
// start path; words and bytes beyond the limits are dropped.
void parsecommandline(const char* commandline, StartOptions* options);

// Reads the switches and the start path from argument words as the system passes them: a word
// may hold blanks and there is no limit on their number or length. A start path longer than
// startpath holds sets pathtoolong.
void parsewords(int count, const char* const* words, StartOptions* options);

// The window's scale: the one asked for, cut to what fits the desktop (saying so on standard
// error), or the largest that fits; a value that is no scale is reported and ignored.
int16_t choosescale(const StartOptions& options);

// The static screen parts: side panel and list frame.
void drawlayout();

// The whole run on the selected platform back-end; returns the exit code.
int pixscopemain(const char* commandline);
// The same run for argument words (see parsewords). Help and version print and exit 0. A start
// path that cannot be browsed is a start-up error before any window opens: one line on
// standard error naming the path and the reason (also in a message box when standard error is
// no terminal, as after a desktop launch), and exit code 1.
int pixscopewords(int count, const char* const* words);
