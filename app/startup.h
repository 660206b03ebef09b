// Program entry: command-line parsing, start-up, the top browse level and shutdown.
//
// Public names: StartOptions, StartPlace, parsecommandline, parsewords, choosescale,
// drawlayout, findstartplace, browseplace, absolutepath, printusage, pixscopemain,
// pixscopewords.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t maxcommandwords = 31;
constexpr int32_t maxcommandbytes = 100; // all words with their terminators

struct StartOptions {
    int16_t fullscreen; // the "fullscreen" switch was given
    int16_t exportpng;  // 0 when the "pcx" switch was given
    int32_t scale;      // the "scale" switch's value; 0: none, -1: not a whole number from 1
    char startpath[128];
    char badscale[16];     // the word a "scale" switch could not take, cut
    int16_t pathtoolong;   // the start path given does not fit startpath (argument words only)
    const char* givenpath; // the start path word as given (argument words only), else null
    int16_t help;          // --help, -h, -help, /help or /? (any case)
    int16_t version;       // --version, -version or /version (any case)
};

// Where browsing starts for a path. A folder is listed; a data file (a container or stream)
// has its folder listed with the file selected, and is entered at once as the first level.
struct StartPlace {
    char folder[128];   // as given, so a relative path stays relative; empty: the working folder
    char absolute[128]; // the folder's absolute form, "." and ".." folded, links kept
    char file[256];     // the data file to select and enter; empty when the path is a folder
};

// Fills place for path. 0 when the path cannot be browsed, with why set to the reason: the
// system's (missing, unreadable), "not a data file", "the folder lists no entries" or "path
// too long" (the path, or its absolute form, does not fit a path of 127 characters).
int16_t findstartplace(const char* path, StartPlace* place, const char** why);
// Runs the top browse level from place (sets curpath and curabsolute); returns as browse does.
int16_t browseplace(const StartPlace& place);
// The absolute form of path: the working folder in front of a relative path, then "." and ".."
// folded lexically (symbolic links are not resolved, as cd does). 0 when it does not fit out.
int16_t absolutepath(const char* path, char* out, size_t outsize);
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
