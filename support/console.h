// The diagnostic console (standard error on this platform) and the three fatal routines,
// which never return.
#pragma once
#include <cstdint>

void openconsole();
void consoleprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void closeconsole(int16_t wait);

[[noreturn]] void fatalerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatalnomem(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatalstdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
