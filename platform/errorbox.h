// The modal "fatal error" message box, for the fatal-error routines and the start-up. The
// selected display back-end shows it (owned by its window when one exists); before a program
// selects one nothing is shown. The window layer (platform/window.cpp) implements it.
#pragma once

void showerrorbox(const char* text);
