// Names of the UI palette's indices (uipalette of screen/framebuffer.h), with what each is
// drawn for; every entry not named here is black. A colour value 0 to 255 given to a drawing
// primitive is one of these.
#pragma once
#include <cstdint>

constexpr int16_t uiblack = 0;    // backgrounds of the list, the view and the grid; the caret
constexpr int16_t uiwhite = 1;    // light bevel edges, dialog text, the pointer's outline
constexpr int16_t uigrey = 2;     // faces of dialogs and buttons, the pointer's body
constexpr int16_t uidarkgrey = 3; // dark bevel edges, the pointer's shade
constexpr int16_t uiviolet = 4;   // the face of the hot button
constexpr int16_t uinavy = 5;     // the help card
constexpr int16_t uidarkred = 6;
constexpr int16_t uitext = 7; // a second white: the list, the headers, the help text
constexpr int16_t uigreen = 8;
constexpr int16_t uibrown = 9; // the side panel and its header
constexpr int16_t uired = 10;
constexpr int16_t uicharcoal = 11;
constexpr int16_t uiblue = 12; // the selection bar, the frame of the selected cell
constexpr int16_t uisecondred = 13;
constexpr int16_t uisecondblue = 14;
constexpr int16_t uimidnight = 141;
