// The one-line text-input dialog: a title, an editable field and the buttons "Cancel" and
// "Ok", next to the pointer.
//
// Public names: inputbox, inputtextsize.
#pragma once
#include <cstdint>

// The working text holds at most this many bytes with its terminator.
constexpr int32_t inputtextsize = 1000;

// text is read as the field's first text and written back on Enter and on a click of either
// button; it must hold the longer of its first text and maxlength characters, plus the
// terminator. 0: Esc, "Cancel", Enter on an empty field, or no room on the screen; 1: "Ok";
// -1: Enter on a non-empty field.
int16_t inputbox(const char* title, char* text, int16_t maxlength);
