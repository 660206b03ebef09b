// The modal message box: lines of text over a row of push buttons, next to the pointer.
//
// Public names: messagebox, okbutton, messageboxesc.
#pragma once
#include <cstdint>

// The one-button label list.
constexpr const char okbutton[] = "OK\0";

// text: lines separated by line feeds; labels: a label list of 1 to 16 labels. 0 for the last
// button or a box that does not fit (nothing is shown then); k + 1 for button k otherwise;
// messageboxesc when Esc closed the box, so that a caller can tell "stop" from "go on".
constexpr int16_t messageboxesc = -1;
int16_t messagebox(const char* text, const char* labels);
