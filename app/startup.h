// Program entry: command-line parsing, start-up, the top browse level and shutdown.
//
// Public names: StartOptions, parsecommandline, drawlayout, pixscopemain.
#pragma once
#include <cstdint>

constexpr int32_t maxcommandwords = 31;
constexpr int32_t maxcommandbytes = 100; // all words with their terminators

struct StartOptions {
    int16_t fullscreen; // the "fullscreen" switch was given
    int16_t exportpng;  // 0 when the "pcx" switch was given
    char startpath[128];
};

// Splits the command line (the words after the program name) and reads the switches and the
// start path; words and bytes beyond the limits are dropped.
void parsecommandline(const char* commandline, StartOptions* options);

// The static screen parts: side panel and list frame.
void drawlayout();

// The whole run on the selected platform back-end; returns the exit code.
int pixscopemain(const char* commandline);
